#pragma once

#include "engine/dsp/LookupTables.h"

// The engine's shared tables prepared for one rate, for effect tests without an engine core.
inline LookupTables tablesAt (double sampleRate)
{
    LookupTables tables;
    tables.prepare (sampleRate);
    return tables;
}

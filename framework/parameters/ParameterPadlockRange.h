#pragma once

#include "framework/parameters/ParameterPadlock.h"

/** A padlock over a closed range of parameter indices. */
class ParameterPadlockRange : public ParameterPadlock
{
public:
    ParameterPadlockRange() = default;
    ParameterPadlockRange (int first, int last) { setRange (first, last); }

    /** Orders the ends and raises negative ones to 0. Set once, before any query. */
    void setRange (int first, int last);

    bool coversParameter (const Parameter* parameter) const override;
    bool coversIndex (int index) const override { return low <= index && index <= high; }

    int getLow() const noexcept { return low; }
    int getHigh() const noexcept { return high; }

private:
    int low = 0, high = 0;
};

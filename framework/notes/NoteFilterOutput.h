#pragma once

/** Where a layer's filtered notes go (the layer's arpeggiator).

    A plain interface with no includes, so that engine code can implement it
    without pulling in framework or GUI modules. */
class NoteFilterOutput
{
public:
    virtual ~NoteFilterOutput() = default;

    /** note: MIDI note 0..127, already transposed; velocity 0..1. */
    virtual void noteOn (int note, float velocity) = 0;
    virtual void noteOff (int note, float velocity) = 0;
};

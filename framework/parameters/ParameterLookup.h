#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

class Parameter;

/**
    The parameter manager's two maps (by index and by name) as fixed-size
    open-addressing tables of atomic pointers.

    Readers (any thread, the audio thread included) take no lock and allocate
    nothing; the single writer (the manager, under its own lock) publishes each
    entry with a release store. Entries are only ever added, or all cleared
    together before the parameters are shared with other threads.
*/
class ParameterLookup
{
public:
    /** Power of two; the tables refuse entries beyond half of it. */
    static constexpr int capacity = 16384;
    static constexpr int maxEntries = capacity / 2;

    ParameterLookup();

    Parameter* findByIndex (int index) const noexcept;
    Parameter* findByName (juce::StringRef name) const noexcept;

    /** Enters the parameter in both tables; false when they are full. The caller
        has checked that neither its index nor its name is taken. */
    bool insert (Parameter* parameter, int index, const juce::String& name) noexcept;

    void clear() noexcept;
    int size() const noexcept { return numEntries; }

private:
    static uint32_t hashIndex (int index) noexcept;
    static uint32_t hashName (juce::StringRef name) noexcept;

    std::unique_ptr<std::atomic<Parameter*>[]> byIndex, byName;
    int numEntries = 0;

    JUCE_DECLARE_NON_COPYABLE (ParameterLookup)
};

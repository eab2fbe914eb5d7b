/*
 * Finds parameters by hashing an index or a name to a slot and stepping forward until a match or
 * an empty slot. The two tables are filled together by insert, and they hold plain pointers
 * without owning the parameters.
 */
#include "framework/parameters/ParameterLookup.h"

#include "framework/parameters/Parameter.h"

namespace
{
    // Works only because capacity is a power of two: 16383 + 1 masked gives 0, so a probe wraps to
    // the start.
    constexpr uint32_t mask = (uint32_t) ParameterLookup::capacity - 1;
}

// The new arrays must be filled with null before use, since a null slot is what ends a probe.
ParameterLookup::ParameterLookup()
    : byIndex (new std::atomic<Parameter*>[capacity]),
      byName (new std::atomic<Parameter*>[capacity])
{
    clear();
}

// The unsigned cast lets negative indices wrap in a defined way. After masking, index 0 lands in
// slot 0, index 1 in 7788 and index 2 in 15576.
uint32_t ParameterLookup::hashIndex (int index) noexcept
{
    // Layer identifiers are 1000 apart: spread them over the whole table.
    return ((uint32_t) index * 2654435761u) >> 2;
}

// Wraps modulo 2^32. For "ab" it gives 97 * 31 + 98 = 3105.
uint32_t ParameterLookup::hashName (juce::StringRef name) noexcept
{
    uint32_t hash = 0;

    for (auto p = name.text; ! p.isEmpty();)
        hash = hash * 31u + (uint32_t) p.getAndAdvance();

    return hash;
}

// An empty slot proves absence only because entries are never removed singly: a hole would cut off
// those stored behind it. The acquire load pairs with the release store in insert, so the
// parameter's fields are visible too.
Parameter* ParameterLookup::findByIndex (int index) const noexcept
{
    for (uint32_t slot = hashIndex (index) & mask;; slot = (slot + 1) & mask)
    {
        auto* parameter = byIndex[slot].load (std::memory_order_acquire);

        if (parameter == nullptr || parameter->getIndex() == index)
            return parameter;
    }
}

Parameter* ParameterLookup::findByName (juce::StringRef name) const noexcept
{
    for (uint32_t slot = hashName (name) & mask;; slot = (slot + 1) & mask)
    {
        auto* parameter = byName[slot].load (std::memory_order_acquire);

        if (parameter == nullptr || parameter->getName() == name)
            return parameter;
    }
}

bool ParameterLookup::insert (Parameter* parameter, int index, const juce::String& name) noexcept
{
    if (parameter == nullptr || numEntries >= maxEntries)
        return false;

    // Never full (at most half the slots are used), so both probes end.
    uint32_t slot = hashIndex (index) & mask;

    while (byIndex[slot].load (std::memory_order_relaxed) != nullptr)
        slot = (slot + 1) & mask;

    // From here a reader can find the parameter by index, though not yet by name.
    byIndex[slot].store (parameter, std::memory_order_release);

    slot = hashName (name) & mask;

    while (byName[slot].load (std::memory_order_relaxed) != nullptr)
        slot = (slot + 1) & mask;

    byName[slot].store (parameter, std::memory_order_release);

    ++numEntries;
    return true;
}

void ParameterLookup::clear() noexcept
{
    for (int i = 0; i < capacity; ++i)
    {
        byIndex[i].store (nullptr, std::memory_order_release);
        byName[i].store (nullptr, std::memory_order_release);
    }

    numEntries = 0;
}

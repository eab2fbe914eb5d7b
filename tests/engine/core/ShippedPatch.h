#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include <juce_core/juce_core.h>

#include "PlixBinaryData.h"
#include "engine/core/MorvantaCore.h"

/** The engine fed the way the processor feeds it at start-up: the shipped default of every
    parameter in the definition file, pushed through the core's setters. Reads the file
    itself (no parameter framework), so engine tests and benchmarks can use it. */
namespace plixtest
{
    struct ShippedValue
    {
        int index = 0;
        float normalised = 0.0f;
        int intValue = 0;      ///< the value for int parameters, the choice for enums, 0/1 for states
        int minimum = 0;       ///< the int value at normalised 0
        int steps = 0;         ///< int values above the minimum (choices - 1, 1 for states, 0 for floats)

        /** The int value the processor passes for a normalised value of this parameter. */
        int intValueFor (float normalisedValue) const noexcept
        {
            return minimum + (int) std::lround (std::clamp (normalisedValue, 0.0f, 1.0f) * (float) steps);
        }
    };

    inline std::vector<ShippedValue> readShippedDefaults()
    {
        std::vector<ShippedValue> values;
        const juce::String text = juce::String::fromUTF8 (PlixBinaryData::parameters_xml, PlixBinaryData::parameters_xmlSize);
        const auto root = juce::XmlDocument::parse (text);
        if (root == nullptr)
            return values;

        for (auto* p : root->getChildWithTagNameIterator ("param"))
        {
            ShippedValue v;
            v.index = p->getIntAttribute ("index", -1);
            const juce::String type = p->getStringAttribute ("type");
            const juce::String value = p->getStringAttribute ("value");
            if (type == "float" || type == "int")
            {
                const double lo = p->getDoubleAttribute ("min"), hi = p->getDoubleAttribute ("max");
                const double x = value.getDoubleValue();
                v.normalised = hi > lo ? (float) ((x - lo) / (hi - lo)) : 0.0f;
                v.intValue = value.getIntValue();
                if (type == "int")
                {
                    v.minimum = (int) lo;
                    v.steps = (int) (hi - lo);
                }
            }
            else if (type == "enum")
            {
                juce::StringArray names;
                names.addTokens (p->getStringAttribute ("enum"), ";", "");
                v.intValue = std::max (0, names.indexOf (value));
                v.normalised = names.size() > 1 ? (float) v.intValue / (float) (names.size() - 1) : 0.0f;
                v.steps = std::max (0, names.size() - 1);
            }
            else if (type == "state")
            {
                v.intValue = value == "on" ? 1 : 0;
                v.normalised = (float) v.intValue;
                v.steps = 1;
            }
            else
            {
                continue;   // names and notes never reach the engine
            }
            values.push_back (v);
        }
        return values;
    }

    /** One layer parameter k as the processor passes it on. */
    inline void sendLayerValue (MORVANTA::MorvantaCore& core, int layer, int k, float normalised, int intValue,
                                int& polyphony, int& unison)
    {
        if (k == 10 || k == 14)
        {
            (k == 10 ? polyphony : unison) = intValue;
            core.setLayerParameter (layer, k, false, normalised);
            core.setLayerVoiceCount (layer, std::clamp (polyphony * unison, 1, 32));
        }
        else if (k >= 41 && k <= 45) core.setLayerVowel (layer, k - 41, intValue);
        else if (k == 46)            core.setLayerVocalType (layer, intValue);
        else if (k == 85)            core.setLayerFilterMode (layer, intValue);
        else if (k == 129)           core.setLayerPolyphonyMode (layer, intValue);
        else if (k == 130)           core.setLayerOscillatorsHardRestart (layer, intValue != 0);
        else if (k == 132)           core.setLayerArpeggiatorEnabled (layer, intValue != 0);
        else if (k > 10 && k != 127 && k != 128 && (k < 131 || k > 173))
            core.setLayerParameter (layer, k, false, normalised);
    }

    /** Every layer takes the defaults of the current-layer view (3..192), then the globals. */
    inline void applyShippedDefaults (MORVANTA::MorvantaCore& core)
    {
        const auto values = readShippedDefaults();
        for (int layer = 0; layer < MORVANTA::MorvantaCore::numLayers; ++layer)
        {
            int polyphony = 1, unison = 1;
            for (const auto& v : values)
                if (v.index >= 3 && v.index <= 192)
                    sendLayerValue (core, layer, v.index, v.normalised, v.intValue, polyphony, unison);
        }

        for (const auto& v : values)
        {
            if (v.index == 0 || (v.index >= 193 && v.index <= 248) || v.index == 257)
                core.setGlobalParameter (v.index, v.normalised);
            else if (v.index == 253)
                core.setSoundQuality (v.intValue);
            else if (v.index == 255)
                core.setRetriggerMode (v.intValue);
            else if (v.index == 256)
                core.setGlobalParameter (256, (float) (v.intValue - 1) / 8.0f);
        }
    }

    /** The benchmark's and the load tests' patch: the shipped sound with all 32 voices in use,
        an insert effect on every layer and sends into all three global effects. */
    inline void applyFullLoadPatch (MORVANTA::MorvantaCore& core, int insertType = 1)
    {
        applyShippedDefaults (core);
        for (int layer = 0; layer < MORVANTA::MorvantaCore::numLayers; ++layer)
        {
            int polyphony = 32, unison = 1;
            sendLayerValue (core, layer, 10, 1.0f, 32, polyphony, unison);
            core.setLayerParameter (layer, 18, false, (float) insertType / 8.0f);
            core.setLayerParameter (layer, 192, false, 0.3f);
        }
    }

    /** Holds a chord of n notes on a layer, spread over the keyboard from note 36. */
    inline void holdChord (MORVANTA::MorvantaCore& core, int layer, int n, float velocity = 0.8f)
    {
        for (int i = 0; i < n; ++i)
            core.noteOn (layer, 36 + (i * 7 + layer) % 60, velocity);
    }

    /** 22 channels of one length, pointed at as the render expects. */
    struct CoreOutputs
    {
        explicit CoreOutputs (int length) : channels ((size_t) MORVANTA::MorvantaCore::numOutputChannels,
                                                      std::vector<float> ((size_t) length, 0.0f))
        {
            for (size_t c = 0; c < channels.size(); ++c)
                pointers[c] = channels[c].data();
        }

        void clear()
        {
            for (auto& c : channels)
                std::fill (c.begin(), c.end(), 0.0f);
        }

        /** The 22 pointers moved on by offset samples. */
        float* const* at (int offset)
        {
            for (size_t c = 0; c < channels.size(); ++c)
                shifted[c] = channels[c].data() + offset;
            return shifted;
        }

        std::vector<std::vector<float>> channels;
        float* pointers[MORVANTA::MorvantaCore::numOutputChannels] {};
        float* shifted[MORVANTA::MorvantaCore::numOutputChannels] {};
    };
}

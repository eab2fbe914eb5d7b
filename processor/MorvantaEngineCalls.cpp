#include "processor/Morvanta.h"

#include <cmath>

// Every call into the engine: under the core lock, and nothing without a core.
// Values are checked once here, so no path of the dispatch can hand the engine
// a NaN or an infinity.
#if __has_include("engine/core/MorvantaCore.h")
 #include "engine/core/MorvantaCore.h"
 #define PLIX_PROCESSOR_HAS_CORE 1
#else
 #define PLIX_PROCESSOR_HAS_CORE 0
namespace MORVANTA { class MorvantaCore {}; }
#endif

namespace MORVANTA
{
#if PLIX_PROCESSOR_HAS_CORE
 #define PLIX_WITH_CORE(call)                      \
    do {                                           \
        const juce::ScopedLock coreScope (coreLock); \
        if (core != nullptr)                       \
            core->call;                            \
    } while (false)
#else
 #define PLIX_WITH_CORE(call) do {} while (false)
#endif

    void Morvanta::createCore()
    {
       #if PLIX_PROCESSOR_HAS_CORE
        core = new MorvantaCore();
       #endif
    }

    void Morvanta::destroyCore()
    {
        const juce::ScopedLock sl (coreLock);
        delete core;
        core = nullptr;
    }

    float Morvanta::toEngineValue (float value) noexcept
    {
        if (std::isfinite (value))
            return value;

        nonFiniteEngineValues.fetch_add (1, std::memory_order_relaxed);
        jassertfalse;   // a parameter produced no usable value
        return 0.0f;
    }

    void Morvanta::engineSetLayerParameter (int layer, int k, float value, bool fromArpeggiator)
    {
        value = toEngineValue (value);
        juce::ignoreUnused (layer, k, value, fromArpeggiator);
        PLIX_WITH_CORE (setLayerParameter (layer, k, fromArpeggiator, value));
    }

    void Morvanta::engineSetGlobalParameter (int index, float value)
    {
        value = toEngineValue (value);
        juce::ignoreUnused (index, value);
        PLIX_WITH_CORE (setGlobalParameter (index, value));
    }

    void Morvanta::engineSetLayerPitchBend (int layer, float value)
    {
        value = toEngineValue (value);
        juce::ignoreUnused (layer, value);
        PLIX_WITH_CORE (setLayerPitchBend (layer, value));
    }

    void Morvanta::engineSetLayerModWheel (int layer, float value)
    {
        value = toEngineValue (value);
        juce::ignoreUnused (layer, value);
        PLIX_WITH_CORE (setLayerModWheel (layer, value));
    }

    void Morvanta::engineSetLayerVoiceCount (int layer, int count)       { juce::ignoreUnused (layer, count); PLIX_WITH_CORE (setLayerVoiceCount (layer, count)); }
    void Morvanta::engineSetLayerVowel (int layer, int slot, int vowel)  { juce::ignoreUnused (layer, slot, vowel); PLIX_WITH_CORE (setLayerVowel (layer, slot, vowel)); }
    void Morvanta::engineSetLayerVocalType (int layer, int type)         { juce::ignoreUnused (layer, type); PLIX_WITH_CORE (setLayerVocalType (layer, type)); }
    void Morvanta::engineSetLayerFilterMode (int layer, int mode)        { juce::ignoreUnused (layer, mode); PLIX_WITH_CORE (setLayerFilterMode (layer, mode)); }
    void Morvanta::engineSetLayerPolyphonyMode (int layer, int mode)     { juce::ignoreUnused (layer, mode); PLIX_WITH_CORE (setLayerPolyphonyMode (layer, mode)); }
    void Morvanta::engineSetLayerOscillatorsHardRestart (int layer, bool on) { juce::ignoreUnused (layer, on); PLIX_WITH_CORE (setLayerOscillatorsHardRestart (layer, on)); }
    void Morvanta::engineSetLayerSustain (int layer, bool on)            { juce::ignoreUnused (layer, on); PLIX_WITH_CORE (setLayerSustain (layer, on)); }
    void Morvanta::engineSetLayerArpeggiatorEnabled (int layer, bool on) { juce::ignoreUnused (layer, on); PLIX_WITH_CORE (setLayerArpeggiatorEnabled (layer, on)); }
    void Morvanta::engineResetLayerModulation (int layer, int k)         { juce::ignoreUnused (layer, k); PLIX_WITH_CORE (resetLayerModulation (layer, k)); }
    void Morvanta::engineSetSoundQuality (int mode)                      { juce::ignoreUnused (mode); PLIX_WITH_CORE (setSoundQuality (mode)); }
    void Morvanta::engineSetRetriggerMode (int mode)                     { juce::ignoreUnused (mode); PLIX_WITH_CORE (setRetriggerMode (mode)); }
    void Morvanta::engineHandleQualityCommand (int eventId)              { juce::ignoreUnused (eventId); PLIX_WITH_CORE (handleQualityCommand (eventId)); }
    void Morvanta::engineReleaseResources()                              { PLIX_WITH_CORE (releaseResources()); }

    void Morvanta::engineSetMultiCoreEnabled (bool on)
    {
        juce::ignoreUnused (on);
       #if PLIX_PROCESSOR_HAS_CORE
        const juce::ScopedLock sl (coreLock);
        // Only an engine that started its worker threads may switch to them.
        if (core != nullptr && core->isMultiCoreAvailable())
            core->setMultiCoreEnabled (on);
       #endif
    }

    void Morvanta::enginePrepare (int blockSize, double newSampleRate)
    {
        juce::ignoreUnused (blockSize, newSampleRate);
        PLIX_WITH_CORE (prepare (juce::jmax (1, blockSize), newSampleRate));
    }

   #undef PLIX_WITH_CORE
}

/*
 * Passes parameter values, mode switches, resets and preparation on to the sound engine that core
 * points to. Apart from the reverb display read, the forwarding methods hand a small lambda to
 * withCore, which supplies the engine. Continuous values go through toEngineValue before that;
 * integers and flags are forwarded as they came, so their ranges are the caller's business.
 * createCore has to run before a forwarded call can have an effect, and destroyCore ends that
 * again.
 */
#include "processor/Morvanta.h"

#include "engine/core/MorvantaCore.h"

#include <cmath>

// Every call into the engine: under the core lock, and nothing without a core.
// Values are checked once here, so no path of the dispatch can hand the engine
// a NaN or an infinity.
namespace MORVANTA
{
    // Expects that no core exists yet: the pointer is overwritten, not deleted, so destroyCore
    // comes first when an engine is to be replaced.
    void Morvanta::createCore()
    {
        core = new MorvantaCore();
    }

    void Morvanta::destroyCore()
    {
        // Held over both the delete and the null assignment, so a thread that takes coreLock finds
        // a whole engine or a null pointer. A second call does nothing, since deleting null is
        // allowed.
        const juce::ScopedLock sl (coreLock);
        delete core;
        core = nullptr;
    }

    // Replaces NaN and both infinities by 0 and returns finite values unchanged. It does not
    // clamp: 1.7 stays 1.7.
    float Morvanta::toEngineValue (float value) noexcept
    {
        if (std::isfinite (value))
            return value;

        // Relaxed order is enough here: the increment is atomic by itself and publishes no other
        // data.
        nonFiniteEngineValues.fetch_add (1, std::memory_order_relaxed);
        jassertfalse;   // a parameter produced no usable value
        return 0.0f;
    }

    void Morvanta::engineSetLayerParameter (int layer, int k, float value, bool fromArpeggiator)
    {
        value = toEngineValue (value);
        // The engine takes the flag before the value, the reverse of this method's own order.
        // Float and bool convert into each other silently, so a swapped pair would still compile.
        // The lambda refers to this call's parameters, so it must run before the method returns.
        withCore ([&] (MorvantaCore& c) { c.setLayerParameter (layer, k, fromArpeggiator, value); });
    }

    void Morvanta::engineSetGlobalParameter (int index, float value)
    {
        value = toEngineValue (value);
        withCore ([&] (MorvantaCore& c) { c.setGlobalParameter (index, value); });
    }

    void Morvanta::engineSetLayerPitchBend (int layer, float value)
    {
        value = toEngineValue (value);
        withCore ([&] (MorvantaCore& c) { c.setLayerPitchBend (layer, value); });
    }

    void Morvanta::engineSetLayerModWheel (int layer, float value)
    {
        value = toEngineValue (value);
        withCore ([&] (MorvantaCore& c) { c.setLayerModWheel (layer, value); });
    }

    void Morvanta::engineSetLayerVoiceCount (int layer, int count)       { withCore ([&] (MorvantaCore& c) { c.setLayerVoiceCount (layer, count); }); }
    void Morvanta::engineSetLayerVowel (int layer, int slot, int vowel)  { withCore ([&] (MorvantaCore& c) { c.setLayerVowel (layer, slot, vowel); }); }
    void Morvanta::engineSetLayerVocalType (int layer, int type)         { withCore ([&] (MorvantaCore& c) { c.setLayerVocalType (layer, type); }); }
    void Morvanta::engineSetLayerFilterMode (int layer, int mode)        { withCore ([&] (MorvantaCore& c) { c.setLayerFilterMode (layer, mode); }); }
    void Morvanta::engineSetLayerPolyphonyMode (int layer, int mode)     { withCore ([&] (MorvantaCore& c) { c.setLayerPolyphonyMode (layer, mode); }); }
    void Morvanta::engineSetLayerOscillatorsHardRestart (int layer, bool on) { withCore ([&] (MorvantaCore& c) { c.setLayerOscillatorsHardRestart (layer, on); }); }
    void Morvanta::engineSetLayerSustain (int layer, bool on)            { withCore ([&] (MorvantaCore& c) { c.setLayerSustain (layer, on); }); }
    void Morvanta::engineSetLayerArpeggiatorEnabled (int layer, bool on) { withCore ([&] (MorvantaCore& c) { c.setLayerArpeggiatorEnabled (layer, on); }); }
    void Morvanta::engineResetLayerModulation (int layer, int k)         { withCore ([&] (MorvantaCore& c) { c.resetLayerModulation (layer, k); }); }
    void Morvanta::engineSetSoundQuality (int mode)                      { withCore ([&] (MorvantaCore& c) { c.setSoundQuality (mode); }); }
    void Morvanta::engineSetRetriggerMode (int mode)                     { withCore ([&] (MorvantaCore& c) { c.setRetriggerMode (mode); }); }
    void Morvanta::engineHandleQualityCommand (int eventId)              { withCore ([&] (MorvantaCore& c) { c.handleQualityCommand (eventId); }); }
    void Morvanta::engineReleaseResources()                              { withCore ([&] (MorvantaCore& c) { c.releaseResources(); }); }

    void Morvanta::engineSetMultiCoreEnabled (bool on)
    {
        // Only an engine that started its worker threads may switch to them.
        withCore ([&] (MorvantaCore& c)
        {
            // Without worker threads the call is dropped for both values of the flag, off as well
            // as on.
            if (c.isMultiCoreAvailable())
                c.setMultiCoreEnabled (on);
        });
    }

    void Morvanta::enginePrepare (int blockSize, double newSampleRate)
    {
        // A block size of 0 or less becomes 1; the sample rate is passed on unchecked.
        withCore ([&] (MorvantaCore& c) { c.prepare (juce::jmax (1, blockSize), newSampleRate); });
    }

    void Morvanta::engineResetAll()           { withCore ([] (MorvantaCore& c) { c.resetAll(); }); }
    void Morvanta::engineResetLayer (int layer) { withCore ([layer] (MorvantaCore& c) { c.resetLayer (layer); }); }
    void Morvanta::engineResetReverb()        { withCore ([] (MorvantaCore& c) { c.resetReverb(); }); }
    void Morvanta::engineResetDelay()         { withCore ([] (MorvantaCore& c) { c.resetDelay(); }); }

    // The reverb publishes its display values as atomics: read without the core
    // lock, so a host asking for texts never waits for a render.
    float Morvanta::engineReverbDisplayValue (int index)
    {
        return core != nullptr ? core->getReverb().getDisplayValue (index) : 0.0f;
    }
}

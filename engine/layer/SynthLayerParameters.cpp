/*
 * Turns knob values into the numbers the voices read, and lays modulation offsets on top of them.
 * A setter converts its value and stores it in the layer's settings, writes it into the voices, or
 * both. Where a voice holds an effective value, that value is knob plus offset, capped at 1 and
 * scaled; the setter, the modulate and the reset for a parameter repeat the same formula, so a
 * change to one belongs in all three. Setters and resets that write voices go through
 * forAllVoices, while modulates go through forActiveVoices and so touch only the latest note.
 */
#include "engine/layer/SynthLayer.h"

#include <algorithm>
#include <cmath>

// The voice-level parameter setters of a layer and the modulation-matrix offsets.

namespace
{
    constexpr double twoPi = 6.283185307179586476925;

    // Limits the top only: 1.3 becomes 1.0, while a negative value passes through unchanged. NaN
    // fails the comparison and comes out as 1.0, which also keeps it out of the index arithmetic
    // in curveAt.
    float min1 (float x) noexcept { return x < 1.0f ? x : 1.0f; }

    /** Envelope curve entry of a value: trunc(min1(x) * 4095), negative values read entry 0. */
    float curveAt (const float* curve, float x) noexcept
    {
        // A missing table yields coefficient 0 instead of a read through null, so the stage
        // writers can run before any curve is set.
        if (curve == nullptr)
            return 0.0f;
        // The cap comes before the index is formed, so the highest entry read is 4095 and a table
        // needs 4096 entries. For example, 0.5 gives 2047.5 and reads entry 2047, and 1.2 reads
        // entry 4095.
        x = min1 (x);
        return curve[x > 0.0f ? (int) (x * 4095.0f) : 0];
    }

    // Rounds halves upwards, also below zero: 1.5 gives 2 and -0.5 gives 0.
    int roundChoice (float x) noexcept { return (int) std::floor (x + 0.5f); }

    // Source mixer order in the voice: saw (k 72), pulse (k 71), sub (k 73), noise (k 75).
    constexpr float sourceScale[4] = { 1.0f, 0.65f, 0.48f, 0.615f };

    // Envelope stages by value slot: attack (curve A), decay (B), sustain (plain), release (B).
    enum EnvelopeStage { attackStage, decayStage, sustainStage, releaseStage };

    // Cycles per beat by menu choice: choice 5 is one cycle in four beats, choice 7 one per beat,
    // choice 10 eight per beat. setLfoNoteRate checks the range 0 to 10 against this length, so
    // both must change together.
    constexpr double noteRates[11] = { 1.0 / 128, 1.0 / 64, 1.0 / 32, 1.0 / 16, 1.0 / 8, 1.0 / 4, 1.0 / 2, 1.0, 2.0, 4.0, 8.0 };
}

template <typename Write>
void SynthLayer::forAllVoices (Write&& write) noexcept
{
    // Runs before the first write, so the catch-up still sees the values the voices held until
    // now.
    catchUpSilentVoices();
    for (auto& voice : voices)
        write (*voice);
}

template <typename Write>
void SynthLayer::forActiveVoices (Write&& write) noexcept
{
    // Offsets follow the note: only the voices of the latest note, and never inside a legato phrase.
    if (legato)
        return;
    // Comes after the legato test, so a call inside a legato phrase leaves the voices wholly
    // untouched and they keep the offsets of the phrase's start.
    catchUpSilentVoices();
    // activeVoices holds indices into voices, and only its first activeVoiceCount entries are
    // used. With a count of 0 the offset is written nowhere.
    for (int i = 0; i < activeVoiceCount; ++i)
        write (*voices[activeVoices[i]]);
}

//==============================================================================
void SynthLayer::setPortamentoTime (float v) noexcept
{
    // The expression below gives a per-sample coefficient of 0.5 at v = 0, a nearly instant glide,
    // and about 0.00005 at v = 1, a very slow one. Its denominator stays below zero for v from 0
    // to 1, so the division is defined over the whole knob range.
    portamentoValue = v;
    // A one-pole glide written for 44100 Hz: converted so the glide takes as long in seconds at any rate.
    portamentoCoefficient = (float) context.timeConstantCoefficient ((v - 1.1288258284812773) / (-2572.2627344727616 * v - 2.2576516569625547));
    forAllVoices ([this] (SynthVoice& voice) { voice.setPortamentoCoefficient (portamentoCoefficient); });
}

void SynthLayer::setPortamentoMode (int mode) noexcept { changedSettings().portamentoMode = mode; }

void SynthLayer::setPitchSync59 (float v, bool immediate) noexcept
{
    // The settings take the new depth whether or not the change is immediate; writeKnob then
    // touches the voices only when it is. The other setters with an immediate flag follow the same
    // two steps.
    changedSettings().pitchModDepth = v;
    writeKnob (immediate, SynthVoice::pitchModDepthKnob, v);
}

// The menu runs opposite to the stored code: choice 0 stores 3 and choice 3 stores 0. The other
// setters that subtract from 3 or 2 reverse their menus in the same way.
void SynthLayer::setPitchSync60 (int choice) noexcept { changedSettings().pitchModSource = 3 - choice; }
void SynthLayer::setPitchSync61 (bool on) noexcept { changedSettings().keyboardTracking = on ? 1 : 0; }
// Each step is an octave of 12 semitones, so choice 2 stores 24 and a negative choice transposes
// down.
void SynthLayer::setPitchSync62 (int choice) noexcept { changedSettings().transpose = (float) (choice * 12); }

void SynthLayer::setPitchSync63 (float v, bool immediate) noexcept
{
    // Linear from 15.49 at v = 0 to 119.214 at v = 1. The converted pitch, not v, goes to both the
    // settings and the knob, so the two hold the same unit.
    const float pitch = 103.724f * v + 15.49f;
    changedSettings().fixedPitch = pitch;
    writeKnob (immediate, SynthVoice::fixedPitchKnob, pitch);
}

void SynthLayer::setPitchSync64 (bool on) noexcept { changedSettings().transposeMovesCutoff = on ? 1 : 0; }

void SynthLayer::setPitchSync65 (bool on) noexcept
{
    changedSettings().hardSync = on ? 1 : 0;
    // Runs on each call, even when the switch already had this value, so a repeated call scatters
    // the phases of sounding voices again.
    forAllVoices ([] (SynthVoice& voice) { voice.randomizePhases(); });
}

void SynthLayer::setPitchSync66 (float v, bool immediate) noexcept
{
    // The factor 48 is shared with modulatePitchSync66, so an offset of 0.25 moves the pitch by
    // 12, as far as a quarter turn of the knob.
    const float pitch = 48.0f * v;
    changedSettings().syncPitch = pitch;
    writeKnob (immediate, SynthVoice::syncPitchKnob, pitch);
}

void SynthLayer::setPitchSync67 (float v) noexcept
{
    changedSettings().syncMix = v;
    // Adds the offset each voice already holds, so turning the knob keeps a running modulation.
    // With v = 0.7 and an offset of 0.5 the sum 1.2 is capped to 1 and the effective mix is 0.5,
    // the highest it can be.
    forAllVoices ([v] (SynthVoice& voice) { voice.modulation.syncMixEffective = min1 (voice.modulation.syncMix + v) * 0.5f; });
}

void SynthLayer::setPulse68 (float v, bool immediate) noexcept
{
    changedSettings().pulseWidth = v;
    forAllVoices ([v, immediate] (SynthVoice& voice)
    {
        // The 0.926368 scale keeps the effective width below 1 even at full knob and offset. With
        // v = 0.5 and an offset of 0.25 it is 0.75 * 0.926368, about 0.695.
        const float effective = min1 (voice.modulation.pulseWidth + v) * 0.926368f;
        voice.modulation.pulseWidthEffective = effective;
        // This knob receives the effective value, offset and scale included, and that value
        // differs from voice to voice. writeKnob hands one value to all voices, so it cannot be
        // used here.
        if (immediate)
            voice.setKnobValue (SynthVoice::pulseWidthKnob, effective);
    });
}

void SynthLayer::setPulse69 (float v, bool immediate) noexcept
{
    // Scaled by the same factor as in modulatePulse69, so knob and offset share one unit and full
    // travel gives 0.936745.
    const float depth = 0.936745f * v;
    changedSettings().pulseWidthModDepth = depth;
    writeKnob (immediate, SynthVoice::pulseWidthModDepthKnob, depth);
}

void SynthLayer::setPulse70 (int choice) noexcept { changedSettings().pulseWidthModSource = 3 - choice; }

//==============================================================================
namespace
{
    // The source index means the same here, in the two lookups below and in sourceScale. The
    // switches send an unknown index to noise, but sourceScale is indexed directly, so callers
    // must stay within 0 to 3.
    float& sourceField (VoiceSettings& s, int source) noexcept
    {
        switch (source)
        {
            case 0:  return s.sawLevel;
            case 1:  return s.pulseLevel;
            case 2:  return s.subLevel;
            default: return s.noiseLevel;
        }
    }

    float& sourceOffset (VoiceModulation& m, int source) noexcept
    {
        switch (source)
        {
            case 0:  return m.sawLevel;
            case 1:  return m.pulseLevel;
            case 2:  return m.subLevel;
            default: return m.noiseLevel;
        }
    }

    float& sourceEffective (VoiceModulation& m, int source) noexcept
    {
        switch (source)
        {
            case 0:  return m.sawLevelEffective;
            case 1:  return m.pulseLevelEffective;
            case 2:  return m.subLevelEffective;
            default: return m.noiseLevelEffective;
        }
    }
}

void SynthLayer::applySourceLevel (int source, float v) noexcept
{
    // The level is stored unscaled and uncapped, because modulateSourceLevel and resetSourceLevel
    // start from it and apply offset, cap and scale themselves.
    sourceField (*settings, source) = v;
    forAllVoices ([source, v] (SynthVoice& voice)
    {
        // For the pulse (index 1) with v = 0.8 and an offset of 0.5, the sum 1.3 is capped to 1
        // and the effective level is 0.65. The scale comes after the cap, so it also sets the
        // loudest level of each source.
        sourceEffective (voice.modulation, source) = min1 (sourceOffset (voice.modulation, source) + v) * sourceScale[source];
    });
}

void SynthLayer::modulateSourceLevel (int source, float amount) noexcept
{
    const float v = sourceField (*settings, source);
    forActiveVoices ([source, v, amount] (SynthVoice& voice)
    {
        // The offset is stored next to the result so that a later applySourceLevel can add it to a
        // new knob value; without it, the next knob move would drop the modulation.
        sourceOffset (voice.modulation, source) = amount;
        sourceEffective (voice.modulation, source) = min1 (v + amount) * sourceScale[source];
    });
}

void SynthLayer::resetSourceLevel (int source) noexcept
{
    // The level scale stays: removing an assignment must not make the source jump.
    const float v = sourceField (*settings, source);
    // Goes to all voices, not just the active ones, since a voice of an earlier note can still
    // carry an offset. For the pulse at v = 0.8 the level returns to 0.8 * 0.65 = 0.52.
    forAllVoices ([source, v] (SynthVoice& voice)
    {
        sourceOffset (voice.modulation, source) = 0.0f;
        sourceEffective (voice.modulation, source) = min1 (v) * sourceScale[source];
    });
}

// The numbers in the names do not follow the source index: 71 is index 1 and 72 is index 0. The
// modulate and reset methods further down use the same pairs and must keep matching these.
void SynthLayer::setSourceMixer71 (float v) noexcept { applySourceLevel (1, v); }
void SynthLayer::setSourceMixer72 (float v) noexcept { applySourceLevel (0, v); }
void SynthLayer::setSourceMixer73 (float v) noexcept { applySourceLevel (2, v); }
void SynthLayer::setSourceMixer75 (float v) noexcept { applySourceLevel (3, v); }

void SynthLayer::setSourceMixer74 (int choice) noexcept
{
    // The mode goes straight into the voices; this setter leaves no copy of it in the settings.
    forAllVoices ([choice] (SynthVoice& voice) { voice.setSubOscillatorMode (choice); });
}

void SynthLayer::setSourceMixer76 (int choice) noexcept { changedSettings().noiseColour = 2 - choice; }
void SynthLayer::setSourceMixer77 (bool on) noexcept { changedSettings().pulseFollowsEnvelope1 = on ? 1 : 0; }
void SynthLayer::setSourceMixer78 (bool on) noexcept { changedSettings().sawFollowsEnvelope1 = on ? 1 : 0; }
void SynthLayer::setSourceMixer79 (bool on) noexcept { changedSettings().subFollowsEnvelope1 = on ? 1 : 0; }
void SynthLayer::setSourceMixer80 (bool on) noexcept { changedSettings().noiseFollowsEnvelope1 = on ? 1 : 0; }
void SynthLayer::setSourceMixer81 (bool on) noexcept { changedSettings().setStackOn (on); }
void SynthLayer::setSourceMixer82 (float v) noexcept { changedSettings().setStackDetune (v); }
void SynthLayer::setSourceMixer83 (float v) noexcept { changedSettings().setStackMix (v); }
void SynthLayer::setSourceMixer100 (int choice) noexcept { changedSettings().amplitudeSource = 3 - choice; }

//==============================================================================
void SynthLayer::writeKnob (bool immediate, SynthVoice::Knob knob, float value) noexcept
{
    // An arpeggiator-driven change jumps the voices' running copy instead of gliding.
    if (immediate)
        forAllVoices ([knob, value] (SynthVoice& voice) { voice.setKnobValue (knob, value); });
}

void SynthLayer::setFilter84 (int choice) noexcept
{
    const int type = 2 - choice;
    // Sending the current type again must not reach the clearing below, which would wipe the
    // filter memory of sounding voices for no change.
    if (type == changedSettings().filterType)
        return;
    changedSettings().filterType = type;
    forAllVoices ([] (SynthVoice& voice)
    {
        // State built up by the old filter type is dropped before the new one runs on it. The
        // voice is also asked to rest before its next note.
        voice.clearFilterTypeState();
        voice.requestRestBeforeNextNote();
    });
}

void SynthLayer::setFilter86 (float v, bool immediate) noexcept
{
    // A bent curve that rises slower than linear: v = 1 gives 130.549, while v = 0.5 gives 0.424 *
    // 130.549, about 55.35. The sum is done in double and narrowed once at the end, and the tiny
    // constant has no audible size.
    changedSettings().cutoff = (float) (((0.304 * v + 0.696) * v + 1.3699231247234472e-16) * 250.0 * 0.522196);
    writeKnob (immediate, SynthVoice::cutoffKnob, changedSettings().cutoff);
}

void SynthLayer::setFilter87 (float v, bool immediate) noexcept
{
    // The same kind of curve with a full scale of 88.6855: v = 0.5 gives 0.436 of it, about 38.67.
    // setFilter88 repeats it for the second envelope, so both depths respond alike.
    changedSettings().envelope1CutoffDepth = (float) (((0.256 * v + 0.744) * v + 2.752678519977774e-16) * 250.0 * 0.354742);
    writeKnob (immediate, SynthVoice::envelope1CutoffKnob, changedSettings().envelope1CutoffDepth);
}

void SynthLayer::setFilter88 (float v, bool immediate) noexcept
{
    changedSettings().envelope2CutoffDepth = (float) (((0.256 * v + 0.744) * v + 2.752678519977774e-16) * 250.0 * 0.354742);
    writeKnob (immediate, SynthVoice::envelope2CutoffKnob, changedSettings().envelope2CutoffDepth);
}

void SynthLayer::setFilter89 (float v, bool immediate) noexcept
{
    changedSettings().lfo1CutoffDepth = v;
    writeKnob (immediate, SynthVoice::lfo1CutoffKnob, v);
}

void SynthLayer::setFilter90 (float v, bool immediate) noexcept
{
    changedSettings().lfo2CutoffDepth = v;
    writeKnob (immediate, SynthVoice::lfo2CutoffKnob, v);
}

void SynthLayer::setFilter91 (float v) noexcept
{
    // Both fields derive from one knob and must be written together; v = 0.5 stores a follow of
    // 0.5 and an offset of 12.
    changedSettings().keyFollow = v;
    changedSettings().keyFollowOffset = 24.0f * v;
}

void SynthLayer::setFilter92 (float v, bool immediate) noexcept
{
    changedSettings().resonance = v;
    writeKnob (immediate, SynthVoice::resonanceKnob, v);
}

void SynthLayer::setFilter93 (float v, bool immediate) noexcept
{
    changedSettings().envelope2ResonanceDepth = v;
    writeKnob (immediate, SynthVoice::envelope2ResonanceKnob, v);
}

void SynthLayer::setFilter94 (float v, bool immediate) noexcept
{
    changedSettings().lfo2ResonanceDepth = v;
    writeKnob (immediate, SynthVoice::lfo2ResonanceKnob, v);
}

// Full travel is 12 for pitch here and 24 for cutoff in the next setter, so at equal knob settings
// the cutoff range is twice the pitch range.
void SynthLayer::setBenderWheel96 (float v) noexcept { changedSettings().bendPitchRange = 12.0f * v; }
void SynthLayer::setBenderWheel97 (float v) noexcept { changedSettings().bendCutoffRange = 24.0f * v; }
// Flat near zero for fine control of small depths: v = 0.5 gives 0.75 * 0.25 = 0.1875, and v = 1
// still reaches 1.
void SynthLayer::setBenderWheel98 (float v) noexcept { changedSettings().wheelVibratoDepth = (0.5f * v + 0.5f) * v * v; }
void SynthLayer::setBenderWheel99 (float v) noexcept { changedSettings().wheelCutoffDepth = v; }

//==============================================================================
namespace
{
    // Index 0 is the first envelope and other values select the second. envelopeSettings must use
    // the same numbering, because the methods below combine the settings of one with the offsets
    // of the other.
    VoiceModulation::Envelope& envelopeModulation (SynthVoice& voice, int envelope) noexcept
    {
        return envelope == 0 ? voice.modulation.envelope1 : voice.modulation.envelope2;
    }

    // The four stage numbers must pick the same stage here, in envelopeOffset and in
    // writeEnvelopeStage. Release is the default branch in all three.
    float& envelopeValue (EnvelopeSettings& e, int stage) noexcept
    {
        switch (stage)
        {
            case attackStage:  return e.attack;
            case decayStage:   return e.decay;
            case sustainStage: return e.sustain;
            default:           return e.release;
        }
    }

    float& envelopeOffset (VoiceModulation::Envelope& m, int stage) noexcept
    {
        switch (stage)
        {
            case attackStage:  return m.attack;
            case decayStage:   return m.decay;
            case sustainStage: return m.sustain;
            default:           return m.release;
        }
    }
}

/** The voice value of a stage at a knob value plus offset: a curve coefficient or the sustain level. */
static void writeEnvelopeStage (VoiceModulation::Envelope& m, int stage, float x, const float* curveA, const float* curveB) noexcept
{
    // x is already knob plus offset. A decay knob at 0.6 with an offset of 0.1 gives 0.7 and reads
    // entry 2866 of curve B. Sustain is a level, not a time, so it skips the tables and is only
    // capped at 1.
    switch (stage)
    {
        case attackStage:  m.attackCoefficient = curveAt (curveA, x); break;
        case decayStage:   m.decayCoefficient = curveAt (curveB, x); break;
        case sustainStage: m.sustainLevel = min1 (x); break;
        default:           m.releaseCoefficient = curveAt (curveB, x); break;
    }
}

void SynthLayer::setEnvelopeTime (int envelope, int stage, float v) noexcept
{
    envelopeValue (envelopeSettings (envelope), stage) = v;
    // Local copies of the table pointers let the lambda capture everything by value without
    // reaching back into the layer. The voices keep only the coefficient looked up, so a new table
    // affects a stage only once that stage is written again.
    const float* a = envelopeCurveA;
    const float* b = envelopeCurveB;
    forAllVoices ([=] (SynthVoice& voice)
    {
        auto& m = envelopeModulation (voice, envelope);
        // The stored offset is added here, while modulateEnvelope does the reverse and adds a new
        // offset to the stored knob value. Both paths therefore end at the same sum, whichever of
        // the two moved last.
        writeEnvelopeStage (m, stage, envelopeOffset (m, stage) + v, a, b);
    });
}

void SynthLayer::modulateEnvelope (int envelope, int stage, float amount) noexcept
{
    const float v = envelopeValue (envelopeSettings (envelope), stage);
    const float* a = envelopeCurveA;
    const float* b = envelopeCurveB;
    forActiveVoices ([=] (SynthVoice& voice)
    {
        auto& m = envelopeModulation (voice, envelope);
        // Replaces the earlier offset instead of adding to it, so repeated calls with the same
        // amount give the same result.
        envelopeOffset (m, stage) = amount;
        writeEnvelopeStage (m, stage, v + amount, a, b);
    });
}

void SynthLayer::resetEnvelopeModulation (int envelope, int stage) noexcept
{
    const float v = envelopeValue (envelopeSettings (envelope), stage);
    const float* a = envelopeCurveA;
    const float* b = envelopeCurveB;
    forAllVoices ([=] (SynthVoice& voice)
    {
        auto& m = envelopeModulation (voice, envelope);
        // The offset must be cleared along with the coefficient; otherwise the next
        // setEnvelopeTime would add the old modulation back in.
        envelopeOffset (m, stage) = 0.0f;
        writeEnvelopeStage (m, stage, v, a, b);
    });
}

void SynthLayer::setEnvelope101 (bool on) noexcept { changedSettings().envelope1.positive = on ? 1 : 0; }
void SynthLayer::setEnvelope102 (int choice) noexcept { changedSettings().envelope1.triggerMode = 3 - choice; }
// Sustain passes through setEnvelopeTime too, as stage 2, although its value is a level.
void SynthLayer::setEnvelope103 (float v) noexcept { setEnvelopeTime (0, attackStage, v); }
void SynthLayer::setEnvelope104 (float v) noexcept { setEnvelopeTime (0, decayStage, v); }
void SynthLayer::setEnvelope105 (float v) noexcept { setEnvelopeTime (0, sustainStage, v); }
void SynthLayer::setEnvelope106 (float v) noexcept { setEnvelopeTime (0, releaseStage, v); }
void SynthLayer::setEnvelope107 (bool on) noexcept { changedSettings().envelope2.positive = on ? 1 : 0; }
void SynthLayer::setEnvelope108 (int choice) noexcept { changedSettings().envelope2.triggerMode = 3 - choice; }
void SynthLayer::setEnvelope109 (float v) noexcept { setEnvelopeTime (1, attackStage, v); }
void SynthLayer::setEnvelope110 (float v) noexcept { setEnvelopeTime (1, decayStage, v); }
void SynthLayer::setEnvelope111 (float v) noexcept { setEnvelopeTime (1, sustainStage, v); }
void SynthLayer::setEnvelope112 (float v) noexcept { setEnvelopeTime (1, releaseStage, v); }

//==============================================================================
void SynthLayer::applyLfoRate (int lfo) noexcept
{
    LfoSettings& s = lfoSettings (lfo);
    const double v = s.rateValue;
    double hz;
    // Tempo sync wins over the slow range. At tempo 120 a multiplier of 0.25 gives 120 / 60 * 0.25
    // = 0.5 Hz, and the knob value is ignored but kept for when sync is switched off.
    if (s.tempoSync)
        hz = tempo / 60.0 * noteRateMultiplier[lfo];
    else if (! s.slowRange)
        hz = std::exp (3.258840824040285 * v) * 1.5947651006752834 - 1.494765100692059 + 1.0e-20;
    else if (v >= 0.5)
        hz = 1.0 / std::trunc ((1.0 - 2.0 * (v - 0.5)) * 14.0 + 2.0);   // whole seconds, 16 down to 2
    else
        hz = 1.0 / ((1.0 - 2.0 * v) * 100.0 + 16.0);                     // 116 down to 16 s
    // An unusable tempo or knob value ends as a standing LFO, since a NaN or infinite increment
    // would spoil the phase of every voice it reached.
    if (! std::isfinite (hz) || hz < 0.0)
        hz = 0.0;

    s.rate = (float) hz;
    // The settings keep hertz, but the voices need radians per sample: 2 Hz at 44100 gives about
    // 0.000285. The increment depends on the sample rate and the tempo, so a change of either
    // calls for this method again. The tiny term keeps a synced increment just above zero at tempo
    // 0.
    const float increment = (float) (twoPi * hz / context.sampleRate + (s.tempoSync ? 1.0e-20 : 0.0));
    forAllVoices ([lfo, increment] (SynthVoice& voice) { voice.setLfoIncrement (lfo, increment); });
}

// Maps the knob to four modes by rounding: v = 0.5 gives 1.5 and so mode 2. The clamp keeps values
// outside 0 to 1 within the modes 0 to 3.
void SynthLayer::setLfoTriggerMode (int lfo, float v) noexcept { lfoSettings (lfo).triggerMode = std::clamp (roundChoice (3.0f * v), 0, 3); }

void SynthLayer::setLfoSharedPhase (int lfo, bool on) noexcept
{
    lfoSettings (lfo).sharedPhase = on ? 1 : 0;
    // Switching sharing off leaves each voice at the phase it has, so nothing jumps; the voices
    // only stop being held to one phase.
    if (! on)
        return;
    // The current voice is the reference for the others. Its phase, increment and random value are
    // read before the loop, so all voices receive one consistent set; the reference itself is in
    // the loop and gets its own values back.
    const SynthVoice& source = *voices[currentVoice];
    const float phase = source.getLfoPhase (lfo);
    const float increment = source.getLfoIncrement (lfo);
    const float randomValue = source.getLfoRandomValue (lfo);
    for (auto& voice : voices)
    {
        voice->setLfoState (lfo, phase, increment);
        voice->setLfoRandomValue (lfo, randomValue);
    }
}

void SynthLayer::setLfoNoteRate (int lfo, int choice) noexcept
{
    // A choice outside the table falls back to one cycle per beat instead of reading past its end.
    noteRateMultiplier[lfo] = choice >= 0 && choice <= 10 ? noteRates[choice] : 1.0;
    // The multiplier is stored first because applyLfoRate reads it. Both LFOs are refreshed when
    // synced; the one whose multiplier did not change simply arrives at the same rate again.
    for (int i = 0; i < 2; ++i)
        if (lfoSettings (i).tempoSync)
            applyLfoRate (i);
    (lfo == 0 ? clock1 : clock2).setTicksPerBeat (noteRateMultiplier[lfo]);
}

void SynthLayer::setLfo1Waveform (int choice) noexcept { changedSettings().lfo1.waveform = choice; }
void SynthLayer::setLfo1TriggerMode (float v) noexcept { setLfoTriggerMode (0, v); }
// The flag must be stored before applyLfoRate, which chooses its formula by it. Switching sync off
// thus returns at once to the rate of the stored knob value and range.
void SynthLayer::setLfo1TempoSync (bool on) noexcept { changedSettings().lfo1.tempoSync = on ? 1 : 0; applyLfoRate (0); }
void SynthLayer::setLfo1SharedPhase (bool on) noexcept { setLfoSharedPhase (0, on); }
// While synced the range has no effect on the rate, so only the flag is stored; it takes effect
// when sync is switched off.
void SynthLayer::setLfo1RateRange (bool on) noexcept { changedSettings().lfo1.slowRange = on ? 1 : 0; if (! changedSettings().lfo1.tempoSync) applyLfoRate (0); }
void SynthLayer::setLfo1Rate (float v) noexcept { changedSettings().lfo1.rateValue = v; applyLfoRate (0); }
void SynthLayer::setLfo1NoteRate (int choice) noexcept { setLfoNoteRate (0, choice); }
void SynthLayer::setLfo2Waveform (int choice) noexcept { changedSettings().lfo2.waveform = choice; }
void SynthLayer::setLfo2TriggerMode (float v) noexcept { setLfoTriggerMode (1, v); }
void SynthLayer::setLfo2TempoSync (bool on) noexcept { changedSettings().lfo2.tempoSync = on ? 1 : 0; applyLfoRate (1); }
void SynthLayer::setLfo2SharedPhase (bool on) noexcept { setLfoSharedPhase (1, on); }
void SynthLayer::setLfo2RateRange (bool on) noexcept { changedSettings().lfo2.slowRange = on ? 1 : 0; if (! changedSettings().lfo2.tempoSync) applyLfoRate (1); }
void SynthLayer::setLfo2Rate (float v) noexcept { changedSettings().lfo2.rateValue = v; applyLfoRate (1); }
void SynthLayer::setLfo2NoteRate (int choice) noexcept { setLfoNoteRate (1, choice); }

void SynthLayer::setTune (float v) noexcept
{
    // The centre v = 0.5 is no detune, and the ends are 2 semitones down and up.
    const float semitones = 4.0f * v - 2.0f;
    forAllVoices ([semitones] (SynthVoice& voice) { voice.setMasterTune (semitones); });
}

//==============================================================================
// Modulation offsets. A modulate writes the offset (and where the voice holds one, the
// effective value) into the voices of the latest note; a reset returns all 32 to neutral.

void SynthLayer::modulateLevel260 (float amount) noexcept { forActiveVoices ([amount] (SynthVoice& v) { v.modulation.amplitudeScale = amount; }); }
// Only the offset is written, in the same unit as the setting; no effective value is formed here,
// unlike in modulatePitchSync67 below.
void SynthLayer::modulatePitchSync59 (float amount) noexcept { forActiveVoices ([amount] (SynthVoice& v) { v.modulation.pitchModDepth = amount; }); }
void SynthLayer::modulatePitchSync66 (float amount) noexcept { forActiveVoices ([amount] (SynthVoice& v) { v.modulation.syncPitch = 48.0f * amount; }); }

void SynthLayer::modulatePitchSync67 (float amount) noexcept
{
    // The knob value comes from the settings, since the voice stores only the offset and the
    // finished sum. One read before the loop serves all active voices.
    const float v = changedSettings().syncMix;
    forActiveVoices ([v, amount] (SynthVoice& voice)
    {
        voice.modulation.syncMix = amount;
        voice.modulation.syncMixEffective = min1 (v + amount) * 0.5f;
    });
}

void SynthLayer::modulatePulse68 (float amount) noexcept
{
    const float v = changedSettings().pulseWidth;
    forActiveVoices ([v, amount] (SynthVoice& voice)
    {
        voice.modulation.pulseWidth = amount;
        voice.modulation.pulseWidthEffective = min1 (v + amount) * 0.926368f;
    });
}

void SynthLayer::modulatePulse69 (float amount) noexcept { forActiveVoices ([amount] (SynthVoice& v) { v.modulation.pulseWidthModDepth = 0.936745f * amount; }); }
void SynthLayer::modulateSourceMixer71 (float amount) noexcept { modulateSourceLevel (1, amount); }
void SynthLayer::modulateSourceMixer72 (float amount) noexcept { modulateSourceLevel (0, amount); }
void SynthLayer::modulateSourceMixer73 (float amount) noexcept { modulateSourceLevel (2, amount); }
void SynthLayer::modulateSourceMixer75 (float amount) noexcept { modulateSourceLevel (3, amount); }
// The factor is the full scale of setFilter86, but the offset is linear where the knob is curved:
// an amount of 0.5 gives about 65.27, while the knob at 0.5 gives about 55.35. The two filter
// depths below relate to their knobs in the same way.
void SynthLayer::modulateFilter86 (float amount) noexcept { forActiveVoices ([amount] (SynthVoice& v) { v.modulation.cutoff = 130.549f * amount; }); }
void SynthLayer::modulateFilter87 (float amount) noexcept { forActiveVoices ([amount] (SynthVoice& v) { v.modulation.envelope1CutoffDepth = 88.6855f * amount; }); }
void SynthLayer::modulateFilter88 (float amount) noexcept { forActiveVoices ([amount] (SynthVoice& v) { v.modulation.envelope2CutoffDepth = 88.6855f * amount; }); }
void SynthLayer::modulateFilter89 (float amount) noexcept { forActiveVoices ([amount] (SynthVoice& v) { v.modulation.lfo1CutoffDepth = amount; }); }
void SynthLayer::modulateFilter90 (float amount) noexcept { forActiveVoices ([amount] (SynthVoice& v) { v.modulation.lfo2CutoffDepth = amount; }); }
void SynthLayer::modulateFilter92 (float amount) noexcept { forActiveVoices ([amount] (SynthVoice& v) { v.modulation.resonance = amount; }); }
void SynthLayer::modulateFilter93 (float amount) noexcept { forActiveVoices ([amount] (SynthVoice& v) { v.modulation.envelope2ResonanceDepth = amount; }); }
void SynthLayer::modulateFilter94 (float amount) noexcept { forActiveVoices ([amount] (SynthVoice& v) { v.modulation.lfo2ResonanceDepth = amount; }); }
void SynthLayer::modulateEnvelope103 (float amount) noexcept { modulateEnvelope (0, attackStage, amount); }
void SynthLayer::modulateEnvelope104 (float amount) noexcept { modulateEnvelope (0, decayStage, amount); }
void SynthLayer::modulateEnvelope105 (float amount) noexcept { modulateEnvelope (0, sustainStage, amount); }
void SynthLayer::modulateEnvelope106 (float amount) noexcept { modulateEnvelope (0, releaseStage, amount); }
void SynthLayer::modulateEnvelope109 (float amount) noexcept { modulateEnvelope (1, attackStage, amount); }
void SynthLayer::modulateEnvelope110 (float amount) noexcept { modulateEnvelope (1, decayStage, amount); }
void SynthLayer::modulateEnvelope111 (float amount) noexcept { modulateEnvelope (1, sustainStage, amount); }
void SynthLayer::modulateEnvelope112 (float amount) noexcept { modulateEnvelope (1, releaseStage, amount); }

// The level is a factor, so its neutral value is 1; a reset to 0 as with the offsets below would
// silence the voices.
void SynthLayer::resetModulationLevel260() noexcept { forAllVoices ([] (SynthVoice& v) { v.modulation.amplitudeScale = 1.0f; }); }
void SynthLayer::resetModulationPitchSync59() noexcept { forAllVoices ([] (SynthVoice& v) { v.modulation.pitchModDepth = 0.0f; }); }
void SynthLayer::resetModulationPitchSync66() noexcept { forAllVoices ([] (SynthVoice& v) { v.modulation.syncPitch = 0.0f; }); }

void SynthLayer::resetModulationPitchSync67() noexcept
{
    const float v = changedSettings().syncMix;
    // All voices are rewritten and legato is not checked, so removing an assignment takes hold
    // even in the middle of a phrase.
    forAllVoices ([v] (SynthVoice& voice)
    {
        voice.modulation.syncMix = 0.0f;
        voice.modulation.syncMixEffective = min1 (v) * 0.5f;
    });
}

void SynthLayer::resetModulationPulse68() noexcept
{
    const float v = changedSettings().pulseWidth;
    forAllVoices ([v] (SynthVoice& voice)
    {
        // The setter's own form: a removed assignment leaves exactly the unmodulated width.
        voice.modulation.pulseWidth = 0.0f;
        // Sets the voice's effective width but not its running knob copy, which only an immediate
        // setPulse68 jumps.
        voice.modulation.pulseWidthEffective = min1 (v) * 0.926368f;
    });
}

void SynthLayer::resetModulationPulse69() noexcept { forAllVoices ([] (SynthVoice& v) { v.modulation.pulseWidthModDepth = 0.0f; }); }
void SynthLayer::resetModulationSourceMixer71() noexcept { resetSourceLevel (1); }
void SynthLayer::resetModulationSourceMixer72() noexcept { resetSourceLevel (0); }
void SynthLayer::resetModulationSourceMixer73() noexcept { resetSourceLevel (2); }
void SynthLayer::resetModulationSourceMixer75() noexcept { resetSourceLevel (3); }
void SynthLayer::resetModulationFilter86() noexcept { forAllVoices ([] (SynthVoice& v) { v.modulation.cutoff = 0.0f; }); }
void SynthLayer::resetModulationFilter87() noexcept { forAllVoices ([] (SynthVoice& v) { v.modulation.envelope1CutoffDepth = 0.0f; }); }
void SynthLayer::resetModulationFilter88() noexcept { forAllVoices ([] (SynthVoice& v) { v.modulation.envelope2CutoffDepth = 0.0f; }); }
void SynthLayer::resetModulationFilter89() noexcept { forAllVoices ([] (SynthVoice& v) { v.modulation.lfo1CutoffDepth = 0.0f; }); }
void SynthLayer::resetModulationFilter90() noexcept { forAllVoices ([] (SynthVoice& v) { v.modulation.lfo2CutoffDepth = 0.0f; }); }
void SynthLayer::resetModulationFilter92() noexcept { forAllVoices ([] (SynthVoice& v) { v.modulation.resonance = 0.0f; }); }
void SynthLayer::resetModulationFilter93() noexcept { forAllVoices ([] (SynthVoice& v) { v.modulation.envelope2ResonanceDepth = 0.0f; }); }
void SynthLayer::resetModulationFilter94() noexcept { forAllVoices ([] (SynthVoice& v) { v.modulation.lfo2ResonanceDepth = 0.0f; }); }
// Envelope and stage numbers must pair up with those of the matching modulate method, or a removed
// assignment would clear one stage and leave its offset on another.
void SynthLayer::resetModulationEnvelope103() noexcept { resetEnvelopeModulation (0, attackStage); }
void SynthLayer::resetModulationEnvelope104() noexcept { resetEnvelopeModulation (0, decayStage); }
void SynthLayer::resetModulationEnvelope105() noexcept { resetEnvelopeModulation (0, sustainStage); }
void SynthLayer::resetModulationEnvelope106() noexcept { resetEnvelopeModulation (0, releaseStage); }
void SynthLayer::resetModulationEnvelope109() noexcept { resetEnvelopeModulation (1, attackStage); }
void SynthLayer::resetModulationEnvelope110() noexcept { resetEnvelopeModulation (1, decayStage); }
void SynthLayer::resetModulationEnvelope111() noexcept { resetEnvelopeModulation (1, sustainStage); }
void SynthLayer::resetModulationEnvelope112() noexcept { resetEnvelopeModulation (1, releaseStage); }

/*
 * Turns numbered parameter values into calls on the mixer, the three global effects and the
 * layers. Two entry points set stored values: one takes global ids, the other a layer index with a
 * parameter number k, and both hold the value to 0..1 before a switch picks the setter. Setters
 * want a continuous value, an on/off flag or a whole-number choice, and the small helpers make
 * that conversion here. A second pair of methods applies and resets modulation for a subset of k
 * on one layer, passing the value on unconverted. The global ids 256 and 257 depend on order: the
 * first selects the layer that the second then flags.
 */
#include "engine/core/MorvantaCore.h"

#include <algorithm>
#include <cmath>

// Parameter dispatch: global identifiers, layer parameters by k and the per-note modulation.

namespace MORVANTA
{

namespace
{
    /** Values reach the engine as 0..1; anything else (NaN included) is held to that range. */
    float normalised (float v) noexcept { return v >= 0.0f ? std::min (v, 1.0f) : 0.0f; }

    // The midpoint counts as on: 0.5 gives true and 0.49 gives false.
    bool flag (float v) noexcept { return v >= 0.5f; }

    /** A choice among n + 1 values: floor(n v + 0.5). */
    int choice (float v, int n) noexcept { return (int) std::floor ((float) n * v + 0.5f); }
}

//==============================================================================
void MorvantaCore::setGlobalParameter (int id, float value) noexcept
{
    // Held to range once, ahead of the switch, because the cases rely on it: choice() stays within
    // 0..n only for v in 0..1, and id 248 compares v with exactly 0. A NaN arrives in the cases as
    // 0.
    const float v = normalised (value);
    switch (id)
    {
        // A square law with a top gain of 2: v = 0.5 gives 2 * 0.25 = 0.5, unity sits near v =
        // 0.707, and 1 gives 2. The mixing code multiplies layers and effect returns alike by this
        // factor.
        case 0:   masterGain = 2.0f * v * v; break;

        // The first argument is the effect's index: 0 reverb, 1 delay, 2 chorus, the same
        // numbering the render code uses. Pan and level ids step by 7 from one effect to the next
        // (193, 200, 207 and 194, 201, 208), but the on switches do not follow that step: 215,
        // 227, 242.
        case 193: mixer.setReturnPan (0, v); break;
        case 200: mixer.setReturnPan (1, v); break;
        case 207: mixer.setReturnPan (2, v); break;
        case 194: mixer.setReturnLevel (0, v); break;
        case 201: mixer.setReturnLevel (1, v); break;
        case 208: mixer.setReturnLevel (2, v); break;
        case 215: mixer.setEffectOn (0, flag (v)); break;
        case 227: mixer.setEffectOn (1, flag (v)); break;
        case 242: mixer.setEffectOn (2, flag (v)); break;

        // The return equalisers repeat one five-id pattern at 195, 202 and 209: enable, two gains,
        // mid frequency, one more gain. A change to the meaning of one id usually has counterparts
        // 7 and 14 ids away.
        case 195: reverb->setReturnEqEnabled (flag (v)); break;
        case 196: reverb->setReturnEqGain196 (v); break;
        case 197: reverb->setReturnEqGain197 (v); break;
        case 198: reverb->setReturnEqMidFrequency (v); break;
        case 199: reverb->setReturnEqGain199 (v); break;
        case 202: delay->setReturnEqEnabled (flag (v)); break;
        case 203: delay->setReturnEqGain203 (v); break;
        case 204: delay->setReturnEqGain204 (v); break;
        case 205: delay->setReturnEqMidFrequency (v); break;
        case 206: delay->setReturnEqGain206 (v); break;
        case 209: chorus->setReturnEqEnabled (flag (v)); break;
        case 210: chorus->setReturnEqGain210 (v); break;
        case 211: chorus->setReturnEqGain211 (v); break;
        case 212: chorus->setReturnEqMidFrequency (v); break;
        case 213: chorus->setReturnEqGain213 (v); break;

        case 216: reverb->setSize216 (v); break;
        case 217: reverb->setValue217 (v); break;
        case 218: reverb->setDamping218 (v); break;
        case 219: reverb->setPreDelay (v); break;
        case 220: reverb->setValue220 (v); break;
        case 221: reverb->setEarlyLateBalance (v); break;
        case 222: reverb->setSize222 (v); break;
        case 223: reverb->setValue223 (v); break;
        case 224: reverb->setDamping224 (v); break;
        case 225: reverb->setDecay225 (v); break;

        case 228: delay->setStereoOffset (v); break;
        case 229: delay->setFeedback (v); break;
        case 230: delay->setTime (v); break;
        case 231: delay->setSync (flag (v)); break;
        case 232: delay->setFilterFrequency (v); break;
        case 233: delay->setFilterAmount (v); break;
        // Four options, 0..3: v = 0.5 gives floor(1.5 + 0.5) = 2.
        case 234: delay->setOption234 (choice (v, 3)); break;
        // Three scales, 0..2. The end values get half the travel of the middle one: 0 below 0.25,
        // 1 from 0.25, 2 from 0.75.
        case 235: delay->setLeftScale (choice (v, 2)); break;
        // The + 1 moves the choice from 0..31 to 1..32, so neither part of the note fraction can
        // be zero. For example v = 0.5 gives floor(15.5 + 0.5) + 1 = 17. The left denominator and
        // both right-hand parts use the same mapping.
        case 236: delay->setLeftNominator (choice (v, 31) + 1); break;
        case 237: delay->setLeftDenominator (choice (v, 31) + 1); break;
        case 238: delay->setRightScale (choice (v, 2)); break;
        case 239: delay->setRightNominator (choice (v, 31) + 1); break;
        case 240: delay->setRightDenominator (choice (v, 31) + 1); break;
        case 241: delay->setRightLinked (flag (v)); break;

        // One control drives two setters of the chorus, the first with a reduced range: v = 1
        // sends 0.6666 to one and 1 to the other. Depth below uses the same factor and the rate
        // uses 0.9. Both calls must stay together, or the two settings drift apart when the
        // control moves.
        case 243: chorus->setDelayOffset (0.6666f * v); chorus->setDelayOffset2 (v); break;
        case 244: chorus->setDepth (0.6666f * v); chorus->setDepth2 (v); break;
        case 245: chorus->setLfoRate (0.9f * v); chorus->setLfoRate2 (v); break;
        case 246: chorus->setLevel2 (v); break;
        case 247: chorus->setLowCutFrequency (v); break;
        case 248:
            // Exactly 0 also brings the phases back into step, before the new offset is set. Other
            // values change the offset alone. Negative input and NaN count as 0 here, since they
            // were held to it above.
            if (v == 0.0f)
                chorus->resyncPhases();
            chorus->setPhaseOffset (v);
            chorus->setPhaseOffset2 (v);
            break;

        // Stores a selection for id 257 and changes no layer by itself. Layer n is reached with
        // the value n / 8: 0.375 gives floor(3 + 0.5) = 3. From 0.9375 upwards the choice is 8 and
        // is held to 7.
        case 256:
            // 8 would name a ninth layer (the value 1 rounds to it): the last layer is 7.
            currentLayer = std::clamp (choice (v, 8), 0, numLayers - 1);
            break;
        case 257:
            // Acts on the layer chosen by the last id 256, so the selection has to be sent first.
            if (flag (v))
            {
                // The flagged layer is remembered apart from the selection, because the selection
                // may move before the flag is switched off. Select layer 2, flag it, select layer
                // 5, then send 0: the flag is cleared on layer 2, not on 5.
                layers[currentLayer]->setCoreValue (true);
                flaggedLayer = currentLayer;
            }
            else
            {
                layers[flaggedLayer]->setCoreValue (false);
            }
            break;

        // Ids without a case are ignored, so a caller may send an id this switch does not handle
        // without changing anything.
        default: break;
    }
}

//==============================================================================
void MorvantaCore::setLayerParameter (int layer, int k, bool fromArpeggiator, float value) noexcept
{
    // The index is used as it comes, so the caller must pass 0 to numLayers - 1. The mixer cases
    // further down use the same index for the layer's level and sends.
    SynthLayer& l = *layers[layer];
    const float v = normalised (value);
    // Tells a setter that the value comes from the arpeggiator. It is forwarded just by the cases
    // that name f; for the rest, a value from the arpeggiator is set like one from anywhere else.
    const bool f = fromArpeggiator;

    switch (k)
    {
        case 11:  l.setMonoMode (flag (v)); break;
        case 12:  l.setPortamentoTime (v); break;
        case 13:  l.setPortamentoMode (choice (v, 2)); break;
        // From 1 to 16 voices, never 0: v = 0 gives 1, v = 0.2 gives floor(3 + 0.5) + 1 = 4 and v
        // = 1 gives 16.
        case 14:  l.setUnisonVoices (choice (v, 15) + 1); break;
        case 15:  l.setUnisonDetune (v); break;
        case 16:  l.setUnisonStereoSpread (v); break;
        case 17:  l.setUnisonCutoffSpread (v); break;
        case 18:
        {
            // Selecting the running type again would re-run its activation (a click on preset loads).
            const int type = choice (v, 8);
            // The type is one of nine, 0..8, with v = 0.5 giving 4. The layer itself is asked for
            // the running type, so no second copy has to be kept in step here.
            if (type != l.getInsertEffectType())
                l.setInsertEffectType (type);
            break;
        }
        case 19:  l.setChorusSpeed (choice (v, 2)); break;
        // A choice among two, 0 or 1, turning over at 0.5 like flag() but handed on as a number.
        // The ensemble and phaser modes are converted the same way.
        case 20:  l.setChorusMode (choice (v, 1)); break;
        case 21:  l.setChorusStereo (v); break;
        case 22:  l.setChorusDryWet (v); break;
        case 23:  l.setFlangerDepth (v); break;
        case 24:  l.setFlangerRate (v); break;
        case 25:  l.setFlangerFeedback (v); break;
        case 26:  l.setFlangerInvert (flag (v)); break;
        case 27:  l.setFlangerMix (v); break;
        case 28:  l.setStringEnsembleMode (choice (v, 1)); break;
        case 29:  l.setStringEnsembleStereo (v); break;
        case 30:  l.setStringEnsemblePhaser (flag (v)); break;
        case 31:  l.setStringEnsemblePhaserRate (v); break;
        case 32:  l.setStringEnsembleColor (flag (v)); break;
        case 33:  l.setPhaserSpeed (v); break;
        case 34:  l.setPhaserMode (choice (v, 1)); break;
        case 35:  l.setPhaserStereo (v); break;
        case 36:  l.setPhaserFeedback (v); break;
        case 37:  l.setVowelResonance (v); break;
        case 38:  l.setVowelLfoRate (v); break;
        case 39:  l.setVowelLfoDepth (v); break;
        // The one setter among the insert effect ids 18..58 that is told whether the value comes
        // from the arpeggiator.
        case 40:  l.setVowelPosition (v, f); break;
        case 47:  l.setDistortionDynamics (v); break;
        case 48:  l.setDistortionPreamp (v); break;
        case 49:  l.setDistortionThreshold (v); break;
        case 50:  l.setDistortionShape (v); break;
        case 51:  l.setDecimatorPreamp (v); break;
        case 52:  l.setDecimatorAAMode (flag (v)); break;
        case 53:  l.setDecimatorFrequency (v); break;
        case 54:  l.setDecimatorQuantize (v); break;
        case 55:  l.setTremoloRate (v); break;
        case 56:  l.setTremoloDepth (v); break;
        case 57:  l.setTremoloWaveform (flag (v)); break;
        case 58:  l.setTremoloStereoSpread (v); break;

        // The ids that forward f and the ids that can be modulated overlap without matching: 63
        // and 95 take f but have no modulation case, while 67 and 71 can be modulated but take no
        // f. Check both switches when adding a parameter.
        case 59:  l.setPitchSync59 (v, f); break;
        case 60:  l.setPitchSync60 (choice (v, 3)); break;
        case 61:  l.setPitchSync61 (flag (v)); break;
        case 62:  l.setPitchSync62 (choice (v, 3)); break;
        case 63:  l.setPitchSync63 (v, f); break;
        case 64:  l.setPitchSync64 (flag (v)); break;
        case 65:  l.setPitchSync65 (flag (v)); break;
        case 66:  l.setPitchSync66 (v, f); break;
        case 67:  l.setPitchSync67 (v); break;
        case 68:  l.setPulse68 (v, f); break;
        case 69:  l.setPulse69 (v, f); break;
        case 70:  l.setPulse70 (choice (v, 3)); break;
        case 71:  l.setSourceMixer71 (v); break;
        case 72:  l.setSourceMixer72 (v); break;
        case 73:  l.setSourceMixer73 (v); break;
        // Five values, 0..4, one more than the neighbouring four-way choices: v = 0.5 gives
        // floor(2 + 0.5) = 2.
        case 74:  l.setSourceMixer74 (choice (v, 4)); break;
        case 75:  l.setSourceMixer75 (v); break;
        case 76:  l.setSourceMixer76 (choice (v, 2)); break;
        case 77:  l.setSourceMixer77 (flag (v)); break;
        case 78:  l.setSourceMixer78 (flag (v)); break;
        case 79:  l.setSourceMixer79 (flag (v)); break;
        case 80:  l.setSourceMixer80 (flag (v)); break;
        case 81:  l.setSourceMixer81 (flag (v)); break;
        case 82:  l.setSourceMixer82 (v); break;
        case 83:  l.setSourceMixer83 (v); break;
        case 84:  l.setFilter84 (choice (v, 2)); break;
        case 86:  l.setFilter86 (v, f); break;
        case 87:  l.setFilter87 (v, f); break;
        case 88:  l.setFilter88 (v, f); break;
        case 89:  l.setFilter89 (v, f); break;
        case 90:  l.setFilter90 (v, f); break;
        case 91:  l.setFilter91 (v); break;
        case 92:  l.setFilter92 (v, f); break;
        case 93:  l.setFilter93 (v, f); break;
        case 94:  l.setFilter94 (v, f); break;
        case 95:  l.setFilter95 (v, f); break;
        case 96:  l.setBenderWheel96 (v); break;
        case 97:  l.setBenderWheel97 (v); break;
        case 98:  l.setBenderWheel98 (v); break;
        case 99:  l.setBenderWheel99 (v); break;
        case 100: l.setSourceMixer100 (choice (v, 3)); break;
        // Two blocks of one shape, 101..106 and 107..112: a flag, a four-way choice and four
        // continuous values. The second is the first shifted by 6, and the continuous values of
        // both can also be modulated.
        case 101: l.setEnvelope101 (flag (v)); break;
        case 102: l.setEnvelope102 (choice (v, 3)); break;
        case 103: l.setEnvelope103 (v); break;
        case 104: l.setEnvelope104 (v); break;
        case 105: l.setEnvelope105 (v); break;
        case 106: l.setEnvelope106 (v); break;
        case 107: l.setEnvelope107 (flag (v)); break;
        case 108: l.setEnvelope108 (choice (v, 3)); break;
        case 109: l.setEnvelope109 (v); break;
        case 110: l.setEnvelope110 (v); break;
        case 111: l.setEnvelope111 (v); break;
        case 112: l.setEnvelope112 (v); break;
        // LFO 1 takes 113..119 and LFO 2 takes 120..126 in the same order, 7 apart. The waveform
        // is one of six, 0..5.
        case 113: l.setLfo1Waveform (choice (v, 5)); break;
        // Passed on as the continuous value, unlike the waveform, so the layer has to turn it into
        // a mode itself.
        case 114: l.setLfo1TriggerMode (v); break;
        case 115: l.setLfo1TempoSync (flag (v)); break;
        case 116: l.setLfo1SharedPhase (flag (v)); break;
        case 117: l.setLfo1RateRange (flag (v)); break;
        case 118: l.setLfo1Rate (v); break;
        // One of eleven note rates, 0..10. It has its own id beside the free rate, so setting one
        // here does not overwrite the other.
        case 119: l.setLfo1NoteRate (choice (v, 10)); break;
        case 120: l.setLfo2Waveform (choice (v, 5)); break;
        case 121: l.setLfo2TriggerMode (v); break;
        case 122: l.setLfo2TempoSync (flag (v)); break;
        case 123: l.setLfo2SharedPhase (flag (v)); break;
        case 124: l.setLfo2RateRange (flag (v)); break;
        case 125: l.setLfo2Rate (v); break;
        case 126: l.setLfo2NoteRate (choice (v, 10)); break;

        case 174: l.setTune (v); break;
        case 175: l.setPan (2.0f * v); break;    // 0 left, 1 centre, 2 right
        case 176: l.setMasterParameter176 (v); break;
        case 177: if (flag (v)) l.mute(); else l.unmute(); break;
        // The level is kept in the mixer and not in the layer. The render code applies it while
        // summing to the outputs and feeding the meters, so the layer's own buffer stays as
        // rendered, and the effect sends are looked up separately.
        case 178: mixer.setLayerLevel (layer, v); break;
        case 179: l.setStripDynamicsEnabled (flag (v)); break;
        case 180: l.setStripDynamicsSpeed (choice (v, 2)); break;
        case 181: l.setStripDynamicsMode (choice (v, 2)); break;
        case 182: l.setStripDynamicsThreshold (v); break;
        case 183: l.setStripEqEnabled (flag (v)); break;
        case 184: l.setStripEqOption (flag (v)); break;
        case 185: l.setStripEqGain185 (v); break;
        case 186: l.setStripEqGain186 (v); break;
        case 187: l.setStripEqMidFrequency (v); break;
        case 188: l.setStripEqGain188 (v); break;
        // The mode belongs to the whole layer, while the three sends below are told apart by
        // effect index: 0 reverb, 1 delay, 2 chorus. The render code reads the outcome through
        // getEffectiveSend, not the raw send values.
        case 189: mixer.setSendMode (layer, flag (v)); break;
        case 190: mixer.setSend (layer, 0, v); break;
        case 191: mixer.setSend (layer, 1, v); break;
        case 192: mixer.setSend (layer, 2, v); break;

        // 3..10, 41..46, 85 and 127..173 have dedicated setters or belong to the processor.
        default: break;
    }
}

//==============================================================================
void MorvantaCore::applyLayerModulation (int layer, int k, float value) noexcept
{
    // The value goes on as given, with no hold to 0..1, unlike in setLayerParameter. Id 260 exists
    // just for modulation and its reset; setLayerParameter has no case for it. Other ids without a
    // case are ignored.
    SynthLayer& l = *layers[layer];
    switch (k)
    {
        case 59:  l.modulatePitchSync59 (value); break;
        case 66:  l.modulatePitchSync66 (value); break;
        case 67:  l.modulatePitchSync67 (value); break;
        case 68:  l.modulatePulse68 (value); break;
        case 69:  l.modulatePulse69 (value); break;
        case 71:  l.modulateSourceMixer71 (value); break;
        case 72:  l.modulateSourceMixer72 (value); break;
        case 73:  l.modulateSourceMixer73 (value); break;
        case 75:  l.modulateSourceMixer75 (value); break;
        case 86:  l.modulateFilter86 (value); break;
        case 87:  l.modulateFilter87 (value); break;
        case 88:  l.modulateFilter88 (value); break;
        case 89:  l.modulateFilter89 (value); break;
        case 90:  l.modulateFilter90 (value); break;
        case 92:  l.modulateFilter92 (value); break;
        case 93:  l.modulateFilter93 (value); break;
        case 94:  l.modulateFilter94 (value); break;
        case 103: l.modulateEnvelope103 (value); break;
        case 104: l.modulateEnvelope104 (value); break;
        case 105: l.modulateEnvelope105 (value); break;
        case 106: l.modulateEnvelope106 (value); break;
        case 109: l.modulateEnvelope109 (value); break;
        case 110: l.modulateEnvelope110 (value); break;
        case 111: l.modulateEnvelope111 (value); break;
        case 112: l.modulateEnvelope112 (value); break;
        case 260: l.modulateLevel260 (value); break;
        default: break;
    }
}

// Takes the same ids as applyLayerModulation, and the two lists must stay equal: an id that could
// be applied but not reset would keep its modulation after the caller asked for it to be removed.
void MorvantaCore::resetLayerModulation (int layer, int k) noexcept
{
    SynthLayer& l = *layers[layer];
    switch (k)
    {
        case 59:  l.resetModulationPitchSync59(); break;
        case 66:  l.resetModulationPitchSync66(); break;
        case 67:  l.resetModulationPitchSync67(); break;
        case 68:  l.resetModulationPulse68(); break;
        case 69:  l.resetModulationPulse69(); break;
        case 71:  l.resetModulationSourceMixer71(); break;
        case 72:  l.resetModulationSourceMixer72(); break;
        case 73:  l.resetModulationSourceMixer73(); break;
        case 75:  l.resetModulationSourceMixer75(); break;
        case 86:  l.resetModulationFilter86(); break;
        case 87:  l.resetModulationFilter87(); break;
        case 88:  l.resetModulationFilter88(); break;
        case 89:  l.resetModulationFilter89(); break;
        case 90:  l.resetModulationFilter90(); break;
        case 92:  l.resetModulationFilter92(); break;
        case 93:  l.resetModulationFilter93(); break;
        case 94:  l.resetModulationFilter94(); break;
        case 103: l.resetModulationEnvelope103(); break;
        case 104: l.resetModulationEnvelope104(); break;
        case 105: l.resetModulationEnvelope105(); break;
        case 106: l.resetModulationEnvelope106(); break;
        case 109: l.resetModulationEnvelope109(); break;
        case 110: l.resetModulationEnvelope110(); break;
        case 111: l.resetModulationEnvelope111(); break;
        case 112: l.resetModulationEnvelope112(); break;
        case 260: l.resetModulationLevel260(); break;
        default: break;
    }
}

} // namespace MORVANTA

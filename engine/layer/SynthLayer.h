#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/arp/Clock.h"
#include "engine/dsp/FastRandom.h"
#include "engine/dsp/SampleBuffer.h"
#include "engine/dsp/SampleRateContext.h"
#include "engine/layer/LayerInsertEffects.h"
#include "engine/layer/LayerStrip.h"
#include "engine/layer/SkippedBlockRuns.h"
#include "engine/voice/SynthVoice.h"
#include "engine/voice/VoiceBlockHeader.h"
#include "engine/voice/VoiceSettings.h"

struct LookupTables;

/** One timbral layer of the engine: 32 voices with unison and note handling, two tempo
    clocks for clock-locked LFOs, one insert effect, the layer filter and the mixer strip.
    Its setters are keyed by the layer parameter number k and take the value as the core's
    dispatcher maps it. Every operation runs under the engine's lock, one thread at a time;
    nothing allocates after construction and prepare. */
class SynthLayer
{
public:
    static constexpr int numVoices = 32;
    static constexpr int numKeys = 128;

    SynthLayer (const float* bandLimitedStep, double stepOffset);
    ~SynthLayer();

    /** Keeps the shared tables and hands the voices the sixteen they read. */
    void setSharedTables (const LookupTables& tables);
    /** The tables last handed to setSharedTables (null before). */
    const LookupTables* getSharedTables() const noexcept { return sharedTables; }
    /** The core's block of voice-level values; until it is set the layer uses its own. */
    void setVoiceSettings (VoiceSettings* settings) noexcept;
    VoiceSettings& getVoiceSettings() noexcept { return *settings; }

    void prepare (int blockSize, double sampleRate);
    void reset() noexcept;
    void resetNotes() noexcept;
    /** Returns every voice's modulation offsets to neutral (the effective values stay), and
        has each voice settle at its rest before its next note: a new sound follows. */
    void resetVoices() noexcept;

    //==============================================================================
    // Notes, unison and allocation
    /** False when the layer drops the note (key outside 0..127 or already down). */
    bool noteOn (int key, float velocity) noexcept;
    void noteOff (int key) noexcept;
    void setSustain (bool down) noexcept;
    void updateUnison() noexcept;

    void setVoiceCount (int n) noexcept;
    void setUnisonVoices (int n) noexcept;
    void setMonoMode (bool on) noexcept;
    void setUnisonDetune (float amount) noexcept;
    void setUnisonStereoSpread (float amount) noexcept;
    void setUnisonCutoffSpread (float amount) noexcept;
    void setPolyphonyMode (int mode) noexcept;
    void setOscillatorsHardRestart (bool on) noexcept { hardRestart = on; }
    void setRetriggerMode (int mode) noexcept { retriggerMode = mode; }
    void setArpeggiatorOn (bool on) noexcept { arpeggiatorOn = on; }
    void setFilterMode (int mode) noexcept;

    //==============================================================================
    // Block operations
    void setTempo (double bpm) noexcept;
    void syncLfoPhases (double fromPpq, double toPpq) noexcept;
    /** Cuts the block at the clock ticks of clock-locked LFOs and fills the voices' header. */
    void beginBlock (int count) noexcept;
    /** The voices render in groups that share vector lanes; beginBlock puts the sounding
        voices into the first groups. */
    static constexpr int numVoiceGroups = numVoices / SynthVoice::maxGroupSize;
    /** The render drivers' voice step: renders voice group g and records which voices sounded. */
    void renderVoiceGroup (int g) noexcept;
    /** Every voice group, in order. */
    void renderVoices() noexcept;
    int getVoiceGroupCost (int g) const noexcept;
    void updateOutputActive() noexcept;
    bool isOutputActive() const noexcept { return outputActive; }
    /** After all sound off has faded the layer out: notes, voices and strip cleared at once. */
    void silence() noexcept;
    /** Whether a silent layer whose strip has settled skips the strip (on by default). */
    void setSilenceSkipping (bool on) noexcept { silenceSkipping = on; }
    /** Whether the last block skipped the strip (silent and settled). */
    bool isResting() const noexcept { return outputCleared; }
    void render (int count) noexcept;
    int getRenderCost() const noexcept;
    void setCoreValue (bool on) noexcept { strip.setTestTone (on); }

    const float* getOutputLeft() const noexcept { return output.getLeft(); }
    const float* getOutputRight() const noexcept { return output.getRight(); }

    //==============================================================================
    // Voice-level parameters (k 12 to 126, 174; pitch bend and wheel)
    void setPortamentoTime (float v) noexcept;
    void setPortamentoMode (int mode) noexcept;
    void setPitchSync59 (float v, bool immediate) noexcept;
    void setPitchSync60 (int choice) noexcept;
    void setPitchSync61 (bool on) noexcept;
    void setPitchSync62 (int choice) noexcept;
    void setPitchSync63 (float v, bool immediate) noexcept;
    void setPitchSync64 (bool on) noexcept;
    void setPitchSync65 (bool on) noexcept;
    void setPitchSync66 (float v, bool immediate) noexcept;
    void setPitchSync67 (float v) noexcept;
    void setPulse68 (float v, bool immediate) noexcept;
    void setPulse69 (float v, bool immediate) noexcept;
    void setPulse70 (int choice) noexcept;
    void setSourceMixer71 (float v) noexcept;
    void setSourceMixer72 (float v) noexcept;
    void setSourceMixer73 (float v) noexcept;
    void setSourceMixer74 (int choice) noexcept;
    void setSourceMixer75 (float v) noexcept;
    void setSourceMixer76 (int choice) noexcept;
    void setSourceMixer77 (bool on) noexcept;
    void setSourceMixer78 (bool on) noexcept;
    void setSourceMixer79 (bool on) noexcept;
    void setSourceMixer80 (bool on) noexcept;
    void setSourceMixer81 (bool on) noexcept;
    void setSourceMixer82 (float v) noexcept;
    void setSourceMixer83 (float v) noexcept;
    void setSourceMixer100 (int choice) noexcept;
    void setFilter84 (int choice) noexcept;
    void setFilter86 (float v, bool immediate) noexcept;
    void setFilter87 (float v, bool immediate) noexcept;
    void setFilter88 (float v, bool immediate) noexcept;
    void setFilter89 (float v, bool immediate) noexcept;
    void setFilter90 (float v, bool immediate) noexcept;
    void setFilter91 (float v) noexcept;
    void setFilter92 (float v, bool immediate) noexcept;
    void setFilter93 (float v, bool immediate) noexcept;
    void setFilter94 (float v, bool immediate) noexcept;
    void setFilter95 (float v, bool immediate) noexcept { strip.setLayerFilter (v, immediate); }
    void setBenderWheel96 (float v) noexcept;
    void setBenderWheel97 (float v) noexcept;
    void setBenderWheel98 (float v) noexcept;
    void setBenderWheel99 (float v) noexcept;
    void setEnvelope101 (bool on) noexcept;
    void setEnvelope102 (int choice) noexcept;
    void setEnvelope103 (float v) noexcept;
    void setEnvelope104 (float v) noexcept;
    void setEnvelope105 (float v) noexcept;
    void setEnvelope106 (float v) noexcept;
    void setEnvelope107 (bool on) noexcept;
    void setEnvelope108 (int choice) noexcept;
    void setEnvelope109 (float v) noexcept;
    void setEnvelope110 (float v) noexcept;
    void setEnvelope111 (float v) noexcept;
    void setEnvelope112 (float v) noexcept;
    void setLfo1Waveform (int choice) noexcept;
    void setLfo1TriggerMode (float v) noexcept;
    void setLfo1TempoSync (bool on) noexcept;
    void setLfo1SharedPhase (bool on) noexcept;
    void setLfo1RateRange (bool on) noexcept;
    void setLfo1Rate (float v) noexcept;
    void setLfo1NoteRate (int choice) noexcept;
    void setLfo2Waveform (int choice) noexcept;
    void setLfo2TriggerMode (float v) noexcept;
    void setLfo2TempoSync (bool on) noexcept;
    void setLfo2SharedPhase (bool on) noexcept;
    void setLfo2RateRange (bool on) noexcept;
    void setLfo2Rate (float v) noexcept;
    void setLfo2NoteRate (int choice) noexcept;
    void setTune (float v) noexcept;
    void setPitchBend (float value) noexcept { changedSettings().pitchBend = value; }
    void setModWheel (float value) noexcept { changedSettings().modWheel = 9.0f * value; }

    //==============================================================================
    // Modulation-matrix offsets: modulate writes the active voices (not during legato),
    // reset returns all 32 voices to neutral.
    void modulateLevel260 (float amount) noexcept;
    void modulatePitchSync59 (float amount) noexcept;
    void modulatePitchSync66 (float amount) noexcept;
    void modulatePitchSync67 (float amount) noexcept;
    void modulatePulse68 (float amount) noexcept;
    void modulatePulse69 (float amount) noexcept;
    void modulateSourceMixer71 (float amount) noexcept;
    void modulateSourceMixer72 (float amount) noexcept;
    void modulateSourceMixer73 (float amount) noexcept;
    void modulateSourceMixer75 (float amount) noexcept;
    void modulateFilter86 (float amount) noexcept;
    void modulateFilter87 (float amount) noexcept;
    void modulateFilter88 (float amount) noexcept;
    void modulateFilter89 (float amount) noexcept;
    void modulateFilter90 (float amount) noexcept;
    void modulateFilter92 (float amount) noexcept;
    void modulateFilter93 (float amount) noexcept;
    void modulateFilter94 (float amount) noexcept;
    void modulateEnvelope103 (float amount) noexcept;
    void modulateEnvelope104 (float amount) noexcept;
    void modulateEnvelope105 (float amount) noexcept;
    void modulateEnvelope106 (float amount) noexcept;
    void modulateEnvelope109 (float amount) noexcept;
    void modulateEnvelope110 (float amount) noexcept;
    void modulateEnvelope111 (float amount) noexcept;
    void modulateEnvelope112 (float amount) noexcept;

    void resetModulationLevel260() noexcept;
    void resetModulationPitchSync59() noexcept;
    void resetModulationPitchSync66() noexcept;
    void resetModulationPitchSync67() noexcept;
    void resetModulationPulse68() noexcept;
    void resetModulationPulse69() noexcept;
    void resetModulationSourceMixer71() noexcept;
    void resetModulationSourceMixer72() noexcept;
    void resetModulationSourceMixer73() noexcept;
    void resetModulationSourceMixer75() noexcept;
    void resetModulationFilter86() noexcept;
    void resetModulationFilter87() noexcept;
    void resetModulationFilter88() noexcept;
    void resetModulationFilter89() noexcept;
    void resetModulationFilter90() noexcept;
    void resetModulationFilter92() noexcept;
    void resetModulationFilter93() noexcept;
    void resetModulationFilter94() noexcept;
    void resetModulationEnvelope103() noexcept;
    void resetModulationEnvelope104() noexcept;
    void resetModulationEnvelope105() noexcept;
    void resetModulationEnvelope106() noexcept;
    void resetModulationEnvelope109() noexcept;
    void resetModulationEnvelope110() noexcept;
    void resetModulationEnvelope111() noexcept;
    void resetModulationEnvelope112() noexcept;

    //==============================================================================
    // Insert effects (k 18 to 58)
    void setInsertEffectType (int type) noexcept { inserts.setType (type); }
    int getInsertEffectType() const noexcept { return inserts.getType(); }
    void setChorusActive (bool on) noexcept { inserts.setChorusActive (on); }
    void setFlangerActive (bool on) noexcept { inserts.setFlangerActive (on); }
    void setStringEnsembleActive (bool on) noexcept { inserts.setStringEnsembleActive (on); }
    void setPhaserActive (bool on) noexcept { inserts.setPhaserActive (on); }
    void setVowelFilterActive (bool on) noexcept { inserts.setVowelFilterActive (on); }
    void setDistortionActive (bool on) noexcept { inserts.setDistortionActive (on); }
    void setDecimatorActive (bool on) noexcept { inserts.setDecimatorActive (on); }
    void setTremoloActive (bool on) noexcept { inserts.setTremoloActive (on); }
    void setChorusSpeed (int speed) noexcept { inserts.setChorusSpeed (speed); }
    void setChorusMode (int mode) noexcept { inserts.setChorusMode (mode); }
    void setChorusStereo (float v) noexcept { inserts.setChorusStereo (v); }
    void setChorusDryWet (float v) noexcept { inserts.setChorusDryWet (v); }
    void setFlangerDepth (float v) noexcept { inserts.setFlangerDepth (v); }
    void setFlangerRate (float v) noexcept { inserts.setFlangerRate (v); }
    void setFlangerFeedback (float v) noexcept { inserts.setFlangerFeedback (v); }
    void setFlangerInvert (bool on) noexcept { inserts.setFlangerInvert (on); }
    void setFlangerMix (float v) noexcept { inserts.setFlangerMix (v); }
    void setStringEnsembleMode (int mode) noexcept { inserts.setStringEnsembleMode (mode); }
    void setStringEnsembleStereo (float v) noexcept { inserts.setStringEnsembleStereo (v); }
    void setStringEnsemblePhaser (bool on) noexcept { inserts.setStringEnsemblePhaser (on); }
    void setStringEnsemblePhaserRate (float v) noexcept { inserts.setStringEnsemblePhaserRate (v); }
    void setStringEnsembleColor (bool on) noexcept { inserts.setStringEnsembleColor (on); }
    void setPhaserSpeed (float v) noexcept { inserts.setPhaserSpeed (v); }
    void setPhaserMode (int mode) noexcept { inserts.setPhaserMode (mode); }
    void setPhaserStereo (float v) noexcept { inserts.setPhaserStereo (v); }
    void setPhaserFeedback (float v) noexcept { inserts.setPhaserFeedback (v); }
    void setVowelResonance (float v) noexcept { inserts.setVowelResonance (v); }
    void setVowelLfoRate (float v) noexcept { inserts.setVowelLfoRate (v); }
    void setVowelLfoDepth (float v) noexcept { inserts.setVowelLfoDepth (v); }
    void setVowelPosition (float v, bool immediate) noexcept { inserts.setVowelPosition (v, immediate); }
    void setVowel (int slot, int vowel) noexcept { inserts.setVowel (slot, vowel); }
    void setVocalType (int type) noexcept { inserts.setVocalType (type); }
    void setDistortionDynamics (float v) noexcept { inserts.setDistortionDynamics (v); }
    void setDistortionPreamp (float v) noexcept { inserts.setDistortionPreamp (v); }
    void setDistortionThreshold (float v) noexcept { inserts.setDistortionThreshold (v); }
    void setDistortionShape (float v) noexcept { inserts.setDistortionShape (v); }
    void setDecimatorPreamp (float v) noexcept { inserts.setDecimatorPreamp (v); }
    void setDecimatorAAMode (bool on) noexcept { inserts.setDecimatorAAMode (on); }
    void setDecimatorFrequency (float v) noexcept { inserts.setDecimatorFrequency (v); }
    void setDecimatorQuantize (float v) noexcept { inserts.setDecimatorQuantize (v); }
    void setTremoloRate (float v) noexcept { inserts.setTremoloRate (v); }
    void setTremoloDepth (float v) noexcept { inserts.setTremoloDepth (v); }
    void setTremoloWaveform (bool on) noexcept { inserts.setTremoloWaveform (on); }
    void setTremoloStereoSpread (float v) noexcept { inserts.setTremoloStereoSpread (v); }

    //==============================================================================
    // Layer and strip (k 175 to 188)
    void setPan (float p) noexcept { strip.setPan (p); }
    void setMasterParameter176 (float v) noexcept { strip.setVolume (v); }
    void mute() noexcept { strip.setLayerGain (0.0f); }
    void unmute() noexcept { strip.setLayerGain (1.0f); }
    void setStripDynamicsEnabled (bool on) noexcept { strip.setDynamicsEnabled (on); }
    void setStripDynamicsSpeed (int speed) noexcept { strip.setDynamicsSpeed (speed); }
    void setStripDynamicsMode (int mode) noexcept { strip.setDynamicsMode (mode); }
    void setStripDynamicsThreshold (float v) noexcept { strip.setDynamicsThreshold (v); }
    void setStripEqEnabled (bool on) noexcept { strip.setEqEnabled (on); }
    void setStripEqOption (bool before) noexcept { strip.setEqBeforeDynamics (before); }
    void setStripEqGain185 (float v) noexcept { strip.setEqLowGain (v); }
    void setStripEqGain186 (float v) noexcept { strip.setEqMidGain (v); }
    void setStripEqGain188 (float v) noexcept { strip.setEqHighGain (v); }
    void setStripEqMidFrequency (float v) noexcept { strip.setEqMidFrequency (v); }

    //==============================================================================
    // State the core, the render drivers and the tests read
    SynthVoice& getVoice (int i) noexcept { wakeSilentVoice (i); return *voices[i]; }
    const SynthVoice& getVoice (int i) const noexcept { wakeSilentVoice (i); return *voices[i]; }
    /** Voice 0's LFO phase for display: a silent voice's may lag by up to a few blocks. */
    float getDisplayLfoPhase (int lfo) const noexcept;
    /** How many voices skip whole blocks while silent. */
    int getSkippingVoiceCount() const noexcept { return skippingCount; }
    const VoiceBlockHeader& getBlockHeader() const noexcept { return header; }
    uint8_t getVoiceActivity (int i) const noexcept { return voiceActivity[i]; }
    float getVoicePan (int i) const noexcept { return voicePan[i]; }
    int getVoiceCount() const noexcept { return voicesInUse; }
    int getUnisonVoices() const noexcept { return unisonVoices; }
    bool isMonoMode() const noexcept { return monoMode; }
    /** Mono handling: mono mode, one voice, or no more voices than unison members. */
    bool isMonoHandling() const noexcept { return monoMode || voicesInUse == 1 || voicesInUse <= unisonVoices; }
    bool isLegato() const noexcept { return legato; }
    bool isSustainDown() const noexcept { return sustain; }
    bool isKeyDown (int key) const noexcept { return key >= 0 && key < numKeys && keyDown[key] != 0; }
    int getHeldKeyCount() const noexcept { return heldKeyCount; }
    int getHeldKey (int index) const noexcept { return heldKeys[index]; }
    int getActiveVoiceCount() const noexcept { return activeVoiceCount; }
    int getActiveVoice (int index) const noexcept { return activeVoices[index]; }
    int getCurrentVoice() const noexcept { return currentVoice; }
    float getLayerGain() const noexcept { return strip.getLayerGain(); }
    double getLfoRateHz (int lfo) const noexcept { return lfo == 0 ? settings->lfo1.rate : settings->lfo2.rate; }
    float getPortamentoCoefficient() const noexcept { return portamentoCoefficient; }
    float getPortamentoValue() const noexcept { return portamentoValue; }
    float getUnisonDetune() const noexcept { return unisonDetune; }
    float getUnisonStereoSpread() const noexcept { return unisonStereoSpread; }
    float getUnisonCutoffSpread() const noexcept { return unisonCutoffSpread; }
    double getNoteRateMultiplier (int lfo) const noexcept { return noteRateMultiplier[lfo]; }
    int getPolyphonyMode() const noexcept { return polyphonyMode; }
    bool isOscillatorsHardRestart() const noexcept { return hardRestart; }
    bool isArpeggiatorOn() const noexcept { return arpeggiatorOn; }
    Clock& getClock (int index) noexcept { return index == 0 ? clock1 : clock2; }
    int getStripDelayLength() const noexcept { return strip.getDelayLength(); }
    LayerStrip& getStrip() noexcept { return strip; }
    LayerInsertEffects& getInsertEffects() noexcept { return inserts; }
    const SampleRateContext& getRateContext() const noexcept { return context; }

private:
    // Note handling
    void monoNoteOn (int key, float velocity) noexcept;
    void monoNoteOff (int key) noexcept;
    void polyNoteOn (int key, float velocity) noexcept;
    void polyNoteOff (int key) noexcept;
    int findPolyVoice() const noexcept;
    int findLatestVoice (int key) const noexcept;
    void startVoice (int index, int key, bool legatoArgument, float velocity) noexcept;
    void appendHeldKey (int key) noexcept;
    bool removeHeldKey (int key) noexcept;
    bool isHeld (int key) const noexcept;
    void layOutUnison (int target) noexcept;

    // Parameters
    void applyLfoRate (int lfo) noexcept;
    LfoSettings& lfoSettings (int lfo) noexcept { return lfo == 0 ? changedSettings().lfo1 : changedSettings().lfo2; }
    EnvelopeSettings& envelopeSettings (int e) noexcept { return e == 0 ? changedSettings().envelope1 : changedSettings().envelope2; }
    /** The voice settings, for a change: the skipped blocks ran under the old values. */
    VoiceSettings& changedSettings() noexcept
    {
        catchUpSilentVoices();
        return *settings;
    }

    // Silent voices skipping whole blocks: a silent allocated voice is not rendered while the
    // header is one sub-block without LFO hand-over; it owes the blocks since skippedFrom, whose
    // lengths the runs keep, and catches up before anything reads or changes it.
    bool canSkipSilentVoices (int count) const noexcept;
    void noteSkippedBlockLength (int count) noexcept;
    void catchUpSilentVoice (int i, SynthVoice::SilentLfoRun* runs = nullptr) const noexcept;
    void catchUpSilentVoices() const noexcept;
    /** Every skipping voice caught up, those in step sharing their LFO runs. */
    void advanceSkippingVoices() const noexcept;
    /** Caught up, and the next block looks at every voice again: the caller may change it. */
    void wakeSilentVoice (int i) const noexcept;
    void stopSkippingSilentVoices() noexcept;
    void updateSkippingVoices (bool canSkip) noexcept;
    void setLfoTriggerMode (int lfo, float v) noexcept;
    void setLfoSharedPhase (int lfo, bool on) noexcept;
    void setLfoNoteRate (int lfo, int choice) noexcept;
    void setEnvelopeTime (int envelope, int stage, float v) noexcept;
    void modulateEnvelope (int envelope, int stage, float amount) noexcept;
    void resetEnvelopeModulation (int envelope, int stage) noexcept;
    void applySourceLevel (int source, float v) noexcept;
    void modulateSourceLevel (int source, float amount) noexcept;
    void resetSourceLevel (int source) noexcept;
    void writeKnob (bool immediate, SynthVoice::Knob knob, float value) noexcept;
    template <typename Write> void forActiveVoices (Write&& write) noexcept;
    template <typename Write> void forAllVoices (Write&& write) noexcept;

    Clock clock1, clock2;

    const LookupTables* sharedTables = nullptr;
    const float* envelopeCurveA = nullptr;
    const float* envelopeCurveB = nullptr;

    VoiceSettings ownSettings;
    VoiceSettings* settings = &ownSettings;

    int retriggerMode = 0;
    bool legato = false;
    bool noteOffSeen = false;

    LayerInsertEffects inserts;
    std::unique_ptr<SynthVoice> voices[numVoices];

    bool hardRestart = false;
    int polyphonyMode = 0;
    int filterMode = 0;
    int stampCounter = 0;
    int currentVoice = 0;

    SampleRateContext context;
    int preparedBlockSize = 0;

    // Held keys in the order pressed; a key may stand in it more than once (poly, pedal down).
    static constexpr int heldKeyCapacity = 4 * numKeys;
    int heldKeys[heldKeyCapacity] {};
    int heldKeyCount = 0;
    int activeVoices[numVoices] {};
    int activeVoiceCount = 0;

    bool outputActive = false;
    bool silenceSkipping = true;
    bool outputCleared = false;   ///< the output buffer holds exact zeros from a skipped block
    float monoVelocity = 0.0f;
    double tempo = 120.0;
    double noteRateMultiplier[2] { 1.0, 1.0 };
    int voicesInUse = numVoices;
    bool monoMode = false;
    int unisonVoices = 1;
    float unisonDetune = 0.0f, unisonStereoSpread = 0.0f, unisonCutoffSpread = 0.0f;
    float voicePan[numVoices];

    float portamentoValue = 0.0f, portamentoCoefficient = 0.5f;
    LayerStrip strip;

    bool arpeggiatorOn = false;
    uint8_t keyDown[numKeys] {};
    bool sustain = false;
    uint8_t voiceActivity[numVoices] {};
    mutable uint64_t skippedFrom[numVoices] {};
    uint8_t skipping[numVoices] {};
    int skippingCount = 0;
    mutable bool voicesResting = false;  ///< every allocated voice skips; cleared by any change
    SkippedBlockRuns skippedRuns;
    uint32_t blockCounter = 0;      ///< for the regular catch-up that bounds what a voice owes
    int voiceGroupOrder[numVoices] {};  ///< voice indices, sounding ones first, four per group

    VoiceBlockHeader header;
    std::vector<int> subBlockLengths, restartLfo1, restartLfo2;

    StereoSampleBuffer effectCopy, output;
    FastRandom random;
};

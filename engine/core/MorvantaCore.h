#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/CoreMeters.h"
#include "engine/core/CoreMixer.h"
#include "engine/core/CoreThreadPool.h"
#include "engine/core/EffectTailGate.h"
#include "engine/core/ProcessorCores.h"
#include "engine/core/WorkerHandOff.h"
#include "engine/dsp/LookupTables.h"
#include "engine/dsp/SampleRateContext.h"
#include "engine/effects/ChorusEffect.h"
#include "engine/effects/DelayEffect.h"
#include "engine/effects/ReverbCore.h"
#include "engine/layer/SynthLayer.h"
#include "engine/voice/VoiceSettings.h"

namespace MORVANTA
{

/** The engine's single entry object: eight layers, the three global effects (FX1 reverb,
    FX2 delay, FX3 chorus), the shared lookup tables, the mixer arrays and the meters.

    Every operation runs under the processor's engine lock, on the audio thread or during
    set-up, except the meter getters, which read atomics from any thread. Nothing allocates
    after construction and prepare.

    A render call adds into 11 stereo destinations (22 channel pointers, left then right):
    pairs 0 to 7 receive layers 0 to 7, pairs 8, 9 and 10 the reverb, delay and chorus
    returns. Several pairs may point at the same channels; the core only adds. */
class MorvantaCore
{
public:
    static constexpr int numLayers = 8;
    static constexpr int numOutputPairs = 11;
    static constexpr int numOutputChannels = 2 * numOutputPairs;
    static constexpr int numVoiceElements = numLayers * SynthLayer::numVoiceGroups;
    /** The tempo until a host reports one. */
    static constexpr double startingTempo = 120.0;

    // The worker pieces under the core's own name.
    using ThreadProcessingElement = MORVANTA::ThreadProcessingElement;
    using ThreadVoiceProcessingElement = MORVANTA::ThreadVoiceProcessingElement;
    using ThreadLayerProcessingElement = MORVANTA::ThreadLayerProcessingElement;
    using CoreThread = MORVANTA::CoreThread;

    /** Makes one worker thread per processor core the process may run on (with at least two). */
    MorvantaCore() : MorvantaCore (getAvailableProcessorCores()) {}
    /** As above with a given core count (tests). */
    explicit MorvantaCore (int processorCores);
    ~MorvantaCore();

    MorvantaCore (const MorvantaCore&) = delete;
    MorvantaCore& operator= (const MorvantaCore&) = delete;

    //==============================================================================
    // Set-up and block render
    void prepare (int blockSize, double sampleRate);
    void releaseResources() noexcept {}

    /** Renders n samples on the calling thread; blocks longer than the prepared size are
        rendered in pieces of at most that size. */
    void renderSingleThreaded (float* const* outputs, int numSamples) noexcept;
    /** The same result, with the voices, the layers and the three global effects spread
        over the calling thread and the workers for every piece whose work pays for the
        hand-off (WorkerHandOff); without workers, or for small pieces, it renders on the
        calling thread alone. */
    void renderMultiThreaded (float* const* outputs, int numSamples) noexcept;

    int getPreparedBlockSize() const noexcept { return preparedBlockSize; }
    double getSampleRate() const noexcept { return context.sampleRate; }

    //==============================================================================
    // Tempo, position and notes
    void setTempo (double beatsPerMinute) noexcept;
    double getTempo() const noexcept { return tempo; }
    void setPlayPosition (double quarterNotes) noexcept;
    void syncLayerLfos (int layer, double fromQuarterNotes, double toQuarterNotes) noexcept;

    /** False when the layer drops the note; its per-note modulation must then not be applied. */
    bool noteOn (int layer, int note, float velocity) noexcept;
    void noteOff (int layer, int note) noexcept;
    void resetLayerNotes (int layer) noexcept;
    void setLayerSustain (int layer, bool down) noexcept;
    void setLayerPitchBend (int layer, float value) noexcept;
    void setLayerModWheel (int layer, float value) noexcept;
    void setLayerArpeggiatorEnabled (int layer, bool on) noexcept;

    //==============================================================================
    // Resets after preset loads; none of them holds the lock for long (the effects clear
    // only the part of their lines that the current settings can reach).
    void resetAll() noexcept;
    void resetLayer (int layer) noexcept;
    void resetReverb() noexcept;
    /** All sound off: every output fades to silence over a few milliseconds, then voices,
        layer and effect tails are cleared and the engine renders on from silence. */
    void allSoundOff() noexcept;
    bool isFadingOut() const noexcept { return fadeRemaining > 0; }
    void resetDelay() noexcept;

    //==============================================================================
    // Parameters: normalised values 0..1, converted here.
    void setGlobalParameter (int id, float value) noexcept;
    /** Layer parameter k; fromArpeggiator is set only when the modulation matrix applies a
        value from the arpeggiator's gate or tie source, and reaches the setters that take it. */
    void setLayerParameter (int layer, int k, bool fromArpeggiator, float value) noexcept;
    /** A float and a bool convert into each other silently: swapped arguments do not compile. */
    void setLayerParameter (int layer, int k, float value, bool fromArpeggiator) = delete;

    void setLayerVoiceCount (int layer, int voicesInUse) noexcept;
    void setLayerVowel (int layer, int slot, int vowel) noexcept;
    void setLayerVocalType (int layer, int type) noexcept;
    void setLayerFilterMode (int layer, int mode) noexcept;
    void setLayerPolyphonyMode (int layer, int mode) noexcept;
    void setLayerOscillatorsHardRestart (int layer, bool on) noexcept;

    /** 0 Economy (the 1x ladder), 1 Fine (the 4x ladder), as the quality parameters list them. */
    void setSoundQuality (int mode) noexcept;
    int getSoundQuality() const noexcept { return qualityMode; }
    /** Editor command 10000 selects the economy path on every layer, 10001 the fine path. */
    void handleQualityCommand (int command) noexcept;
    void setRetriggerMode (int mode) noexcept;

    /** Per-note modulation of one target k of a layer (and its removal); other k do nothing. */
    void applyLayerModulation (int layer, int k, float value) noexcept;
    void resetLayerModulation (int layer, int k) noexcept;

    //==============================================================================
    // Multi-core rendering values, read atomically by the processor and the editor.
    bool setMultiCoreEnabled (bool on) noexcept { return multiCoreEnabled.exchange (on ? 1 : 0) == 1; }
    bool isMultiCoreEnabled() const noexcept { return multiCoreEnabled.load() == 1; }
    bool isMultiCoreAvailable() const noexcept { return multiCoreAvailable.load() == 1; }

    /** Skipping of settled silent layers and of global effects whose tails have died (on by
        default); off runs everything every block, as a reference for the output. */
    void setSilenceSkipping (bool on) noexcept;
    /** Whether a global effect (0 reverb, 1 delay, 2 chorus) has stopped running for silence. */
    bool isEffectIdle (int effect) const noexcept { return effectGates[effect].isIdle(); }
    int getThreadCount() const noexcept { return threadCount.load(); }
    const CoreThreadPool& getThreadPool() const noexcept { return *threadPool; }
    CoreThreadPool& getThreadPool() noexcept { return *threadPool; }
    /** Tests and benchmarks: hand every multi-threaded piece to the workers, paying or not. */
    void setAlwaysHandOff (bool on) noexcept { alwaysHandOff = on; }
    /** Pieces rendered by renderMultiThreaded, and how many of them went to the workers. */
    int64_t getMultiThreadedPieces() const noexcept { return multiThreadedPieces; }
    int64_t getHandedOutPieces() const noexcept { return handedOutPieces; }
    /** The hand-off decision's current estimates. */
    const WorkerHandOff& getHandOff() const noexcept { return handOff; }

    //==============================================================================
    // Meters: any thread, no lock.
    void getLayerMeterLevels (float* out16) const noexcept { meters.getLayerMeterLevels (out16); }
    void getLayerClipFlags (uint8_t* out16) const noexcept { meters.getLayerClipFlags (out16); }
    void getFxClipFlags (uint8_t* out6) const noexcept { meters.getFxClipFlags (out6); }
    /** Per layer: LFO 1 and LFO 2 of the layer's first voice in the first half of their cycle. */
    void getLayerSignalFlags (uint8_t* out16) const noexcept;

    //==============================================================================
    // State the processor and the tests read
    SynthLayer& getLayer (int layer) noexcept { return *layers[layer]; }
    const SynthLayer& getLayer (int layer) const noexcept { return *layers[layer]; }
    const VoiceSettings& getVoiceSettings (int layer) const noexcept { return *voiceSettings[layer]; }
    ReverbCore& getReverb() noexcept { return *reverb; }
    DelayEffect& getDelay() noexcept { return *delay; }
    ChorusEffect& getChorus() noexcept { return *chorus; }
    const LookupTables& getTables() const noexcept { return *tables; }
    const CoreMixer& getMixer() const noexcept { return mixer; }
    const CoreMeters& getMeters() const noexcept { return meters; }
    float getMasterGain() const noexcept { return masterGain; }
    int getCurrentLayer() const noexcept { return currentLayer; }
    int getFlaggedLayer() const noexcept { return flaggedLayer; }

private:
    // Render steps, in order; the voice and layer steps are what a worker may take over.
    void render (float* const* outputs, int numSamples, bool useWorkers) noexcept;
    void renderPiece (float* const* outputs, int offset, int count, bool useWorkers) noexcept;
    void renderVoicesAndLayersHere (int count) noexcept;
    /** True when the piece went to the workers. */
    bool renderVoicesAndLayersWherePaying (int count) noexcept;
    void renderVoicesAndLayersOnWorkers() noexcept;
    /** Points the voice and layer elements at this piece and sums their costs. */
    void countWork (int count, double& units, double& criticalUnits) noexcept;
    void beginLayerBlocks (int count) noexcept;
    void renderLayerVoices (int layer) noexcept;
    void renderLayer (int layer, int count) noexcept;
    void fillEffectInputs (int count) noexcept;
    void processEffects (int count) noexcept;
    void processEffectsOnWorkers (int count) noexcept;
    void processEffect (int effect, int count) noexcept;
    void mixLayers (float* const* outputs, int offset, int count) noexcept;
    void mixEffectReturns (float* const* outputs, int offset, int count) noexcept;
    void publishSignalFlags() noexcept;
    void resetEffect (int effect) noexcept;
    void fillFadeRamp (int count) noexcept;
    void silenceEverything() noexcept;
    void setEffectHolds() noexcept;

    void setQualityFlags (uint8_t economy) noexcept;
    void pushTempo (double beatsPerMinute) noexcept;
    StereoSampleBuffer& effectBuffer (int effect) noexcept;
    void handOutTables() noexcept;

    int qualityMode = 0;
    uint8_t hardRestart[numLayers] {};
    int polyphonyMode[numLayers] {};
    int filterMode[numLayers] {};

    SampleRateContext context;
    int preparedBlockSize = 0;

    const LookupTables* tables = &LookupTables::shared();   // shared by the process, read-only
    std::unique_ptr<VoiceSettings> voiceSettings[numLayers];
    std::unique_ptr<SynthLayer> layers[numLayers];
    std::unique_ptr<DelayEffect> delay;
    std::unique_ptr<ReverbCore> reverb;
    std::unique_ptr<ChorusEffect> chorus;

    double tempo = startingTempo;
    int currentLayer = 0;
    int flaggedLayer = 0;
    float masterGain = 0.0f;

    CoreMixer mixer;
    CoreMeters meters;

    // All sound off: the fade's length and what is left of it, and this piece's gains.
    int fadeLength = 1;
    int fadeRemaining = 0;
    std::vector<float> fadeRamp;
    const float* pieceRamp = nullptr;   ///< null: no fade in this piece

    bool silenceSkipping = true;
    EffectTailGate effectGates[CoreMixer::numEffects];
    bool effectFed[CoreMixer::numEffects] {};   ///< this piece: some sounding layer sends into it
    bool effectRan[CoreMixer::numEffects] {};   ///< this piece: the effect processed its buffer
    std::atomic<int> publishedSignalFlags[2 * numLayers];

    std::atomic<int> multiCoreEnabled { 0 }, multiCoreAvailable { 0 }, threadCount { 0 };

    /** One global effect processing its own buffer, for a worker. */
    struct EffectProcessingElement final : ThreadProcessingElement
    {
        void process() noexcept override { core->processEffect (effect, numSamples); }
        MorvantaCore* core = nullptr;
        int effect = 0;
        int numSamples = 0;
    };

    ThreadVoiceProcessingElement voiceElements[numVoiceElements];
    ThreadLayerProcessingElement layerElements[numLayers];
    EffectProcessingElement effectElements[CoreMixer::numEffects];
    ThreadProcessingElement* voiceElementOrder[numVoiceElements] {};
    ThreadProcessingElement* effectElementOrder[CoreMixer::numEffects] {};
    // Participants beyond the layers' count own no elements; they only take from others.
    static constexpr int maxParticipants = numLayers;
    int rangeStarts[maxParticipants] {};
    WorkerHandOff handOff;
    bool alwaysHandOff = false;
    double unitsPerSample = 0.0;      ///< of the last piece whose work was counted
    int piecesSinceWorkCount = 0;
    int64_t multiThreadedPieces = 0, handedOutPieces = 0;
    // Last, so the workers stop before anything they render is destroyed.
    std::unique_ptr<CoreThreadPool> threadPool;
};

} // namespace MORVANTA

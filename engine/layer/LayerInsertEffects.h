#pragma once

#include "engine/dsp/SampleRateContext.h"
#include "engine/effects/ChorusEffect.h"
#include "engine/effects/DecimatorEffect.h"
#include "engine/effects/DistortionEffect.h"
#include "engine/effects/PhaserEffect.h"
#include "engine/effects/TremoloEffect.h"
#include "engine/effects/VowelFilterEffect.h"

/** A layer's insert effect: one object of each kind, the type that runs, and every kind's
    settings kept here so that a kind re-applies its own values whenever it becomes the
    active type. Setters take the value as the dispatcher maps it (flag, choice or 0..1);
    a value reaches its block only while its kind is active, except where noted.
    Nothing here allocates after construction and prepare. */
class LayerInsertEffects
{
public:
    enum Type
    {
        bypass = 0, chorus, flanger, stringEnsemble, phaser, vowelFilter, distortion, decimator, tremolo,
        numTypes
    };

    LayerInsertEffects();

    /** Prepares every block (the tremolo too) for the rate. */
    void prepare (int blockSize, double sampleRate);

    /** 0..8; a type above 8 is stored and changes nothing else. */
    void setType (int type) noexcept;
    int getType() const noexcept { return type; }
    /** A type from 1 to 8 is selected (the render cost counts it). */
    bool isEffectSelected() const noexcept { return type >= chorus && type <= tremolo; }

    void setChorusActive (bool on) noexcept;
    void setFlangerActive (bool on) noexcept;
    void setStringEnsembleActive (bool on) noexcept;
    void setPhaserActive (bool on) noexcept;
    void setVowelFilterActive (bool on) noexcept;
    void setDistortionActive (bool on) noexcept;
    void setDecimatorActive (bool on) noexcept;
    void setTremoloActive (bool on) noexcept;

    void setChorusSpeed (int speed) noexcept;          ///< k 19: 0..2
    void setChorusMode (int mode) noexcept;            ///< k 20: 0..1
    void setChorusStereo (float v) noexcept;           ///< k 21; 0 re-synchronises even when inactive
    void setChorusDryWet (float v) noexcept { chorusSettings.dryWet = v; }   ///< k 22
    void setFlangerDepth (float v) noexcept;           ///< k 23
    void setFlangerRate (float v) noexcept;            ///< k 24
    void setFlangerFeedback (float v) noexcept;        ///< k 25
    void setFlangerInvert (bool on) noexcept;          ///< k 26
    void setFlangerMix (float v) noexcept { flangerSettings.mix = v; }       ///< k 27
    void setStringEnsembleMode (int mode) noexcept;    ///< k 28: 0..1
    void setStringEnsembleStereo (float v) noexcept;   ///< k 29
    void setStringEnsemblePhaser (bool on) noexcept;   ///< k 30
    void setStringEnsemblePhaserRate (float v) noexcept;  ///< k 31
    void setStringEnsembleColor (bool on) noexcept;    ///< k 32
    void setPhaserSpeed (float v) noexcept;            ///< k 33
    void setPhaserMode (int mode) noexcept;            ///< k 34: 0..1
    void setPhaserStereo (float v) noexcept;           ///< k 35
    void setPhaserFeedback (float v) noexcept;         ///< k 36
    void setVowelResonance (float v) noexcept;         ///< k 37
    void setVowelLfoRate (float v) noexcept;           ///< k 38
    void setVowelLfoDepth (float v) noexcept;          ///< k 39
    void setVowelPosition (float v, bool immediate) noexcept;  ///< k 40
    void setVowel (int slot, int vowel) noexcept;      ///< k 41..45: slot 0..4
    void setVocalType (int vocalType) noexcept;        ///< k 46
    void setDistortionDynamics (float v) noexcept;     ///< k 47
    void setDistortionPreamp (float v) noexcept;       ///< k 48
    void setDistortionThreshold (float v) noexcept;    ///< k 49
    void setDistortionShape (float v) noexcept;        ///< k 50
    void setDecimatorPreamp (float v) noexcept;        ///< k 51
    void setDecimatorAAMode (bool on) noexcept;        ///< k 52, reaches the block at once
    void setDecimatorFrequency (float v) noexcept;     ///< k 53, reaches the block at once
    void setDecimatorQuantize (float v) noexcept;      ///< k 54, reaches the block at once
    void setTremoloRate (float v) noexcept;            ///< k 55, reaches the block at once
    void setTremoloDepth (float v) noexcept;           ///< k 56, reaches the block at once
    void setTremoloWaveform (bool on) noexcept;        ///< k 57, reaches the block at once
    void setTremoloStereoSpread (float v) noexcept;    ///< k 58, reaches the block at once

    /** Runs the active kind on the layer output (the chorus block on the effect copy, mixed
        back by the smoothed dry/wet), then the tremolo when it is active. */
    void process (float* left, float* right, float* copyLeft, float* copyRight, int count) noexcept;

    /** Every kind's signal state cleared, as freshly prepared; the settings stay, and the
        active kinds take them again as when they were chosen. Allocates nothing. */
    void clearState() noexcept;

    struct ChorusSettings { bool active = false; int speed = 0, mode = 0; float stereo = 0.0f, dryWet = 0.0f, smoothedDryWet = 0.0f; };
    struct EnsembleSettings { bool active = false; int mode = 0; double stereo = 0.0; bool phaserOn = false; double phaserRate = 0.0; bool colour = false; };
    struct PhaserSettings { bool active = false; double speed = 0.0; int mode = 0; double stereo = 0.0, feedback = 0.0; };
    struct FlangerSettings { bool active = false; double depth = 0.0, rate = 0.0, feedback = 0.0; bool invert = false; float mix = 0.0f, smoothedMix = 0.0f; };
    struct VowelSettings { bool active = false; int vocalType = 0; float position = 0.0f, resonance = 0.0f, lfoDepth = 0.0f, lfoRate = 0.0f; int slots[5] { 0, 1, 2, 3, 4 }; };
    struct DistortionSettings { bool active = false; float dynamics = 0.0f, preamp = 0.0f, threshold = 0.0f, shape = 0.0f; };
    struct DecimatorSettings { bool active = false; float preamp = 0.0f; bool antiAlias = false; float frequency = 1.0f, quantize = 1.0f; };
    struct TremoloSettings { bool active = false; float rate = 0.0f; bool waveform = false; float depth = 0.0f, stereoSpread = 0.0f; };

    const ChorusSettings& getChorusSettings() const noexcept { return chorusSettings; }
    const FlangerSettings& getFlangerSettings() const noexcept { return flangerSettings; }
    const EnsembleSettings& getEnsembleSettings() const noexcept { return ensembleSettings; }
    const PhaserSettings& getPhaserSettings() const noexcept { return phaserSettings; }
    const VowelSettings& getVowelSettings() const noexcept { return vowelSettings; }
    const DistortionSettings& getDistortionSettings() const noexcept { return distortionSettings; }
    const DecimatorSettings& getDecimatorSettings() const noexcept { return decimatorSettings; }
    const TremoloSettings& getTremoloSettings() const noexcept { return tremoloSettings; }

    ChorusEffect& getChorusEffect() noexcept { return chorusEffect; }
    PhaserEffect& getPhaserEffect() noexcept { return phaserEffect; }
    TremoloEffect& getTremoloEffect() noexcept { return tremoloEffect; }

private:
    void applyEnsemblePhaser() noexcept;
    void mixWet (float* left, float* right, const float* wetLeft, const float* wetRight, int count,
                 float target, float& smoothed) noexcept;

    SampleRateContext context;
    int type = bypass;

    ChorusSettings chorusSettings;
    EnsembleSettings ensembleSettings;
    PhaserSettings phaserSettings;
    FlangerSettings flangerSettings;
    VowelSettings vowelSettings;
    DistortionSettings distortionSettings;
    DecimatorSettings decimatorSettings;
    TremoloSettings tremoloSettings;

    ChorusEffect chorusEffect;
    PhaserEffect phaserEffect;
    VowelFilterEffect vowelFilterEffect;
    DistortionEffect distortionEffect;
    DecimatorEffect decimatorEffect;
    TremoloEffect tremoloEffect;

    // Copies as freshly prepared, which clearState copies back without allocating.
    PhaserEffect restingPhaser;
    VowelFilterEffect restingVowelFilter;
    DistortionEffect restingDistortion;
    DecimatorEffect restingDecimator;
    TremoloEffect restingTremolo;
};

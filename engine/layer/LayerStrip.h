#pragma once

#include <algorithm>

#include <memory>

#include "engine/dsp/SampleRateContext.h"

/** The processing a layer runs around its insert effect: the DC-blocking layer filter in
    front, then the mixer strip: three-band equaliser (before or after the dynamics), peak
    dynamics with make-up gain, smoothed pan and volume, and the 440 Hz test tone.
    Reads the engine's shared tables; allocates only in prepare. */
class LayerStrip
{
public:
    LayerStrip();

    /** The shared 32768-entry tables: amplitude to dB, attenuation (0 to -40 dB), EQ gain,
        its inverse, and the peaking filter's cosine and bandwidth terms (both follow the rate). */
    void setTables (const float* amplitudeToDb, const float* attenuation, const float* eqGain,
                    const float* inverseEqGain, const float* cosineTerm, const float* bandwidthTerm) noexcept;

    /** Re-allocates the one-sample strip delay for the rate and clears every state. */
    void prepare (double sampleRate);
    /** Clears the delay lines, the layer-filter states and the equaliser sections. */
    void reset() noexcept;

    /** Layer filter in place on the layer output, copying its result into the effect copy. */
    void processLayerFilter (float* left, float* right, float* copyLeft, float* copyRight, int count) noexcept;
    /** Strip stage: dynamics, pan, volume and test tone; runs every block, sounding or not. */
    void processStrip (float* left, float* right, int count) noexcept;
    void processEqualiser (float* left, float* right, int count) noexcept;

    /** True when the strip stage, fed silence, would leave every state as it is: nothing
        delayed, smoothers and the dynamics envelope at rest, no test tone. A silent layer may
        then skip the stage without changing anything it renders later. */
    bool isSettledInSilence() const noexcept;

    // Layer filter (k 95): target (v/2)^2 + 0.001; immediate also jumps the smoothed value.
    void setLayerFilter (float v, bool immediate) noexcept;

    void setPan (float p) noexcept { panTarget = p; }              ///< 0 left, 1 centre, 2 right
    void setVolume (float v) noexcept { volumeTarget = v; }
    void setLayerGain (float g) noexcept { layerGain = g; }        ///< 0 while muted
    void setTestTone (bool on) noexcept { testTone = on; }

    void setDynamicsEnabled (bool on) noexcept;
    void setDynamicsSpeed (int speed) noexcept;
    void setDynamicsMode (int mode) noexcept;
    void setDynamicsThreshold (float v) noexcept;

    void setEqEnabled (bool on) noexcept;
    void setEqBeforeDynamics (bool before) noexcept { eqBeforeDynamics = before; }
    void setEqLowGain (float v) noexcept { eqLowGain = v; }          ///< k 185
    void setEqMidGain (float v) noexcept { eqMidGain = v; }          ///< k 186
    void setEqMidFrequency (float v) noexcept;                       ///< k 187, stored as v / (10 - 9v)
    void setEqHighGain (float v) noexcept { eqHighGain = v; }        ///< k 188

    bool isEqEnabled() const noexcept { return eqEnabled; }
    bool isEqBeforeDynamics() const noexcept { return eqBeforeDynamics; }
    bool isDynamicsEnabled() const noexcept { return dynamicsEnabled; }
    bool isTestToneOn() const noexcept { return testTone; }
    float getEqMidFrequencyValue() const noexcept { return eqMidFrequency; }
    float getEqLowGainValue() const noexcept { return eqLowGain; }
    float getEqMidGainValue() const noexcept { return eqMidGain; }
    float getEqHighGainValue() const noexcept { return eqHighGain; }
    float getPanTarget() const noexcept { return panTarget; }
    float getVolumeTarget() const noexcept { return volumeTarget; }
    int getDynamicsSpeed() const noexcept { return dynamicsSpeed; }
    int getDynamicsMode() const noexcept { return dynamicsMode; }
    float getThresholdDb() const noexcept { return thresholdDb; }
    float getLayerGain() const noexcept { return layerGain; }
    float getLayerFilterTarget() const noexcept { return filterTarget; }
    float getLayerFilterValue() const noexcept { return filterSmoothed; }
    float getMakeUpGain() const noexcept { return makeUpGain; }
    /** Gain reduction of the dynamics in dB (the envelope times 1 - ratio factor). */
    float getGainReductionDb() const noexcept { return (1.0f - ratioFactor) * envelope; }
    int getDelayLength() const noexcept { return delayLength; }

private:
    /** One smoothing step of z towards its target. */
    static float glide (float z, float target, float c) noexcept { return z - ((z - target) * c + 1.0e-20f); }
    /** The dynamics envelope after one sample at the given input level (dB). */
    float nextEnvelope (float level) const noexcept
    {
        const float over = std::max (0.0f, level - thresholdDb);
        const float k = over > envelope ? attack : release;
        return envelope - ((envelope - over) * k + 1.0e-20f);
    }

    struct Section
    {
        float x1[2] {}, x2[2] {}, y1[2] {}, y2[2] {};
    };
    struct Coefficients
    {
        float b0, b1, b2, a1, a2;   // normalised by a0
    };

    static int tableIndex (float x) noexcept;
    void processSettledStrip (float* left, float* right, int count) noexcept;
    void updateMakeUp() noexcept;
    void clearEqualiser() noexcept;

    SampleRateContext context;

    const float* amplitudeToDb = nullptr;
    const float* attenuation = nullptr;
    const float* eqGainTable = nullptr;
    const float* inverseEqGainTable = nullptr;
    const float* cosineTable = nullptr;
    const float* bandwidthTable = nullptr;

    // Layer filter: four one-pole states per channel; the value written for 44100 Hz sets the
    // output gain, its rate-converted copy the stages' coefficient.
    float filterTarget = 0.001f, filterSmoothed = 0.001f;
    float filterCoefficientTarget = 0.001f, filterCoefficient = 0.001f;
    float filterStates[2][4] {};

    float panTarget = 1.0f, panSmoothed = 1.0f;
    float volumeTarget = 1.0f, volumeSmoothed = 1.0f;
    float layerGain = 1.0f;

    bool dynamicsEnabled = false;
    int dynamicsSpeed = 0, dynamicsMode = 0;
    float thresholdValue = 0.0f, thresholdDb = 0.0f;
    float envelope = 0.0f, attack = 0.0f, release = 0.0f;
    float ratioFactor = 0.1f, makeUpFactor = 2.0f, makeUpGain = 1.0f;

    // Each pair is written at w and at w + length; the read is the pair of the previous sample.
    std::unique_ptr<float[]> delayLeft, delayRight;
    int delayLength = 60, writeIndex = 0;

    bool testTone = false;
    double tonePhase = 0.0, toneIncrement = 0.0;

    bool eqEnabled = false, eqBeforeDynamics = false;
    float eqHighGain = 0.5f, eqMidGain = 0.5f, eqMidFrequency = 0.5f / 5.5f, eqLowGain = 0.5f;
    Section sections[3];
    float sin8000 = 0.0f, cos8000 = 0.0f, sin100 = 0.0f, cos100 = 0.0f;
};

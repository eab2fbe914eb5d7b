#pragma once

#include <vector>

#include "engine/dsp/SampleRateContext.h"

/** The engine's lookup tables: engines share one read-only object per rate history (see
    shared()), handed to the layers, voices and global effects by reference and handed again
    when a prepare moves the engine to another object; read-only on the audio path.
    prepare() brings the rate-dependent tables to the rate; the three correction tables
    follow only the five recognised rates and otherwise keep the last recognised
    rate's curves. Entries carry a 1e-20 offset unless noted. Readers truncate their
    index and clamp it to the table. */
struct LookupTables
{
    static constexpr int curveSize = 32768;
    static constexpr int noteFrequencySize = 736;
    static constexpr int finePitchSize = 1024;
    static constexpr int coarseDecaySize = 4000;
    static constexpr int fineDecaySize = 4096;
    static constexpr int envelopeRateSize = 4096;

    static constexpr int stepOversampling = 1024;
    static constexpr int stepSize = 77048;

    /** Every table, prepared for 44100 Hz. The first instance of the process computes
        them; later ones copy that result, which is far cheaper than recomputing. */
    LookupTables();
    LookupTables (const LookupTables&) = default;
    LookupTables& operator= (const LookupTables&) = default;

    /** Builds every table of a new object, the compiled-in ones copied (what the first
        instance costs). */
    static LookupTables compute();

    /** The rate-independent curves, computed (what ConstantTables holds of them). */
    struct FixedTables
    {
        std::vector<float> noteFrequency, finePitchRatio, amplitudeCurve, cutoffGain, resonanceGain, saturation,
                           amplitudeToDb, attenuation, eqGain, inverseEqGain, gainCompensation, highCutoffScale;
    };
    static FixedTables buildFixedTables();

    /** Brings the rate-dependent tables to the rate (computed once per process and rate, then
        copied); an unchanged rate, or one that is not positive and finite, changes nothing. */
    void prepare (double sampleRate);

    /** The tables of a new object (prepared for 44100 Hz), shared read-only by the process. */
    static const LookupTables& shared();

    /** What current.prepare (sampleRate) would make of current, as one object shared read-only
        by every engine of the process that reaches the same tables: built once per state under
        a lock and never freed, so pointers into it stay valid. current must be shared itself;
        it comes back when nothing would change. */
    static const LookupTables& shared (const LookupTables& current, double sampleRate);

    double getSampleRate() const noexcept { return context.sampleRate; }
    /** 0..4 for the last recognised rate (44100, 48000, 88200, 96000, 192000). */
    int getRateIndex() const noexcept { return context.rateIndex; }

    // Rate-independent unless marked.
    std::vector<float> noteFrequency;           ///< 736: Hz, entry 36 = MIDI note 0, 105 = 440 Hz
    std::vector<float> finePitchRatio;          ///< 1024: 2^(i/12288), 1/1024 semitone steps
    std::vector<float> amplitudeCurve;          ///< soft-knee amplitude curve
    std::vector<float> cutoffGain;              ///< ladder compensation by cutoff
    std::vector<float> resonanceGain;           ///< cubic resonance curve, 0..1 over 0..0.792
    std::vector<float> saturation;              ///< 0.33333 tanh over -5..+5
    std::vector<float> amplitudeToDb;           ///< 20 log10(i/32768), entry 0 = -320
    std::vector<float> attenuation;             ///< 10^(-2i/32767): 0 to -40 dB
    std::vector<float> eqGain;                  ///< 10^(g/40), g = -24..+24 dB
    std::vector<float> inverseEqGain;           ///< 1 / eqGain
    std::vector<float> cosineTerm;              ///< rate: -2 cos w, 100 Hz..10 kHz; no offset
    std::vector<float> bandwidthTerm;           ///< rate: peaking-filter alpha, one octave; no offset
    std::vector<float> quarterRateCoarseDecay;  ///< rate, 4000: exp(-2 pi 100 i / (4 sr))
    std::vector<float> quarterRateFineDecay;    ///< rate, 4096: exp(-2 pi (100/4096) i / (4 sr))
    std::vector<float> coarseDecay;             ///< rate, 4000: exp(-2 pi 100 i / sr)
    std::vector<float> fineDecay;               ///< rate, 4096: exp(-2 pi (100/4096) i / sr)
    std::vector<float> envelopeRateA;           ///< rate, 4096: attack rates, rescaled to the rate; no offset
    std::vector<float> envelopeRateB;           ///< rate, 4096: decay and release rates, rescaled to the rate; no offset
    std::vector<float> feedbackCorrection;      ///< recognised rates: ladder feedback interpolation; no offset
    std::vector<float> resonanceCorrection;     ///< recognised rates: resonance scale; no offset
    std::vector<float> gainCompensation;        ///< 18..22 kHz gain compensation, 0..0.74; no offset
    std::vector<float> gainCorrection;          ///< recognised rates but 44100: gain term; no offset
    std::vector<float> highCutoffScale;         ///< 5 * 10^(-30i/32767); no offset

    /** 77048 entries: a minimum-phase band-limited unit step at 1024x oversampling,
        minus 1 (so it runs from -1 through the overshoot to exactly 0); no offset. */
    std::vector<float> bandLimitedStep;
    /** -(sum of bandLimitedStep) / 1024. */
    double bandLimitedStepOffset = 0.0;

private:
    struct BuildTag {};
    explicit LookupTables (BuildTag);
    static const LookupTables& prototype();

    struct RateTables;
    struct CorrectionTables;
    void buildRateTables();
    void buildCorrectionTables (float rate);

    struct State;
    State stateAfterPrepare (double sampleRate) const noexcept;

    SampleRateContext context;
    bool prepared = false;
    float correctionRate = 0.0f;   ///< the last recognised rate: its corrections are in place
    float gainRate = 0.0f;         ///< the last recognised rate with a gain term; 0: none yet
};

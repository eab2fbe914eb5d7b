/*
 * Fills the engine's lookup curves in three groups: constants copied from ConstantTables, tables
 * that follow the sample rate, and correction curves fitted for five recognised rates. One
 * prototype is built at 44100 Hz, and default-constructed objects copy it. prepare moves an object
 * to another rate through tables shared across the process. The outcome depends on history as well
 * as rate, since an unrecognised rate keeps earlier corrections; State captures that history, and
 * shared() uses it to find a whole matching object.
 */
#include "engine/dsp/LookupTables.h"

#include <algorithm>
#include <cmath>

#include "engine/dsp/ConstantTables.h"
#include "engine/dsp/OscillatorStep.h"
#include "engine/dsp/SharedRateTables.h"
#include "engine/dsp/TableFill.h"

namespace
{
    using namespace TableFill;

    constexpr double twoPi = 6.283185307179586476925286766559;
    constexpr double pi = 3.1415926535897932384626433832795;

    /** A correction curve over f = a + b i / 32767. */
    template <typename Function>
    void fillOverFrequency (std::vector<float>& table, double a, double b, Function&& valueAt)
    {
        // b is the width of the range, not its upper end: 125 and 21875 run from f = 125 at index
        // 0 to f = 22000 at index 32767.
        fill (table, LookupTables::curveSize, 0.0, [&] (int i) { return valueAt (a + b * i / 32767.0); });
    }

    double limit01 (double y) { return std::clamp (y, 0.0, 1.0); }
}

LookupTables LookupTables::compute()
{
    // The tag selects the constructor that really builds. The default constructor copies
    // prototype(), which is still being initialised here, so using it would re-enter that
    // initialisation.
    return LookupTables (BuildTag());
}

const LookupTables& LookupTables::prototype()
{
    static const LookupTables tables = compute();
    return tables;
}

LookupTables::LookupTables() : LookupTables (prototype())
{
}

/** What decides every table: the rate, and which recognised rates left their corrections. */
struct LookupTables::State
{
    double sampleRate;
    float correctionRate, gainRate;

    bool operator== (const State& other) const noexcept
    {
        return sampleRate == other.sampleRate && correctionRate == other.correctionRate && gainRate == other.gainRate;
    }
};

namespace
{
    // Has to list the same rates as the branches of buildCorrectionTables. A rate listed here
    // without a branch there would have the object's previous corrections stored and shared as its
    // own.
    bool isRecognisedRate (float rate) noexcept
    {
        return rate == 44100.0f || rate == 48000.0f || rate == 88200.0f || rate == 96000.0f || rate == 192000.0f;
    }
}

// Predicts what prepare (sampleRate) would leave behind without touching a table, so the two must
// follow the same rules. Preparing 48000, 44100 and then 50000 gives sampleRate 50000,
// correctionRate 44100 and gainRate 48000.
LookupTables::State LookupTables::stateAfterPrepare (double sampleRate) const noexcept
{
    State state { context.sampleRate, correctionRate, gainRate };
    if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
        return state;
    state.sampleRate = sampleRate;
    // Recognition works on the rate rounded to float, so 44100.001 counts as 44100, while
    // state.sampleRate keeps the exact double.
    const float rate = (float) sampleRate;
    if (isRecognisedRate (rate))
    {
        state.correctionRate = rate;
        // 44100 Hz brings no gain curve, so the gain term of an earlier rate stays in force.
        if (rate != 44100.0f)
            state.gainRate = rate;
    }
    return state;
}

const LookupTables& LookupTables::shared()
{
    return prototype();
}

// Returns current itself when preparing would change nothing, so the reference may be to the
// caller's own object and lives no longer than that.
const LookupTables& LookupTables::shared (const LookupTables& current, double sampleRate)
{
    const State state = current.stateAfterPrepare (sampleRate);
    if (state == State { current.context.sampleRate, current.correctionRate, current.gainRate })
        return current;

    struct StateTag {};
    return SharedRateTables<StateTag, LookupTables, State>::get (state, [] (const State& s)
    {
        // Replayed from a new object: the gain term first, then the corrections, then the rate.
        LookupTables tables (prototype());
        // A gainRate of 0 means that no rate with a gain curve has been prepared. This step goes
        // first because it also sets the corrections, which the next step can then replace without
        // touching the gain.
        if (s.gainRate != 0.0f)
            tables.prepare (s.gainRate);
        // With gainRate 48000 and correctionRate 44100, the tables hold the 48000 corrections at
        // this point and are put right here. When both rates are equal there is nothing left to
        // do.
        if (s.correctionRate != tables.correctionRate)
            tables.prepare (s.correctionRate);
        tables.prepare (s.sampleRate);
        return tables;
    });
}

LookupTables::LookupTables (BuildTag)
{
    // The copies below take their lengths from this class's sizes, so a mismatch would read past
    // the constant arrays or leave entries out.
    static_assert (ConstantTables::oscillatorStepSize == stepSize && OscillatorStep::tableSize == stepSize,
                   "the constant step table has the oscillators' size");
    bandLimitedStep.assign (ConstantTables::oscillatorStep, ConstantTables::oscillatorStep + stepSize);
    // Summed in double, so that adding 77048 floats loses little to rounding.
    double sum = 0.0;
    for (float v : bandLimitedStep)
        sum += (double) v;
    bandLimitedStepOffset = -sum / (double) stepOversampling;

    // The rate-independent curves are compiled in (see buildFixedTables()).
    static_assert (ConstantTables::noteFrequencySize == noteFrequencySize && ConstantTables::finePitchSize == finePitchSize
                       && ConstantTables::curveSize == curveSize, "the constant curves have the tables' sizes");
    const auto copy = [] (std::vector<float>& table, const float* constant, int size) { table.assign (constant, constant + size); };
    copy (noteFrequency, ConstantTables::noteFrequency, noteFrequencySize);
    copy (finePitchRatio, ConstantTables::finePitchRatio, finePitchSize);
    copy (amplitudeCurve, ConstantTables::amplitudeCurve, curveSize);
    copy (cutoffGain, ConstantTables::cutoffGain, curveSize);
    copy (resonanceGain, ConstantTables::resonanceGain, curveSize);
    copy (saturation, ConstantTables::saturation, curveSize);
    copy (amplitudeToDb, ConstantTables::amplitudeToDb, curveSize);
    copy (attenuation, ConstantTables::attenuation, curveSize);
    copy (eqGain, ConstantTables::eqGain, curveSize);
    copy (inverseEqGain, ConstantTables::inverseEqGain, curveSize);
    copy (gainCompensation, ConstantTables::gainCompensation, curveSize);
    copy (highCutoffScale, ConstantTables::highCutoffScale, curveSize);

    // Filled by the first prepare (envelope rates) or by a recognised rate (corrections).
    fill (envelopeRateA, envelopeRateSize, 0.0, [] (int) { return 0.0; });
    fill (envelopeRateB, envelopeRateSize, 0.0, [] (int) { return 0.0; });
    fill (feedbackCorrection, curveSize, 0.0, [] (int) { return 0.0; });
    fill (resonanceCorrection, curveSize, 0.0, [] (int) { return 0.0; });
    fill (gainCorrection, curveSize, 0.0, [] (int) { return 0.0; });

    // Leaves every built object ready to use at 44100 Hz, with gainCorrection still all zero
    // because that rate has no gain curve.
    prepare (44100.0);
}

namespace
{
    // Empty types that serve only as template arguments, giving each kind of table its own
    // SharedRateTables instantiation.
    struct RateTag {};
    struct CorrectionTag {};
}

/** The tables that follow the rate, as one shared snapshot per rate. */
struct LookupTables::RateTables
{
    std::vector<float> cosineTerm, bandwidthTerm, quarterRateCoarseDecay, quarterRateFineDecay,
                       coarseDecay, fineDecay, envelopeRateA, envelopeRateB;
};

/** The correction tables of one recognised rate; 44100 Hz has no gain term of its own. */
struct LookupTables::CorrectionTables
{
    std::vector<float> feedback, resonance, gain;
    bool hasGain = false;
};

// Brings all rate-dependent tables to sampleRate. Zero, negative, NaN and infinite rates are
// ignored and leave the object as it was.
void LookupTables::prepare (double sampleRate)
{
    if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
        return;
    // The prepared flag matters on the first call: the context may already hold the requested rate
    // while the tables are still unfilled.
    if (prepared && sampleRate == context.sampleRate)
        return;    // nothing follows anything but the rate

    // Must come before the tables are fetched, because buildRateTables reads the rate from the
    // context.
    context.setSampleRate (sampleRate);
    prepared = true;

    // Every instance of the process shares one computation per rate and copies it: assigning
    // a vector of the same size keeps its storage, so the readers' pointers stay valid.
    const RateTables& rateTables = SharedRateTables<RateTag, RateTables>::get (context.sampleRate, [this] (double)
    {
        // Builds into this object's own vectors and hands copies to the shared snapshot.
        buildRateTables();
        return RateTables { cosineTerm, bandwidthTerm, quarterRateCoarseDecay, quarterRateFineDecay,
                            coarseDecay, fineDecay, envelopeRateA, envelopeRateB };
    });
    cosineTerm = rateTables.cosineTerm;
    bandwidthTerm = rateTables.bandwidthTerm;
    quarterRateCoarseDecay = rateTables.quarterRateCoarseDecay;
    quarterRateFineDecay = rateTables.quarterRateFineDecay;
    coarseDecay = rateTables.coarseDecay;
    fineDecay = rateTables.fineDecay;
    envelopeRateA = rateTables.envelopeRateA;
    envelopeRateB = rateTables.envelopeRateB;

    // Other rates keep the last recognised rate's corrections.
    const float rate = context.sampleRateF;
    if (! isRecognisedRate (rate))
        return;
    const CorrectionTables& corrections = SharedRateTables<CorrectionTag, CorrectionTables>::get (rate, [this, rate] (double)
    {
        buildCorrectionTables (rate);
        // At 44100 Hz gainCorrection may hold another rate's curve. It goes into the snapshot all
        // the same, but hasGain is false, so nobody copies it out.
        return CorrectionTables { feedbackCorrection, resonanceCorrection, gainCorrection, rate != 44100.0f };
    });
    feedbackCorrection = corrections.feedback;
    resonanceCorrection = corrections.resonance;
    // correctionRate and gainRate record where the current curves came from. stateAfterPrepare and
    // shared() rely on them, so they change only together with their tables.
    correctionRate = rate;
    if (corrections.hasGain)
    {
        gainCorrection = corrections.gain;
        gainRate = rate;
    }
}

void LookupTables::buildRateTables()
{
    const double sr = context.sampleRate;

    // Limited below Nyquist: at low rates 10 kHz would reach sin w = 0 and fill the table with NaN.
    const double maxEqFrequency = 0.49 * sr;
    const auto eqOmega = [&] (int i) { return twoPi * std::min (100.0 + 9900.0 * i / 32767.0, maxEqFrequency) / sr; };
    fill (cosineTerm, curveSize, 0.0, [&] (int i) { return -2.0 * std::cos (eqOmega (i)); });
    fill (bandwidthTerm, curveSize, 0.0, [&] (int i)
    {
        const double w = eqOmega (i);
        // The cookbook's alpha computed from a bandwidth. It divides by sin w, which eqOmega keeps
        // above zero by holding w between 0 and pi.
        return std::sin (w) * std::sinh (0.5198603854199589 * w / std::sin (w));
    });

    // Coarse entries step by 100 Hz and fine ones by 100/4096 Hz. Exponents add, so a coarse entry
    // times a fine one gives the decay in between: 250 Hz is coarse 2 times fine 2048, apart from
    // the offset passed to fill. The quarterRate pair divides the exponent by 4 sr, the other pair
    // by sr.
    fill (quarterRateCoarseDecay, coarseDecaySize, offset, [&] (int i) { return std::exp (-twoPi * 100.0 * i / (4.0 * sr)); });
    fill (quarterRateFineDecay, fineDecaySize, offset, [&] (int i) { return std::exp (-twoPi * (100.0 / 4096.0) * i / (4.0 * sr)); });
    fill (coarseDecay, coarseDecaySize, offset, [&] (int i) { return std::exp (-twoPi * 100.0 * i / sr); });
    fill (fineDecay, fineDecaySize, offset, [&] (int i) { return std::exp (-twoPi * (100.0 / 4096.0) * i / sr); });

    fill (envelopeRateA, envelopeRateSize, 0.0, [&] (int i)
    {
        const double t = std::pow (i / 4095.0, 3.238896113513868);
        // The argument falls from 0.0155 at index 0 to about 4.5e-6 at index 4095, with t bending
        // the curve so that most of the drop comes early.
        return context.timeConstantCoefficient (0.015499999999999247 - 0.015498038557004743 * t / (t + 0.0001631799795832926));
    });
    fill (envelopeRateB, envelopeRateSize, 0.0, [&] (int i)
    {
        // Falls exponentially from about 0.019 at index 0. The added constant is a floor: at index
        // 4095 the exponential part is only about 3.2e-8 and the sum about 5.19e-6.
        return context.timeConstantCoefficient (1.0 / (52.64586955682043 * std::exp (i / 4095.0 * std::log (584630.0485056847))) + 5.157509637010767e-6);
    });
}

// Fills the feedback and resonance curves for one recognised rate, and the gain curve for all of
// them except 44100. Each fit holds only within the range given to fillOverFrequency, so widening
// a range can run into a pole or a negative base for pow.
void LookupTables::buildCorrectionTables (float rate)
{
    if (rate == 44100.0f)
    {
        fillOverFrequency (feedbackCorrection, 125.0, 21875.0, [] (double f)
        {
            // Reached by index 0 alone, as the final return is by index 32767 alone; both pin an
            // end of the curve. The pieces between them join smoothly: at f = 12000 both formulas
            // give about 0.591.
            if (f <= 125.0) return 0.117214;
            if (f < 12000.0)
                return f / (5068.703440418874 * std::exp (-9.121903490744619e-5 * f) - 5063.426146117592 * std::exp (0.00021506045101960208 * f))
                     + 0.7751065406444533;
            if (f < 22000.0)
                return f / ((((-1.2505232118435514e-12 * f + 4.655586234327913e-8) * f - 0.0003368175597102987) * f - 3.205303671139433) * f
                            + 52752.122947238924);
            return 1.0;
        });
        fillOverFrequency (resonanceCorrection, 250.0, 21750.0, [] (double f)
        {
            double z;
            if (f <= 250.0)
                z = 0.100034;
            else if (f <= 18000.0)
                z = f / ((f + 0.5069802678032234) * 34899503123.875336 / (f * f - 37265.94726323319 * f - 29774538426.998215))
                  + 0.9517045624498885;
            else if (f < 22000.0)
                z = 1617.9163367020974 / f - 5079709.843164563 * std::exp (-399199.15001202584 / f);
            else
                z = 0.006648;
            // The fits are in tenths: the first entry, 0.100034, becomes 1.00034.
            return 10.0 * z;
        });
    }
    else if (rate == 48000.0f)
    {
        fillOverFrequency (feedbackCorrection, 50.5518, 23369.7722, [] (double f)
        {
            if (f <= 8476.6035)
                return -29.470062564837768 / (f * f) + 4.165976522361242e-5 * f + 0.12226509821078674;
            const double l = std::log (6.111205862735126e-5 * f);
            // The small last constant makes the two pieces meet: at f = 8476.6 both give about
            // 0.4754.
            return 0.6766640149520164 + 0.2258494121503248 * l - 0.5742307976511102 * l * l + 0.40137614321826287 * l * l * l
                 + 4.649365507516995 * l * l * l * l + 4.5493116857042875 * l * l * l * l * l - 0.0002259909;
        });
        fillOverFrequency (resonanceCorrection, 249.361, 37854.736, [] (double f)
        {
            if (f <= 14634.783)
                return 0.09227843097706612 / (std::exp (-0.0007085803997460701 * (f + 4169.852854949311)) + 1.0)
                     + 0.912820687480264 + 0.0007527938;
            // The exponent is not an integer, so pow needs a positive base, which means f above
            // about 9506. The branch before this one guarantees it.
            return -0.923034482341174 * std::exp (-0.5 * std::pow ((std::log (f) - 9.159696480334198) / 0.9834414702472365, -4.005598954867985))
                 + 0.915097880143849 - 0.001467686;
        });
        fillOverFrequency (gainCorrection, 11140.958, 26963.139, [] (double f)
        {
            if (f <= 18124.064)
                return 5.00190491806938e-8 * f * f - 0.0007559683494434541 * f + 4.739188073326339
                     - 1.1030950502034117e-12 * f * f * f + 3.236829e-7;
            const double l = std::log (f);
            return 334929420.31905395 / (f * f) - 7545.260247112424 / f + 28.642266992566874 / (l * l) - 9.337719e-5;
        });
    }
    else if (rate == 88200.0f)
    {
        fillOverFrequency (feedbackCorrection, 49.80514, 21950.19486, [] (double f)
        {
            // The atan argument has its pole at f = 14.94, below the 49.8 where the range starts.
            if (f <= 10541.04)
                return std::atan (15.70722631753987 / (f - 14.940645634734175)) / pi + 2.193215704646755e-5 * f + 0.13301094713579362;
            return -0.2505226314770697 * f / (2.9550253539900595e-5 * f * f - 1.00002955025354 * f + 1.0);
        });
        fillOverFrequency (resonanceCorrection, 995.9276, 21004.0724, [] (double f)
        {
            if (f <= 10541.04)
            {
                const double l = std::log (f);
                return 2.7676291328001668 / l + 0.09894743814141956 * l - 0.0027008948444703683 * std::sqrt (f);
            }
            return (0.9572338922116053 * f - 19950.955146423574) / (f - 21055.32093749292);
        });
        fillOverFrequency (gainCorrection, 18366.0, 8642.0, [] (double f)
        {
            if (f <= 20825.0)
                return std::min (1.0, 7741812.3464445975 / (f * f - 442998164.73260474) + 1.0820655407498077 - 0.0010396);
            const double d = (f - 20751.07521230846) / 19.5566143429362;
            return 1.0 / (d * d + 1.0) + 0.18473223074982525;
        });
    }
    else if (rate == 96000.0f)
    {
        fillOverFrequency (feedbackCorrection, 49.821857, 20857.631243, [] (double f)
        {
            // The 1 / f² term wins at the very bottom: the first entry comes out near -0.0002 and
            // is raised to 0.
            if (f < 16951.7773)
                return std::max (0.0, -317.53986735252687 / (f * f) + 2.0565061310229545e-5 * f + 0.12672175722272241);
            return -171.71427036778607 / (f - 14641.934257690213) + 0.5496752331770889;
        });
        fillOverFrequency (resonanceCorrection, 996.093506, 22658.949494, [] (double f)
        {
            // The first entry would be about 1.002 and is held at 1. The pole near f = 24147 lies
            // beyond the last entry, at about 23655.
            return limit01 (22910044.758807313 / (f * f - 583064790.5362473) + 1.2410889152407606e-10 * f * f
                            - 6.003664020744797e-6 * f + 1.0473198059420885);
        });
        fillOverFrequency (gainCorrection, 20907.4531, 2509.2609, [] (double f)
        {
            // Both numerator and divisor are negative here, which gives pow the positive base it
            // needs. That holds up to f of about 23782, and the range ends near 23417.
            return 1.0860597344460552 * std::exp (-0.5 * std::pow ((std::log (f) - 10.076689412627195) / -0.03695698502196501, -1.422506292134349))
                 + 0.002071414;
        });
    }
    else if (rate == 192000.0f)
    {
        fillOverFrequency (feedbackCorrection, 49.838585, 21124.432895, [] (double f)
        {
            if (f >= 23368.05078) return 0.351962;
            return 1.010948064985246e-5 * f - 6.438139910410871 / f + 0.13151647916830805;
        });
        fillOverFrequency (resonanceCorrection, 998.862732, 22369.188048, [] (double f)
        {
            // At the first entry, f = 998.86, the quotient is about 1.0009 and is limited to 1; it
            // falls to about 0 at the last, f = 23368.05, short of the pole at 24038.
            return limit01 ((1.0308709445531503 * f - 24089.54907555593) / (f - 24038.249398294894));
        });
        fillOverFrequency (gainCorrection, 21174.271484375, 2204.5775156249983, [] (double f)
        {
            // The curve starts at the limit, since f = 21174.27 gives 1.00003, and falls to about
            // 0.206 at the last entry.
            return std::min (1.0, 35482604.83301553 / (f * f - 579925102.0410798) + 1.2697010222344813);
        });
    }
}

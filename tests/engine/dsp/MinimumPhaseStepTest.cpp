/*
 * Tests the conversion of an impulse response into the step response of its minimum-phase
 * counterpart, and the two step tables used by the oscillators and the decimator. The first test
 * differentiates the step again and compares its spectrum with that of the original, and the
 * second feeds in sizes the transform has to refuse. The last one holds both tables against
 * recorded values, so a change in the shared numerics shows up even where the general properties
 * still hold. The helpers supply a test filter, a gain measurement at one frequency and a
 * checksum.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <iterator>
#include <vector>

#include "engine/dsp/MinimumPhaseStep.h"
#include "engine/dsp/OscillatorStep.h"
#include "engine/effects/BandLimitedStep.h"

namespace
{
    constexpr double pi = 3.141592653589793;

    /** A Hann-windowed sinc cut at a quarter of the sampling rate, 'length' taps. */
    std::vector<double> lowPassPrototype (int length)
    {
        // Needs at least two taps, as the window divides by length - 1. An odd length puts a tap
        // exactly on the centre: with 129 taps that is i = 64, where t is 0 and the sinc takes its
        // limit of 1 instead of 0 / 0.
        std::vector<double> h ((size_t) length);
        for (int i = 0; i < length; ++i)
        {
            // The factor 0.5 places the zeros of the sinc two samples apart, at i = 62 and i = 66
            // for 129 taps, which is what sets the cut at a quarter of the rate.
            const double t = (i - 0.5 * (length - 1)) * 0.5;
            const double sinc = t == 0.0 ? 1.0 : std::sin (pi * t) / (pi * t);
            h[(size_t) i] = sinc * (0.5 - 0.5 * std::cos (2.0 * pi * i / (length - 1)));
        }
        return h;
    }

    // Evaluates the Fourier sum directly at one frequency, so no transform size or bin spacing
    // limits where the gain can be read. 0.5 cycles per sample is Nyquist, and at 0 the sum is
    // simply the sum of the taps. A sum of exactly zero gives minus infinity.
    double gainDb (const std::vector<double>& h, double cyclesPerSample)
    {
        std::complex<double> sum;
        for (size_t i = 0; i < h.size(); ++i)
            sum += h[i] * std::polar (1.0, -2.0 * pi * cyclesPerSample * (double) i);
        return 20.0 * std::log10 (std::abs (sum));
    }

    // Works on raw bytes, so it tells 0.0f from -0.0f, which a comparison with == does not. The
    // exclusive-or comes before the multiplication, which spreads each byte over the higher bits
    // and makes the result depend on the order of the bytes. The product wraps modulo 2^64, as
    // unsigned arithmetic defines.
    uint64_t fnv1a (const void* data, size_t bytes)
    {
        uint64_t hash = 1469598103934665603ull;
        const auto* b = static_cast<const unsigned char*> (data);
        for (size_t i = 0; i < bytes; ++i)
            hash = (hash ^ b[i]) * 1099511628211ull;
        return hash;
    }
}

TEST (MinimumPhaseStep, KeepsTheMagnitudeAndMovesTheEnergyForward)
{
    constexpr int length = 129;
    const auto impulse = lowPassPrototype (length);
    const auto step = MinimumPhaseStep::fromImpulse (impulse, 8192, { 0.0, 1.0e-10 });
    ASSERT_EQ (step.size(), (size_t) length);
    // Exact equality is intended: the step is scaled to settle at precisely 1, so a residual
    // formed as step - 1 ends in a true 0.
    EXPECT_EQ (step.back(), 1.0);
    EXPECT_NEAR (step.front(), 0.0, 0.01);

    // The step's derivative, at the prototype's DC gain, is the minimum-phase twin: same magnitude.
    std::vector<double> twin ((size_t) length);
    // The scaling to 1 removes the filter's own gain. The differences of the step add up to 1, so
    // multiplying them by the sum of the original taps makes the two gains comparable.
    double dc = 0.0;
    for (double v : impulse)
        dc += v;
    // The first difference has no predecessor and is the first step value itself.
    for (int i = 0; i < length; ++i)
        twin[(size_t) i] = (step[(size_t) i] - (i > 0 ? step[(size_t) i - 1] : 0.0)) * dc;
    // The cut is at 0.25 cycles per sample. These frequencies lie in the passband, where the
    // magnitudes have to agree closely; those of the next loop lie beyond the transition, where
    // only the depth of the attenuation counts, since relative errors of tiny values mean little
    // in dB.
    for (double f : { 0.0, 0.05, 0.1, 0.15, 0.2 })
        EXPECT_NEAR (gainDb (twin, f), gainDb (impulse, f), 0.001) << f;
    for (double f : { 0.3, 0.35, 0.45 })
        EXPECT_LT (gainDb (twin, f), -70.0) << f;

    // The linear-phase step is halfway at its centre; the minimum-phase one gets there far sooner.
    int half = 0;
    // Ends at the latest at the last entry, which is 1. The limit is 129 / 4 = 32 samples, half of
    // the 64 that a symmetric filter needs to reach its centre.
    while (step[(size_t) half] < 0.5)
        ++half;
    EXPECT_LT (half, length / 4);
}

TEST (MinimumPhaseStep, RefusesTransformSizesItCannotUse)
{
    const std::vector<double> impulse (100, 0.01);
    const struct { size_t impulseLength, transformSize; } cases[] = {
        { 100, 128 },   // shorter than twice the impulse
        { 100, 300 },   // not a power of two
        { 100, 0 },
        { 0, 256 },     // nothing to transform
    };
    for (const auto& c : cases)
    {
        // Takes the first impulseLength taps, so the case with 0 passes an empty impulse together
        // with a size that would otherwise be accepted. That way only the missing input can be the
        // reason for the refusal.
        const std::vector<double> h (impulse.begin(), impulse.begin() + (std::ptrdiff_t) c.impulseLength);
        EXPECT_TRUE (MinimumPhaseStep::fromImpulse (h, c.transformSize, { 0.0, 1.0e-10 }).empty())
            << c.impulseLength << " in " << c.transformSize;
    }
    // 256 is the smallest power of two that holds twice the 100 taps, so this is the edge of the
    // accepted sizes. The result is as long as the impulse, not as the transform.
    EXPECT_EQ (MinimumPhaseStep::fromImpulse (impulse, 256, { 0.0, 1.0e-10 }).size(), 100u);
}

// Both step tables as they were before their designs shared one transform: the oscillators'
// table to the bit (a checksum of every entry), the decimator's within 1e-8.
TEST (MinimumPhaseStep, BothStepTablesKeepTheirRecordedValues)
{
    // Entry i is table entry 512 i, half a sample apart at 1024 entries to a sample. Nine
    // significant digits are enough to recover a float exactly, so the comparison below can ask
    // for equality.
    static const float oscillatorEvery512th[] = {
    -1.0f, -0.999999523f, -0.999985695f, -0.999833524f, -0.99884975f, -0.994428456f, -0.97940433f, -0.938961029f,
    -0.850446582f, -0.69109112f, -0.455485642f, -0.175116569f, 0.0778189152f, 0.217996463f, 0.199861005f, 0.0603752024f,
    -0.0912024155f, -0.144612551f, -0.0720788538f, 0.0497577675f, 0.108241886f, 0.0574837811f, -0.0416801646f, -0.0864013582f,
    -0.0372766443f, 0.0449195169f, 0.0695946142f, 0.0157614015f, -0.049620375f, -0.0522868037f, 0.00483893277f, 0.0505033247f,
    0.0327117294f, -0.021754019f, -0.0449623577f, -0.0120896129f, 0.0320724398f, 0.0329468884f, -0.00644876482f, -0.033971861f,
    -0.0168437921f, 0.0193760935f, 0.0277674925f, 0.000649917347f, -0.0243948456f, -0.0161199886f, 0.0115291011f, 0.021545954f,
    0.00318704918f, -0.0170793384f, -0.0132789761f, 0.00693836529f, 0.0158373024f, 0.00343711348f, -0.011757263f, -0.00994671229f,
    0.00433555199f, 0.0111199031f, 0.00272199442f, -0.0079655638f, -0.00688746804f, 0.00286259223f, 0.00745996693f, 0.00177032722f,
    -0.00529221026f, -0.00441776542f, 0.00198809244f, 0.00476306677f, 0.000940602738f, -0.00342348381f, -0.00260863709f, 0.00141336455f,
    0.00287424773f, 0.000362460007f, -0.00213461067f, -0.00139777455f, 0.00099204795f, 0.00162263191f, 3.46939596e-05f, -0.00126670639f,
    -0.000660884369f, 0.000665659667f, 0.00084443076f, -0.000104392551f, -0.000704539183f, -0.000259358203f, 0.00041643146f, 0.00039601032f,
    -0.000129809836f, -0.000360448234f, -6.97107462e-05f, 0.000238011868f, 0.000160885f, -0.000103588871f, -0.000165423684f, 2.18441096e-06f,
    0.000121804413f, 5.19161949e-05f, -6.53841489e-05f, -6.55102849e-05f, 1.86674424e-05f, 5.44032373e-05f, 9.66158859e-06f, -3.41146588e-05f,
    -2.07539015e-05f, 1.51512413e-05f, 2.03486106e-05f, -2.24177938e-06f, -1.46559205e-05f, -4.17863157e-06f, 8.17045748e-06f, 5.84687632e-06f,
    -3.18381694e-06f, -4.96780785e-06f, 2.6184847e-07f, 3.26455552e-06f, 9.68671316e-07f, -1.71460181e-06f, -1.17260208e-06f, 6.68907603e-07f,
    9.23672417e-07f, -1.15178402e-07f, -5.81965253e-07f, -1.02442392e-07f, 3.06817299e-07f, 1.41029531e-07f, -1.35874629e-07f, -1.11636695e-07f,
    4.76385793e-08f, 6.97899338e-08f, -1.12084235e-08f, -3.82550525e-08f, -8.54119775e-10f, 1.84879845e-08f, 2.27065744e-09f, -8.75305339e-09f,
    -1.74142989e-09f, 3.56183971e-09f, 2.67735167e-10f, -1.76718551e-09f, 3.75477427e-12f, 3.1924996e-10f, -6.75506762e-10f, 1.5406787e-11f,
    0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
    };
    const auto table = OscillatorStep::generate();
    // Has to stop the test on a mismatch, because the loop reads up to entry 150 * 512 = 76800
    // without a check of its own.
    ASSERT_EQ (table.size(), (size_t) OscillatorStep::tableSize);
    for (size_t i = 0; i < std::size (oscillatorEvery512th); ++i)
        EXPECT_EQ (table[i * 512], oscillatorEvery512th[i]) << "entry " << i * 512;
    // The listed values show where a difference lies; the checksum also covers the 511 entries
    // between each two of them. It is taken over the bytes in memory, so it holds for one byte
    // order and float format.
    EXPECT_EQ (fnv1a (table.data(), table.size() * sizeof (float)), 0xeb21ff558aeb10bdull);

    static const double decimatorEvery32nd[] = {
    -1.0000000007839316, -0.99999886139046412, -0.99997332862186028, -0.99978614581073311, -0.99896122646087204,
    -0.99628941687804284, -0.98931120703775655, -0.97385108305925894, -0.94390067996235361, -0.89218615483595365,
    -0.81163606814323719, -0.69766752947379884, -0.5507958460743978, -0.37870083620237627, -0.19674748200382208,
    -0.026211566120240337, 0.10988056243485977, 0.19249252376086212, 0.21228319068691559, 0.17330687375351284,
    0.093093119794936507, -0.001449696631944164, -0.081408721212808399, -0.12430501195231602, -0.12076133035738579,
    -0.07697720923172402, -0.011978637429083561, 0.049496796407351384, 0.085948468123950406, 0.086608843069420516,
    0.0547144637853616, 0.0054031317033391701, -0.040808250679135516, -0.066283173828929121, -0.062945962644773923,
    -0.034792284249008154, 0.004584265447339364, 0.038192434633000705, 0.052827347985283435, 0.044211509525762693,
    0.018071998542239731, -0.013045080052220603, -0.035600004918674544, -0.040869380680150891, -0.028256004686465164,
    -0.0048543961705383998, 0.018263183974705388, 0.03117740515329781, 0.029320072473761005, 0.014975709436256368,
    -0.0043515622810723631, -0.019720260011071633, -0.024822072165790687, -0.018506997919841117, -0.0047782611996807223,
    0.0095059644922423914, 0.017976837680670155, 0.017541697550480295, 0.009414137093584074, -0.0018995289385490555,
    -0.010987753834163394, -0.014068294450714003, -0.010503026698351126, -0.0027158447927564389, 0.005269675566655474,
    0.0098467193570359601, 0.0094084951423523133, 0.0048244119499920579, -0.0012750451268210838, -0.0059283789029792588,
    -0.0072387866775420751, -0.0050956230536812752, -0.00097657834975006796, 0.0029548441193458785, 0.0049418456232814822,
    0.0043827093905757231, 0.0019351850267208537, -0.00097916273754150573, -0.0029510561291952175, -0.0032347935331299427,
    -0.0019880609761948609, -5.0987497251964164e-05, 0.0015592006794635793, 0.0021539445516916, 0.0016400631313395753,
    0.00046018353220889097, -0.00071030173403596741, -0.0013240563966815388, -0.0011980699895618452, -0.0005338949915266733,
    0.00024973291464736036, 0.00075774335494860345, 0.00080348265038110434, 0.00045826796861736518, -3.3178041693338045e-05,
    -0.00040507611849749381, -0.00050353765383492899, -0.00033880843051681264, -4.685519049407727e-05, 0.00020300757067315267,
    0.00029815980570879752, 0.00022626430619343552, 6.0105546214161976e-05, -9.6818195715164812e-05, -0.00016864686366790949,
    -0.00013924885098037798, -4.7239320929093331e-05, 4.5817217605659266e-05, 9.2115751146204516e-05, 7.9242546210833709e-05,
    2.8619716862188227e-05, -2.3559209291978966e-05, -4.9084809057742262e-05, -4.1143236307661368e-05, -1.301907057515983e-05,
    1.4107306717470181e-05, 2.5109692999736311e-05, 1.8226905566853802e-05, 2.8063763179986267e-06, -9.1874089362953271e-06,
    -1.1341049807600534e-05, -5.4793876830272481e-06, 1.7636051261593622e-06, 4.8718396874480874e-06, 3.1371181503647705e-06,
    -1.9250113258983959e-07, -1.7403605678811829e-06, -9.8346333909926642e-07, 2.057561210701568e-07, 3.1104843465503097e-07,
    -1.0185609330495049e-08, -7.8152713916403288e-09, 0,
    };
    // A bare pointer carries no length, so nothing here can check it: the recorded list has to
    // stay short enough for 32 i to lie inside the table.
    const double* residual = BandLimitedStep::residual();
    // The tolerance is absolute, so it is strict for the large early entries but says little about
    // the last few, which are themselves near 1e-8.
    for (size_t i = 0; i < std::size (decimatorEvery32nd); ++i)
        EXPECT_NEAR (residual[i * 32], decimatorEvery32nd[i], 1.0e-8) << "entry " << i * 32;
}

/*
 * Turns normalised parameter values into the text shown to the user, and typed text back into
 * values. Two tables, one keyed by k within a layer and one by global id, pair each key with a
 * function computing a quantity and one printing it. Showing a value runs the two in turn; reading
 * a number bisects [0, 1] with the same quantity function, so no curve needs a written inverse.
 * Quantities that depend on more than the value take it from TextInput, which must be filled
 * before they run. Parameters without an entry fall back to BasePlugin.
 */
#include "processor/Morvanta.h"

#include "engine/effects/DecimatorEffect.h"
#include "engine/effects/ReverbCore.h"
#include "framework/parameters/ParameterText.h"

#include <cmath>

// Parameter values in engineering units, from the normalised value through the
// engine's own curves, computed in double. Parameters not listed show their own text.
//
// Each listed parameter has a quantity (the number its text shows, in seconds for
// times) and a format that prints it. The quantity of every entry moves one way
// with the value, so a typed number is read back by searching the value that shows it.
namespace MORVANTA
{
    namespace
    {
        // All that a quantity may depend on. The callers fill layerK60 for layer ids and reverb
        // for ids 216..225, and leave them at zero otherwise, so a new entry that reads one of
        // them outside those ids would see 0.
        struct TextInput
        {
            double v;          // normalised value
            double reverb;     // the reverb's display value (ids 216..225)
            int layerK60;      // k 60 of the same layer (k 59)
        };

        using Quantity = double (*) (const TextInput&);
        using Format = juce::String (*) (const TextInput&, double quantity);

        // The two functions are plain pointers, so the lambdas in the tables cannot capture
        // anything: whatever they need has to come through TextInput.
        struct TextEntry
        {
            int first, last;   // closed range of k (layer table) or of ids (global table)
            Quantity quantity;
            Format format;
            bool isTime = false;   // the quantity is in seconds, shown in "ms" or "s"
        };

        juce::String fixed (double x, int decimals) { return juce::String (x, decimals); }
        juce::String whole (double x)               { return juce::String ((int) x); }   // truncates toward zero
        // The number is cut, not rounded: the float nearest 0.29 widens to 0.28999999, gives
        // 28.999999 and shows "28 %". findValueShowing allows for this by returning a value whose
        // quantity has really got to the typed number.
        juce::String percentText (const TextInput&, double q) { return whole (q) + " %"; }
        juce::String halftonesText (const TextInput&, double q) { return fixed (q, 2) + " halftones"; }
        juce::String hertz2 (const TextInput&, double q) { return fixed (q, 2) + " Hz"; }
        juce::String hertzWhole (const TextInput&, double q) { return whole (q) + " Hz"; }
        juce::String decibels1 (const TextInput&, double q) { return fixed (q, 1) + " dB"; }
        juce::String percent1 (const TextInput&, double q) { return fixed (q, 1) + " %"; }

        double plainPercent (const TextInput& in) { return in.v * 100.0; }
        // Runs from -100 at 0 through 0 at 0.5 to 100 at 1. As whole() cuts toward zero,
        // everything strictly between -1 and 1 prints as "0 %".
        double bipolarPercent (const TextInput& in) { return in.v * 200.0 - 100.0; }

        // "Dry/Wet"-style balances: the quantity is the first number, 100 minus the second.
        template <const char* names>
        juce::String balanceText (const TextInput&, double q)
        {
            // The quantity comes from balanceOf as a whole number held in a double, so rounding
            // recovers it exactly. With q = 70, p is 30 and the text starts "70/30 %"; the two
            // numbers add up to 100 by construction.
            const int p = 100 - (int) std::lround (q);
            return juce::String (100 - p) + "/" + juce::String (p) + " % (" + names + ")";
        }

        // Named arrays, because a string literal cannot be a template argument.
        constexpr char dryWet[] = "Dry/Wet", earlyLate[] = "Early/Late", thinFat[] = "Thin/Fat";

        // Below a second in whole milliseconds, from a second on with one decimal.
        juce::String envelopeTime (const TextInput&, double t) { return t >= 1.0 ? fixed (t, 1) + " s" : whole (t * 1000.0) + " ms"; }

        // The subtracted constant sets the lower end: v = 0 gives 0.01 Hz, 0.5 gives about 0.5 Hz
        // and 1 gives about 20 Hz. Entry 55 passes 0.5 * v + 0.5 and so uses just the upper half,
        // 0.5 to 20 Hz.
        double lfoRate (double v) { return std::exp (7.367528706904771 * v) * 0.01263019463426548 - 0.00263019462995602; }

        // Level in decibels from a linear factor. The factor rises over the whole of [0, 1], as
        // the numerator grows while the denominator shrinks, which is what the search in
        // findValueShowing relies on. At v = 1 shape squared is about 6.89, the factor is about 4
        // and the text is "12.0 dB".
        double level (const TextInput& in)
        {
            const double v = in.v;
            const double shape = (v - 1.2283115) / -0.0869876;
            const double x = 31.555044 * v / (shape * shape + 1.0);
            // At v = 0 the factor is zero and its logarithm would be minus infinity, so a finite
            // floor is given instead and the text stays a number.
            return x > 0.0 ? 20.0 * std::log10 (x) : -320.0;
        }

        double gain (const TextInput& in) { return in.v * 48.0 - 24.0; }

        // The plus sign is chosen from the value and not from the rounded number: 0.5 shows "0.0
        // dB", 0.75 shows "+12.0 dB", and 0.501 shows "+0.0 dB" because 0.048 rounds to zero.
        // Negative gains bring their own minus.
        juce::String gainText (const TextInput& in, double g) { return (in.v <= 0.5 ? juce::String() : juce::String ("+")) + fixed (g, 1) + " dB"; }

        // Gives 100 Hz at 0, 1000 Hz at 0.5 (0.5 / 5.5 * 9900 + 100) and 10000 Hz at 1. The
        // divisor goes from 10 down to 1, so it cannot reach zero within the range.
        double eqFrequency (const TextInput& in) { return in.v / (10.0 - 9.0 * in.v) * 9900.0 + 100.0; }

        // Seconds, from 0.001 at v = 0 to about 3.5 at v = 1, with about 0.65 in the middle. The
        // divisor stays above 0.22 for v in [0, 1].
        double attackTime (const TextInput& in) { return 0.7982456140350878 * in.v / (1.0 - 0.7719298245614036 * in.v) * 0.999714285 + 0.001; }
        // Both factors are zero or negative, so the product is not: v = 0 gives 0.01 s, v = 0.5
        // gives (1 - 4) * -1.3333 * 0.9995 + 0.01, about 4 s, and v = 1 gives about 20 s.
        double decayTime (const TextInput& in)  { return (1.0 - std::exp (2.7725887222397834 * in.v)) * -1.3333333333333324 * 0.9995 + 0.01; }

        // The balance's first number: the dry (early, thin) share, from the stored p.
        double balanceOf (int p) { return 100.0 - p; }

        // Keyed by k, so one entry serves that parameter in each layer. The ranges do not overlap,
        // which leaves the order of the entries free; an overlapping one would be hidden by
        // whichever comes first.
        const TextEntry layerTable[] = {
            { 12, 12, [] (const TextInput& in) { return 2.0 * std::pow (in.v, 3.321928094887362); },
                      [] (const TextInput&, double t)
                      {
                          // Precision follows size: two decimals of a millisecond below 0.1 s,
                          // whole milliseconds up to a second, then seconds. The exponent in the
                          // curve is the base-2 logarithm of 10, so halving the value divides the
                          // time by ten: 1, 0.5 and 0.25 give 2 s, 0.2 s and "20.00 ms".
                          if (t < 0.1)  return fixed (t * 1000.0, 2) + " ms";
                          if (t >= 1.0) return fixed (t, 2) + " s";
                          return whole (t * 1000.0) + " ms";
                      }, true },
            { 15, 15, [] (const TextInput& in) { return in.v * in.v * 100.0; }, percent1 },
            { 16, 16, plainPercent, percent1 },
            { 21, 21, plainPercent, percent1 },
            { 17, 17, [] (const TextInput& in) { return in.v * 48.0; }, halftonesText },
            { 22, 22, [] (const TextInput& in) { return balanceOf ((int) (in.v * 100.0)); }, balanceText<dryWet> },
            { 27, 27, [] (const TextInput& in) { return balanceOf ((int) (in.v * 100.0)); }, balanceText<dryWet> },
            { 23, 23, [] (const TextInput& in) { return in.v * in.v * 100.0; }, percentText },
            { 24, 24, [] (const TextInput& in) { return lfoRate (in.v); }, hertz2 },
            { 31, 31, [] (const TextInput& in) { return lfoRate (in.v); }, hertz2 },
            { 33, 33, [] (const TextInput& in) { return lfoRate (in.v); }, hertz2 },
            { 38, 38, [] (const TextInput& in) { return lfoRate (in.v); }, hertz2 },
            { 25, 25, plainPercent, percentText }, { 29, 29, plainPercent, percentText }, { 35, 37, plainPercent, percentText },
            { 39, 40, plainPercent, percentText }, { 47, 47, plainPercent, percentText }, { 56, 56, plainPercent, percentText },
            { 58, 58, plainPercent, percentText }, { 67, 67, plainPercent, percentText }, { 69, 69, plainPercent, percentText },
            { 71, 73, plainPercent, percentText }, { 75, 75, plainPercent, percentText }, { 83, 83, plainPercent, percentText },
            { 87, 94, plainPercent, percentText }, { 105, 105, plainPercent, percentText }, { 111, 111, plainPercent, percentText },
            { 135, 136, plainPercent, percentText }, { 176, 176, plainPercent, percentText }, { 190, 192, plainPercent, percentText },
            { 48, 48, [] (const TextInput& in) { return in.v * 48.0; }, decibels1 },
            { 51, 51, [] (const TextInput& in) { return in.v * 48.0; }, decibels1 },
            { 49, 49, [] (const TextInput& in) { return -in.v * 48.0; },
                      [] (const TextInput&, double q) { return "-" + fixed (-q, 1) + " dB"; } },
            { 50, 50, [] (const TextInput& in) { return in.v * in.v * in.v * 100.0; }, percentText },
            { 53, 53, [] (const TextInput& in) { return DecimatorEffect::mapFrequency (in.v) * 44100.0; }, hertz2 },
            { 55, 55, [] (const TextInput& in) { return lfoRate (0.5 * in.v + 0.5); }, hertz2 },
            { 59, 59, [] (const TextInput& in) { return in.layerK60 > 1 ? in.v * 12.0 : in.v * 48.0; }, halftonesText },
            { 63, 63, [] (const TextInput& in) { return std::exp (5.991464547107984 * in.v) * 19.999999999999954; }, hertz2 },
            { 66, 66, [] (const TextInput& in) { return in.v * 48.0; }, halftonesText },
            { 68, 68, [] (const TextInput& in) { return in.v * 0.5 * 100.0 + 50.0; }, percentText },
            { 82, 82, [] (const TextInput& in) { return in.v * in.v * in.v * 3.0 + 0.001; }, halftonesText },
            { 86, 86, [] (const TextInput& in)
                      {
                          // The curve is laid out in semitones and turned into hertz on the next
                          // line, where 12 more double the frequency. The ends come to about 7.95
                          // Hz at v = 0 and just under 15 kHz at v = 1.
                          const double note = ((0.304 * in.v + 0.696) * in.v) * 250.0 * 0.522196 + 35.518;
                          return std::pow (2.0, note / 12.0) * 1.02197486445;
                      }, hertz2 },
            { 95, 95, [] (const TextInput& in) { return std::abs ((1.0 - std::exp (1.38629436111989 * in.v)) * -500.0); }, hertz2 },
            { 96, 96, [] (const TextInput& in) { return in.v * 12.0; }, halftonesText },
            { 97, 97, [] (const TextInput& in) { return in.v * 24.0; }, halftonesText },
            { 98, 98, [] (const TextInput& in) { return (0.5 * in.v + 0.5) * in.v * in.v * 9.0; }, halftonesText },
            { 99, 99, [] (const TextInput& in) { return in.v * 9.0; }, halftonesText },
            { 103, 103, attackTime, envelopeTime, true },
            { 109, 109, attackTime, envelopeTime, true },
            { 104, 104, decayTime, envelopeTime, true },
            { 106, 106, decayTime, envelopeTime, true },
            { 110, 110, decayTime, envelopeTime, true },
            { 112, 112, decayTime, envelopeTime, true },
            { 118, 118, [] (const TextInput& in) { return std::exp (3.258840824040285 * in.v) * 1.5947651006752834 - 1.494765100692059; }, hertz2 },
            { 125, 125, [] (const TextInput& in) { return std::exp (3.258840824040285 * in.v) * 1.5947651006752834 - 1.494765100692059; }, hertz2 },
            { 174, 174, [] (const TextInput& in) { return in.v * 4.0 - 2.0; }, halftonesText },
            { 175, 175, bipolarPercent, percentText },
            { 178, 178, level, decibels1 },
            { 182, 182, [] (const TextInput& in) { return -in.v * 48.0; },
                        [] (const TextInput&, double q) { return "-" + whole (-q) + " dB"; } },
            { 185, 186, gain, gainText }, { 188, 188, gain, gainText },
            { 187, 187, eqFrequency, hertzWhole },
        };

        // Keyed by the parameter id itself. Entries 216 to 225 read in.reverb instead of in.v;
        // where that is a time in seconds, 340.3 turns it into metres, so 0.1 s in entry 219 shows
        // "100.0 ms (34.0 m)". Entries 243 and 244 already compute milliseconds and so are not
        // marked isTime: a typed number is then compared without scaling.
        const TextEntry globalTable[] = {
            { 0, 0, [] (const TextInput& in) { return in.v * in.v * 100.0; }, percentText },
            { 193, 193, bipolarPercent, percentText }, { 200, 200, bipolarPercent, percentText },
            { 207, 207, bipolarPercent, percentText }, { 258, 258, bipolarPercent, percentText },
            { 194, 194, level, decibels1 }, { 201, 201, level, decibels1 }, { 208, 208, level, decibels1 },
            { 196, 197, gain, gainText }, { 199, 199, gain, gainText }, { 203, 204, gain, gainText },
            { 206, 206, gain, gainText }, { 210, 211, gain, gainText }, { 213, 213, gain, gainText },
            { 198, 198, eqFrequency, hertzWhole }, { 205, 205, eqFrequency, hertzWhole }, { 212, 212, eqFrequency, hertzWhole },
            { 216, 216, [] (const TextInput& in) { return in.reverb * 340.3; }, [] (const TextInput&, double q) { return fixed (q, 1) + " m"; } },
            { 222, 222, [] (const TextInput& in) { return in.reverb * 340.3; }, [] (const TextInput&, double q) { return fixed (q, 1) + " m"; } },
            { 217, 217, [] (const TextInput& in) { return in.reverb * 100.0; }, percent1 },
            { 220, 220, [] (const TextInput& in) { return in.reverb * 100.0; }, percent1 },
            { 223, 223, [] (const TextInput& in) { return in.reverb * 100.0; }, percent1 },
            { 225, 225, [] (const TextInput& in) { return in.reverb * 100.0; }, percent1 },
            { 218, 218, [] (const TextInput& in) { return in.reverb; }, [] (const TextInput&, double q) { return fixed (q, 1) + " Hz"; } },
            { 224, 224, [] (const TextInput& in) { return in.reverb; }, [] (const TextInput&, double q) { return fixed (q, 1) + " Hz"; } },
            { 219, 219, [] (const TextInput& in) { return in.reverb; },
                        [] (const TextInput&, double d) { return fixed (1000.0 * d, 1) + " ms (" + fixed (d * 340.3, 1) + " m)"; }, true },
            { 221, 221, [] (const TextInput& in) { return balanceOf ((int) std::floor (in.reverb * 100.0 + 0.5)); }, balanceText<earlyLate> },
            { 228, 229, plainPercent, percentText }, { 233, 233, plainPercent, percentText },
            { 248, 248, plainPercent, percentText }, { 259, 259, plainPercent, percentText },
            { 230, 230, [] (const TextInput& in) { return in.v; },
                        [] (const TextInput&, double t) { return t >= 1.0 ? fixed (t, 1) + " s" : whole (1000.0 * t) + " ms"; }, true },
            { 232, 232, [] (const TextInput& in) { return in.v * in.v * 15990.0 + 10.0; }, hertzWhole },
            { 243, 244, [] (const TextInput& in) { return in.v * 15.0; }, [] (const TextInput&, double q) { return fixed (q, 1) + " ms"; } },
            { 245, 245, [] (const TextInput& in) { return std::exp (7.367529 * in.v) * 0.012630194 - 0.0026301946; }, hertz2 },
            { 246, 246, [] (const TextInput& in) { return balanceOf ((int) std::floor (in.v * 100.0 + 0.5)); }, balanceText<thinFat> },
            { 247, 247, [] (const TextInput& in) { return in.v * 799.0 + 1.0; }, hertzWhole },
        };

        // The array size is deduced, so the same search serves both tables. A key in a gap between
        // ranges gives nullptr, which both callers take as "use the parameter's own text".
        template <size_t N>
        const TextEntry* findEntry (const TextEntry (&table)[N], int key)
        {
            for (const auto& entry : table)
                if (entry.first <= key && key <= entry.last)
                    return &entry;

            return nullptr;
        }

        /** The entry of a parameter shown in units; none without an engine. */
        const TextEntry* findTextEntry (int parameterIndex, bool hasEngine)
        {
            if (! hasEngine)
                return nullptr;

            // Layer ids are reduced to k before the lookup, which makes the result the same for
            // each layer. Ids from 1 to 192 and from 260 to 999 match neither test and get no
            // entry.
            if (parameterIndex >= 1000 && parameterIndex <= 8192)
                return findEntry (layerTable, Morvanta::getLayerParameterOffset (parameterIndex));

            if (parameterIndex == 0 || (parameterIndex >= 193 && parameterIndex <= 259))
                return findEntry (globalTable, parameterIndex);

            return nullptr;
        }

        /** What the reverb keeps to show for ids 216..225 at a normalised value: the
            same curves as the engine's (ReverbCore), for values it does not hold. */
        double reverbDisplayValue (int id, float v)
        {
            constexpr float lowestNote = 8.175799f;

            // For 216 and 222 the value sets a pitch that falls by 50 semitones as v goes from 0
            // to 1, and the result is its period, scaled in 216, so it grows with v. After the
            // table's factor, 216 runs from about 1.1 m to 19.9 m and 222 from about 4.1 m to 74.2
            // m.
            switch (id)
            {
                case 216: return std::pow (0.9448743126826654, 13.0) / (double) (lowestNote * std::pow (2.0f, (1.0f - v) * 50.0f / 12.0f));
                case 222: return 1.0 / (double) (lowestNote * std::pow (2.0f, ((1.0f - v) * 50.0f - 10.0f) / 12.0f));
                case 219: return (double) (0.3f * std::pow (v, 1.74f));
                case 218: case 224: return ReverbCore::dampingFrequency (v);
                case 225: return (double) (0.99f * v);
                default:  return (double) v;   // 217, 220, 221, 223 show the value itself
            }
        }

        /** Whether a typed time is in seconds: "ms" or "s" after the number says so;
            a bare number is read in the unit that the current value is shown in. */
        bool unitIsSeconds (const juce::String& text, const TextEntry& entry, TextInput input, int id, float current)
        {
            // Strips the number, an exponent included, and then spaces, so "250 ms" leaves "ms"
            // and "1.5 s" leaves "s". A bare number leaves an empty string and falls through to
            // the current value.
            const auto unit = text.trimCharactersAtStart ("+-0123456789.eE").trimStart();

            if (unit.startsWith ("ms"))
                return false;

            if (unit.startsWith ("s"))
                return true;

            // input is a copy, so the caller's is untouched. The one-second limit below is the one
            // the time formats use to switch units: with 2 s on display a typed "3" means 3 s,
            // with 250 ms on display it means 3 ms.
            input.v = current;
            input.reverb = reverbDisplayValue (id, current);
            return id != 219 && entry.quantity (input) >= 1.0;   // 219 is always shown in ms
        }

        /** The value in [0, 1] whose quantity first reaches the target, coming from 0:
            that value shows the typed number (texts truncate or round toward it). */
        float findValueShowing (const TextEntry& entry, TextInput input, int id, double target)
        {
            // Both fields are set for each probe, because the reverb entries ignore v and would
            // otherwise return the same quantity throughout.
            const auto quantityAt = [&] (double v)
            {
                input.v = v;
                input.reverb = reverbDisplayValue (id, (float) v);
                return entry.quantity (input);
            };

            const double atZero = quantityAt (0.0), atOne = quantityAt (1.0);
            // The direction is taken from the two ends, so falling quantities such as the balances
            // need no mark in the tables.
            const bool rising = atOne >= atZero;

            // Texts that always carry a minus ("-12.0 dB") read a number typed without it.
            if (target > 0.0 && std::max (atZero, atOne) <= 0.0)
                target = -target;

            // Turns either direction into a test that is false up to some point and true from
            // there on, the shape that the bisection needs.
            const auto reached = [&] (double v) { return rising ? quantityAt (v) >= target : quantityAt (v) <= target; };

            // Numbers beyond the range end up at its nearer end: with a rising percentage, "-5"
            // gives 0 and "150" gives 1.
            if (reached (0.0))
                return 0.0f;

            if (! reached (1.0))
                return 1.0f;

            // Throughout the loop lo has not reached the target and hi has. The two returns above
            // establish this, so they must stay ahead of the search.
            double lo = 0.0, hi = 1.0;

            // Sixty halvings leave an interval of about 2^-60, finer than the spacing of floats
            // for all but tiny values.
            for (int i = 0; i < 60; ++i)
            {
                const double mid = 0.5 * (lo + hi);
                (reached (mid) ? hi : lo) = mid;
            }

            // The host keeps a float: the nearest float at or above the boundary.
            float result = (float) hi;

            // Rounding to float may land just below the boundary and show the number before the
            // typed one. For "29 %" the nearest float is 0.28999999, which would show 28, so one
            // step up to 0.29000002 is taken. The limit at 1 keeps the result in range.
            while (result < 1.0f && ! reached ((double) result))
                result = std::nextafter (result, 2.0f);

            return result;
        }
    }

    // The value comes from the holder, which need not match what the manager holds; only k 60 and
    // the engine's reverb figure are taken from the live state.
    juce::String Morvanta::getPluginParameterTextFor (const Parameter& valueHolder)
    {
        const int index = valueHolder.getIndex();
        const auto* entry = findTextEntry (index, core != nullptr);

        if (entry == nullptr)
            return BasePlugin::getPluginParameterTextFor (valueHolder);

        auto& manager = getParameterManager();
        const float v = valueHolder.getNormalisedValue();
        TextInput input { (double) v, 0.0, 0 };

        // Subtracting the offset from the id leaves the base of its layer, so this reads k 60 of
        // the same layer, on which the range of k 59 depends.
        if (index >= 1000)
            input.layerK60 = manager.getIntValue (index - getLayerParameterOffset (index) + 60);
        else if (index >= 216 && index <= 225)   // the engine's own figure for the value it holds
            input.reverb = v == manager.getNormalisedValue (index) ? (double) engineReverbDisplayValue (index)
                                                                    : reverbDisplayValue (index, v);

        return entry->format (input, entry->quantity (input));
    }

    // Only the index of scratch is used here; its value plays no part, and the unit of a bare
    // number is judged from the manager's value.
    float Morvanta::getPluginParameterValueForText (Parameter& scratch, const juce::String& text)
    {
        const int index = scratch.getIndex();
        const auto* entry = findTextEntry (index, core != nullptr);
        const auto trimmed = text.trimStart();

        // Choice names and other plain texts are the parameter's own.
        if (entry == nullptr || ! trimmed.containsAnyOf ("0123456789"))
            return BasePlugin::getPluginParameterValueForText (scratch, text);

        auto& manager = getParameterManager();
        TextInput input { 0.0, 0.0, 0 };

        // The search has to use the same range as the display: for k 59 a typed "6" gives 0.5 when
        // k 60 is above 1 (12 halftones) and 0.125 otherwise (48).
        if (index >= 1000)
            input.layerK60 = manager.getIntValue (index - getLayerParameterOffset (index) + 60);

        double target = ParameterText::readNumber (trimmed);

        // Quantities marked isTime are in seconds, so a number in milliseconds is scaled before
        // the search: "250 ms" becomes 0.25.
        if (entry->isTime && ! unitIsSeconds (trimmed, *entry, input, index, manager.getNormalisedValue (index)))
            target /= 1000.0;

        return findValueShowing (*entry, input, index, target);
    }
}

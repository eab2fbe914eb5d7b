#include "processor/Morvanta.h"

#include "engine/effects/DecimatorEffect.h"

#include <cmath>

// Parameter values in engineering units, from the normalised value through the
// engine's own curves, computed in double. Parameters not listed show their own text.
namespace MORVANTA
{
    namespace
    {
        struct TextInput
        {
            double v;          // normalised value
            double reverb;     // the reverb's display value (ids 216..225)
            int layerK60;      // k 60 of the same layer (k 59)
        };

        using Format = juce::String (*) (const TextInput&);

        struct TextEntry
        {
            int first, last;   // closed range of k (layer table) or of ids (global table)
            Format format;
        };

        juce::String fixed (double x, int decimals) { return juce::String (x, decimals); }
        juce::String whole (double x)               { return juce::String ((int) x); }   // truncates toward zero
        juce::String pct (const TextInput& in)       { return whole (in.v * 100.0) + " %"; }
        juce::String halftones (double x)            { return fixed (x, 2) + " halftones"; }

        juce::String balance (int p, const char* names) { return juce::String (100 - p) + "/" + juce::String (p) + " % (" + names + ")"; }

        // Below a second in whole milliseconds, from a second on with one decimal.
        juce::String envelopeTime (double t) { return t >= 1.0 ? fixed (t, 1) + " s" : whole (t * 1000.0) + " ms"; }

        juce::String lfoRate (double v)
        {
            return fixed (std::exp (7.367528706904771 * v) * 0.01263019463426548 - 0.00263019462995602, 2) + " Hz";
        }

        juce::String level (const TextInput& in)
        {
            const double v = in.v;
            const double shape = (v - 1.2283115) / -0.0869876;
            const double x = 31.555044 * v / (shape * shape + 1.0);
            return fixed (x > 0.0 ? 20.0 * std::log10 (x) : -320.0, 1) + " dB";
        }

        juce::String gain (const TextInput& in)
        {
            const double g = in.v * 48.0 - 24.0;
            return (in.v <= 0.5 ? juce::String() : juce::String ("+")) + fixed (g, 1) + " dB";
        }

        juce::String eqFrequency (const TextInput& in) { return whole (in.v / (10.0 - 9.0 * in.v) * 9900.0 + 100.0) + " Hz"; }
        juce::String bipolarPct (const TextInput& in)  { return whole (in.v * 200.0 - 100.0) + " %"; }

        const TextEntry layerTable[] = {
            { 12, 12, [] (const TextInput& in)
                      {
                          const double t = 2.0 * std::pow (in.v, 3.321928094887362);
                          if (t < 0.1)  return fixed (t * 1000.0, 2) + " ms";
                          if (t >= 1.0) return fixed (t, 2) + " s";
                          return whole (t * 1000.0) + " ms";
                      } },
            { 15, 15, [] (const TextInput& in) { return fixed (in.v * in.v * 100.0, 1) + " %"; } },
            { 16, 16, [] (const TextInput& in) { return fixed (in.v * 100.0, 1) + " %"; } },
            { 21, 21, [] (const TextInput& in) { return fixed (in.v * 100.0, 1) + " %"; } },
            { 17, 17, [] (const TextInput& in) { return halftones (in.v * 48.0); } },
            { 22, 22, [] (const TextInput& in) { return balance ((int) (in.v * 100.0), "Dry/Wet"); } },
            { 27, 27, [] (const TextInput& in) { return balance ((int) (in.v * 100.0), "Dry/Wet"); } },
            { 23, 23, [] (const TextInput& in) { return whole (in.v * in.v * 100.0) + " %"; } },
            { 24, 24, [] (const TextInput& in) { return lfoRate (in.v); } },
            { 31, 31, [] (const TextInput& in) { return lfoRate (in.v); } },
            { 33, 33, [] (const TextInput& in) { return lfoRate (in.v); } },
            { 38, 38, [] (const TextInput& in) { return lfoRate (in.v); } },
            { 25, 25, pct }, { 29, 29, pct }, { 35, 37, pct }, { 39, 40, pct }, { 47, 47, pct },
            { 56, 56, pct }, { 58, 58, pct }, { 67, 67, pct }, { 69, 69, pct }, { 71, 73, pct },
            { 75, 75, pct }, { 83, 83, pct }, { 87, 94, pct }, { 105, 105, pct }, { 111, 111, pct },
            { 135, 136, pct }, { 176, 176, pct }, { 190, 192, pct },
            { 48, 48, [] (const TextInput& in) { return fixed (in.v * 48.0, 1) + " dB"; } },
            { 51, 51, [] (const TextInput& in) { return fixed (in.v * 48.0, 1) + " dB"; } },
            { 49, 49, [] (const TextInput& in) { return "-" + fixed (in.v * 48.0, 1) + " dB"; } },
            { 50, 50, [] (const TextInput& in) { return whole (in.v * in.v * in.v * 100.0) + " %"; } },
            { 53, 53, [] (const TextInput& in) { return fixed (DecimatorEffect::mapFrequency (in.v) * 44100.0, 2) + " Hz"; } },
            { 55, 55, [] (const TextInput& in) { return lfoRate (0.5 * in.v + 0.5); } },
            { 59, 59, [] (const TextInput& in) { return halftones (in.layerK60 > 1 ? in.v * 12.0 : in.v * 48.0); } },
            { 63, 63, [] (const TextInput& in) { return fixed (std::exp (5.991464547107984 * in.v) * 19.999999999999954, 2) + " Hz"; } },
            { 66, 66, [] (const TextInput& in) { return halftones (in.v * 48.0); } },
            { 68, 68, [] (const TextInput& in) { return whole (in.v * 0.5 * 100.0 + 50.0) + " %"; } },
            { 82, 82, [] (const TextInput& in) { return halftones (in.v * in.v * in.v * 3.0 + 0.001); } },
            { 86, 86, [] (const TextInput& in)
                      {
                          const double note = ((0.304 * in.v + 0.696) * in.v) * 250.0 * 0.522196 + 35.518;
                          return fixed (std::pow (2.0, note / 12.0) * 1.02197486445, 2) + " Hz";
                      } },
            { 95, 95, [] (const TextInput& in) { return fixed (std::abs ((1.0 - std::exp (1.38629436111989 * in.v)) * -500.0), 2) + " Hz"; } },
            { 96, 96, [] (const TextInput& in) { return halftones (in.v * 12.0); } },
            { 97, 97, [] (const TextInput& in) { return halftones (in.v * 24.0); } },
            { 98, 98, [] (const TextInput& in) { return halftones ((0.5 * in.v + 0.5) * in.v * in.v * 9.0); } },
            { 99, 99, [] (const TextInput& in) { return halftones (in.v * 9.0); } },
            { 103, 103, [] (const TextInput& in) { return envelopeTime (0.7982456140350878 * in.v / (1.0 - 0.7719298245614036 * in.v) * 0.999714285 + 0.001); } },
            { 109, 109, [] (const TextInput& in) { return envelopeTime (0.7982456140350878 * in.v / (1.0 - 0.7719298245614036 * in.v) * 0.999714285 + 0.001); } },
            { 104, 104, [] (const TextInput& in) { return envelopeTime ((1.0 - std::exp (2.7725887222397834 * in.v)) * -1.3333333333333324 * 0.9995 + 0.01); } },
            { 106, 106, [] (const TextInput& in) { return envelopeTime ((1.0 - std::exp (2.7725887222397834 * in.v)) * -1.3333333333333324 * 0.9995 + 0.01); } },
            { 110, 110, [] (const TextInput& in) { return envelopeTime ((1.0 - std::exp (2.7725887222397834 * in.v)) * -1.3333333333333324 * 0.9995 + 0.01); } },
            { 112, 112, [] (const TextInput& in) { return envelopeTime ((1.0 - std::exp (2.7725887222397834 * in.v)) * -1.3333333333333324 * 0.9995 + 0.01); } },
            { 118, 118, [] (const TextInput& in) { return fixed (std::exp (3.258840824040285 * in.v) * 1.5947651006752834 - 1.494765100692059, 2) + " Hz"; } },
            { 125, 125, [] (const TextInput& in) { return fixed (std::exp (3.258840824040285 * in.v) * 1.5947651006752834 - 1.494765100692059, 2) + " Hz"; } },
            { 174, 174, [] (const TextInput& in) { return halftones (in.v * 4.0 - 2.0); } },
            { 175, 175, bipolarPct },
            { 178, 178, level },
            { 182, 182, [] (const TextInput& in) { return "-" + whole (in.v * 48.0) + " dB"; } },
            { 185, 186, gain }, { 188, 188, gain },
            { 187, 187, eqFrequency },
        };

        const TextEntry globalTable[] = {
            { 0, 0, [] (const TextInput& in) { return whole (in.v * in.v * 100.0) + " %"; } },
            { 193, 193, bipolarPct }, { 200, 200, bipolarPct }, { 207, 207, bipolarPct }, { 258, 258, bipolarPct },
            { 194, 194, level }, { 201, 201, level }, { 208, 208, level },
            { 196, 197, gain }, { 199, 199, gain }, { 203, 204, gain }, { 206, 206, gain }, { 210, 211, gain }, { 213, 213, gain },
            { 198, 198, eqFrequency }, { 205, 205, eqFrequency }, { 212, 212, eqFrequency },
            { 216, 216, [] (const TextInput& in) { return fixed (in.reverb * 340.3, 1) + " m"; } },
            { 222, 222, [] (const TextInput& in) { return fixed (in.reverb * 340.3, 1) + " m"; } },
            { 217, 217, [] (const TextInput& in) { return fixed (in.reverb * 100.0, 1) + " %"; } },
            { 220, 220, [] (const TextInput& in) { return fixed (in.reverb * 100.0, 1) + " %"; } },
            { 223, 223, [] (const TextInput& in) { return fixed (in.reverb * 100.0, 1) + " %"; } },
            { 225, 225, [] (const TextInput& in) { return fixed (in.reverb * 100.0, 1) + " %"; } },
            { 218, 218, [] (const TextInput& in) { return fixed (in.reverb, 1) + " Hz"; } },
            { 224, 224, [] (const TextInput& in) { return fixed (in.reverb, 1) + " Hz"; } },
            { 219, 219, [] (const TextInput& in) { return fixed (1000.0 * in.reverb, 1) + " ms (" + fixed (in.reverb * 340.3, 1) + " m)"; } },
            { 221, 221, [] (const TextInput& in) { return balance ((int) std::floor (in.reverb * 100.0 + 0.5), "Early/Late"); } },
            { 228, 229, pct }, { 233, 233, pct }, { 248, 248, pct }, { 259, 259, pct },
            { 230, 230, [] (const TextInput& in) { return in.v >= 1.0 ? fixed (in.v, 1) + " s" : whole (1000.0 * in.v) + " ms"; } },
            { 232, 232, [] (const TextInput& in) { return whole (in.v * in.v * 15990.0 + 10.0) + " Hz"; } },
            { 243, 244, [] (const TextInput& in) { return fixed (in.v * 15.0, 1) + " ms"; } },
            { 245, 245, [] (const TextInput& in) { return fixed (std::exp (7.367529 * in.v) * 0.012630194 - 0.0026301946, 2) + " Hz"; } },
            { 246, 246, [] (const TextInput& in) { return balance ((int) std::floor (in.v * 100.0 + 0.5), "Thin/Fat"); } },
            { 247, 247, [] (const TextInput& in) { return whole (in.v * 799.0 + 1.0) + " Hz"; } },
        };

        template <size_t N>
        Format findFormat (const TextEntry (&table)[N], int key)
        {
            for (const auto& entry : table)
                if (entry.first <= key && key <= entry.last)
                    return entry.format;

            return nullptr;
        }
    }

    juce::String Morvanta::getPluginParameterText (int parameterIndex)
    {
        auto& manager = getParameterManager();
        Format format = nullptr;
        TextInput input { (double) manager.getNormalisedValue (parameterIndex), 0.0, 0 };

        if (core != nullptr)
        {
            if (parameterIndex >= 1000 && parameterIndex <= 8192)
            {
                const int k = getLayerParameterOffset (parameterIndex);
                format = findFormat (layerTable, k);
                input.layerK60 = manager.getIntValue (parameterIndex - k + 60);
            }
            else if (parameterIndex == 0 || (parameterIndex >= 193 && parameterIndex <= 259))
            {
                format = findFormat (globalTable, parameterIndex);
                input.reverb = (double) engineReverbDisplayValue (parameterIndex);
            }
        }

        return format != nullptr ? format (input) : BasePlugin::getPluginParameterText (parameterIndex);
    }
}

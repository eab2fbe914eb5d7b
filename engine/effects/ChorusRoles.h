#pragma once

class ChorusEffect;

/** How the callers configure the shared chorus block for its four roles: the layer inserts
    Chorus, Flanger and String Ensemble, and the global chorus FX3. The activate functions
    apply a role's fixed settings and then its controls; the others follow one control. */
namespace ChorusRoles
{
    // Layer Chorus: Speed (k 19), Mode (k 20), Stereo (k 21). Switching it off also calls
    // ChorusEffect::resyncPhases.
    void activateChorus (ChorusEffect& fx, float speed, float mode, float stereo) noexcept;
    void setChorusSpeed (ChorusEffect& fx, float v) noexcept;
    void setChorusMode (ChorusEffect& fx, float v) noexcept;
    void setChorusStereo (ChorusEffect& fx, float v) noexcept;

    // Layer Flanger: Depth (k 23), Rate (k 24), Feedback (k 25), Invert (k 26).
    void activateFlanger (ChorusEffect& fx, float depth, float rate, float feedback, float invert) noexcept;
    void setFlangerDepth (ChorusEffect& fx, float v) noexcept;
    void setFlangerRate (ChorusEffect& fx, float v) noexcept;
    void setFlangerFeedback (ChorusEffect& fx, float v) noexcept;
    void setFlangerInvert (ChorusEffect& fx, float v) noexcept;

    // Layer String Ensemble: Mode (k 28), Stereo (k 29).
    void activateEnsemble (ChorusEffect& fx, float mode, float stereo) noexcept;
    void setEnsembleMode (ChorusEffect& fx, float v) noexcept;
    void setEnsembleStereo (ChorusEffect& fx, float v) noexcept;

    /** FX3's global ids 243..248 and 209..213; false for any other id. */
    bool setGlobalParameter (ChorusEffect& fx, int id, float v) noexcept;
}

#pragma once

#include <atomic>
#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

/** Sample-accurate tempo clock: stepped once per sample, it keeps a position in
    beats and produces a square gate, on at every tick and off after gateLength
    of the tick. processSample says whether the gate changed at this very sample.

    The clock has no lock; its owner sets and steps it from one thread at a time.
    Only the two change flags are shared with the message thread, and a message is
    posted only while a listener is registered, so an unobserved clock never
    touches the message queue from the audio thread. */
class Clock : public juce::AsyncUpdater
{
public:
    /** Told on the message thread. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void clockRunningChanged (Clock* clock) = 0;
        virtual void clockGateChanged (Clock* clock) = 0;
    };

    Clock();
    ~Clock() override;

    // Each setter stores and marks the schedule dirty only when the value changes.
    void setGateLength (double newGateLength) noexcept;
    void setTicksPerBeat (double newTicksPerBeat) noexcept;
    void setSampleRate (double newSampleRate) noexcept;
    void setBpm (double newBpm) noexcept;
    void setPosition (double newPosition) noexcept;

    /** Starts from the given position (beats; negative waits for 0). Does nothing while running. */
    void start (double startPosition = 0.0) noexcept;
    void stop() noexcept;
    /** Rewinds to 0 without stopping; the next step turns the gate on as a first change. */
    void reset() noexcept;

    /** Position advance per sample. */
    static double beatsPerSample (double sampleRate, double bpm) noexcept { return bpm / (sampleRate * 60.0); }

    /** One sample; true when the gate state changed at this sample. */
    virtual bool processSample() noexcept;
    /** Samples from now in which processSample would change nothing but the position
        (0 when the next one may). */
    int getQuietSamples() const noexcept { return running && ! dirty && countdown > 0 && canRun() ? countdown : 0; }
    /** processSample for that many quiet samples. */
    void skipQuietSamples (int samples) noexcept;

    virtual bool isGateOn() const noexcept { return state == 0; }
    virtual bool isGateOff() const noexcept { return state == 1; }
    /** True strictly between a tick and the middle of the interval after it. */
    virtual bool isNearerPreviousTick() const noexcept;

    double getPosition() const noexcept { return position; }
    double getPositionAtChange() const noexcept { return positionAtChange; }
    double getSampleRate() const noexcept { return sampleRate; }
    double getBpm() const noexcept { return bpm; }
    double getTicksPerBeat() const noexcept { return ticksPerBeat; }
    double getGateLength() const noexcept { return gateLength; }
    int getState() const noexcept { return state; }
    /** The last change was the first one after a start or reset. */
    bool isFirstChange() const noexcept { return firstChange; }
    /** The last step changed the state. */
    bool hasChangedNow() const noexcept { return changedNow; }
    bool isRunning() const noexcept { return running; }

    void setName (const juce::String& newName) { name = newName; }
    const juce::String& getName() const noexcept { return name; }

    // Message thread only.
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    void handleAsyncUpdate() override;

protected:
    /** Tempo, rate and tick length give a finite schedule; otherwise the clock holds. */
    bool canRun() const noexcept;
    /** Recomputes nextState and countdown from the position and state. */
    virtual void updateSchedule() noexcept;
    /** Samples until the position reaches x, rounded up. */
    int samplesUntil (double x) const noexcept;
    void notifyGateChanged() noexcept;

    double position = 0.0;
    double sampleRate = 0.0;
    double bpm = 0.0;
    double ticksPerBeat = 0.0;
    double gateLength = 0.0;
    double advance = 0.0;          ///< beats per sample, recomputed with the schedule
    int countdown = 0;
    int state = 0;                 ///< -1 not started, 0 gate on, 1 gate off
    int nextState = 0;
    bool firstChange = false;
    bool changedNow = false;
    bool running = false;
    bool dirty = true;
    double positionAtChange = 0.0;
    juce::String name;

private:
    void notifyRunningChanged() noexcept;
    void postIfObserved() noexcept;
    template <typename Callback> void callListeners (Callback&& callback);

    std::atomic<int> runningChanged { 0 };
    std::atomic<int> gateChanged { 0 };
    std::atomic<int> listenerCount { 0 };
    juce::Array<Listener*> listeners;

    JUCE_DECLARE_NON_COPYABLE (Clock)
};

// Work done every so often beside the host's thread, by a thread the library need not own: on
// Windows a timer of the system's thread pool, on Linux a thread of the timer's own. What matters is
// its end: stop() returns once no call is running and none can start, and it is safe where a
// library is being unloaded, on Windows under the loader lock, since it waits only for a call that
// is already running (a call that has not started is cancelled, and no thread has to start or end
// for the wait to end). A call that itself needs the loader lock (loading a library) would deadlock
// there: the work must not load anything.
#pragma once

namespace platform {

class RepeatingTimer {
public:
    using Work = void (*)(void* context);

    RepeatingTimer() = default;
    // Stops the timer, as stop() does.
    ~RepeatingTimer();
    RepeatingTimer(const RepeatingTimer&) = delete;
    RepeatingTimer& operator=(const RepeatingTimer&) = delete;

    // Calls work(context) at once and then every periodMs milliseconds, one call at a time, until
    // stopped. False when the system cannot start it (or it runs already).
    bool start(Work work, void* context, unsigned periodMs);
    // No call starts from now on, and one that is running has returned when this returns.
    void stop();
    // Lets go of the timer without waiting or stopping it: at the end of the process, when the
    // threads that ran it are gone (perhaps in the middle of a call) and waiting could last for ever.
    void abandon();
    bool running() const { return state_ != nullptr; }

    struct State;  // each system's own (what the system's callback is handed)

private:
    State* state_ = nullptr;
};

}  // namespace platform

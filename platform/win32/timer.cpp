// The repeating timer on Windows: a timer of the system's thread pool, so that the library has no
// thread of its own whose code would have to be left before the library is unmapped. See
// platform/timer.h.
#include "platform/timer.h"

#include "platform/win32/internal.h"

namespace platform {

struct RepeatingTimer::State {
    PTP_TIMER timer = nullptr;
    Work work = nullptr;
    void* context = nullptr;
};

namespace {

VOID CALLBACK fire(PTP_CALLBACK_INSTANCE, PVOID context, PTP_TIMER) {
    const auto* state = static_cast<const RepeatingTimer::State*>(context);
    state->work(state->context);
}

}  // namespace

RepeatingTimer::~RepeatingTimer() { stop(); }

bool RepeatingTimer::start(Work work, void* context, unsigned periodMs) {
    if (state_ != nullptr) return false;
    auto* state = new State{nullptr, work, context};
    state->timer = CreateThreadpoolTimer(fire, state, nullptr);
    if (state->timer == nullptr) {
        delete state;
        return false;
    }
    // Due at once (a relative time of one tick of 100 ns), then every period; the system may
    // put a call off by up to a tenth of the period to run it beside others.
    ULARGE_INTEGER soon{};
    soon.QuadPart = static_cast<ULONGLONG>(-1LL);
    FILETIME due{soon.LowPart, soon.HighPart};
    SetThreadpoolTimer(state->timer, &due, periodMs, periodMs / 10);
    state_ = state;
    return true;
}

void RepeatingTimer::stop() {
    if (state_ == nullptr) return;
    // No new call is queued; one queued but not started is cancelled; one running is waited for.
    SetThreadpoolTimer(state_->timer, nullptr, 0, 0);
    WaitForThreadpoolTimerCallbacks(state_->timer, TRUE);
    CloseThreadpoolTimer(state_->timer);
    delete state_;
    state_ = nullptr;
}

void RepeatingTimer::abandon() {
    // The pool's threads are gone with the process's; the timer is left to the system, which ends
    // with the process. Its state stays, in case a call is still somewhere in the pool's hands.
    state_ = nullptr;
}

}  // namespace platform

// The repeating timer on Linux: a thread of the timer's own, which waits between calls on a
// condition that stop() signals. See platform/timer.h.
#include "platform/timer.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform {

struct RepeatingTimer::State {
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::thread thread;
};

RepeatingTimer::~RepeatingTimer() { stop(); }

bool RepeatingTimer::start(Work work, void* context, unsigned periodMs) {
    if (state_ != nullptr) return false;
    auto* state = new State;
    try {
        state->thread = std::thread([state, work, context, periodMs] {
            std::unique_lock<std::mutex> lock(state->mutex);
            while (!state->stopping) {
                lock.unlock();
                work(context);
                lock.lock();
                state->wake.wait_for(lock, std::chrono::milliseconds(periodMs),
                                     [state] { return state->stopping; });
            }
        });
    } catch (...) {
        delete state;  // the system would not start a thread
        return false;
    }
    state_ = state;
    return true;
}

void RepeatingTimer::stop() {
    if (state_ == nullptr) return;
    {
        const std::lock_guard<std::mutex> lock(state_->mutex);
        state_->stopping = true;
    }
    state_->wake.notify_one();
    state_->thread.join();
    delete state_;
    state_ = nullptr;
}

void RepeatingTimer::abandon() {
    if (state_ == nullptr) return;
    // The thread keeps its state for as long as it runs; the process is ending.
    state_->thread.detach();
    state_ = nullptr;
}

}  // namespace platform

// The repeating timer, natively on its own thread and under Wine on the system's thread pool: the
// first call comes at once and more follow; stop() returns only once a running call has returned,
// and no call comes after it; a stopped timer starts again.
#include "platform/timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

struct Calls {
    std::atomic<int> count{0};
    std::atomic<bool> running{false};
    std::atomic<bool> stopped{false};
    std::atomic<bool> afterStop{false};
};

void work(void* context) {
    auto* calls = static_cast<Calls*>(context);
    calls->running.store(true);
    if (calls->stopped.load()) calls->afterStop.store(true);
    // The second call lasts, so that the test stops the timer in the middle of it.
    if (calls->count.fetch_add(1) == 1) std::this_thread::sleep_for(std::chrono::milliseconds(300));
    calls->running.store(false);
}

// Waits, up to a generous bound, for what the timer's thread does.
template <class Condition>
bool waitFor(Condition condition) {
    for (int i = 0; i < 2000 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return condition();
}

TEST(RepeatingTimer, StopWaitsForTheRunningCallAndNoneComesAfter) {
    Calls calls;
    platform::RepeatingTimer timer;
    ASSERT_TRUE(timer.start(work, &calls, 10));
    EXPECT_FALSE(timer.start(work, &calls, 10)) << "it runs already";
    ASSERT_TRUE(waitFor([&] { return calls.count.load() >= 2 && calls.running.load(); }));
    timer.stop();
    EXPECT_FALSE(calls.running.load()) << "stop() returned while a call was running";
    calls.stopped.store(true);
    const int count = calls.count.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(calls.count.load(), count);
    EXPECT_FALSE(calls.afterStop.load());
    EXPECT_FALSE(timer.running());

    Calls again;
    ASSERT_TRUE(timer.start(work, &again, 10));
    EXPECT_TRUE(waitFor([&] { return again.count.load() >= 1; }));
    timer.stop();
    timer.stop();  // a second stop does nothing
}

}  // namespace

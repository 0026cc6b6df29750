// The recording's writer. On the calls of a repeating timer (platform/timer.h) it takes the records
// out of the ring and turns them into the recording's text; at its first call it writes the file
// whole (the header and what came so far) through a replace, then keeps the file open and, every
// few seconds, adds only what is new, each addition on the disk before the next, so that a crash at
// any moment leaves a file that replays up to its last whole write. At the end of the session it adds
// what is left and the statement that says the session ended, and the log says the same.
//
// Threads: tick() runs on the timer's thread, finish() on the thread that ends the session once the
// timer is stopped; or, at the end of the process, on the only thread left, while the timer's
// thread may have been cut off anywhere, perhaps in the middle of a write. A flag taken without
// waiting keeps the two apart: finish() never waits, and gives up when a tick was cut off.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file_write.h"
#include "recorder/ring.h"
#include "recorder/scenario_text.h"

namespace recorder {

class Writer {
public:
    // log: where the writer says what it did (the recorder's log); called on the writer's threads.
    using Log = void (*)(const std::string& line);

    // While writes fail, what waits for them is held up to mostUnwritten bytes (about an hour of a
    // busy session at the default); beyond it the writer gives up, so that a session whose writes
    // keep failing never grows the simulator's memory without end.
    static constexpr std::size_t kMostUnwritten = std::size_t{32} << 20;

    Writer(ByteRing& ring, RecordingHeader header, std::string path, int everySeconds, Log log,
           std::size_t mostUnwritten = kMostUnwritten);

    // The timer's work (context: the writer): drains the ring, and writes at the first call and
    // every everySeconds after. Never throws.
    static void tick(void* writer);
    // The end of the session: what is still in the ring, then lostAtEnd records lost since the last
    // one that was kept, then "ended frames=N lost=M", all written; a log line says how it ended.
    // Never waits and never throws; nothing is written after it.
    void finish(std::uint32_t lostAtEnd);

private:
    void tick();
    void drain();
    // Gives up when writes have failed and more than mostUnwritten_ bytes wait for them.
    void holdWithinBound();
    // Writes what is new: the whole file the first time, an addition after that. False, with the
    // reason in *why, when it could not be written (it stays, and goes with the next write).
    bool write(std::string* why);
    bool writeWhole(std::string* why);
    void logOutcome(bool ok, const std::string& why);

    std::atomic<bool> busy_{false};  // a tick or the finish is at work
    ByteRing& ring_;
    const Log log_;
    ScenarioText text_;
    const RecordingHeader header_;
    const std::string path_;
    const std::chrono::seconds every_;
    const std::size_t mostUnwritten_;
    // When the next write is due, in the steady clock's ticks (its lowest value: at the first tick);
    // read by a tick before it takes the flag.
    std::atomic<std::chrono::steady_clock::rep> nextWrite_{
        std::chrono::steady_clock::duration::min().count()};
    bool tried_ = false;    // a write has been tried
    bool begun_ = false;    // the file was written whole
    bool gaveUp_ = false;   // nothing more can be written to the file: what comes is dropped
    bool failing_ = false;  // the last write failed (said once in the log until one succeeds)
    platform::GrowingFile file_;
};

}  // namespace recorder

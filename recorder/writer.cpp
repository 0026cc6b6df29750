// See recorder/writer.h.
#include "recorder/writer.h"

#include <string>
#include <utility>

#include "recorder/settings.h"

namespace recorder {

Writer::Writer(ByteRing& ring, RecordingHeader header, std::string path, int everySeconds, Log log,
               std::size_t mostUnwritten)
    : ring_(ring),
      log_(log),
      header_(std::move(header)),
      path_(std::move(path)),
      every_(everySeconds),
      mostUnwritten_(mostUnwritten) {}

void Writer::tick(void* writer) { static_cast<Writer*>(writer)->tick(); }

void Writer::tick() {
    // With nothing to take and no write due, a tick leaves without taking the flag: a process that
    // ends now, cutting the timer's thread off wherever it is, finds the writer idle and writes the
    // end of the session itself. Only a tick at work (a few microseconds every few tens of
    // milliseconds while the host runs, or a write) can be cut off.
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    if (ring_.empty() && now < nextWrite_.load(std::memory_order_relaxed)) return;
    if (busy_.exchange(true, std::memory_order_acquire)) return;
    try {
        drain();
        if (now >= nextWrite_.load(std::memory_order_relaxed)) {
            std::string why;
            logOutcome(write(&why), why);
            tried_ = true;
            nextWrite_.store(
                now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(every_).count(),
                std::memory_order_relaxed);
        }
    } catch (...) {
        // Out of memory on the timer's thread: what this tick took from the ring may be lost; the
        // host's thread never hears of it, and the next tick goes on.
    }
    busy_.store(false, std::memory_order_release);
}

void Writer::drain() {
    ring_.drain([this](const unsigned char* record, std::size_t size) { text_.add(record, size); });
    holdWithinBound();
}

void Writer::holdWithinBound() {
    if (!failing_ || gaveUp_ || text_.added().size() <= mostUnwritten_) return;
    gaveUp_ = true;
    text_.clearAdded();
    const bool mebibytes = mostUnwritten_ % (std::size_t{1} << 20) == 0;
    const std::string bound =
        mebibytes ? std::to_string(mostUnwritten_ >> 20) + " MiB" : std::to_string(mostUnwritten_) + " bytes";
    log_("cannot write " + path_ + ": more than " + bound +
         " of the recording waited for writes that kept failing; nothing more is written to it");
}

bool Writer::write(std::string* why) {
    if (gaveUp_) {
        text_.clearAdded();  // kept for no write: dropped rather than held for ever
        return false;
    }
    bool ok = false;
    if (!begun_) {
        ok = writeWhole(why);
    } else if (file_.isOpen()) {
        ok = text_.added().empty() || file_.add(text_.added());
        *why = file_.error();
    }
    if (ok) {
        text_.clearAdded();
    } else if (begun_ && !file_.isOpen()) {
        // An addition that failed could not be cut back off the file: anything added after it would
        // follow a torn line. The file holds the session up to its last whole write.
        gaveUp_ = true;
        text_.clearAdded();
    }
    return ok;
}

bool Writer::writeWhole(std::string* why) {
    // Looked at again just before: a file put at the name since the session began is the user's
    // unless it is a recording.
    if (*why = whyNotReplaced(path_); !why->empty()) {
        gaveUp_ = true;
        return false;
    }
    platform::FileReplace whole(path_, platform::NonFileTarget::Refuse);
    whole.write(ScenarioText::header(header_));
    whole.write(text_.added());
    if (!whole.commit(file_) || !file_.isOpen()) {
        *why = whole.error().empty() ? "it is not a file" : whole.error();
        return false;
    }
    begun_ = true;
    return true;
}

void Writer::logOutcome(bool ok, const std::string& why) {
    const std::string counts = std::to_string(text_.frames()) + " frame(s) so far, " +
                               std::to_string(text_.lost()) + " record(s) lost";
    if (ok && (failing_ || !tried_)) log_("wrote " + path_ + ": " + counts);
    if (!ok && !failing_) {
        log_("cannot write " + path_ + ": " + why +
             (gaveUp_ ? "; nothing more is written to it"
                      : "; tried again every " + std::to_string(every_.count()) + " s"));
    }
    failing_ = !ok;
}

void Writer::finish(std::uint32_t lostAtEnd) {
    if (busy_.exchange(true, std::memory_order_acquire)) {
        log_("the process ended in the middle of a write to " + path_ +
             ": the recording holds the session up to its last whole write, without its end");
        return;
    }
    try {
        drain();
        text_.end(lostAtEnd);
        std::string why;
        const bool ok = write(&why);
        const std::string counts =
            std::to_string(text_.frames()) + " frame(s), " + std::to_string(text_.lost()) + " record(s) lost";
        log_(ok ? "the session ended: " + counts + ", recorded into " + path_
                : "the session ended (" + counts + "), but cannot write " + path_ + ": " +
                      (why.empty() ? "it was given up before" : why) +
                      "; the recording holds the session up to its last whole write");
        file_.close();
    } catch (...) {
        // Out of memory at the very end: the recording holds the session up to its last write.
    }
    // busy_ stays taken: nothing is written after the end.
}

}  // namespace recorder

// The frames of a recording (see tools/bench/run/runner.h), read from the file as they are run: its
// calls in their order, its keyboard changes, the host's changes of its arrays, and each frame's
// recorded state; nothing else (no Load, SetVehicleSpec or Initialize of the bench's own, and no
// Dispose). The first reading (parse/replay.h) has checked every line, so this one holds one line
// and one frame at a time, whatever the length of the recording.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>

#include "tools/bench/error.h"
#include "tools/bench/run/runner.h"

namespace bench {
namespace {

// The calls and keys a frame lists at most, for the timeline, the CSV and the chart; the others
// are made all the same, and counted.
constexpr std::size_t kListedEvents = 64;

class ReplayedFrames : public FrameSource {
public:
    explicit ReplayedFrames(const Scenario& scenario) : s_(scenario) {
        const RecordingInput& input = scenario.recording.input;
        if (input.file) {
            if (std::fseek(input.file.get(), 0, SEEK_SET) != 0)
                throw BenchError(kBadInput, "cannot read the recording again", scenario.file);
            reader_ = std::make_unique<LineReader>(input.file.get(), input.bytes);
        } else {
            const std::string_view text = input.text ? std::string_view(*input.text) : std::string_view();
            reader_ = std::make_unique<LineReader>(
                text.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(input.bytes, text.size()))));
        }
    }

    std::int64_t frames() const override { return frameCount(s_); }
    void start(const host::EntryPoints&, FrameRecord&) override {}

    bool next(const host::EntryPoints& api, FrameRecord& record) override {
        events_.clear();
        host_.panel.clear();
        host_.sound.clear();
        record.recorded = nullptr;
        record.host = nullptr;
        std::string_view line;
        for (;;) {
            const LineReader::Result got = reader_->next(line);
            if (got == LineReader::Result::End) return false;
            if (got != LineReader::Result::Line) changed(reader_->number() + 1, "a line could not be read");
            if (reader_->number() == 1 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
            splitWords(line, words_);
            if (words_.empty() || !isRecordingWord(words_[0])) continue;  // read by the first reading
            const RecordedStatement* statement = nullptr;
            try {
                statement = &parser_.parse(words_, reader_->number());
            } catch (const BenchError& error) {
                changed(reader_->number(), error.lines().front());
            }
            if (statement->kind == RecordedStatement::Kind::Frame) {
                const RecordedFrame& frame = statement->frame;
                record.index = index_++;
                record.timeMs = frame.timeMs;
                record.state = frame.state;
                record.recorded = &frame;
                if (!host_.empty()) record.host = &host_;
                return true;
            }
            apply(api, *statement, record);
        }
    }

    void elapse(const host::EntryPoints& api, FrameRecord& record) override {
        if (parser_.version() >= 2)
            elapseHeld(api, record.state, arrays_, record);
        else
            elapseInto(api, record.state, record);
    }

    void finish(const host::EntryPoints&, FrameRecord&) override {}

private:
    // A line that the first reading took and this one does not: the file changed in between.
    [[noreturn]] void changed(int line, const std::string& why) const {
        throw BenchError(kBadInput, "the recording changed while it was replayed: " + why, s_.file, line);
    }

    // An event listed in the frame's record and made, or, beyond the list's room, made and counted.
    void listOrMake(const host::EntryPoints& api, Event event, FrameRecord& record) {
        if (events_.size() < kListedEvents) {
            events_.push_back(std::move(event));
            applyEvent(api, events_.back(), record);
            return;
        }
        ++record.unlistedEvents;
        if (event.kind == EventKind::KeyState) {
            host::setKeyState(event.value, static_cast<std::uint8_t>(event.call.values[0]));
        } else if (event.kind == EventKind::Call) {
            const std::int32_t got = applyCall(api, event.call, record);
            // Only a result that differs is kept: one that agrees tells the check nothing.
            if (event.call.call == frame::Call::GetPluginVersion && got != event.call.values[0] &&
                record.callResults.size() < kListedEvents)
                record.callResults.push_back({event.line, event.call.call, event.call.values[0], got});
        }
    }

    void apply(const host::EntryPoints& api, const RecordedStatement& statement, FrameRecord& record) {
        Event event;
        event.line = statement.line;
        switch (statement.kind) {
            case RecordedStatement::Kind::Call:
                event.call = statement.call;
                event.text = events_.size() < kListedEvents ? callText(statement.call) : std::string();
                listOrMake(api, std::move(event), record);
                break;
            case RecordedStatement::Kind::Keys:
                event.kind = EventKind::KeyState;
                for (const auto& [key, state] : statement.keys) {
                    event.value = key;
                    event.call.values[0] = state;
                    event.text = events_.size() < kListedEvents ? keyText(key, state) : std::string();
                    listOrMake(api, event, record);
                }
                break;
            case RecordedStatement::Kind::Host:
                setSlots(statement.hostPanel, arrays_.panel, host_.panel);
                setSlots(statement.hostSound, arrays_.sound, host_.sound);
                break;
            case RecordedStatement::Kind::Lost:
                event.kind = EventKind::Note;
                event.text =
                    std::to_string(statement.count) + " record(s) lost here: the replay differs from here on";
                listOrMake(api, std::move(event), record);
                break;
            case RecordedStatement::Kind::Version:
            case RecordedStatement::Kind::Ended:
            case RecordedStatement::Kind::Frame:
                break;
        }
    }

    // The host's own changes of its arrays before the next frame, also noted for the outputs (as
    // many as one list can hold: a slot changed twice before a frame is noted twice).
    static void setSlots(const SlotWrites& slots, std::array<std::int32_t, kHostSlots>& array,
                         SlotWrites& noted) {
        for (const auto& [slot, value] : slots) {
            array[static_cast<std::size_t>(slot)] = value;
            if (noted.size() < 2 * frame::kSlotCount) noted.emplace_back(slot, value);
        }
    }

    const Scenario& s_;
    std::unique_ptr<LineReader> reader_;
    RecordingParser parser_;
    std::vector<std::string_view> words_;
    std::deque<Event> events_;  // this frame's, listed in its record
    HostChanges host_;          // this frame's
    HostArrays arrays_;         // the host's arrays, for the second version
    std::int64_t index_ = 0;
};

}  // namespace

std::unique_ptr<FrameSource> replayedFrames(const Scenario& scenario) {
    return std::make_unique<ReplayedFrames>(scenario);
}

}  // namespace bench

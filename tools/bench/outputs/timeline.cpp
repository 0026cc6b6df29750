// See tools/bench/outputs/timeline.h. Divisions: texts, the --only list, a blinking lamp's
// folding, the rows of one frame.
#include "tools/bench/outputs/timeline.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <sstream>

#include "tools/bench/error.h"
#include "tools/bench/numbers_text.h"
#include "tools/bench/outputs/slot_names.h"
#include "tools/bench/run/chain_run.h"

namespace bench {
namespace {

std::string join(const std::vector<std::string>& items, const char* separator) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : separator) + item;
    return text;
}

std::string clockText(std::int32_t ms) {
    // A recording's clock is whatever the host gave: one before midnight is no time of day.
    if (ms < 0) return std::to_string(ms) + " ms";
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d:%02d", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60);
    if (ms % 1000 == 0) return text;
    return std::string(text) + fixed(static_cast<double>(ms % 1000) / 1000.0, 3).substr(1);
}

// Whether the timeline shows a sound slot's value in this frame: every SoundOnce, and other
// commands when they differ from the slot's last shown command (a loop or stop written in every
// frame is shown once). SoundKeep, "nothing new", is never shown.
struct SoundFilter {
    std::array<std::int32_t, frame::kSlotCount> last;
    SoundFilter() { last.fill(frame::SoundKeep); }
    bool shows(std::size_t slot, std::int32_t value) {
        if (value == frame::SoundKeep) return false;
        const bool show = value == frame::SoundOnce || value != last[slot];
        last[slot] = value;
        return show;
    }
};

// A panel slot's recent changes, to fold a blinking lamp into one line: once it has gone back and
// forth between two values four times at one interval, its changes are not shown until it breaks
// the pattern (a third value, another interval, or two intervals without a change).
struct Blink {
    std::array<std::int32_t, 4> times{};
    std::array<std::int32_t, 4> values{};
    int count = 0;
    bool folded = false;
    std::int32_t period = 0;

    void push(std::int32_t time, std::int32_t value) {
        for (std::size_t i = 0; i + 1 < times.size(); ++i) {
            times[i] = times[i + 1];
            values[i] = values[i + 1];
        }
        times.back() = time;
        values.back() = value;
        count = std::min(count + 1, 4);
    }
    bool regular() const {
        if (count < 4) return false;
        const std::int32_t gap = times[1] - times[0];
        return gap > 0 && times[2] - times[1] == gap && times[3] - times[2] == gap &&
               values[0] == values[2] && values[1] == values[3] && values[0] != values[1];
    }
    // A blinking lamp changes every interval: when two intervals have passed without a change (the
    // second change due has not come), it has stopped, and the frame that shows it says so.
    bool stoppedAt(std::int32_t timeMs) const {
        return static_cast<std::int64_t>(timeMs) - times.back() >= 2 * static_cast<std::int64_t>(period);
    }
};

}  // namespace

void parseOnly(const std::string& list, const Scenario& scenario, TimelineOptions* options) {
    options->filtered = true;
    std::istringstream in(list);
    std::string item;
    while (std::getline(in, item, ',')) {
        if (item.empty()) continue;
        if (item == "calls") {
            options->calls = true;
        } else if (item == "handles") {
            options->handles = true;
        } else if (item == "panel") {
            options->panel.set();
        } else if (item == "sound") {
            options->sound.set();
        } else {
            bool found = false;
            for (const bool panel : {true, false}) {
                const std::string prefix = panel ? "panel:" : "sound:";
                auto& slots = panel ? options->panel : options->sound;
                const auto& labels = panel ? scenario.panelLabels : scenario.soundLabels;
                for (std::size_t slot = 0; slot < labels.size(); ++slot) {
                    if (item == prefix + std::to_string(slot) || item == labels[slot].name) {
                        slots.set(slot);
                        found = true;
                    }
                }
            }
            if (!found) {
                refuse("--only: unknown item " + quoted(item) +
                       ": give calls, handles, panel, sound, panel:SLOT, sound:SLOT or a slot's label");
            }
        }
    }
}

using Rows = std::vector<std::pair<const char*, std::string>>;

struct Timeline::State {
    State(std::ostream& o, const Scenario& s, const TimelineOptions& t) : out(o), scenario(s), options(t) {}
    std::ostream& out;
    const Scenario& scenario;
    TimelineOptions options;
    bool started = false;  // a frame in the range has been shown (the first shows every output)
    frame::Handles handles{};
    std::array<std::int32_t, frame::kSlotCount> panel{};
    SoundFilter sounds;
    std::array<Blink, frame::kSlotCount> blinks;
    std::vector<std::size_t> folded;

    bool showsPanel(std::size_t slot) const {
        if (options.level == TimelineOptions::Level::Quiet && !options.filtered) return false;
        return !options.filtered || options.panel[slot];
    }
    bool showsSound(std::size_t slot) const {
        if (options.level == TimelineOptions::Level::Quiet && !options.filtered) return false;
        return !options.filtered || options.sound[slot];
    }

    // The returned handles that changed (all of them in the first frame shown).
    void handleRow(const FrameRecord& record, bool first, Rows& rows) {
        std::vector<std::string> changed;
        for (const OutputWord& output : kOutputWords) {
            if (!output.handle) continue;
            const std::int32_t now = handleValue(record.handles, output.output);
            const std::int32_t before = handleValue(handles, output.output);
            if (first)
                changed.push_back(std::string(output.word) + " " + std::to_string(now));
            else if (now != before)
                changed.push_back(std::string(output.word) + " " + std::to_string(before) + "->" +
                                  std::to_string(now));
        }
        handles = record.handles;
        if (!changed.empty() && (!options.filtered || options.handles))
            rows.emplace_back("handles", join(changed, ", "));
    }

    // Folded slots that have stopped blinking.
    void blinkEnds(const FrameRecord& record, bool inRange, std::vector<std::string>& shown) {
        for (auto it = folded.begin(); it != folded.end();) {
            Blink& blink = blinks[*it];
            if (!blink.stoppedAt(record.timeMs)) {
                ++it;
                continue;
            }
            if (inRange && showsPanel(*it))
                shown.push_back(rowSlot(scenario, true, *it) + ": stops blinking at " +
                                std::to_string(panel[*it]));
            blink.folded = false;
            blink.count = 0;
            it = folded.erase(it);
        }
    }

    // A change of a panel slot, with the note that folding it (or ending the folding) adds.
    void panelChange(std::size_t slot, std::int32_t timeMs, std::int32_t before, std::int32_t now, bool shown,
                     std::vector<std::string>& texts) {
        Blink& blink = blinks[slot];
        blink.push(timeMs, now);
        std::string note;
        if (options.level != TimelineOptions::Level::Verbose) {
            if (blink.folded) {
                if (blink.regular()) return;  // still blinking: not shown
                blink.folded = false;
                blink.count = 1;
                folded.erase(std::find(folded.begin(), folded.end(), slot));
                note = " (stops blinking)";
            } else if (blink.regular()) {
                blink.folded = true;
                blink.period = blink.times[1] - blink.times[0];
                folded.push_back(slot);
                note = " (blinks every " + fixed(static_cast<double>(blink.period) / 1000.0, 3) +
                       " s: not shown until it stops; -v shows each change)";
            }
        }
        if (shown)
            texts.push_back(rowSlot(scenario, true, slot) + ": " + std::to_string(before) + "->" +
                            std::to_string(now) + note);
    }

    void slotRows(const FrameRecord& record, bool first, bool inRange, Rows& rows) {
        std::vector<std::string> panelTexts;
        std::vector<std::string> soundTexts;
        blinkEnds(record, inRange, panelTexts);
        for (std::size_t slot = 0; slot < record.panel.size(); ++slot) {
            if (record.soundWritten[slot] && sounds.shows(slot, record.sound[slot]) && inRange &&
                showsSound(slot))
                soundTexts.push_back(rowSlot(scenario, false, slot) + " " + soundName(record.sound[slot]));
            if (!record.panelWritten[slot]) continue;
            const std::int32_t before = panel[slot];
            const std::int32_t now = record.panel[slot];
            panel[slot] = now;
            const bool shown = inRange && showsPanel(slot);
            if (first) {
                if (shown) panelTexts.push_back(rowSlot(scenario, true, slot) + "=" + std::to_string(now));
            } else if (now != before) {
                panelChange(slot, record.timeMs, before, now, shown, panelTexts);
            }
        }
        if (!panelTexts.empty()) rows.emplace_back("panel", join(panelTexts, ", "));
        if (!soundTexts.empty()) rows.emplace_back("sound", join(soundTexts, ", "));
    }

    std::string hostText(const HostChanges& host) const {
        std::vector<std::string> texts;
        for (const auto& [slot, value] : host.panel)
            texts.push_back("panel " + rowSlot(scenario, true, static_cast<std::size_t>(slot)) + "=" +
                            std::to_string(value));
        for (const auto& [slot, value] : host.sound)
            texts.push_back("sound " + rowSlot(scenario, false, static_cast<std::size_t>(slot)) + " " +
                            soundName(value));
        return join(texts, ", ");
    }
    // A panel slot the host set is where the plug-in's next change starts from.
    void hostChanged(const HostChanges& host) {
        for (const auto& [slot, value] : host.panel) panel[static_cast<std::size_t>(slot)] = value;
    }

    void print(const FrameRecord& record, const Rows& rows) {
        char head[64];
        std::snprintf(head, sizeof head, "%8.3f  %6.1f  ", static_cast<double>(record.timeMs) / 1000.0,
                      static_cast<double>(record.state.speed));
        bool firstRow = true;
        for (const auto& [label, text] : rows) {
            char name[16];
            std::snprintf(name, sizeof name, "%-8s ", label);
            out << (firstRow ? head : "                  ") << name << text << "\n";
            firstRow = false;
        }
    }
};

Timeline::Timeline(std::ostream& out, const Scenario& scenario, const TimelineOptions& options)
    : state_(std::make_unique<State>(out, scenario, options)) {
    out << shown(scenario.title.empty() ? pluginsShown(scenario) : scenario.title, kMaxShownName) << "\n";
    out << shownName(scenario.file) << ": "
        << (scenario.chained() ? "plug-ins " + shownName(pluginsShown(scenario)) + " through the chain"
                               : "plug-in " + shownName(pluginsShown(scenario)))
        << ", ";
    // A recording's frames come as the host made them: its step is the one most of them took.
    if (scenario.isReplay())
        out << "a recording of " << scenario.recording.frames << " frames, mostly " << scenario.stepMs
            << " ms apart";
    else
        out << scenario.stepMs << " ms frames";
    out << ", 0 to " << fixed(static_cast<double>(scenario.endMs) / 1000.0, 1) << " s, clock from "
        << clockText(scenario.clockMs) << "\n\n";
    out << "  time s    km/h\n";
}

Timeline::~Timeline() = default;

void Timeline::frame(const FrameRecord& record) {
    State& s = *state_;
    const bool inRange = record.timeMs >= s.options.fromMs && record.timeMs <= s.options.toMs;
    const bool first = inRange && !s.started;
    Rows rows;
    // What the plug-in wrote on stderr (its notice) is shown whatever the filter.
    for (const std::string& notice : record.notices)
        rows.emplace_back("notice", "plug-in's notice: " + shown(notice, kMaxShownName));
    // So is what the chain wrote into its log, and each clash it names (in a frame before this one).
    for (const std::string& line : record.chainLog) rows.emplace_back("chain", shown(line, kMaxShownName));
    for (const ClashReport& clash : record.clashes) rows.emplace_back("clash", clashShown(s.scenario, clash));
    if (!record.events.empty() && (!s.options.filtered || s.options.calls)) {
        std::string calls;
        for (const Event* event : record.events) calls += (calls.empty() ? "" : ", ") + event->text;
        if (record.unlistedEvents > 0) calls += ", and " + std::to_string(record.unlistedEvents) + " more";
        rows.emplace_back("calls", calls);
    }
    // What the host itself changed in its arrays before the frame (a recording's): routine, such as
    // a sound played once set back to keep, so shown with every other change.
    if (record.host != nullptr && s.options.level == TimelineOptions::Level::Verbose && !s.options.filtered)
        rows.emplace_back("host", s.hostText(*record.host));
    if (record.host != nullptr) s.hostChanged(*record.host);
    s.handleRow(record, first, rows);
    s.slotRows(record, first, inRange, rows);
    if (!inRange || rows.empty()) return;
    s.started = true;
    s.print(record, rows);
}

void Timeline::closing(const std::vector<std::string>& notices) {
    for (const std::string& notice : notices)
        state_->out << "  unload          notice   plug-in's notice: " << shown(notice, kMaxShownName)
                    << "\n";
}

void Timeline::write(std::ostream&, const RunEnd& end, const Checker&) {
    closing(end.closingNotices);
    for (const std::string& line : end.closingChainLog)
        state_->out << "  unload          chain    " << shown(line, kMaxShownName) << "\n";
    for (const ClashReport& clash : end.lateClashes)
        state_->out << "  unload          clash    " << clashShown(state_->scenario, clash) << "\n";
}

void writeTimeline(std::ostream& out, const Scenario& scenario, const Recording& recording) {
    Timeline timeline(out, scenario, TimelineOptions{});
    for (const FrameRecord& record : recording.frames) timeline.frame(record);
    timeline.closing(recording.closingNotices);
}

}  // namespace bench

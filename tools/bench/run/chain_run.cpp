// See tools/bench/run/chain_run.h.
#include "tools/bench/run/chain_run.h"

#include "chain/log_text.h"
#include "chain/settings.h"
#include "relay/log_line.h"
#include "tools/bench/error.h"
#include "tools/bench/numbers_text.h"
#include "tools/bench/outputs/slot_names.h"

namespace bench {
namespace {

// The frames a window keeps: far more than a scenario's clock jumps; past it, a clash in a later
// frame of the window is named by the host's clock alone.
constexpr std::size_t kMostRuns = 1 << 16;

// A sound slot's value is shown by its sound name and a panel slot's value as its number, so the
// same clash reads naturally for either array.
std::string valueShown(bool sound, std::int32_t value) {
    return sound ? soundName(value) : std::to_string(value);
}

// Places are 1-based, so place 2 with three plug-ins gives plugins[1].name. A place outside 1 to
// the list's size falls back to the chain's own key name for that place, and the place >= 1 test
// keeps place 0 from wrapping the index.
std::string nameAt(const Scenario& scenario, int place) {
    const auto index = static_cast<std::size_t>(place - 1);
    return place >= 1 && index < scenario.plugins.size() ? scenario.plugins[index].name
                                                         : chain::keyName(chain::KeyKind::Plugin, place);
}

}  // namespace

// Each text line ends in CRLF and pushes its source line at the same time, so the n-th line of
// text always pairs with lines[n]. The section header and the plug-in keys are credited to the
// scenario's plugin line.
ChainIni chainIni(const Scenario& scenario, const std::vector<std::string>& files) {
    ChainIni ini;
    const auto line = [&ini](const std::string& text, int from) {
        ini.text += text + "\r\n";
        ini.lines.push_back(from);
    };
    line("[Chain]", scenario.pluginLine);
    // Stops at the shorter of the two lists, so a plug-in without a library file, or a file
    // without a plug-in, writes no key.
    for (std::size_t i = 0; i < scenario.plugins.size() && i < files.size(); ++i) {
        const ScenarioPlugin& plugin = scenario.plugins[i];
        const int place = static_cast<int>(i) + 1;
        line(chain::keyName(chain::KeyKind::Plugin, place) + "=" + files[i], scenario.pluginLine);
        // The moved-slot keys are written only when the scenario gave moves, and are credited to
        // the line the moves came from.
        if (!plugin.panelMoves.text.empty())
            line(chain::keyName(chain::KeyKind::Panel, place) + "=" + plugin.panelMoves.text,
                 plugin.panelMoves.line);
        if (!plugin.soundMoves.text.empty())
            line(chain::keyName(chain::KeyKind::Sound, place) + "=" + plugin.soundMoves.text,
                 plugin.soundMoves.line);
    }
    return ini;
}

// A clash whose frame was found among the runs is dated by scenario time; otherwise only the raw
// host clock is known.
std::string clashShown(const Scenario& scenario, const ClashReport& clash) {
    std::string when;
    if (clash.found) {
        when = secondsShown(clash.timeMs);
    } else {
        when = "host clock " + chain::clockText(clash.clock);
    }
    return slotName(scenario, !clash.sound, static_cast<std::size_t>(clash.slot)) + " at " + when + ": " +
           nameAt(scenario, clash.earlier) + " left " + valueShown(clash.sound, clash.earlierValue) +
           ", then " + nameAt(scenario, clash.later) + " left " + valueShown(clash.sound, clash.laterValue) +
           ", which stands";
}

ChainLog::ChainLog(std::function<std::vector<std::string>()> take) : take_(std::move(take)) {}

void ChainLog::take(std::vector<std::string>& lines, std::vector<ClashReport>& clashes) {
    // Each line is stripped of its relay prefix first. Lines that are not clashes are kept as
    // plain log text, and clashes go both to this call's list and to all_.
    for (const std::string& line : take_()) {
        const std::string_view text = relay::logLineText(line);
        const std::optional<chain::ClashLine> said = chain::readClashText(text);
        if (!said) {
            lines.emplace_back(text);
            continue;
        }
        ClashReport clash{said->sound,
                          said->slot,
                          said->earlierPlace,
                          said->laterPlace,
                          said->earlierValue,
                          said->laterValue,
                          said->time,
                          false,
                          0};
        // The first frame of the window with that clock: the chain names the first frame of a clash.
        for (const Run& run : runs_) {
            // Because clock = time + offset modulo 2^32, the time is recovered by unsigned
            // subtraction. For example, clock 5000 with offset 3000 gives 2000, which is found in
            // a run from 1500 to 2500. The runs are tried oldest first.
            const auto time = static_cast<std::int32_t>(static_cast<std::uint32_t>(said->time) - run.offset);
            if (time >= run.firstMs && time <= run.lastMs) {
                clash.found = true;
                clash.timeMs = time;
                break;
            }
        }
        clashes.push_back(clash);
        all_.push_back(clash);
    }
}

void ChainLog::read(FrameRecord& record) {
    take(record.chainLog, record.clashes);
    for (const std::string& line : record.chainLog) {
        // The log is checked only after it is taken, so a left-out plug-in stops the run in the
        // same frame the chain reported it.
        if (chain::isLeftOutText(line))
            throw BenchError(kBadLibrary,
                             "the chain could not run every plug-in: " + shown(line, kMaxShownName));
    }
    // A call lets the chain write what it noted in the frames before: those are told now, and the
    // frames to come start a new window.
    for (const Event* event : record.events) {
        // The window is cleared only after this read, because the log just taken names frames of
        // the window that is ending.
        if (event->kind == EventKind::Call) {
            runs_.clear();
            break;
        }
    }
}

void ChainLog::frame(const FrameRecord& record) {
    // For example, state time 10000 at scenario time 2000 gives offset 8000. A frame with the same
    // offset as the last run extends that run, and a clock jump starts a new one.
    const std::uint32_t offset =
        static_cast<std::uint32_t>(record.state.time) - static_cast<std::uint32_t>(record.timeMs);
    if (!runs_.empty() && runs_.back().offset == offset) {
        runs_.back().lastMs = record.timeMs;
    } else if (runs_.size() < kMostRuns) {
        runs_.push_back({record.timeMs, record.timeMs, offset});
    }
}

// Since take adds late clashes to all_ before the copy, end.clashes holds every clash of the run,
// the late ones included.
void ChainLog::finish(RunEnd& end) {
    take(end.closingChainLog, end.lateClashes);
    end.clashes = all_;
}

}  // namespace bench

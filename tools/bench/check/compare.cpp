// See tools/bench/check/compare.h.
#include "tools/bench/check/compare.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/bench/error.h"
#include "tools/bench/numbers_text.h"

namespace bench {
namespace {

// A slotted output is named by its word, a space and the slot number (slot 3 gives the word
// followed by " 3"). Any other output is named by its word alone, and the slot is ignored.
std::string outputName(Output output, int slot) {
    const OutputWord& word = outputWord(output);
    return word.slotted ? std::string(word.word) + " " + std::to_string(slot) : word.word;
}

// Walks the slots in ascending order and reports the first one that was written. kAllSlots looks
// at every slot; any other value looks at that one slot only. The empty string means that nothing
// looked at was written, which callers take as a pass.
std::string untouchedFailure(const Expectation& expectation, const FrameRecord& record) {
    const bool panel = expectation.output == Output::Panel;
    const auto& written = panel ? record.panelWritten : record.soundWritten;
    const auto& values = panel ? record.panel : record.sound;
    for (int slot = 0; slot < frame::kSlotCount; ++slot) {
        if (expectation.slot != kAllSlots && slot != expectation.slot) continue;
        const auto index = static_cast<std::size_t>(slot);
        if (!written[index]) continue;
        return outputName(expectation.output, slot) + ": expected untouched, got written " +
               formatValue(expectation.output, values[index]);
    }
    return {};
}

}  // namespace

// With a tolerance above 0, got must lie strictly inside tolerance plus a relative slack. For
// tolerance 0.01 and want 100 the margin is 0.0100001, so 100.0099 counts as equal. A tolerance of
// 0 or less skips the margin and needs exact equality.
bool equalWithin(double got, double want, double tolerance) {
    const double margin = tolerance + 1e-9 * std::max(1.0, std::fabs(want));
    return tolerance > 0.0 ? std::fabs(got - want) < margin : got == want;
}

// Each strict relation also rules out values that count as equal. With want 30.1 and tolerance
// 0.05, got 30.08 is equal, so Less fails while LessOrEqual holds.
bool holds(Compare compare, double got, double want, double tolerance) {
    const bool equal = equalWithin(got, want, tolerance);
    switch (compare) {
        case Compare::Equal:
            return equal;
        case Compare::NotEqual:
            return !equal;
        case Compare::Less:
            return got < want && !equal;
        case Compare::LessOrEqual:
            return got < want || equal;
        case Compare::Greater:
            return got > want && !equal;
        case Compare::GreaterOrEqual:
            return got > want || equal;
        case Compare::Untouched:
        case Compare::Clash:
        case Compare::NoClash:
            return true;  // not compared with a value (see the checker)
    }
    // Reached only for a Compare value outside the listed cases.
    return false;
}

// Panel and Sound read the frame's array at expectation.slot. Speed and Position come from the
// frame's state and ignore the slot. Every other output is looked up among the frame's handles.
double actual(const Expectation& expectation, const FrameRecord& record) {
    const auto slot = static_cast<std::size_t>(expectation.slot);
    switch (expectation.output) {
        case Output::Panel:
            return record.panel[slot];
        case Output::Sound:
            return record.sound[slot];
        case Output::Speed:
            return static_cast<double>(record.state.speed);
        case Output::Position:
            return record.state.position;
        default:
            return handleValue(record.handles, expectation.output);
    }
}

// A sound command is shown by name after truncation to a 32-bit integer. A non-decimal output is
// truncated toward zero, so 2.9 shows as "2".
std::string formatValue(Output output, double value, int decimals) {
    if (output == Output::Sound) return soundName(static_cast<std::int32_t>(value));
    if (outputWord(output).decimal) {
        char text[64];
        std::snprintf(text, sizeof text, "%.*f", decimals, value);
        return text;
    }
    return std::to_string(static_cast<long long>(value));
}

// Starts at the larger of 3 and the scenario's decimals, then widens until the two texts differ,
// stopping at 17. For want 0.1 and got 0.1004, 3 decimals give "0.100" twice, so it widens to 4:
// "0.1000" against "0.1004". Equal values are never widened, and whole-number outputs do not
// change with decimals.
std::pair<std::string, std::string> shownApart(Output output, double want, double got, int decimals,
                                               bool equal) {
    int shown = std::max(3, decimals);
    while (!equal && shown < 17 && formatValue(output, want, shown) == formatValue(output, got, shown))
        ++shown;
    return {formatValue(output, want, shown), formatValue(output, got, shown)};
}

// Returns the empty string when the expectation holds. Untouched is checked slot by slot rather
// than against a value.
std::string failure(const std::string& file, const Expectation& expectation, const FrameRecord& record) {
    const std::string where = "at " + secondsShown(record.timeMs) + ": ";
    if (expectation.compare == Compare::Untouched) {
        const std::string what = untouchedFailure(expectation, record);
        return what.empty() ? what : located(file, expectation.line, where + what);
    }
    const double got = actual(expectation, record);
    if (holds(expectation.compare, got, expectation.value, expectation.tolerance)) return {};
    const auto [want, have] = shownApart(expectation.output, expectation.value, got, expectation.decimals,
                                         equalWithin(got, expectation.value, expectation.tolerance));
    // The tolerance is added to the message only when the scenario wrote one, in %g form, e.g. "
    // +- 0.05".
    std::string tolerance;
    if (expectation.toleranceGiven) {
        char text[64];
        std::snprintf(text, sizeof text, " +- %g", expectation.tolerance);
        tolerance = text;
    }
    return located(file, expectation.line,
                   where + outputName(expectation.output, expectation.slot) + ": expected " +
                       compareShown(expectation.compare) + want + tolerance + ", got " + have);
}

}  // namespace bench

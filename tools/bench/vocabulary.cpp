// See tools/bench/vocabulary.h.
#include "tools/bench/vocabulary.h"

namespace bench {
namespace {

// Looks the bench's words up both ways in the constexpr tables of vocabulary.h. find compares a
// word exactly, case included, with each row's word and gives the first match or null. The reverse
// lookups scan a table for an enum or number and fall back to a fixed answer when no row matches.
template <class Row, std::size_t N>
const Row* find(const Row (&rows)[N], std::string_view word) {
    for (const Row& row : rows) {
        if (word == row.word) return &row;
    }
    return nullptr;
}

}  // namespace

const OutputWord& outputWord(Output output) {
    for (const OutputWord& row : kOutputWords) {
        if (row.output == output) return row;
    }
    return kOutputWords[0];  // every Output has its row
}

const OutputWord* findOutput(std::string_view word) { return find(kOutputWords, word); }

// Only the four handle outputs have a field in Handles; panel, sound, speed and position reach the
// default and give 0.
std::int32_t handleValue(const frame::Handles& handles, Output output) {
    switch (output) {
        case Output::Brake:
            return handles.brake;
        case Output::Power:
            return handles.power;
        case Output::Reverser:
            return handles.reverser;
        case Output::ConstantSpeed:
            return handles.constantSpeed;
        default:
            return 0;
    }
}

const CompareWord* findCompare(std::string_view word) { return find(kCompareWords, word); }

const char* compareShown(Compare compare) {
    // Equal's row also shows an empty text, so "expected 30"; Untouched, Clash and NoClash have no
    // row and end at the fallback.
    for (const CompareWord& row : kCompareWords) {
        if (row.compare == compare) return row.shown;
    }
    return "";  // Untouched: no value is shown
}

const CommandWord* findCommand(std::string_view word) { return find(kCommandWords, word); }

std::string soundName(std::int32_t value) {
    for (const CommandWord& row : kCommandWords) {
        // Only sound rows are matched, so a constant-speed command with the same number is never
        // named; any other value comes back as its digits.
        if (row.sound && row.value == value) return row.word;
    }
    return std::to_string(value);
}

const char* channelName(Channel channel) {
    for (const ChannelWord& row : kChannelWords) {
        if (row.channel == channel) return row.word;
    }
    return "?";
}

std::optional<Channel> findChannel(std::string_view word) {
    const ChannelWord* row = find(kChannelWords, word);
    return row != nullptr ? std::optional<Channel>(row->channel) : std::nullopt;
}

}  // namespace bench

// See recorder/scenario_text.h.
#include "recorder/scenario_text.h"

#include <charconv>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "recorder/records.h"

namespace recorder {
namespace {

// Copies a T out of the record bytes with memcpy, so the bytes need no alignment, and moves the
// cursor past it; the caller must have checked that sizeof(T) bytes remain.
template <class T>
T take(const unsigned char*& at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    at += sizeof value;
    return value;
}

// Prints only the low 8 bits as two uppercase hex digits, e.g. 27 gives "0x1B", so every key and
// state reads the same width.
std::string hexByte(unsigned value) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text = "0x";
    text += digits[(value >> 4) & 0xF];
    text += digits[value & 0xF];
    return text;
}

// A path or a name in a comment or the title, with its control bytes masked: a line break in a file
// name must not start a statement of its own.
std::string printable(std::string text) {
    // Only bytes below 0x20 and 0x7F are replaced; bytes from 0x80 up are kept, so multi-byte
    // UTF-8 names pass through.
    for (char& c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) c = '?';
    }
    return text;
}

// Reads count SlotWrite pairs, 8 bytes each, into one flat list slot, value, slot, value, which
// addSlots and addChanges then walk two at a time.
std::vector<std::int32_t> takeSlots(const unsigned char*& at, std::uint32_t count) {
    std::vector<std::int32_t> slots;
    slots.reserve(std::size_t{count} * 2);
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto write = take<SlotWrite>(at);
        slots.push_back(write.slot);
        slots.push_back(write.value);
    }
    return slots;
}

// Expects an even-sized list from takeSlots; each pair becomes " slot=value".
void addSlots(std::string& line, const std::vector<std::int32_t>& slots) {
    for (std::size_t i = 0; i < slots.size(); i += 2) {
        line += ' ';
        line += std::to_string(slots[i]);
        line += '=';
        line += std::to_string(slots[i + 1]);
    }
}

// The plug-in's changes to one array: "panel 20=1 201=0", "panel same" when they repeat the last
// frame's exactly, nothing when it changed no slot.
void addChanges(std::string& line, const char* name, std::vector<std::int32_t> changes,
                std::vector<std::int32_t>& last) {
    // Clearing last here means a change after a frame with no changes is written out in full,
    // never as "same".
    if (changes.empty()) {
        last.clear();
        return;
    }
    line += ' ';
    line += name;
    // last stays as it was when equal, e.g. 20=1 twice in a row gives "panel 20=1" then "panel
    // same".
    if (changes == last) {
        line += " same";
        return;
    }
    addSlots(line, changes);
    last = std::move(changes);
}

}  // namespace

// to_chars with no precision gives the shortest text that reads back to the same double, which
// fits easily in 64 chars.
std::string numberText(double value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// The float overload is shortest for float, so 0.1f prints "0.1" rather than the longer text of
// its widened double.
std::string numberText(float value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

namespace {

// An INI file's lines as "ini" lines, each as it was read; an empty file is one empty "ini" line,
// so that the replay still writes the file.
void addIniLines(std::string& text, const std::string& ini) {
    // E.g. "a\r\nb" gives "ini a" and "ini b"; a final line ending adds no empty line, but a blank
    // line in the middle gives "ini " with its space.
    std::size_t start = 0;
    while (start < ini.size()) {
        std::size_t end = ini.find_first_of("\r\n", start);
        if (end == std::string::npos) end = ini.size();
        text.append("ini ").append(ini, start, end - start).push_back('\n');
        // One line ending: CRLF, LF or CR.
        if (end < ini.size() && ini[end] == '\r' && end + 1 < ini.size() && ini[end + 1] == '\n') ++end;
        start = end + 1;
    }
    if (ini.empty()) text.append("ini\n");
}

}  // namespace

// Writes the comment lines, then the form version, title and plugin lines; a single plug-in gets
// its INI at once, a chain gets per-plug-in sections after the names.
std::string ScenarioText::header(const RecordingHeader& header) {
    // Built by appending pieces: GCC 12 for 32-bit Windows warns falsely (-Wrestrict) of a literal
    // followed by "+ std::string".
    std::string text;
    // Each call appends its pieces in order and ends the line, so a line is never built by adding
    // strings together.
    const auto line = [&text](std::initializer_list<std::string_view> pieces) {
        for (const std::string_view piece : pieces) text.append(piece);
        text.push_back('\n');
    };
    line({kRecordingMark, printable(header.pluginPath), " in the simulator, started ",
          printable(header.started), "."});
    line({"# Replay it with: bench THIS-FILE (see docs/recorder.md)"});
    line({"recording ", std::to_string(kFormVersion)});
    if (header.atsIniPresent) {
        line(
            {"# NOTE: an ATS.ini was in the simulator's current folder; its values are not recorded, and a"});
        line({"# setting taken from it differs on the bench."});
    }
    line({"title Recording of ", printable(header.plugin), ", ", printable(header.started)});
    if (header.chained.empty()) {
        line({"plugin ", header.plugin});
        if (header.hasIni) addIniLines(text, header.ini);
        return text;
    }
    // All chained names go on one line; the sections below follow in that same order.
    text.append("plugin");
    for (const ChainedPlugin& plugin : header.chained) text.append(" ").append(plugin.name);
    text.push_back('\n');
    for (const ChainedPlugin& plugin : header.chained) {
        if (plugin.hasIni) {
            line({"ini-for ", plugin.name});
            addIniLines(text, plugin.ini);
        }
        if (!plugin.panelMoves.empty()) line({"move panel ", plugin.name, " ", plugin.panelMoves});
        if (!plugin.soundMoves.empty()) line({"move sound ", plugin.name, " ", plugin.soundMoves});
    }
    return text;
}

// Records of an unknown kind, or shorter than their kind's struct, are dropped without any text.
void ScenarioText::add(const unsigned char* record, std::size_t size) {
    RecordKind kind{};
    if (size < sizeof kind) return;
    std::memcpy(&kind, record, sizeof kind);
    if (kind == RecordKind::Lost && size >= sizeof(LostRecord)) {
        addLost(take<LostRecord>(record).count);
    } else if (kind == RecordKind::Call && size >= sizeof(CallRecord)) {
        const auto call = take<CallRecord>(record);
        added_ += "call ";
        const frame::CallInfo info = frame::callInfo(call.call);
        added_ += info.name;
        // Only as many values as callInfo gives for this call are written; the rest of values is
        // ignored.
        for (std::size_t i = 0; i < info.values; ++i) {
            added_ += ' ';
            // The third SetBeaconData value holds the bits of a float distance, so it is read back
            // as a float, not printed as an integer.
            if (call.call == Call::SetBeaconData && i == 2) {
                float distance;
                std::memcpy(&distance, &call.values[2], sizeof distance);
                added_ += numberText(distance);
            } else {
                added_ += std::to_string(call.values[i]);
            }
        }
        added_ += '\n';
    } else if (kind == RecordKind::Frame && size >= sizeof(FrameHead)) {
        addFrame(record);
    }
}

// lost_ totals every lost record for the "ended" line, while each report also gets its own "lost"
// line.
void ScenarioText::addLost(std::uint64_t count) {
    lost_ += count;
    added_ += "lost " + std::to_string(count) + "\n";
}

void ScenarioText::addFrame(const unsigned char* record) {
    const auto head = take<FrameHead>(record);
    const unsigned char* const keys = record;
    // Key pairs are padded to 4 bytes: keyCount 3 is 6 bytes, and (6 + 3) & ~3 skips 8.
    record += (head.keyCount * 2 + 3) & ~3u;  // padded to 4 bytes
    // The host's slots come before the plug-in's in the record, so these reads must stay before
    // the two in addChanges.
    const std::vector<std::int32_t> hostPanel = takeSlots(record, head.hostPanelCount);
    const std::vector<std::int32_t> hostSound = takeSlots(record, head.hostSoundCount);
    if (!hostPanel.empty() || !hostSound.empty()) {
        std::string line = "host";
        if (!hostPanel.empty()) addSlots(line += " panel", hostPanel);
        if (!hostSound.empty()) addSlots(line += " sound", hostSound);
        added_ += line + '\n';
    }
    if (head.keyCount > 0) {
        std::string line = "keys";
        for (std::uint32_t i = 0; i < head.keyCount; ++i)
            line += ' ' + hexByte(keys[2 * i]) + '=' + hexByte(keys[2 * i + 1]);
        added_ += line + '\n';
    }
    // The scenario time runs with the host's clock; a clock that goes back, or jumps ahead by more
    // than a minute (a restart at another time), leaves it where it was.
    if (frames_ > 0) {
        // The first frame only sets lastClock_; e.g. a last clock of 1000 and now 1040 adds 40 ms.
        const std::int32_t step = frame::clockDifference(head.state.time, lastClock_);
        if (step > 0 && step <= 60000) sceneMs_ += step;
    }
    // Updated even when the step was rejected, so after a jump the scene time counts on from the
    // new clock.
    lastClock_ = head.state.time;
    ++frames_;
    const frame::VehicleState& s = head.state;
    std::string line = "frame " + std::to_string(sceneMs_) + "ms " + numberText(s.position) + ' ' +
                       numberText(s.speed) + ' ' + std::to_string(s.time) + ' ' + numberText(s.bcPressure) +
                       ' ' + numberText(s.mrPressure) + ' ' + numberText(s.erPressure) + ' ' +
                       numberText(s.bpPressure) + ' ' + numberText(s.sapPressure) + ' ' +
                       numberText(s.current) + " expect " + std::to_string(head.handles.brake) + ' ' +
                       std::to_string(head.handles.power) + ' ' + std::to_string(head.handles.reverser) +
                       ' ' + std::to_string(head.handles.constantSpeed);
    // Panel before sound, the order the record holds them.
    addChanges(line, "panel", takeSlots(record, head.panelCount), lastPanel_);
    addChanges(line, "sound", takeSlots(record, head.soundCount), lastSound_);
    added_ += line + '\n';
}

// lostAtEnd counts records lost after the last one that fit, which no "lost" line has reported
// yet.
void ScenarioText::end(std::uint32_t lostAtEnd) {
    if (lostAtEnd > 0) addLost(lostAtEnd);
    added_ += "ended frames=" + std::to_string(frames_) + " lost=" + std::to_string(lost_) + "\n";
}

}  // namespace recorder

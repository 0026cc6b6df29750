// The writer's side: turns the ring's records into the statements of a recording, the form the
// bench replays (docs/recorder.md): the header, then the session's calls, host changes, keys and
// frames as they come, and at the end the statement that says the session ended. Nothing in the
// header depends on what follows, so each write adds only what is new.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace recorder {

// The version of the recording form this recorder writes (the "recording" statement).
inline constexpr int kFormVersion = 2;

// How every recording starts: a file that does not start so is no recording, and the recorder never
// replaces it.
inline constexpr const char* kRecordingMark = "# A recording of ";

// A plug-in that the recorded chain lists: its name on the bench, its INI file at load and its
// moved slots in the chain's notation ("200-207:120"; "" when none move).
struct ChainedPlugin {
    std::string name;
    std::string path;  // the library's file, as the chain's list names it (full)
    std::string ini;
    bool hasIni = false;
    std::string panelMoves;
    std::string soundMoves;
};

struct RecordingHeader {
    std::string plugin;      // the bench's plug-in name: the real library's file name without extension
    std::string pluginPath;  // where it was loaded from
    std::string started;     // local date and time of the start
    std::string ini;         // the plug-in's INI file at load, as read
    bool hasIni = false;
    bool atsIniPresent = false;  // an ATS.ini in the host's current folder, which is not recorded
    // When the plug-in is the chain: the plug-ins its list names, in its order. The recording then
    // names them as a scenario of several plug-ins does ("plugin A B", "ini-for A", "move panel A
    // ..."), and the bench replays them through the chain, each with its INI file.
    std::vector<ChainedPlugin> chained;
};

class ScenarioText {
public:
    // The statements a recording starts with: comments, the form's version, the title, the plug-in
    // and its INI file's lines.
    static std::string header(const RecordingHeader& header);

    // Adds the statements of one record, as the ring holds it, to what is new.
    void add(const unsigned char* record, std::size_t size);
    // Adds the end of the session: "lost N" for the records lost since the last one that was kept,
    // then "ended frames=N lost=M".
    void end(std::uint32_t lostAtEnd);

    // What was added since the last clearAdded().
    const std::string& added() const { return added_; }
    void clearAdded() { added_.clear(); }

    std::uint64_t frames() const { return frames_; }
    std::uint64_t lost() const { return lost_; }

private:
    void addLost(std::uint64_t count);
    void addFrame(const unsigned char* record);

    std::string added_;
    std::uint64_t frames_ = 0;
    std::uint64_t lost_ = 0;
    std::int64_t sceneMs_ = 0;  // the scenario time of the last frame
    std::int32_t lastClock_ = 0;
    std::vector<std::int32_t> lastPanel_;  // the plug-in's changes in the last frame, as (slot, value) pairs
    std::vector<std::int32_t> lastSound_;
};

// Shortest decimal forms that read back to the same value (std::to_chars).
std::string numberText(double value);
std::string numberText(float value);

}  // namespace recorder

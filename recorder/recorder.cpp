// The recorder: a forwarding plug-in (relay/relay.h) that loads the real plug-in its INI file
// names, forwards each of the sixteen calls to it unchanged, returns what it returns, and records
// every call, frame, key and slot change as a recording the bench replays (docs/recorder.md). The
// forwarding core starts the session, loads and unloads the plug-in and keeps the log; the
// recorder chooses its files and keeps the recording.
//
// Threads. The host's thread makes the calls; each is recorded into a ring allocated at the start
// of the session, which the writer (recorder/writer.h) drains on a repeating timer of the system's
// and writes to the recording every few seconds and at the end. Elapse itself only compares and
// copies: no file, allocation, lock or system call.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "chain/settings.h"
#include "frame/entry_table.h"
#include "frame/host.h"
#include "frame/library_format.h"
#include "frame/startup.h"
#include "platform/file_write.h"
#include "platform/keyboard.h"
#include "platform/loader.h"
#include "platform/local_time.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/timer.h"
#include "recorder/queue.h"
#include "recorder/records.h"
#include "recorder/scenario_text.h"
#include "recorder/settings.h"
#include "recorder/writer.h"
#include "relay/forward.h"
#include "relay/relay.h"
#include "relay/slots.h"

using frame::BeaconData;
using frame::Handles;
using frame::VehicleSpec;
using frame::VehicleState;

namespace recorder {
namespace {

constexpr std::size_t kRingBytes = std::size_t{1} << 22;  // 4 MiB: about 15 000 frames of 23 slot changes
constexpr std::size_t kMaxIniBytes = 1 << 20;
constexpr unsigned kDrainMs = 20;  // how often the writer empties the ring

// Session state, from the start of a session to its end; built before the loader hook first runs
// and destroyed after its last run, which ends a session. The timer is declared last, so that it is
// stopped before the writer and the ring it works on are destroyed.
relay::Plugin* real = nullptr;  // the real plug-in, while the session forwards to it
std::unique_ptr<RecordQueue> queue ATS_BEFORE_LOADER_HOOK;
std::unique_ptr<Writer> writer ATS_BEFORE_LOADER_HOOK;
platform::RepeatingTimer timer ATS_BEFORE_LOADER_HOOK;

// Frame scratch, kept out of the stack and allocated once. held: what the host's arrays held at the
// end of the last frame recorded (zero before the first), against which both the host's changes
// and the plug-in's are found.
std::array<std::int32_t, frame::kSlotCount> heldPanel;
std::array<std::int32_t, frame::kSlotCount> heldSound;
std::array<std::uint8_t, 256> keyboard;
std::array<std::uint8_t, 256> lastKeyboard;
alignas(8) unsigned char scratch[kMaxFrameRecord];

std::string stemOf(const std::string& path) {
    const std::size_t start = path.find_last_of("/\\") + 1;  // npos + 1 == 0
    const std::size_t dot = path.rfind('.');
    return dot == std::string::npos || dot <= start ? path.substr(start) : path.substr(start, dot - start);
}

std::string lowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

// A value from the settings as the log quotes it: a long one is cut.
std::string quoted(const std::string& value) {
    return value.size() <= 60 ? value : value.substr(0, 60) + "...";
}

bool readSmallFile(const std::string& path, std::string* contents, bool* tooLarge) {
    const std::optional<std::string> start = platform::readFileStart(path, kMaxIniBytes + 1);
    if (!start) return false;
    *tooLarge = start->size() > kMaxIniBytes;
    *contents = start->substr(0, kMaxIniBytes);
    return true;
}

// When the plug-in is the chain (its INI file lists plug-ins in section [Chain]): the plug-ins of
// the list, each with its INI file and its moved slots, as the chain reads them, so that the
// recording carries every INI file the session read. A plug-in the chain cannot run (its file is
// missing or of another kind or architecture) is left out, as the chain leaves it out; moves the
// chain refuses move nothing, as in the chain. A second plug-in of the same name (from another
// folder) cannot be named apart on the bench: it is left out too, and notes say so.
std::vector<ChainedPlugin> chainedPlugins(const std::string& chainPath, std::vector<std::string>& notes) {
    std::vector<ChainedPlugin> chained;
    const std::string list = frame::iniPathFor(chainPath);
    if (platform::fileKind(list) != platform::FileKind::Regular) return chained;
    platform::ProfileFile ini(list);
    const std::string folder = relay::filesOf(chainPath).folder;
    for (int place = 1; place <= chain::kPlaces; ++place) {
        const std::string listed =
            relay::readPath(ini, "Chain", chain::keyName(chain::KeyKind::Plugin, place).c_str());
        if (listed.empty()) continue;
        const std::string path = relay::fullPath(listed, folder);
        const std::optional<std::string> head = platform::readFileStart(path, frame::kLibraryHeadSize);
        if (platform::fileKind(path) != platform::FileKind::Regular || !head ||
            !frame::libraryFormatProblem(*head, platform::thisProgram()).empty())
            continue;
        ChainedPlugin plugin;
        plugin.name = stemOf(path);
        plugin.path = path;
        const bool named = std::any_of(chained.begin(), chained.end(), [&](const ChainedPlugin& other) {
            return lowerCase(other.name) == lowerCase(plugin.name);
        });
        if (named) {
            notes.push_back(path + " is not recorded: an earlier plug-in of the chain has its name");
            continue;
        }
        bool tooLarge = false;
        plugin.hasIni = readSmallFile(frame::iniPathFor(path), &plugin.ini, &tooLarge);
        if (tooLarge)
            notes.push_back(path + ": its INI file is larger than 1 MiB: only its start is recorded");
        for (const chain::KeyKind kind : {chain::KeyKind::Panel, chain::KeyKind::Sound}) {
            chain::Moves moves;
            const std::string text = relay::readString(ini, "Chain", chain::keyName(kind, place).c_str());
            if (!chain::parseMoves(text, &moves).empty() || moves.count == 0) continue;
            (kind == chain::KeyKind::Panel ? plugin.panelMoves : plugin.soundMoves) = chain::movesText(moves);
        }
        chained.push_back(std::move(plugin));
    }
    return chained;
}

// The seconds between writes: WriteEvery, or the default when it is missing or refused.
int writeEvery(platform::ProfileFile& ini) {
    const std::string value = relay::readString(ini, "Recorder", "WriteEvery");
    if (value.empty()) return kWriteEveryDefault;
    if (const std::optional<int> seconds = writeEverySeconds(value)) return *seconds;
    relay::log("WriteEvery=" + quoted(value) + " is refused: it must be a whole number of seconds from " +
               std::to_string(kWriteEveryLeast) + " to " + std::to_string(kWriteEveryMost) +
               "; the recording is written every " + std::to_string(kWriteEveryDefault) + " s");
    return kWriteEveryDefault;
}

// Why the recording may not go to path: it is one of the files the session runs on, or a file that
// is not a recording. Empty when it may.
std::string whyNotRecordedAt(const std::string& path, const std::string& plugin,
                             const std::vector<ChainedPlugin>& chained) {
    const relay::OwnFiles& own = relay::own();
    const std::pair<std::string, const char*> taken[] = {
        {plugin, "the plug-in"},
        {frame::iniPathFor(plugin), "the plug-in's INI file"},
        {own.module, "the recorder itself"},
        {own.ini, "the recorder's INI file"},
        {own.log, "the recorder's log"},
    };
    for (const auto& [file, what] : taken) {
        if (!file.empty() && platform::samePlace(path, file)) return path + " is " + what;
    }
    // A forwarder in front of which the recorder sits (the chain) keeps a log of its own, and the
    // plug-ins of a chain have theirs: none of them is a recording, even before they exist.
    if (platform::samePlace(path, relay::filesOf(plugin).log)) return path + " is the plug-in's log";
    for (const ChainedPlugin& other : chained) {
        if (platform::samePlace(path, other.path) ||
            platform::samePlace(path, frame::iniPathFor(other.path)) ||
            platform::samePlace(path, relay::filesOf(other.path).log))
            return path + " is a file of " + other.name + ", which the chain runs";
    }
    return whyNotReplaced(path);
}

// The default recording beside the recorder: the plug-in's name and the time, numbered when a file
// of that name is there already, so that it replaces nothing.
std::string defaultRecording(const std::string& plugin, std::string* why) {
    const std::string base = stemOf(plugin) + "-" + platform::localTime("%Y%m%d-%H%M%S");
    for (int n = 1; n < 100; ++n) {
        // Built by appending: GCC 12 warns falsely (-Wrestrict) of "-" + std::string.
        std::string name = base;
        if (n > 1) name.append("-").append(std::to_string(n));
        const std::string path = relay::outputPath(name.append(".scn"), why);
        if (path.empty() || platform::fileKind(path) == platform::FileKind::Missing) return path;
    }
    *why = "every name from " + base + ".scn to " + base + "-99.scn is taken";
    return {};
}

// The file the recording goes to: the INI file's Recording, unless it is refused (then the default,
// and the log says why), or the default. Empty, with the reason in *why, when there is none.
std::string recordingPath(platform::ProfileFile& ini, const std::string& plugin,
                          const std::vector<ChainedPlugin>& chained, std::string* why) {
    const std::string listed = relay::readPath(ini, "Recorder", "Recording");
    if (listed.empty()) return defaultRecording(plugin, why);
    std::string problem;
    const std::string path = relay::outputPath(listed, &problem);
    if (!path.empty()) problem = whyNotRecordedAt(path, plugin, chained);
    if (problem.empty()) return path;
    const std::string fallback = defaultRecording(plugin, why);
    relay::log(
        "Recording=" + quoted(listed) + " is refused: " + problem +
        (fallback.empty() ? std::string() : "; the session is recorded into " + fallback + " instead"));
    return fallback;
}

// The ring, the writer and its timer, once the plug-in is loaded; false when the system gives no
// timer.
bool startWriting(RecordingHeader header, const std::string& recording, int every) {
    keyboard.fill(0);
    lastKeyboard.fill(0);
    heldPanel.fill(0);
    heldSound.fill(0);
    queue = std::make_unique<RecordQueue>(kRingBytes);
    writer = std::make_unique<Writer>(queue->ring(), std::move(header), recording, every, relay::log);
    if (timer.start(&Writer::tick, writer.get(), kDrainMs)) return true;
    writer.reset();
    queue.reset();
    return false;
}

void push(const void* record, std::uint32_t size) {
    if (queue) queue->push(record, size);
}

void recordCall(Call call, std::int32_t a = 0, std::int32_t b = 0, std::int32_t c = 0, std::int32_t d = 0,
                std::int32_t e = 0) {
    const CallRecord record{RecordKind::Call, call, {a, b, c, d, e}};
    push(&record, sizeof record);
}

// The numbers a recording gives with a call: its integer argument, or the fields of its record.
void record(Call call) { recordCall(call); }
void record(Call call, std::int32_t value) { recordCall(call, value); }
void record(Call call, const VehicleSpec& spec) {
    recordCall(call, spec.brakeNotches, spec.powerNotches, spec.extra1, spec.extra2, spec.extra3);
}
void record(Call call, const BeaconData& beacon) {
    std::int32_t distance = 0;
    std::memcpy(&distance, &beacon.distance, sizeof distance);
    recordCall(call, beacon.type, beacon.signal, distance, beacon.optional);
}

// A call other than Elapse: recorded with its arguments, then made on the real plug-in if it has
// that entry point; GetPluginVersion is recorded with the plug-in's answer.
template <Call call, auto entry>
struct Forward {
    template <class... Arguments>
    static auto run(const Arguments&... arguments) {
        auto* const function = real->api.*entry;
        if constexpr (call == Call::GetPluginVersion) {
            std::int32_t version = frame::kInterfaceVersion;
            if (function != nullptr) version = relay::into(*real, [&] { return function(); });
            recordCall(call, version);
            return version;
        } else {
            record(call, arguments...);
            if (function != nullptr) relay::into(*real, [&] { function(arguments...); });
        }
    }
};

// The keys whose state changed since the last frame, as (key, state) byte pairs padded to 4 bytes.
unsigned char* noteKeys(unsigned char* at, std::uint32_t& count) {
    if (keyboard != lastKeyboard) {  // most frames: no key changed
        for (std::size_t key = 0; key < keyboard.size(); ++key) {
            if (keyboard[key] == lastKeyboard[key]) continue;
            at[0] = static_cast<unsigned char>(key);
            at[1] = keyboard[key];
            at += 2;
            ++count;
        }
        lastKeyboard = keyboard;
    }
    while ((at - scratch) % 4 != 0) *at++ = 0;
    return at;
}

// The slots of one of the host's arrays (none: null) whose value differs from what they held, as
// (slot, value) pairs; held takes the new values.
unsigned char* noteChanges(const std::int32_t* slots, std::array<std::int32_t, frame::kSlotCount>& held,
                           unsigned char* at, std::uint32_t& count) {
    if (slots == nullptr) return at;
    relay::forEachDifference(slots, held.data(), [&](int slot) {
        held[static_cast<std::size_t>(slot)] = slots[slot];
        const SlotWrite change{slot, slots[slot]};
        std::memcpy(at, &change, sizeof change);
        at += sizeof change;
        ++count;
    });
    return at;
}

}  // namespace
}  // namespace recorder

namespace r = recorder;

// Begins a session: reads the recorder's INI file, chooses the recording, loads the real plug-in,
// starts the writer. Without a usable real plug-in or recording the recorder passes the driver's
// handles through and records nothing.
bool relay::forward::begin() {
    const relay::OwnFiles& own = relay::own();
    if (own.ini.empty()) return false;
    platform::ProfileFile ini(own.ini);
    const std::string listed = relay::readPath(ini, "Recorder", "Plugin");
    if (listed.empty()) {
        relay::log("no plug-in to record: " + own.ini +
                   (platform::fileExists(own.ini.c_str()) ? " names none" : " is missing") +
                   " (section [Recorder], key Plugin)");
        return false;
    }
    const std::string pluginPath = relay::fullPath(listed);
    const std::string resolved = platform::resolvedPath(pluginPath);
    const std::string plugin = resolved.empty() ? pluginPath : resolved;
    // The plug-ins of a chain, read once: their files are no recording, and the recording names them.
    std::vector<std::string> notes;
    std::vector<r::ChainedPlugin> chained = r::chainedPlugins(plugin, notes);
    std::string why;
    const std::string recording = r::recordingPath(ini, plugin, chained, &why);
    if (recording.empty()) {
        relay::log("cannot record: " + why + "; the recorder does nothing");
        return false;
    }
    const int every = r::writeEvery(ini);

    r::real = relay::load(listed, &why);
    if (r::real == nullptr) {
        relay::log("cannot record " + pluginPath + ": " + why + "; the recorder does nothing");
        return false;
    }
    if (!r::real->missing.empty()) {
        relay::log(pluginPath + " lacks " + r::real->missing +
                   ": those calls are recorded, and skipped for it");
    }

    r::RecordingHeader header;
    header.plugin = r::stemOf(pluginPath);
    header.pluginPath = pluginPath;
    header.started = platform::localTime("%Y-%m-%d %H:%M:%S");
    bool tooLarge = false;
    header.hasIni = r::readSmallFile(frame::iniPathFor(r::real->path), &header.ini, &tooLarge);
    header.atsIniPresent = platform::fileExists("./ATS.ini");
    if (tooLarge) relay::log("the plug-in's INI file is larger than 1 MiB: only its start is recorded");
    header.chained = std::move(chained);
    for (const std::string& note : notes) relay::log(note);
    if (!header.chained.empty()) {
        relay::log(pluginPath + " is a chain of " + std::to_string(header.chained.size()) +
                   " plug-in(s): each is recorded with its INI file and moved slots");
    }
    relay::log("recording " + pluginPath + " into " + recording + ", written every " + std::to_string(every) +
               " s");
    // What a killed recorder left beside earlier recordings goes; then the writer starts, and
    // writes the file whole at once.
    const std::size_t name = recording.find_last_of("/\\") + 1;  // npos + 1 == 0
    platform::FileReplace::removeLeftovers(recording.substr(0, name), ".scn");
    if (!r::startWriting(std::move(header), recording, every)) {
        relay::log("cannot record: the system starts no timer for the writer; the recorder does nothing");
        r::real = nullptr;
        return false;
    }
    return true;
}

// The recorder writes nothing during Elapse that waits for another call.
void relay::forward::settle() {}

// The plug-in is unloaded by now (except at the end of the process). The timer is stopped, which
// waits at most for a drain already running (never for a thread to end: on Windows this may be
// the loader lock's time), and the session's end is written on this thread. At the end of the
// process the timer's thread is gone, perhaps cut off in the middle of a write: the end is written
// only if it was not, and nothing is freed that it may have been changing.
void relay::forward::end(relay::End how) {
    r::real = nullptr;
    if (!r::writer) return;
    if (how == relay::End::Exit) {
        r::timer.abandon();
        r::writer->finish(r::queue->pendingLost());
        static_cast<void>(r::writer.release());
        static_cast<void>(r::queue.release());
        return;
    }
    r::timer.stop();
    r::writer->finish(r::queue->pendingLost());
    r::writer.reset();
    r::queue.reset();
}

// The plug-in works on the host's own arrays. What the host changed in them since the last frame,
// and what the plug-in's Elapse changed, are found against a copy of what they held, and recorded
// with the frame's state, keys and handles.
Handles relay::forward::Elapse(VehicleState state, std::int32_t* panel, std::int32_t* sound) {
    using namespace recorder;
    platform::readKeyboard(keyboard.data());
    FrameHead head{};
    head.state = state;
    unsigned char* at = noteKeys(scratch + sizeof head, head.keyCount);
    at = noteChanges(panel, heldPanel, at, head.hostPanelCount);
    at = noteChanges(sound, heldSound, at, head.hostSoundCount);
    head.handles = relay::into(*real, [&] { return real->api.Elapse(state, panel, sound); });
    at = noteChanges(panel, heldPanel, at, head.panelCount);
    at = noteChanges(sound, heldSound, at, head.soundCount);
    std::memcpy(scratch, &head, sizeof head);
    push(scratch, static_cast<std::uint32_t>(at - scratch));
    return head.handles;
}

// Every call but Elapse, expanded from the one list of entry points: recorded, then forwarded.
#define ATS_CALL_ENTRY(name, result, parameters, arguments, values, bytes)              \
    result relay::forward::name parameters {                                            \
        return r::Forward<frame::Call::name, &frame::EntryPoints::name>::run arguments; \
    }
#define ATS_FRAME_ENTRY(name, result, parameters, arguments, values, bytes)
#include "frame/entry_points.def"
#undef ATS_CALL_ENTRY
#undef ATS_FRAME_ENTRY

// The recorder: a forwarding plug-in (relay/relay.h) that loads the real plug-in its INI file
// names, forwards each of the sixteen calls to it unchanged, returns what it returns, and records
// every call, frame, key and slot write as a scenario the bench replays (docs/recorder.md). The
// forwarding core starts the session, loads and unloads the plug-in and keeps the log; the
// recorder keeps the recording.
//
// Threads. The host's thread makes the calls; each is recorded into a ring allocated at the start
// of the session, which a writer thread drains into scenario text and writes to the recording file
// every few seconds and at the end. Elapse itself only copies: no file, allocation, lock or system
// call.
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "frame/entry_table.h"
#include "frame/host.h"
#include "frame/startup.h"
#include "platform/file_write.h"
#include "platform/keyboard.h"
#include "platform/loader.h"
#include "platform/local_time.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "recorder/records.h"
#include "recorder/ring.h"
#include "recorder/scenario_text.h"
#include "recorder/system.h"
#include "relay/forward.h"
#include "relay/relay.h"
#include "relay/slots.h"

using frame::BeaconData;
using frame::Handles;
using frame::VehicleSpec;
using frame::VehicleState;

namespace recorder {
namespace {

// The value put into the recorder's own panel and sound arrays before each frame of the real
// plug-in: a slot that still holds it afterwards was not written. The bench uses the same mark.
constexpr std::int32_t kMark = 0x7A7A7A7A;
constexpr std::array<std::int32_t, frame::kSlotCount> kMarks = [] {
    std::array<std::int32_t, frame::kSlotCount> marks{};
    marks.fill(kMark);
    return marks;
}();
constexpr std::size_t kRingBytes = std::size_t{1} << 22;  // 4 MiB: about 15 000 frames of 23 slot writes
constexpr std::size_t kMaxIniBytes = 1 << 20;

// Session state, from the start of a session to its end; built before the loader hook first runs
// and destroyed after its last run, which ends a session.
relay::Plugin* real = nullptr;  // the real plug-in, while the session forwards to it
std::unique_ptr<ByteRing> ring ATS_BEFORE_LOADER_HOOK;
std::thread writer ATS_BEFORE_LOADER_HOOK;
std::atomic<bool> stopWriter{false};
std::uint32_t pendingLost = 0;  // records that did not fit since the last one that did

// Frame scratch, kept out of the stack and allocated once.
std::array<std::int32_t, frame::kSlotCount> ownPanel;
std::array<std::int32_t, frame::kSlotCount> ownSound;
std::array<std::uint8_t, 256> keyboard;
std::array<std::uint8_t, 256> lastKeyboard;
alignas(8) unsigned char scratch[kMaxFrameRecord];

std::string stemOf(const std::string& path) {
    const std::size_t start = path.find_last_of("/\\") + 1;  // npos + 1 == 0
    const std::size_t dot = path.rfind('.');
    return dot == std::string::npos || dot <= start ? path.substr(start) : path.substr(start, dot - start);
}

bool readSmallFile(const std::string& path, std::string* contents, bool* tooLarge) {
    const std::optional<std::string> start = platform::readFileStart(path, kMaxIniBytes + 1);
    if (!start) return false;
    *tooLarge = start->size() > kMaxIniBytes;
    *contents = start->substr(0, kMaxIniBytes);
    return true;
}

void push(const void* record, std::uint32_t size) {
    if (!ring) return;
    if (pendingLost > 0) {
        const LostRecord lost{RecordKind::Lost, pendingLost};
        if (!ring->push(&lost, sizeof lost)) {
            ++pendingLost;
            return;
        }
        pendingLost = 0;
    }
    if (!ring->push(record, size)) ++pendingLost;
}

void recordCall(Call call, std::int32_t a = 0, std::int32_t b = 0, std::int32_t c = 0, std::int32_t d = 0,
                std::int32_t e = 0) {
    const CallRecord record{RecordKind::Call, call, {a, b, c, d, e}};
    push(&record, sizeof record);
}

void writerLoop(ByteRing* queue, RecordingHeader header, std::string path, int everySeconds) {
    ScenarioText text;
    auto lastWrite = std::chrono::steady_clock::now();
    bool wroteOnce = false;
    for (;;) {
        const bool last = stopWriter.load(std::memory_order_acquire);
        queue->drain([&](const unsigned char* record, std::size_t size) { text.add(record, size); });
        const auto t = std::chrono::steady_clock::now();
        if (last || t - lastWrite >= std::chrono::seconds(everySeconds)) {
            // The recording is rewritten whole every few seconds: a device or a pipe in its place
            // is refused rather than written into again and again.
            const bool ok = platform::replaceFile(path, text.file(header), platform::NonFileTarget::Refuse);
            if (!ok || !wroteOnce || last) {
                relay::log((ok ? "wrote " : "cannot write ") + path + ": " + std::to_string(text.frames()) +
                           " frame(s), " + std::to_string(text.lost()) + " record(s) lost");
            }
            wroteOnce = wroteOnce || ok;
            lastWrite = t;
        }
        if (last) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The file the recording goes to: the INI file's Recording, or the plug-in's name and the time.
std::string recordingPath(platform::ProfileFile& ini, const std::string& pluginPath, std::string* why) {
    std::string recording = relay::readPath(ini, "Recorder", "Recording");
    if (recording.empty())
        recording = stemOf(pluginPath) + "-" + platform::localTime("%Y%m%d-%H%M%S") + ".scn";
    return relay::outputPath(recording, why);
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

}  // namespace
}  // namespace recorder

namespace r = recorder;

// Begins a session: reads the recorder's INI file, loads the real plug-in, starts the writer.
// Without a usable real plug-in the recorder passes the driver's handles through and records nothing.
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
    std::string why;
    const std::string recording = r::recordingPath(ini, pluginPath, &why);
    if (recording.empty()) {
        relay::log("cannot record: " + why + "; the recorder does nothing");
        return false;
    }
    int every = ini.integer("Recorder", "WriteEvery", 10);
    if (every < 1) every = 1;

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
    r::keyboard.fill(0);
    r::lastKeyboard.fill(0);
    r::ring = std::make_unique<r::ByteRing>(r::kRingBytes);
    r::stopWriter.store(false);
    r::pendingLost = 0;
    relay::log("recording " + pluginPath + " into " + recording);
    // The writer starts once the plug-in is loaded and ends after the plug-in is unloaded.
    r::writer = std::thread(r::writerLoop, r::ring.get(), header, recording, every);
    return true;
}

// The recorder writes nothing during Elapse that waits for another call.
void relay::forward::settle() {}

// The plug-in is unloaded by now; the writer drains the ring, writes the file a last time and ends.
// Under the loader lock of a Windows unload, or at the end of the process, no thread can be waited
// for: the writer is left to the ending process, and the last periodic write stands.
void relay::forward::end(relay::End how) {
    r::real = nullptr;
    if (!r::writer.joinable()) return;
    const bool mayWait = how == relay::End::Dispose || (how == relay::End::Unload && r::canJoinAtUnload());
    if (mayWait) {
        r::stopWriter.store(true, std::memory_order_release);
        r::writer.join();
        r::ring.reset();
    } else {
        r::writer.detach();
        static_cast<void>(r::ring.release());  // the detached writer may still read it
    }
}

Handles relay::forward::Elapse(VehicleState state, std::int32_t* panel, std::int32_t* sound) {
    using namespace recorder;
    platform::readKeyboard(keyboard.data());
    ownPanel = kMarks;
    ownSound = kMarks;
    const Handles handles =
        relay::into(*real, [&] { return real->api.Elapse(state, ownPanel.data(), ownSound.data()); });

    FrameHead head{};
    head.state = state;
    head.handles = handles;
    unsigned char* at = scratch + sizeof head;
    if (keyboard != lastKeyboard) {  // most frames: no key changed
        for (std::size_t key = 0; key < keyboard.size(); ++key) {
            if (keyboard[key] == lastKeyboard[key]) continue;
            at[0] = static_cast<unsigned char>(key);
            at[1] = keyboard[key];
            at += 2;
            ++head.keyCount;
        }
    }
    lastKeyboard = keyboard;
    while ((at - scratch) % 4 != 0) *at++ = 0;
    const auto copyWritten = [&](const std::int32_t* own, std::int32_t* host, std::uint32_t& count) {
        relay::forEachDifference(own, kMarks.data(), [&](int slot) {
            host[slot] = own[slot];
            const SlotWrite write{slot, own[slot]};
            std::memcpy(at, &write, sizeof write);
            at += sizeof write;
            ++count;
        });
    };
    copyWritten(ownPanel.data(), panel, head.panelCount);
    copyWritten(ownSound.data(), sound, head.soundCount);
    std::memcpy(scratch, &head, sizeof head);
    push(scratch, static_cast<std::uint32_t>(at - scratch));
    return handles;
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

// What one frame of a run leaves for the checks and the outputs: the vehicle state given, the
// handles returned, the host's arrays with the slots written in this frame, the calls made before
// it, and what the plug-in printed.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "frame/host.h"
#include "frame/plugin.h"
#include "tools/bench/parse/scenario.h"

namespace bench {

// The result of a call that gives one (GetPluginVersion) where a recording says what it gave when
// it was recorded: kept by value, as the recording's line it comes from is read once.
struct CallResult {
    int line;  // the recording's line of the call
    frame::Call call;
    std::int32_t want;  // what the recording says
    std::int32_t got;
};

// What the host changed in its arrays before a frame, as a recording (its "host" lines) says.
struct HostChanges {
    std::vector<std::pair<int, std::int32_t>> panel;  // (slot, value), in the order made
    std::vector<std::pair<int, std::int32_t>> sound;
    bool empty() const { return panel.empty() && sound.empty(); }
};

// A clash that the chain reported (docs/chain.md): two plug-ins left different values in one slot in
// one frame, and the later one's stands. The plug-ins by their places in the scenario's list.
struct ClashReport {
    bool sound = false;  // a sound slot, or a panel slot
    int slot = 0;
    int earlier = 0;  // places 1 to 16: the scenario's plug-ins in order
    int later = 0;
    std::int32_t earlierValue = 0;
    std::int32_t laterValue = 0;
    std::int32_t clock = 0;   // the host's clock in the first frame it happened in
    bool found = false;       // whether that frame is known: the bench found the clock among its frames
    std::int32_t timeMs = 0;  // that frame's scenario time
};

struct FrameRecord {
    std::int64_t index = 0;   // 0 for the first frame
    std::int32_t timeMs = 0;  // scenario time
    frame::VehicleState state{};
    frame::Handles handles{};     // what Elapse returned
    frame::DriverHandles driver;  // the driver's handles as the bench last set them
    bool hostDoorsOpen = false;   // the simulator's doors, as DoorOpen and DoorClose last reported
    std::array<std::int32_t, frame::kSlotCount> panel{};  // the host's arrays after the frame
    std::array<std::int32_t, frame::kSlotCount> sound{};
    std::bitset<frame::kSlotCount> panelWritten;  // the slots the plug-in wrote in this frame
    std::bitset<frame::kSlotCount> soundWritten;
    std::vector<const Event*> events;     // the calls made before this frame (into the scenario)
    std::int64_t unlistedEvents = 0;      // more calls made before it than a frame lists (a recording's)
    std::vector<std::string> notices;     // what the plug-in wrote on stderr, up to this frame's calls
    std::vector<CallResult> callResults;  // results of this frame's calls that a recording's check reads
    // A recording's: the frame as recorded (what the plug-in is to give), and what the host changed
    // in its arrays before it (null when nothing).
    const RecordedFrame* recorded = nullptr;
    const HostChanges* host = nullptr;
    // Through the chain: what it wrote into its log up to this frame's calls (without the time in
    // front), and the clashes among it, each in an earlier frame.
    std::vector<std::string> chainLog;
    std::vector<ClashReport> clashes;
};

// What a run leaves after its last frame.
struct RunEnd {
    std::vector<std::string> closingNotices;  // written at Dispose or unload
    std::vector<CallResult> lateCalls;        // results of calls after the last frame (a recording's)
    // Through the chain: its log after the last frame, the clashes said there, and every clash of
    // the run in the order the chain said them.
    std::vector<std::string> closingChainLog;
    std::vector<ClashReport> lateClashes;
    std::vector<ClashReport> clashes;
};

// Every frame of a run of a written scenario, kept whole: for tests and small runs. The bench itself
// streams; a recording's frames point into what its reading holds for one frame only, so a
// recording is checked as it runs (see check/checker.h, runAndCheck).
struct Recording {
    std::vector<FrameRecord> frames;
    std::vector<std::string> closingNotices;
    std::vector<CallResult> lateCalls;
};

struct RunHooks {
    // Called before every frame with the frames done and the total: shows progress, and may throw
    // to stop the run.
    std::function<void(std::int64_t done, std::int64_t total)> tick;
    // The lines the plug-in has written on stderr since the last call (its notice); asked at the
    // first frame, in frames with calls, and every 1024th frame.
    std::function<std::vector<std::string>()> notices;
    // Through the chain, asked with the notices: reads its log into the record. May throw to stop
    // the run (the chain left a plug-in out).
    std::function<void(FrameRecord& record)> chainLog;
};

// Called once per frame with the frame just made; the record is reused for the next frame.
using FrameSink = std::function<void(const FrameRecord&)>;

}  // namespace bench

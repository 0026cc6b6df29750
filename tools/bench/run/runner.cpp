// See tools/bench/run/runner.h. The sources are in run/scripted.cpp and run/replayed.cpp.
#include "tools/bench/run/runner.h"

#include <stdexcept>

namespace bench {

std::unique_ptr<FrameSource> scriptedFrames(const Scenario& scenario);  // run/scripted.cpp
std::unique_ptr<FrameSource> replayedFrames(const Scenario& scenario);  // run/replayed.cpp

std::unique_ptr<FrameSource> framesOf(const Scenario& scenario) {
    return scenario.isReplay() ? replayedFrames(scenario) : scriptedFrames(scenario);
}

std::int64_t frameCount(const Scenario& scenario) {
    if (scenario.isReplay()) return scenario.recording.frames;
    return static_cast<std::int64_t>(scenario.endMs) / scenario.stepMs + 1;
}

RunEnd run(FrameSource& source, const host::EntryPoints& api, const FrameSink& sink, const RunHooks& hooks) {
    host::releaseAllKeys();
    // One record, reused: the host's arrays keep what the plug-in last wrote, and a frame's calls
    // are overwritten by the next frame's.
    FrameRecord record;
    record.sound.fill(frame::SoundKeep);
    record.events.reserve(16);
    source.start(api, record);
    const std::int64_t total = source.frames();
    for (;;) {
        if (!source.next(api, record)) break;
        if (hooks.tick) hooks.tick(record.index, total);
        // What the plug-in printed while loading or in the calls just made; a frame without calls is
        // looked at only now and then, as printing from Elapse would be unusual.
        record.notices.clear();
        record.chainLog.clear();
        record.clashes.clear();
        if (record.index == 0 || !record.events.empty() || record.index % 1024 == 0) {
            if (hooks.notices) record.notices = hooks.notices();
            if (hooks.chainLog) hooks.chainLog(record);
        }
        source.elapse(api, record);
        sink(record);
        source.returned(record);
        record.events.clear();
        record.unlistedEvents = 0;
        record.callResults.clear();
    }
    RunEnd end;
    end.lateCalls = record.callResults;  // calls after the last frame: no frame carries them
    record.callResults.clear();
    source.finish(api, record);
    if (hooks.notices) end.closingNotices = hooks.notices();
    host::releaseAllKeys();
    return end;
}

RunEnd run(const Scenario& scenario, const host::EntryPoints& api, const FrameSink& sink,
           const RunHooks& hooks) {
    const std::unique_ptr<FrameSource> source = framesOf(scenario);
    return run(*source, api, sink, hooks);
}

Recording run(const Scenario& scenario, const host::EntryPoints& api, const RunHooks& hooks) {
    if (scenario.isReplay())
        throw std::invalid_argument("a recording's frames are not kept: check it as it runs (runAndCheck)");
    Recording recording;
    RunEnd end = run(
        scenario, api, [&](const FrameRecord& record) { recording.frames.push_back(record); }, hooks);
    recording.closingNotices = std::move(end.closingNotices);
    recording.lateCalls = std::move(end.lateCalls);
    return recording;
}

}  // namespace bench

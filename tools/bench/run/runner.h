// Driving a plug-in frame by frame as the host does. The frames come from a source: the scripted
// form (keyframes, timed events, the train model) or a recording's replay; the runner makes the
// Elapse calls and hands each frame to a sink, so a run of any length takes the same memory.
#pragma once

#include <cstdint>
#include <memory>

#include "tools/bench/run/calls.h"
#include "tools/bench/run/record.h"

namespace bench {

// Where a run's frames come from. A source makes the calls due before each frame (through
// applyEvent, so that they are listed in the frame's record) and gives each frame's state.
class FrameSource {
public:
    virtual ~FrameSource() = default;
    // How many frames the run has, for progress.
    virtual std::int64_t frames() const = 0;
    // Before the first frame: the calls the host makes at load.
    virtual void start(const host::EntryPoints& api, FrameRecord& record) = 0;
    // Makes the calls due before the next frame and fills the record's index, time and state;
    // false when no frame follows (the calls after the last frame are made all the same).
    virtual bool next(const host::EntryPoints& api, FrameRecord& record) = 0;
    // The frame's Elapse into the record: the host's arrays filled with the mark before it, unless
    // the source keeps the arrays as a host does (a recording of the second version).
    virtual void elapse(const host::EntryPoints& api, FrameRecord& record) {
        elapseInto(api, record.state, record);
    }
    // The frame just made, with what the plug-in returned: a closed loop reads its handles.
    virtual void returned(const FrameRecord&) {}
    // After the last frame: the calls the host makes at unload.
    virtual void finish(const host::EntryPoints& api, FrameRecord& record) = 0;
};

// The source for a scenario: its recording's replay, or its scripted frames.
std::unique_ptr<FrameSource> framesOf(const Scenario& scenario);

// The number of frames the scenario runs: 0 s to the end, every step; or the recording's frames.
std::int64_t frameCount(const Scenario& scenario);

// Runs the frames of the source: the keyboard is driven through host::setKeyDown and released
// before and after. Nothing is kept: each frame goes to the sink and is then overwritten.
RunEnd run(FrameSource& source, const host::EntryPoints& api, const FrameSink& sink,
           const RunHooks& hooks = {});

// The scenario's frames: Load, SetVehicleSpec, Initialize, then one Elapse per frame with the
// scenario's events between frames, then Dispose; a recording (the replay form) makes its own
// calls instead, in their order, with its recorded keyboard changes and states.
RunEnd run(const Scenario& scenario, const host::EntryPoints& api, const FrameSink& sink,
           const RunHooks& hooks = {});
// The same, keeping every frame: a written scenario's only (a recording is checked as it runs).
Recording run(const Scenario& scenario, const host::EntryPoints& api, const RunHooks& hooks = {});

// The speed the train model gives after one frame of dt seconds with these handles.
double modelSpeed(const TrainModel& model, double speed, const frame::Handles& handles, double dt);

}  // namespace bench

// The frames of a recording (see tools/bench/run/runner.h): its calls in their order, its keyboard
// changes, and each frame's recorded state; nothing else (no Load, SetVehicleSpec or Initialize of
// the bench's own, and no Dispose). The steps are read one by one, so a source that reads them from
// the file as it goes fits the same place.
#include "tools/bench/run/runner.h"

namespace bench {
namespace {

class ReplayedFrames : public FrameSource {
public:
    explicit ReplayedFrames(const Scenario& scenario) : s_(scenario) {}

    std::int64_t frames() const override { return frameCount(s_); }
    void start(const host::EntryPoints&, FrameRecord&) override {}

    bool next(const host::EntryPoints& api, FrameRecord& record) override {
        const std::vector<ReplayStep>& steps = s_.replay.steps;
        while (step_ < steps.size()) {
            const ReplayStep& step = steps[step_++];
            switch (step.kind) {
                case ReplayStep::Kind::Keys:
                    for (const auto& [key, state] : step.keys) host::setKeyState(key, state);
                    break;
                case ReplayStep::Kind::Call:
                    applyEvent(api, s_.replayCalls[step.event], record);
                    break;
                case ReplayStep::Kind::Frame: {
                    const ReplayFrame& frame = s_.replay.frames[step.frame];
                    record.index = index_++;
                    record.timeMs = frame.timeMs;
                    record.state = frame.state;
                    return true;
                }
            }
        }
        return false;
    }

    void finish(const host::EntryPoints&, FrameRecord&) override {}

private:
    const Scenario& s_;
    std::size_t step_ = 0;
    std::int64_t index_ = 0;
};

}  // namespace

std::unique_ptr<FrameSource> replayedFrames(const Scenario& scenario) {
    return std::make_unique<ReplayedFrames>(scenario);
}

}  // namespace bench

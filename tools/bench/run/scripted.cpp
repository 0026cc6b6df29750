// The frames of a scripted scenario (see tools/bench/run/runner.h): the inputs from keyframes
// (linear between them), the events before the first frame at or after their time, the clock from
// the scenario's start with its jumps, and, with a train model, the speed from the handles the
// plug-in returns.
#include <algorithm>

#include "tools/bench/run/runner.h"

namespace bench {
namespace {

double rate(const std::vector<double>& rates, std::int32_t notch) {
    if (notch <= 0 || rates.empty()) return 0.0;
    // Notches beyond the list (a plug-in may return more than the vehicle has) use the last rate.
    const auto index = std::min(static_cast<std::size_t>(notch), rates.size()) - 1;
    return rates[index];
}

class ScriptedFrames : public FrameSource {
public:
    explicit ScriptedFrames(const Scenario& scenario)
        : s_(scenario),
          dt_(static_cast<double>(scenario.stepMs) / 1000.0),
          speed_(channel(Channel::Speed, 0)),
          position_(scenario.startPosition),
          previousSpeed_(speed_),
          clockOffset_(static_cast<std::uint32_t>(scenario.clockMs)) {}

    std::int64_t frames() const override { return frameCount(s_); }

    void start(const host::EntryPoints& api, FrameRecord&) override {
        api.Load();
        api.SetVehicleSpec(s_.vehicle);
        api.Initialize(0);
    }

    bool next(const host::EntryPoints& api, FrameRecord& record) override {
        if (t_ > s_.endMs) return false;
        const auto timeMs = static_cast<std::int32_t>(t_);
        record.index = index_++;
        record.timeMs = timeMs;
        t_ += s_.stepMs;
        while (nextEvent_ < s_.events.size() && s_.events[nextEvent_].timeMs <= timeMs) {
            const Event& event = s_.events[nextEvent_++];
            applyEvent(api, event, record);
            // The clock wraps as the host's 32-bit millisecond clock does.
            if (event.kind == EventKind::SetClock)
                clockOffset_ = static_cast<std::uint32_t>(event.value) - static_cast<std::uint32_t>(timeMs);
        }
        fillState(timeMs, record.state);
        return true;
    }

    void returned(const FrameRecord& record) override {
        if (s_.model.enabled) speed_ = modelSpeed(s_.model, speed_, record.handles, dt_);
    }

    void finish(const host::EntryPoints& api, FrameRecord&) override { api.Dispose(); }

private:
    double channel(Channel which, std::int32_t timeMs) const {
        return valueAt(s_.keyframes[static_cast<std::size_t>(which)], timeMs, 0.0);
    }

    void fillState(std::int32_t timeMs, frame::VehicleState& state) {
        const auto& positions = s_.keyframes[static_cast<std::size_t>(Channel::Position)];
        if (!s_.model.enabled) speed_ = channel(Channel::Speed, timeMs);
        if (!positions.empty())
            position_ = valueAt(positions, timeMs, 0.0);
        else if (timeMs > 0)
            position_ += (previousSpeed_ + speed_) / 2.0 / 3.6 * dt_;  // km/h to m/s, trapezoidal
        previousSpeed_ = speed_;
        state.position = position_;
        state.speed = static_cast<float>(speed_);
        state.time = static_cast<std::int32_t>(clockOffset_ + static_cast<std::uint32_t>(timeMs));
        state.bcPressure = static_cast<float>(channel(Channel::Bc, timeMs));
        state.mrPressure = static_cast<float>(channel(Channel::Mr, timeMs));
        state.erPressure = static_cast<float>(channel(Channel::Er, timeMs));
        state.bpPressure = static_cast<float>(channel(Channel::Bp, timeMs));
        state.sapPressure = static_cast<float>(channel(Channel::Sap, timeMs));
        state.current = static_cast<float>(channel(Channel::Current, timeMs));
    }

    const Scenario& s_;
    const double dt_;
    double speed_;
    double position_;
    double previousSpeed_;
    std::uint32_t clockOffset_;
    std::int64_t t_ = 0;
    std::int64_t index_ = 0;
    std::size_t nextEvent_ = 0;
};

}  // namespace

std::unique_ptr<FrameSource> scriptedFrames(const Scenario& scenario) {
    return std::make_unique<ScriptedFrames>(scenario);
}

double modelSpeed(const TrainModel& model, double speed, const frame::Handles& handles, double dt) {
    double acceleration = model.grade;
    // The brake wins over power, as in a train whose brake cuts traction.
    if (handles.brake > 0)
        acceleration -= rate(model.brake, handles.brake);
    else
        acceleration += rate(model.power, handles.power);
    const double next = speed + acceleration * dt;
    // A brake stops the train; it does not run it backwards.
    if (handles.brake > 0 && next < 0.0 && speed >= 0.0) return 0.0;
    return next;
}

}  // namespace bench

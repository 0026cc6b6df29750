// See tools/bench/outputs/chart.h: the buckets, filled frame by frame. The drawing is in
// chart_draw.cpp.
#include "tools/bench/outputs/chart.h"

#include <algorithm>
#include <cmath>

namespace bench {
namespace {

// The same 900 pixels that chart_draw.cpp spreads time over, so the bucket count follows from the
// drawn width.
constexpr double kPlotWidth = 900.0;  // pixels of time
// With 900 pixels this allows at most 1800 buckets, whatever the run's length.
constexpr int kBucketsPerPixel = 2;
constexpr std::size_t kCallLabel = 24;  // the most of a call's text a label shows

// The readings by name, and how each is read from the vehicle state.
struct RawReading {
    // Matched against the reading a meter slot names in setRawSource.
    const char* name;
    double (*read)(const frame::VehicleState&);
};

double wide(float value) { return static_cast<double>(value); }

// Entries are in the order of enum Raw: a bucket's raw array and rawSource both index by position
// here.
const RawReading kRawReadings[kRawCount] = {
    {"speed", [](const frame::VehicleState& s) { return std::fabs(wide(s.speed)); }},
    {"bc", [](const frame::VehicleState& s) { return wide(s.bcPressure); }},
    {"mr", [](const frame::VehicleState& s) { return wide(s.mrPressure); }},
    {"er", [](const frame::VehicleState& s) { return wide(s.erPressure); }},
    {"bp", [](const frame::VehicleState& s) { return wide(s.bpPressure); }},
    {"sap", [](const frame::VehicleState& s) { return wide(s.sapPressure); }},
    {"current", [](const frame::VehicleState& s) { return wide(s.current); }},
    {"current-abs", [](const frame::VehicleState& s) { return std::fabs(wide(s.current)); }},
};

}  // namespace

// The first finite value sets all four fields; later ones widen low and high and move last, so
// first keeps the bucket's opening value.
void Range::add(double v) {
    if (!std::isfinite(v)) return;
    if (!set) {
        first = low = high = last = v;
        set = true;
        return;
    }
    low = std::min(low, v);
    high = std::max(high, v);
    last = v;
}

std::size_t Chart::State::bucketOf(std::int64_t index) const {
    // Spreads frame indices evenly over the buckets: with 3000 frames and 1800 buckets, index 2999
    // gives 2999 * 1800 / 3000 = 1799.
    const auto b = static_cast<std::size_t>(index * static_cast<std::int64_t>(bucketCount) / frames);
    // An index at or past the frame count (3000 above gives 1800) lands in the last bucket instead
    // of past the vector.
    return std::min(b, bucketCount - 1);
}

Chart::Chart(const Scenario& scenario, std::int64_t frames) : state_(std::make_unique<State>(scenario)) {
    State& s = *state_;
    // At least 1, so bucketOf never divides by zero.
    s.frames = std::max<std::int64_t>(frames, 1);
    // A short run gets one bucket per frame (500 frames, 500 buckets); a long one shares them
    // (100000 frames over 1800 buckets, about 56 each).
    s.bucketCount = static_cast<std::size_t>(
        std::min<std::int64_t>(s.frames, static_cast<std::int64_t>(kPlotWidth) * kBucketsPerPixel));
    s.buckets.resize(s.bucketCount);
    // No command seen yet, so a slot's first SoundStop is marked.
    s.lastSound.fill(frame::SoundKeep);
}

Chart::~Chart() = default;

void Chart::setRawSource(std::size_t panelSlot, const std::string& reading) {
    for (int raw = 0; raw < kRawCount; ++raw) {
        // An unknown name leaves the slot without a raw line.
        if (reading == kRawReadings[raw].name) state_->rawSource[panelSlot] = raw;
    }
}

void Chart::frame(const FrameRecord& record) {
    State& s = *state_;
    const std::size_t b = s.bucketOf(record.index);
    Bucket& bucket = s.buckets[b];
    // A bucket is placed on the time axis at its first frame's time.
    if (!bucket.filled) bucket.timeMs = record.timeMs;
    bucket.filled = true;
    s.lastTimeMs = record.timeMs;
    bucket.speed.add(static_cast<double>(record.state.speed));
    bucket.power.add(record.handles.power);
    bucket.brake.add(record.handles.brake);
    bucket.driverPower.add(record.driver.power);
    bucket.driverBrake.add(record.driver.brake);
    bucket.doorsOpen = bucket.doorsOpen || record.hostDoorsOpen;
    for (int raw = 0; raw < kRawCount; ++raw)
        bucket.raw[static_cast<std::size_t>(raw)].add(kRawReadings[raw].read(record.state));
    for (const Event* event : record.events) {
        if (event->is(frame::Call::DoorOpen) || event->is(frame::Call::DoorClose)) s.doorEvents = true;
        // Every listed event is counted; only the first one's text is kept, cut to 24 characters.
        if (bucket.calls++ == 0) bucket.firstCall = event->text.substr(0, kCallLabel);
    }
    // Events without a listing still add to the count shown as "+N".
    bucket.calls += record.unlistedEvents;
    for (std::size_t slot = 0; slot < record.panel.size(); ++slot) {
        // Once a slot has been written, every later frame adds its current value, written or not,
        // so a meter holds its steps.
        if (record.panelWritten[slot] || s.panel.count(slot)) {
            auto& ranges = s.panel[slot];
            if (ranges.empty()) {
                ranges.resize(s.bucketCount);
                // The buckets before the first write read 0: a first write in bucket 5 gives
                // buckets 0 to 4 a 0.
                for (std::size_t i = 0; i < b; ++i) ranges[i].add(0.0);
            }
            ranges[b].add(record.panel[slot]);
        }
        // SoundKeep, written or not, leaves the slot's last command in force: a loop goes on.
        const std::int32_t value = record.soundWritten[slot] ? record.sound[slot] : frame::SoundKeep;
        std::uint8_t mark = 0;
        if (value == frame::SoundOnce) mark = MarkOnce;
        // Only a change to SoundStop is marked, so a stop repeated every frame draws one square.
        if (value == frame::SoundStop && s.lastSound[slot] != frame::SoundStop) mark = MarkStop;
        if (value != frame::SoundKeep) s.lastSound[slot] = value;
        // Every bucket a loop stays in force through gets MarkLoop, which the drawing joins into a
        // bar.
        if (s.lastSound[slot] == frame::SoundLoop) mark |= MarkLoop;
        if (mark != 0) {
            auto& marks = s.sound[slot];
            if (marks.empty()) marks.resize(s.bucketCount);
            marks[b] |= mark;
        }
    }
}

// The run's end is not used: the chart draws from its buckets and the checker's results.
void Chart::write(std::ostream& out, const RunEnd&, const Checker& checker) { write(out, checker.results()); }

void Chart::write(std::ostream& out, const std::vector<Checker::Result>& results) const {
    drawChart(out, *state_, results);
}

std::unique_ptr<FrameOutput> makeChart(const RunInfo& run) {
    auto chart = std::make_unique<Chart>(run.scenario, run.frames);
    // Each meter slot with an input gets that reading as its grey raw line.
    for (const MeterSlot& meter : run.meterSlots) chart->setRawSource(meter.slot, meter.input);
    return chart;
}

}  // namespace bench

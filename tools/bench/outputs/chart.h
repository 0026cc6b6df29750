// The SVG chart of a run: speed, the driver's and the returned handles, the calls, the simulator's
// doors, lamps and meters (with the raw reading behind a stepped meter), sound events and the
// expectations' results. The run is cut into at most two time buckets per pixel; each bucket keeps,
// for every value drawn, its first, lowest, highest and last value in the bucket, so a chart of any
// run has a bounded size and a one-frame change still shows as a stroke.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tools/bench/outputs/output.h"

namespace bench {

class Chart : public FrameOutput {
public:
    Chart(const Scenario& scenario, std::int64_t frames);
    ~Chart() override;
    Chart(const Chart&) = delete;
    Chart& operator=(const Chart&) = delete;
    void frame(const FrameRecord& record) override;
    void write(std::ostream& out, const RunEnd& end, const Checker& checker) override;
    void write(std::ostream& out, const std::vector<Checker::Result>& results) const;

    // A panel slot that shows a reading of the vehicle's: drawn behind the slot's steps. The
    // readings: "speed" (the absolute speed), "bc", "mr", "er", "bp", "sap", "current",
    // "current-abs" (the absolute current).
    void setRawSource(std::size_t panelSlot, const std::string& reading);

    struct State;

private:
    std::unique_ptr<State> state_;
};

// ---- What the drawing reads (outputs/chart.cpp keeps it, outputs/chart_draw.cpp draws it) ----

// A value's first, lowest, highest and last value in a bucket. A value that is not finite (a NaN
// or an infinity a recording may give) is left out: drawn, it would make the whole line vanish.
struct Range {
    double first = 0.0, low = 0.0, high = 0.0, last = 0.0;
    bool set = false;
    void add(double v);
};

// The readings a meter slot can show.
enum Raw { RawSpeed, RawBc, RawMr, RawEr, RawBp, RawSap, RawCurrent, RawCurrentAbs, kRawCount };

enum SoundMark : std::uint8_t { MarkOnce = 1, MarkStop = 2, MarkLoop = 4 };

struct Bucket {
    bool filled = false;      // a frame fell in it
    std::int32_t timeMs = 0;  // the first frame's
    Range speed;
    Range power, brake, driverPower, driverBrake;
    bool doorsOpen = false;
    std::array<Range, kRawCount> raw;
    std::int64_t calls = 0;
    // The first call's text, kept: a recording's calls live only as long as their frame.
    std::string firstCall;
};

struct Chart::State {
    explicit State(const Scenario& s) : scenario(s) {}
    const Scenario& scenario;
    std::int64_t frames = 1;
    std::size_t bucketCount = 1;
    std::vector<Bucket> buckets;
    // Per slot written: its buckets, made at the first write (a panel slot reads 0 before it).
    std::map<std::size_t, std::vector<Range>> panel;
    std::map<std::size_t, std::vector<std::uint8_t>> sound;
    std::map<std::size_t, int> rawSource;
    std::array<std::int32_t, frame::kSlotCount> lastSound{};  // the last command shown, per slot
    bool doorEvents = false;
    std::int32_t lastTimeMs = 0;

    std::size_t bucketOf(std::int64_t index) const;
};

// Draws the chart from its buckets (outputs/chart_draw.cpp).
void drawChart(std::ostream& out, const Chart::State& state, const std::vector<Checker::Result>& results);

}  // namespace bench

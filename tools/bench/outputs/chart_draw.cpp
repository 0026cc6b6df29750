// The chart's drawing (see tools/bench/outputs/chart.h): a layout step that places every section
// from what the buckets hold, then one function per part, top to bottom. Divisions: drawing
// helpers, the layout, the parts.
#include <algorithm>
#include <cmath>

#include "tools/bench/error.h"
#include "tools/bench/numbers_text.h"
#include "tools/bench/outputs/chart.h"
#include "tools/bench/outputs/slot_names.h"

namespace bench {
namespace {

// Row names are right-aligned just left of this margin.
constexpr double kLeft = 170.0;       // room for the row names
constexpr double kPlotWidth = 900.0;  // pixels of time
// Used to judge whether a label overlaps another or runs past the plot.
constexpr double kCharWidth = 6.0;    // a generous width of one character of the 10 px labels
// Rows for expectation marks; crowded ones fall onto the last.
constexpr int kExpectRows = 5;
// The height of a door, lamp or sound row.
constexpr double kRowHeight = 18.0;

// ---- Drawing helpers ------------------------------------------------------------------------

std::string escape(const std::string& text) {
    // XML escaping for text and attributes.
    std::string escaped;
    for (char c : text) {
        if (c == '&')
            escaped += "&amp;";
        else if (c == '<')
            escaped += "&lt;";
        else if (c == '>')
            escaped += "&gt;";
        else if (c == '"')
            escaped += "&quot;";
        else if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
            escaped += '?';  // the chart is UTF-8; bytes of another code page would break it
        else
            escaped += c;
    }
    return escaped;
}

std::string clip(const std::string& text, std::size_t length) {
    // A 30-character text clipped to 26 keeps its first 23 characters and adds "...".
    return text.size() <= length ? text : text.substr(0, length - 3) + "...";
}

// A tick step of 1, 2 or 5 times a power of ten near range / ticks: range 87 over 5 ticks gives
// raw 17.4, magnitude 10, and step 20.
double niceStep(double range, int ticks) {
    // Also catches a NaN range, which fails the comparison.
    if (!(range > 0.0)) return 1.0;
    const double raw = range / ticks;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (raw <= factor * magnitude) return factor * magnitude;
    }
    return 10.0 * magnitude;
}

// Drawing in the plot: x from time, and the SVG elements used.
struct Canvas {
    std::ostream& out;
    double endMs = 1.0;
    // With endMs 60000, 30000 ms maps to 170 + 450 = 620.
    double x(double ms) const { return kLeft + kPlotWidth * ms / endMs; }
    void text(double tx, double ty, const std::string& s, const char* attributes = "") {
        out << "<text x=\"" << fixed(tx, 1) << "\" y=\"" << fixed(ty, 1) << "\" " << attributes << ">"
            << escape(s) << "</text>\n";
    }
    void line(double x1, double y1, double x2, double y2, const char* attributes) {
        out << "<line x1=\"" << fixed(x1, 1) << "\" y1=\"" << fixed(y1, 1) << "\" x2=\"" << fixed(x2, 1)
            << "\" y2=\"" << fixed(y2, 1) << "\" " << attributes << "/>\n";
    }
    void rect(double rx, double ry, double w, double h, const char* attributes) {
        // A width of at least 0.8 keeps a bar of one bucket, or a zero-length range, visible.
        out << "<rect x=\"" << fixed(rx, 1) << "\" y=\"" << fixed(ry, 1) << "\" width=\""
            << fixed(std::max(w, 0.8), 1) << "\" height=\"" << fixed(h, 1) << "\" " << attributes << "/>\n";
    }
    void circle(double cx, double cy, const char* attributes) {
        out << "<circle cx=\"" << fixed(cx, 1) << "\" cy=\"" << fixed(cy, 1) << "\" r=\"4\" " << attributes
            << "/>\n";
    }
    void section(double top, const std::string& title) { text(8, top + 12, title, "class=\"section\""); }
    // A row name at the left, clipped to the margin.
    void rowName(double top, const std::string& name, const std::string& detail = "") {
        // Clipped so the name stays within the 170-pixel margin.
        text(kLeft - 6, top + 12, clip(name, 26), "class=\"label\" text-anchor=\"end\"");
        if (!detail.empty())
            text(kLeft - 6, top + 25, clip(detail, 28), "class=\"tick\" text-anchor=\"end\"");
    }
};

// A value held from frame to frame, as steps; in a bucket with several values, a vertical stroke
// from the lowest to the highest. Scaled into [top, top + height].
template <class Get>
void steps(Canvas& c, const std::vector<Bucket>& buckets, std::size_t count, Get get, double low, double high,
           double top, double height, const char* attributes) {
    // A flat range gets a span of 1, so a value that never changes is drawn at the row's bottom
    // without dividing by zero.
    const double span = high > low ? high - low : 1.0;
    auto y = [&](double v) { return fixed(top + height - (v - low) / span * height, 1); };
    c.out << "<path fill=\"none\" " << attributes << " d=\"";
    bool first = true;
    for (std::size_t i = 0; i < count; ++i) {
        const Range& r = get(i);
        // Skipping a bucket without a value lets the next H carry the previous value across it.
        if (!r.set) continue;
        const double bx = c.x(buckets[i].timeMs);
        // The first point moves there; each later one goes across at the old value, then up or
        // down, drawing a step.
        c.out << (first ? "M" : " H") << fixed(bx, 1) << (first ? " " : " V") << y(r.first);
        // A bucket holding several values adds a stroke through its low and high, then settles on
        // its last.
        if (r.low < r.high) c.out << " V" << y(r.low) << " V" << y(r.high) << " V" << y(r.last);
        first = false;
    }
    // The last value is held to the plot's right edge.
    if (!first) c.out << " H" << fixed(kLeft + kPlotWidth, 1);
    c.out << "\"/>\n";
}

// Bars where a condition holds; from one bucket's start to the next's.
template <class Holds>
void bars(Canvas& c, const std::vector<Bucket>& buckets, std::size_t count, Holds holds, double top,
          double height, const char* attributes) {
    for (std::size_t i = 0; i < count; ++i) {
        if (!holds(i)) continue;
        std::size_t j = i;
        while (j + 1 < count && holds(j + 1)) ++j;
        const double x1 = c.x(buckets[i].timeMs);
        // A run reaching the last drawn bucket extends to the plot's right edge.
        const double x2 = j + 1 < count ? c.x(buckets[j + 1].timeMs) : kLeft + kPlotWidth;
        c.rect(x1, top, x2 - x1, height, attributes);
        // The loop's ++i then continues after the run.
        i = j;
    }
}

// Places labels along the time axis on a few rows without overlap; a label with no room is left
// out (its tick stays) and counted.
struct LabelRows {
    std::vector<double> ends;
    int omitted = 0;
    // Each row starts free: no label ends before any x.
    explicit LabelRows(int rows) : ends(static_cast<std::size_t>(rows), -1e9) {}
    // The row for a label at x, or -1; the label (or the bar it goes with) takes at least span.
    int place(double x, const std::string& text, double span = 0.0) {
        // A label "12" at x = 300 with no span takes max(0, 12) + 8 = 20 pixels, so its row is
        // taken up to 320.
        const double width = std::max(span, kCharWidth * static_cast<double>(text.size())) + 8.0;
        // A label that would run more than 30 pixels past the plot is counted as left out.
        if (x + kCharWidth * static_cast<double>(text.size()) > kLeft + kPlotWidth + 30.0) {
            ++omitted;
            return -1;
        }
        for (std::size_t row = 0; row < ends.size(); ++row) {
            // The first row free at x is taken, so labels fill the top row first.
            if (ends[row] <= x) {
                ends[row] = x + width;
                return static_cast<int>(row);
            }
        }
        ++omitted;
        return -1;
    }
};

// ---- The layout -----------------------------------------------------------------------------

// Lamps (only 0 and 1) thin, meters tall.
struct PanelRow {
    std::size_t slot;
    // The row's scale; always includes 0.
    double low, high;
    bool lamp;
    double height;
};

// Where every part goes, and the scales read from the buckets.
struct Layout {
    // Counted from the first bucket up to the first empty one; every part draws only these.
    std::size_t count = 0;  // buckets that hold a frame
    double speedLow = 0.0, speedHigh = 10.0, speedStep = 1.0;
    int maxNotch = 1;
    std::vector<PanelRow> panelRows;
    std::vector<std::size_t> soundRows;
    double speedTop = 0, speedHeight = 150.0, handlesTop = 0, handlesHeight = 90.0, callsTop = 0,
           callsHeight = 48.0;
    double doorsTop = 0, panelTop = 0, soundTop = 0, expectTop = 0, expectHeight = 0;
    double axisY = 0, totalHeight = 0, totalWidth = kLeft + kPlotWidth + 40.0;
};

void scaleSpeedAndNotches(const Chart::State& s, Layout& l) {
    // The speed scale always spans 0 and at least 10, so a standstill still has a scale.
    double maxSpeed = 10.0, minSpeed = 0.0;
    for (std::size_t i = 0; i < l.count; ++i) {
        const Bucket& b = s.buckets[i];
        maxSpeed = std::max(maxSpeed, b.speed.high);
        minSpeed = std::min(minSpeed, b.speed.low);
        // The notch scale is at least 1.
        l.maxNotch = std::max({l.maxNotch, static_cast<int>(b.power.high), static_cast<int>(b.brake.high),
                               static_cast<int>(b.driverPower.high), static_cast<int>(b.driverBrake.high)});
    }
    // Maximum 87 and minimum 0 give a step of 20, a top of 100 and a bottom of 0.
    l.speedStep = niceStep(maxSpeed - minSpeed, 5);
    l.speedHigh = std::ceil(maxSpeed / l.speedStep) * l.speedStep;
    l.speedLow = std::floor(minSpeed / l.speedStep) * l.speedStep;
}

void listRows(const Chart::State& s, Layout& l) {
    for (const auto& [slot, ranges] : s.panel) {
        // Starting at 0 keeps 0 on every meter's scale.
        double low = 0.0, high = 0.0;
        for (std::size_t i = 0; i < l.count; ++i) {
            if (!ranges[i].set) continue;
            low = std::min(low, ranges[i].low);
            high = std::max(high, ranges[i].high);
        }
        // A slot showing a raw reading is always a meter, even if its values stay within 0 and 1.
        const bool lamp = low == 0.0 && high <= 1.0 && !s.rawSource.count(slot);
        if (s.rawSource.count(slot)) {
            const auto raw = static_cast<std::size_t>(s.rawSource.at(slot));
            for (std::size_t i = 0; i < l.count; ++i) {
                // The raw reading widens the row's scale, so the grey line fits with the steps.
                low = std::min(low, s.buckets[i].raw[raw].low);
                high = std::max(high, s.buckets[i].raw[raw].high);
            }
        }
        l.panelRows.push_back({slot, low, high, lamp, lamp ? 18.0 : 52.0});
    }
    for (const auto& [slot, marks] : s.sound) {
        // A slot whose marks are all zero gets no row.
        if (std::any_of(marks.begin(), marks.end(), [](std::uint8_t m) { return m != 0; }))
            l.soundRows.push_back(slot);
    }
}

Layout layOut(const Chart::State& s) {
    Layout l;
    while (l.count < s.buckets.size() && s.buckets[l.count].filled) ++l.count;
    scaleSpeedAndNotches(s, l);
    listRows(s, l);
    double y = 60.0;
    l.speedTop = y;
    y += l.speedHeight + 44.0;
    l.handlesTop = y;
    y += l.handlesHeight + 30.0;
    l.callsTop = y;
    y += l.callsHeight + 26.0;
    l.doorsTop = y;
    // The door row takes room only when door events were seen; drawDoors checks the same flag.
    if (s.doorEvents) y += kRowHeight + 26.0;
    l.panelTop = y;
    // The heights added here match the ones drawPanel steps by.
    for (const PanelRow& row : l.panelRows) y += row.height;
    if (!l.panelRows.empty()) y += 26.0;
    l.soundTop = y;
    y += kRowHeight * static_cast<double>(l.soundRows.size());
    if (!l.soundRows.empty()) y += 26.0;
    l.expectTop = y;
    // Five rows of 14 pixels and a margin of 8, or none without expectations.
    l.expectHeight = s.scenario.expectations.empty() ? 0.0 : 14.0 * kExpectRows + 8.0;
    y += l.expectHeight;
    l.axisY = y + 4.0;
    // Room below the axis for tick labels, the axis title and the legend.
    l.totalHeight = l.axisY + 72.0;
    return l;
}

// ---- The parts ------------------------------------------------------------------------------

void drawHead(Canvas& c, const Chart::State& s, const Layout& l,
              const std::vector<Checker::Result>& results) {
    const Scenario& scenario = s.scenario;
    int failed = 0;
    // An expectation never checked counts as failed, as in drawExpectations.
    for (const Checker::Result& r : results) failed += r.failedAtMs >= 0 || !r.checked;
    c.out
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << fixed(l.totalWidth, 0) << "\" height=\""
        << fixed(l.totalHeight, 0) << "\" viewBox=\"0 0 " << fixed(l.totalWidth, 0) << " "
        << fixed(l.totalHeight, 0) << "\" font-family=\"sans-serif\" font-size=\"11\">\n"
        << "<style>.section{font-weight:bold;font-size:12px}.label{fill:#222}.tick{fill:#555;font-size:10px}"
           ".grid{stroke:#e4e4e4;stroke-width:1}.axis{stroke:#444;stroke-width:1}"
           ".halo{paint-order:stroke;stroke:white;stroke-width:3px;stroke-linejoin:round}</style>\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    // The title, or the plug-ins when the scenario gives none.
    c.text(8, 22,
           clip(shown(scenario.title.empty() ? pluginsShown(scenario) : scenario.title, kMaxShownName), 110),
           "font-size=\"16\" font-weight=\"bold\"");
    // The status line gives the file, the plug-ins, the frame count and the step; a replay's step
    // is described as only mostly kept.
    std::string status = clip(shownName(scenario.file), 60) +
                         (scenario.plugins.size() > 1 ? " - plug-ins " : " - plug-in ") +
                         pluginsShown(scenario) + ", " + std::to_string(s.frames) +
                         (scenario.isReplay() ? " recorded frames, mostly " : " frames of ") +
                         std::to_string(scenario.stepMs) + " ms" + (scenario.isReplay() ? " apart" : "");
    if (!results.empty()) {
        status += failed ? " - " + std::to_string(failed) + " of " + std::to_string(results.size()) +
                               " expectation(s) failed"
                         : " - " + std::to_string(results.size()) + " expectation(s) met";
    }
    // Red when any expectation failed.
    c.text(8, 40, status, failed ? "fill=\"#c00\"" : "class=\"tick\"");
}

// Time grid across every section; at most about ten labelled ticks.
void drawTimeGrid(Canvas& c, const Layout& l) {
    // Steps chosen in seconds: endMs 60000 gives niceStep(60, 10) = 10, so ticks every 10 s from 0
    // to 60.
    const double timeStep = niceStep(c.endMs / 1000.0, 10) * 1000.0;
    // The half millisecond of slack keeps the last tick despite the sums' rounding.
    for (double t = 0.0; t <= c.endMs + 0.5; t += timeStep) {
        const double gx = c.x(t);
        c.line(gx, l.speedTop, gx, l.axisY, "class=\"grid\"");
        c.line(gx, l.axisY, gx, l.axisY + 5, "class=\"axis\"");
        // Tick labels get a decimal only when the step is under a second.
        c.text(gx, l.axisY + 18, fixed(t / 1000.0, timeStep < 1000.0 ? 1 : 0),
               "class=\"tick\" text-anchor=\"middle\"");
    }
    c.line(kLeft, l.axisY, kLeft + kPlotWidth, l.axisY, "class=\"axis\"");
    c.text(kLeft + kPlotWidth / 2, l.axisY + 34, "time (s)", "text-anchor=\"middle\" class=\"label\"");
}

// Speed: the input passed to the plug-in.
void drawSpeed(Canvas& c, const Chart::State& s, const Layout& l) {
    c.section(l.speedTop - 18, "Speed (km/h)");
    // The small slack keeps the top grid line despite the sums' rounding.
    for (double v = l.speedLow; v <= l.speedHigh + 1e-9; v += l.speedStep) {
        const double gy =
            l.speedTop + l.speedHeight - (v - l.speedLow) / (l.speedHigh - l.speedLow) * l.speedHeight;
        c.line(kLeft, gy, kLeft + kPlotWidth, gy, "class=\"grid\"");
        c.text(kLeft - 6, gy + 4, fixed(v, 0), "class=\"tick\" text-anchor=\"end\"");
    }
    c.line(kLeft, l.speedTop, kLeft, l.speedTop + l.speedHeight, "class=\"axis\"");
    const double span = l.speedHigh - l.speedLow;
    auto sy = [&](double v) {
        return fixed(l.speedTop + l.speedHeight - (v - l.speedLow) / span * l.speedHeight, 1);
    };
    c.out << "<path fill=\"none\" stroke=\"#1f5fbf\" stroke-width=\"2\" stroke-linejoin=\"round\" d=\"";
    // Speed is drawn as sloped lines between buckets, unlike the handles' steps.
    bool gap = true;  // before the first finite speed, or after a bucket without one
    for (std::size_t i = 0; i < l.count; ++i) {
        const Range& r = s.buckets[i].speed;
        if (!r.set) {
            gap = true;
            continue;
        }
        const std::string bx = fixed(c.x(s.buckets[i].timeMs), 1);
        // A bucket after a gap starts a new subpath, so a missing speed breaks the line instead of
        // bridging it.
        c.out << (gap ? (i == 0 ? "M" : " M") : " L") << bx << ' ' << sy(r.first);
        gap = false;
        if (r.low < r.high) c.out << " L" << bx << ' ' << sy(r.low) << " L" << bx << ' ' << sy(r.high);
        // A final point only when the bucket's value moved.
        if (r.last != r.first || r.low < r.high) c.out << " L" << bx << ' ' << sy(r.last);
    }
    c.out << "\"/>\n";
}

// Handles: the driver's (thick, light) under the returned ones (thin), so a cut, a shaped notch or
// a latched brake shows as a gap between the two.
void drawHandles(Canvas& c, const Chart::State& s, const Layout& l) {
    c.section(l.handlesTop - 32, "Handles (notch): driver's thick and pale, plug-in's thin");
    // At least 1, so notch labels stay whole numbers: maxNotch 5 gives raw step 1.25, step 2 and a
    // top of 6.
    const double notchStep = std::max(1.0, niceStep(l.maxNotch, 4));
    const double notchHigh = std::ceil(l.maxNotch / notchStep) * notchStep;
    for (double v = 0; v <= notchHigh + 1e-9; v += notchStep) {
        const double gy = l.handlesTop + l.handlesHeight - v / notchHigh * l.handlesHeight;
        c.line(kLeft, gy, kLeft + kPlotWidth, gy, "class=\"grid\"");
        c.text(kLeft - 6, gy + 4, fixed(v, 0), "class=\"tick\" text-anchor=\"end\"");
    }
    c.line(kLeft, l.handlesTop, kLeft, l.handlesTop + l.handlesHeight, "class=\"axis\"");
    // Each line reads its bucket field through a member pointer.
    const struct {
        const char* name;
        Range Bucket::*range;
        const char* style;
        const char* key;  // in the key, where a pale line needs no transparency
    } lines[] = {
        {"driver power", &Bucket::driverPower, "stroke=\"#8fd19a\" stroke-width=\"5\" stroke-opacity=\"0.7\"",
         "stroke=\"#8fd19a\" stroke-width=\"5\""},
        {"driver brake", &Bucket::driverBrake, "stroke=\"#f0a0a0\" stroke-width=\"5\" stroke-opacity=\"0.7\"",
         "stroke=\"#f0a0a0\" stroke-width=\"5\""},
        {"plug-in power", &Bucket::power, "stroke=\"#1d7a2b\" stroke-width=\"1.6\"",
         "stroke=\"#1d7a2b\" stroke-width=\"1.6\""},
        {"plug-in brake", &Bucket::brake, "stroke=\"#c02020\" stroke-width=\"1.6\" stroke-dasharray=\"6 3\"",
         "stroke=\"#c02020\" stroke-width=\"1.6\" stroke-dasharray=\"6 3\""},
    };
    // Drawn in the array's order, so the thin plug-in lines lie on top of the driver's thick ones.
    for (const auto& line : lines) {
        steps(
            c, s.buckets, l.count, [&](std::size_t i) -> const Range& { return s.buckets[i].*line.range; },
            0.0, notchHigh, l.handlesTop, l.handlesHeight, line.style);
    }
    // The key, in the order a reader compares them: each driver's line beside the plug-in's.
    double lx = kLeft + kPlotWidth - 400;
    const double ly = l.handlesTop - 20;
    // Indices 0, 2, 1, 3 put driver power beside plug-in power and driver brake beside plug-in
    // brake.
    for (const std::size_t i : {0u, 2u, 1u, 3u}) {
        c.line(lx, ly - 4, lx + 18, ly - 4, lines[i].key);
        c.text(lx + 22, ly, lines[i].name, "class=\"tick\"");
        lx += 100;
    }
}

// Calls made between frames: a tick each, labels on three rows where they fit.
void drawCalls(Canvas& c, const Chart::State& s, const Layout& l) {
    c.section(l.callsTop - 18, "Calls");
    LabelRows callRows(3);
    for (std::size_t i = 0; i < l.count; ++i) {
        const Bucket& b = s.buckets[i];
        if (b.calls == 0) continue;
        const double cx = c.x(b.timeMs);
        c.line(cx, l.callsTop, cx, l.callsTop + l.callsHeight, "stroke=\"#888\" stroke-width=\"1\"");
        // The first call's text with the count of the others in that bucket.
        std::string label = clip(b.firstCall, 24);
        if (b.calls > 1) label += " +" + std::to_string(b.calls - 1);
        const int row = callRows.place(cx + 3, label);
        // The three label rows are 15 pixels apart.
        if (row >= 0) c.text(cx + 3, l.callsTop + 12.0 + 15.0 * row, label, "class=\"tick halo\"");
    }
    if (callRows.omitted > 0) {
        c.text(kLeft + kPlotWidth, l.callsTop - 6,
               std::to_string(callRows.omitted) + " call label(s) left out for room: see the timeline",
               "class=\"tick\" text-anchor=\"end\"");
    }
}

// The simulator's doors, as DoorOpen and DoorClose report them.
void drawDoors(Canvas& c, const Chart::State& s, const Layout& l) {
    // A run without door events has no door row, matching the layout.
    if (!s.doorEvents) return;
    c.section(l.doorsTop - 18, "Simulator");
    c.rowName(l.doorsTop, "doors open");
    c.line(kLeft, l.doorsTop + kRowHeight, kLeft + kPlotWidth, l.doorsTop + kRowHeight, "class=\"grid\"");
    // A bucket shows doors open if any of its frames had them open.
    bars(
        c, s.buckets, l.count, [&](std::size_t i) { return s.buckets[i].doorsOpen; }, l.doorsTop + 4,
        kRowHeight - 8, "fill=\"#7a7a7a\"");
}

// A panel slot: a lamp as a bar while lit (pale where it changes within a bucket), a meter as steps
// with the reading it shows, if known, as a thin grey line behind.
void drawPanelRow(Canvas& c, const Chart::State& s, const Layout& l, const PanelRow& row, double y) {
    const auto& ranges = s.panel.at(row.slot);
    // A lamp's row has room for one line, a meter's for its range below the name.
    if (row.lamp)
        c.rowName(y, slotName(s.scenario, true, row.slot));
    else
        c.rowName(y, slotName(s.scenario, true, row.slot), fixed(row.low, 0) + " to " + fixed(row.high, 0));
    c.line(kLeft, y + row.height, kLeft + kPlotWidth, y + row.height, "class=\"grid\"");
    if (row.lamp) {
        // Solid where the lamp stayed at one value other than 0 throughout the bucket.
        bars(
            c, s.buckets, l.count,
            [&](std::size_t i) { return ranges[i].high != 0.0 && ranges[i].low == ranges[i].high; }, y + 3,
            kRowHeight - 6, "fill=\"#f0a020\"");
        // Pale where the value changed within the bucket.
        bars(
            c, s.buckets, l.count, [&](std::size_t i) { return ranges[i].low != ranges[i].high; }, y + 3,
            kRowHeight - 6, "fill=\"#f0a020\" fill-opacity=\"0.45\"");
        return;
    }
    // A flat meter gets a scale one unit high.
    const double high = row.high == row.low ? row.low + 1.0 : row.high;
    // The raw reading is drawn first, so the slot's steps lie on top of it.
    if (s.rawSource.count(row.slot)) {
        const auto raw = static_cast<std::size_t>(s.rawSource.at(row.slot));
        steps(
            c, s.buckets, l.count, [&](std::size_t i) -> const Range& { return s.buckets[i].raw[raw]; },
            row.low, high, y + 4, row.height - 8, "stroke=\"#b0b0b0\" stroke-width=\"1\"");
    }
    steps(
        c, s.buckets, l.count, [&](std::size_t i) -> const Range& { return ranges[i]; }, row.low, high, y + 4,
        row.height - 8, "stroke=\"#7a4fbf\" stroke-width=\"1.6\"");
}

void drawPanel(Canvas& c, const Chart::State& s, const Layout& l) {
    if (!l.panelRows.empty())
        c.section(l.panelTop - 18, "Panel slots (lamps lit; meters as steps, raw input grey)");
    // Steps down by each row's height, as layOut summed them.
    double y = l.panelTop;
    for (const PanelRow& row : l.panelRows) {
        drawPanelRow(c, s, l, row, y);
        y += row.height;
    }
}

// Sound slots: a dot for SoundOnce, a square for SoundStop, a bar while SoundLoop holds.
void drawSounds(Canvas& c, const Chart::State& s, const Layout& l) {
    if (!l.soundRows.empty()) c.section(l.soundTop - 18, "Sound slots");
    double y = l.soundTop;
    for (std::size_t slot : l.soundRows) {
        const auto& marks = s.sound.at(slot);
        c.rowName(y, slotName(s.scenario, false, slot));
        c.line(kLeft, y + kRowHeight, kLeft + kPlotWidth, y + kRowHeight, "class=\"grid\"");
        // The loop bars are drawn first, so dots and squares lie on top.
        bars(
            c, s.buckets, l.count, [&](std::size_t i) { return (marks[i] & MarkLoop) != 0; }, y + 6,
            kRowHeight - 12, "fill=\"#5aa0e0\"");
        for (std::size_t i = 0; i < l.count; ++i) {
            const double sx = c.x(s.buckets[i].timeMs);
            if (marks[i] & MarkOnce) c.circle(sx, y + kRowHeight / 2, "fill=\"#b03090\"");
            if (marks[i] & MarkStop) c.rect(sx - 3, y + kRowHeight / 2 - 3, 6, 6, "fill=\"#555\"");
        }
        y += kRowHeight;
    }
}

// Expectations: a green bar over the frames each one checked, or a red mark where it failed, with
// its line number where there is room.
void drawExpectations(Canvas& c, const Chart::State& s, const Layout& l,
                      const std::vector<Checker::Result>& results) {
    const Scenario& scenario = s.scenario;
    if (scenario.expectations.empty()) return;
    c.section(l.expectTop - 14, "Expectations (scenario line)");
    LabelRows rows(kExpectRows);
    // Results are paired with expectations by position.
    for (std::size_t i = 0; i < scenario.expectations.size() && i < results.size(); ++i) {
        const Expectation& e = scenario.expectations[i];
        const Checker::Result& r = results[i];
        // An expectation's range is clamped to the scenario's end, so it cannot draw past the
        // plot.
        const double x1 = c.x(std::min<double>(e.fromMs, c.endMs));
        const double x2 = c.x(std::min<double>(e.toMs, c.endMs));
        const bool bad = r.failedAtMs >= 0 || !r.checked;
        // An expectation that failed is marked at its failure time; one never checked, at the
        // start of its range.
        const double mx = bad && r.failedAtMs >= 0 ? c.x(r.failedAtMs) : x1;
        const std::string label = std::to_string(e.line);
        // A met range takes its whole length on its row; a failure its mark and number.
        const double start = bad ? mx - 5 : x1;
        // A met one reserves its whole bar plus its number; a failure only its cross and number.
        const int row = rows.place(start, label, bad ? 12.0 : x2 - x1 + 14.0);
        // One with no room goes on the last row and gets no number; the count of such ones is
        // shown below.
        const double ry = l.expectTop + 4 + (row < 0 ? kExpectRows - 1 : row) * 14.0;
        if (bad) {
            c.line(mx - 4, ry, mx + 4, ry + 8, "stroke=\"#d00000\" stroke-width=\"2\"");
            c.line(mx - 4, ry + 8, mx + 4, ry, "stroke=\"#d00000\" stroke-width=\"2\"");
        } else {
            // At least 3 pixels wide, so a one-instant range still shows.
            c.rect(x1 - 1.5, ry + 1, std::max(x2 - x1, 0.0) + 3, 6, "fill=\"#2a9d3a\"");
        }
        const double tx = bad ? mx + 6 : x2 + 3;
        if (row >= 0) c.text(tx, ry + 8, label, bad ? "fill=\"#d00000\" font-size=\"10\"" : "class=\"tick\"");
    }
    if (rows.omitted > 0) {
        c.text(kLeft + kPlotWidth, l.expectTop - 4,
               std::to_string(rows.omitted) + " crowded, drawn on the last row without a number",
               "class=\"tick\" text-anchor=\"end\"");
    }
}

void drawLegend(Canvas& c, const Layout& l) {
    // Below the axis title; the items are placed at fixed offsets from the margin.
    const double legendY = l.axisY + 54;
    double lx = kLeft;
    c.circle(lx + 4, legendY - 4, "fill=\"#b03090\"");
    c.text(lx + 12, legendY, "SoundOnce", "class=\"label\"");
    lx += 90;
    c.rect(lx, legendY - 7, 6, 6, "fill=\"#555\"");
    c.text(lx + 12, legendY, "SoundStop", "class=\"label\"");
    lx += 90;
    c.rect(lx, legendY - 8, 20, 6, "fill=\"#5aa0e0\"");
    c.text(lx + 26, legendY, "SoundLoop", "class=\"label\"");
    lx += 95;
    c.rect(lx, legendY - 9, 20, 10, "fill=\"#f0a020\"");
    c.text(lx + 26, legendY, "lamp lit", "class=\"label\"");
    lx += 80;
    c.rect(lx, legendY - 9, 20, 10, "fill=\"#f0a020\" fill-opacity=\"0.45\"");
    c.text(lx + 26, legendY, "lamp changing", "class=\"label\"");
    lx += 110;
    c.rect(lx, legendY - 7, 20, 4, "fill=\"#2a9d3a\"");
    c.text(lx + 26, legendY, "expectation met", "class=\"label\"");
    lx += 120;
    c.line(lx, legendY - 9, lx + 8, legendY - 1, "stroke=\"#d00000\" stroke-width=\"2\"");
    c.line(lx, legendY - 1, lx + 8, legendY - 9, "stroke=\"#d00000\" stroke-width=\"2\"");
    c.text(lx + 14, legendY, "failed", "class=\"label\"");
}

}  // namespace

void drawChart(std::ostream& out, const Chart::State& state, const std::vector<Checker::Result>& results) {
    const Layout layout = layOut(state);
    Canvas c{out};
    // At least 1 ms, so Canvas::x never divides by zero.
    c.endMs = std::max(1.0, static_cast<double>(state.scenario.endMs));
    // The head comes first, as it writes the XML declaration and the opening svg tag that the
    // closing tag below ends.
    drawHead(c, state, layout, results);
    // The grid is drawn before the data, so every line lies on top of it.
    drawTimeGrid(c, layout);
    drawSpeed(c, state, layout);
    drawHandles(c, state, layout);
    drawCalls(c, state, layout);
    drawDoors(c, state, layout);
    drawPanel(c, state, layout);
    drawSounds(c, state, layout);
    drawExpectations(c, state, layout, results);
    drawLegend(c, layout);
    out << "</svg>\n";
}

}  // namespace bench

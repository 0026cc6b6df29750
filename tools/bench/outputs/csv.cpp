// See tools/bench/outputs/csv.h. While the run goes, each frame is appended to a spill file in a
// private temporary folder, compactly: its fixed fields, the slots that changed since the frame
// before, and its calls' text. At the end the header is known (the slots ever written), and the
// spill is read back row by row into the CSV. Memory stays a few kilobytes whatever the length.
#include "tools/bench/outputs/csv.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>

#include "platform/paths.h"
#include "tools/bench/error.h"
#include "tools/bench/numbers_text.h"
#include "tools/bench/outputs/slot_names.h"
#include "tools/bench/process.h"
#include "tools/bench/run/chain_run.h"
#include "tools/host/temp_folder.h"

namespace bench {
namespace {

// One frame's fixed fields in the spill, followed by `changes` SlotChange records and `callBytes`
// bytes of its calls' text. Written and read by this process only, so its layout is the
// compiler's.
struct SpillRow {
    std::int32_t timeMs;
    std::uint32_t changes;
    std::uint32_t callBytes;
    bool hostDoorsOpen;
    frame::VehicleState state;
    frame::Handles handles;
    frame::DriverHandles driver;
};

struct SlotChange {
    std::uint16_t slot;  // 0..255 panel, 256..511 sound
    std::int32_t value;
};

// The first columns, before the slots.
void writeFixedColumns(std::ostream& out, const SpillRow& r) {
    const frame::VehicleState& v = r.state;
    auto f = [](float value) { return fixed(static_cast<double>(value), 3); };
    out << fixed(static_cast<double>(r.timeMs) / 1000.0, 3) << ',' << v.time << ',' << fixed(v.position, 3)
        << ',' << f(v.speed) << ',' << f(v.bcPressure) << ',' << f(v.mrPressure) << ',' << f(v.erPressure)
        << ',' << f(v.bpPressure) << ',' << f(v.sapPressure) << ',' << f(v.current);
    // The handles: the driver's beside the plug-in's, in the CSV's order.
    for (const Output output : {Output::Power, Output::Brake, Output::Reverser, Output::ConstantSpeed}) {
        if (outputWord(output).csvDriver != nullptr) {
            out << ','
                << (output == Output::Power   ? r.driver.power
                    : output == Output::Brake ? r.driver.brake
                                              : r.driver.reverser);
        }
        out << ',' << handleValue(r.handles, output);
    }
    out << ',' << (r.hostDoorsOpen ? 1 : 0);
}

// A scenario of several plug-ins has a last column, the clashes the chain reported, each in the row
// of the frame it first happened in; a scenario of one has none, so its CSV is the same through a
// chain of one as alone.
bool hasClashColumn(const Scenario& scenario) { return scenario.plugins.size() > 1; }

void writeHeader(std::ostream& out, const Scenario& scenario, const std::bitset<frame::kSlotCount>& panel,
                 const std::bitset<frame::kSlotCount>& sound) {
    out << "time_s,clock_ms," << outputWord(Output::Position).csv << ',' << outputWord(Output::Speed).csv
        << ",bc_kpa,mr_kpa,er_kpa,bp_kpa,sap_kpa,current_a";
    for (const Output output : {Output::Power, Output::Brake, Output::Reverser, Output::ConstantSpeed}) {
        const OutputWord& word = outputWord(output);
        if (word.csvDriver != nullptr) out << ',' << word.csvDriver;
        out << ',' << word.csv;
    }
    out << ",host_doors_open";
    for (std::size_t slot = 0; slot < panel.size(); ++slot) {
        if (panel[slot]) out << ',' << columnName(scenario, true, slot);
    }
    for (std::size_t slot = 0; slot < sound.size(); ++slot) {
        if (sound[slot]) out << ',' << columnName(scenario, false, slot);
    }
    out << ",calls" << (hasClashColumn(scenario) ? ",clashes" : "") << "\n";
}

// The clashes' texts by the time of their first frame; one whose frame the bench did not find goes
// into the first row, where its text names the host's clock.
std::multimap<std::int32_t, std::string> clashCells(const Scenario& scenario, const RunEnd& end) {
    std::multimap<std::int32_t, std::string> cells;
    for (const ClashReport& clash : end.clashes)
        cells.emplace(clash.found ? clash.timeMs : std::numeric_limits<std::int32_t>::min(),
                      clashShown(scenario, clash));
    return cells;
}

}  // namespace

struct CsvLog::State {
    explicit State(const Scenario& s) : scenario(s) { sound.fill(frame::SoundKeep); }
    ~State() {
        if (spill != nullptr) std::fclose(spill);
    }
    const Scenario& scenario;
    std::unique_ptr<host::TempFolder> folder;  // made at the first frame; removed with the log
    std::FILE* spill = nullptr;
    int failure = 0;  // the errno of the first failed write of the spill
    std::bitset<frame::kSlotCount> panelWritten;
    std::bitset<frame::kSlotCount> soundWritten;
    std::array<std::int32_t, frame::kSlotCount> panel{};
    std::array<std::int32_t, frame::kSlotCount> sound{};
    std::vector<SlotChange> changes;  // this frame's, reused
    std::string calls;                // this frame's, reused

    void open() {
        try {
            folder = std::make_unique<host::TempFolder>("bench-csv");
        } catch (const std::exception& error) {
            failure = EIO;
            throw BenchError(kBadOutput, std::string("no temporary folder for its frames: ") + error.what());
        }
        errno = 0;
        spill = platform::openFile(platform::utf8Path(folder->path() / "frames.bin"), "w+b");
        if (spill == nullptr) failure = errno != 0 ? errno : EIO;
    }
    void put(const void* data, std::size_t size) {
        if (failure == 0 && size > 0 && std::fwrite(data, 1, size, spill) != size)
            failure = errno != 0 ? errno : EIO;
    }
    bool get(void* data, std::size_t size) { return size == 0 || std::fread(data, 1, size, spill) == size; }
};

CsvLog::CsvLog(const Scenario& scenario) : state_(std::make_unique<State>(scenario)) {}

CsvLog::~CsvLog() = default;

void CsvLog::frame(const FrameRecord& record) {
    State& s = *state_;
    if (s.folder == nullptr) s.open();
    s.changes.clear();
    for (std::size_t slot = 0; slot < record.panel.size(); ++slot) {
        if (record.panel[slot] != s.panel[slot]) {
            s.changes.push_back({static_cast<std::uint16_t>(slot), record.panel[slot]});
            s.panel[slot] = record.panel[slot];
        }
        if (record.sound[slot] != s.sound[slot]) {
            s.changes.push_back({static_cast<std::uint16_t>(slot + frame::kSlotCount), record.sound[slot]});
            s.sound[slot] = record.sound[slot];
        }
    }
    s.panelWritten |= record.panelWritten;
    s.soundWritten |= record.soundWritten;
    s.calls.clear();
    for (const Event* event : record.events) s.calls += (s.calls.empty() ? "" : "; ") + event->text;
    if (record.unlistedEvents > 0) s.calls += "; and " + std::to_string(record.unlistedEvents) + " more";
    SpillRow row{};
    row.timeMs = record.timeMs;
    row.changes = static_cast<std::uint32_t>(s.changes.size());
    row.callBytes = static_cast<std::uint32_t>(s.calls.size());
    row.hostDoorsOpen = record.hostDoorsOpen;
    row.state = record.state;
    row.handles = record.handles;
    row.driver = record.driver;
    s.put(&row, sizeof row);
    s.put(s.changes.data(), s.changes.size() * sizeof(SlotChange));
    s.put(s.calls.data(), s.calls.size());
}

void CsvLog::write(std::ostream& out, const RunEnd& end, const Checker&) { writeRows(out, end); }

void CsvLog::write(std::ostream& out) { writeRows(out, RunEnd{}); }

void CsvLog::writeRows(std::ostream& out, const RunEnd& end) {
    State& s = *state_;
    std::multimap<std::int32_t, std::string> clashes = clashCells(s.scenario, end);
    bool firstRow = true;
    writeHeader(out, s.scenario, s.panelWritten, s.soundWritten);
    if (s.folder == nullptr) return;  // no frame
    if (s.failure == 0 && (std::fflush(s.spill) != 0 || std::fseek(s.spill, 0, SEEK_SET) != 0))
        s.failure = errno != 0 ? errno : EIO;
    if (s.failure != 0) {
        throw BenchError(kBadOutput, std::string(std::strerror(s.failure)) +
                                         " (while keeping its frames in " +
                                         shownName(platform::utf8Path(s.folder->path())) + ")");
    }
    std::array<std::int32_t, frame::kSlotCount> panel{};
    std::array<std::int32_t, frame::kSlotCount> sound{};
    sound.fill(frame::SoundKeep);
    SpillRow row{};
    while (s.get(&row, sizeof row)) {
        for (std::uint32_t i = 0; i < row.changes; ++i) {
            SlotChange c{};
            if (!s.get(&c, sizeof c))
                throw BenchError(kBadOutput, "its frames kept on the disk were cut short");
            if (c.slot < frame::kSlotCount)
                panel[c.slot] = c.value;
            else
                sound[c.slot - frame::kSlotCount] = c.value;
        }
        s.calls.resize(row.callBytes);
        if (!s.get(s.calls.data(), row.callBytes))
            throw BenchError(kBadOutput, "its frames kept on the disk were cut short");
        writeFixedColumns(out, row);
        for (std::size_t slot = 0; slot < panel.size(); ++slot) {
            if (s.panelWritten[slot]) out << ',' << panel[slot];
        }
        for (std::size_t slot = 0; slot < sound.size(); ++slot) {
            if (s.soundWritten[slot]) out << ',' << sound[slot];
        }
        out << ",\"" << s.calls << '"';
        if (hasClashColumn(s.scenario)) {
            // Each clash in the first row of its frame's time; one without a frame in the first row.
            std::string cell;
            for (const std::int32_t time : {std::numeric_limits<std::int32_t>::min(), row.timeMs}) {
                if (time == std::numeric_limits<std::int32_t>::min() && !firstRow) continue;
                const auto [from, to] = clashes.equal_range(time);
                for (auto at = from; at != to; ++at) cell += (cell.empty() ? "" : "; ") + at->second;
                clashes.erase(from, to);
            }
            out << ",\"" << cell << '"';
        }
        out << "\n";
        firstRow = false;
    }
}

std::unique_ptr<FrameOutput> makeCsv(const RunInfo& run) { return std::make_unique<CsvLog>(run.scenario); }

void writeCsv(std::ostream& out, const Scenario& scenario, const Recording& recording) {
    CsvLog log(scenario);
    for (const FrameRecord& record : recording.frames) log.frame(record);
    log.write(out);
}

}  // namespace bench

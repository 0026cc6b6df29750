// Records a scenario's run through the recorder, at a pace its writer keeps up with, for the replay
// benchmark (tools/perf/replay_throughput.sh): bench --record drives the recorder as fast as it can,
// and a run of a million frames fills the recorder's buffer and loses records. Not a test.
//   build/native/bin/make_recording SCENARIO RECORDING
#include <chrono>
#include <filesystem>
#include <iostream>
#include <thread>

#include "tools/bench/error.h"
#include "tools/bench/parse/sources.h"
#include "tools/bench/run/private_run.h"
#include "tools/host/temp_folder.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_recording SCENARIO RECORDING\n";
        return 2;
    }
    try {
        const bench::Prepared prepared = bench::prepare({argv[1], argv[1]}, "", false, std::cerr);
        bench::InFront front;
        // Written every second: the bench makes frames far faster than a simulator, and what ten
        // seconds of them come to is a long write, during which the recorder's ring would fill.
        front.library = std::string(ATS_BIN) + "/Recorder" + ATS_PLUGIN_SUFFIX;
        front.ini = "[Recorder]\r\nPlugin=" + fs::path(prepared.library).filename().string() +
                    "\r\nRecording=recording.scn\r\nWriteEvery=1\r\n";
        bool copied = false;
        const fs::path out = fs::absolute(argv[2]);  // the run works in the private folder
        front.collect = [&](const fs::path& folder) {
            std::error_code failed;
            fs::copy_file(folder / "recording.scn", out, fs::copy_options::overwrite_existing, failed);
            copied = !failed;
        };
        bench::RunHooks hooks;
        // The recorder's writer empties its buffer every few tens of milliseconds: a pause after
        // every thousand frames lets it keep up.
        hooks.tick = [](std::int64_t done, std::int64_t) {
            if (done % 1024 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        };
        bench::runPrivately(
            prepared.scenario, prepared.library, prepared.chained, [](const bench::FrameRecord&) {}, hooks,
            &front);
        if (!copied) {
            std::cerr << "make_recording: the recorder wrote no recording\n";
            return 1;
        }
        const bench::ParseResult written = bench::readSource({argv[2], argv[2]});
        std::cout << argv[2] << ": " << written.scenario.recording.frames << " frames, "
                  << written.scenario.recording.lost << " record(s) lost\n";
        return written.scenario.recording.lost == 0 ? 0 : 1;
    } catch (const bench::BenchError& error) {
        for (const std::string& line : bench::printed(error)) std::cerr << line << "\n";
        return error.status();
    }
}

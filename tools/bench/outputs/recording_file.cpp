// The recording --record asks for (the --record row of outputs/registry.cpp): the scenario runs
// with the recorder in front of its plug-in, in the private folder, as the simulator would run it
// (the recorder's INI file written by the bench, the scenario's INI lines the plug-in's own); the
// recording it writes there is taken before the folder goes and written to the file whole, with
// what the recorder lost said in the run's summary.
#include <cstdio>
#include <filesystem>
#include <memory>

#include "platform/paths.h"
#include "tools/bench/error.h"
#include "tools/bench/outputs/output.h"
#include "tools/bench/parse/sources.h"
#include "tools/bench/process.h"
#include "tools/host/temp_folder.h"

namespace fs = std::filesystem;

namespace bench {
namespace {

// The recording's name in the private folder, where nothing else is.
constexpr const char* kRecordingName = "recording.scn";
// The end of the recorder's log shown when it wrote no recording.
constexpr std::size_t kLogLines = 5;

// The last lines of the recorder's log, each shown as text from a file is.
std::string logTail(const std::string& log) {
    std::string text;
    if (!host::readFile(log, &text)) return {};
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(shown(line, kMaxShownName));
        start = end + 1;
    }
    std::string tail;
    for (std::size_t i = lines.size() > kLogLines ? lines.size() - kLogLines : 0; i < lines.size(); ++i)
        tail += "\n  " + lines[i];
    return tail;
}

class RecordingFile : public FrameOutput {
public:
    explicit RecordingFile(const RunInfo& run) {
        front_.library = libraryBesideProgram(BENCH_RECORDER);
        // The recorder's settings (docs/recorder.md): the plug-in beside it, the recording beside it.
        front_.ini =
            "[Recorder]\r\nPlugin=" + platform::utf8Path(platform::filePath(run.library).filename()) +
            "\r\nRecording=" + kRecordingName + "\r\n";
        front_.collect = [this](const fs::path& folder) { collect(folder); };
    }

    void frame(const FrameRecord&) override {}
    const InFront* inFront() const override { return &front_; }
    std::string incomplete() const override { return note_; }

    void write(std::ostream& out, const RunEnd&, const Checker&) override {
        if (!kept_)
            throw BenchError(kBadOutput, "the recorder wrote no recording; the end of its log:" + log_);
        const std::string path = kept_->file(kRecordingName);
        describe(path);
        std::FILE* in = platform::openFile(path, "rb");
        if (in == nullptr) throw BenchError(kBadOutput, "the recording the recorder wrote cannot be read");
        const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(in, std::fclose);
        std::vector<char> piece(std::size_t{1} << 16);
        std::size_t got = 0;
        while ((got = std::fread(piece.data(), 1, piece.size(), in)) > 0) {
            out.write(piece.data(), static_cast<std::streamsize>(got));
            checkInterrupted();
        }
        if (std::ferror(in)) throw BenchError(kBadOutput, "the recording the recorder wrote cannot be read");
    }

private:
    // Takes the recording, and the recorder's log, out of the private folder before it goes.
    void collect(const fs::path& folder) {
        const fs::path recording = folder / kRecordingName;
        std::error_code failed;
        if (fs::is_regular_file(recording, failed)) {
            kept_ = std::make_unique<host::TempFolder>("bench-recording");
            const fs::path to = kept_->path() / kRecordingName;
            fs::rename(recording, to, failed);
            if (failed) fs::copy_file(recording, to, failed);  // another file system: copied
            if (failed) kept_.reset();
        }
        log_ = logTail(platform::utf8Path(folder / platform::filePath(front_.library).stem()) + ".log");
    }

    // Reads the recording back, as a replay would, for what it says of the records the recorder
    // lost: the bench drives it far faster than a simulator, faster than its writer may keep up.
    void describe(const std::string& path) {
        const ParseResult read = readSource({"the recording", path});
        const RecordingInfo& info = read.scenario.recording;
        if (!read.errors.empty()) {
            note_ = "the recording does not read back as one: " + read.errors.front();
        } else if (info.lost > 0) {
            note_ =
                "the recorder lost " + std::to_string(info.lost) +
                " record(s), as the bench drove it faster than it could write them: the recording differs "
                "from the first loss on";
        } else if (info.version >= 2 && info.endedLine == 0) {
            note_ = "the recording has no end";
        }
    }

    InFront front_;
    std::unique_ptr<host::TempFolder> kept_;
    std::string log_;
    std::string note_;
};

}  // namespace

std::unique_ptr<FrameOutput> makeRecording(const RunInfo& run) {
    return std::make_unique<RecordingFile>(run);
}

}  // namespace bench

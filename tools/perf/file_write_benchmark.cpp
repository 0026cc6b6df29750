// What a file replace costs through the platform's FileReplace: a settings file saved whole, and a
// long output (a CSV of many short lines) streamed in pieces, beside the same stream through the C
// library's buffered stdio with the same steps (sync, close, rename). Speed is measured here, never
// asserted in tests.
//   build/native/bin/file_write_benchmark
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/file_write.h"
#include "tools/host/temp_folder.h"

namespace {

constexpr std::size_t kStreamBytes = std::size_t{64} << 20;

void settingsFileWhole(benchmark::State& run) {
    host::TempFolder folder("perf-write");
    const std::string target = folder.file("Quinsora.ini");
    const std::string text(300, 'k');
    for (auto _ : run) {
        if (!platform::replaceFile(target, text, platform::NonFileTarget::Refuse))
            run.SkipWithError("failed");
    }
}

void streamedThroughFileReplace(benchmark::State& run) {
    host::TempFolder folder("perf-write");
    const std::string target = folder.file("out.csv");
    const std::string piece(static_cast<std::size_t>(run.range(0)), 'c');
    for (auto _ : run) {
        platform::FileReplace file(target, platform::NonFileTarget::WriteInto);
        for (std::size_t done = 0; done < kStreamBytes; done += piece.size()) file.write(piece);
        if (!file.commit()) run.SkipWithError(file.error().c_str());
    }
    run.SetBytesProcessed(run.iterations() * static_cast<std::int64_t>(kStreamBytes));
}

void streamedThroughStdio(benchmark::State& run) {
    host::TempFolder folder("perf-write");
    const std::string target = folder.file("out.csv");
    const std::string temp = folder.file(".out.csv.tmp");
    const std::string piece(static_cast<std::size_t>(run.range(0)), 'c');
    for (auto _ : run) {
        std::FILE* file = std::fopen(temp.c_str(), "wb");
        for (std::size_t done = 0; done < kStreamBytes; done += piece.size())
            std::fwrite(piece.data(), 1, piece.size(), file);
        const bool ok = std::fflush(file) == 0 && ::fsync(fileno(file)) == 0;
        if (std::fclose(file) != 0 || !ok || std::rename(temp.c_str(), target.c_str()) != 0)
            run.SkipWithError("failed");
    }
    run.SetBytesProcessed(run.iterations() * static_cast<std::int64_t>(kStreamBytes));
}

}  // namespace

BENCHMARK(settingsFileWhole)->Unit(benchmark::kMicrosecond);
BENCHMARK(streamedThroughFileReplace)->Arg(16)->Arg(200)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(streamedThroughStdio)->Arg(16)->Arg(200)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

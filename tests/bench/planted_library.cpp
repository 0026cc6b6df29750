// A library that does its work as soon as it is loaded, before any entry point is called: it writes
// the file that the environment variable BENCH_PLANTED_MARK names. The confinement test plants it
// outside the bench's private folder and checks that no scenario makes the bench load it.
#include <cstdio>
#include <cstdlib>

namespace {

struct Planted {
    Planted() {
        const char* mark = std::getenv("BENCH_PLANTED_MARK");
        if (mark == nullptr) return;
        if (std::FILE* file = std::fopen(mark, "w")) {
            std::fputs("the planted library was loaded\n", file);
            std::fclose(file);
        }
    }
};
const Planted planted;

}  // namespace

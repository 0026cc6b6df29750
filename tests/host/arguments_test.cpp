// The program's arguments as UTF-8 (host::programArguments): started by ctest with arguments in
// scripts outside the 8-bit code page and with blanks and quotes inside them, the program must get
// each whole. A plain program, not a Google Test one: Google Test's main takes the arguments first.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/host/plugin_library.h"

int main(int argc, char** argv) {
    // As tests/host/CMakeLists.txt passes them (this source is UTF-8).
    const std::vector<std::string> expected = {"Οχήματα", "車両 運転台", "plain", "with \"quotes\""};
    const std::vector<std::string> arguments = host::programArguments(argc, argv);
    int failures = 0;
    if (arguments.size() != expected.size() + 1) {
        std::fprintf(stderr, "FAIL: %zu arguments, expected %zu\n", arguments.size() - 1, expected.size());
        return 1;
    }
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (arguments[i + 1] == expected[i]) continue;
        std::fprintf(stderr, "FAIL: argument %zu is \"%s\", expected \"%s\"\n", i + 1,
                     arguments[i + 1].c_str(), expected[i].c_str());
        ++failures;
    }
    if (failures == 0) std::printf("ok   %zu arguments whole\n", expected.size());
    return failures == 0 ? 0 : 1;
}

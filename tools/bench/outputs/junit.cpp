// The JUnit XML report of every scenario run (the --junit row of outputs/registry.cpp): one
// testcase per scenario, a failure for failed expectations, an error for a scenario or library
// that could not be run.
#include <cstdio>
#include <filesystem>

#include "platform/paths.h"
#include "tools/bench/error.h"
#include "tools/bench/outputs/output.h"

namespace bench {
namespace {

std::string xmlEscaped(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            default:
                // XML 1.0 has no place for other control characters.
                escaped += static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t' ? '?' : c;
        }
    }
    return escaped;
}

void writeCase(std::ostream& out, const Outcome& o) {
    char time[32];
    std::snprintf(time, sizeof time, "%.3f", o.seconds);
    const std::string stem = platform::utf8Path(platform::filePath(o.name).stem());
    out << "    <testcase classname=\"bench\" name=\"" << xmlEscaped(shownName(stem)) << "\" file=\""
        << xmlEscaped(shownName(o.name)) << "\" time=\"" << time << "\"";
    if (o.status == kPassed) {
        out << "/>\n";
        return;
    }
    std::string body;
    for (const std::string& m : o.messages) body += m + "\n";
    // A replay of an incomplete recording matched what it holds, but not a whole session: a failure
    // of the scenario, not an error of the run.
    const char* element = o.status == kFailed || o.status == kIncomplete ? "failure" : "error";
    out << ">\n      <" << element << " message=\"" << xmlEscaped(o.summary) << "\">" << xmlEscaped(body)
        << "</" << element << ">\n    </testcase>\n";
}

}  // namespace

void writeJunit(std::ostream& out, const std::vector<Outcome>& outcomes) {
    int failures = 0, errors = 0;
    double seconds = 0.0;
    for (const Outcome& o : outcomes) {
        failures += o.status == kFailed || o.status == kIncomplete;
        errors += o.status != kFailed && o.status != kIncomplete && o.status != kPassed;
        seconds += o.seconds;
    }
    char time[32];
    std::snprintf(time, sizeof time, "%.3f", seconds);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<testsuites name=\"bench\" tests=\"" << outcomes.size() << "\" failures=\"" << failures
        << "\" errors=\"" << errors << "\" time=\"" << time << "\">\n"
        << "  <testsuite name=\"bench\" tests=\"" << outcomes.size() << "\" failures=\"" << failures
        << "\" errors=\"" << errors << "\" skipped=\"0\" time=\"" << time << "\">\n";
    for (const Outcome& o : outcomes) writeCase(out, o);
    out << "  </testsuite>\n</testsuites>\n";
}

}  // namespace bench

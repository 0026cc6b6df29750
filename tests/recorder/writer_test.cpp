// The recording's writer on its own: a session whose writes keep failing holds what waits for them
// only up to a bound, then gives up and says so, instead of growing the simulator's memory.
#include "recorder/writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recorder/records.h"
#include "tools/host/temp_folder.h"

namespace {

std::vector<std::string> logged;
void keep(const std::string& line) { logged.push_back(line); }

void pushCalls(recorder::ByteRing& ring, int count) {
    recorder::CallRecord call{};
    call.call = recorder::Call::Load;
    for (int i = 0; i < count; ++i) ASSERT_TRUE(ring.push(&call, sizeof call));
}

bool saidOnce(const std::string& part) {
    int count = 0;
    for (const std::string& line : logged) count += line.find(part) != std::string::npos;
    return count == 1;
}

TEST(Writer, WritesThatKeepFailingHoldAtMostTheBoundThenGiveUp) {
    logged.clear();
    host::TempFolder folder("writer");
    // A folder that does not exist: every write fails.
    const std::string path = folder.file("missing/run.scn");
    recorder::ByteRing ring(1 << 16);
    recorder::Writer writer(ring, {}, path, 3600, keep, 1000);
    pushCalls(ring, 10);
    recorder::Writer::tick(&writer);  // the first write, which fails
    ASSERT_TRUE(saidOnce("cannot write " + path)) << logged.size();
    pushCalls(ring, 50);  // "call Load" fifty times: under the bound
    recorder::Writer::tick(&writer);
    EXPECT_FALSE(saidOnce("waited for writes that kept failing"));
    pushCalls(ring, 100);  // past it
    recorder::Writer::tick(&writer);
    EXPECT_TRUE(
        saidOnce("more than 1000 bytes of the recording waited for writes that kept failing; nothing more is "
                 "written to it"));
    writer.finish(0);
    EXPECT_TRUE(saidOnce("but cannot write " + path + ": it was given up before")) << logged.back();
}

}  // namespace

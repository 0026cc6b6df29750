// The recording's writer on its own, its timer's calls made by the test: records lost while the ring
// is full are said where they were lost and, when still pending at the end, just before the closing
// statement, with the totals; a write that failed goes with the next one, whole; a file that is no
// recording is never written over.
#include "recorder/writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "recorder/queue.h"
#include "tools/host/temp_folder.h"

namespace {

using recorder::Writer;

std::vector<std::string> logged;
void logLine(const std::string& line) { logged.push_back(line); }

bool loggedWith(const std::string& text) {
    for (const std::string& line : logged)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

recorder::RecordingHeader header() {
    recorder::RecordingHeader h;
    h.plugin = "Vesk";
    h.pluginPath = "/sim/Vesk.so";
    h.started = "2026-12-11 14:30:05";
    return h;
}

// A frame record without keys or slots.
struct Frame {
    recorder::FrameHead head{};
};

std::string readText(const std::string& path) {
    std::string text;
    host::readFile(path, &text);
    return text;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        out.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return out;
}

class WriterTest : public testing::Test {
protected:
    void SetUp() override { logged.clear(); }
    host::TempFolder folder_{"writer"};
};

TEST_F(WriterTest, LossesAreSaidWhereTheyHappenAndThosePendingAtTheEndBeforeTheTotals) {
    recorder::RecordQueue queue(4096);
    const std::string path = folder_.file("run.scn");
    Writer writer(queue.ring(), header(), path, 10, logLine);
    Frame frame;
    frame.head.kind = recorder::RecordKind::Frame;
    int pushed = 0;
    const auto pushFrames = [&](int count) {
        for (int i = 0; i < count; ++i, ++pushed) {
            frame.head.state.time = pushed * 16;
            queue.push(&frame.head, sizeof frame.head);
        }
    };
    pushFrames(100);  // far more than the ring holds
    ASSERT_GT(queue.pendingLost(), 0u);
    Writer::tick(&writer);  // drains and writes: the losses so far are pending still
    pushFrames(5);          // the count goes in first, then these
    pushFrames(100);
    const recorder::CallRecord dispose{recorder::RecordKind::Call, frame::Call::Dispose, {}};
    queue.push(&dispose, sizeof dispose);
    ++pushed;
    ASSERT_GT(queue.pendingLost(), 0u) << "Dispose itself is lost";
    writer.finish(queue.pendingLost());

    const std::vector<std::string> all = lines(readText(path));
    std::uint64_t frames = 0, lost = 0, calls = 0;
    std::vector<std::size_t> lostAt;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].rfind("frame ", 0) == 0) ++frames;
        if (all[i].rfind("call ", 0) == 0) ++calls;
        if (all[i].rfind("lost ", 0) == 0) {
            lost += std::stoull(all[i].substr(5));
            lostAt.push_back(i);
        }
    }
    EXPECT_EQ(frames + calls + lost, static_cast<std::uint64_t>(pushed));
    ASSERT_EQ(lostAt.size(), 2u);
    EXPECT_EQ(lostAt.back(), all.size() - 2) << "the losses pending at the end come just before it";
    const std::string ended = "ended frames=" + std::to_string(frames) + " lost=" + std::to_string(lost);
    EXPECT_EQ(all.back(), ended);
    EXPECT_TRUE(loggedWith("the session ended: " + std::to_string(frames) + " frame(s), " +
                           std::to_string(lost) + " record(s) lost, recorded into " + path));
}

// A write that fails (here: no folder yet) is said once, and what it held goes with the next write,
// which makes the file whole.
TEST_F(WriterTest, WhatAFailedWriteHeldGoesWithTheNext) {
    recorder::RecordQueue queue(1 << 16);
    const std::string path = folder_.file("later/run.scn");
    Writer writer(queue.ring(), header(), path, 10, logLine);
    Frame frame;
    frame.head.kind = recorder::RecordKind::Frame;
    queue.push(&frame.head, sizeof frame.head);
    Writer::tick(&writer);
    EXPECT_TRUE(loggedWith("cannot write " + path + ": ")) << testing::PrintToString(logged);
    EXPECT_TRUE(loggedWith("; tried again every 10 s"));
    std::filesystem::create_directory(folder_.path() / "later");
    frame.head.state.time = 16;
    queue.push(&frame.head, sizeof frame.head);
    writer.finish(0);
    const std::string text = readText(path);
    EXPECT_EQ(text.rfind("# A recording of /sim/Vesk.so", 0), 0u) << text;
    EXPECT_NE(text.find("frame 0ms"), std::string::npos);
    EXPECT_NE(text.find("frame 16ms"), std::string::npos);
    EXPECT_EQ(lines(text).back(), "ended frames=2 lost=0");
}

// A file put at the recording's name after the session began, which is no recording, is the user's:
// it is never written over, and the log says so.
TEST_F(WriterTest, AFileThatIsNoRecordingIsNeverWrittenOver) {
    recorder::RecordQueue queue(1 << 16);
    const std::string path = folder_.file("run.scn");
    ASSERT_TRUE(host::writeFile(path, "my notes\n"));
    Writer writer(queue.ring(), header(), path, 10, logLine);
    Writer::tick(&writer);
    writer.finish(0);
    EXPECT_EQ(readText(path), "my notes\n");
    EXPECT_TRUE(loggedWith("is not a recording")) << testing::PrintToString(logged);
    EXPECT_TRUE(loggedWith("nothing more is written to it"));
    EXPECT_TRUE(loggedWith("the session ended (0 frame(s), 0 record(s) lost), but cannot write " + path));
}

}  // namespace

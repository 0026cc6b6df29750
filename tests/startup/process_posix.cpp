// See tests/startup/process.h: Linux.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "startup/process.h"

namespace startup_test {

// Linux tells libraries nothing about threads, so startAndEndThread has nothing to do, and plug-in
// notices arrive as lines on standard error for NoticeCapture to collect.
const bool kThreadNotifications = false;
const bool kNoticeOnStandardError = true;

void startAndEndThread() {}

std::string longPathForm(const std::string& path) { return path; }

void setFolderWritable(const std::string& folder, bool writable) {
    // 0555 removes the write bit for every class of user and keeps read and search, while 0755
    // restores write for the owner only; the result of chmod is not checked.
    chmod(folder.c_str(), writable ? 0755 : 0555);
}

NoticeCapture::NoticeCapture() { testing::internal::CaptureStderr(); }

// Ending the current capture here throws away whatever was written after the last take.
NoticeCapture::~NoticeCapture() { testing::internal::GetCapturedStderr(); }

std::vector<std::string> NoticeCapture::take() {
    const std::string text = testing::internal::GetCapturedStderr();
    // Capture restarts at once, so output written between two takes is still caught.
    testing::internal::CaptureStderr();
    std::vector<std::string> lines;
    // Each newline ends a line: "a\n\nb\n" gives "a", "" and "b", keeping the empty middle line
    // but adding none after the final newline, while empty text gives no lines.
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

}  // namespace startup_test

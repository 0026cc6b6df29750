// The profile services, the existence test and the file stamps on settings files in folders named in
// other scripts and at long paths, service by service: each reaches the named file with the same
// bytes as anywhere else, or, where the system cannot reach a path that long, fails and touches no
// other file. Runs on Linux and, under Wine, against the Windows services.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/file_stamp.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "profile/profile_files.h"

namespace {

namespace fs = std::filesystem;
using profile_test::readBytes;
using profile_test::TempDir;

struct FolderRow {
    const char* name;
    std::vector<std::string> parts;  // the folders below a fresh temporary folder (UTF-8)
};

void PrintTo(const FolderRow& row, std::ostream* out) { *out << row.name; }

std::vector<std::string> repeated(std::size_t count, const std::string& part) {
    return std::vector<std::string>(count, part);
}

// This source, and so each of its strings, is UTF-8.
std::vector<FolderRow> reachableRows() {
    std::vector<std::string> longParts{"Ρυθμίσεις"};
    for (const std::string& part : repeated(5, std::string(60, 'p'))) longParts.push_back(part);
    return {
        {"Greek", {"Ρυθμίσεις οχήματος"}},
        {"Japanese", {"設定", "ファイル"}},
        {"LongerThan260", longParts},
    };
}

class InAnyFolder : public testing::TestWithParam<FolderRow> {
protected:
    void SetUp() override {
        fs::path folder = root_.path();
        for (const std::string& part : GetParam().parts) folder /= platform::filePath(part);
        fs::create_directories(folder);
        file_ = platform::utf8Path(folder / "settings.ini");
    }

    TempDir root_{"ats-paths"};
    std::string file_;
};

TEST_P(InAnyFolder, ServicesReachTheFile) {
    const char* path = file_.c_str();
    EXPECT_FALSE(platform::fileExists(path));
    EXPECT_FALSE(platform::fileStamp(path));
    EXPECT_EQ(platform::profileInt("S", "n", -77, path), -77) << "a missing file gives the fallback";

    // A value with bytes of the 8-bit code page, and a padded key, as the plug-ins write them.
    ASSERT_TRUE(platform::writeProfileString("S", "k", "\xE4\x80 1", path));
    EXPECT_EQ(readBytes(file_), "[S]\r\nk=\xE4\x80 1\r\n") << "the bytes of a file created anywhere";
    ASSERT_TRUE(platform::writeProfileString("S", "UpDateTime       ", "250", path));
    EXPECT_TRUE(platform::fileExists(path));
    char out[256];
    EXPECT_EQ(platform::profileString("S", "k", "", out, sizeof out, path), 4u);
    EXPECT_EQ(std::string(out), "\xE4\x80 1");
    EXPECT_EQ(platform::profileInt("S", "UpDateTime", -77, path), 250);

    fs::last_write_time(platform::filePath(file_), fs::file_time_type::clock::now() - std::chrono::hours(1));
    const auto stamp = platform::fileStamp(path);
    ASSERT_TRUE(stamp) << "a settled file has a stamp";
    EXPECT_EQ(stamp->size, fs::file_size(platform::filePath(file_)));
}

// The C runtime's files, for the programs that write theirs there (recordings, logs).
TEST_P(InAnyFolder, FileOpensThere) {
    EXPECT_EQ(platform::openFile(file_, "rb"), nullptr) << "missing";
    std::FILE* file = platform::openFile(file_, "wb");
    ASSERT_NE(file, nullptr);
    EXPECT_GE(std::fputs("[S]\r\nk=1\r\n", file), 0);
    EXPECT_EQ(std::fclose(file), 0);
    EXPECT_EQ(readBytes(file_), "[S]\r\nk=1\r\n") << "written in binary mode, bytes as given";
}

// A value in a plain file: Windows takes its bytes in the 8-bit code page (1252 on the Windows
// lanes, where 0xFC is "ü"); Linux has none and takes them as they are.
#ifdef _WIN32
const std::string kPlainValueAsText = "Z\xC3\xBCge";
#else
const std::string kPlainValueAsText = "Z\xFCge";
#endif

// A settings value that names a file, read as UTF-8: from a file saved as UTF-8 with a byte-order
// mark it may name a folder in any script; a missing key gives the fallback as it is.
TEST_P(InAnyFolder, ValueNamingAFileIsReadAsUtf8) {
    profile_test::writeBytes(file_, "\xEF\xBB\xBF[Recorder]\r\nPlugin=車両\\Οχήματα.dll\r\n");
    EXPECT_EQ(platform::profileUtf8("Recorder", "Plugin", "", file_.c_str()), "車両\\Οχήματα.dll");
    EXPECT_EQ(platform::profileUtf8("Recorder", "Recording", "Ρυθμίσεις", file_.c_str()), "Ρυθμίσεις");
    profile_test::writeBytes(file_, "[Recorder]\r\nPlugin=Z\xFCge\r\n");
    EXPECT_EQ(platform::profileUtf8("Recorder", "Plugin", "", file_.c_str()), kPlainValueAsText);
    const std::string longValue(1000, 'v');
    profile_test::writeBytes(file_, "[Recorder]\r\nPlugin=" + longValue + "\r\n");
    EXPECT_EQ(platform::profileUtf8("Recorder", "Plugin", "", file_.c_str()), longValue)
        << "whole, not cut at 255";
}

INSTANTIATE_TEST_SUITE_P(Folders, InAnyFolder, testing::ValuesIn(reachableRows()),
                         [](const testing::TestParamInfo<FolderRow>& param) {
                             return std::string(param.param.name);
                         });

// A path so long that not even the short names of its folders bring it within Windows' classic
// limit, where the profile services would read and write a file of some other name: a write either
// reaches the named file (Linux) or fails, and nothing appears anywhere else, neither beside the
// file nor in the current folder.
TEST(BeyondAnyFolder, AWriteReachesTheFileOrFailsWithoutTouchingAnother) {
    TempDir root("ats-paths");
    TempDir current("ats-paths-cwd");
    fs::path folder = root.path();
    for (const std::string& part : repeated(25, std::string(60, 'q'))) folder /= part;
    fs::create_directories(folder);
    const std::string file = platform::utf8Path(folder / "settings.ini");
    const fs::path previous = fs::current_path();
    fs::current_path(current.path());

    const bool written = platform::writeProfileString("S", "k", "1", file.c_str());
    const std::int32_t read = platform::profileInt("S", "k", -77, file.c_str());
    char out[16];
    platform::profileString("S", "k", "fallback", out, sizeof out, file.c_str());
    fs::current_path(previous);

    if (written) {
        EXPECT_EQ(readBytes(file), "[S]\r\nk=1\r\n");
        EXPECT_EQ(read, 1);
        EXPECT_EQ(std::string(out), "1");
    } else {
        EXPECT_EQ(read, -77);
        EXPECT_EQ(std::string(out), "fallback");
    }
    EXPECT_EQ(host::filesBelow(platform::utf8Path(root.path())).size(), written ? 1u : 0u);
    EXPECT_TRUE(host::filesBelow(platform::utf8Path(current.path())).empty())
        << "nothing in the current folder";
}

}  // namespace

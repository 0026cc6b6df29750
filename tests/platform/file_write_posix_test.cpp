// What the POSIX side of the file replace and append promises beyond the portable cases: through the
// fault seam (tests/profile/failing_file_io.h) a streamed replace that fails at any step keeps the
// old file and says why; links, permission bits, named pipes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/file_write.h"
#include "profile/failing_file_io.h"
#include "profile/profile_files.h"
#include "tools/host/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using failing_file_io::Call;
using platform::FileReplace;
using platform::NonFileTarget;
using profile_test::readBytes;

struct FaultRow {
    const char* name;
    Call call;
    int error;
};

void PrintTo(const FaultRow& row, std::ostream* out) { *out << row.name; }

const FaultRow kFaultRows[] = {
    {"OpenFails", Call::Open, EACCES}, {"WriteFails", Call::Write, ENOSPC},  {"SyncFails", Call::Sync, EIO},
    {"CloseFails", Call::Close, EIO},  {"RenameFails", Call::Rename, EXDEV},
};

class FailedReplace : public testing::TestWithParam<FaultRow> {
protected:
    void TearDown() override { failing_file_io::disarm(); }
};

// A long stream (a CSV of many lines) failing at each call of the kind in turn: the write reports
// the system's reason and keeps the old file, or, once the failing call comes after the new file is
// in place (the folder's sync), the new file stands.
TEST_P(FailedReplace, StreamKeepsTheOldFileAndSaysWhy) {
    const FaultRow& row = GetParam();
    const std::string line = "12.345,6,7,8,-9\n";
    for (int nth = 1;; ++nth) {
        SCOPED_TRACE("call " + std::to_string(nth));
        host::TempFolder folder("file-write");
        const std::string target = folder.file("out.csv");
        ASSERT_TRUE(host::writeFile(target, "old"));
        failing_file_io::failAt(row.call, nth, row.error);
        FileReplace file(target, NonFileTarget::Refuse);
        for (int i = 0; i < 20000; ++i) file.write(line);
        const bool committed = file.commit();
        failing_file_io::disarm();
        if (committed) {
            EXPECT_FALSE(failing_file_io::firedOnNewContents()) << "a lost step was passed over";
            EXPECT_EQ(readBytes(target)->size(), 20000 * line.size());
        } else {
            EXPECT_TRUE(failing_file_io::fired());
            EXPECT_NE(file.error().find(std::strerror(row.error)), std::string::npos) << file.error();
            EXPECT_EQ(readBytes(target), "old");
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1)
            << "a temporary file was left";
        if (!failing_file_io::fired()) break;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryCall, FailedReplace, testing::ValuesIn(kFaultRows),
                         [](const testing::TestParamInfo<FaultRow>& row) { return row.param.name; });

// An addition that fails part way (a full disk after some bytes, a failed sync) is cut off again:
// the file ends with its last whole addition, and the next addition follows it, so a torn piece is
// never left in the middle of the file.
TEST(PosixGrowingFile, AFailedAdditionIsCutBackAndTheNextFollowsTheLastWholeOne) {
    struct Row {
        const char* name;
        Call call;
        int nth;  // writes move half of what is asked at a time: the third comes after some bytes
        int error;
    };
    const Row rows[] = {{"WriteFailsPartWay", Call::Write, 3, ENOSPC}, {"SyncFails", Call::Sync, 1, EIO}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        host::TempFolder folder("file-write");
        const std::string target = folder.file("run.scn");
        platform::GrowingFile grown;
        ASSERT_TRUE(FileReplace(target, NonFileTarget::Refuse).commit(grown));
        ASSERT_TRUE(grown.add("one\n"));
        failing_file_io::failAt(row.call, row.nth, row.error);
        EXPECT_FALSE(grown.add(std::string(1000, 'z') + "\n"));
        const bool fired = failing_file_io::fired();
        failing_file_io::disarm();
        ASSERT_TRUE(fired);
        EXPECT_NE(grown.error().find(std::strerror(row.error)), std::string::npos) << grown.error();
        EXPECT_EQ(readBytes(target), "one\n");
        EXPECT_TRUE(grown.add("two\n")) << grown.error();
        EXPECT_EQ(readBytes(target), "one\ntwo\n");
        EXPECT_TRUE(grown.error().empty());
    }
}

TEST(PosixReplace, LinkLeadsToTheFileReplacedAndStays) {
    host::TempFolder folder("file-write");
    fs::create_directory(folder.path() / "real");
    ASSERT_TRUE(host::writeFile(folder.file("real/out.csv"), "old"));
    fs::create_symlink("real/out.csv", folder.path() / "first");
    fs::create_symlink(folder.path() / "first", folder.path() / "second");
    ASSERT_TRUE(platform::replaceFile(folder.file("second"), "new", NonFileTarget::Refuse));
    EXPECT_TRUE(fs::is_symlink(folder.path() / "first"));
    EXPECT_TRUE(fs::is_symlink(folder.path() / "second"));
    EXPECT_EQ(readBytes(folder.file("real/out.csv")), "new");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path() / "real"), fs::directory_iterator()), 1);
}

TEST(PosixReplace, PermissionBitsAreKept) {
    host::TempFolder folder("file-write");
    const std::string target = folder.file("shared.csv");
    ASSERT_TRUE(host::writeFile(target, "old"));
    ASSERT_EQ(::chmod(target.c_str(), 02660), 0);  // the set-group-id bit too, which a chown clears
    ASSERT_TRUE(platform::replaceFile(target, "new", NonFileTarget::Refuse));
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 02660u);
}

// A pipe (or a device) cannot be replaced by a file: refused without being opened, or written into
// as a shell's ">" would write into it. An append never waits for a reader.
TEST(PosixReplace, NamedPipeIsRefusedOrWrittenIntoAsAsked) {
    host::TempFolder folder("file-write");
    const std::string pipe = folder.file("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    FileReplace refused(pipe, NonFileTarget::Refuse);
    EXPECT_NE(refused.error().find("a device or a pipe"), std::string::npos) << refused.error();
    EXPECT_FALSE(platform::appendToFile(pipe, "x")) << "nobody reads it";

    std::string received;
    std::thread reader([&] { host::readFile(pipe, &received); });
    const std::string sent(300000, 'p');
    EXPECT_TRUE(platform::replaceFile(pipe, sent, NonFileTarget::WriteInto));
    reader.join();
    EXPECT_EQ(received, sent);
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

}  // namespace

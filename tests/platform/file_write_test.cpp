// The platform's file replace, growing file and append, on every lane: natively against the POSIX
// side, under Wine against the Windows side. What both promise: the bytes written arrive whole, or
// the old file stays and nothing is left beside it; a folder or a device in the target's place; the
// leftovers of a writer that is gone, and the file of one still writing; temporary names nobody can
// guess; a replaced file kept open and grown at its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_write.h"
#include "platform/paths.h"
#include "profile/profile_files.h"
#include "tools/host/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using platform::FileReplace;
using platform::NonFileTarget;
using profile_test::readBytes;

std::vector<std::string> entriesOf(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Pieces around the buffer's size, so that every way through it is taken: small pieces gathered,
// a piece that fills it, and pieces larger than it.
struct StreamRow {
    const char* name;
    std::vector<std::size_t> pieces;
    bool existed;
};

void PrintTo(const StreamRow& row, std::ostream* out) { *out << row.name; }

const StreamRow kStreamRows[] = {
    {"OneSmallWriteIntoANewFile", {12}, false},
    {"OneSmallWriteOverAnOldFile", {12}, true},
    {"NothingWrittenGivesAnEmptyFile", {}, true},
    {"ManySmallPieces", std::vector<std::size_t>(5000, 37), true},
    {"PiecesAroundTheBuffer", {65535, 1, 1, 65536, 3, 65537, 200000, 5}, true},
    {"OneLargeWrite", {3000000}, false},
};

class Replace : public testing::TestWithParam<StreamRow> {};

TEST_P(Replace, GivesExactlyTheBytesWrittenAndNothingBeside) {
    const StreamRow& row = GetParam();
    host::TempFolder folder("file-write");
    const std::string target = folder.file("out.csv");
    if (row.existed) {
        ASSERT_TRUE(host::writeFile(target, "the old contents"));
    }
    std::string expected;
    {
        FileReplace file(target, NonFileTarget::Refuse);
        char next = 'a';
        for (const std::size_t size : row.pieces) {
            std::string piece(size, next);
            piece.back() = '\n';
            next = next == 'z' ? 'a' : static_cast<char>(next + 1);
            EXPECT_TRUE(file.write(piece));
            expected += piece;
        }
        EXPECT_EQ(readBytes(target),
                  row.existed ? std::optional<std::string>("the old contents") : std::nullopt)
            << "the target changes only at the commit";
        ASSERT_TRUE(file.commit()) << file.error();
        EXPECT_TRUE(file.commit()) << "a second commit says what the first did";
    }
    EXPECT_EQ(readBytes(target), expected);
    EXPECT_EQ(entriesOf(folder.path()), std::vector<std::string>{"out.csv"});
}

INSTANTIATE_TEST_SUITE_P(Rows, Replace, testing::ValuesIn(kStreamRows),
                         [](const testing::TestParamInfo<StreamRow>& row) { return row.param.name; });

TEST(FileReplace, GivenUpWithoutCommitLeavesTheOldFileAndNothingBeside) {
    host::TempFolder folder("file-write");
    const std::string target = folder.file("keep.ini");
    ASSERT_TRUE(host::writeFile(target, "[S]\r\nk=1\r\n"));
    {
        FileReplace file(target, NonFileTarget::Refuse);
        EXPECT_TRUE(file.write(std::string(100000, 'x')));
    }
    EXPECT_EQ(readBytes(target), "[S]\r\nk=1\r\n");
    EXPECT_EQ(entriesOf(folder.path()), std::vector<std::string>{"keep.ini"});
}

TEST(FileReplace, FolderInTheWayIsRefusedAtOnce) {
    host::TempFolder folder("file-write");
    fs::create_directory(folder.path() / "out.csv");
    FileReplace file(folder.file("out.csv"), NonFileTarget::WriteInto);
    EXPECT_TRUE(file.failed()) << "known before anything is written";
    EXPECT_EQ(file.error(), "a folder is in the way");
    EXPECT_FALSE(file.write("x"));
    EXPECT_FALSE(file.commit());
    EXPECT_TRUE(fs::is_directory(folder.path() / "out.csv"));
    EXPECT_TRUE(fs::is_empty(folder.path() / "out.csv"));
    EXPECT_EQ(entriesOf(folder.path()), std::vector<std::string>{"out.csv"});
}

TEST(FileReplace, MissingFolderOrNoNameFailsAndMakesNothing) {
    host::TempFolder folder("file-write");
    FileReplace file(folder.file("no/such/out.csv"), NonFileTarget::Refuse);
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(file.error().rfind("cannot create a file in ", 0), 0u) << file.error();
    EXPECT_TRUE(fs::is_empty(folder.path()));
    const fs::path previous = fs::current_path();
    fs::current_path(folder.path());
    EXPECT_FALSE(platform::replaceFile("", "x", NonFileTarget::WriteInto));
    fs::current_path(previous);
    EXPECT_TRUE(fs::is_empty(folder.path())) << "nothing made in the current folder";
}

// Windows' null device, which no replace may put a file in place of. (On Linux a replace that went
// wrong would replace the system's /dev/null when run as root: file_write_posix_test tries a named
// pipe instead.)
TEST(FileReplace, DeviceIsRefusedOrWrittenIntoAsAsked) {
    if (fs::exists("/dev/null")) GTEST_SKIP() << "not tried on /dev/null; see file_write_posix_test";
    EXPECT_FALSE(platform::replaceFile("NUL", "refused", NonFileTarget::Refuse));
    FileReplace refused("NUL", NonFileTarget::Refuse);
    EXPECT_NE(refused.error().find("a device or a pipe"), std::string::npos) << refused.error();
    EXPECT_TRUE(platform::replaceFile("NUL", std::string(200000, 'w'), NonFileTarget::WriteInto));
}

// A writer killed mid-write leaves its temporary file; the next replace removes it once its process
// is gone, and leaves alone the file of a writer still at work (here this process's own).
TEST(FileReplace, LeftoversOfAGoneWriterAreRemovedAndAWriterAtWorkIsLeftAlone) {
    host::TempFolder folder("file-write");
    const std::string target = folder.file("run.scn");
    // No process has this id: it is beyond the largest a system gives.
    const std::string gone = ".run.scn.tmp999999996.1";
    ASSERT_TRUE(host::writeFile(folder.file(gone), "half a file"));
    ASSERT_TRUE(host::writeFile(folder.file(".run.scn.tmpnot-ours"), "someone else's"));
    FileReplace atWork(target, NonFileTarget::Refuse);
    ASSERT_FALSE(atWork.failed()) << atWork.error();
    ASSERT_TRUE(atWork.write("the slower writer"));
    ASSERT_EQ(entriesOf(folder.path()).size(), 3u);

    ASSERT_TRUE(platform::replaceFile(target, "the quicker writer", NonFileTarget::Refuse));
    const std::vector<std::string> after = entriesOf(folder.path());
    EXPECT_EQ(std::count(after.begin(), after.end(), gone), 0) << "the gone writer's file stays";
    EXPECT_EQ(std::count(after.begin(), after.end(), ".run.scn.tmpnot-ours"), 1);
    EXPECT_EQ(after.size(), 3u) << "the file at work was removed";

    ASSERT_TRUE(atWork.commit()) << atWork.error();
    EXPECT_EQ(readBytes(target), "the slower writer");
    EXPECT_EQ(entriesOf(folder.path()), (std::vector<std::string>{".run.scn.tmpnot-ours", "run.scn"}));
}

// Every target of a kind (here recordings, ".scn") in a folder: what a gone writer left goes, the
// file of a writer still at work (this process's), of another kind or not of ours stays.
TEST(FileReplace, LeftoversOfGoneWritersOfAKindAreRemovedFromAFolder) {
    host::TempFolder folder("file-write");
    const std::vector<std::string> gone = {".Tavrel-20261211-143005.scn.tmp999999996.1234567",
                                           ".a.tmp.scn.tmp999999997.2"};
    const std::vector<std::string> kept = {".run.csv.tmp999999996.1", ".run.scn.tmpnot-ours", "run.scn",
                                           ".scn"};
    for (const std::string& name : gone) ASSERT_TRUE(host::writeFile(folder.file(name), "half"));
    for (const std::string& name : kept) ASSERT_TRUE(host::writeFile(folder.file(name), "kept"));
    FileReplace atWork(folder.file("b.scn"), NonFileTarget::Refuse);
    ASSERT_FALSE(atWork.failed()) << atWork.error();

    FileReplace::removeLeftovers(platform::utf8Path(folder.path()), ".scn");
    const std::vector<std::string> after = entriesOf(folder.path());
    for (const std::string& name : gone) EXPECT_EQ(std::count(after.begin(), after.end(), name), 0) << name;
    for (const std::string& name : kept) EXPECT_EQ(std::count(after.begin(), after.end(), name), 1) << name;
    EXPECT_EQ(after.size(), kept.size() + 1) << "the file at work was removed";
}

// ".<name>.tmp<pid>.<n>": n is no counter that a stranger could count ahead to plant a file at the
// next name; two replaces at once get two names.
TEST(FileReplace, TemporaryNamesCannotBeGuessed) {
    host::TempFolder folder("file-write");
    FileReplace first(folder.file("out.csv"), NonFileTarget::Refuse);
    FileReplace second(folder.file("out.csv"), NonFileTarget::Refuse);
    std::vector<std::string> numbers;
    for (const std::string& name : entriesOf(folder.path()))
        numbers.push_back(name.substr(name.rfind('.') + 1));
    ASSERT_EQ(numbers.size(), 2u);
    EXPECT_NE(numbers[0], numbers[1]);
    for (const std::string& number : numbers) {
        EXPECT_GT(number.size(), 6u) << number;
        EXPECT_EQ(number.find_first_not_of("0123456789"), std::string::npos) << number;
    }
}

// A replace whose file is kept open: the new file is in the target's place at once, and each
// addition lands at the end of that same file (read through a handle opened before them).
TEST(GrowingFile, KeptOpenAfterTheReplaceAndGrownAtItsEnd) {
    host::TempFolder folder("file-write");
    const std::string target = folder.file("run.scn");
    ASSERT_TRUE(host::writeFile(target, "an older recording, longer than the new one"));
    platform::GrowingFile grown;
    {
        FileReplace whole(target, NonFileTarget::Refuse);
        whole.write("head\n");
        ASSERT_TRUE(whole.commit(grown)) << whole.error();
    }
    ASSERT_TRUE(grown.isOpen());
    EXPECT_EQ(grown.size(), 5u);
    EXPECT_EQ(readBytes(target), "head\n");
    std::FILE* reader = platform::openFile(target, "rb");
    ASSERT_NE(reader, nullptr);
    EXPECT_TRUE(grown.add("line 1\n"));
    EXPECT_TRUE(grown.add(""));
    EXPECT_TRUE(grown.add(std::string(100000, 'x') + "\n"));
    EXPECT_EQ(grown.size(), 5u + 7u + 100001u);
    std::string seen(200000, '\0');
    seen.resize(std::fread(seen.data(), 1, seen.size(), reader));
    std::fclose(reader);
    EXPECT_EQ(seen, "head\nline 1\n" + std::string(100000, 'x') + "\n") << "the same file, grown";
    EXPECT_EQ(entriesOf(folder.path()), std::vector<std::string>{"run.scn"});
    grown.close();
    EXPECT_FALSE(grown.add("after the close"));
    EXPECT_EQ(readBytes(target)->size(), grown.size());
}

TEST(AppendToFile, CreatesTheFileAndAddsAtItsEnd) {
    host::TempFolder folder("file-write");
    const std::string log = folder.file("Recorder.log");
    EXPECT_TRUE(platform::appendToFile(log, "first line\n"));
    EXPECT_TRUE(platform::appendToFile(log, ""));
    EXPECT_TRUE(platform::appendToFile(log, std::string(100000, 's') + "\n"));
    EXPECT_EQ(readBytes(log), "first line\n" + std::string(100000, 's') + "\n");
    EXPECT_FALSE(platform::appendToFile(folder.file("no/such/folder.log"), "x"));
}

}  // namespace

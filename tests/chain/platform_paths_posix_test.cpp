// The platform services of the forwarders on Linux, against what a stranger may put at a name:
// a named pipe or a device where a log or a library is expected must be refused at once, never
// waited on, and a link that leads nowhere is not "nothing there" (writing through it would create
// its target).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/file_write.h"
#include "platform/local_time.h"
#include "platform/paths.h"
#include "tools/host/temp_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(ForwarderFiles, PipesDevicesAndBrokenLinksAreRefusedWithoutWaiting) {
    host::TempFolder folder("paths");
    const std::string pipe = folder.file("Chain.log");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string broken = folder.file("broken.log");
    fs::create_symlink(folder.file("nowhere/at/all"), broken);
    const std::string regular = folder.file("real.log");

    // A pipe without a reader would block an ordinary open for writing, and one for reading.
    EXPECT_FALSE(platform::appendToFile(pipe, "line\n"));
    EXPECT_FALSE(platform::readFileStart(pipe, 16));
    EXPECT_EQ(platform::fileKind(pipe), platform::FileKind::Other);
    EXPECT_FALSE(platform::appendToFile("/dev/null", "line\n"));
    EXPECT_EQ(platform::fileKind("/dev/null"), platform::FileKind::Other);
    EXPECT_EQ(platform::fileKind(broken), platform::FileKind::Other);
    EXPECT_EQ(platform::fileKind(folder.file("missing")), platform::FileKind::Missing);
    EXPECT_EQ(platform::fileKind(folder.path().string()), platform::FileKind::Folder);

    EXPECT_TRUE(platform::appendToFile(regular, "one\n"));
    EXPECT_TRUE(platform::appendToFile(regular, "two\n"));
    EXPECT_EQ(platform::readFileStart(regular, 100).value_or("?"), "one\ntwo\n");
    EXPECT_EQ(platform::readFileStart(regular, 3).value_or("?"), "one");
    EXPECT_EQ(platform::fileKind(regular), platform::FileKind::Regular);
}

TEST(ForwarderFiles, LiesWithinComparesWholeFolderNames) {
    struct Row {
        const char* path;
        const char* folder;
        bool within;
    };
    const Row rows[] = {
        {"/a/b/c.so", "/a/b", true}, {"/a/b/c/d.so", "/a/b", true}, {"/a/bc/d.so", "/a/b", false},
        {"/a/b", "/a/b", false},     {"/a/c.so", "/a/b", false},    {"/x.so", "/", true},
        {"/a/b/c.so", "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.path) + " in " + row.folder);
        EXPECT_EQ(platform::liesWithin(row.path, row.folder), row.within);
    }
}

}  // namespace

// Forwarding plug-ins under a host that keeps them inside their own folder (this program provides
// HostConfinesPlugins): a library inside the folder, a subfolder included, is loaded; one reached by
// "..", by a full path elsewhere or through a link leading out is refused and logged, and the
// recorder writes no recording outside its folder (it records into its default file instead).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "chain/chain_folder.h"

namespace {

namespace fs = std::filesystem;
using chain_test::ChainFolder;
using chain_test::kSuffix;

// Each row builds a fresh folder holding the chain and the probe and lists one path as Plugin1 in
// Chain.ini. It then loads and disposes the chain and reads its log, so the rows share nothing but
// the outside copy of the probe.
TEST(ConfinedChain, LoadsOnlyWhatLiesInsideItsFolder) {
    // The outside folder's Probe library is the target of the "..", full-path and link rows, so a
    // refusal there can only come from where it lies, never from a missing file.
    host::TempFolder outside("outside");
    fs::copy_file(std::string(ATS_BIN) + "/ChainProbe" + kSuffix,
                  outside.path() / ("Probe" + std::string(kSuffix)));
    struct Row {
        const char* name;
        std::string listed;
        bool loads;
    };
    const std::string elsewhere = outside.file("Probe" + std::string(kSuffix));
    // It climbs one level from the chain's folder, then names the outside folder by its own name,
    // e.g. "../outside-x/Probe" plus the suffix.
    const std::string up = "../" + outside.path().filename().string() + "/Probe" + kSuffix;
    const Row rows[] = {
        {"in its folder", "Probe" + std::string(kSuffix), true},
        {"in a subfolder", "sub/Probe" + std::string(kSuffix), true},
        {"up and out", up, false},
        {"a full path elsewhere", elsewhere, false},
        {"a link leading out", "Linked" + std::string(kSuffix), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ChainFolder folder;
        folder.add("Chain");
        folder.add("ChainProbe", "Probe");
        // The subfolder gets its own copy, so the "in a subfolder" row lists a library that really
        // exists.
        fs::create_directory(folder.folder().path() / "sub");
        fs::copy_file(folder.path("Probe" + std::string(kSuffix)),
                      folder.folder().path() / "sub" / ("Probe" + std::string(kSuffix)));
        // The error_code overload does not throw, so a platform without symbolic links still runs
        // the rows that need none.
        std::error_code noLinks;
        fs::create_symlink(elsewhere, folder.folder().path() / ("Linked" + std::string(kSuffix)), noLinks);
        // GTEST_SKIP leaves the whole test, but the link row comes last, so every other row has
        // already been checked by then.
        if (noLinks && row.listed.rfind("Linked", 0) == 0)
            GTEST_SKIP() << "no symbolic links here: " << noLinks.message();
        folder.write("Chain.ini", "[Chain]\r\nPlugin1=" + row.listed + "\r\n");
        {
            auto chain = folder.open();
            ASSERT_TRUE(chain);
            chain->api().Load();
            chain->api().Dispose();
        }
        const std::string log = folder.log();
        // The log states the confinement in every row, the loaded ones included.
        EXPECT_NE(log.find("the host keeps plug-ins inside their own folder"), std::string::npos) << log;
        // A refused row must not reach "running 1 plug-in(s)", and an accepted one must.
        EXPECT_EQ(log.find("running 1 plug-in(s)") != std::string::npos, row.loads) << log;
        if (!row.loads) {
            EXPECT_NE(log.find("leads outside the folder of Chain"), std::string::npos) << log;
        }
    }
}

TEST(ConfinedRecorder, WritesNoRecordingOutsideItsFolder) {
    ChainFolder folder;
    folder.add("Recorder");
    folder.add("ChainProbe", "Probe");
    folder.write("Recorder.ini",
                 "[Recorder]\r\nPlugin=Probe" + std::string(kSuffix) + "\r\nRecording=../stolen.scn\r\n");
    {
        auto recorder = folder.open("Recorder");
        ASSERT_TRUE(recorder);
        recorder->api().Load();
        recorder->api().Dispose();
    }
    const std::string log = folder.log("Recorder");
    EXPECT_NE(log.find("Recording=../stolen.scn is refused: "), std::string::npos) << log;
    EXPECT_NE(log.find("leads outside the folder of Recorder"), std::string::npos) << log;
    // The fallback recording is named in the recorder's own folder with the prefix "Probe-", after
    // the plug-in it forwards to.
    EXPECT_NE(log.find("the session is recorded into " + folder.path("Probe-")), std::string::npos) << log;
    // The refused file must not exist beside the folder, so refusing it also means writing nothing
    // there.
    EXPECT_FALSE(fs::exists(folder.folder().path().parent_path() / "stolen.scn"));
}

}  // namespace

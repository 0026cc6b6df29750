// The attach routine against a fake platform (tests/startup/fake_platform.h): which notifications
// run it, what it does when the platform cannot name the library, cannot write, or names it with a
// path longer than any fixed buffer, and when it reads the INI file again or may skip it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "frame/startup.h"
#include "startup/fake_platform.h"

namespace {

using fake_platform::state;

// The settings the store holds in these tests: interval under DATA and name under Key, with the
// built-in values 400 and "D". These are the sections and keys the tests seed in the fake files
// and then look up in a created file. A test that leaves name unset still sees "D" written.
struct TestValues {
    frame::IntSetting interval{400};
    std::string name{"D"};

    bool visitEntries(frame::SettingsFile& file, std::int32_t mode) {
        frame::transferInt(mode, file, "DATA", "interval", interval);
        frame::transferString(mode, file, "Key", "name", name);
        return true;
    }
};
using Store = frame::SettingsStore<TestValues>;

// kEveryRunQuiet differs from kEveryRunWithNotice only in showNotice. kAttachOnlyNeverWrites runs
// only at ProcessAttach, as the rows below check, and never creates a missing file.
constexpr frame::StartupPolicy kEveryRunWithNotice{
    .everyNotification = true, .createMissingFile = true, .showNotice = true};
constexpr frame::StartupPolicy kEveryRunQuiet{
    .everyNotification = true, .createMissingFile = true, .showNotice = false};
constexpr frame::StartupPolicy kAttachOnlyNeverWrites{
    .everyNotification = false, .createMissingFile = false, .showNotice = true};

// kIni is kModule with its extension replaced; the tests compare the store's lastPath against it.
const char* const kModule = "C:\\Sim\\Plugins\\X.dll";
const char* const kIni = "C:\\Sim\\Plugins\\X.ini";

// Counts log entries equal to call as a whole; it does not match prefixes.
std::size_t count(const std::string& call) {
    return static_cast<std::size_t>(std::count(state().calls.begin(), state().calls.end(), call));
}

// Each lookup the fake makes in kIni logs one "read" entry, so a full read adds one per entry
// looked up. The tests therefore compare reads against multiples of a measured count, not against
// fixed numbers.
std::size_t reads() { return count(std::string("read ") + kIni); }

// state() is a single process-wide static, so SetUp resets it for each test. memo_ lives as long
// as one test and is shared by every run in it. That sharing is what lets a later run skip an
// unchanged file or retry a failed creation.
class AttachRoutine : public testing::Test {
protected:
    void SetUp() override {
        state() = {};
        state().modulePath = kModule;
    }
    void run(Store& store, const frame::StartupPolicy& policy, platform::LoaderEvent event) {
        frame::attachRoutine(store, memo_, policy, event);
    }

private:
    frame::StartupMemo memo_;
};

using enum platform::LoaderEvent;

// One row per policy and notification; runs says whether the routine is expected to do its work
// for that pair.
struct ReasonRow {
    const char* name;
    frame::StartupPolicy policy;
    platform::LoaderEvent event;
    bool runs;
};

const ReasonRow kReasonRows[] = {
    {"EveryRunProcessAttach", kEveryRunQuiet, ProcessAttach, true},
    {"EveryRunThreadAttach", kEveryRunQuiet, ThreadAttach, true},
    {"EveryRunThreadDetach", kEveryRunQuiet, ThreadDetach, true},
    {"EveryRunProcessDetach", kEveryRunQuiet, ProcessDetach, true},
    {"EveryRunProcessExit", kEveryRunQuiet, ProcessExit, true},
    {"AttachOnlyProcessAttach", kAttachOnlyNeverWrites, ProcessAttach, true},
    {"AttachOnlyThreadAttach", kAttachOnlyNeverWrites, ThreadAttach, false},
    {"AttachOnlyThreadDetach", kAttachOnlyNeverWrites, ThreadDetach, false},
    {"AttachOnlyProcessDetach", kAttachOnlyNeverWrites, ProcessDetach, false},
    {"AttachOnlyProcessExit", kAttachOnlyNeverWrites, ProcessExit, false},
};

class AttachReasons : public AttachRoutine, public testing::WithParamInterface<ReasonRow> {};

// Clearing the log after the Store is built leaves only what the routine did. A run checks kIni's
// existence exactly once. When nothing runs, lastPath stays "./ATS.ini".
TEST_P(AttachReasons, RunsAtTheNotificationsOfItsPolicy) {
    const ReasonRow& row = GetParam();
    Store store("");
    state().calls.clear();
    run(store, row.policy, row.event);
    EXPECT_EQ(count(std::string("exists ") + kIni), row.runs ? 1u : 0u);
    EXPECT_EQ(store.lastPath, row.runs ? kIni : "./ATS.ini");
}

INSTANTIATE_TEST_SUITE_P(Rows, AttachReasons, testing::ValuesIn(kReasonRows),
                         [](const testing::TestParamInfo<ReasonRow>& row) { return row.param.name; });

// The log is cleared so that nothing the Store constructor did can come first; the notice must
// precede every read the routine makes.
TEST_F(AttachRoutine, NoticeShowsTheModulePathBeforeTheIniIsRead) {
    Store store("");
    state().calls.clear();
    run(store, kEveryRunWithNotice, ProcessAttach);
    ASSERT_EQ(state().notices, std::vector<std::string>{kModule});
    ASSERT_FALSE(state().calls.empty());
    EXPECT_EQ(state().calls.front(), "notice");
}

// Every folder name contains ".dll", so only the final extension may be replaced. With a path past
// 10000 characters, a cut copy would create a second file, which the size check rules out.
TEST_F(AttachRoutine, ModulePathOfAnyLengthIsTakenWhole) {
    std::string folder = "C:\\";
    while (folder.size() < 10000) folder += "a.dll.d\\";
    state().modulePath = folder + "X.dll";
    Store store("");
    run(store, kEveryRunWithNotice, ProcessAttach);
    EXPECT_EQ(state().notices, std::vector<std::string>{folder + "X.dll"});
    EXPECT_EQ(store.lastPath, folder + "X.ini");
    EXPECT_EQ(state().files.count(folder + "X.ini"), 1u) << "the file is created beside the library";
    EXPECT_EQ(state().files.size(), 1u) << "and nowhere else";
}

// With no module path there is no INI path. The value 250 read from "./ATS.ini" stays in effect,
// and the only file is the one the test seeded.
TEST_F(AttachRoutine, UnnamedLibraryKeepsTheValuesInEffectAndWritesNothing) {
    state().modulePath.clear();
    state().files["./ATS.ini"]["DATA"]["interval"] = "250";
    Store store("");
    run(store, kEveryRunWithNotice, ProcessAttach);
    EXPECT_EQ(store.interval.load(), 250);
    EXPECT_EQ(count("write "), 0u);
    EXPECT_EQ(state().files.size(), 1u);
}

// The first run fails to write while the values from "./ATS.ini" stay in effect. The ThreadAttach
// run makes exactly as many writes again, so every entry is retried. The ProcessDetach run, with
// writes working, creates the file with the values then in effect: 250 from ATS.ini and "D" by
// default.
TEST_F(AttachRoutine, FailedCreationKeepsTheValuesAndIsTriedAgainAtTheNextRun) {
    state().files["./ATS.ini"]["DATA"]["interval"] = "250";
    state().writesFail = true;
    Store store("");
    run(store, kEveryRunQuiet, ProcessAttach);
    EXPECT_EQ(store.interval.load(), 250);
    EXPECT_EQ(state().files.count(kIni), 0u);
    const std::size_t writesAtAttach = count(std::string("write ") + kIni);
    EXPECT_GT(writesAtAttach, 0u);

    run(store, kEveryRunQuiet, ThreadAttach);
    EXPECT_EQ(count(std::string("write ") + kIni), 2 * writesAtAttach) << "tried again";

    state().writesFail = false;
    run(store, kEveryRunQuiet, ProcessDetach);
    ASSERT_EQ(state().files.count(kIni), 1u);
    EXPECT_EQ(state().files[kIni]["DATA"]["interval"], "250") << "the values that were in effect";
    EXPECT_EQ(state().files[kIni]["Key"]["name"], "D");
}

// An existing file that lacks name is read (interval 300) but never completed: name keeps "D", and
// no run writes anything.
TEST_F(AttachRoutine, ExistingIniIsReadAndNeverCompleted) {
    state().files[kIni]["DATA"]["interval"] = "300";
    Store store("");
    run(store, kEveryRunQuiet, ProcessAttach);
    run(store, kEveryRunQuiet, ProcessDetach);
    EXPECT_EQ(store.interval.load(), 300);
    EXPECT_EQ(store.name, "D");
    EXPECT_EQ(count("write "), 0u);
}

// Values still come from "./ATS.ini" (name "K"), and lastPath names kIni although that file is
// neither read nor created.
TEST_F(AttachRoutine, MissingIniIsNotCreatedWhenThePolicySaysSo) {
    state().files["./ATS.ini"]["Key"]["name"] = "K";
    Store store("");
    run(store, kAttachOnlyNeverWrites, ProcessAttach);
    EXPECT_EQ(store.name, "K");
    EXPECT_EQ(count("write "), 0u);
    EXPECT_EQ(store.lastPath, kIni);
}

// --- Skipping the read of an unchanged file ---------------------------------------------------------

TEST_F(AttachRoutine, UnchangedFileIsNotReadAgainAndItsValuesStay) {
    // The fake's stamp stays the same because nothing bumps changes[kIni], so the two later runs
    // read nothing and 300 stays. The notice still appears once per run.
    state().files[kIni]["DATA"]["interval"] = "300";
    Store store("");
    run(store, kEveryRunWithNotice, ProcessAttach);
    const std::size_t readsAtAttach = reads();
    ASSERT_GT(readsAtAttach, 0u);
    run(store, kEveryRunWithNotice, ThreadAttach);
    run(store, kEveryRunWithNotice, ThreadDetach);
    EXPECT_EQ(reads(), readsAtAttach);
    EXPECT_EQ(store.interval.load(), 300);
    EXPECT_EQ(state().notices.size(), 3u) << "the notice is shown at every run all the same";
}

TEST_F(AttachRoutine, EditedFileIsReadAgain) {
    state().files[kIni]["DATA"]["interval"] = "300";
    Store store("");
    run(store, kEveryRunQuiet, ProcessAttach);
    state().files[kIni]["DATA"]["interval"] = "350";
    // Bumping the change counter changes the writeTime that fileStamp reports, which is what makes
    // the run read the file again.
    ++state().changes[kIni];
    run(store, kEveryRunQuiet, ThreadAttach);
    EXPECT_EQ(store.interval.load(), 350);
}

TEST_F(AttachRoutine, FileWithoutAStampIsReadAtEveryRun) {
    // A file written a moment ago: an edit in the same clock step would keep its stamp.
    state().files[kIni]["DATA"]["interval"] = "300";
    // With stamps unsettled, fileStamp returns nothing, so every run reads the file. The edit to
    // 350 bumps no counter and is still picked up.
    state().stampsSettled = false;
    Store store("");
    run(store, kEveryRunQuiet, ProcessAttach);
    const std::size_t readsPerRun = reads();
    state().files[kIni]["DATA"]["interval"] = "350";  // unseen by the stamps
    run(store, kEveryRunQuiet, ThreadAttach);
    EXPECT_EQ(reads(), 2 * readsPerRun);
    EXPECT_EQ(store.interval.load(), 350);
}

TEST_F(AttachRoutine, CreatedFileIsReadAtTheNextRunThenSkipped) {
    // What a read gives may differ from what was written (a read drops quotes, for one): the run
    // after the creation reads the file, the one after that may skip it.
    Store store("");
    // kIni does not exist here, so the first run reads only "./ATS.ini", which reads() does not
    // count, and then creates kIni.
    run(store, kEveryRunQuiet, ProcessAttach);
    ASSERT_EQ(state().files.count(kIni), 1u);
    EXPECT_EQ(reads(), 0u);
    run(store, kEveryRunQuiet, ThreadAttach);
    const std::size_t readsAfterCreation = reads();
    EXPECT_GT(readsAfterCreation, 0u);
    run(store, kEveryRunQuiet, ThreadDetach);
    EXPECT_EQ(reads(), readsAfterCreation);
}

// After a skipped run the file is erased. The next run finds it missing and creates it again from
// the values in effect, 300.
TEST_F(AttachRoutine, FileDeletedAfterASkippedRunIsCreatedAgain) {
    state().files[kIni]["DATA"]["interval"] = "300";
    Store store("");
    run(store, kEveryRunQuiet, ProcessAttach);
    run(store, kEveryRunQuiet, ThreadAttach);
    state().files.erase(kIni);
    run(store, kEveryRunQuiet, ThreadDetach);
    ASSERT_EQ(state().files.count(kIni), 1u);
    EXPECT_EQ(state().files[kIni]["DATA"]["interval"], "300");
}

}  // namespace

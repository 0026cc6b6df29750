// Start-up and shutdown as the host sees them: a built plug-in is copied into a private folder and
// loaded from there (dlopen on Linux, LoadLibrary under Windows), with a private current folder for
// "./ATS.ini". The settings are observed through the files on disk and through the outputs of the
// entry points; nothing here reaches inside a library. Paths are UTF-8 text throughout (see
// platform/paths.h), since some folders here are named in other scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

#include "ats_plugin_declarations.h"
#include "platform/paths.h"
#include "startup/process.h"
#include "tools/host/plugin_library.h"
#include "tools/host/private_plugin.h"
#include "tools/host/temp_folder.h"

namespace {

namespace fs = std::filesystem;
// The file name suffix of a built plug-in: ".dll" or ".so".
constexpr const char* kLibrarySuffix = ATS_PLUGIN_SUFFIX;

// Taken while the process still stands in the folder that ctest started it in: the tests move the
// current folder, and a relative path (or, under Wine, a path without a drive) would move with it.
const fs::path kBin = fs::absolute(ATS_BIN);

// What the arrays hold before a frame: the host harness's mark.
using host::kUntouched;

// --- INI files as the tests read them ------------------------------------------------------------

struct Entry {
    std::string section;
    std::string key;
    std::string value;
    bool operator==(const Entry&) const = default;
};

void PrintTo(const Entry& entry, std::ostream* out) {
    *out << "[" << entry.section << "] '" << entry.key << "'='" << entry.value << "'";
}

std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The entries of a file in file order, names trimmed: the padding of a key name is the writer's
// affair, the order, the sections and the values are what start-up promises.
std::vector<Entry> entriesOf(const std::string& bytes) {
    std::vector<Entry> entries;
    std::string section;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string::npos) end = bytes.size();
        const std::string line = trim(bytes.substr(start, end - start));
        start = bytes.find_first_not_of("\r\n", end);
        if (start == std::string::npos) start = bytes.size();
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            section = line.substr(1, line.find(']') - 1);
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        entries.push_back({section, trim(line.substr(0, equals)), trim(line.substr(equals + 1))});
    }
    return entries;
}

std::string contentsOf(const std::string& path) {
    std::string bytes;
    host::readFile(path, &bytes);
    return bytes;
}

// Every file of a folder with its bytes, to show that nothing was added, removed or changed.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& item : fs::directory_iterator(folder)) {
        const std::string name = platform::utf8Path(item.path().filename());
        files[name] = item.is_directory() ? "<folder>" : contentsOf(platform::utf8Path(item.path()));
    }
    return files;
}

// --- Every plug-in, from what it declares ------------------------------------------------------------

// A plug-in's row: what it declares (its folder's plugin.h, through the build's list) and what the
// tests expect of it, worked out from that.
struct PluginRow {
    std::string name;
    bool createsIni;       // a missing INI file is created with the values in effect
    bool rerunsOnThreads;  // the attach work runs again at thread start and end (Windows)
    int noticesAtLoad;     // lines of the path notice at load and at unload (Linux)
    int noticesAtUnload;
    std::vector<Entry> created;  // what a created file holds with no "./ATS.ini"
    std::string atsIni;          // a "./ATS.ini" for the current folder...
    std::vector<Entry> fromAts;  // ...and what a created file then holds
    std::string partialIni;      // an existing INI that lacks its keys (never completed)
    std::string createdBytes;    // a created file's bytes (empty for a plug-in that creates none)
};

void PrintTo(const PluginRow& row, std::ostream* out) { *out << row.name; }

// Another value for an entry: an integer plus 11 (-1, "not shown", becomes panel slot 10), any other
// text with an "x" added.
std::string otherValue(const std::string& value) {
    const bool integer = !value.empty() && value.find_first_not_of("-0123456789") == std::string::npos &&
                         value.find('-', 1) == std::string::npos && value != "-";
    return integer ? std::to_string(std::stoll(value) + 11) : value + "x";
}

// The row of a plug-in from its start-up policy and the file its settings list writes with its
// built-in values (a store's save, as its attach routine makes a missing file). The "./ATS.ini" sets
// every written entry to another value, as a hand-edited file would: LF line endings, and the key
// in turn as the plug-in writes it (padding included), trimmed, and with blanks around the '='.
PluginRow rowOf(const std::string& name, const frame::StartupPolicy& startup, const std::string& defaults) {
    PluginRow row;
    row.name = name;
    row.createsIni = startup.createMissingFile;
    row.rerunsOnThreads = startup.everyNotification;
    row.noticesAtLoad = startup.showNotice ? 1 : 0;
    row.noticesAtUnload = startup.showNotice && startup.everyNotification ? 1 : 0;
    const std::vector<Entry> entries = entriesOf(defaults);
    std::string section;
    std::size_t start = 0;
    for (std::size_t i = 0; start < defaults.size();) {
        std::size_t end = defaults.find("\r\n", start);
        if (end == std::string::npos) end = defaults.size();
        const std::string line = defaults.substr(start, end - start);
        start = end + 2;
        if (line.empty() || line[0] != '[') {
            if (line.find('=') == std::string::npos || i >= entries.size()) continue;
            const Entry& entry = entries[i];
            const std::string value = otherValue(entry.value);
            const std::string key = i % 3 == 0 ? line.substr(0, line.find('=')) : entry.key;
            row.atsIni += key + (i % 3 == 2 ? " = " : "=") + value + "\n";
            row.fromAts.push_back({entry.section, entry.key, value});
            ++i;
        } else {
            row.atsIni += line + "\n";
            if (section.empty()) section = line;
        }
    }
    row.partialIni = "; hand-made\r\n" + (section.empty() ? std::string("[DATA]") : section) + "\r\nOther=1";
    if (startup.createMissingFile) {
        row.created = entries;
        row.createdBytes = defaults;
    } else {
        row.fromAts.clear();
    }
    return row;
}

template <class Settings>
std::string savedDefaults() {
    host::TempFolder folder("ats-defaults");
    frame::SettingsStore<Settings> store(folder.file("absent.ini"));
    store.save(folder.file("defaults.ini"));
    return contentsOf(folder.file("defaults.ini"));
}

// Every plug-in of the build, in the order of the build's list.
std::vector<PluginRow> pluginRows() {
    return {
#define ATS_PLUGIN_ROW(name, folder) rowOf(#name, folder::kStartup, savedDefaults<folder::Settings>()),
        ATS_FOR_EACH_PLUGIN(ATS_PLUGIN_ROW)
#undef ATS_PLUGIN_ROW
    };
}

// The rows follow what each plug-in declares; what the plug-ins' pages promise of their start-up
// (docs/tavrel.md, docs/quinsora.md, docs/vesk.md) is held here, so that a changed declaration is a
// changed promise, made on purpose. A plug-in without a page is not held to anything.
TEST(PluginRows, KeepWhatThePagesPromise) {
    const struct {
        const char* name;
        bool createsIni;
        bool rerunsOnThreads;
        bool showsNotice;
    } promised[] = {
        {"Tavrel", true, true, false}, {"Quinsora", true, true, true}, {"Vesk", false, false, true}};
    for (const PluginRow& row : pluginRows()) {
        for (const auto& page : promised) {
            if (row.name != page.name) continue;
            SCOPED_TRACE(row.name);
            EXPECT_EQ(row.createsIni, page.createsIni);
            EXPECT_EQ(row.rerunsOnThreads, page.rerunsOnThreads);
            EXPECT_EQ(row.noticesAtLoad == 1, page.showsNotice);
        }
    }
}

// --- The fixture: a folder for the library, a current folder for "./ATS.ini" -----------------------

class Startup : public testing::Test {
protected:
    void SetUp() override {
        previous_ = fs::current_path();
        fs::current_path(cwd_.path());
    }
    void TearDown() override {
        fs::current_path(previous_);
        // A test that stopped half-way must not leave a folder that cannot be cleaned up.
        startup_test::setFolderWritable(platform::utf8Path(folder_.path()), true);
    }

    // Copies bin/<name> into the library folder (or a folder given) and returns the copy's path.
    std::string install(const std::string& name) { return installIn(name, folder_.path()); }
    std::string installIn(const std::string& name, const fs::path& folder) {
        const fs::path target = folder / (name + kLibrarySuffix);
        fs::copy_file(kBin / (name + kLibrarySuffix), target, fs::copy_options::overwrite_existing);
        return platform::utf8Path(target);
    }
    std::string iniOf(const std::string& name) const { return folder_.file(name + ".ini"); }
    std::string atsIni() const { return cwd_.file("ATS.ini"); }

    static std::unique_ptr<host::PluginLibrary> open(const std::string& library) {
        std::string error;
        auto loaded = host::PluginLibrary::open(library, &error);
        EXPECT_NE(loaded, nullptr) << error;
        return loaded;
    }

    host::TempFolder folder_{"ats-plugin"};
    host::TempFolder cwd_{"ats-cwd"};

private:
    fs::path previous_;
};

struct Frame {
    frame::Handles handles;
    std::array<std::int32_t, 256> panel;
    std::array<std::int32_t, 256> sound;
};

Frame runFrame(const host::PluginLibrary& library, std::int32_t time = 1000) {
    Frame frame{};
    frame.panel.fill(kUntouched);
    frame.sound.fill(kUntouched);
    frame::VehicleState state{};
    state.time = time;
    frame.handles = library.api().Elapse(state, frame.panel.data(), frame.sound.data());
    return frame;
}

bool operator==(const Frame& a, const Frame& b) {
    return a.handles.brake == b.handles.brake && a.handles.power == b.handles.power &&
           a.handles.reverser == b.handles.reverser && a.handles.constantSpeed == b.handles.constantSpeed &&
           a.panel == b.panel && a.sound == b.sound;
}

// The first frame of the plug-in loaded in a folder of its own, with a "./ATS.ini" of these bytes
// (none when empty) in a current folder of its own.
Frame firstFrameWith(const std::string& name, const std::string& atsIni) {
    host::TempFolder folder("ats-reference");
    host::TempFolder cwd("ats-reference-cwd");
    if (!atsIni.empty()) host::writeFile(cwd.file("ATS.ini"), atsIni);
    const fs::path library = folder.path() / (name + kLibrarySuffix);
    fs::copy_file(kBin / library.filename(), library);
    const fs::path previous = fs::current_path();
    fs::current_path(cwd.path());
    Frame frame{};
    {
        std::string error;
        const auto loaded = host::PluginLibrary::open(platform::utf8Path(library), &error);
        EXPECT_NE(loaded, nullptr) << error;
        if (loaded) frame = runFrame(*loaded);
    }
    fs::current_path(previous);
    return frame;
}

// Whether the values of the row's "./ATS.ini" are in effect, where a frame shows them: the first
// frame is the one the plug-in gives with that file in effect, where that differs from the one it
// gives with its built-in values.
void expectAtsValuesInEffect(const host::PluginLibrary& library, const PluginRow& row) {
    static std::map<std::string, std::optional<Frame>> shown;  // per plug-in, worked out once
    if (!shown.count(row.name)) {
        const Frame ats = firstFrameWith(row.name, row.atsIni);
        shown[row.name] = ats == firstFrameWith(row.name, "") ? std::nullopt : std::optional<Frame>(ats);
    }
    if (!shown[row.name]) return;
    EXPECT_TRUE(runFrame(library) == *shown[row.name]) << "the first frame shows ATS.ini's values";
}

// --- Every plug-in -----------------------------------------------------------------------------------

class EveryPlugin : public Startup, public testing::WithParamInterface<PluginRow> {};

TEST_P(EveryPlugin, LoadsAndAnswersTheHost) {
    const auto library = open(install(GetParam().name));
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->api().GetPluginVersion(), 0x20000);
    library->api().SetBrake(3);
    library->api().SetBrake(5);
    library->api().SetReverser(-1);
    const Frame frame = runFrame(*library);
    EXPECT_EQ(frame.handles.brake, 5);
    EXPECT_EQ(frame.handles.reverser, -1);
}

TEST_P(EveryPlugin, MissingIniIsCreatedWithTheDefaultsInOrder) {
    const PluginRow& row = GetParam();
    const auto library = open(install(row.name));
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(fs::exists(iniOf(row.name)), row.createsIni);
    EXPECT_EQ(entriesOf(contentsOf(iniOf(row.name))), row.created);
}

TEST_P(EveryPlugin, AtsIniValuesAreCopiedIntoACreatedIni) {
    const PluginRow& row = GetParam();
    ASSERT_TRUE(host::writeFile(atsIni(), row.atsIni));
    const auto library = open(install(row.name));
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(fs::exists(iniOf(row.name)), row.createsIni);
    EXPECT_EQ(entriesOf(contentsOf(iniOf(row.name))), row.fromAts);
}

TEST_P(EveryPlugin, ExistingIniIsNeverCompletedOrRewritten) {
    const PluginRow& row = GetParam();
    ASSERT_TRUE(host::writeFile(atsIni(), row.atsIni));
    ASSERT_TRUE(host::writeFile(iniOf(row.name), row.partialIni));
    const std::string library = install(row.name);
    const auto before = snapshot(folder_.path());
    {
        const auto loaded = open(library);
        ASSERT_NE(loaded, nullptr);
        runFrame(*loaded);
    }
    EXPECT_EQ(snapshot(folder_.path()), before);
}

TEST_P(EveryPlugin, WritesNoFileButItsOwnIni) {
    const PluginRow& row = GetParam();
    ASSERT_TRUE(host::writeFile(atsIni(), row.atsIni));
    const std::string library = install(row.name);
    const auto cwdBefore = snapshot(cwd_.path());
    {
        const auto loaded = open(library);
        ASSERT_NE(loaded, nullptr);
        runFrame(*loaded);
    }
    EXPECT_EQ(snapshot(cwd_.path()), cwdBefore) << "the current folder and its ATS.ini are only read";
    std::map<std::string, std::string> expected{
        {row.name + std::string(kLibrarySuffix), contentsOf(library)}};
    if (row.createsIni) expected[row.name + std::string(".ini")] = contentsOf(iniOf(row.name));
    EXPECT_EQ(snapshot(folder_.path()), expected);
}

TEST_P(EveryPlugin, DeletedIniIsBackAfterUnload) {
    const PluginRow& row = GetParam();
    {
        const auto library = open(install(row.name));
        ASSERT_NE(library, nullptr);
        fs::remove(iniOf(row.name));
    }
    EXPECT_EQ(fs::exists(iniOf(row.name)), row.createsIni) << "the run at unload creates a missing file";
    EXPECT_EQ(entriesOf(contentsOf(iniOf(row.name))), row.created);
}

TEST_P(EveryPlugin, FolderInPlaceOfTheIniLeavesTheLibraryLoading) {
    const PluginRow& row = GetParam();
    ASSERT_TRUE(host::writeFile(atsIni(), row.atsIni));
    fs::create_directory(iniOf(row.name));
    {
        const auto library = open(install(row.name));
        ASSERT_NE(library, nullptr);
        EXPECT_EQ(library->api().GetPluginVersion(), 0x20000);
        expectAtsValuesInEffect(*library, row);
    }
    EXPECT_TRUE(fs::is_directory(iniOf(row.name)));
    EXPECT_TRUE(fs::is_empty(iniOf(row.name)));
}

TEST_P(EveryPlugin, UnwritableFolderKeepsTheValuesInEffectAndIsTriedAgainAtUnload) {
    const PluginRow& row = GetParam();
    ASSERT_TRUE(host::writeFile(atsIni(), row.atsIni));
    const std::string library = install(row.name);
    startup_test::setFolderWritable(platform::utf8Path(folder_.path()), false);
    const bool refused = !host::writeFile(folder_.file("probe"), "x");
    if (!refused) {
        fs::remove(folder_.file("probe"));
        startup_test::setFolderWritable(platform::utf8Path(folder_.path()), true);
        GTEST_SKIP() << "this user can write into a read-only folder (root, or Windows attributes)";
    }
    {
        const auto loaded = open(library);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->api().GetPluginVersion(), 0x20000);
        expectAtsValuesInEffect(*loaded, row);
        EXPECT_FALSE(fs::exists(iniOf(row.name)));
        startup_test::setFolderWritable(platform::utf8Path(folder_.path()), true);
    }
    EXPECT_EQ(fs::exists(iniOf(row.name)), row.createsIni) << "the run at unload tries again";
    EXPECT_EQ(entriesOf(contentsOf(iniOf(row.name))), row.fromAts) << "with the values that were in effect";
}

TEST_P(EveryPlugin, IniNameTooLongToCreateLeavesTheLibraryLoading) {
    // A library file name of 255 bytes, the most a folder entry holds, with an extension shorter
    // than ".ini": its INI file can never be created, whoever runs the test.
    const PluginRow& row = GetParam();
    const std::string suffix = kLibrarySuffix;
    if (suffix.size() >= 4) GTEST_SKIP() << "an INI name is never longer than a \".dll\" name";
    const std::string name = row.name + std::string(255 - suffix.size() - row.name.size(), 'n');
    const fs::path library = folder_.path() / (name + suffix);
    fs::copy_file(kBin / (row.name + suffix), library);
    ASSERT_TRUE(host::writeFile(atsIni(), row.atsIni));
    {
        const auto loaded = open(platform::utf8Path(library));
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->api().GetPluginVersion(), 0x20000);
        expectAtsValuesInEffect(*loaded, row);
    }
    EXPECT_EQ(snapshot(folder_.path()).size(), 1u) << "only the library itself";
}

TEST_P(EveryPlugin, FolderRemovedWhileLoadedLeavesUnloadQuiet) {
    const PluginRow& row = GetParam();
    host::TempFolder outer("ats-gone");
    const fs::path folder = outer.path() / "plugins";
    fs::create_directory(folder);
    const std::string library = installIn(row.name, folder);
    const auto loaded = open(library);
    ASSERT_NE(loaded, nullptr);
    std::error_code error;
    fs::remove_all(folder, error);
    if (error || fs::exists(folder)) GTEST_SKIP() << "a loaded library cannot be deleted here";
    runFrame(*loaded);
    // The unload (end of scope) must neither crash nor bring the folder back.
    EXPECT_FALSE(fs::exists(folder));
}

TEST_P(EveryPlugin, ModulePathLongerThan260CharactersIsTakenWhole) {
    const PluginRow& row = GetParam();
    fs::path folder = folder_.path();
    while (folder.native().size() < 300) folder /= std::string(60, 'p');
    fs::create_directories(folder);
    const std::string library = installIn(row.name, folder);
    ASSERT_GT(library.size(), 300u);
    std::string error;
    {
        const auto loaded = host::PluginLibrary::open(startup_test::longPathForm(library), &error);
        if (loaded == nullptr)
            GTEST_SKIP() << "the loader refuses a path of " << library.size() << " characters: " << error;
        EXPECT_EQ(loaded->api().GetPluginVersion(), 0x20000);
    }
    const fs::path ini = folder / (row.name + std::string(".ini"));
    EXPECT_EQ(fs::exists(ini), row.createsIni) << platform::utf8Path(ini);
    EXPECT_EQ(entriesOf(contentsOf(platform::utf8Path(ini))), row.created);
    // Nothing appears elsewhere, for instance beside a path cut at 259 characters.
    EXPECT_EQ(host::filesBelow(platform::utf8Path(folder_.path())).size(), row.createsIni ? 2u : 1u)
        << "nothing but the library and its INI file";
}

TEST_P(EveryPlugin, LibraryOpenedByARelativePathKeepsItsIniWhenTheHostMovesOn) {
    // The host opens the library by a path relative to its current folder and later moves to a
    // folder that has a "plugins" folder too: the run at unload still belongs beside the library.
    const PluginRow& row = GetParam();
    const fs::path plugins = cwd_.path() / "plugins";
    fs::create_directory(plugins);
    installIn(row.name, plugins);
    host::TempFolder elsewhere("ats-elsewhere");
    fs::create_directory(elsewhere.path() / "plugins");
    {
        const auto library =
            open(platform::utf8Path(fs::path("plugins") / (row.name + std::string(kLibrarySuffix))));
        ASSERT_NE(library, nullptr);
        fs::remove(plugins / (row.name + std::string(".ini")));
        fs::current_path(elsewhere.path());
    }
    EXPECT_EQ(fs::exists(plugins / (row.name + std::string(".ini"))), row.createsIni);
    EXPECT_TRUE(fs::is_empty(elsewhere.path() / "plugins"))
        << "nothing is written beside the new current folder";
    fs::current_path(cwd_.path());  // Windows removes no folder that a process stands in
}

// What a notice capture takes while the library at path loads, and then while it unloads.
struct Notices {
    std::vector<std::string> atLoad;
    std::vector<std::string> atUnload;
};

Notices noticesOf(const std::string& library) {
    startup_test::NoticeCapture capture;
    auto loaded = host::PluginLibrary::open(library, nullptr);
    EXPECT_NE(loaded, nullptr) << library;
    Notices notices{capture.take(), {}};
    loaded.reset();
    notices.atUnload = capture.take();
    return notices;
}

TEST_P(EveryPlugin, NoticeShowsTheLibraryPath) {
    const PluginRow& row = GetParam();
    const std::string library = install(row.name);
    const Notices notices = noticesOf(library);
    EXPECT_EQ(notices.atLoad, std::vector<std::string>(static_cast<std::size_t>(row.noticesAtLoad), library));
    EXPECT_EQ(notices.atUnload,
              std::vector<std::string>(static_cast<std::size_t>(row.noticesAtUnload), library));
}

TEST_P(EveryPlugin, NoticeDoesNotWaitForTheUser) {
    if (startup_test::kNoticeOnStandardError) GTEST_SKIP() << "the notice is a line on standard error here";
    // A message box whose owner is a module handle: the system refuses the owner and the call
    // returns at once, so loading and unloading do not wait for anybody.
    const std::string library = install(GetParam().name);
    const auto start = std::chrono::steady_clock::now();
    { const auto loaded = open(library); }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// --- Thread notifications (Windows) -----------------------------------------------------------------

TEST_P(EveryPlugin, ThreadStartAndEndRecreatesADeletedIni) {
    if (!startup_test::kThreadNotifications) GTEST_SKIP() << "the Linux loader sends no thread notifications";
    const PluginRow& row = GetParam();
    const auto library = open(install(row.name));
    ASSERT_NE(library, nullptr);
    fs::remove(iniOf(row.name));
    startup_test::startAndEndThread();
    EXPECT_EQ(fs::exists(iniOf(row.name)), row.createsIni && row.rerunsOnThreads);
    EXPECT_EQ(entriesOf(contentsOf(iniOf(row.name))), row.created);
}

TEST_F(Startup, ThreadStartAndEndMakesQuinsoraReadAnEditedIni) {
    if (!startup_test::kThreadNotifications) GTEST_SKIP() << "the Linux loader sends no thread notifications";
    const auto library = open(install("Quinsora"));
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(runFrame(*library).panel[10], kUntouched);
    ASSERT_TRUE(host::writeFile(iniOf("Quinsora"), "[DATA]\r\nPanelMR=10\r\n"));
    startup_test::startAndEndThread();
    EXPECT_NE(runFrame(*library).panel[10], kUntouched) << "PanelMR from the edited file";
}

TEST_F(Startup, ThreadStartAndEndMakesTavrelReadAnEditedIni) {
    if (!startup_test::kThreadNotifications) GTEST_SKIP() << "the Linux loader sends no thread notifications";
    // The first frame after load reports the doors closing, so DIR cuts the power in it: whether
    // the power passes shows which DIR is in effect.
    const auto library = open(install("Tavrel"));
    ASSERT_NE(library, nullptr);
    ASSERT_TRUE(host::writeFile(iniOf("Tavrel"), "[DATA]\r\nDIR=0\r\n"));
    startup_test::startAndEndThread();
    library->api().SetPower(4);
    EXPECT_EQ(runFrame(*library).handles.power, 4) << "DIR 0 from the edited file";
}

// A re-read is skipped only for a file whose identity, size and last-write time are those of the
// last read, and that was last written long enough ago: every edit below keeps the size. (A file
// renamed into place with the old size and time is not tried here: Wine's profile service keeps
// such a file's old contents itself. tests/profile/file_stamp_test.cpp covers the stamps.)
void makeOld(const std::string& path) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
}

TEST_F(Startup, ThreadStartAndEndSeesAnEditOfTheSameSizeRightAfterARead) {
    if (!startup_test::kThreadNotifications) GTEST_SKIP() << "the Linux loader sends no thread notifications";
    ASSERT_TRUE(host::writeFile(iniOf("Quinsora"), "[DATA]\r\nPanelMR=10\r\n"));
    const auto library = open(install("Quinsora"));
    ASSERT_NE(library, nullptr);
    startup_test::startAndEndThread();
    // Most likely within the same step of the file system's clock as the write before.
    ASSERT_TRUE(host::writeFile(iniOf("Quinsora"), "[DATA]\r\nPanelMR=11\r\n"));
    startup_test::startAndEndThread();
    const Frame frame = runFrame(*library);
    EXPECT_EQ(frame.panel[10], kUntouched);
    EXPECT_NE(frame.panel[11], kUntouched) << "PanelMR from the edited file";
}

TEST_F(Startup, ThreadStartAndEndSeesAnEditOfAnOldFile) {
    if (!startup_test::kThreadNotifications) GTEST_SKIP() << "the Linux loader sends no thread notifications";
    ASSERT_TRUE(host::writeFile(iniOf("Quinsora"), "[DATA]\r\nPanelMR=10\r\n"));
    makeOld(iniOf("Quinsora"));
    const auto library = open(install("Quinsora"));
    ASSERT_NE(library, nullptr);
    startup_test::startAndEndThread();
    startup_test::startAndEndThread();
    EXPECT_NE(runFrame(*library).panel[10], kUntouched) << "the values stay while the file does";
    ASSERT_TRUE(host::writeFile(iniOf("Quinsora"), "[DATA]\r\nPanelMR=11\r\n"));
    startup_test::startAndEndThread();
    const Frame frame = runFrame(*library);
    EXPECT_EQ(frame.panel[10], kUntouched);
    EXPECT_NE(frame.panel[11], kUntouched) << "PanelMR from the edited file";
}

TEST_F(Startup, ThreadStartAndEndLeavesVeskAlone) {
    if (!startup_test::kThreadNotifications) GTEST_SKIP() << "the Linux loader sends no thread notifications";
    ASSERT_TRUE(host::writeFile(iniOf("Vesk"), "[LOCK]\r\nF7UnlockKey=A\r\n"));
    const std::string libraryPath = install("Vesk");
    const auto library = open(libraryPath);
    ASSERT_NE(library, nullptr);
    fs::remove(iniOf("Vesk"));
    startup_test::startAndEndThread();
    EXPECT_EQ(snapshot(folder_.path()).size(), 1u) << "only the library itself";
}

INSTANTIATE_TEST_SUITE_P(Plugins, EveryPlugin, testing::ValuesIn(pluginRows()),
                         [](const testing::TestParamInfo<PluginRow>& row) { return row.param.name; });

// --- Folders named in any script, and long paths ---------------------------------------------------

// The bytes of an INI file without the blanks that pad key names. How Windows pads the keys of a
// file it creates depends on the time between the writes (a write within two seconds of the last
// one drops the padding of the keys before it); every other byte is fixed.
std::string withoutKeyPadding(const std::string& bytes) {
    std::string result;
    for (std::size_t start = 0; start < bytes.size();) {
        std::size_t end = bytes.find('\n', start);
        end = end == std::string::npos ? bytes.size() : end + 1;
        std::string line = bytes.substr(start, end - start);
        const std::size_t equals = line.find('=');
        if (line[0] != '[' && equals != std::string::npos) {
            std::size_t keyEnd = equals;
            while (keyEnd > 0 && line[keyEnd - 1] == ' ') --keyEnd;
            line.erase(keyEnd, equals - keyEnd);
        }
        result += line;
        start = end;
    }
    return result;
}

// A folder below the library folder, by the names of its parts, which a plug-in is installed in.
struct FolderKind {
    const char* name;
    std::vector<std::string> parts;
};

void PrintTo(const FolderKind& kind, std::ostream* out) { *out << kind.name; }

// Letters outside the Western European 8-bit code page that the Windows lanes run with (this
// source, and so each of its strings, is UTF-8), and a path of more than 300 characters, beyond the
// 260 characters that Windows paths were long held to.
const FolderKind kFolderKinds[] = {
    {"Greek", {"Οχήματα Ελλάδας"}},
    {"Japanese", {"車両", "運転台"}},
    {"Long",
     {"Οχήματα", std::string(60, 'p'), std::string(60, 'p'), std::string(60, 'p'), std::string(60, 'p'),
      std::string(60, 'p')}},
};

class FolderOfAnyKind : public Startup {
protected:
    // Makes the folder of that kind and installs the plug-in in it; returns the library's path.
    std::string installInKind(const std::string& name, const FolderKind& kind) {
        fs::path folder = folder_.path();
        for (const std::string& part : kind.parts) folder /= platform::filePath(part);
        fs::create_directories(folder);
        here_ = folder;
        return installIn(name, folder);
    }
    // The INI path beside a library installed by installInKind.
    std::string iniHere(const std::string& name) const { return platform::utf8Path(here_ / (name + ".ini")); }
    // Every file below the library folder.
    std::size_t filesInAll() const { return host::filesBelow(platform::utf8Path(folder_.path())).size(); }

private:
    fs::path here_;
};

class AnyFolder : public FolderOfAnyKind,
                  public testing::WithParamInterface<std::tuple<PluginRow, FolderKind>> {
protected:
    const PluginRow& row() const { return std::get<0>(GetParam()); }
    const FolderKind& kind() const { return std::get<1>(GetParam()); }
};

TEST_P(AnyFolder, MissingIniIsCreatedThereWithTheUsualBytes) {
    const std::string library = installInKind(row().name, kind());
    {
        const auto loaded = open(library);
        ASSERT_NE(loaded, nullptr);
    }
    EXPECT_EQ(fs::exists(platform::filePath(iniHere(row().name))), row().createsIni);
    // The bytes a store's save writes in a plain folder: ANSI text without a byte-order mark, CRLF
    // endings, as a file has always had.
    EXPECT_EQ(withoutKeyPadding(contentsOf(iniHere(row().name))), withoutKeyPadding(row().createdBytes));
    EXPECT_EQ(filesInAll(), row().createsIni ? 2u : 1u)
        << "nothing beside a path with letters lost or cut short";
}

TEST_P(AnyFolder, IniThereChangesTheOutputs) {
    // Every written entry with another value, as the plug-in's own file: where a frame shows the
    // settings, it shows those (expectAtsValuesInEffect, which says nothing of a plug-in whose first
    // frame shows none of them).
    const std::string library = installInKind(row().name, kind());
    ASSERT_TRUE(host::writeFile(iniHere(row().name), row().atsIni));
    const auto loaded = open(library);
    ASSERT_NE(loaded, nullptr);
    expectAtsValuesInEffect(*loaded, row());
}

TEST_P(AnyFolder, NoticeShowsThePath) {
    const std::string library = installInKind(row().name, kind());
    EXPECT_EQ(noticesOf(library).atLoad,
              std::vector<std::string>(static_cast<std::size_t>(row().noticesAtLoad), library));
}

INSTANTIATE_TEST_SUITE_P(Plugins, AnyFolder,
                         testing::Combine(testing::ValuesIn(pluginRows()), testing::ValuesIn(kFolderKinds)),
                         [](const testing::TestParamInfo<std::tuple<PluginRow, FolderKind>>& param) {
                             return std::get<0>(param.param).name + "_" + std::get<1>(param.param).name;
                         });

// The settings are bytes in the 8-bit code page, whatever the folder: a value written by hand with
// bytes 0x80-0xFF is read as it is, and written back as it is when the file is made again (here at
// unload, the file having gone while the library was loaded).
class TavrelInAnyFolder : public FolderOfAnyKind, public testing::WithParamInterface<FolderKind> {};

TEST_P(TavrelInAnyFolder, HandWrittenBytesAreReadAndWrittenUnchanged) {
    const std::string library = installInKind("Tavrel", GetParam());
    const std::string value = "\xC4\xE4\x80\x9D\xFF";
    ASSERT_TRUE(host::writeFile(iniHere("Tavrel"), "[Key]\r\nDoorL=" + value + "\r\n"));
    {
        const auto loaded = open(library);
        ASSERT_NE(loaded, nullptr);
        fs::remove(platform::filePath(iniHere("Tavrel")));
    }
    std::string expected = savedDefaults<door::Settings>();
    expected.replace(expected.find("DoorL=D"), 7, "DoorL=" + value);
    EXPECT_EQ(contentsOf(iniHere("Tavrel")), expected);
}

INSTANTIATE_TEST_SUITE_P(Kinds, TavrelInAnyFolder, testing::ValuesIn(kFolderKinds),
                         [](const testing::TestParamInfo<FolderKind>& param) {
                             return std::string(param.param.name);
                         });

// --- Which file wins, observed through the outputs ---------------------------------------------------

// Quinsora writes a panel slot only when a panel key names it, so the slots written show which keys
// are in effect.
TEST_F(Startup, QuinsoraReadsItsOwnIniOverAtsIni) {
    ASSERT_TRUE(host::writeFile(atsIni(), "[DATA]\r\nPanelMR=10\r\nPanelBC=11\r\n"));
    ASSERT_TRUE(host::writeFile(iniOf("Quinsora"), "[DATA]\r\nPanelBC=21\r\nPanelER=22\r\n"));
    const auto library = open(install("Quinsora"));
    ASSERT_NE(library, nullptr);
    const Frame frame = runFrame(*library);
    EXPECT_NE(frame.panel[10], kUntouched) << "PanelMR from ATS.ini, which the own file lacks";
    EXPECT_EQ(frame.panel[11], kUntouched) << "PanelBC of ATS.ini is overridden";
    EXPECT_NE(frame.panel[21], kUntouched) << "PanelBC from the own file";
    EXPECT_NE(frame.panel[22], kUntouched) << "PanelER from the own file";
}

TEST_F(Startup, QuinsoraSeesAnEditAtTheNextLoad) {
    const std::string library = install("Quinsora");
    {
        const auto loaded = open(library);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(runFrame(*loaded).panel[7], kUntouched);
    }
    ASSERT_TRUE(host::writeFile(iniOf("Quinsora"), "[DATA]\r\nPanelSpeed=7\r\n"));
    const auto loaded = open(library);
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(runFrame(*loaded).panel[7], kUntouched);
}

// Tavrel reads doorlock and ReOpen but never writes them: from "./ATS.ini" they are not copied into
// the file it creates, while the entries it writes take their values from there.
TEST_F(Startup, TavrelCopiesNoReadOnlyEntryOfAtsIniIntoTheIniItCreates) {
    ASSERT_TRUE(host::writeFile(
        atsIni(), "[DATA]\r\nclosetime=3000\r\ndoorlock=0\r\n[Key]\r\nDoorL=Q\r\nReOpen=X\r\n"));
    const auto library = open(install("Tavrel"));
    ASSERT_NE(library, nullptr);
    const std::vector<Entry> expected = {{"DATA", "closetime", "3000"}, {"DATA", "DoorNum", "3"},
                                         {"DATA", "DIR", "1"},          {"Key", "DoorL", "Q"},
                                         {"Key", "DoorR", "F"},         {"Key", "DoorC", "E"},
                                         {"Key", "DoorCar", "G"}};
    EXPECT_EQ(entriesOf(contentsOf(iniOf("Tavrel"))), expected);
}

TEST_F(Startup, TavrelTakesDirFromItsIni) {
    // In the first frame after load the doors report closing, so the power is cut only with DIR on.
    const struct {
        const char* name;
        std::string ini;
        std::int32_t power;
    } rows[] = {
        {"Default", "", 0},
        {"DirOff", "[DATA]\r\nDIR=0\r\n", 4},
        {"DirNegative", "[DATA]\r\nDIR=-1\r\n", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        host::TempFolder folder("ats-dir");
        const fs::path target = folder.path() / (std::string("Tavrel") + kLibrarySuffix);
        fs::copy_file(kBin / target.filename(), target);
        if (!row.ini.empty()) {
            ASSERT_TRUE(host::writeFile(folder.file("Tavrel.ini"), row.ini));
        }
        const auto library = open(platform::utf8Path(target));
        ASSERT_NE(library, nullptr);
        library->api().SetPower(4);
        EXPECT_EQ(runFrame(*library).handles.power, row.power);
    }
}

}  // namespace

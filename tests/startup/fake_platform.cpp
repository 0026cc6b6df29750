// See tests/startup/fake_platform.h. Defines the services of platform/module.h, platform/profile.h
// and platform/file_stamp.h over an in-memory set of files; ProfileFile comes from
// platform/win32/profile_file.cpp, call by call as on Windows, so that the test sees every read
// and write.
#include "startup/fake_platform.h"

#include <cstdlib>
#include <cstring>

#include "platform/file_stamp.h"
#include "platform/module.h"
#include "platform/profile.h"

namespace fake_platform {

// A function-local static, so every platform function below and every test share one State; the
// tests reset it with state() = {}.
State& state() {
    static State instance;
    return instance;
}

namespace {

// Logs "read <path>" before the lookup, so misses count as reads too. It returns nullptr when the
// file, the section or the key is missing, otherwise a pointer into the map.
const std::string* find(const char* section, const char* key, const char* path) {
    State& s = state();
    s.calls.push_back(std::string("read ") + path);
    const auto file = s.files.find(path);
    if (file == s.files.end()) return nullptr;
    const auto found = file->second.find(section);
    if (found == file->second.end()) return nullptr;
    const auto value = found->second.find(key);
    return value == found->second.end() ? nullptr : &value->second;
}

}  // namespace
}  // namespace fake_platform

namespace platform {

std::string modulePath() { return fake_platform::state().modulePath; }

// "notice" enters the same call log as reads and writes, so a test can check its order against
// them.
void showNotice(const std::string& text) {
    fake_platform::state().notices.push_back(text);
    fake_platform::state().calls.push_back("notice");
}

// Copies at most size - 1 bytes and then a terminating NUL, and returns the number copied. For
// example, "hello" with size 4 gives "hel" and returns 3. The fallback is used only when the key
// is missing.
std::uint32_t profileString(const char* section, const char* key, const char* fallback, char* out,
                            std::uint32_t size, const char* path) {
    const std::string* value = fake_platform::find(section, key, path);
    const std::string text = value ? *value : std::string(fallback);
    const std::size_t length = std::min<std::size_t>(text.size(), size - 1);
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
    return static_cast<std::uint32_t>(length);
}

std::int32_t profileInt(const char* section, const char* key, std::int32_t fallback, const char* path) {
    const std::string* value = fake_platform::find(section, key, path);
    // strtol in base 10: "250" gives 250, and text with no leading digits gives 0, not the
    // fallback.
    return value ? static_cast<std::int32_t>(std::strtol(value->c_str(), nullptr, 10)) : fallback;
}

bool writeProfileString(const char* section, const char* key, const char* value, const char* path) {
    fake_platform::State& s = fake_platform::state();
    // The write is logged before writesFail is checked, so failed attempts are counted as well.
    // Each successful write bumps changes[path], which changes the stamp.
    s.calls.push_back(std::string("write ") + path);
    if (s.writesFail) return false;
    s.files[path][section][key] = value;
    ++s.changes[path];
    return true;
}

bool fileExists(const char* path) {
    fake_platform::State& s = fake_platform::state();
    s.calls.push_back(std::string("exists ") + path);
    return s.files.count(path) != 0;
}

std::optional<FileStamp> fileStamp(const char* path) {
    fake_platform::State& s = fake_platform::state();
    s.calls.push_back(std::string("stamp ") + path);
    // writeTime is the change counter. operator[] yields 0 for a file the test seeded without
    // bumping its counter.
    if (!s.stampsSettled || s.files.count(path) == 0) return std::nullopt;
    FileStamp stamp;
    stamp.writeTime = s.changes[path];
    return stamp;
}

}  // namespace platform

// See tools/host/private_plugin.h.
#include "tools/host/private_plugin.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "platform/paths.h"

namespace fs = std::filesystem;

namespace host {
namespace {

// Notices are not taken in sanitizer builds: a sanitizer's report on stderr must reach the user.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kCanCapture = false;
#else
constexpr bool kCanCapture = true;
#endif

constexpr const char* kNoticeFile = "notices.txt";

// The error copyBytes gives for a source that cannot be read (its own errno is not kept).
constexpr int kUnreadable = ENOENT;

// Copies the file's bytes; 0, kUnreadable when the source cannot be read, or the errno of the
// write that failed (EFBIG under a file-size limit, ENOSPC on a full disk), which a copy through the
// system's copy call reports only as a generic input/output error.
int copyBytes(const fs::path& from, const fs::path& to) {
    std::ifstream in(from, std::ios::binary);
    if (!in) return kUnreadable;
    errno = 0;
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    if (!out) return errno != 0 ? errno : EIO;
    std::vector<char> chunk(1 << 16);
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
        errno = 0;
        if (!out.write(chunk.data(), in.gcount())) return errno != 0 ? errno : EIO;
    }
    if (in.bad()) return kUnreadable;
    errno = 0;
    out.close();
    return out.fail() ? (errno != 0 ? errno : EIO) : 0;
}

}  // namespace

PrivatePlugin::PrivatePlugin(const std::string& prefix) : folder_(prefix) {}

std::unique_ptr<PrivatePlugin> PrivatePlugin::open(const std::string& library, const Options& options,
                                                   std::string* error, Failure* failure) {
    if (failure != nullptr) *failure = Failure::Library;
    std::unique_ptr<PrivatePlugin> plugin(new PrivatePlugin(options.prefix));
    std::error_code failed;
    const std::string folder = platform::utf8Path(plugin->folder_.path());
    const fs::path source = platform::filePath(library);
    const fs::path copy = plugin->folder_.path() / source.filename();
    const int copyError = copyBytes(source, copy);
    if (copyError != 0) {
        *error =
            "cannot copy " + library + " into " + folder + ": " + std::generic_category().message(copyError);
        // A library that cannot be read is the library's fault; a copy that cannot be written is
        // the machine's.
        if (failure != nullptr && copyError != kUnreadable) *failure = Failure::Machine;
        return nullptr;
    }
    plugin->copy_ = platform::utf8Path(copy);
    if (options.ini && !writeFile(plugin->iniPath(), *options.ini)) {
        *error = "cannot write " + plugin->iniPath();
        if (failure != nullptr) *failure = Failure::Machine;
        return nullptr;
    }
    for (const Options::Beside& beside : options.beside) {
        if (!plugin->copyBeside(beside, error, failure)) return nullptr;
    }
    std::string loaded = plugin->copy_;
    if (!options.front.empty()) {
        const fs::path frontSource = platform::filePath(options.front);
        const fs::path front = plugin->folder_.path() / frontSource.filename();
        fs::copy_file(frontSource, front, fs::copy_options::overwrite_existing, failed);
        if (failed ||
            !writeFile(platform::utf8Path(fs::path(front).replace_extension(".ini")), options.frontIni)) {
            *error = "cannot put " + options.front + " in front of the plug-in";
            return nullptr;
        }
        loaded = platform::utf8Path(front);
    }
    plugin->previousFolder_ = fs::current_path();
    fs::current_path(plugin->folder_.path(), failed);
    if (failed) {
        *error = "cannot enter " + folder + ": " + failed.message();
        return nullptr;
    }
    plugin->switched_ = true;
    if (options.captureNotices && kCanCapture) {
        std::fflush(stderr);
        plugin->capture_ = captureStderr(plugin->folder_.file(kNoticeFile));
    }
    plugin->library_ = PluginLibrary::open(loaded, error);
    if (!plugin->library_) return nullptr;  // the destructor restores stderr and the folder
    return plugin;
}

PrivatePlugin::~PrivatePlugin() {
    library_.reset();  // unloaded before its folder goes
    if (capture_ >= 0) restoreStderr(capture_);
    if (switched_) {
        std::error_code ignored;  // a folder that is gone cannot be returned to; the run is over
        fs::current_path(previousFolder_, ignored);
    }
}

std::string PrivatePlugin::iniPath() const {
    return platform::utf8Path(platform::filePath(copy_).replace_extension(".ini"));
}

frame::Handles PrivatePlugin::elapse(const frame::VehicleState& state, Slots& panel, Slots& sound) const {
    panel.fill(kUntouched);
    sound.fill(kUntouched);
    return library_->api().Elapse(state, panel.data(), sound.data());
}

bool PrivatePlugin::copyBeside(const Options::Beside& beside, std::string* error, Failure* failure) const {
    const fs::path source = platform::filePath(beside.library);
    const fs::path copy = folder_.path() / source.filename();
    if (const int copyError = copyBytes(source, copy); copyError != 0) {
        *error = "cannot copy " + beside.library + " into " + platform::utf8Path(folder_.path()) + ": " +
                 std::generic_category().message(copyError);
        if (failure != nullptr && copyError != kUnreadable) *failure = Failure::Machine;
        return false;
    }
    const std::string ini = platform::utf8Path(fs::path(copy).replace_extension(".ini"));
    if (beside.ini && !writeFile(ini, *beside.ini)) {
        *error = "cannot write " + ini;
        if (failure != nullptr) *failure = Failure::Machine;
        return false;
    }
    return true;
}

std::vector<std::string> PrivatePlugin::notices() {
    if (capture_ < 0) return {};
    return newLines(kNoticeFile, taken_);
}

std::vector<std::string> PrivatePlugin::newLines(const std::string& name, std::size_t& taken) const {
    std::vector<std::string> lines;
    // Most calls find nothing new: the size tells without reading.
    std::error_code failed;
    const auto size = fs::file_size(folder_.path() / name, failed);
    if (failed || size <= taken) return lines;
    std::string text;
    readFile(folder_.file(name), &text);
    // Only whole lines; a line still being written is taken next time.
    const std::size_t end = text.rfind('\n');
    if (end == std::string::npos || end < taken) return lines;
    const std::string fresh = text.substr(taken, end + 1 - taken);
    taken = end + 1;
    // The folder as it was made, and as the system gives it with every link followed (a forwarder
    // names the libraries it loaded so, in its log); the longer first, so that one that holds the
    // other is masked whole.
    std::string longer = platform::utf8Path(folder_.path());
    std::string shorter = platform::resolvedPath(longer);
    if (longer.size() < shorter.size()) std::swap(longer, shorter);
    std::size_t start = 0;
    while (start < fresh.size()) {
        const std::size_t stop = fresh.find('\n', start);
        std::string line = fresh.substr(start, stop - start);
        start = stop + 1;
        for (const std::string& folder : {longer, shorter}) {
            if (folder.empty()) continue;
            for (std::size_t at = line.find(folder); at != std::string::npos; at = line.find(folder, at))
                line.replace(at, folder.size(), "<private folder>");
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<std::string> PrivatePlugin::unload() {
    library_.reset();
    std::fflush(stderr);
    return notices();
}

}  // namespace host

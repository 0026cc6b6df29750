// See tools/host/temp_folder.h.
#include "tools/host/temp_folder.h"

#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

#include "platform/paths.h"

namespace fs = std::filesystem;

namespace host {

TempFolder::TempFolder(const std::string& prefix) {
    std::random_device entropy;
    std::mt19937_64 random(entropy());
    const fs::path base = fs::temp_directory_path();
    for (;;) {
        std::ostringstream name;
        name << prefix << '-' << std::hex << random();
        const fs::path candidate = base / platform::filePath(name.str());
        std::error_code error;
        // A name already taken makes create_directory return false with no error set, so the loop
        // draws another random name; any other failure leaves error set and throws.
        if (fs::create_directory(candidate, error)) {
            path_ = candidate;
            return;
        }
        if (error) throw fs::filesystem_error("cannot create a temporary folder", base, error);
    }
}

// Everything a user of the folder wrote into it goes with it; failures are not reported.
TempFolder::~TempFolder() { removeFolder(path_); }

std::string TempFolder::file(const std::string& name) const {
    return platform::utf8Path(path_ / platform::filePath(name));
}

std::string copyPluginTo(const std::string& source, const TempFolder& folder) {
    const fs::path from = platform::filePath(source);
    const fs::path target = folder.path() / from.filename();
    // A file of the same name already in the folder is replaced; a failed copy throws
    // filesystem_error.
    fs::copy_file(from, target, fs::copy_options::overwrite_existing);
    return platform::utf8Path(target);
}

bool readFile(const std::string& path, std::string* contents) {
    std::ifstream in(platform::filePath(path), std::ios::binary);
    // Cleared before the open check, so a missing file gives an empty string along with false.
    contents->clear();
    if (!in) return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    *contents = bytes.str();
    return true;
}

bool writeFile(const std::string& path, const std::string& contents) {
    std::ofstream out(platform::filePath(path), std::ios::binary | std::ios::trunc);
    out << contents;
    // Flushing before the stream is tested lets a short write, such as on a full disk, show as
    // false.
    return static_cast<bool>(out.flush());
}

}  // namespace host

// Folders at any depth, on Linux, through std::filesystem. See tools/host/temp_folder.h.
#include <system_error>

#include "platform/paths.h"
#include "tools/host/temp_folder.h"

namespace fs = std::filesystem;

namespace host {

void removeFolder(const fs::path& folder) {
    std::error_code ignored;  // what cannot be removed is left for the system to clean
    fs::remove_all(folder, ignored);
}

std::vector<std::string> filesBelow(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code failed;
    for (fs::recursive_directory_iterator item(platform::filePath(folder), failed), end;
         !failed && item != end; item.increment(failed)) {
        if (item->is_regular_file() && !item->is_symlink()) files.push_back(platform::utf8Path(item->path()));
    }
    return files;
}

}  // namespace host

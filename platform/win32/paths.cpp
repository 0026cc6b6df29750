// Paths on Windows: UTF-8 converted to and from the UTF-16 that the system's wide services take.
// See platform/paths.h.
#include "platform/paths.h"

#include "platform/win32/internal.h"

namespace platform {

std::filesystem::path filePath(std::string_view utf8) { return std::filesystem::path(win32::widen(utf8)); }

std::string utf8Path(const std::filesystem::path& path) { return win32::narrow(path.native()); }

std::FILE* openFile(const std::string& utf8, const char* mode) {
    return _wfopen(win32::systemPath(utf8).c_str(), win32::widen(mode).c_str());
}

}  // namespace platform

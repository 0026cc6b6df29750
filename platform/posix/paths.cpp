// Paths on Linux, where UTF-8 is what the system takes as it is. See platform/paths.h.
#include "platform/paths.h"

namespace platform {

std::filesystem::path filePath(std::string_view utf8) { return std::filesystem::path(utf8); }

std::string utf8Path(const std::filesystem::path& path) { return path.native(); }

std::FILE* openFile(const std::string& utf8, const char* mode) { return std::fopen(utf8.c_str(), mode); }

}  // namespace platform

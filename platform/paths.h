// Paths as the programs and libraries of this project hold them: UTF-8 text on every system. These
// turn such a path into what the standard library and the C runtime take, which on Windows would
// otherwise read a narrow string in the 8-bit code page and lose every letter outside it.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// The std::filesystem path for a UTF-8 path, and the UTF-8 text of a std::filesystem path. Only the
// text is converted; the path means what it meant (relative stays relative).
std::filesystem::path filePath(std::string_view utf8);
std::string utf8Path(const std::filesystem::path& path);

// std::fopen for a UTF-8 path, at any length the system allows.
std::FILE* openFile(const std::string& utf8, const char* mode);

}  // namespace platform

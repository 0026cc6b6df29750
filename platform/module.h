// What the running library knows of itself: its path, and the notice that shows it.
#pragma once

#include <string>

namespace platform {

// The library's own full file name as UTF-8, whole at any length and in any script; empty if the
// platform cannot tell.
std::string modulePath();

// Shows the library's path (UTF-8) to the user: a message box on Windows, one line on standard
// error on Linux. Returns when the user has seen it (or at once where there is nothing to wait for).
void showNotice(const std::string& text);

}  // namespace platform

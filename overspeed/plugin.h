// What the Vesk plug-in declares of itself: its settings and when it reads and creates its INI
// file. Its module uses them, and so do the tests and tools that go through every plug-in (the
// build's list, cmake/plugin.cmake).
#pragma once

#include "frame/startup.h"
#include "overspeed/settings.h"

namespace overspeed {

using Settings = OverspeedSettings;

// Read once, at load; a missing file is never created; the notice with the library's path at
// load.
inline constexpr frame::StartupPolicy kStartup{
    .everyNotification = false, .createMissingFile = false, .showNotice = true};

}  // namespace overspeed

// What the Quinsora plug-in declares of itself: its settings and when it reads and creates its INI
// file. Its module uses them, and so do the tests and tools that go through every plug-in (the
// build's list, cmake/plugin.cmake).
#pragma once

#include "frame/startup.h"
#include "meter/settings.h"

namespace meter {

using Settings = MeterSettings;

// Re-read at every thread start and end, so that an INI file edited during a run takes effect; a
// missing file is created with the values in effect; the notice with the library's path at every
// run.
inline constexpr frame::StartupPolicy kStartup{
    .everyNotification = true, .createMissingFile = true, .showNotice = true};

}  // namespace meter

// This test program asks the forwarding plug-ins it loads to keep to their own folder, as the bench
// does (platform/paths.h): it provides HostConfinesPlugins.
#include "platform/export.h"

ATS_EXPORT int HostConfinesPlugins() { return 1; }

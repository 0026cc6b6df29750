// Running a plug-in's library tests through a chain of one: when ATS_THROUGH_CHAIN is set (ctest
// runs each library test program a second time so, tests/CMakeLists.txt), the plug-in is loaded
// behind the chain, which must give exactly what the plug-in gives alone, frame by frame and slot
// by slot.
#pragma once

#include <cstdlib>
#include <string>

#include "tools/host/private_plugin.h"

namespace chain_test {

inline bool throughChain() {
    const char* value = std::getenv("ATS_THROUGH_CHAIN");
    return value != nullptr && *value != '\0';
}

// Puts the chain in front of the plug-in NAME, when asked.
inline void chainIfAsked(host::PrivatePlugin::Options& options, const std::string& name) {
    if (!throughChain()) return;
    options.front = std::string(ATS_BIN) + "/Chain" + ATS_PLUGIN_SUFFIX;
    options.frontIni = "[Chain]\r\nPlugin1=" + name + ATS_PLUGIN_SUFFIX + "\r\n";
}

// A host calls Load before anything else, and the chain reads its list there; a test of the plug-in
// alone may start with a frame.
inline void startIfChained(const host::EntryPoints& api) {
    if (throughChain()) api.Load();
}

}  // namespace chain_test

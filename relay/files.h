// The forwarder's files and the libraries it loads, as the session uses them: inside relay/ only.
// See relay/relay.h.
#pragma once

#include <string>

#include "relay/relay.h"

namespace relay::files {

// The forwarder's files from its library's path.
OwnFiles ownFilesOf(const std::string& module);

// At the start of a session: the forwarder's library and folder, resolved once for the checks of
// load, outputPath and the log.
void setOwn(const OwnFiles& own);

// Whether the log may be written: not when the host confines plug-ins and the log's name is a link
// that leads out of the forwarder's folder.
bool logMayBeWritten();

// Unloads a plug-in's library (its entry points are no longer called).
void unload(Plugin& plugin);

}  // namespace relay::files

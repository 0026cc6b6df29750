// Loading a library by its path and finding its symbols, for the programs and the library that
// load a plug-in. Not used by the plug-ins themselves.
#pragma once

#include <string>

namespace platform {

// Loads the library at path (UTF-8, any length the system allows); null on failure, with the
// system's reason in *error (if given).
void* loadLibrary(const std::string& path, std::string* error);
// The address of an exported symbol, or null.
void* findSymbol(void* library, const char* name);
void unloadLibrary(void* library);

}  // namespace platform

// Loading a library by its path and finding its symbols, for the programs and the library that
// load a plug-in. Not used by the plug-ins themselves.
#pragma once

#include <string>

namespace platform {

// What kind of program this code runs in: which libraries it can load.
struct ProgramKind {
    bool windows;  // a Windows program
    bool bits64;   // a 64-bit program
};
ProgramKind thisProgram();

// Loads the library at path (UTF-8, any length the system allows); null on failure, with the
// system's reason in *error (if given). On Windows no dialog is ever shown for a library that cannot
// be loaded.
void* loadLibrary(const std::string& path, std::string* error);
// The address of an exported symbol, or null.
void* findSymbol(void* library, const char* name);
void unloadLibrary(void* library);

}  // namespace platform

// Loading a library on Linux. See platform/library.h.
#include "platform/library.h"

#include <dlfcn.h>

namespace platform {

ProgramKind thisProgram() { return {false, sizeof(void*) == 8}; }

void* loadLibrary(const std::string& path, std::string* error) {
    // RTLD_LOCAL keeps two plug-ins loaded side by side, or the recorder and the plug-in it loads,
    // from seeing each other's symbols.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr && error) {
        const char* message = dlerror();
        *error = message ? message : "cannot load " + path;
    }
    return library;
}

void* findSymbol(void* library, const char* name) { return dlsym(library, name); }

void unloadLibrary(void* library) { dlclose(library); }

}  // namespace platform

// See tools/host/plugin_library.h.
#include "tools/host/plugin_library.h"

#include "platform/library.h"
#if defined(_WIN32)
#include "tools/host/win32/stack_check.h"
#endif

namespace host {

std::unique_ptr<PluginLibrary> PluginLibrary::open(const std::string& path, std::string* error) {
    std::string why;
    void* handle = platform::loadLibrary(path, &why);
    if (handle == nullptr) {
        if (error) *error = why;
        return nullptr;
    }
    std::unique_ptr<PluginLibrary> library(new PluginLibrary(handle));
    const std::string missing = frame::bindEntryPoints(library->api_, [handle](const char* name) {
        void* address = platform::findSymbol(handle, name);
#if defined(_WIN32)
        // On 32-bit Windows each entry point is called through a thunk that checks what it pops.
        address = guardEntryPoint(handle, name, address);
#endif
        return address;
    });
    if (!missing.empty()) {
        if (error) *error = "not a plug-in: missing entry points " + missing;
        return nullptr;  // the destructor unloads it
    }
    return library;
}

PluginLibrary::~PluginLibrary() { platform::unloadLibrary(handle_); }

}  // namespace host

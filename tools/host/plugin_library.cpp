// See tools/host/plugin_library.h.
#include "tools/host/plugin_library.h"

#include "platform/library.h"
#include "tools/host/stack_check.h"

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
        // On 32-bit Windows each entry point is called through a thunk that checks what it pops.
        return guardEntryPoint(handle, name, platform::findSymbol(handle, name));
    });
    if (!missing.empty()) {
        if (error) *error = "not a plug-in: missing entry points " + missing;
        return nullptr;  // the destructor unloads it
    }
    return library;
}

PluginLibrary::~PluginLibrary() { platform::unloadLibrary(handle_); }

}  // namespace host

// The forwarder's own files, the paths it loads and writes, and the loading, binding and unloading
// of its plug-ins. See relay/relay.h and relay/files.h.
#include "relay/files.h"

#include <cstring>

#include "frame/library_format.h"
#include "frame/startup.h"
#include "platform/export.h"
#include "platform/library.h"
#include "platform/loader.h"
#include "platform/paths.h"
#include "relay/session.h"

// This forwarder's own Elapse (relay/exports.cpp): a library whose Elapse is this one is this very
// library, whatever path it was reached by.
ATS_EXPORT frame::Handles ATS_CALL Elapse(frame::VehicleState state, std::int32_t* panel,
                                          std::int32_t* sound);

namespace relay {
namespace {

// The forwarder's own paths with links followed, set by setOwn. load and outputPath compare the
// resolved paths of plug-ins and outputs against them.
struct Resolved {
    std::string module;  // this library, links followed
    std::string folder;  // its folder, links followed, without a separator at the end
};
Resolved resolved ATS_BEFORE_LOADER_HOOK;

// Index just past the last separator of either kind. "C:\a\b.dll" gives 5, the start of "b.dll"; a
// bare name gives 0.
std::size_t nameStart(const std::string& path) {
    return path.find_last_of("/\\") + 1;  // npos + 1 == 0
}

// A function pointer does not compare with a void* directly. Its bits are copied into a void* of
// the same size, checked by the static_assert, so it can be compared with an address that a symbol
// lookup returned.
bool isOwnElapse(void* address) {
    const decltype(&::Elapse) ours = &::Elapse;
    void* own = nullptr;
    static_assert(sizeof own == sizeof ours);
    std::memcpy(&own, &ours, sizeof own);
    return address == own;
}

// Why a path from the settings cannot be used when the host confines plug-ins, or "".
std::string outsideProblem(const std::string& full, const std::string& where) {
    // With no resolved folder nothing can lie within it, so a confined forwarder refuses every
    // such path.
    if (!confined()) return {};
    if (!resolved.folder.empty() && platform::liesWithin(where, resolved.folder)) return {};
    return full + " leads outside the folder of " + own().name + " (" + own().folder +
           "), and the host keeps plug-ins inside their own folder";
}

}  // namespace

namespace files {

// The folder keeps its trailing separator, as OwnFiles requires. The log's name drops the INI
// path's last four characters: ".../Chain.ini" becomes ".../Chain.log". An empty module leaves
// every field empty, and logMayBeWritten then refuses the log.
OwnFiles ownFilesOf(const std::string& module) {
    OwnFiles own;
    own.module = module;
    if (module.empty()) return own;
    const std::size_t start = nameStart(module);
    own.folder = module.substr(0, start);
    own.name = module.substr(start);
    own.ini = frame::iniPathFor(module);
    // The log beside the INI file, with the library's name: Chain.dll writes Chain.log.
    own.log = own.ini.substr(0, own.ini.size() - 4) + ".log";
    return own;
}

void setOwn(const OwnFiles& own) {
    resolved.module = platform::resolvedPath(own.module);
    resolved.folder = platform::resolvedPath(own.folder);
}

// When confined, a missing log is allowed, since it will be created in the forwarder's folder. An
// existing file must resolve inside that folder; a folder, device or pipe is refused.
bool logMayBeWritten() {
    if (own().log.empty()) return false;
    if (!confined()) return true;
    switch (platform::fileKind(own().log)) {
        case platform::FileKind::Missing:
            return true;  // created in the forwarder's own folder
        case platform::FileKind::Regular:
            return outsideProblem(own().log, platform::resolvedPath(own().log)).empty();
        default:
            return false;
    }
}

// The library and its entry points are cleared before the unload, so nothing calls into a freed
// library. A second call finds null and does nothing.
void unload(Plugin& plugin) {
    if (plugin.library == nullptr) return;
    void* const library = plugin.library;
    plugin.library = nullptr;
    plugin.api = {};
    platform::unloadLibrary(library);
}

}  // namespace files

std::string fullPath(const std::string& listed) { return fullPath(listed, own().folder); }

// A relative path is joined to folder directly, which works because folder ends in a separator.
std::string fullPath(const std::string& listed, const std::string& folder) {
    return platform::isFullPath(listed) ? listed : folder + listed;
}

OwnFiles filesOf(const std::string& module) { return files::ownFilesOf(module); }

Plugin* load(const std::string& listed, std::string* why) {
    std::vector<Plugin>& list = session::pluginList();
    // The checks run from cheapest to costliest. The library is opened only after its kind, place,
    // identity and format have passed.
    if (list.size() >= kMaxPlugins) {
        *why = "no more than ";
        why->append(std::to_string(kMaxPlugins)).append(" plug-ins are loaded");
        return nullptr;
    }
    const std::string full = fullPath(listed);
    switch (platform::fileKind(full)) {
        case platform::FileKind::Missing:
            *why = "there is no file " + full;
            return nullptr;
        case platform::FileKind::Folder:
            *why = full + " is a folder, not a library";
            return nullptr;
        case platform::FileKind::Other:
            *why = full + " is not a file but a device, a pipe or a broken link: not opened";
            return nullptr;
        case platform::FileKind::Regular:
            break;
    }
    const std::string path = platform::resolvedPath(full);
    if (path.empty()) {
        *why = "cannot tell where " + full + " leads";
        return nullptr;
    }
    if (*why = outsideProblem(full, path); !why->empty()) return nullptr;
    if (path == resolved.module) {
        *why = full + " is " + own().name + " itself";
        return nullptr;
    }
    // Resolved paths are compared, so the same file reached through a link or under another
    // spelling is caught. Entries already left out, with a null library, do not count.
    for (const Plugin& earlier : list) {
        if (earlier.library != nullptr && earlier.path == path) {
            *why = full + " is already loaded as " + earlier.listed +
                   ": a library is loaded once; to run it twice, copy it under another name";
            return nullptr;
        }
    }
    // Only the file's first bytes are read, so the format check happens before the system opens
    // the library.
    const std::optional<std::string> head = platform::readFileStart(path, frame::kLibraryHeadSize);
    if (!head) {
        *why = "cannot read " + full;
        return nullptr;
    }
    if (*why = frame::libraryFormatProblem(*head, platform::thisProgram(), frame::LibraryReader::Forwarder);
        !why->empty()) {
        *why = full + ": " + *why;
        return nullptr;
    }

    // The entry is added before loading so that into() can mark calledBack if the library calls
    // back during its load. Every failure after this point pops it again.
    Plugin& plugin = list.emplace_back();
    plugin.listed = listed;
    plugin.path = path;
    plugin.name = full.substr(nameStart(full));
    std::string error;
    // A library that calls this forwarder while it is being loaded is caught like one that calls
    // back later.
    into(plugin, [&] { plugin.library = platform::loadLibrary(path, &error); });
    if (plugin.library == nullptr) {
        *why = error.empty() ? "cannot load " + full : error;
        list.pop_back();
        return nullptr;
    }
    plugin.missing = frame::bindEntryPoints(
        plugin.api, [&plugin](const char* name) { return platform::findSymbol(plugin.library, name); });
    void* elapse = nullptr;
    std::memcpy(&elapse, &plugin.api.Elapse, sizeof elapse);
    // This catches this library when reached by a path that resolvedPath did not equate with
    // resolved.module.
    if (elapse == nullptr) {
        *why = full + " is not a plug-in: it has no Elapse";
    } else if (isOwnElapse(elapse)) {
        *why = full + " is " + own().name + " itself";
    } else if (plugin.calledBack) {
        *why = full + " called " + own().name + " while it was being loaded";
    } else {
        return &plugin;
    }
    files::unload(plugin);
    list.pop_back();
    return nullptr;
}

std::string outputPath(const std::string& listed, std::string* why) {
    const std::string full = fullPath(listed);
    const std::size_t start = nameStart(full);
    const std::string name = full.substr(start);
    // A path ending in a separator, such as "logs/", gives an empty name and is refused, as are
    // "." and "..".
    if (name.empty() || name == "." || name == "..") {
        *why = full + " names no file";
        return {};
    }
    switch (platform::fileKind(full)) {
        case platform::FileKind::Folder:
            *why = full + " is a folder";
            return {};
        case platform::FileKind::Other:
            *why = full + " is not a file but a device, a pipe or a broken link";
            return {};
        case platform::FileKind::Regular:
            *why = outsideProblem(full, platform::resolvedPath(full));
            return why->empty() ? full : std::string();
        case platform::FileKind::Missing:
            break;
    }
    // The file does not exist yet, so its folder is resolved instead, using "." for a bare name,
    // and folder plus name must lie within the forwarder's folder. When outsideProblem gives no
    // reason, the folder's absence is reported.
    if (!confined()) return full;
    // A new file: its folder must be the forwarder's own or lie within it.
    const std::string folder = platform::resolvedPath(start == 0 ? "." : full.substr(0, start));
    if (folder.empty() || !platform::liesWithin(folder + "/" + name, resolved.folder)) {
        *why = outsideProblem(full, "");
        if (why->empty()) *why = full + ": its folder does not exist";
        return {};
    }
    return full;
}

}  // namespace relay

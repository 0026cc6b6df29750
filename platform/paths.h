// What a plug-in that loads other libraries asks of the file system and of its host before it
// loads a library or writes a file: what a path names, where it leads once every link is followed,
// whether it lies in a folder, the first bytes of a library, and whether the host keeps plug-ins
// in their own folders. Paths are UTF-8 on every system.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace platform {

enum class FileKind {
    Missing,  // nothing there, or nothing this process may look at
    Regular,  // a file
    Folder,
    Other,  // a device, a named pipe, a socket, a link that leads nowhere: never opened, since
            // opening one may block (and writing through a broken link creates its target)
};

// What the path names, following links. Looks without opening anything that may block.
FileKind fileKind(const std::string& path);

// Whether the path is full (from a root or a drive) rather than relative to some folder.
bool isFullPath(const std::string& path);

// The path of an existing entry with every link followed and every "." and ".." taken out, in the
// system's own form; empty when the entry does not exist or cannot be resolved.
std::string resolvedPath(const std::string& path);

// Whether the resolved path lies in the resolved folder or below it (the folder itself does not
// count). Windows compares without regard to letter case, as its file systems do.
bool liesWithin(const std::string& path, const std::string& folder);

// Up to size bytes from the start of a regular file, opened without waiting; nothing for a missing
// file, for anything but a regular file, and when the file cannot be read.
std::optional<std::string> readFileStart(const std::string& path, std::size_t size);

// Whether the hosting program asks the plug-ins that load other libraries to keep everything they
// load and write inside their own folder. It does so by providing the function
//   extern "C" int HostConfinesPlugins(void);
// (Windows: exported by the program's own module; Linux: in the program's global symbol scope, as
// HostGetKeyboardState is). Its presence is the request; it is never called.
bool hostConfinesPlugins();

}  // namespace platform

// What the recorder needs from the system beyond the platform layer: writing its recording.
// Defined in posix/ and win32/.
#pragma once

#include <string>

namespace recorder {

// Replaces the file at path with contents as one step: a temporary file beside it is written,
// flushed to disk and renamed over it, so a reader (or a crash) sees the old file or the new one.
bool writeFileAtomically(const std::string& path, const std::string& contents);

// Whether a thread may be waited for while this library is being unloaded. Linux: yes. Windows: no,
// the loader lock is held then and the thread could not end.
bool canJoinAtUnload();

}  // namespace recorder

// What the recorder needs from the system beyond the platform layer. Defined in posix/ and win32/.
#pragma once

namespace recorder {

// Whether a thread may be waited for while this library is being unloaded. Linux: yes. Windows: no,
// the loader lock is held then and the thread could not end.
bool canJoinAtUnload();

}  // namespace recorder

// The recorder's system services on Windows. See recorder/system.h.
#include "recorder/system.h"

namespace recorder {

bool canJoinAtUnload() { return false; }

}  // namespace recorder

// The recorder's system services on Linux. See recorder/system.h.
#include "recorder/system.h"

namespace recorder {

bool canJoinAtUnload() { return true; }

}  // namespace recorder

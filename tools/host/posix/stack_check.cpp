// The stack check on Linux, where there is nothing to check: every entry point is called with the
// system's one calling convention. See tools/host/stack_check.h.
#include "tools/host/stack_check.h"

namespace host {

void* guardEntryPoint(void*, const char*, void* address) { return address; }

}  // namespace host

// The session's course as the core's entry points drive it (relay/exports.cpp): inside relay/ only.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "frame/entry_table.h"
#include "relay/forward.h"
#include "relay/relay.h"

namespace relay::session {

// Whether calls go to the forwarder: a session has begun, the forwarder is ready, and at least one
// plug-in is loaded. Set by the thread that begins the session, read by the one that calls Elapse.
extern std::atomic<bool> forwarding;

// At the start of a call other than Elapse: false when this is a plug-in calling back (the call
// then does nothing); otherwise begins the session if none has begun, and settles.
bool enter();

// At the end of that call: settles (a plug-in that called back is left out and unloaded), and at
// Dispose ends the session.
void leave(frame::Call call);

// In Elapse: whether this is a plug-in calling back; if so it is left out from now on.
inline bool calledBackInFrame() {
    if (detail::calling == nullptr) return false;
    detail::calling->calledBack = true;
    return true;
}

// The host frees the forwarder (End::Unload) or the process ends (End::Exit).
void unloaded(End how);

// The session's plug-ins, for relay::load to add to (relay/files.cpp).
std::vector<Plugin>& pluginList();

// Latches the driver's handles.
void latch(frame::Call call, std::int32_t value);

}  // namespace relay::session

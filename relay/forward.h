// What each forwarding plug-in defines (recorder/, chain/): its session's start and end and its
// own part of each of the sixteen calls. The core's exported entry points (relay/exports.cpp) call
// them: a call other than Elapse only once the session has begun and only while the forwarder has
// a plug-in to call (until then the core answers: nothing, or the interface version), and never
// when the forwarder is called back by a plug-in it is calling. The driver's handle calls are
// latched by the core (relay::driver) before they reach the forwarder.
#pragma once

#include <cstdint>

#include "frame/host.h"

namespace relay {

// How a session ends.
enum class End {
    Dispose,  // the host called Dispose: the plug-ins have had theirs and are unloaded
    Unload,   // the host freed the forwarder without Dispose: the plug-ins are unloaded without it
              // (on Windows under the loader lock: no thread may be waited for)
    Exit,     // the process ends (Windows only): every thread but this one is gone and the system
              // detaches every library itself; nothing is unloaded
};

namespace forward {

using frame::BeaconData;
using frame::Handles;
using frame::VehicleSpec;
using frame::VehicleState;

// Begins a session: reads the forwarder's settings and loads its plug-ins with relay::load, saying
// in the log what it did and why. Returns whether calls are to be forwarded; false leaves the
// forwarder passing the driver's handles through (the core unloads whatever was loaded).
bool begin();

// Writes out what the forwarder noted during Elapse, where no file is written: called at every
// other call, before and after the forwarder's part, and at the end of the session.
void settle();

// The session has ended: called after the core has unloaded the plug-ins (except at Exit).
void end(End how);

// The forwarder's part of each entry point.
#define ATS_CALL_ENTRY(name, result, parameters, arguments, values, bytes) result name parameters;
#define ATS_FRAME_ENTRY ATS_CALL_ENTRY
#include "frame/entry_points.def"
#undef ATS_CALL_ENTRY
#undef ATS_FRAME_ENTRY

}  // namespace forward
}  // namespace relay

// The sixteen entry points of a forwarding plug-in and its loader hook, expanded from the one list
// of entry points (frame/entry_points.def): what every forwarder does at each call, around its own
// part (relay/forward.h). See relay/relay.h.
#include <cstdint>

#include "frame/entry_table.h"
#include "frame/host.h"
#include "platform/export.h"
#include "platform/loader.h"
#include "relay/forward.h"
#include "relay/relay.h"
#include "relay/session.h"

using frame::BeaconData;
using frame::Handles;
using frame::VehicleSpec;
using frame::VehicleState;

namespace relay::session {
namespace {

// What a call answers when it does not reach the forwarder: nothing, or for GetPluginVersion the
// interface version, as our plug-ins answer.
template <class Result>
Result idle() {
    if constexpr (!std::is_void_v<Result>) return frame::kInterfaceVersion;
}

// The driver's handle calls are latched before anything else; other calls have nothing to latch.
template <frame::Call call, class... Arguments>
void observe(const Arguments&... arguments) {
    if constexpr (call == frame::Call::SetPower || call == frame::Call::SetBrake ||
                  call == frame::Call::SetReverser)
        latch(call, arguments...);
}

// Settles (and at Dispose ends the session) however the call returns.
struct Leave {
    frame::Call call;
    ~Leave() { leave(call); }
};

}  // namespace
}  // namespace relay::session

#define ATS_CALL_ENTRY(name, result, parameters, arguments, values, bytes)            \
    ATS_EXPORT result ATS_CALL name parameters {                                      \
        namespace s = relay::session;                                                 \
        if (!s::enter()) return s::idle<result>();                                    \
        const s::Leave leave{frame::Call::name};                                      \
        s::observe<frame::Call::name> arguments;                                      \
        if (!s::forwarding.load(std::memory_order_acquire)) return s::idle<result>(); \
        return relay::forward::name arguments;                                        \
    }
#define ATS_FRAME_ENTRY(name, result, parameters, arguments, values, bytes)
#include "frame/entry_points.def"
#undef ATS_CALL_ENTRY
#undef ATS_FRAME_ENTRY

// Before the session, without a plug-in, and when a plug-in calls back, the driver's handles pass
// through; nothing here writes a file, allocates or makes a system call.
ATS_EXPORT Handles ATS_CALL Elapse(VehicleState state, std::int32_t* panel, std::int32_t* sound) {
    namespace s = relay::session;
    if (s::calledBackInFrame() || !s::forwarding.load(std::memory_order_acquire)) return relay::passThrough();
    return relay::forward::Elapse(state, panel, sound);
}

// Nothing is loaded under the loader's notifications: the session begins at the first call. At an
// unload without Dispose the plug-ins are unloaded; at the end of the process nothing is.
void platform::onLoaderEvent(platform::LoaderEvent event) {
    if (event == platform::LoaderEvent::ProcessDetach) relay::session::unloaded(relay::End::Unload);
    if (event == platform::LoaderEvent::ProcessExit) relay::session::unloaded(relay::End::Exit);
}

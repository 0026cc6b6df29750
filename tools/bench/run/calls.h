// The one place where the bench makes a call into a plug-in other than Elapse, for scripted events
// and recorded calls alike, and the two Elapses: one that tells written slots from untouched ones,
// and one with the host's arrays as they stand, that tells changed slots from the others.
#pragma once

#include <array>
#include <cstdint>

#include "tools/bench/run/record.h"
#include "tools/host/plugin_library.h"
#include "tools/host/private_plugin.h"

namespace bench {

// What the bench puts into every slot before a frame, to tell the slots a plug-in wrote from those
// it left alone. A plug-in that writes exactly this value is taken as not writing.
inline constexpr std::int32_t kUntouchedMark = host::kUntouched;

// The length of the arrays Elapse is given: as long as the longest any host passes.
inline constexpr std::size_t kHostSlots = 1024;

// Makes the call and notes what it changes of what the host holds: the driver's handles
// (SetPower, SetBrake, SetReverser) and the simulator's doors (DoorOpen, DoorClose). Returns the
// call's result (GetPluginVersion), or 0.
std::int32_t applyCall(const host::EntryPoints& api, const CallArguments& call, FrameRecord& record);

// Applies an event before the record's frame and lists it there: a call (its result kept for a
// recording's check), or a key of the keyboard. A clock jump is the source's own, and a note is no
// call: both are only listed.
void applyEvent(const host::EntryPoints& api, const Event& event, FrameRecord& record);

// One Elapse with both arrays filled with the marker: the returned handles and the slots the
// plug-in wrote go into the record (slots it did not write keep their last values).
void elapseInto(const host::EntryPoints& api, const frame::VehicleState& state, FrameRecord& record);

// The host's two arrays as a host keeps them from frame to frame, as long as the longest any host
// passes, zero at the start.
struct HostArrays {
    std::array<std::int32_t, kHostSlots> panel{};
    std::array<std::int32_t, kHostSlots> sound{};
};

// One Elapse with the host's arrays as they stand: the returned handles, and the slots of the 256
// shown whose value the plug-in changed, go into the record with the arrays' values after it.
void elapseHeld(const host::EntryPoints& api, const frame::VehicleState& state, HostArrays& arrays,
                FrameRecord& record);

}  // namespace bench

// See tools/bench/run/calls.h.
#include "tools/bench/run/calls.h"

#include <algorithm>
#include <cstring>

#include "relay/slots.h"

namespace bench {

std::int32_t applyCall(const host::EntryPoints& api, const CallArguments& call, FrameRecord& record) {
    const std::int32_t* v = call.values;
    switch (call.call) {
        case frame::Call::Load:
            api.Load();
            break;
        case frame::Call::Dispose:
            api.Dispose();
            break;
        case frame::Call::GetPluginVersion:
            return api.GetPluginVersion();
        case frame::Call::SetVehicleSpec:
            api.SetVehicleSpec(frame::VehicleSpec{v[0], v[1], v[2], v[3], v[4]});
            break;
        case frame::Call::Initialize:
            api.Initialize(v[0]);
            break;
        case frame::Call::SetPower:
            api.SetPower(v[0]);
            record.driver.power = v[0];
            break;
        case frame::Call::SetBrake:
            api.SetBrake(v[0]);
            record.driver.brake = v[0];
            break;
        case frame::Call::SetReverser:
            api.SetReverser(v[0]);
            record.driver.reverser = v[0];
            break;
        case frame::Call::KeyDown:
            api.KeyDown(v[0]);
            break;
        case frame::Call::KeyUp:
            api.KeyUp(v[0]);
            break;
        case frame::Call::HornBlow:
            api.HornBlow(v[0]);
            break;
        case frame::Call::DoorOpen:
            api.DoorOpen();
            record.hostDoorsOpen = true;
            break;
        case frame::Call::DoorClose:
            api.DoorClose();
            record.hostDoorsOpen = false;
            break;
        case frame::Call::SetSignal:
            api.SetSignal(v[0]);
            break;
        case frame::Call::SetBeaconData:
            api.SetBeaconData(frame::BeaconData{v[0], v[1], call.distance, v[3]});
            break;
    }
    return 0;
}

void applyEvent(const host::EntryPoints& api, const Event& event, FrameRecord& record) {
    switch (event.kind) {
        case EventKind::Call: {
            const std::int32_t result = applyCall(api, event.call, record);
            if (event.call.call == frame::Call::GetPluginVersion)
                record.callResults.push_back({event.line, event.call.call, event.call.values[0], result});
            break;
        }
        case EventKind::KeyboardDown:
            host::setKeyDown(event.value, true);
            break;
        case EventKind::KeyboardUp:
            host::setKeyDown(event.value, false);
            break;
        case EventKind::KeyState:
            host::setKeyState(event.value, static_cast<std::uint8_t>(event.call.values[0]));
            break;
        case EventKind::SetClock:  // the source moves its clock
        case EventKind::Note:
            break;
    }
    record.events.push_back(&event);
}

namespace {

// The host's arrays filled with the mark: the reference the written slots are told from.
const std::array<std::int32_t, kHostSlots> kMarks = [] {
    std::array<std::int32_t, kHostSlots> marks;
    marks.fill(kUntouchedMark);
    return marks;
}();

// The arrays Elapse is given in the first way, kept filled with the mark between frames: after a
// frame only what the plug-in wrote is put back. Some hosts pass 1024 slots, and plug-ins made for
// them write past 255: the arrays are as long, so that such a plug-in writes into them and not
// past them. The bench shows the 256 slots of this interface.
struct MarkedArrays {
    std::array<std::int32_t, kHostSlots> panel = kMarks;
    std::array<std::int32_t, kHostSlots> sound = kMarks;
};

// Takes the slots the plug-in wrote into the record's values and marks them written; puts the mark
// back wherever it wrote.
void takeWritten(std::array<std::int32_t, kHostSlots>& slots,
                 std::array<std::int32_t, frame::kSlotCount>& values,
                 std::bitset<frame::kSlotCount>& written) {
    written.reset();
    relay::forEachDifference(slots.data(), kMarks.data(), [&](int slot) {
        const auto at = static_cast<std::size_t>(slot);
        values[at] = slots[at];
        written.set(at);
        slots[at] = kUntouchedMark;
    });
    const std::size_t beyond = frame::kSlotCount;
    if (std::memcmp(slots.data() + beyond, kMarks.data() + beyond, (kHostSlots - beyond) * sizeof slots[0]) !=
        0)
        std::fill(slots.begin() + beyond, slots.end(), kUntouchedMark);
}

}  // namespace

void elapseInto(const host::EntryPoints& api, const frame::VehicleState& state, FrameRecord& record) {
    thread_local MarkedArrays arrays;
    record.handles = api.Elapse(state, arrays.panel.data(), arrays.sound.data());
    takeWritten(arrays.panel, record.panel, record.panelWritten);
    takeWritten(arrays.sound, record.sound, record.soundWritten);
}

namespace {

// The slots of the 256 shown whose value the plug-in changed, and their values after the frame.
void takeChanged(const std::array<std::int32_t, kHostSlots>& slots,
                 const std::array<std::int32_t, frame::kSlotCount>& before,
                 std::array<std::int32_t, frame::kSlotCount>& values,
                 std::bitset<frame::kSlotCount>& changed) {
    changed.reset();
    relay::forEachDifference(slots.data(), before.data(),
                             [&](int slot) { changed.set(static_cast<std::size_t>(slot)); });
    std::copy_n(slots.begin(), values.size(), values.begin());
}

}  // namespace

void elapseHeld(const host::EntryPoints& api, const frame::VehicleState& state, HostArrays& arrays,
                FrameRecord& record) {
    std::array<std::int32_t, frame::kSlotCount> panelBefore;
    std::array<std::int32_t, frame::kSlotCount> soundBefore;
    std::copy_n(arrays.panel.begin(), panelBefore.size(), panelBefore.begin());
    std::copy_n(arrays.sound.begin(), soundBefore.size(), soundBefore.begin());
    record.handles = api.Elapse(state, arrays.panel.data(), arrays.sound.data());
    takeChanged(arrays.panel, panelBefore, record.panel, record.panelWritten);
    takeChanged(arrays.sound, soundBefore, record.sound, record.soundWritten);
}

}  // namespace bench

// See tools/bench/run/calls.h.
#include "tools/bench/run/calls.h"

#include <algorithm>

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

void elapseInto(const host::EntryPoints& api, const frame::VehicleState& state, FrameRecord& record) {
    // Some hosts pass 1024 slots, and plug-ins made for them write past 255: the arrays handed over
    // are as long, so that such a plug-in writes into them and not over the bench's stack. The
    // bench shows the 256 slots of this interface.
    std::array<std::int32_t, kHostSlots> panelFrame;
    std::array<std::int32_t, kHostSlots> soundFrame;
    panelFrame.fill(kUntouchedMark);
    soundFrame.fill(kUntouchedMark);
    record.handles = api.Elapse(state, panelFrame.data(), soundFrame.data());
    record.panelWritten.reset();
    record.soundWritten.reset();
    for (std::size_t slot = 0; slot < record.panel.size(); ++slot) {
        if (panelFrame[slot] != kUntouchedMark) {
            record.panel[slot] = panelFrame[slot];
            record.panelWritten.set(slot);
        }
        if (soundFrame[slot] != kUntouchedMark) {
            record.sound[slot] = soundFrame[slot];
            record.soundWritten.set(slot);
        }
    }
}

void elapseHeld(const host::EntryPoints& api, const frame::VehicleState& state, HostArrays& arrays,
                FrameRecord& record) {
    std::array<std::int32_t, frame::kSlotCount> panelBefore;
    std::array<std::int32_t, frame::kSlotCount> soundBefore;
    std::copy_n(arrays.panel.begin(), panelBefore.size(), panelBefore.begin());
    std::copy_n(arrays.sound.begin(), soundBefore.size(), soundBefore.begin());
    record.handles = api.Elapse(state, arrays.panel.data(), arrays.sound.data());
    record.panelWritten.reset();
    record.soundWritten.reset();
    for (std::size_t slot = 0; slot < record.panel.size(); ++slot) {
        record.panel[slot] = arrays.panel[slot];
        record.sound[slot] = arrays.sound[slot];
        if (arrays.panel[slot] != panelBefore[slot]) record.panelWritten.set(slot);
        if (arrays.sound[slot] != soundBefore[slot]) record.soundWritten.set(slot);
    }
}

}  // namespace bench

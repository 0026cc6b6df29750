// The sixteen entry points as a host sees them: their types, the calls other than Elapse by name
// and argument count, and the binding of all sixteen from a loaded library. One table for every
// program that loads a plug-in (the bench, the tests that drive a built library, the recorder) and
// for the recording text that names the calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

#include "frame/host.h"
#include "platform/export.h"

namespace frame {

// The entry points of a loaded library, in the order of the host's table.
struct EntryPoints {
    void(ATS_CALL* Load)();
    void(ATS_CALL* Dispose)();
    std::int32_t(ATS_CALL* GetPluginVersion)();
    void(ATS_CALL* SetVehicleSpec)(VehicleSpec);
    void(ATS_CALL* Initialize)(std::int32_t);
    Handles(ATS_CALL* Elapse)(VehicleState, std::int32_t*, std::int32_t*);
    void(ATS_CALL* SetPower)(std::int32_t);
    void(ATS_CALL* SetBrake)(std::int32_t);
    void(ATS_CALL* SetReverser)(std::int32_t);
    void(ATS_CALL* KeyDown)(std::int32_t);
    void(ATS_CALL* KeyUp)(std::int32_t);
    void(ATS_CALL* HornBlow)(std::int32_t);
    void(ATS_CALL* DoorOpen)();
    void(ATS_CALL* DoorClose)();
    void(ATS_CALL* SetSignal)(std::int32_t);
    void(ATS_CALL* SetBeaconData)(BeaconData);
};

// The entry points other than Elapse, in the order of the host's table. The values are stored in
// recordings' binary records: append, never renumber.
enum class Call : std::uint32_t {
    Load,
    Dispose,
    GetPluginVersion,
    SetVehicleSpec,
    Initialize,
    SetPower,
    SetBrake,
    SetReverser,
    KeyDown,
    KeyUp,
    HornBlow,
    DoorOpen,
    DoorClose,
    SetSignal,
    SetBeaconData,
};

// A call's name and how many numbers a recording gives with it: its arguments (SetVehicleSpec:
// the five fields; SetBeaconData: type, signal, distance, optional) or, for GetPluginVersion, its
// result.
struct CallInfo {
    const char* name;
    Call call;
    std::size_t values;
};

inline constexpr CallInfo kCalls[] = {
    {"Load", Call::Load, 0},
    {"Dispose", Call::Dispose, 0},
    {"GetPluginVersion", Call::GetPluginVersion, 1},
    {"SetVehicleSpec", Call::SetVehicleSpec, 5},
    {"Initialize", Call::Initialize, 1},
    {"SetPower", Call::SetPower, 1},
    {"SetBrake", Call::SetBrake, 1},
    {"SetReverser", Call::SetReverser, 1},
    {"KeyDown", Call::KeyDown, 1},
    {"KeyUp", Call::KeyUp, 1},
    {"HornBlow", Call::HornBlow, 1},
    {"DoorOpen", Call::DoorOpen, 0},
    {"DoorClose", Call::DoorClose, 0},
    {"SetSignal", Call::SetSignal, 1},
    {"SetBeaconData", Call::SetBeaconData, 4},
};

// The table row of a call; a value outside the enumeration (read from damaged bytes) gives a row
// named "?" with no numbers.
constexpr CallInfo callInfo(Call call) {
    const auto index = static_cast<std::size_t>(call);
    if (index < std::size(kCalls) && kCalls[index].call == call) return kCalls[index];
    return {"?", call, 0};
}

// Resolves the sixteen entry points through find(name), which returns a symbol's address or null.
// Returns the names of those missing, comma-separated, or an empty string.
template <class Find>
std::string bindEntryPoints(EntryPoints& api, Find&& find) {
    std::string missing;
    const auto bind = [&](const char* name, auto& target) {
        void* symbol = find(name);
        if (symbol == nullptr) {
            missing += missing.empty() ? name : std::string(", ") + name;
            return;
        }
        // Copies the address into the typed pointer without a cast between object and function
        // pointers.
        static_assert(sizeof(symbol) == sizeof(target));
        std::memcpy(&target, &symbol, sizeof(target));
    };
    bind("Load", api.Load);
    bind("Dispose", api.Dispose);
    bind("GetPluginVersion", api.GetPluginVersion);
    bind("SetVehicleSpec", api.SetVehicleSpec);
    bind("Initialize", api.Initialize);
    bind("Elapse", api.Elapse);
    bind("SetPower", api.SetPower);
    bind("SetBrake", api.SetBrake);
    bind("SetReverser", api.SetReverser);
    bind("KeyDown", api.KeyDown);
    bind("KeyUp", api.KeyUp);
    bind("HornBlow", api.HornBlow);
    bind("DoorOpen", api.DoorOpen);
    bind("DoorClose", api.DoorClose);
    bind("SetSignal", api.SetSignal);
    bind("SetBeaconData", api.SetBeaconData);
    return missing;
}

}  // namespace frame

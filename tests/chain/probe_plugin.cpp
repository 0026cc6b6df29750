// A plug-in for the forwarders' tests that shows what it was given. It keeps a log of the calls it
// gets (its handle calls with their values), returns the latched brake plus a set amount, and
// writes a set value into a set panel slot, noting what that slot held before (any slot up to 1023,
// as a plug-in made for the hosts that pass 1024 slots may: the test then passes arrays that long).
// The test sets it up and reads its log through the extra exports below, having loaded the same
// file itself (so it reaches the copy the forwarder loaded). It writes "detach" or "exit" into
// NAME.events beside itself when it is unloaded or the process ends, and "Load" and "Dispose" as
// they come, so the test can tell how it was ended after it is gone.
//
// Built three ways: whole (ChainProbe), without HornBlow and SetSignal (ChainPartial), and without
// Elapse (ChainNoElapse), which is no plug-in.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "frame/host.h"
#include "platform/export.h"
#include "platform/loader.h"
#include "platform/module.h"

namespace {

std::int32_t driverBrake = 0;
std::int32_t driverPower = 0;
std::int32_t driverReverser = 0;
std::int32_t brakeAdd = 0;
std::int32_t constantSpeed = 0;
std::int32_t panelSlot = -1;
std::int32_t panelValue = 0;
std::string calls;

// (snprintf rather than std::to_string: the latter's digit table is a unique symbol, which would
// keep the library from ever being unloaded on Linux.)
void note(const char* text, std::int32_t value) {
    char line[64];
    std::snprintf(line, sizeof line, "%s %d", text, static_cast<int>(value));
    if (!calls.empty()) calls += ' ';
    calls += line;
}
void note(const char* text) {
    if (!calls.empty()) calls += ' ';
    calls += text;
}

// Named at load, and kept until after the last notification.
std::string eventsPath ATS_BEFORE_LOADER_HOOK;

void event(const char* text) {
    if (std::FILE* file = std::fopen(eventsPath.c_str(), "ab")) {
        std::fprintf(file, "%s\n", text);
        std::fclose(file);
    }
}

}  // namespace

void platform::onLoaderEvent(platform::LoaderEvent reason) {
    if (reason == platform::LoaderEvent::ProcessAttach) eventsPath = platform::modulePath() + ".events";
    if (reason == platform::LoaderEvent::ProcessDetach) event("detach");
    if (reason == platform::LoaderEvent::ProcessExit) event("exit");
}

// The test's handles on the probe.
ATS_EXPORT void ProbeSet(std::int32_t brakeToAdd, std::int32_t constantSpeedToReturn, std::int32_t slot,
                         std::int32_t value) {
    brakeAdd = brakeToAdd;
    constantSpeed = constantSpeedToReturn;
    panelSlot = slot;
    panelValue = value;
}
ATS_EXPORT const char* ProbeCalls() { return calls.c_str(); }
ATS_EXPORT void ProbeClear() { calls.clear(); }

ATS_EXPORT void ATS_CALL Load() { event("Load"); }
ATS_EXPORT void ATS_CALL Dispose() { event("Dispose"); }
ATS_EXPORT std::int32_t ATS_CALL GetPluginVersion() { return frame::kInterfaceVersion; }
ATS_EXPORT void ATS_CALL SetVehicleSpec(frame::VehicleSpec) { note("SetVehicleSpec"); }
ATS_EXPORT void ATS_CALL Initialize(std::int32_t) { note("Initialize"); }
#ifndef PROBE_NO_ELAPSE
ATS_EXPORT frame::Handles ATS_CALL Elapse(frame::VehicleState, std::int32_t* panel, std::int32_t*) {
    if (panelSlot >= 0 && panelSlot < 1024) {
        note("Elapse saw", panel[panelSlot]);
        panel[panelSlot] = panelValue;
    } else {
        note("Elapse");
    }
    return {driverBrake + brakeAdd, driverPower, driverReverser, constantSpeed};
}
#endif
ATS_EXPORT void ATS_CALL SetPower(std::int32_t notch) {
    driverPower = notch;
    note("SetPower", notch);
}
ATS_EXPORT void ATS_CALL SetBrake(std::int32_t notch) {
    driverBrake = notch;
    note("SetBrake", notch);
}
ATS_EXPORT void ATS_CALL SetReverser(std::int32_t position) {
    driverReverser = position;
    note("SetReverser", position);
}
ATS_EXPORT void ATS_CALL KeyDown(std::int32_t key) { note("KeyDown", key); }
ATS_EXPORT void ATS_CALL KeyUp(std::int32_t) {}
#ifndef PROBE_PARTIAL
ATS_EXPORT void ATS_CALL HornBlow(std::int32_t horn) { note("HornBlow", horn); }
ATS_EXPORT void ATS_CALL SetSignal(std::int32_t) {}
#endif
ATS_EXPORT void ATS_CALL DoorOpen() {}
ATS_EXPORT void ATS_CALL DoorClose() {}
ATS_EXPORT void ATS_CALL SetBeaconData(frame::BeaconData) {}

// The sixteen entry points as a host sees them: their types, the calls other than Elapse by name
// and argument count, and the binding of all sixteen from a loaded library, each expanded from the
// one list in frame/entry_points.def. For every program that loads a plug-in (the bench, the tests
// that drive a built library, the forwarding plug-ins) and for the recording text that names the
// calls.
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
#define ATS_CALL_ENTRY(name, result, parameters, arguments, values, bytes) result(ATS_CALL* name) parameters;
#define ATS_FRAME_ENTRY ATS_CALL_ENTRY
#include "frame/entry_points.def"
#undef ATS_CALL_ENTRY
#undef ATS_FRAME_ENTRY
};

// The entry points other than Elapse, in the order of the host's table. The values are stored in
// the recorder's binary records: append, never renumber.
enum class Call : std::uint32_t {
#define ATS_CALL_ENTRY(name, result, parameters, arguments, values, bytes) name,
#define ATS_FRAME_ENTRY(name, result, parameters, arguments, values, bytes)
#include "frame/entry_points.def"
#undef ATS_CALL_ENTRY
#undef ATS_FRAME_ENTRY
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
#define ATS_CALL_ENTRY(name, result, parameters, arguments, values, bytes) {#name, Call::name, values},
#define ATS_FRAME_ENTRY(name, result, parameters, arguments, values, bytes)
#include "frame/entry_points.def"
#undef ATS_CALL_ENTRY
#undef ATS_FRAME_ENTRY
};

// The table row of a call; a value outside the enumeration (read from damaged bytes) gives a row
// named "?" with no numbers.
constexpr CallInfo callInfo(Call call) {
    const auto index = static_cast<std::size_t>(call);
    if (index < std::size(kCalls) && kCalls[index].call == call) return kCalls[index];
    return {"?", call, 0};
}

// One entry point by name, with the argument bytes it pops when called with __stdcall on 32-bit
// Windows (see frame/entry_points.def).
struct EntryInfo {
    const char* name;
    std::uint32_t bytes32;
};

inline constexpr EntryInfo kEntries[] = {
#define ATS_CALL_ENTRY(name, result, parameters, arguments, values, bytes) {#name, bytes},
#define ATS_FRAME_ENTRY ATS_CALL_ENTRY
#include "frame/entry_points.def"
#undef ATS_CALL_ENTRY
#undef ATS_FRAME_ENTRY
};
static_assert(std::size(kEntries) == 16 && std::size(kCalls) == 15);

// Resolves the sixteen entry points through find(name), which returns a symbol's address or null.
// Returns the names of those missing, comma-separated, or an empty string.
template <class Find>
std::string bindEntryPoints(EntryPoints& api, Find&& find) {
    std::string missing;
    const auto bind = [&](const char* name, auto& target) {
        void* symbol = find(name);
        if (symbol == nullptr) {
            target = nullptr;
            missing += missing.empty() ? name : std::string(", ") + name;
            return;
        }
        // Copies the address into the typed pointer without a cast between object and function
        // pointers.
        static_assert(sizeof(symbol) == sizeof(target));
        std::memcpy(&target, &symbol, sizeof(target));
    };
#define ATS_CALL_ENTRY(name, result, parameters, arguments, values, bytes) bind(#name, api.name);
#define ATS_FRAME_ENTRY ATS_CALL_ENTRY
#include "frame/entry_points.def"
#undef ATS_CALL_ENTRY
#undef ATS_FRAME_ENTRY
    return missing;
}

}  // namespace frame

// The core of a plug-in that loads other plug-ins and forwards the host's calls to them (the
// recorder, the chain): its session, its own files and log, the paths it may load and write, the
// plug-ins it loads and binds, the guard against being called back by them, and their unloading.
//
// The core defines the sixteen exported entry points and the loader hook (relay/exports.cpp); each
// forwarder defines what it does at each of them (relay/forward.h). A session starts at the host's
// first call other than Elapse (normally Load), never while the forwarder itself is being loaded,
// so the libraries it loads are loaded outside the system's loader lock; until then, and whenever
// it has no plug-in to call, Elapse passes the driver's handles through. The session ends at
// Dispose, or when the host frees the forwarder without Dispose (relay/forward.h, End).
//
// Threads: the host makes the calls one at a time, Load perhaps on another thread than Elapse; the
// core has no thread of its own. Nothing here allocates, writes a file or makes a system call
// during Elapse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <type_traits>

#include "frame/entry_table.h"
#include "frame/host.h"
#include "frame/plugin.h"
#include "platform/profile.h"

namespace relay {

// At most this many plug-ins in one session.
inline constexpr std::size_t kMaxPlugins = 16;

// The forwarder's own files, named after its library as our plug-ins' files are: Chain.dll reads
// Chain.ini and writes Chain.log beside itself; renamed Chain64.dll, Chain64.ini and Chain64.log.
struct OwnFiles {
    std::string module;  // the library's full path; empty when the platform cannot tell
    std::string folder;  // its folder, ending in a separator
    std::string name;    // its file name
    std::string ini;
    std::string log;
};

// One plug-in a forwarder loaded.
struct Plugin {
    std::string listed;  // the path as the settings gave it
    std::string path;    // the file loaded: full, links followed
    std::string name;    // its file name, for the log
    void* library = nullptr;
    frame::EntryPoints api{};  // an entry point the library lacks is null: that call is skipped
    std::string missing;       // the names of those it lacks, comma-separated
    bool calledBack = false;   // it called this forwarder back while being called: left out
};

// The files of this forwarder, and whether the host confines it to its folder; valid from the
// start of a session.
const OwnFiles& own();
bool confined();

// A line in the log, with the local time in front, control bytes masked. A log that cannot be
// written is passed over: the host never waits for it or hears of it. Never called from Elapse.
void log(const std::string& line);

// A string from the forwarder's INI file, whole at any length ("" when missing).
std::string readString(platform::ProfileFile& file, const char* section, const char* key);

// A path from the forwarder's INI file, as UTF-8 and whole ("" when missing): on Windows a file
// saved in the 8-bit code page, as UTF-8 with a byte-order mark or as UTF-16 can name a folder in
// any script (platform::profileUtf8).
std::string readPath(const platform::ProfileFile& file, const char* section, const char* key);

// A path from the settings, taken relative to the forwarder's folder (or the folder given, ending
// in a separator) unless it is full.
std::string fullPath(const std::string& listed);
std::string fullPath(const std::string& listed, const std::string& folder);

// The files a forwarder loaded from this path has, as own() gives this one's: another forwarder's
// (the chain's) folder, INI file and log.
OwnFiles filesOf(const std::string& module);

// Loads and binds the library the settings list. The library must be a regular file (a folder, a
// pipe or a device is refused before anything is opened), of this program's kind (a 64-bit DLL in
// a 32-bit host is refused with a plain reason), a plug-in (it has Elapse), neither this forwarder
// nor a library already loaded, and, when the host confines plug-ins, inside the forwarder's
// folder once every link is followed. Returns the plug-in, or null with the reason in *why.
Plugin* load(const std::string& listed, std::string* why);

// The path of a file the forwarder is to write, from the settings: refused (empty, with the reason
// in *why) when it names a folder, a device, a pipe or a link to nothing, or, when the host confines
// plug-ins, when it lies outside the forwarder's folder once every link is followed.
std::string outputPath(const std::string& listed, std::string* why);

// The plug-ins of the session, in the order they were loaded. An entry stays when its plug-in is
// left out (its library is then null), so indices and pointers hold for the whole session.
std::span<Plugin> plugins();

// The driver's handles as the host last gave them, and what Elapse returns without a plug-in.
const frame::DriverHandles& driver();
inline frame::Handles passThrough() {
    const frame::DriverHandles& d = driver();
    return {d.brake, d.power, d.reverser, frame::ConstantSpeedKeep};
}

namespace detail {
// The plug-in this forwarder is calling into right now, or null.
extern Plugin* calling;
}  // namespace detail

// Calls into a plug-in: while the call runs, a call of the plug-in back into this forwarder (it
// lists the forwarder, directly or through others) is recognised, does nothing, and leaves the
// plug-in out from then on (it is unloaded at the next call other than Elapse, with a log line).
template <class Call>
decltype(auto) into(Plugin& plugin, Call&& call) {
    Plugin* const outer = detail::calling;
    detail::calling = &plugin;
    if constexpr (std::is_void_v<decltype(call())>) {
        call();
        detail::calling = outer;
    } else {
        decltype(auto) result = call();
        detail::calling = outer;
        return result;
    }
}

}  // namespace relay

// The forwarding core's session: its state, its start, its settling between calls, its end, and the
// forwarder's own files and log. See relay/relay.h and relay/session.h.
#include <atomic>
#include <string>
#include <vector>

#include "frame/startup.h"
#include "platform/file_write.h"
#include "platform/loader.h"
#include "platform/local_time.h"
#include "platform/module.h"
#include "platform/paths.h"
#include "relay/files.h"
#include "relay/forward.h"
#include "relay/log_line.h"
#include "relay/relay.h"
#include "relay/session.h"

namespace relay {

Plugin* detail::calling = nullptr;

namespace session {

std::atomic<bool> forwarding{false};

namespace {

struct State {
    bool started = false;  // a session has begun and not yet ended
    bool ready = false;    // the forwarder's begin said calls are to be forwarded
    bool confined = false;
    bool logAllowed = false;
    OwnFiles own;
    frame::DriverHandles driver;
    std::vector<Plugin> plugins;
};

// Built before the loader hook first runs and destroyed after its last run, which ends a session.
State state ATS_BEFORE_LOADER_HOOK;

bool anyLoaded() {
    for (const Plugin& plugin : state.plugins)
        if (plugin.library != nullptr) return true;
    return false;
}

void updateForwarding() {
    forwarding.store(state.started && state.ready && anyLoaded(), std::memory_order_release);
}

void begin() {
    state.started = true;
    state.own = files::ownFilesOf(platform::modulePath());
    state.confined = platform::hostConfinesPlugins();
    files::setOwn(state.own);
    state.logAllowed = files::logMayBeWritten();
    state.plugins.clear();
    state.plugins.reserve(kMaxPlugins);  // never reallocated: pointers to entries hold
    if (state.confined) {
        log("the host keeps plug-ins inside their own folder: nothing outside " + state.own.folder +
            " is loaded or written");
    }
    state.ready = forward::begin();
    if (!state.ready) {
        for (auto plugin = state.plugins.rbegin(); plugin != state.plugins.rend(); ++plugin)
            files::unload(*plugin);
    }
    updateForwarding();
}

// Leaves out every plug-in that called this forwarder back, then lets the forwarder write what it
// noted during Elapse.
void settle() {
    for (Plugin& plugin : state.plugins) {
        if (!plugin.calledBack || plugin.library == nullptr) continue;
        log(plugin.name + " called " + state.own.name +
            " back while being called: it lists this library, directly or through others, which would "
            "go round for ever; it is left out from now on and unloaded");
        // It had its Load: its Dispose ends it as the host would. Whatever it calls back does nothing.
        if (plugin.api.Dispose != nullptr) into(plugin, [&] { plugin.api.Dispose(); });
        files::unload(plugin);
    }
    forward::settle();
    updateForwarding();
}

void end(End how) {
    if (!state.started) return;
    forwarding.store(false, std::memory_order_release);
    settle();
    if (how != End::Exit) {
        if (how == End::Unload && anyLoaded()) {
            log(state.own.name +
                " is unloaded by the host without Dispose: its plug-ins are unloaded "
                "without Dispose as well");
        }
        for (auto plugin = state.plugins.rbegin(); plugin != state.plugins.rend(); ++plugin)
            files::unload(*plugin);
    }
    forward::end(how);
    state.started = false;
    state.ready = false;
}

}  // namespace

bool enter() {
    if (detail::calling != nullptr) {
        detail::calling->calledBack = true;
        return false;
    }
    if (!state.started) begin();
    settle();
    return true;
}

void leave(frame::Call call) {
    settle();
    if (call == frame::Call::Dispose) end(End::Dispose);
}

void unloaded(End how) { end(how); }

void latch(frame::Call call, std::int32_t value) {
    if (call == frame::Call::SetPower) state.driver.power = value;
    if (call == frame::Call::SetBrake) state.driver.brake = value;
    if (call == frame::Call::SetReverser) state.driver.reverser = value;
}

std::vector<Plugin>& pluginList() { return state.plugins; }

}  // namespace session

const OwnFiles& own() { return session::state.own; }
bool confined() { return session::state.confined; }
const frame::DriverHandles& driver() { return session::state.driver; }
std::span<Plugin> plugins() { return session::state.plugins; }

void log(const std::string& line) {
    if (!session::state.logAllowed) return;
    std::string text = platform::localTime(kLogTimeFormat) + std::string(kLogTimeEnd) + line + "\n";
    // What came from a file (a path, a setting) may hold control bytes: none reaches the log as such.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) text[i] = '?';
    }
    // A log that cannot be written is passed over: the session goes on.
    static_cast<void>(platform::appendToFile(session::state.own.log, text));
}

std::string readPath(const platform::ProfileFile& file, const char* section, const char* key) {
    return platform::profileUtf8(section, key, "", file.path().c_str());
}

std::string readString(platform::ProfileFile& file, const char* section, const char* key) {
    std::string value(256, '\0');
    for (;;) {
        const std::uint32_t size = static_cast<std::uint32_t>(value.size());
        const std::uint32_t length = file.string(section, key, "", value.data(), size);
        // A value that fills the buffer may have been cut: read again with room to spare, up to
        // the profile services' own bound on a file.
        if (length + 2 < size || size >= (std::uint32_t{1} << 25)) {
            value.resize(length);
            return value;
        }
        value.resize(value.size() * 4);
    }
}

}  // namespace relay

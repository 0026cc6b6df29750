// The chain: a forwarding plug-in (relay/relay.h) that runs the plug-ins Chain.ini lists, in list
// order, on one vehicle (docs/chain.md). Every call goes to each plug-in in turn; the driver's
// handle calls reach the first one only, and each later one is given the previous one's brake,
// power and reverser before its Elapse, the first time and whenever they change. The chain returns
// the last plug-in's handles and the highest constant-speed command any of them returned. Each
// plug-in is handed the host's own arrays, with its moved slots moved around its Elapse; two
// plug-ins that change one slot in one frame are a clash, noted in Elapse and written to the log
// at the next other call.
#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <cstdio>
#include <string>

#include "chain/log_text.h"
#include "chain/settings.h"
#include "chain/slots.h"
#include "frame/host.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "relay/forward.h"
#include "relay/relay.h"

using frame::BeaconData;
using frame::Handles;
using frame::VehicleSpec;
using frame::VehicleState;

namespace chain {
namespace {

// One plug-in of the list, as the chain runs it.
struct Link {
    relay::Plugin* plugin = nullptr;
    int place = 0;  // its number in the list: Plugin<place>
    MovedSlots panel;
    MovedSlots sound;
    frame::Handles given{};  // the brake, power and reverser it was last given
    bool givenOnce = false;
    bool versionNoted = false;  // its odd interface version is in the log
};

// The session's links, in list order.
std::array<Link, relay::kMaxPlugins> links;
int linkCount = 0;
ClashFinder clashes;
bool tracking = false;  // two plug-ins or more: clashes are possible

bool running(const Link& link) { return link.plugin->library != nullptr && !link.plugin->calledBack; }

std::string placeName(const Link& link) { return keyName(KeyKind::Plugin, link.place); }

// Calls an entry point of every running plug-in, in list order, skipping those that lack it.
template <class Member, class... Arguments>
void toEach(Member member, const Arguments&... arguments) {
    for (int i = 0; i < linkCount; ++i) {
        Link& link = links[static_cast<std::size_t>(i)];
        if (!running(link)) continue;
        relay::Plugin& plugin = *link.plugin;
        if (plugin.api.*member != nullptr) relay::into(plugin, [&] { (plugin.api.*member)(arguments...); });
    }
}

// The first running plug-in, which gets the driver's handle calls, or null.
Link* firstRunning() {
    for (int i = 0; i < linkCount; ++i)
        if (running(links[static_cast<std::size_t>(i)])) return &links[static_cast<std::size_t>(i)];
    return nullptr;
}

// Gives a plug-in the brake, power and reverser it is to work from: each the first time, and then
// only when it changed since it was last given.
void give(Link& link, const frame::Handles& handles) {
    relay::Plugin& plugin = *link.plugin;
    if ((!link.givenOnce || link.given.brake != handles.brake) && plugin.api.SetBrake != nullptr)
        relay::into(plugin, [&] { plugin.api.SetBrake(handles.brake); });
    if ((!link.givenOnce || link.given.power != handles.power) && plugin.api.SetPower != nullptr)
        relay::into(plugin, [&] { plugin.api.SetPower(handles.power); });
    if ((!link.givenOnce || link.given.reverser != handles.reverser) && plugin.api.SetReverser != nullptr)
        relay::into(plugin, [&] { plugin.api.SetReverser(handles.reverser); });
    link.given = handles;
    link.givenOnce = true;
}

// A plug-in as the log names it: its file name and its place in the list.
std::string linkName(int index) {
    const Link& link = links[static_cast<std::size_t>(index)];
    return link.plugin->name + " (" + placeName(link) + ")";
}

// Reads PanelN or SoundN of a plug-in into its moved slots; a value that does not parse moves
// nothing, and the log says why.
void readMoves(platform::ProfileFile& ini, KeyKind kind, const char* array, Link& link, MovedSlots& slots,
               std::string& said) {
    const std::string key = keyName(kind, link.place);
    const std::string text = relay::readString(ini, "Chain", key.c_str());
    Moves moves;
    if (const std::string problem = parseMoves(text, &moves); !problem.empty()) {
        relay::log(key + "=" + text + ": " + problem + "; " + link.plugin->name + "'s " + array +
                   " slots are not moved");
    }
    slots.set(moves);
    if (moves.count > 0) said += std::string(", ") + array + " " + describeMoves(moves);
}

// Names every key of [Chain] that is none of PluginN, PanelN, SoundN, and every PanelN or SoundN
// without its PluginN. A stranger's file may hold any number of keys: the log names the first few.
void checkKeys(platform::ProfileFile& ini) {
    constexpr int kMostNamed = 20;
    int named = 0;
    const std::string keys = relay::readString(ini, "Chain", nullptr);
    for (std::size_t start = 0; start < keys.size();) {
        const std::size_t end = keys.find('\0', start);
        const std::string key = keys.substr(start, end - start);
        start = end == std::string::npos ? keys.size() : end + 1;
        const Key parsed = parseKey(key);
        std::string problem;
        if (parsed.kind == KeyKind::Unknown) {
            problem =
                "unknown key " + key +
                " left alone (the keys are Plugin1 to Plugin16, Panel1 to Panel16 and Sound1 to Sound16)";
        } else if (parsed.kind != KeyKind::Plugin &&
                   relay::readString(ini, "Chain", keyName(KeyKind::Plugin, parsed.place).c_str()).empty()) {
            problem = key + " left alone: there is no " + keyName(KeyKind::Plugin, parsed.place);
        }
        if (key.empty() || problem.empty()) continue;
        if (++named > kMostNamed) {
            relay::log(relay::own().ini + ": more keys left alone, not named here");
            return;
        }
        relay::log(relay::own().ini + ": " + problem);
    }
}

// Names each pair of plug-ins whose moves land on one host slot: their values there will clash.
void checkTargets() {
    for (const bool sound : {false, true}) {
        std::array<int, 256> owner;
        owner.fill(-1);
        std::bitset<relay::kMaxPlugins * relay::kMaxPlugins> said;
        for (int i = 0; i < linkCount; ++i) {
            const Link& link = links[static_cast<std::size_t>(i)];
            const Moves& moves = sound ? link.sound.moves() : link.panel.moves();
            for (int m = 0; m < moves.count; ++m) {
                int& earlier = owner[moves.to[static_cast<std::size_t>(m)]];
                if (earlier < 0) {
                    earlier = i;
                    continue;
                }
                const std::size_t pair =
                    static_cast<std::size_t>(earlier) * relay::kMaxPlugins + static_cast<std::size_t>(i);
                if (said.test(pair)) continue;
                said.set(pair);
                const KeyKind kind = sound ? KeyKind::Sound : KeyKind::Panel;
                relay::log(keyName(kind, links[static_cast<std::size_t>(earlier)].place) + " and " +
                           keyName(kind, link.place) + " both move slots onto " +
                           (sound ? "sound" : "panel") + " slot " +
                           std::to_string(moves.to[static_cast<std::size_t>(m)]) +
                           ": their values will clash there");
            }
        }
    }
}

// Asks each plug-in its interface version, and names in the log one that reports another than ours
// (once); the chain itself reports ours.
std::int32_t versions() {
    for (int i = 0; i < linkCount; ++i) {
        Link& link = links[static_cast<std::size_t>(i)];
        if (!running(link) || link.plugin->api.GetPluginVersion == nullptr) continue;
        const std::int32_t version =
            relay::into(*link.plugin, [&] { return link.plugin->api.GetPluginVersion(); });
        if (version != frame::kInterfaceVersion && !link.versionNoted) {
            link.versionNoted = true;
            relay::log(linkName(i) + " reports interface version " + std::to_string(version) +
                       "; the chain talks version " + std::to_string(frame::kInterfaceVersion) + " to it");
        }
    }
    return frame::kInterfaceVersion;
}

// A call other than Elapse: the driver's handles to the first running plug-in only, which
// remembers them as given; every other call to each plug-in in list order.
template <frame::Call call, auto entry>
struct Forward {
    template <class... Arguments>
    static auto run(const Arguments&... arguments) {
        if constexpr (call == frame::Call::GetPluginVersion) {
            return versions();
        } else if constexpr (call == frame::Call::SetPower || call == frame::Call::SetBrake ||
                             call == frame::Call::SetReverser) {
            Link* const first = firstRunning();
            if (first == nullptr) return;
            relay::Plugin& plugin = *first->plugin;
            if (plugin.api.*entry != nullptr) relay::into(plugin, [&] { (plugin.api.*entry)(arguments...); });
            std::int32_t& given = call == frame::Call::SetPower   ? first->given.power
                                  : call == frame::Call::SetBrake ? first->given.brake
                                                                  : first->given.reverser;
            given = (arguments, ...);
        } else {
            toEach(entry, arguments...);
        }
    }
};

}  // namespace
}  // namespace chain

namespace c = chain;

bool relay::forward::begin() {
    c::linkCount = 0;
    c::tracking = false;
    c::clashes.reset();
    const relay::OwnFiles& own = relay::own();
    if (own.ini.empty()) return false;
    const platform::FileKind kind = platform::fileKind(own.ini);
    if (kind != platform::FileKind::Regular) {
        relay::log("no list of plug-ins: " + own.ini +
                   (kind == platform::FileKind::Missing ? " is missing" : " is not a file") +
                   "; the chain runs no plug-in and passes the driver's handles through");
        return false;
    }
    platform::ProfileFile ini(own.ini);
    c::checkKeys(ini);
    for (int place = 1; place <= c::kPlaces; ++place) {
        const std::string key = c::keyName(c::KeyKind::Plugin, place);
        const std::string listed = relay::readPath(ini, "Chain", key.c_str());
        if (listed.empty()) continue;
        std::string why;
        relay::Plugin* plugin = relay::load(listed, &why);
        if (plugin == nullptr) {
            relay::log(c::leftOutText(key, listed, why));
            continue;
        }
        c::Link& link = c::links[static_cast<std::size_t>(c::linkCount++)];
        link = c::Link{};
        link.plugin = plugin;
        link.place = place;
        std::string said = key + "=" + listed + ": " + plugin->path;
        c::readMoves(ini, c::KeyKind::Panel, "panel", link, link.panel, said);
        c::readMoves(ini, c::KeyKind::Sound, "sound", link, link.sound, said);
        relay::log(said);
        if (!plugin->missing.empty()) {
            relay::log(key + "=" + listed + ": lacks " + plugin->missing +
                       ": those calls are skipped for it");
        }
    }
    if (c::linkCount == 0) {
        relay::log(own.ini +
                   " lists no plug-in that can run (section [Chain], keys Plugin1 to Plugin16); "
                   "the chain passes the driver's handles through");
        return false;
    }
    c::checkTargets();
    std::string order;
    for (int i = 0; i < c::linkCount; ++i)
        order += (i ? ", " : "") + c::links[static_cast<std::size_t>(i)].plugin->name;
    relay::log("running " + std::to_string(c::linkCount) + " plug-in(s) in this order: " + order);
    c::tracking = c::linkCount > 1;
    // The first plug-in has what the host gave the chain so far, as if the host had loaded it.
    c::links[0].given = relay::passThrough();
    c::links[0].givenOnce = true;
    return true;
}

void relay::forward::settle() {
    for (std::size_t i = 0; i < c::clashes.noteCount(); ++i) {
        const c::Clash& clash = c::clashes.notes()[i];
        const c::Link& earlier = c::links[static_cast<std::size_t>(clash.earlier)];
        const c::Link& later = c::links[static_cast<std::size_t>(clash.later)];
        relay::log(c::clashText({clash.sound, clash.slot, clash.time, earlier.plugin->name, earlier.place,
                                 clash.earlierValue, later.plugin->name, later.place, clash.laterValue}));
    }
    c::clashes.clearNotes();
}

void relay::forward::end(relay::End) {
    c::linkCount = 0;
    c::tracking = false;
}

Handles relay::forward::Elapse(VehicleState state, std::int32_t* panel, std::int32_t* sound) {
    using namespace chain;
    // Slots are moved and watched only in arrays that are there; a plug-in gets what the host gave.
    const bool arrays = panel != nullptr && sound != nullptr;
    if (tracking && arrays) clashes.beginFrame(panel, sound);
    Handles out = relay::passThrough();
    std::int32_t constantSpeed = frame::ConstantSpeedKeep;
    bool first = true;
    for (int i = 0; i < linkCount; ++i) {
        Link& link = links[static_cast<std::size_t>(i)];
        if (!running(link)) continue;
        // The first plug-in works from the driver's handles, each later one from the one before.
        give(link, out);
        relay::Plugin& plugin = *link.plugin;
        if (arrays) {
            link.panel.before(panel);
            link.sound.before(sound);
        }
        const Handles handles = relay::into(plugin, [&] { return plugin.api.Elapse(state, panel, sound); });
        if (arrays) {
            link.panel.after(panel);
            link.sound.after(sound);
            if (tracking) clashes.afterPlugin(i, panel, sound, state.time);
        }
        constantSpeed = first ? handles.constantSpeed : std::max(constantSpeed, handles.constantSpeed);
        out = handles;
        first = false;
    }
    out.constantSpeed = constantSpeed;
    return out;
}

// Every call but Elapse, expanded from the one list of entry points.
#define ATS_CALL_ENTRY(name, result, parameters, arguments, values, bytes)              \
    result relay::forward::name parameters {                                            \
        return c::Forward<frame::Call::name, &frame::EntryPoints::name>::run arguments; \
    }
#define ATS_FRAME_ENTRY(name, result, parameters, arguments, values, bytes)
#include "frame/entry_points.def"
#undef ATS_CALL_ENTRY
#undef ATS_FRAME_ENTRY

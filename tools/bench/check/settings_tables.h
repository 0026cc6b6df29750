// The settings each plug-in reads, taken from the plug-ins' own entry lists and meanings: each
// plug-in's settings.cpp is compiled into the bench against a recorder of the frame's transfer
// functions (settings_tables.cpp), and its settings header's table of meanings (see
// frame/settings_meaning.h) says what each value means. The plug-ins come from the build's list
// and the settings type each names (the ATS_SETTINGS_TYPE of its target), followed by the
// forwarders that name one (the chain), so the bench keeps no copy of any library's keys or names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame/settings_meaning.h"

namespace bench {

struct SettingEntry {
    std::string section;
    std::string key;  // as the plug-in passes it, padding included
    bool integer = true;
    std::int32_t defaultInt = 0;  // the built-in value
    std::string defaultText;
    bool written = false;  // also written when the plug-in creates its file
    // What the value means; null when the plug-in's table does not list the key.
    const frame::SettingMeaning* meaning = nullptr;
};

// The libraries whose settings the bench knows: the plug-ins this build makes, in the build's
// order, then the chain.
const std::vector<std::string>& librariesWithSettings();

// The entries in the library's reading order; empty for a library the bench has no list of.
std::vector<SettingEntry> settingsOf(const std::string& plugin);

// Whether the library reads ATS.ini in the simulator's folder beneath its own file (the plug-ins
// do; the chain does not).
bool readsAtsIni(const std::string& library);

// The key without its padding.
std::string bareKey(const std::string& key);

// The number of a key that the meaning covers ("Plugin3": 3), 0 for the key of a meaning without
// numbers, -1 for a key it does not cover.
int numberedKey(const std::string& key, const frame::SettingMeaning& meaning);

}  // namespace bench

// The settings each plug-in reads, taken from the plug-ins' own entry lists and meanings: each
// plug-in's settings.cpp is compiled into the bench against a recorder of the frame's transfer
// functions (settings_tables.cpp), and its settings header's table of meanings (see
// frame/settings_meaning.h) says what each value means. The plug-ins come from the build's list
// (ats_plugins.h) and the settings type each names (the ATS_SETTINGS_TYPE of its target), so the
// bench keeps no copy of any plug-in's keys or names.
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

// The plug-ins this build makes, in the build's order.
const std::vector<std::string>& knownPlugins();

// The entries in the plug-in's reading order; empty for a plug-in the bench has no list of.
std::vector<SettingEntry> settingsOf(const std::string& plugin);

// The key without its padding.
std::string bareKey(const std::string& key);

}  // namespace bench

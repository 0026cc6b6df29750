// The door plug-in's settings: sections "DATA" and "Key" of its INI file.
#pragma once

#include <string>

#include "frame/settings_meaning.h"
#include "frame/settings_store.h"

namespace door {

struct DoorSettings {
    frame::IntSetting closetime{5000};  // closing time of the doors, ms
    frame::IntSetting doorlock{1};      // nonzero: the close key waits for the host's doors closed
    frame::IntSetting DoorNum{3};       // upper bound of the open-door count that chance openings reach
    frame::IntSetting DIR{1};           // nonzero: no power while the doors are not closed
    // Key names: stored and written, consulted by nothing.
    std::string DoorR{"F"};
    std::string DoorC{"E"};
    std::string DoorL{"D"};
    std::string DoorCar{"G"};
    std::string ReOpen{"Z"};

    // "doorlock" and "ReOpen" are read only: a created file never holds them.
    bool visitEntries(frame::SettingsFile& file, std::int32_t mode);

    // What each setting means, for an author checking an INI file (frame/settings_meaning.h).
    static constexpr frame::SettingMeaning kMeanings[] = {
        {"closetime", frame::SettingKind::TimeMs, "ms", 1, 600000,
         "a closing with open doors ends in the frame it starts", "more than ten minutes"},
        {"doorlock", frame::SettingKind::Flag, "", 0, 1, "any value but 0 counts as on (1)",
         "any value but 0 counts as on (1)"},
        {"DoorNum", frame::SettingKind::Count, "doors", 1, 2147483647,
         "doors never open by chance (DoorNum 0 or less)", ""},
        {"DIR", frame::SettingKind::Flag, "", 0, 1, "any value but 0 counts as on (1)",
         "any value but 0 counts as on (1)"},
        {"DoorL", frame::SettingKind::Unused, ""},
        {"DoorR", frame::SettingKind::Unused, ""},
        {"DoorC", frame::SettingKind::Unused, ""},
        {"DoorCar", frame::SettingKind::Unused, ""},
        {"ReOpen", frame::SettingKind::Unused, ""},
    };
};

}  // namespace door

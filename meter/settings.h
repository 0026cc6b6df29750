// The meter plug-in's settings: section "DATA" of its INI file, keys padded to 17 characters.
#pragma once

#include <string>

#include "frame/settings_meaning.h"
#include "frame/settings_store.h"

namespace meter {

struct MeterSettings {
    frame::IntSetting UpDateTime{400};  // update interval, ms; zero and negative used as they are
    // Panel slots for each reading; a value outside 0..255 means "not shown".
    frame::IntSetting PanelMR{-1};
    frame::IntSetting PanelBC{-1};
    frame::IntSetting PanelER{-1};
    frame::IntSetting PanelBP{-1};
    frame::IntSetting PanelSAP{-1};
    frame::IntSetting PanelCurrent{-1};
    frame::IntSetting PanelCurrentABS{-1};
    frame::IntSetting PanelSpeed{-1};

    bool visitEntries(frame::SettingsFile& file, std::int32_t mode);

    // What each setting means, for an author checking an INI file (frame/settings_meaning.h); the
    // panel slots in the order the meters write them (meter/logic.cpp), so the later one shows.
    static constexpr const char* kNotASlot = "not a panel slot (0 to 255), so this reading is not shown";
    static constexpr frame::SettingMeaning kMeanings[] = {
        {"UpDateTime", frame::SettingKind::TimeMs, "ms", 1, 60000,
         "the meters update in (nearly) every frame, so they no longer move in steps",
         "the meters update less than once a minute"},
        {"PanelBC", frame::SettingKind::PanelSlot, "", 0, 255, kNotASlot, kNotASlot, "bc"},
        {"PanelMR", frame::SettingKind::PanelSlot, "", 0, 255, kNotASlot, kNotASlot, "mr"},
        {"PanelER", frame::SettingKind::PanelSlot, "", 0, 255, kNotASlot, kNotASlot, "er"},
        {"PanelBP", frame::SettingKind::PanelSlot, "", 0, 255, kNotASlot, kNotASlot, "bp"},
        {"PanelSAP", frame::SettingKind::PanelSlot, "", 0, 255, kNotASlot, kNotASlot, "sap"},
        {"PanelCurrent", frame::SettingKind::PanelSlot, "", 0, 255, kNotASlot, kNotASlot, "current"},
        {"PanelCurrentABS", frame::SettingKind::PanelSlot, "", 0, 255, kNotASlot, kNotASlot, "current-abs"},
        {"PanelSpeed", frame::SettingKind::PanelSlot, "", 0, 255, kNotASlot, kNotASlot, "speed"},
    };
};

}  // namespace meter

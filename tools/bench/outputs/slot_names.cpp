// See tools/bench/outputs/slot_names.h.
#include "tools/bench/outputs/slot_names.h"

#include "tools/bench/error.h"

namespace bench {
namespace {

// Picks the slot's label from the panel or sound list and shortens it with shown() to
// kMaxLabelLength; the slot indexes that list directly, so it must be below its size.
std::string label(const Scenario& scenario, bool panel, std::size_t slot) {
    return shown((panel ? scenario.panelLabels : scenario.soundLabels)[slot].name, kMaxLabelLength);
}

}  // namespace

// An empty label adds no trailing blank: sound slot 3 without a label gives "sound 3".
std::string slotName(const Scenario& scenario, bool panel, std::size_t slot) {
    const std::string name = label(scenario, panel, slot);
    return (panel ? "panel " : "sound ") + std::to_string(slot) + (name.empty() ? "" : " " + name);
}

// Like slotName, but joined with underscores, and an empty label drops the last underscore, giving
// "sound_3".
std::string columnName(const Scenario& scenario, bool panel, std::size_t slot) {
    const std::string name = label(scenario, panel, slot);
    return (panel ? "panel_" : "sound_") + std::to_string(slot) + (name.empty() ? "" : "_" + name);
}

// Leaves out the kind, so an unlabelled slot is only its number.
std::string rowSlot(const Scenario& scenario, bool panel, std::size_t slot) {
    const std::string name = label(scenario, panel, slot);
    return name.empty() ? std::to_string(slot) : std::to_string(slot) + " " + name;
}

}  // namespace bench

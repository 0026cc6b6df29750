// The names of panel and sound slots as the outputs show them, with the scenario's labels.
#pragma once

#include <cstddef>
#include <string>

#include "tools/bench/parse/scenario.h"

namespace bench {

// "panel 20" or "panel 20 doors-closed".
std::string slotName(const Scenario& scenario, bool panel, std::size_t slot);
// A CSV column: "panel_20_doors-closed".
std::string columnName(const Scenario& scenario, bool panel, std::size_t slot);
// In a timeline row, whose kind is already in the row's head: "20" or "20 doors-closed".
std::string rowSlot(const Scenario& scenario, bool panel, std::size_t slot);

}  // namespace bench

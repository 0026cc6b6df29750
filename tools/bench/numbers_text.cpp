// See tools/bench/numbers_text.h.
#include "tools/bench/numbers_text.h"

#include <cstdio>

namespace bench {

// Formats with printf's %.*f, so the decimals are rounded as the C library rounds them.
std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// 402310 ms gives "402.310 s".
std::string secondsShown(std::int64_t ms) { return fixed(static_cast<double>(ms) / 1000.0, 3) + " s"; }

}  // namespace bench

// See chain/log_text.h.
#include "chain/log_text.h"

#include <cstdio>

namespace chain {
namespace {

// Shared by leftOutText, which writes it, and isLeftOutText, which looks for it, so the written
// line and the test for it use one marker.
constexpr std::string_view kLeftOut = ": left out: ";

// Reads text from its front, piece by piece; any piece that is not there fails the whole reading.
class Reader {
public:
    explicit Reader(std::string_view text) : rest_(text) {}
    bool ok() const { return ok_; }
    bool atEnd() const { return ok_ && rest_.empty(); }

    // A mismatch leaves the reader failed for good, and every later piece then fails too, so a
    // caller checks ok or atEnd once after the last piece instead of after each one.
    void literal(std::string_view word) {
        if (ok_ && rest_.substr(0, word.size()) == word)
            rest_.remove_prefix(word.size());
        else
            ok_ = false;
    }
    // One of two words; true for the first.
    bool either(std::string_view first, std::string_view second) {
        // When the first word does not match, the second one is required; if neither matches,
        // literal fails the reading and the result is false.
        const bool isFirst = ok_ && rest_.substr(0, first.size()) == first;
        literal(isFirst ? first : second);
        return isFirst;
    }
    // A whole number within 32 bits, with an optional minus sign.
    std::int32_t number() {
        // The minus sign is taken before any digit is seen, so a lone "-" fails. At most 11 digits
        // are read, which int64 holds without overflow; "2147483648" then fails the range test.
        const bool negative = ok_ && !rest_.empty() && rest_.front() == '-';
        if (negative) rest_.remove_prefix(1);
        std::int64_t value = 0;
        std::size_t digits = 0;
        while (ok_ && digits < rest_.size() && rest_[digits] >= '0' && rest_[digits] <= '9' && digits < 11)
            value = value * 10 + (rest_[digits++] - '0');
        value = negative ? -value : value;
        // The range is tested after the sign is applied, so "-2147483648" is accepted.
        if (digits == 0 || value < INT32_MIN || value > INT32_MAX) ok_ = false;
        if (!ok_) return 0;
        rest_.remove_prefix(digits);
        return static_cast<std::int32_t>(value);
    }
    // The text up to the first `end`, which is taken too.
    std::string until(std::string_view end) {
        // The first occurrence of end is used; a missing end fails the reading, and a found one is
        // consumed so the next piece starts right after it.
        const std::size_t at = ok_ ? rest_.find(end) : std::string_view::npos;
        if (at == std::string_view::npos) {
            ok_ = false;
            return {};
        }
        std::string text(rest_.substr(0, at));
        rest_.remove_prefix(at + end.size());
        return text;
    }

private:
    std::string_view rest_;
    bool ok_ = true;
};

}  // namespace

std::string clockText(std::int32_t time) {
    // The magnitude is widened to 64 bits before negating, so INT32_MIN does not overflow.
    // Example: 67016 gives "0:01:07.016", and -1500 gives "-0:00:01.500".
    const std::int64_t ms = time < 0 ? -static_cast<std::int64_t>(time) : time;
    char text[40];
    std::snprintf(text, sizeof text, "%s%lld:%02lld:%02lld.%03lld", time < 0 ? "-" : "",
                  static_cast<long long>(ms / 3600000), static_cast<long long>(ms / 60000 % 60),
                  static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000));
    return text;
}

std::string clashText(const ClashLine& clash) {
    // Every fixed piece here must match readClashText piece for piece. The time appears twice, as
    // clock text and as raw milliseconds; the reader skips the first and takes the second.
    return std::string("clash on ") + (clash.sound ? "sound" : "panel") + " slot " +
           std::to_string(clash.slot) + " in the frame at " + clockText(clash.time) + " (host clock " +
           std::to_string(clash.time) + " ms): " + clash.earlier + " (Plugin" +
           std::to_string(clash.earlierPlace) + ") left " + std::to_string(clash.earlierValue) + ", then " +
           clash.later + " (Plugin" + std::to_string(clash.laterPlace) + ") left " +
           std::to_string(clash.laterValue) + ", which stands; said once for this slot and these two";
}

std::optional<ClashLine> readClashText(std::string_view text) {
    ClashLine clash;
    Reader in(text);
    in.literal("clash on ");
    clash.sound = in.either("sound", "panel");
    in.literal(" slot ");
    clash.slot = in.number();
    in.until(" (host clock ");  // the clock as text repeats the number that follows
    clash.time = in.number();
    in.literal(" ms): ");
    // The name is whatever lies between the colon and the first " (Plugin" after it.
    clash.earlier = in.until(" (Plugin");
    clash.earlierPlace = in.number();
    in.literal(") left ");
    clash.earlierValue = in.number();
    in.literal(", then ");
    clash.later = in.until(" (Plugin");
    clash.laterPlace = in.number();
    in.literal(") left ");
    clash.laterValue = in.number();
    in.literal(", which stands; said once for this slot and these two");
    // Every piece must have matched and nothing may follow, so a line with trailing text, or any
    // other log line, gives no clash.
    if (!in.atEnd()) return std::nullopt;
    return clash;
}

std::string leftOutText(const std::string& key, const std::string& listed, const std::string& why) {
    return key + "=" + listed + std::string(kLeftOut) + why;
}

bool isLeftOutText(std::string_view text) {
    // A line counts when it starts with "Plugin" and holds the marker anywhere after; letter case
    // counts here, unlike in parseKey.
    return text.substr(0, 6) == "Plugin" && text.find(kLeftOut) != std::string_view::npos;
}

}  // namespace chain

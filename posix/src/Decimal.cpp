#include "qxPosix/Decimal.h"

#include <charconv>

namespace qx::posix {

std::optional<uint64_t> parseDecimal(std::string_view text, uint64_t max, size_t maxDigits)
{
    // from_chars alone would take a leading '-' and stop at the first
    // non-digit; the whole text must be digits.
    if (text.empty() || text.size() > maxDigits) {
        return std::nullopt;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
    }
    uint64_t value = 0;
    const char *end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || value > max) {
        return std::nullopt;
    }
    return value;
}

} // namespace qx::posix

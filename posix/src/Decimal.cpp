#include "qxPosix/Decimal.h"

#include <charconv>

namespace qx::posix {

std::optional<uint64_t> parseDecimal(std::string_view text, uint64_t max, size_t maxDigits)
{
    if (text.size() > maxDigits) {
        return std::nullopt;
    }
    // For an unsigned type from_chars takes digits alone: no sign, no blank,
    // no "0x"; it stops at the first other byte, which must be the end.
    uint64_t value = 0;
    const char *end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || value > max) {
        return std::nullopt;
    }
    return value;
}

} // namespace qx::posix

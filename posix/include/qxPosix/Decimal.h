// The one reader of unsigned decimal numbers in options, pids, session ids,
// indexes and counts: ASCII digits only (no sign, no blanks), leading zeros
// allowed, bounded in value and, where a caller's rule says so, in length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace qx::posix {

inline constexpr size_t kAnyDigitCount = std::numeric_limits<size_t>::max();

// The value of Text when it is one or more digits, at most MaxDigits of them
// (leading zeros count), and the value is at most Max; nullopt otherwise.
std::optional<uint64_t> parseDecimal(std::string_view text, uint64_t max, size_t maxDigits = kAnyDigitCount);

} // namespace qx::posix

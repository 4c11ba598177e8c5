// A string handed over through a C API, where null stands for none.
#pragma once

#include <string>

namespace qx::posix {

// Text as a std::string; empty for null.
inline std::string textOf(const char *text)
{
    return text == nullptr ? std::string() : std::string(text);
}

} // namespace qx::posix

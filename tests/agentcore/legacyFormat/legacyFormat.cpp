// The formatter as it was, for comparison (compiled with qx renamed).
#include <cstdarg>
#include <string>

#include "qxAgentSafeFormat.h"

std::string LegacyVFormat(size_t MaxBytes, bool *Truncated, const char *Trusted, const char *Format, va_list Args)
{
    std::string storage(MaxBytes + 1, '\0');
    qx::agent::BoundedText text(&storage[0], MaxBytes);
    qx::agent::SafeVFormat(text, Format, Args, Trusted);
    *Truncated = text.Truncated();
    return std::string(storage.data(), text.Size());
}

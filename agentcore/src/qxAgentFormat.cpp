// Formatting into a caller's fixed buffer.
#include <cstdarg>
#include <cstdio>

#include "quorvexIo.h"

extern "C" QX_EXPORT size_t QX_SNPrintf(char *Buf, size_t Size, const char *Format, ...)
{
    if (Format == nullptr) {
        if (Buf != nullptr && Size > 0) {
            Buf[0] = '\0';
        }
        return Size;
    }
    va_list args;
    va_start(args, Format);
    int needed = vsnprintf(Buf, Size, Format, args);
    va_end(args);
    if (needed < 0) {
        // An encoding error (or a text beyond INT_MAX) gives no length; the
        // caller's "not below Size" test must still see a failure, and no
        // partial text may be mistaken for a result.
        if (Buf != nullptr && Size > 0) {
            Buf[0] = '\0';
        }
        return Size;
    }
    return static_cast<size_t>(needed);
}

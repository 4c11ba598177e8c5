// String copy and comparison with explicit bounds.
//
// Written out rather than built on strlen, memcpy and strncmp: the strings
// are short (an APN, a carrier, a key), where one pass over them costs less
// than two calls into the C library.
#include <cstring>

#include "quorvexIo.h"

extern "C" QX_EXPORT size_t QX_SafeStrCopy(char *Dst, size_t DstSize, const char *Src)
{
    if (Dst == nullptr) {
        DstSize = 0;
    }
    if (Src == nullptr) {
        // No source: report overflow so that no caller goes on with Dst.
        if (DstSize > 0) {
            Dst[0] = '\0';
        }
        return DstSize;
    }
    size_t length = 0;
    while (length < DstSize && Src[length] != '\0') {
        ++length;
    }
    if (length == DstSize) {
        // Never a truncated partial: a cut APN or path could be used as if it
        // were the whole one by a caller that missed the length test.
        if (DstSize > 0) {
            Dst[0] = '\0';
        }
        return DstSize + strlen(Src + DstSize);
    }
    for (size_t i = 0; i <= length; ++i) {
        Dst[i] = Src[i];
    }
    return length;
}

extern "C" QX_EXPORT int QX_SafeStrCmp(const char *S1, const char *S2, size_t Bound)
{
    if (S1 == nullptr || S2 == nullptr) {
        // A missing string sorts before any string and equals only another
        // missing one.
        return (S1 == nullptr ? 0 : 1) - (S2 == nullptr ? 0 : 1);
    }
    // As strncmp: the first differing bytes, compared as unsigned char.
    for (size_t i = 0; i < Bound; ++i) {
        auto a = static_cast<unsigned char>(S1[i]);
        auto b = static_cast<unsigned char>(S2[i]);
        if (a != b) {
            return a - b;
        }
        if (a == '\0') {
            return 0;
        }
    }
    return 0;
}

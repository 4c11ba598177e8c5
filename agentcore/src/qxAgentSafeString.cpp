// String copy and comparison with explicit bounds.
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
    size_t srcLength = strlen(Src);
    if (srcLength >= DstSize) {
        // Never a truncated partial: a cut APN or path could be used as if it
        // were the whole one by a caller that missed the length test.
        if (DstSize > 0) {
            Dst[0] = '\0';
        }
        return srcLength;
    }
    memcpy(Dst, Src, srcLength + 1);
    return srcLength;
}

extern "C" QX_EXPORT int QX_SafeStrCmp(const char *S1, const char *S2, size_t Bound)
{
    if (S1 == nullptr || S2 == nullptr) {
        // A missing string sorts before any string and equals only another
        // missing one.
        return (S1 == nullptr ? 0 : 1) - (S2 == nullptr ? 0 : 1);
    }
    return strncmp(S1, S2, Bound);
}

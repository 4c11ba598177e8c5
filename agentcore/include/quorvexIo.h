/* Memory, formatting and string services of the agent core. */
#ifndef QUORVEX_IO_H
#define QUORVEX_IO_H

#include <stddef.h>

#include "quorvexPlatformDefs.h"

QX_EXTERN_C_BEGIN

/* Zero-filled block of Size bytes, NULL on failure. */
void *QX_AgentMemZeroAlloc(size_t Size);
void QX_AgentMemFree(void *Block);

/* Length the whole formatted text needs; a result not below Size means the
 * text did not fit (an encoding error reads the same way). */
size_t QX_SNPrintf(char *Buf, size_t Size, const char *Format, ...) __attribute__((format(printf, 3, 4)));

/* Length of Src; when it is not below DstSize the copy did not happen and Dst
 * is left an empty string. */
size_t QX_SafeStrCopy(char *Dst, size_t DstSize, const char *Src);

/* 0 when the strings agree over at most Bound bytes. */
int QX_SafeStrCmp(const char *S1, const char *S2, size_t Bound);

QX_EXTERN_C_END

#endif

// Memory blocks handed to modules.
#include <cstdlib>

#include "quorvexIo.h"

extern "C" QX_EXPORT void *QX_AgentMemZeroAlloc(size_t Size)
{
    return calloc(1, Size);
}

extern "C" QX_EXPORT void QX_AgentMemFree(void *Block)
{
    free(Block);
}

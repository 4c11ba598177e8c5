// The calling thread's name, as the kernel knows it.
#include <pthread.h>

#include "qxAgentErrnoGuard.h"
#include "quorvexPlatformThread.h"

extern "C" QX_EXPORT int QX_ThreadGetName(char *Buf, size_t Size)
{
    qx::agent::ErrnoGuard keepErrno; // called from the log statement's thread tag
    if (Buf == nullptr || Size == 0) {
        return -1;
    }
    int rc = pthread_getname_np(pthread_self(), Buf, Size);
    if (rc != 0) {
        Buf[0] = '\0';
        return rc;
    }
    return 0;
}

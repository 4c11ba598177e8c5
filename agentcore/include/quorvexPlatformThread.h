/* Thread and process identity. The id helpers are header code: they are
 * compiled into each module, which therefore imports nothing for them. */
#ifndef QUORVEX_PLATFORM_THREAD_H
#define QUORVEX_PLATFORM_THREAD_H

#include <stddef.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "quorvexPlatformDefs.h"

/* Strict ISO C hides the C library's syscall(); the system call is made
 * directly all the same. */
#if !defined(__cplusplus) && !defined(_DEFAULT_SOURCE) && !defined(_GNU_SOURCE)
long syscall(long Number, ...);
#endif

QX_EXTERN_C_BEGIN

/* Size of a thread name buffer, terminator included. */
#define QX_THREAD_NAME_SIZE 16

/* 0 when the calling thread's name was written into Buf. */
int QX_ThreadGetName(char *Buf, size_t Size);

/* Kernel thread id of the caller, from the gettid system call made directly
 * (older C libraries of the router have no gettid wrapper). */
static inline long QX_PlatformGetCurrentThreadId(void)
{
    return (long)syscall(SYS_gettid);
}

static inline long QX_PlatformGetCurrentProcessId(void)
{
    return (long)getpid();
}

QX_EXTERN_C_END

#endif

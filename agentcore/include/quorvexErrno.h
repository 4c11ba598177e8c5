/* Result type and the error numbers modules report. The numbers are the
 * router's (MIPS Linux), fixed on every build: on x86 Linux EOVERFLOW is 75,
 * on the router it is 79, and the agent compares against the router's. */
#ifndef QUORVEX_ERRNO_H
#define QUORVEX_ERRNO_H

#include <stdint.h>

typedef int32_t QX_ERR_T;
typedef int32_t QX_LEN_ERR_T;

#define QX_ESRCH 3
#define QX_ENOMEM 12
#define QX_EINVAL 22
#define QX_EOVERFLOW 79

/* On the router the system's own numbers must be these: the module passes
 * system results on unchanged next to its own. */
#if defined(__mips__) && defined(__linux__)
#include <errno.h>
#ifdef __cplusplus
#define QX_ERRNO_STATIC_ASSERT static_assert
#else
#define QX_ERRNO_STATIC_ASSERT _Static_assert
#endif
QX_ERRNO_STATIC_ASSERT(EINVAL == QX_EINVAL, "EINVAL differs from the router's 22");
QX_ERRNO_STATIC_ASSERT(ENOMEM == QX_ENOMEM, "ENOMEM differs from the router's 12");
QX_ERRNO_STATIC_ASSERT(EOVERFLOW == QX_EOVERFLOW, "EOVERFLOW differs from the router's 79");
QX_ERRNO_STATIC_ASSERT(ESRCH == QX_ESRCH, "ESRCH differs from the router's 3");
#undef QX_ERRNO_STATIC_ASSERT
#endif

#endif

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

#endif

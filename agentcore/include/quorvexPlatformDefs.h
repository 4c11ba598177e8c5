/* Basic platform types shared by the agent core and its modules. */
#ifndef QUORVEX_PLATFORM_DEFS_H
#define QUORVEX_PLATFORM_DEFS_H

#include <stddef.h>
#include <stdint.h>

/* A C caller may store any 32-bit number in a BOOL; in C++ the fixed
 * underlying type keeps reading such a value well-defined. */
#ifdef __cplusplus
typedef enum : uint32_t { FALSE = 0, TRUE = 1 } BOOL;
#else
typedef enum { FALSE = 0, TRUE = 1 } BOOL;
#endif

#ifdef __cplusplus
#define QX_EXTERN_C_BEGIN extern "C" {
#define QX_EXTERN_C_END }
#else
#define QX_EXTERN_C_BEGIN
#define QX_EXTERN_C_END
#endif

/* Symbols a loadable module offers to the agent; everything else stays hidden. */
#define QX_EXPORT __attribute__((visibility("default")))

#endif

/* Basic platform types shared by the agent core and its modules. */
#ifndef QUORVEX_PLATFORM_DEFS_H
#define QUORVEX_PLATFORM_DEFS_H

#include <stddef.h>
#include <stdint.h>

/* The underlying type of a 32-bit enumeration. A C caller may store any
 * 32-bit number in one; in C++ a fixed underlying type keeps reading such a
 * value well-defined. */
#ifdef __cplusplus
#define QX_ENUM_32 : uint32_t
#else
#define QX_ENUM_32
#endif

typedef enum QX_ENUM_32 { FALSE = 0, TRUE = 1 } BOOL;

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

// A property the fuzz target asserts: a violation aborts with the reason, so
// libFuzzer keeps the input as a crash. Not assert(): it must hold in every
// build type.
#pragma once

#include <cstdio>
#include <cstdlib>

#define QX_FUZZ_CHECK(Condition)                                                                                       \
    do {                                                                                                               \
        if (!(Condition)) {                                                                                            \
            (void)fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #Condition, __FILE__, __LINE__);                  \
            abort();                                                                                                   \
        }                                                                                                              \
    } while (0)

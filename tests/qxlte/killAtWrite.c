/* Preloaded into qxlte by its tests (LD_PRELOAD): with QXLTE_TEST_KILL_AT_WRITE
 * set to N, the process's Nth fsync or rename is never made; the process is
 * killed (SIGKILL) there instead, as a crash or a power cut at that point of
 * a file write would end it. Unset or 0: every call goes through. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

static long callsLeft = -1; /* -1: the variable not read yet; 0: disarmed */

static void passWritePoint(void)
{
    if (callsLeft < 0) {
        const char *armed = getenv("QXLTE_TEST_KILL_AT_WRITE");
        long n = armed != NULL ? strtol(armed, NULL, 10) : 0;
        callsLeft = n > 0 ? n : 0;
    }
    if (callsLeft > 0 && --callsLeft == 0) {
        (void)kill(getpid(), SIGKILL);
        _exit(128 + SIGKILL); /* not reached */
    }
}

int fsync(int fd)
{
    static int (*real)(int);
    passWritePoint();
    if (real == NULL) {
        *(void **)(&real) = dlsym(RTLD_NEXT, "fsync");
    }
    return real(fd);
}

int rename(const char *from, const char *to)
{
    static int (*real)(const char *, const char *);
    passWritePoint();
    if (real == NULL) {
        *(void **)(&real) = dlsym(RTLD_NEXT, "rename");
    }
    return real(from, to);
}

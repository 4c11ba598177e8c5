/* Files, processes and commands through the agent core. */
#ifndef QUORVEX_PLATFORM_IO_H
#define QUORVEX_PLATFORM_IO_H

#include <stddef.h>
#include <sys/types.h>

#include "quorvexErrno.h"
#include "quorvexPlatformDefs.h"

QX_EXTERN_C_BEGIN

typedef int QX_FILE; /* file descriptor, -1 = none */
#define QX_INVALID_FILE (-1)

/* 0 and *Fd set on success, a negative errno on failure. */
QX_ERR_T QX_Open(QX_FILE *Fd, const char *Path, int Flags, unsigned int Mode);
/* Bytes read, or a negative errno. */
QX_LEN_ERR_T QX_Read(QX_FILE Fd, void *Buf, size_t Count);
QX_ERR_T QX_Close(QX_FILE Fd);

/* Ends the process: SIGTERM, then SIGKILL when it is still there (a zombie
 * counts as gone) after a grace time of 1 second (QX_KILL_PID_GRACE_MS). 0,
 * -QX_ESRCH when there is no such process, or another negative errno. */
#define QX_KILL_PID_GRACE_MS 1000
QX_ERR_T QX_KillPid(pid_t Pid);

/* Runs CmdLine (no shell) and leaves its standard output, NUL-terminated, in
 * OutBuf. Nonzero when the command ran; 0 on failure with errno set. */
int QX_RTCExecCmd(const char *CmdLine, char *OutBuf, size_t OutSize);

QX_EXTERN_C_END

#endif

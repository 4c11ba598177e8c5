/* Reads of process command lines watched, for an agent that wants to know
 * what a module's walk of the process table saw without walking the table a
 * second time.
 *
 * Recorder. While one is set, every QX_Read of a file that was opened through
 * QX_Open as /proc/<pid>/cmdline (pid in decimal) is handed to it once the read
 * is done: the pid, QX_Read's result, the bytes read and how many bytes were
 * asked for. A read shorter than asked holds the whole command line (or the
 * rest of it); one that filled the buffer may have been cut, and a module that
 * reads a command line once cannot tell. The path is looked at when the file
 * is opened and the descriptor remembered until QX_Close, so noting a read
 * costs no system call. The recorder is called on the reading thread, outside
 * any lock of the agent core, and must be thread-safe when several threads
 * read command lines.
 *
 * With the kill recorder (quorvexAgentKill.h), a module that reads a
 * process's command line and then asks QX_KillPid to end it shows both: the
 * last read of that pid before the kill is the command line it decided on.
 *
 * The recorder may be changed at any time from any thread; a read under way
 * may still be handed to the one it started with. Files opened while no
 * recorder was set are not watched. The default: no recorder. */
#ifndef QUORVEX_AGENT_PROC_SCAN_H
#define QUORVEX_AGENT_PROC_SCAN_H

#include <stddef.h>
#include <sys/types.h>

#include "quorvexErrno.h"
#include "quorvexPlatformDefs.h"

QX_EXTERN_C_BEGIN

typedef struct QX_AGENT_CMDLINE_READ {
    pid_t Pid;           /* of /proc/<pid>/cmdline */
    QX_LEN_ERR_T Result; /* QX_Read's answer: bytes read, or a negative errno */
    const char *Bytes;   /* the bytes read (Result of them when Result > 0); valid during the call */
    size_t Asked;        /* the count the reader asked QX_Read for */
} QX_AGENT_CMDLINE_READ;

typedef void (*QX_AgentCmdLineReadFn)(void *User, const QX_AGENT_CMDLINE_READ *Read);

/* Hands every later read of a command line to Fn with User; NULL records
 * nothing and forgets the files watched so far. */
void QX_AgentCmdLineSetRecorder(QX_AgentCmdLineReadFn Fn, void *User);

/* Writes Length bytes of Text into Out, terminated, as the agent core's log
 * shows a message argument: control bytes, DEL, backslash, bytes that are not
 * valid UTF-8 and the C1 controls as \n, \r, \t, \\ or \xNN. Returns the
 * length written; QX_AGENT_LOG_ESCAPED_BYTES(Length) always fits. A result not
 * below OutSize means the text did not fit, and Out is left an empty string
 * (when OutSize is not 0). */
#define QX_AGENT_LOG_ESCAPED_BYTES(Length) (4 * (size_t)(Length) + 1)
size_t QX_AgentLogEscapeArgument(char *Out, size_t OutSize, const char *Text, size_t Length);

QX_EXTERN_C_END

#endif

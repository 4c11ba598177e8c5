/* Settings of the agent core, for the agent that hosts the modules.
 *
 * Everything here has a working default, so an agent that never calls these
 * gets: log lines on stderr, lines below notice level suppressed for every
 * module, and commands run by QX_RTCExecCmd bounded to 5 seconds. Every
 * setting may be changed at any time from any thread; calls already under way
 * finish with the setting they started with.
 *
 * Log lines. A line reads "<" level name, module name ">" thread tag "["
 * function ":" line "] " message. Level names: 1 "INFO:", 2 "NOTICE:",
 * 3 "WARN:", 4 "ERR:" (any other level "LEVEL?:"), so a line of the LTE module
 * (id 62) begins "<ERR:LTE>". The tag handed to the sink is "cpe-agent".
 *
 * Control characters in the arguments of a message (an APN, a process's
 * command line) never reach the sink raw: a byte below 0x20, DEL, a backslash,
 * a byte that is not part of valid UTF-8 and the C1 controls U+0080..U+009F
 * are written as \n, \r, \t, \\ or \xNN. The message format's own newlines
 * stay, and the flex-log dump keeps one recorded message per line.
 *
 * Flex log. One trail for the whole process: the latest 16 messages within
 * 4096 bytes, oldest dropped first. QX_FlexLogSetFormatData declines (nonzero)
 * an empty message and one longer than 1023 bytes once escaped. */
#ifndef QUORVEX_AGENT_CORE_H
#define QUORVEX_AGENT_CORE_H

#include <stdint.h>

#include "quorvexErrno.h"
#include "quorvexPlatformDefs.h"

QX_EXTERN_C_BEGIN

/* ---- Log sink: where the lines go. ---- */

/* Receives one finished line: Line is the escaped text as it would be
 * printed, ending in the message's own "\n" (a flex-log dump holds several
 * lines). Called on the logging thread, outside any lock of the agent core,
 * so it may log itself; it must be thread-safe when several threads log. */
typedef void (*QX_AgentLogSinkFn)(void *User, const char *Tag, uint32_t Level, const char *Line);

/* The default: each line written to standard error as "cpe-agent: " line,
 * with one write, so lines of different threads do not interleave. */
void QX_AgentLogUseStderr(void);

/* syslog(3) with the given facility (e.g. LOG_DAEMON) under the ident
 * "cpe-agent" with the pid; levels map to LOG_INFO, LOG_NOTICE, LOG_WARNING
 * and LOG_ERR, and each line of a flex-log dump is its own record. */
void QX_AgentLogUseSyslog(int Facility);

/* Hands every line to Fn with User; -QX_EINVAL (and nothing changes) when Fn
 * is NULL, -QX_ENOMEM when the agent core had no memory to note it.
 *
 * A line racing a change of sink goes to the old sink or the new one, whole,
 * and a callback is always called with its own User. When any of these three
 * calls returns, no line is in the callback it replaced and none will enter
 * it, so that callback's User may be freed; the call waits for lines of
 * other threads still in it. Called from within a callback sink, it waits
 * for nothing (two threads could otherwise wait for each other): lines still
 * in the replaced callback, the calling one's among them, finish there. */
QX_ERR_T QX_AgentLogUseCallback(QX_AgentLogSinkFn Fn, void *User);

/* ---- Log threshold: which lines are printed. ---- */

/* A module's lines are printed when their level is at least its threshold.
 * Thresholds are levels 1..4 (quorvexLogTemplate.h); 0 prints every line,
 * QX_AGENT_LOG_THRESHOLD_OFF none. The flex-log dump of an error statement
 * follows the same rule as the statement's own line. Lines that are not
 * printed are still recorded in the flex log. */
#define QX_AGENT_LOG_THRESHOLD_OFF 5U
#define QX_AGENT_LOG_THRESHOLD_DEFAULT 2U /* notice */

/* As ModuleId, sets the threshold of every module and forgets the thresholds
 * set for single modules. */
#define QX_AGENT_LOG_ALL_MODULES 0xFFFFFFFFU

/* 0, or -QX_EINVAL (and nothing changes) when Threshold is above
 * QX_AGENT_LOG_THRESHOLD_OFF. */
QX_ERR_T QX_AgentLogSetThreshold(uint32_t ModuleId, uint32_t Threshold);

/* ---- Commands run by QX_RTCExecCmd. ----
 *
 * The command line is split on spaces (no shell, no quoting) and the program
 * is looked up on PATH; it reads /dev/null, its standard error goes to
 * /dev/null and its standard output into the caller's buffer, cut at the
 * buffer's size less one (the rest is read and dropped, so the command is
 * never blocked by a full pipe). The result is nonzero when the command ran
 * and exited with status 0; otherwise it is 0 with errno:
 *   EINVAL     no buffer, or a command line without a word;
 *   ENOENT     no such program (or another errno of starting it);
 *   ECHILD     the command exited with another status or was ended by a
 *              signal (its output is in the buffer all the same);
 *   ETIMEDOUT  the command took longer than the bound below. */

/* Time a command may take; when it is over, the command's process group is
 * killed (SIGKILL) and QX_RTCExecCmd fails with errno ETIMEDOUT. */
#define QX_AGENT_COMMAND_TIMEOUT_DEFAULT_MS 5000U
#define QX_AGENT_COMMAND_TIMEOUT_MAX_MS 600000U

/* 0, or -QX_EINVAL (and nothing changes) for 0 or more than
 * QX_AGENT_COMMAND_TIMEOUT_MAX_MS: every command has a bound. */
QX_ERR_T QX_AgentSetCommandTimeoutMs(uint32_t TimeoutMs);
uint32_t QX_AgentGetCommandTimeoutMs(void);

QX_EXTERN_C_END

#endif

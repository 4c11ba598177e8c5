/* QX_KillPid watched and held back, for an agent that wants to see which
 * processes a module ends, or would end, without writing the module's rules
 * for choosing them a second time.
 *
 * Recorder. Every QX_KillPid call, from any module and thread, is handed to
 * the recorder once it is done: the pid as asked, the result QX_KillPid
 * returns, and whether it was a dry run. It is called on the calling thread,
 * outside any lock of the agent core, and must be thread-safe when several
 * threads end processes.
 *
 * Dry run. QX_KillPid signals nothing and answers as a kill would start: 0
 * when the process exists and may be signalled, -QX_ESRCH when there is no
 * such process, -EPERM when it may not be signalled, -QX_EINVAL for a pid
 * of 0 or less. A module's scan therefore goes on, or stops, where a real
 * one would.
 *
 * Both settings may be changed at any time from any thread; a call under way
 * finishes with the settings it started with. The defaults: no recorder, and
 * processes are ended.
 *
 * The command line a module read before asking for a kill: the recorder of
 * command-line reads (quorvexAgentProcScan.h). */
#ifndef QUORVEX_AGENT_KILL_H
#define QUORVEX_AGENT_KILL_H

#include <sys/types.h>

#include "quorvexErrno.h"
#include "quorvexPlatformDefs.h"

QX_EXTERN_C_BEGIN

typedef void (*QX_AgentKillRecordFn)(void *User, pid_t Pid, QX_ERR_T Result, int DryRun);

/* Hands every later QX_KillPid to Fn with User; NULL records nothing. */
void QX_AgentKillSetRecorder(QX_AgentKillRecordFn Fn, void *User);

/* Nonzero: later QX_KillPid calls are dry runs; 0: they end processes. */
void QX_AgentKillSetDryRun(int DryRun);
int QX_AgentKillGetDryRun(void);

QX_EXTERN_C_END

#endif

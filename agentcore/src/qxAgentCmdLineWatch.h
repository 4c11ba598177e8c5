// The file service's side of the command-line recorder
// (quorvexAgentProcScan.h): it tells which descriptors are open on a
// /proc/<pid>/cmdline file and hands their reads on. Each call is one look at
// an atomic while nothing is watched, and never a system call.
#pragma once

#include <cstddef>

#include "quorvexPlatformIo.h"

namespace qx::agent {

// Fd was just opened on Path.
void CmdLineFileOpened(QX_FILE Fd, const char *Path);
// A QX_Read of Fd asked for Asked bytes into Buf and answered Result.
void CmdLineFileRead(QX_FILE Fd, const void *Buf, size_t Asked, QX_LEN_ERR_T Result);
// Fd was closed (or the close was attempted: Linux releases it either way).
void CmdLineFileClosed(QX_FILE Fd);

} // namespace qx::agent

// The file service's side of the command-line recorder
// (quorvexAgentProcScan.h): it tells which descriptors are open on a
// /proc/<pid>/cmdline file and hands their reads on. Each call is one look at
// an atomic while nothing is watched, and never a system call.
#pragma once

#include <cstddef>

#include "quorvexPlatformIo.h"

namespace qx::agent {

// fd was just opened on path.
void cmdLineFileOpened(QX_FILE fd, const char *path);
// A QX_Read of fd asked for asked bytes into buf and answered result.
void cmdLineFileRead(QX_FILE fd, const void *buf, size_t asked, QX_LEN_ERR_T result);
// fd was closed (or the close was attempted: Linux releases it either way).
void cmdLineFileClosed(QX_FILE fd);

} // namespace qx::agent

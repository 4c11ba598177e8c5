// The services of the fake agent core in Count mode, as lean as their
// contracts allow (quorvexIo.h, quorvexPlatformIo.h, quorvexLogTemplate.h,
// quorvexComwareNetconf.h): fakeAgentCore.cpp hands every call to them then.
#pragma once

#include <sys/types.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>

extern "C" {
#include "quorvexComwareNetconf.h"
#include "quorvexIo.h"
#include "quorvexLogTemplate.h"
#include "quorvexPlatformIo.h"
}

namespace qx::lte::test::fake::counting::services {

void *memZeroAlloc(size_t size);
void memFree(void *block);
__attribute__((format(printf, 3, 0))) size_t vsnPrintf(char *buf, size_t size, const char *format, va_list args);
size_t safeStrCopy(char *dst, size_t dstSize, const char *src);
int safeStrCmp(const char *s1, const char *s2, size_t bound);
QX_ERR_T openFd(QX_FILE *fd, const char *path, int flags, unsigned int mode);
QX_LEN_ERR_T readFd(QX_FILE fd, void *buf, size_t count);
QX_ERR_T closeFd(QX_FILE fd);
QX_ERR_T killPid(pid_t pid);
int execCmd(const char *cmdLine, char *outBuf, size_t outSize);
int threadGetName(char *buf, size_t size);
int logTest(uint32_t moduleId, uint32_t level, uint32_t direct, const char *funcName);
const QX_LOG_IMPL_ITEM *logGetImplItem(uint32_t moduleId);
const char *logGetTag();
const char *logGetModuleName(uint32_t moduleId);
const char *flexLogGetFormatBuff();
uint32_t getIfIndexByName(const char *ifName);
QX_ERR_T sendRequest(const char *xmlRequest, QX_COMWARE_NETCONF_EDIT_OPT_E editOperation);

} // namespace qx::lte::test::fake::counting::services

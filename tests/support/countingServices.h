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

void *MemZeroAlloc(size_t Size);
void MemFree(void *Block);
__attribute__((format(printf, 3, 0))) size_t VSNPrintf(char *Buf, size_t Size, const char *Format, va_list Args);
size_t SafeStrCopy(char *Dst, size_t DstSize, const char *Src);
int SafeStrCmp(const char *S1, const char *S2, size_t Bound);
QX_ERR_T Open(QX_FILE *Fd, const char *Path, int Flags, unsigned int Mode);
QX_LEN_ERR_T Read(QX_FILE Fd, void *Buf, size_t Count);
QX_ERR_T Close(QX_FILE Fd);
QX_ERR_T KillPid(pid_t Pid);
int ExecCmd(const char *CmdLine, char *OutBuf, size_t OutSize);
int ThreadGetName(char *Buf, size_t Size);
int LogTest(uint32_t ModuleId, uint32_t Level, uint32_t Direct, const char *FuncName);
const QX_LOG_IMPL_ITEM *LogGetImplItem(uint32_t ModuleId);
const char *LogGetTag();
const char *LogGetModuleName(uint32_t ModuleId);
const char *FlexLogGetFormatBuff();
uint32_t GetIfIndexByName(const char *IfName);
QX_ERR_T SendRequest(const char *XmlRequest, QX_COMWARE_NETCONF_EDIT_OPT_E EditOperation);

} // namespace qx::lte::test::fake::counting::services

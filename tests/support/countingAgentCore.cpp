// Count mode of the fake agent core: requests sent to the Comware channel are
// only counted, lookups are answered from two words, and the module's
// allocations through the agent core are counted. Nothing is recorded per
// call and no lock is taken (the benchmarks run the module on one thread).
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "countingServices.h"
#include "fakeAgentCore.h"

extern "C" {
#include "qxCtrlLte.h"
}

namespace qx::lte::test::fake::counting {
namespace {

Counters g_count;
uint32_t g_channelIndex = kChannelIndex;
uint32_t g_logThreshold = 2;

constexpr uint32_t kLogOff = 5;

// Takes the line's arguments and drops them.
void DiscardLine(const char *Tag, uint32_t Level, const char *Format, ...)
{
    (void)Tag;
    (void)Level;
    (void)Format;
    ++g_count.LinesPrinted;
}

const char *LevelName(uint32_t Level)
{
    (void)Level;
    return "";
}

const QX_LOG_IMPL_ITEM kLogItem = {DiscardLine, nullptr, LevelName};

} // namespace

void SetRouter(RouterState State)
{
    g_channelIndex = State == RouterState::Initialized ? kChannelIndex : 0;
}

void SetLogThreshold(uint32_t Threshold)
{
    g_logThreshold = Threshold;
}

Counters &Count()
{
    return g_count;
}

void ResetCount()
{
    g_count = Counters{};
}

namespace services {

void *MemZeroAlloc(size_t Size)
{
    ++g_count.AgentAllocs;
    g_count.AgentAllocBytes += Size;
    return calloc(1, Size);
}

void MemFree(void *Block)
{
    free(Block);
}

size_t VSNPrintf(char *Buf, size_t Size, const char *Format, va_list Args)
{
    int needed = vsnprintf(Buf, Size, Format, Args);
    return needed < 0 ? Size : static_cast<size_t>(needed);
}

size_t SafeStrCopy(char *Dst, size_t DstSize, const char *Src)
{
    size_t length = strlen(Src);
    if (length >= DstSize) {
        if (DstSize > 0) {
            Dst[0] = '\0';
        }
        return length;
    }
    memcpy(Dst, Src, length + 1);
    return length;
}

int SafeStrCmp(const char *S1, const char *S2, size_t Bound)
{
    return strncmp(S1, S2, Bound);
}

QX_ERR_T Open(QX_FILE *Fd, const char *Path, int Flags, unsigned int Mode)
{
    int fd = open(Path, Flags | O_CLOEXEC, static_cast<mode_t>(Mode));
    if (fd < 0) {
        return -errno;
    }
    *Fd = fd;
    return 0;
}

QX_LEN_ERR_T Read(QX_FILE Fd, void *Buf, size_t Count)
{
    ssize_t got = read(Fd, Buf, Count);
    return got < 0 ? -errno : static_cast<QX_LEN_ERR_T>(got);
}

QX_ERR_T Close(QX_FILE Fd)
{
    return close(Fd) == 0 ? 0 : -errno;
}

// Nothing is ended from a benchmark.
QX_ERR_T KillPid(pid_t Pid)
{
    (void)Pid;
    return 0;
}

// Every command prints the same lsusb listing of a router without a TM22
// module, as if it had run.
int ExecCmd(const char *CmdLine, char *OutBuf, size_t OutSize)
{
    static const char kLsusbListing[] = "Bus 001 Device 001: ID 1d6b:0002 Linux Foundation 2.0 root hub\n";
    (void)CmdLine;
    (void)SafeStrCopy(OutBuf, OutSize, kLsusbListing);
    return 1;
}

int ThreadGetName(char *Buf, size_t Size)
{
    return pthread_getname_np(pthread_self(), Buf, Size);
}

int LogTest(uint32_t ModuleId, uint32_t Level, uint32_t Direct, const char *FuncName)
{
    (void)ModuleId;
    (void)Direct;
    (void)FuncName;
    return g_logThreshold != kLogOff && Level >= g_logThreshold ? 1 : 0;
}

const QX_LOG_IMPL_ITEM *LogGetImplItem(uint32_t ModuleId)
{
    (void)ModuleId;
    return &kLogItem;
}

const char *LogGetTag()
{
    return "cpe-agent";
}

const char *LogGetModuleName(uint32_t ModuleId)
{
    (void)ModuleId;
    return "LTE";
}

// The trail is not kept: an error's dump shows an empty one.
const char *FlexLogGetFormatBuff()
{
    return "";
}

uint32_t GetIfIndexByName(const char *IfName)
{
    ++g_count.Lookups;
    if (strcmp(IfName, QXCTRL_LTE_CHANNEL_IF_NAME) == 0) {
        return g_channelIndex;
    }
    return kCellularIndex;
}

QX_ERR_T SendRequest(const char *XmlRequest, QX_COMWARE_NETCONF_EDIT_OPT_E EditOperation)
{
    ++g_count.Sent;
    g_count.SentBytes += strlen(XmlRequest);
    // Creating channel 0 of the cellular interface brings the channel
    // interface into existence.
    if (g_channelIndex == 0 && EditOperation == QX_NETCONF_EDIT_CREATE) {
        g_channelIndex = kChannelIndex;
    }
    return 0;
}

} // namespace services
} // namespace qx::lte::test::fake::counting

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
void discardLine(const char *tag, uint32_t level, const char *format, ...)
{
    (void)tag;
    (void)level;
    (void)format;
    ++g_count.linesPrinted;
}

const char *levelName(uint32_t level)
{
    (void)level;
    return "";
}

const QX_LOG_IMPL_ITEM kLogItem = {discardLine, nullptr, levelName};

} // namespace

void setRouter(RouterState state)
{
    g_channelIndex = state == RouterState::Initialized ? kChannelIndex : 0;
}

void setLogThreshold(uint32_t threshold)
{
    g_logThreshold = threshold;
}

Counters &count()
{
    return g_count;
}

void resetCount()
{
    g_count = Counters{};
}

namespace services {

void *memZeroAlloc(size_t size)
{
    ++g_count.agentAllocs;
    g_count.agentAllocBytes += size;
    return calloc(1, size);
}

void memFree(void *block)
{
    free(block);
}

size_t vsnPrintf(char *buf, size_t size, const char *format, va_list args)
{
    int needed = vsnprintf(buf, size, format, args);
    return needed < 0 ? size : static_cast<size_t>(needed);
}

size_t safeStrCopy(char *dst, size_t dstSize, const char *src)
{
    size_t length = strlen(src);
    if (length >= dstSize) {
        if (dstSize > 0) {
            dst[0] = '\0';
        }
        return length;
    }
    memcpy(dst, src, length + 1);
    return length;
}

int safeStrCmp(const char *s1, const char *s2, size_t bound)
{
    return strncmp(s1, s2, bound);
}

QX_ERR_T openFd(QX_FILE *fd, const char *path, int flags, unsigned int mode)
{
    int opened = open(path, flags | O_CLOEXEC, static_cast<mode_t>(mode));
    if (opened < 0) {
        return -errno;
    }
    *fd = opened;
    return 0;
}

QX_LEN_ERR_T readFd(QX_FILE fd, void *buf, size_t count)
{
    ssize_t got = read(fd, buf, count);
    return got < 0 ? -errno : static_cast<QX_LEN_ERR_T>(got);
}

QX_ERR_T closeFd(QX_FILE fd)
{
    return close(fd) == 0 ? 0 : -errno;
}

// Nothing is ended from a benchmark.
QX_ERR_T killPid(pid_t pid)
{
    (void)pid;
    return 0;
}

// Every command prints the same lsusb listing of a router without a TM22
// module, as if it had run.
int execCmd(const char *cmdLine, char *outBuf, size_t outSize)
{
    static const char kLsusbListing[] = "Bus 001 Device 001: ID 1d6b:0002 Linux Foundation 2.0 root hub\n";
    (void)cmdLine;
    (void)safeStrCopy(outBuf, outSize, kLsusbListing);
    return 1;
}

int threadGetName(char *buf, size_t size)
{
    return pthread_getname_np(pthread_self(), buf, size);
}

int logTest(uint32_t moduleId, uint32_t level, uint32_t direct, const char *funcName)
{
    (void)moduleId;
    (void)direct;
    (void)funcName;
    return g_logThreshold != kLogOff && level >= g_logThreshold ? 1 : 0;
}

const QX_LOG_IMPL_ITEM *logGetImplItem(uint32_t moduleId)
{
    (void)moduleId;
    return &kLogItem;
}

const char *logGetTag()
{
    return "cpe-agent";
}

const char *logGetModuleName(uint32_t moduleId)
{
    (void)moduleId;
    return "LTE";
}

// The trail is not kept: an error's dump shows an empty one.
const char *flexLogGetFormatBuff()
{
    return "";
}

uint32_t getIfIndexByName(const char *ifName)
{
    ++g_count.lookups;
    if (strcmp(ifName, QXCTRL_LTE_CHANNEL_IF_NAME) == 0) {
        return g_channelIndex;
    }
    return kCellularIndex;
}

QX_ERR_T sendRequest(const char *xmlRequest, QX_COMWARE_NETCONF_EDIT_OPT_E editOperation)
{
    ++g_count.sent;
    g_count.sentBytes += strlen(xmlRequest);
    // Creating channel 0 of the cellular interface brings the channel
    // interface into existence.
    if (g_channelIndex == 0 && editOperation == QX_NETCONF_EDIT_CREATE) {
        g_channelIndex = kChannelIndex;
    }
    return 0;
}

} // namespace services
} // namespace qx::lte::test::fake::counting

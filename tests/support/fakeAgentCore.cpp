/*
 * Implements the QX_ services around one global AgentCore, which the test scripts and reads
 * through core(). In Count mode a service leaves before the lock, mostly through its counterpart
 * in fake::counting. Otherwise it takes g_mutex, calls enter to count the call and learn whether
 * it is the one to fail, and then answers from g_core. Scripted callbacks run with the lock held.
 * reset wipes the script along with the records, so a test scripts g_core after it, not before.
 */
#include "fakeAgentCore.h"
#include "countingServices.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace fake = qx::lte::test::fake;

namespace qx::lte::test::fake {
namespace {

// The services and reset touch this under g_mutex, but core, lineTexts and sentXml take no lock;
// use those while no other thread is in the module.
AgentCore g_core;
// Services read this before they lock, so change the mode only while no other thread calls them.
Mode g_mode = Mode::Record;
// Recursive because a callback such as onSend or onLookup runs under the lock and may itself call
// a service; a plain mutex would deadlock there.
std::recursive_mutex g_mutex; // the module may be called from several threads

bool isCounting()
{
    return g_mode == Mode::Count;
}

bool records()
{
    return g_mode == Mode::Record;
}

// A line or trail record in NoStrings mode: formatted (the arguments are read
// as the format says) into a buffer that is dropped.
__attribute__((format(printf, 1, 0))) void formatAndDrop(const char *format, va_list args)
{
    char line[1024];
    (void)vsnprintf(line, sizeof line, format, args);
}

__attribute__((format(printf, 1, 0))) std::string vformat(const char *format, va_list args)
{
    va_list copy;
    // vsnprintf uses up its argument list, so the measuring pass gets a copy and the real pass the
    // original.
    va_copy(copy, args);
    int len = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (len < 0) {
        return "<bad format>";
    }
    // One extra byte takes the terminator and is cut off again: "n=%d" with 42 measures 4, formats
    // into 5 and returns 4 characters.
    std::string out(static_cast<size_t>(len) + 1, '\0');
    (void)vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(len));
    return out;
}

// Records the call and tells whether it is the one scripted to fail.
bool enter(const char *name)
{
    // Needs g_mutex held and runs once per service call; a second call from the same service would
    // shift all later positions that failCallAt refers to.
    long position = g_core.callCount++;
    if (records()) {
        g_core.calls.emplace_back(name);
        position = static_cast<long>(g_core.calls.size()) - 1; // a test may have cleared calls
    }
    // Positions start at 0, so failCallAt = 2 fails the third call and lets the fourth through. In
    // Record mode, clearing calls starts the count again.
    return g_core.failCallAt >= 0 && position == g_core.failCallAt;
}

// The same for a service whose failure the module only tolerates.
bool enterTolerated(const char *name)
{
    // enter stands first so that the call is counted even when tolerated failures are switched
    // off.
    return enter(name) && g_core.failToleratedCalls;
}

// Called through the LogFn pointer from QX_LogGetImplItem and not through enter, so a printed line
// takes no position in calls.
__attribute__((format(printf, 3, 4))) void logFunction(const char *tag, uint32_t level, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    if (!records()) {
        formatAndDrop(format, args);
        va_end(args);
        return;
    }
    LogLine line{tag != nullptr ? tag : "", level, format, vformat(format, args)};
    va_end(args);
    g_core.lines.push_back(std::move(line));
}

const char *levelName(uint32_t level)
{
    switch (level) {
    case QX_LOG_LEVEL_ERROR: return "ERR";
    case QX_LOG_LEVEL_WARNING: return "WARN";
    case QX_LOG_LEVEL_NOTICE: return "NOTICE";
    case QX_LOG_LEVEL_INFO: return "INFO";
    default: return "?";
    }
}

// One shared item, rewritten by each QX_LogGetImplItem call, so a pointer handed out earlier sees
// the new functions too.
QX_LOG_IMPL_ITEM g_item;
// Starts high to keep clear of real descriptors, which the kernel numbers from the lowest free
// one. reset leaves it alone, so numbers from before a reset do not come back.
int g_fakeFdNext = 1000;
// contents is copied at open, so later changes to AgentCore::files do not reach an open file. pos
// never passes contents.size().
struct FakeFile {
    std::string path;
    std::string contents;
    size_t pos = 0;
};
std::map<int, FakeFile> g_fakeFds;

} // namespace

AgentCore &core()
{
    return g_core;
}

void reset(Mode newMode)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    // The live set is the only record of these blocks, so they are freed before g_core is
    // replaced. The module must not use them afterwards.
    for (void *block : g_core.live) {
        free(block);
    }
    g_core = AgentCore{};
    g_fakeFds.clear();
    g_mode = newMode;
}

std::vector<std::string> lineTexts()
{
    std::vector<std::string> out;
    for (const auto &line : g_core.lines) {
        out.push_back(line.text);
    }
    return out;
}

std::vector<std::string> sentXml()
{
    std::vector<std::string> out;
    for (const auto &sent : g_core.sent) {
        out.push_back(sent.xml);
    }
    return out;
}

} // namespace qx::lte::test::fake

using fake::g_core;
using fake::g_mutex;
using Guard = std::lock_guard<std::recursive_mutex>;
namespace lean = fake::counting::services;

extern "C" {

void *QX_AgentMemZeroAlloc(size_t Size)
{
    if (fake::isCounting()) {
        return lean::memZeroAlloc(Size);
    }
    Guard lock(g_mutex);
    bool fail = fake::enter("QX_AgentMemZeroAlloc");
    // Noted before the outcome is known: allocSizes includes refused requests, while allocs leaves
    // them out.
    g_core.allocSizes.push_back(Size);
    if (fail || (g_core.allocFails && g_core.allocFails(Size))) {
        return nullptr;
    }
    void *block = calloc(1, Size);
    g_core.allocs++;
    g_core.live.insert(block);
    return block;
}

void QX_AgentMemFree(void *Block)
{
    if (fake::isCounting()) {
        lean::memFree(Block);
        return;
    }
    Guard lock(g_mutex);
    fake::enter("QX_AgentMemFree");
    // Only a pointer still in live may reach free; erase returning 0 means it is not a block
    // currently handed out.
    if (g_core.live.erase(Block) == 0) {
        g_core.doubleFrees++; // never handed out, or freed before: do not touch it
        return;
    }
    g_core.frees++;
    free(Block);
}

size_t QX_SNPrintf(char *Buf, size_t Size, const char *Format, ...)
{
    va_list args;
    va_start(args, Format);
    if (fake::isCounting()) {
        size_t len = lean::vsnPrintf(Buf, Size, Format, args);
        va_end(args);
        return len;
    }
    Guard lock(g_mutex);
    bool fail = fake::enter("QX_SNPrintf");
    // The result is the length needed without the terminator, so a value of Size or more means the
    // text was cut: "interface" into 8 bytes gives 9 and leaves "interfa".
    int len = vsnprintf(Buf, Size, Format, args);
    va_end(args);
    if (fail) {
        return Size; // reads as overflow
    }
    return len < 0 ? Size : static_cast<size_t>(len);
}

size_t QX_SafeStrCopy(char *Dst, size_t DstSize, const char *Src)
{
    if (fake::isCounting()) {
        return lean::safeStrCopy(Dst, DstSize, Src);
    }
    Guard lock(g_mutex);
    bool fail = fake::enter("QX_SafeStrCopy");
    size_t len = strlen(Src);
    if (fail) {
        // A scripted failure pretends the source is too long and so takes the overflow branch.
        len = DstSize;
    }
    // All or nothing: with DstSize 8, seven characters fit with their terminator, while eight
    // leave Dst empty and return 8.
    if (len >= DstSize) {
        if (DstSize > 0) {
            Dst[0] = '\0';
        }
        return len;
    }
    memcpy(Dst, Src, len + 1);
    return len;
}

int QX_SafeStrCmp(const char *S1, const char *S2, size_t Bound)
{
    if (fake::isCounting()) {
        return lean::safeStrCmp(S1, S2, Bound);
    }
    Guard lock(g_mutex);
    fake::enter("QX_SafeStrCmp");
    return strncmp(S1, S2, Bound);
}

QX_ERR_T QX_Open(QX_FILE *Fd, const char *Path, int Flags, unsigned int Mode)
{
    if (fake::isCounting()) {
        return lean::openFd(Fd, Path, Flags, Mode);
    }
    Guard lock(g_mutex);
    bool fail = fake::enter("QX_Open");
    if (fake::records()) {
        g_core.opened.emplace_back(Path);
    }
    auto scripted = g_core.openFails.find(Path);
    // Order of precedence: the failing position, then openFails, then files, then the real file
    // system. Fd is written only on success.
    if (fail) {
        return -EACCES;
    }
    if (scripted != g_core.openFails.end()) {
        return scripted->second;
    }
    auto file = g_core.files.find(Path);
    if (file != g_core.files.end()) {
        int fd = fake::g_fakeFdNext++;
        fake::g_fakeFds[fd] = {Path, file->second, 0};
        *Fd = fd;
        g_core.openFds.insert(fd);
        return 0;
    }
    if (!g_core.passThroughFiles) {
        return -ENOENT;
    }
    int fd = open(Path, Flags | O_CLOEXEC, Mode);
    if (fd < 0) {
        return -errno;
    }
    *Fd = fd;
    g_core.openFds.insert(fd);
    return 0;
}

QX_LEN_ERR_T QX_Read(QX_FILE Fd, void *Buf, size_t Count)
{
    if (fake::isCounting()) {
        return lean::readFd(Fd, Buf, Count);
    }
    Guard lock(g_mutex);
    bool fail = fake::enter("QX_Read");
    if (fail) {
        return -EIO;
    }
    auto fakeFd = fake::g_fakeFds.find(Fd);
    if (fakeFd != fake::g_fakeFds.end()) {
        // readFails is keyed by path, which is known only for files served from memory, so it does
        // not affect real descriptors.
        auto scripted = g_core.readFails.find(fakeFd->second.path);
        if (scripted != g_core.readFails.end()) {
            return scripted->second;
        }
        fake::FakeFile &file = fakeFd->second;
        // With 10 bytes of contents and Count 4096, the first read gives 10 and the next 0, the
        // end of the file.
        size_t n = std::min(Count, file.contents.size() - file.pos);
        memcpy(Buf, file.contents.data() + file.pos, n);
        file.pos += n;
        return static_cast<QX_LEN_ERR_T>(n);
    }
    ssize_t n = read(Fd, Buf, Count);
    return n < 0 ? -errno : static_cast<QX_LEN_ERR_T>(n);
}

QX_ERR_T QX_Close(QX_FILE Fd)
{
    if (fake::isCounting()) {
        return lean::closeFd(Fd);
    }
    Guard lock(g_mutex);
    bool fail = fake::enterTolerated("QX_Close");
    g_core.closed.push_back(Fd);
    g_core.openFds.erase(Fd);
    // A fake descriptor must not reach close(), which could hit a real one with the same number.
    if (fake::g_fakeFds.erase(Fd) != 0) {
        return fail ? -EIO : 0;
    }
    int closed = close(Fd) == 0 ? 0 : -errno;
    return fail ? -EIO : closed;
}

QX_ERR_T QX_KillPid(pid_t Pid)
{
    if (fake::isCounting()) {
        return lean::killPid(Pid);
    }
    Guard lock(g_mutex);
    bool fail = fake::enter("QX_KillPid");
    // The pid is only recorded; no signal is sent in any mode.
    g_core.killed.push_back(Pid);
    if (fail) {
        return -EPERM;
    }
    return g_core.killResult ? g_core.killResult(Pid) : 0;
}

int QX_RTCExecCmd(const char *CmdLine, char *OutBuf, size_t OutSize)
{
    if (fake::isCounting()) {
        return lean::execCmd(CmdLine, OutBuf, OutSize);
    }
    Guard lock(g_mutex);
    bool fail = fake::enter("QX_RTCExecCmd");
    if (fake::records()) {
        g_core.commands.emplace_back(CmdLine);
    }
    if (fail || !g_core.execResult) {
        errno = ENOENT;
        return 0;
    }
    return g_core.execResult(CmdLine, OutBuf, OutSize);
}

int QX_ThreadGetName(char *Buf, size_t Size)
{
    if (fake::isCounting()) {
        return lean::threadGetName(Buf, Size);
    }
    Guard lock(g_mutex);
    bool fail = fake::enterTolerated("QX_ThreadGetName");
    if (fail || !g_core.threadNameFound) {
        return -1;
    }
    (void)snprintf(Buf, Size, "%s", g_core.threadName.c_str());
    return 0;
}

int QX_LogTest(uint32_t ModuleId, uint32_t Level, uint32_t Direct, const char *FuncName)
{
    if (fake::isCounting()) {
        return lean::logTest(ModuleId, Level, Direct, FuncName);
    }
    Guard lock(g_mutex);
    if (fake::enterTolerated("QX_LogTest")) {
        return 0;
    }
    // Without a scripted logTest every line counts as enabled.
    return g_core.logTest ? g_core.logTest(ModuleId, Level, Direct, FuncName) : 1;
}

const QX_LOG_IMPL_ITEM *QX_LogGetImplItem(uint32_t ModuleId)
{
    if (fake::isCounting()) {
        return lean::logGetImplItem(ModuleId);
    }
    Guard lock(g_mutex);
    bool fail = fake::enterTolerated("QX_LogGetImplItem");
    (void)ModuleId;
    fake::g_item.LogFn = g_core.hasLogFn && !fail ? fake::logFunction : nullptr;
    fake::g_item.Reserved = nullptr;
    fake::g_item.LevelName = g_core.hasLevelName && !fail ? fake::levelName : nullptr;
    return &fake::g_item;
}

const char *QX_AgentLogGetTag(void)
{
    if (fake::isCounting()) {
        return lean::logGetTag();
    }
    Guard lock(g_mutex);
    fake::enter("QX_AgentLogGetTag");
    return "qxagent";
}

const char *QX_LogGetModuleName(uint32_t ModuleId)
{
    if (fake::isCounting()) {
        return lean::logGetModuleName(ModuleId);
    }
    Guard lock(g_mutex);
    fake::enter("QX_LogGetModuleName");
    return ModuleId == 62 ? "LTE" : "UNKNOWN";
}

__attribute__((format(printf, 1, 2))) int QX_FlexLogSetFormatData(const char *Format, ...)
{
    if (fake::isCounting()) {
        return 0; // the trail is not kept
    }
    Guard lock(g_mutex);
    bool fail = fake::enterTolerated("QX_FlexLogSetFormatData");
    va_list args;
    va_start(args, Format);
    // The text is formatted in both modes, even when the record is then refused, so the arguments
    // are always read as the format says.
    if (!fake::records()) {
        fake::formatAndDrop(Format, args);
        va_end(args);
        return fail ? -1 : g_core.flexRefuse;
    }
    std::string text = fake::vformat(Format, args);
    va_end(args);
    if (fail) {
        return -1;
    }
    if (g_core.flexRefuse != 0) {
        return g_core.flexRefuse;
    }
    g_core.flexRecords.push_back(text);
    g_core.flexText += text;
    return 0;
}

const char *QX_FlexLogGetFormatBuff(void)
{
    if (fake::isCounting()) {
        return lean::flexLogGetFormatBuff();
    }
    Guard lock(g_mutex);
    fake::enter("QX_FlexLogGetFormatBuff");
    // The pointer holds only until the trail is next appended to, cleared or reset.
    return g_core.flexText.c_str();
}

void QX_FlexLogDataReset(void)
{
    if (fake::isCounting()) {
        return;
    }
    Guard lock(g_mutex);
    fake::enter("QX_FlexLogDataReset");
    // Only the joined text is emptied; flexRecords keeps the earlier records for the test.
    g_core.flexText.clear();
    g_core.flexResets++;
}

uint32_t QX_ComwareGetIfIndexByName(const char *IfName)
{
    if (fake::isCounting()) {
        return lean::getIfIndexByName(IfName);
    }
    Guard lock(g_mutex);
    bool fail = fake::enter("QX_ComwareGetIfIndexByName");
    if (fake::records()) {
        g_core.lookups.emplace_back(IfName);
    }
    // Runs before the search so that its changes to ifIndexes count for this very lookup, and also
    // when the call is set to fail.
    if (g_core.onLookup) {
        g_core.onLookup(IfName);
    }
    if (fail) {
        return 0;
    }
    auto found = g_core.ifIndexes.find(IfName);
    return found == g_core.ifIndexes.end() ? 0 : found->second;
}

QX_ERR_T QX_ComwareNetconfSendRequestSyncXml(const char *XmlRequest, QX_COMWARE_NETCONF_OPT_E Operation,
                                             QX_COMWARE_NETCONF_EDIT_OPT_E EditOperation, uint32_t Flags)
{
    if (fake::isCounting()) {
        return lean::sendRequest(XmlRequest, EditOperation);
    }
    Guard lock(g_mutex);
    bool fail = fake::enter("QX_ComwareNetconfSendRequestSyncXml");
    // In NoStrings mode the callbacks get an empty xml but the real operation, edit operation and
    // flags.
    fake::SentRequest sent{fake::records() ? XmlRequest : "", Operation, EditOperation, Flags};
    if (fake::records()) {
        g_core.sent.push_back(sent);
    }
    // onSend sees a request even when it is about to fail; sendResult is asked only when the
    // position does not fail.
    if (g_core.onSend) {
        g_core.onSend(sent);
    }
    if (fail) {
        return -EIO;
    }
    return g_core.sendResult ? g_core.sendResult(sent) : 0;
}

} // extern "C"

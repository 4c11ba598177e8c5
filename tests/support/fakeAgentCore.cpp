/*
 * Answers the agent core calls of the module under test from a state that tests script and
 * inspect. A service first checks for Count mode and, if it is on, leaves the call to the counting
 * services or does nothing. Otherwise it takes the mutex, passes through Enter, which numbers the
 * call and may fail it, and then answers from g_core. Record mode also keeps call names, texts and
 * requests, while NoStrings formats log texts and drops them. Reset starts a new state and chooses
 * the mode.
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

AgentCore g_core;
Mode g_mode = Mode::Record;
// Recursive because scripted callbacks such as OnSend run with the lock held, and one that calls a
// service again on the same thread would otherwise deadlock.
std::recursive_mutex g_mutex; // the module may be called from several threads

// The services ask this before they take the lock, so the mode may change through Reset only while
// no other thread is inside a service.
bool Counting()
{
    return g_mode == Mode::Count;
}

bool Records()
{
    return g_mode == Mode::Record;
}

// A line or trail record in NoStrings mode: formatted (the arguments are read
// as the format says) into a buffer that is dropped.
__attribute__((format(printf, 1, 0))) void FormatAndDrop(const char *Format, va_list Args)
{
    // Text beyond 1023 characters is cut, but vsnprintf still works through the whole format to
    // compute the full length.
    char line[1024];
    (void)vsnprintf(line, sizeof line, Format, Args);
}

__attribute__((format(printf, 1, 0))) std::string Vformat(const char *Format, va_list Args)
{
    va_list copy;
    // The measuring pass uses up the argument list it is given, so it gets a copy and Args stays
    // fresh for the second pass.
    va_copy(copy, Args);
    int len = vsnprintf(nullptr, 0, Format, copy);
    va_end(copy);
    if (len < 0) {
        return "<bad format>";
    }
    // One byte more than the text for vsnprintf's terminator, cut off again below: "abc" is
    // written into 4 characters and resized to 3.
    std::string out(static_cast<size_t>(len) + 1, '\0');
    (void)vsnprintf(out.data(), out.size(), Format, Args);
    out.resize(static_cast<size_t>(len));
    return out;
}

// Records the call and tells whether it is the one scripted to fail.
bool Enter(const char *Name)
{
    // CallCount runs on from Reset, but in Record mode the position is the index in Calls. If a
    // test clears Calls after five calls, the next call has position 0, so FailCallAt = 0 fails it
    // and 5 would mean the sixth call from there. A negative FailCallAt fails nothing.
    long position = g_core.CallCount++;
    if (Records()) {
        g_core.Calls.emplace_back(Name);
        position = static_cast<long>(g_core.Calls.size()) - 1; // a test may have cleared Calls
    }
    return g_core.FailCallAt >= 0 && position == g_core.FailCallAt;
}

// The same for a service whose failure the module only tolerates.
bool EnterTolerated(const char *Name)
{
    // Enter comes first so that the call is numbered and recorded even when tolerated failures are
    // switched off; the positions of later calls do not depend on that switch.
    return Enter(Name) && g_core.FailToleratedCalls;
}

__attribute__((format(printf, 3, 4))) void LogFunction(const char *Tag, uint32_t Level, const char *Format, ...)
{
    va_list args;
    va_start(args, Format);
    if (!Records()) {
        FormatAndDrop(Format, args);
        va_end(args);
        return;
    }
    LogLine line{Tag != nullptr ? Tag : "", Level, Format, Vformat(Format, args)};
    va_end(args);
    g_core.Lines.push_back(std::move(line));
}

const char *LevelName(uint32_t Level)
{
    switch (Level) {
    case QX_LOG_LEVEL_ERROR: return "ERR";
    case QX_LOG_LEVEL_WARNING: return "WARN";
    case QX_LOG_LEVEL_NOTICE: return "NOTICE";
    case QX_LOG_LEVEL_INFO: return "INFO";
    default: return "?";
    }
}

QX_LOG_IMPL_ITEM g_item;
// Reset does not turn this back, so a descriptor left over from an earlier test cannot name a fake
// file of the current one.
int g_fakeFdNext = 1000;
// An open fake file. It holds its own copy of the contents and its own position, so two opens of
// one path read independently and later changes to Files do not reach it.
struct FakeFile {
    std::string Path;
    std::string Contents;
    size_t Pos = 0;
};
std::map<int, FakeFile> g_fakeFds;

} // namespace

AgentCore &Core()
{
    return g_core;
}

// Blocks still in Live are freed before g_core is replaced, since the new state no longer knows
// them. The module must not use or free a block from before a Reset. Blocks handed out in Count
// mode are not in Live and are not freed here.
void Reset(Mode NewMode)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    for (void *block : g_core.Live) {
        free(block);
    }
    g_core = AgentCore{};
    g_fakeFds.clear();
    g_mode = NewMode;
}

std::vector<std::string> LineTexts()
{
    std::vector<std::string> out;
    for (const auto &line : g_core.Lines) {
        out.push_back(line.Text);
    }
    return out;
}

std::vector<std::string> SentXml()
{
    std::vector<std::string> out;
    for (const auto &sent : g_core.Sent) {
        out.push_back(sent.Xml);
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
    if (fake::Counting()) {
        return lean::MemZeroAlloc(Size);
    }
    Guard lock(g_mutex);
    bool fail = fake::Enter("QX_AgentMemZeroAlloc");
    // The size is noted even for a request that is about to fail, whereas Allocs and Live cover
    // only blocks handed out.
    g_core.AllocSizes.push_back(Size);
    if (fail || (g_core.AllocFails && g_core.AllocFails(Size))) {
        return nullptr;
    }
    void *block = calloc(1, Size);
    g_core.Allocs++;
    g_core.Live.insert(block);
    return block;
}

void QX_AgentMemFree(void *Block)
{
    if (fake::Counting()) {
        lean::MemFree(Block);
        return;
    }
    Guard lock(g_mutex);
    // The result is ignored because a free cannot report failure, yet the call still takes up a
    // position for FailCallAt.
    fake::Enter("QX_AgentMemFree");
    // Live decides ownership: the block is removed before it is freed, so a second free of the
    // same pointer finds nothing and is only counted.
    if (g_core.Live.erase(Block) == 0) {
        g_core.DoubleFrees++; // never handed out, or freed before: do not touch it
        return;
    }
    g_core.Frees++;
    free(Block);
}

size_t QX_SNPrintf(char *Buf, size_t Size, const char *Format, ...)
{
    va_list args;
    va_start(args, Format);
    if (fake::Counting()) {
        size_t len = lean::VSNPrintf(Buf, Size, Format, args);
        va_end(args);
        return len;
    }
    Guard lock(g_mutex);
    bool fail = fake::Enter("QX_SNPrintf");
    // Returns the length the whole text needs, so a result of Size or more means it was cut: ten
    // characters into Size 8 leave seven in Buf and return 10.
    int len = vsnprintf(Buf, Size, Format, args);
    va_end(args);
    if (fail) {
        return Size; // reads as overflow
    }
    return len < 0 ? Size : static_cast<size_t>(len);
}

size_t QX_SafeStrCopy(char *Dst, size_t DstSize, const char *Src)
{
    if (fake::Counting()) {
        return lean::SafeStrCopy(Dst, DstSize, Src);
    }
    Guard lock(g_mutex);
    bool fail = fake::Enter("QX_SafeStrCopy");
    size_t len = strlen(Src);
    if (fail) {
        // A scripted failure poses as a source that just does not fit and takes the same path as a
        // real one.
        len = DstSize;
    }
    // Copies all or nothing. "abcd" needs 5 bytes with its terminator; with DstSize 4 the result
    // is 4 and Dst becomes empty.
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
    if (fake::Counting()) {
        return lean::SafeStrCmp(S1, S2, Bound);
    }
    Guard lock(g_mutex);
    fake::Enter("QX_SafeStrCmp");
    return strncmp(S1, S2, Bound);
}

QX_ERR_T QX_Open(QX_FILE *Fd, const char *Path, int Flags, unsigned int Mode)
{
    if (fake::Counting()) {
        return lean::Open(Fd, Path, Flags, Mode);
    }
    Guard lock(g_mutex);
    bool fail = fake::Enter("QX_Open");
    if (fake::Records()) {
        g_core.Opened.emplace_back(Path);
    }
    auto scripted = g_core.OpenFails.find(Path);
    // Failures are tried from the most specific: the scripted call position, then OpenFails for
    // the path, then the fake Files. A path in both OpenFails and Files therefore fails. The real
    // file system is reached only with PassThroughFiles.
    if (fail) {
        return -EACCES;
    }
    if (scripted != g_core.OpenFails.end()) {
        return scripted->second;
    }
    auto file = g_core.Files.find(Path);
    if (file != g_core.Files.end()) {
        int fd = fake::g_fakeFdNext++;
        fake::g_fakeFds[fd] = {Path, file->second, 0};
        *Fd = fd;
        g_core.OpenFds.insert(fd);
        return 0;
    }
    if (!g_core.PassThroughFiles) {
        return -ENOENT;
    }
    int fd = open(Path, Flags | O_CLOEXEC, Mode);
    if (fd < 0) {
        return -errno;
    }
    *Fd = fd;
    g_core.OpenFds.insert(fd);
    return 0;
}

QX_LEN_ERR_T QX_Read(QX_FILE Fd, void *Buf, size_t Count)
{
    if (fake::Counting()) {
        return lean::Read(Fd, Buf, Count);
    }
    Guard lock(g_mutex);
    bool fail = fake::Enter("QX_Read");
    if (fail) {
        return -EIO;
    }
    auto fakeFd = fake::g_fakeFds.find(Fd);
    if (fakeFd != fake::g_fakeFds.end()) {
        // ReadFails is looked up by the path given to open and applies to fake files only; a
        // passed-through descriptor goes straight to read.
        auto scripted = g_core.ReadFails.find(fakeFd->second.Path);
        if (scripted != g_core.ReadFails.end()) {
            return scripted->second;
        }
        fake::FakeFile &file = fakeFd->second;
        // Pos never passes the size, so the subtraction cannot wrap. Ten bytes read with Count 4
        // come as 4, 4, 2 and then 0, the end of the file.
        size_t n = std::min(Count, file.Contents.size() - file.Pos);
        memcpy(Buf, file.Contents.data() + file.Pos, n);
        file.Pos += n;
        return static_cast<QX_LEN_ERR_T>(n);
    }
    ssize_t n = read(Fd, Buf, Count);
    return n < 0 ? -errno : static_cast<QX_LEN_ERR_T>(n);
}

QX_ERR_T QX_Close(QX_FILE Fd)
{
    if (fake::Counting()) {
        return lean::Close(Fd);
    }
    Guard lock(g_mutex);
    bool fail = fake::EnterTolerated("QX_Close");
    // The descriptor is given up even when a failure is scripted; only the result changes, so
    // OpenFds keeps just what the module has not tried to close.
    g_core.Closed.push_back(Fd);
    g_core.OpenFds.erase(Fd);
    if (fake::g_fakeFds.erase(Fd) != 0) {
        return fail ? -EIO : 0;
    }
    int closed = close(Fd) == 0 ? 0 : -errno;
    return fail ? -EIO : closed;
}

QX_ERR_T QX_KillPid(pid_t Pid)
{
    if (fake::Counting()) {
        return lean::KillPid(Pid);
    }
    Guard lock(g_mutex);
    bool fail = fake::Enter("QX_KillPid");
    // No signal is sent. The pid is noted before the failure check, so refused attempts show up in
    // Killed too.
    g_core.Killed.push_back(Pid);
    if (fail) {
        return -EPERM;
    }
    return g_core.KillResult ? g_core.KillResult(Pid) : 0;
}

int QX_RTCExecCmd(const char *CmdLine, char *OutBuf, size_t OutSize)
{
    if (fake::Counting()) {
        return lean::ExecCmd(CmdLine, OutBuf, OutSize);
    }
    Guard lock(g_mutex);
    bool fail = fake::Enter("QX_RTCExecCmd");
    if (fake::Records()) {
        g_core.Commands.emplace_back(CmdLine);
    }
    // Without an ExecResult a command ends as a scripted failure does, with 0 and errno ENOENT.
    if (fail || !g_core.ExecResult) {
        errno = ENOENT;
        return 0;
    }
    return g_core.ExecResult(CmdLine, OutBuf, OutSize);
}

int QX_ThreadGetName(char *Buf, size_t Size)
{
    if (fake::Counting()) {
        return lean::ThreadGetName(Buf, Size);
    }
    Guard lock(g_mutex);
    bool fail = fake::EnterTolerated("QX_ThreadGetName");
    if (fail || !g_core.ThreadNameFound) {
        return -1;
    }
    (void)snprintf(Buf, Size, "%s", g_core.ThreadName.c_str());
    return 0;
}

int QX_LogTest(uint32_t ModuleId, uint32_t Level, uint32_t Direct, const char *FuncName)
{
    if (fake::Counting()) {
        return lean::LogTest(ModuleId, Level, Direct, FuncName);
    }
    Guard lock(g_mutex);
    // A tolerated failure suppresses the line; without a LogTest script the answer is 1 for every
    // level.
    if (fake::EnterTolerated("QX_LogTest")) {
        return 0;
    }
    return g_core.LogTest ? g_core.LogTest(ModuleId, Level, Direct, FuncName) : 1;
}

const QX_LOG_IMPL_ITEM *QX_LogGetImplItem(uint32_t ModuleId)
{
    if (fake::Counting()) {
        return lean::LogGetImplItem(ModuleId);
    }
    Guard lock(g_mutex);
    bool fail = fake::EnterTolerated("QX_LogGetImplItem");
    (void)ModuleId;
    // The one shared item is filled anew at each call, so a caller that keeps the pointer sees
    // later changes. A tolerated failure leaves both function pointers null.
    fake::g_item.LogFn = g_core.HasLogFn && !fail ? fake::LogFunction : nullptr;
    fake::g_item.Reserved = nullptr;
    fake::g_item.LevelName = g_core.HasLevelName && !fail ? fake::LevelName : nullptr;
    return &fake::g_item;
}

const char *QX_AgentLogGetTag(void)
{
    if (fake::Counting()) {
        return lean::LogGetTag();
    }
    Guard lock(g_mutex);
    fake::Enter("QX_AgentLogGetTag");
    return "qxagent";
}

const char *QX_LogGetModuleName(uint32_t ModuleId)
{
    if (fake::Counting()) {
        return lean::LogGetModuleName(ModuleId);
    }
    Guard lock(g_mutex);
    fake::Enter("QX_LogGetModuleName");
    return ModuleId == 62 ? "LTE" : "UNKNOWN";
}

__attribute__((format(printf, 1, 2))) int QX_FlexLogSetFormatData(const char *Format, ...)
{
    if (fake::Counting()) {
        return 0; // the trail is not kept
    }
    Guard lock(g_mutex);
    bool fail = fake::EnterTolerated("QX_FlexLogSetFormatData");
    va_list args;
    va_start(args, Format);
    // The arguments are formatted before a refusal is considered, in either mode. A scripted
    // failure gives -1 and takes precedence over FlexRefuse; refused text is not kept.
    if (!fake::Records()) {
        fake::FormatAndDrop(Format, args);
        va_end(args);
        return fail ? -1 : g_core.FlexRefuse;
    }
    std::string text = fake::Vformat(Format, args);
    va_end(args);
    if (fail) {
        return -1;
    }
    if (g_core.FlexRefuse != 0) {
        return g_core.FlexRefuse;
    }
    g_core.FlexRecords.push_back(text);
    g_core.FlexText += text;
    return 0;
}

const char *QX_FlexLogGetFormatBuff(void)
{
    if (fake::Counting()) {
        return lean::FlexLogGetFormatBuff();
    }
    Guard lock(g_mutex);
    fake::Enter("QX_FlexLogGetFormatBuff");
    // The pointer leads into FlexText and holds only until the next trail record or reset changes
    // that string.
    return g_core.FlexText.c_str();
}

void QX_FlexLogDataReset(void)
{
    if (fake::Counting()) {
        return;
    }
    Guard lock(g_mutex);
    fake::Enter("QX_FlexLogDataReset");
    // Only the running text is emptied; FlexRecords keeps the single records across resets for the
    // test to inspect.
    g_core.FlexText.clear();
    g_core.FlexResets++;
}

uint32_t QX_ComwareGetIfIndexByName(const char *IfName)
{
    if (fake::Counting()) {
        return lean::GetIfIndexByName(IfName);
    }
    Guard lock(g_mutex);
    bool fail = fake::Enter("QX_ComwareGetIfIndexByName");
    if (fake::Records()) {
        g_core.Lookups.emplace_back(IfName);
    }
    // Runs before the map is searched, so the callback can add or remove the very interface being
    // looked up. It also runs for a lookup scripted to fail, which then gives 0, the same as an
    // unknown name.
    if (g_core.OnLookup) {
        g_core.OnLookup(IfName);
    }
    if (fail) {
        return 0;
    }
    auto found = g_core.IfIndexes.find(IfName);
    return found == g_core.IfIndexes.end() ? 0 : found->second;
}

QX_ERR_T QX_ComwareNetconfSendRequestSyncXml(const char *XmlRequest, QX_COMWARE_NETCONF_OPT_E Operation,
                                             QX_COMWARE_NETCONF_EDIT_OPT_E EditOperation, uint32_t Flags)
{
    if (fake::Counting()) {
        return lean::SendRequest(XmlRequest, EditOperation);
    }
    Guard lock(g_mutex);
    bool fail = fake::Enter("QX_ComwareNetconfSendRequestSyncXml");
    // Outside Record mode the request carries an empty Xml, so OnSend and SendResult can there go
    // only by the operations and Flags.
    fake::SentRequest sent{fake::Records() ? XmlRequest : "", Operation, EditOperation, Flags};
    if (fake::Records()) {
        g_core.Sent.push_back(sent);
    }
    // The request is recorded and shown to OnSend before a scripted failure returns, so a failed
    // send is still visible to the test. SendResult is asked only when no failure is scripted.
    if (g_core.OnSend) {
        g_core.OnSend(sent);
    }
    if (fail) {
        return -EIO;
    }
    return g_core.SendResult ? g_core.SendResult(sent) : 0;
}

} // extern "C"

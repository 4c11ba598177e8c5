// The fake agent core of the programs that host the module without the real
// one (tests, fuzz targets, benchmarks): the program defines every QX_ service
// the module imports. Three modes, chosen by Reset:
//  - Record (the tests): records what the module asked of it and answers as
//    the test scripted;
//  - NoStrings (the fuzz targets): answers as scripted, records pids, open
//    files and blocks but copies no string (calls are only counted);
//  - Count (the benchmarks): each service does the least its contract allows
//    and only counts (fake::counting), so a benchmark measures the module and
//    not the bookkeeping around it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

extern "C" {
#include "quorvexComwareNetconf.h"
#include "quorvexErrno.h"
#include "quorvexIo.h"
#include "quorvexLogTemplate.h"
#include "quorvexPlatformIo.h"
}

namespace qx::lte::test::fake {

enum class Mode { Record, NoStrings, Count };

struct LogLine {
    std::string Tag;
    uint32_t Level = 0;
    std::string Format; // the format the module handed to the log function
    std::string Text;   // the line as printed
};

struct SentRequest {
    std::string Xml;
    QX_COMWARE_NETCONF_OPT_E Operation = QX_NETCONF_GET;
    QX_COMWARE_NETCONF_EDIT_OPT_E EditOperation = QX_NETCONF_EDIT_INVALID;
    uint32_t Flags = 0;
};

struct AgentCore {
    // Every service call in order, by name ("QX_Open", "QX_ComwareGetIfIndexByName", ...);
    // in NoStrings mode only CallCount grows.
    std::vector<std::string> Calls;
    long CallCount = 0;
    // When >= 0, the call with this position in Calls (in CallCount's count in
    // NoStrings mode) fails with the service's own failure (NULL, a negative
    // errno, 0 for a lookup).
    long FailCallAt = -1;
    // When set, FailCallAt also fails the services whose failure the module
    // only tolerates: QX_LogTest answers 0, QX_LogGetImplItem gives an item
    // without functions, QX_FlexLogSetFormatData refuses, QX_ThreadGetName
    // finds no name, QX_Close reports -EIO (the file is closed all the same).
    bool FailToleratedCalls = false;

    // Logging.
    std::vector<LogLine> Lines;
    std::function<int(uint32_t ModuleId, uint32_t Level, uint32_t Selector, const char *Func)> LogTest;
    bool HasLogFn = true;
    bool HasLevelName = true;
    int FlexRefuse = 0; // result of QX_FlexLogSetFormatData when nonzero
    std::vector<std::string> FlexRecords;
    std::string FlexText;
    int FlexResets = 0;
    bool ThreadNameFound = true;
    std::string ThreadName = "qxtest";

    // Memory.
    int Allocs = 0;
    int Frees = 0;
    std::vector<size_t> AllocSizes;
    std::set<void *> Live;
    std::set<void *> Freed;
    int DoubleFrees = 0;
    std::function<bool(size_t Size)> AllocFails;

    // Comware channel.
    std::map<std::string, uint32_t> IfIndexes;
    std::vector<std::string> Lookups;
    // Called before a lookup is answered; it may change IfIndexes, e.g. to make
    // an interface vanish or appear between two lookups of one sequence.
    std::function<void(const std::string &IfName)> OnLookup;
    std::vector<SentRequest> Sent;
    std::function<QX_ERR_T(const SentRequest &)> SendResult; // default: 0
    std::function<void(const SentRequest &)> OnSend;

    // Files: a path in Files is served from memory; any other path is opened
    // for real when PassThroughFiles is set, else refused with -ENOENT.
    std::map<std::string, std::string> Files;
    std::map<std::string, QX_ERR_T> OpenFails;
    std::map<std::string, QX_LEN_ERR_T> ReadFails;
    bool PassThroughFiles = false;
    std::vector<std::string> Opened;
    std::vector<QX_FILE> Closed;
    std::set<QX_FILE> OpenFds;

    // Processes and commands.
    std::vector<pid_t> Killed;
    std::function<QX_ERR_T(pid_t)> KillResult; // default: 0
    std::vector<std::string> Commands;
    std::function<int(const char *CmdLine, char *Out, size_t Size)> ExecResult; // default: fails, ENOENT
};

AgentCore &Core();
// Forgets everything scripted and recorded (blocks still live are freed) and
// sets the mode; every test starts with it.
void Reset(Mode NewMode = Mode::Record);

// Helpers for tests.
std::vector<std::string> LineTexts();
std::vector<std::string> SentXml();

namespace counting {

// Interface indexes the router answers with.
constexpr uint32_t kChannelIndex = 5;
constexpr uint32_t kCellularIndex = 7;

enum class RouterState {
    Initialized,   // both interfaces exist
    ChannelMissing // only the cellular one; a create request makes the channel
};

struct Counters {
    uint64_t Sent = 0;        // requests handed to the channel
    uint64_t SentBytes = 0;   // their characters
    uint64_t Lookups = 0;     // interface-index lookups
    uint64_t AgentAllocs = 0; // blocks taken with QX_AgentMemZeroAlloc
    uint64_t AgentAllocBytes = 0;
    uint64_t LinesPrinted = 0; // lines handed to the log function
};

void SetRouter(RouterState State);
// Lines at or above Threshold are printed (to a function that discards them):
// 0 prints all, 5 none. The agent's default is 2 (notice).
void SetLogThreshold(uint32_t Threshold);
Counters &Count();
void ResetCount();

} // namespace counting
} // namespace qx::lte::test::fake

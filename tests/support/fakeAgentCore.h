// The fake agent core of the programs that host the module without the real
// one (tests, fuzz targets, benchmarks): the program defines every QX_ service
// the module imports. Three modes, chosen by reset:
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
    std::string tag;
    uint32_t level = 0;
    std::string format; // the format the module handed to the log function
    std::string text;   // the line as printed
};

struct SentRequest {
    std::string xml;
    QX_COMWARE_NETCONF_OPT_E operation = QX_NETCONF_GET;
    QX_COMWARE_NETCONF_EDIT_OPT_E editOperation = QX_NETCONF_EDIT_INVALID;
    uint32_t flags = 0;
};

struct AgentCore {
    // Every service call in order, by name ("QX_Open", "QX_ComwareGetIfIndexByName", ...);
    // in NoStrings mode only callCount grows.
    std::vector<std::string> calls;
    long callCount = 0;
    // When >= 0, the call with this position in calls (in callCount's count in
    // NoStrings mode) fails with the service's own failure (NULL, a negative
    // errno, 0 for a lookup).
    long failCallAt = -1;
    // When set, failCallAt also fails the services whose failure the module
    // only tolerates: QX_LogTest answers 0, QX_LogGetImplItem gives an item
    // without functions, QX_FlexLogSetFormatData refuses, QX_ThreadGetName
    // finds no name, QX_Close reports -EIO (the file is closed all the same).
    bool failToleratedCalls = false;

    // Logging.
    std::vector<LogLine> lines;
    std::function<int(uint32_t moduleId, uint32_t level, uint32_t selector, const char *func)> logTest;
    bool hasLogFn = true;
    bool hasLevelName = true;
    int flexRefuse = 0; // result of QX_FlexLogSetFormatData when nonzero
    std::vector<std::string> flexRecords;
    std::string flexText;
    int flexResets = 0;
    bool threadNameFound = true;
    std::string threadName = "qxtest";

    // Memory.
    int allocs = 0;
    int frees = 0;
    std::vector<size_t> allocSizes;
    std::set<void *> live;
    std::set<void *> freed;
    int doubleFrees = 0;
    std::function<bool(size_t size)> allocFails;

    // Comware channel.
    std::map<std::string, uint32_t> ifIndexes;
    std::vector<std::string> lookups;
    // Called before a lookup is answered; it may change ifIndexes, e.g. to make
    // an interface vanish or appear between two lookups of one sequence.
    std::function<void(const std::string &ifName)> onLookup;
    std::vector<SentRequest> sent;
    std::function<QX_ERR_T(const SentRequest &)> sendResult; // default: 0
    std::function<void(const SentRequest &)> onSend;

    // Files: a path in files is served from memory; any other path is opened
    // for real when passThroughFiles is set, else refused with -ENOENT.
    std::map<std::string, std::string> files;
    std::map<std::string, QX_ERR_T> openFails;
    std::map<std::string, QX_LEN_ERR_T> readFails;
    bool passThroughFiles = false;
    std::vector<std::string> opened;
    std::vector<QX_FILE> closed;
    std::set<QX_FILE> openFds;

    // Processes and commands.
    std::vector<pid_t> killed;
    std::function<QX_ERR_T(pid_t)> killResult; // default: 0
    std::vector<std::string> commands;
    std::function<int(const char *cmdLine, char *out, size_t size)> execResult; // default: fails, ENOENT
};

AgentCore &core();
// Forgets everything scripted and recorded (blocks still live are freed) and
// sets the mode; every test starts with it.
void reset(Mode newMode = Mode::Record);

// Helpers for tests.
std::vector<std::string> lineTexts();
std::vector<std::string> sentXml();

namespace counting {

// Interface indexes the router answers with.
constexpr uint32_t kChannelIndex = 5;
constexpr uint32_t kCellularIndex = 7;

enum class RouterState {
    Initialized,   // both interfaces exist
    ChannelMissing // only the cellular one; a create request makes the channel
};

struct Counters {
    uint64_t sent = 0;        // requests handed to the channel
    uint64_t sentBytes = 0;   // their characters
    uint64_t lookups = 0;     // interface-index lookups
    uint64_t agentAllocs = 0; // blocks taken with QX_AgentMemZeroAlloc
    uint64_t agentAllocBytes = 0;
    uint64_t linesPrinted = 0; // lines handed to the log function
};

void setRouter(RouterState state);
// Lines at or above threshold are printed (to a function that discards them):
// 0 prints all, 5 none. The agent's default is 2 (notice).
void setLogThreshold(uint32_t threshold);
Counters &count();
void resetCount();

} // namespace counting
} // namespace qx::lte::test::fake

// A scriptable agent core for the module's tests: the test program defines
// every QX_ service the module imports, records what the module asked of it,
// and answers as the test scripted. Reset it at the start of every test.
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

namespace fake {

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
    // Every service call in order, by name ("QX_Open", "QX_ComwareGetIfIndexByName", ...).
    std::vector<std::string> Calls;
    // When >= 0, the call with this position in Calls fails with the service's
    // own failure (NULL, a negative errno, 0 for a lookup).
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
void Reset();

// Helpers for tests.
std::vector<std::string> LineTexts();
std::vector<std::string> SentXml();

} // namespace fake

// The log statements and requests a test expects of the module's Comware
// service path: each statement as level, issuing operation and message, each
// request as its name and the edit operation it goes out with. Every message
// text the tests look for is written here once.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

extern "C" {
#include "quorvexComwareNetconf.h"
#include "quorvexErrno.h"
#include "quorvexLogTemplate.h"
}

namespace qx::lte::test {

// Operations that issue statements, as their prefix names them.
inline constexpr char kStop[] = "_QXCtrl_LteH3CSinglePdnStop";
inline constexpr char kStart[] = "_QXCtrl_LteH3CSinglePdnStart";
inline constexpr char kInit[] = "_QXCtrl_LteH3CCellularInit";
inline constexpr char kCallback[] = "QXCtrl_LTEH3CMonitorCallBack";
inline constexpr char kEnable[] = "_QXCtrl_LteH3CSinglePdnEnable";
inline constexpr char kCheckIsTM22[] = "QXCtrl_LteModuleCheckIsTM22";
inline constexpr char kGetGobiNetMode[] = "QXCtrl_LteGetGobiNetMode";

struct Statement {
    uint32_t Level = 0;
    std::string Function;
    std::string Message;
    bool operator==(const Statement &Other) const
    {
        return Level == Other.Level && Function == Other.Function && Message == Other.Message;
    }
};
void PrintTo(const Statement &Value, std::ostream *Out);

// The build-and-send step's statements, in the sender's name.
Statement Done(const char *Sender, const char *Request);
Statement SendError(const char *Sender, QX_ERR_T Ret);
Statement Overflow(const char *Sender);
Statement AllocFailed(const char *Sender);

// Missing interfaces.
Statement StopNoChannel();
Statement StartNoChannel();
Statement InitNoCellular();
Statement InitNoChannel();
Statement NotInitialized();

// The monitor callback.
Statement InitByEvent();
Statement InitDoneByEvent();

// Detection.
Statement LsusbFailed(const std::string &Output, int Errno);
Statement GobiNetMultiPdn();
Statement GobiNetSinglePdn();

// Reads one printed line, "<" level and module ">" thread tag "[" operation
// ":" line "] " message, into Out. False when the line has no such prefix.
bool ParseStatement(uint32_t Level, const std::string &Line, Statement *Out);
// A flex-log dump, printed after an error statement, is not a statement.
bool IsFlexLogDump(const Statement &Value);

// What the monitor callback logs for a series whose first requests went
// through: its opening line, the series' stop finding no channel interface,
// the done line of each request in Requests.
std::vector<Statement> SeriesStatements(const std::vector<const char *> &Requests);
// The callback's stop and start that went through, and its closing line.
std::vector<Statement> RestartStatements();
std::vector<Statement> Plus(std::vector<Statement> First, const std::vector<Statement> &Second);

struct Send {
    std::string Request;
    QX_COMWARE_NETCONF_EDIT_OPT_E EditOperation = QX_NETCONF_EDIT_INVALID;
    bool operator==(const Send &Other) const
    {
        return Request == Other.Request && EditOperation == Other.EditOperation;
    }
};
void PrintTo(const Send &Value, std::ostream *Out);

// The named requests, each with the edit operation its sender must pass.
std::vector<Send> Sends(const std::vector<const char *> &Requests);

// A whole initialization series (the five requests in order), and the stop
// and start pairs that follow it.
std::vector<const char *> InitSeries();
std::vector<const char *> Concat(const std::vector<std::vector<const char *>> &Parts);

} // namespace qx::lte::test

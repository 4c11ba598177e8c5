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
    uint32_t level = 0;
    std::string function;
    std::string message;
    bool operator==(const Statement &other) const
    {
        return level == other.level && function == other.function && message == other.message;
    }
};
void PrintTo(const Statement &value, std::ostream *out);

// The build-and-send step's statements, in the sender's name.
Statement done(const char *sender, const char *request);
Statement sendError(const char *sender, QX_ERR_T ret);
Statement overflow(const char *sender);
Statement allocFailed(const char *sender);

// Missing interfaces.
Statement stopNoChannel();
Statement startNoChannel();
Statement initNoCellular();
Statement initNoChannel();
Statement notInitialized();

// The monitor callback.
Statement initByEvent();
Statement initDoneByEvent();

// Detection.
Statement lsusbFailed(const std::string &output, int errorNumber);
Statement gobiNetMultiPdn();
Statement gobiNetSinglePdn();

// Reads one printed line, "<" level and module ">" thread tag "[" operation
// ":" line "] " message, into out. False when the line has no such prefix.
bool parseStatement(uint32_t level, const std::string &line, Statement *out);
// A flex-log dump, printed after an error statement, is not a statement.
bool isFlexLogDump(const Statement &value);

// What the monitor callback logs for a series whose first requests went
// through: its opening line, the series' stop finding no channel interface,
// the done line of each request in requests.
std::vector<Statement> seriesStatements(const std::vector<const char *> &requests);
// The callback's stop and start that went through, and its closing line.
std::vector<Statement> restartStatements();
std::vector<Statement> plus(std::vector<Statement> first, const std::vector<Statement> &second);

struct Send {
    std::string request;
    QX_COMWARE_NETCONF_EDIT_OPT_E editOperation = QX_NETCONF_EDIT_INVALID;
    bool operator==(const Send &other) const
    {
        return request == other.request && editOperation == other.editOperation;
    }
};
void PrintTo(const Send &value, std::ostream *out);

// The named requests, each with the edit operation its sender must pass.
std::vector<Send> expectedSends(const std::vector<const char *> &requests);

// A whole initialization series (the five requests in order), and the stop
// and start pairs that follow it.
std::vector<const char *> initSeries();
std::vector<const char *> concat(const std::vector<std::vector<const char *>> &parts);

} // namespace qx::lte::test

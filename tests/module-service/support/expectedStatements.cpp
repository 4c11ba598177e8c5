/*
 * Builds the log statements and request lists that tests compare with what the module did, and
 * reads printed log lines back into the same form. Small factories each give one statement, and
 * the list builders join them in the order the module is expected to issue them. Comparison is
 * exact on level, function and message, the closing newline included, so a changed module text
 * must be changed here too. ParseStatement and IsFlexLogDump serve the reading side, and the
 * PrintTo overloads make failed comparisons readable.
 */
#include "expectedStatements.h"

#include <regex>

#include "requestCatalogue.h"

namespace qx::lte::test {
namespace {

const char *LevelName(uint32_t Level)
{
    switch (Level) {
    case QX_LOG_LEVEL_ERROR: return "error";
    case QX_LOG_LEVEL_WARNING: return "warning";
    case QX_LOG_LEVEL_NOTICE: return "notice";
    case QX_LOG_LEVEL_INFO: return "info";
    default: return "level?";
    }
}

// The default also covers QX_NETCONF_EDIT_INVALID, the value a Send starts with.
const char *EditName(QX_COMWARE_NETCONF_EDIT_OPT_E Edit)
{
    switch (Edit) {
    case QX_NETCONF_EDIT_MERGE: return "merge";
    case QX_NETCONF_EDIT_REPLACE: return "replace";
    case QX_NETCONF_EDIT_CREATE: return "create";
    case QX_NETCONF_EDIT_DELETE: return "delete";
    case QX_NETCONF_EDIT_REMOVE: return "remove";
    default: return "invalid";
    }
}

} // namespace

// GoogleTest finds this overload by the argument's namespace, so it must stay in the namespace of
// Statement. Only a newline at the very end is shown as \n; one inside the message is printed as
// it is.
void PrintTo(const Statement &Value, std::ostream *Out)
{
    std::string message = Value.Message;
    if (!message.empty() && message.back() == '\n') {
        message.replace(message.size() - 1, 1, "\\n");
    }
    *Out << LevelName(Value.Level) << " [" << Value.Function << "] \"" << message << "\"";
}

Statement Done(const char *Sender, const char *Request)
{
    return {QX_LOG_LEVEL_INFO, Sender, std::string("Netconf API of ") + Request + " done\n"};
}

// The number is printed in decimal with its sign: -5 gives "ret:-5.".
Statement SendError(const char *Sender, QX_ERR_T Ret)
{
    return {QX_LOG_LEVEL_ERROR, Sender, "Send Xml Request error, ret:" + std::to_string(Ret) + ".\n"};
}

Statement Overflow(const char *Sender)
{
    return {QX_LOG_LEVEL_ERROR, Sender, "xmlRequest is overflow\n"};
}

Statement AllocFailed(const char *Sender)
{
    return {QX_LOG_LEVEL_ERROR, Sender, "memory alloc failed\n"};
}

// Only a warning, since a stop that finds no channel counts as done. The start reports the same
// condition as an error.
Statement StopNoChannel()
{
    return {QX_LOG_LEVEL_WARNING, kStop, std::string("Get ifIndex(") + kChannelIfName + ") failed\n"};
}

Statement StartNoChannel()
{
    return {QX_LOG_LEVEL_ERROR, kStart, "LTE H3C channel interface not exist\n"};
}

Statement InitNoCellular()
{
    // A lower-case i, unlike the stop's statement.
    return {QX_LOG_LEVEL_WARNING, kInit, std::string("Get ifindex(") + kCellularIfName + ") failed\n"};
}

Statement InitNoChannel()
{
    return {QX_LOG_LEVEL_ERROR, kInit, "Lte channel interface is not exist\n"};
}

Statement NotInitialized()
{
    return {QX_LOG_LEVEL_INFO, kEnable, "Cellular and channel not initialized\n"};
}

Statement InitByEvent()
{
    return {QX_LOG_LEVEL_INFO, kCallback, "Cellular and channel init by event\n"};
}

Statement InitDoneByEvent()
{
    return {QX_LOG_LEVEL_INFO, kCallback, "Cellular and channel init done by event\n"};
}

// Output is inserted unchanged, so a newline that lsusb printed stays in the middle of the
// expected message.
Statement LsusbFailed(const std::string &Output, int Errno)
{
    return {QX_LOG_LEVEL_ERROR, kCheckIsTM22,
            "get lsusb failed, lsusb:" + Output + ", errno:" + std::to_string(Errno) + "\n"};
}

Statement GobiNetMultiPdn()
{
    return {QX_LOG_LEVEL_NOTICE, kGetGobiNetMode, "GobiNet driver is multi pdn mode\n"};
}

Statement GobiNetSinglePdn()
{
    return {QX_LOG_LEVEL_NOTICE, kGetGobiNetMode, "GobiNet driver is single pdn mode\n"};
}

bool ParseStatement(uint32_t Level, const std::string &Line, Statement *Out)
{
    // Matches the level tag, an optional thread tag, then function and line number.
    // "<x>[7][_Foo:42] text" gives function _Foo and message "text"; the 42 is matched but
    // dropped. [\s\S] is used because a dot would stop at the newline that ends most messages.
    // Static, so the pattern is compiled once.
    static const std::regex kLine(R"(^<[^>]*>(?:\[[^\]]*\])?\[([A-Za-z0-9_]+):([0-9]+)\] ([\s\S]*)$)");
    std::smatch match;
    // On a mismatch Out keeps its old content.
    if (!std::regex_match(Line, match, kLine)) {
        return false;
    }
    *Out = {Level, match[1].str(), match[3].str()};
    return true;
}

bool IsFlexLogDump(const Statement &Value)
{
    // With start position 0, rfind can only match at the beginning, so a message that mentions the
    // words later is still a statement.
    return Value.Message.rfind("dump flexlog:\n", 0) == 0;
}

// Leaves out the closing line, so a caller can append a failure or the restart statements with
// Plus.
std::vector<Statement> SeriesStatements(const std::vector<const char *> &Requests)
{
    std::vector<Statement> statements = {InitByEvent(), StopNoChannel()};
    for (const char *request : Requests) {
        statements.push_back(Done(kInit, request));
    }
    return statements;
}

std::vector<Statement> RestartStatements()
{
    return {Done(kStop, kChannelDown), Done(kStart, kChannelUp), Done(kStart, kChannelEdit), InitDoneByEvent()};
}

// First is taken by value and grows as a copy, so the caller's list is unchanged.
std::vector<Statement> Plus(std::vector<Statement> First, const std::vector<Statement> &Second)
{
    First.insert(First.end(), Second.begin(), Second.end());
    return First;
}

void PrintTo(const Send &Value, std::ostream *Out)
{
    *Out << Value.Request << " (" << EditName(Value.EditOperation) << ")";
}

// The edit operation comes from the request catalogue, so a test lists names only and a send with
// the wrong operation still fails the comparison.
std::vector<Send> Sends(const std::vector<const char *> &Requests)
{
    std::vector<Send> sends;
    sends.reserve(Requests.size());
    for (const char *name : Requests) {
        sends.push_back({name, Request(name).EditOperation});
    }
    return sends;
}

std::vector<const char *> InitSeries()
{
    return {kCellularDel, kCellularInit, kDdrInit, kChannelInit, kSecurityInit};
}

// Keeps order and duplicates; an empty part adds nothing.
std::vector<const char *> Concat(const std::vector<std::vector<const char *>> &Parts)
{
    std::vector<const char *> all;
    for (const auto &part : Parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

} // namespace qx::lte::test

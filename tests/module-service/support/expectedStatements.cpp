#include "expectedStatements.h"

#include <regex>

#include "requestCatalogue.h"

namespace qx::lte::test {
namespace {

const char *levelName(uint32_t level)
{
    switch (level) {
    case QX_LOG_LEVEL_ERROR: return "error";
    case QX_LOG_LEVEL_WARNING: return "warning";
    case QX_LOG_LEVEL_NOTICE: return "notice";
    case QX_LOG_LEVEL_INFO: return "info";
    default: return "level?";
    }
}

const char *editName(QX_COMWARE_NETCONF_EDIT_OPT_E edit)
{
    switch (edit) {
    case QX_NETCONF_EDIT_MERGE: return "merge";
    case QX_NETCONF_EDIT_REPLACE: return "replace";
    case QX_NETCONF_EDIT_CREATE: return "create";
    case QX_NETCONF_EDIT_DELETE: return "delete";
    case QX_NETCONF_EDIT_REMOVE: return "remove";
    default: return "invalid";
    }
}

} // namespace

void PrintTo(const Statement &value, std::ostream *out)
{
    std::string message = value.message;
    if (!message.empty() && message.back() == '\n') {
        message.replace(message.size() - 1, 1, "\\n");
    }
    *out << levelName(value.level) << " [" << value.function << "] \"" << message << "\"";
}

Statement done(const char *sender, const char *request)
{
    return {QX_LOG_LEVEL_INFO, sender, std::string("Netconf API of ") + request + " done\n"};
}

Statement sendError(const char *sender, QX_ERR_T ret)
{
    return {QX_LOG_LEVEL_ERROR, sender, "Send Xml Request error, ret:" + std::to_string(ret) + ".\n"};
}

Statement overflow(const char *sender)
{
    return {QX_LOG_LEVEL_ERROR, sender, "xmlRequest is overflow\n"};
}

Statement allocFailed(const char *sender)
{
    return {QX_LOG_LEVEL_ERROR, sender, "memory alloc failed\n"};
}

Statement stopNoChannel()
{
    return {QX_LOG_LEVEL_WARNING, kStop, std::string("Get ifIndex(") + kChannelIfName + ") failed\n"};
}

Statement startNoChannel()
{
    return {QX_LOG_LEVEL_ERROR, kStart, "LTE H3C channel interface not exist\n"};
}

Statement initNoCellular()
{
    // A lower-case i, unlike the stop's statement.
    return {QX_LOG_LEVEL_WARNING, kInit, std::string("Get ifindex(") + kCellularIfName + ") failed\n"};
}

Statement initNoChannel()
{
    return {QX_LOG_LEVEL_ERROR, kInit, "Lte channel interface is not exist\n"};
}

Statement notInitialized()
{
    return {QX_LOG_LEVEL_INFO, kEnable, "Cellular and channel not initialized\n"};
}

Statement initByEvent()
{
    return {QX_LOG_LEVEL_INFO, kCallback, "Cellular and channel init by event\n"};
}

Statement initDoneByEvent()
{
    return {QX_LOG_LEVEL_INFO, kCallback, "Cellular and channel init done by event\n"};
}

Statement lsusbFailed(const std::string &output, int errorNumber)
{
    return {QX_LOG_LEVEL_ERROR, kCheckIsTM22,
            "get lsusb failed, lsusb:" + output + ", errno:" + std::to_string(errorNumber) + "\n"};
}

Statement gobiNetMultiPdn()
{
    return {QX_LOG_LEVEL_NOTICE, kGetGobiNetMode, "GobiNet driver is multi pdn mode\n"};
}

Statement gobiNetSinglePdn()
{
    return {QX_LOG_LEVEL_NOTICE, kGetGobiNetMode, "GobiNet driver is single pdn mode\n"};
}

bool parseStatement(uint32_t level, const std::string &line, Statement *out)
{
    static const std::regex kLine(R"(^<[^>]*>(?:\[[^\]]*\])?\[([A-Za-z0-9_]+):([0-9]+)\] ([\s\S]*)$)");
    std::smatch match;
    if (!std::regex_match(line, match, kLine)) {
        return false;
    }
    *out = {level, match[1].str(), match[3].str()};
    return true;
}

bool isFlexLogDump(const Statement &value)
{
    return value.message.rfind("dump flexlog:\n", 0) == 0;
}

std::vector<Statement> seriesStatements(const std::vector<const char *> &requests)
{
    std::vector<Statement> statements = {initByEvent(), stopNoChannel()};
    for (const char *request : requests) {
        statements.push_back(done(kInit, request));
    }
    return statements;
}

std::vector<Statement> restartStatements()
{
    return {done(kStop, kChannelDown), done(kStart, kChannelUp), done(kStart, kChannelEdit), initDoneByEvent()};
}

std::vector<Statement> plus(std::vector<Statement> first, const std::vector<Statement> &second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

void PrintTo(const Send &value, std::ostream *out)
{
    *out << value.request << " (" << editName(value.editOperation) << ")";
}

std::vector<Send> expectedSends(const std::vector<const char *> &requests)
{
    std::vector<Send> sends;
    sends.reserve(requests.size());
    for (const char *name : requests) {
        sends.push_back({name, requestInfo(name).editOperation});
    }
    return sends;
}

std::vector<const char *> initSeries()
{
    return {kCellularDel, kCellularInit, kDdrInit, kChannelInit, kSecurityInit};
}

std::vector<const char *> concat(const std::vector<std::vector<const char *>> &parts)
{
    std::vector<const char *> all;
    for (const auto &part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

} // namespace qx::lte::test

#include "moduleTestSupport.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <regex>

namespace qx::lte::test {

const char kLinePrefixFormat[] = "<%s%s>%s[%s:%d] ";
const char kDumpLineFormat[] = "<%s%s>%s[%s:%d] dump flexlog:\n%s";
const char kLteModuleName[] = "LTE";

PrintedLine parseLine(const std::string &text)
{
    // The thread tag holds brackets of its own, so the operation is the last
    // "[name:number] " before the message; the message may span lines.
    static const std::regex kLine(R"(^<([^>]*)>(.*)\[([A-Za-z_][A-Za-z_0-9]*):(-?[0-9]+)\] ([\s\S]*)$)");
    PrintedLine out;
    std::smatch match;
    if (!std::regex_match(text, match, kLine)) {
        return out;
    }
    out.parsed = true;
    out.header = match[1];
    out.threadTag = match[2];
    out.function = match[3];
    out.line = std::stol(match[4]);
    out.message = match[5];
    return out;
}

bool isDumpLine(const fake::LogLine &line)
{
    return line.format == kDumpLineFormat;
}

bool operator==(const Statement &a, const Statement &b)
{
    return a.level == b.level && a.function == b.function && a.message == b.message;
}

std::ostream &operator<<(std::ostream &out, const Statement &s)
{
    return out << "{level " << s.level << ", " << s.function << ", \"" << s.message << "\"}";
}

std::vector<Statement> directStatements()
{
    std::vector<Statement> out;
    for (const fake::LogLine &line : fake::core().lines) {
        if (isDumpLine(line)) {
            continue;
        }
        PrintedLine parsed = parseLine(line.text);
        out.push_back({line.level, parsed.parsed ? parsed.function : "<unparsed: " + line.text + ">", parsed.message});
    }
    return out;
}

long callingThreadId()
{
    return static_cast<long>(syscall(SYS_gettid));
}

std::string callingThreadTag(const char *threadName)
{
    std::string tag = "[" + std::to_string(getpid()) + ":" + std::to_string(callingThreadId());
    if (threadName != nullptr) {
        tag += std::string(":") + threadName;
    }
    return tag + "]";
}

std::string textOfLength(size_t length)
{
    std::string text;
    for (size_t i = 0; i < length; i++) {
        text += static_cast<char>('a' + i % 26);
    }
    return text;
}

QXCTRL_LTE_CONF sentinelConf()
{
    QXCTRL_LTE_CONF conf;
    memset(&conf, 0x5A, sizeof(conf));
    conf.LteType = QXCTRL_LTE_TYPE_MULTI_PDN;
    return conf;
}

// Bytes on purpose, padding included: the sentinel is to show every byte an
// operation writes, and the records are only ever copied whole.
bool sameBytes(const QXCTRL_LTE_CONF &a, const QXCTRL_LTE_CONF &b)
{
    return memcmp(&a, &b, sizeof(a)) == 0; // NOLINT(bugprone-suspicious-memory-comparison)
}

QXCTRL_LTE_CONF singlePdn(BOOL enable, const std::string &apn)
{
    QXCTRL_LTE_CONF conf;
    memset(&conf, 0, sizeof(conf));
    conf.LteType = QXCTRL_LTE_TYPE_SINGLE_PDN;
    conf.SinglePdnConf.Enable = enable;
    memcpy(conf.SinglePdnConf.Apn, apn.c_str(), std::min(apn.size() + 1, sizeof(conf.SinglePdnConf.Apn)));
    return conf;
}

void setRawType(QXCTRL_LTE_CONF *conf, uint32_t type)
{
    static_assert(sizeof(conf->LteType) == sizeof(type), "the type tag is 32-bit");
    memcpy(&conf->LteType, &type, sizeof(type));
}

uint32_t rawType(const QXCTRL_LTE_CONF &conf)
{
    uint32_t type = 0;
    memcpy(&type, &conf.LteType, sizeof(type));
    return type;
}

void setRawEnable(QXCTRL_LTE_SINGLE_PDN_CONF *conf, uint32_t enable)
{
    static_assert(sizeof(conf->Enable) == sizeof(enable), "BOOL is 32-bit");
    memcpy(&conf->Enable, &enable, sizeof(enable));
}

uint32_t rawEnable(const QXCTRL_LTE_SINGLE_PDN_CONF &conf)
{
    uint32_t enable = 0;
    memcpy(&enable, &conf.Enable, sizeof(enable));
    return enable;
}

} // namespace qx::lte::test

/*
 * Turns the fake agent core's stored lines into comparable statements and builds configuration
 * records with known bytes. DirectStatements skips dump lines and runs the rest through ParseLine,
 * keeping what the Statement operators compare and print. The record helpers fill whole records
 * first and then set single fields, and the raw accessors copy 32-bit values with memcpy instead
 * of going through the enumeration types.
 */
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

PrintedLine ParseLine(const std::string &Text)
{
    // The thread tag holds brackets of its own, so the operation is the last
    // "[name:number] " before the message; the message may span lines.
    static const std::regex kLine(R"(^<([^>]*)>(.*)\[([A-Za-z_][A-Za-z_0-9]*):(-?[0-9]+)\] ([\s\S]*)$)");
    PrintedLine out;
    std::smatch match;
    if (!std::regex_match(Text, match, kLine)) {
        // No match leaves Parsed false and the other fields at their defaults, so callers must
        // check Parsed first.
        return out;
    }
    out.Parsed = true;
    out.Header = match[1];
    out.ThreadTag = match[2];
    out.Function = match[3];
    out.Line = std::stol(match[4]);
    out.Message = match[5];
    return out;
}

bool IsDumpLine(const fake::LogLine &Line)
{
    return Line.Format == kDumpLineFormat;
}

bool operator==(const Statement &A, const Statement &B)
{
    // A statement carries no source line number, so moving code in the module does not break a
    // comparison.
    return A.Level == B.Level && A.Function == B.Function && A.Message == B.Message;
}

std::ostream &operator<<(std::ostream &Out, const Statement &S)
{
    return Out << "{level " << S.Level << ", " << S.Function << ", \"" << S.Message << "\"}";
}

std::vector<Statement> DirectStatements()
{
    std::vector<Statement> out;
    for (const fake::LogLine &line : fake::Core().Lines) {
        if (IsDumpLine(line)) {
            continue;
        }
        PrintedLine parsed = ParseLine(line.Text);
        // An unparsed line stays in the list with its text as the function name, so it shows up in
        // a failed comparison instead of vanishing.
        out.push_back({line.Level, parsed.Parsed ? parsed.Function : "<unparsed: " + line.Text + ">", parsed.Message});
    }
    return out;
}

long CallingThreadId()
{
    return static_cast<long>(syscall(SYS_gettid));
}

std::string CallingThreadTag(const char *ThreadName)
{
    std::string tag = "[" + std::to_string(getpid()) + ":" + std::to_string(CallingThreadId());
    if (ThreadName != nullptr) {
        tag += std::string(":") + ThreadName;
    }
    return tag + "]";
}

std::string TextOfLength(size_t Length)
{
    std::string text;
    for (size_t i = 0; i < Length; i++) {
        text += static_cast<char>('a' + i % 26);
    }
    return text;
}

QXCTRL_LTE_CONF SentinelConf()
{
    QXCTRL_LTE_CONF conf;
    memset(&conf, 0x5A, sizeof(conf));
    // Set after the fill, which would overwrite it.
    conf.LteType = QXCTRL_LTE_TYPE_MULTI_PDN;
    return conf;
}

// Bytes on purpose, padding included: the sentinel is to show every byte an
// operation writes, and the records are only ever copied whole.
bool SameBytes(const QXCTRL_LTE_CONF &A, const QXCTRL_LTE_CONF &B)
{
    return memcmp(&A, &B, sizeof(A)) == 0; // NOLINT(bugprone-suspicious-memory-comparison)
}

QXCTRL_LTE_CONF SinglePdn(BOOL Enable, const std::string &Apn)
{
    QXCTRL_LTE_CONF conf;
    memset(&conf, 0, sizeof(conf));
    conf.LteType = QXCTRL_LTE_TYPE_SINGLE_PDN;
    conf.SinglePdnConf.Enable = Enable;
    // The extra byte copies the terminator: "ims" copies four bytes. A name as long as the field
    // or longer is cut to the field size and leaves no terminator in it.
    memcpy(conf.SinglePdnConf.Apn, Apn.c_str(), std::min(Apn.size() + 1, sizeof(conf.SinglePdnConf.Apn)));
    return conf;
}

void SetRawType(QXCTRL_LTE_CONF *Conf, uint32_t Type)
{
    static_assert(sizeof(Conf->LteType) == sizeof(Type), "the type tag is 32-bit");
    memcpy(&Conf->LteType, &Type, sizeof(Type));
}

uint32_t RawType(const QXCTRL_LTE_CONF &Conf)
{
    uint32_t type = 0;
    memcpy(&type, &Conf.LteType, sizeof(type));
    return type;
}

void SetRawEnable(QXCTRL_LTE_SINGLE_PDN_CONF *Conf, uint32_t Enable)
{
    static_assert(sizeof(Conf->Enable) == sizeof(Enable), "BOOL is 32-bit");
    memcpy(&Conf->Enable, &Enable, sizeof(Enable));
}

uint32_t RawEnable(const QXCTRL_LTE_SINGLE_PDN_CONF &Conf)
{
    uint32_t enable = 0;
    memcpy(&enable, &Conf.Enable, sizeof(enable));
    return enable;
}

} // namespace qx::lte::test

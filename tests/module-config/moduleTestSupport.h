// Shared helpers of the module's configuration tests: the router's error
// numbers, a reader for the lines the module prints, and record builders.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "fakeAgentCore.h"
#include "qxCtrlLte.h"

namespace qx::lte::test {

// The router's error numbers, written out: the agent compares results against
// these exact values on every build (the host's EOVERFLOW is 75, not 79).
constexpr QX_ERR_T kInvalid = -22;
constexpr QX_ERR_T kNoMemory = -12;
constexpr QX_ERR_T kOverflow = -79;

constexpr uint32_t kLteLogModuleId = 62;
constexpr uint32_t kLevelError = 4;
constexpr uint32_t kLevelWarning = 3;
constexpr uint32_t kLevelNotice = 2;

// The formats every statement hands to the log function.
extern const char kLinePrefixFormat[];
extern const char kDumpLineFormat[];
// The fake agent core's module name for id 62.
extern const char kLteModuleName[];

// One printed line taken apart: "<" Header ">" ThreadTag "[" Function ":" Line "] " Message.
struct PrintedLine {
    bool Parsed = false;
    std::string Header;
    std::string ThreadTag;
    std::string Function;
    long Line = 0;
    std::string Message;
};
PrintedLine ParseLine(const std::string &Text);

bool IsDumpLine(const fake::LogLine &Line);

// A statement as the operation's reader sees it: level, operation, message.
struct Statement {
    uint32_t Level = 0;
    std::string Function;
    std::string Message;
};
bool operator==(const Statement &A, const Statement &B);
std::ostream &operator<<(std::ostream &Out, const Statement &S);

// The statements behind the direct lines printed so far (dump lines left out).
std::vector<Statement> DirectStatements();

// The tag "[pid:tid:name]" (or "[pid:tid]") of the calling thread, worked out
// independently of the module's header code.
std::string CallingThreadTag(const char *ThreadName);
long CallingThreadId();

// A text of Length characters, cycling through the lowercase letters.
std::string TextOfLength(size_t Length);

// A record whose bytes are all 0x5A behind a multi-PDN type, so that any
// byte an operation writes shows.
QXCTRL_LTE_CONF SentinelConf();
bool SameBytes(const QXCTRL_LTE_CONF &A, const QXCTRL_LTE_CONF &B);

QXCTRL_LTE_CONF SinglePdn(BOOL Enable, const std::string &Apn);

// Raw 32-bit access to the enumeration fields: a C caller may store any value
// there, and reading such a value back through the enumeration is not
// defined in C++.
void SetRawType(QXCTRL_LTE_CONF *Conf, uint32_t Type);
uint32_t RawType(const QXCTRL_LTE_CONF &Conf);
void SetRawEnable(QXCTRL_LTE_SINGLE_PDN_CONF *Conf, uint32_t Enable);
uint32_t RawEnable(const QXCTRL_LTE_SINGLE_PDN_CONF &Conf);

// Every test starts and ends with a fresh agent core.
class ModuleTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        fake::Reset();
    }
    void TearDown() override
    {
        fake::Reset();
    }
};

} // namespace qx::lte::test

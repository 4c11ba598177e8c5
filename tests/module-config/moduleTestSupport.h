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

// One printed line taken apart: "<" header ">" threadTag "[" function ":" line "] " message.
struct PrintedLine {
    bool parsed = false;
    std::string header;
    std::string threadTag;
    std::string function;
    long line = 0;
    std::string message;
};
PrintedLine parseLine(const std::string &text);

bool isDumpLine(const fake::LogLine &line);

// A statement as the operation's reader sees it: level, operation, message.
struct Statement {
    uint32_t level = 0;
    std::string function;
    std::string message;
};
bool operator==(const Statement &a, const Statement &b);
std::ostream &operator<<(std::ostream &out, const Statement &s);

// The statements behind the direct lines printed so far (dump lines left out).
std::vector<Statement> directStatements();

// The tag "[pid:tid:name]" (or "[pid:tid]") of the calling thread, worked out
// independently of the module's header code.
std::string callingThreadTag(const char *threadName);
long callingThreadId();

// A text of length characters, cycling through the lowercase letters.
std::string textOfLength(size_t length);

// A record whose bytes are all 0x5A behind a multi-PDN type, so that any
// byte an operation writes shows.
QXCTRL_LTE_CONF sentinelConf();
bool sameBytes(const QXCTRL_LTE_CONF &a, const QXCTRL_LTE_CONF &b);

QXCTRL_LTE_CONF singlePdn(BOOL enable, const std::string &apn);

// Raw 32-bit access to the enumeration fields: a C caller may store any value
// there, and reading such a value back through the enumeration is not
// defined in C++.
void setRawType(QXCTRL_LTE_CONF *conf, uint32_t type);
uint32_t rawType(const QXCTRL_LTE_CONF &conf);
void setRawEnable(QXCTRL_LTE_SINGLE_PDN_CONF *conf, uint32_t enable);
uint32_t rawEnable(const QXCTRL_LTE_SINGLE_PDN_CONF &conf);

// Every test starts and ends with a fresh agent core.
class ModuleTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        fake::reset();
    }
    void TearDown() override
    {
        fake::reset();
    }
};

} // namespace qx::lte::test

// Validity and sameness of LTE configurations.
#include <cstring>

#include "moduleTestSupport.h"

namespace {

using namespace qx::lte::test;

// Predicates answer exactly 1 or 0.
int asNumber(BOOL value)
{
    int number = 0;
    memcpy(&number, &value, sizeof(number));
    return number;
}

void expectNothingLogged()
{
    EXPECT_TRUE(fake::core().lines.empty());
    EXPECT_TRUE(fake::core().flexRecords.empty());
}

struct InterfaceNameCase {
    const char *ifName;
    bool valid;
};

// Only the LTE channel interface takes single-PDN service; names that merely
// begin like it are other interfaces.
const InterfaceNameCase kInterfaceNames[] = {
    {"Eth-channel1/0/0:0", true},   {"Cellular1/0/0", false},      {"Eth-channel1/0/0:1", false},
    {"Eth-channel1/0/0:00", false}, {"Eth-channel1/0/0", false},   {"Eth-chan", false},
    {"Eth-channel2/0/0:0", false},  {"eth-channel1/0/0:0", false}, {"", false},
};

class ConfigModel : public ModuleTest {};

TEST_F(ConfigModel, OnlyTheChannelInterfaceTakesASinglePdnConfiguration)
{
    const QXCTRL_LTE_CONF records[] = {
        singlePdn(TRUE, "cmnet"),
        singlePdn(FALSE, ""),
        singlePdn(TRUE, textOfLength(62)),
    };
    for (const InterfaceNameCase &name : kInterfaceNames) {
        SCOPED_TRACE(std::string("interface \"") + name.ifName + "\"");
        const int expected = name.valid ? 1 : 0;
        EXPECT_EQ(asNumber(_QXCtrl_LteIsSinglePdnIfName(name.ifName)), expected);
        for (const QXCTRL_LTE_CONF &record : records) {
            SCOPED_TRACE(std::string("apn \"") + record.SinglePdnConf.Apn + "\"");
            EXPECT_EQ(asNumber(QXCtrl_LteSinglePdnConfCheck(name.ifName, &record.SinglePdnConf)), expected);
            EXPECT_EQ(asNumber(_QXCtrl_LteConfCheck(name.ifName, &record)), expected);
        }
    }
    expectNothingLogged();
}

TEST_F(ConfigModel, ConfigurationsOfOtherTypesAreInvalidEverywhere)
{
    const QXCTRL_LTE_TYPE types[] = {QXCTRL_LTE_TYPE_NONE, QXCTRL_LTE_TYPE_MULTI_PDN, QXCTRL_LTE_TYPE_MAX};
    for (QXCTRL_LTE_TYPE type : types) {
        QXCTRL_LTE_CONF record = singlePdn(TRUE, "cmnet");
        record.LteType = type;
        for (const InterfaceNameCase &name : kInterfaceNames) {
            SCOPED_TRACE("type " + std::to_string(static_cast<int>(type)) + ", interface \"" + name.ifName + "\"");
            EXPECT_EQ(asNumber(_QXCtrl_LteConfCheck(name.ifName, &record)), 0);
        }
    }
    expectNothingLogged();
}

// A C caller can hand over any 32-bit number as the type.
TEST_F(ConfigModel, TypeNumbersOutsideTheEnumerationAreInvalid)
{
    for (uint32_t type : {4U, 7U, 0xFFFFFFFFU}) {
        SCOPED_TRACE("type " + std::to_string(type));
        QXCTRL_LTE_CONF record = singlePdn(TRUE, "cmnet");
        setRawType(&record, type);
        EXPECT_EQ(asNumber(_QXCtrl_LteConfCheck(QXCTRL_LTE_CHANNEL_IF_NAME, &record)), 0);
        EXPECT_EQ(asNumber(QXCtrl_LteConfIsSame(&record, &record)), 0);
    }
}

struct SamenessCase {
    const char *name;
    uint32_t curType;
    uint32_t curEnable;
    const char *curApn;
    uint32_t newType;
    uint32_t newEnable;
    const char *newApn;
    bool same;
};

QXCTRL_LTE_CONF recordOf(uint32_t type, uint32_t enable, const char *apn)
{
    QXCTRL_LTE_CONF record = singlePdn(FALSE, apn);
    setRawType(&record, type);
    setRawEnable(&record.SinglePdnConf, enable);
    return record;
}

constexpr uint32_t kNone = QXCTRL_LTE_TYPE_NONE;
constexpr uint32_t kSingle = QXCTRL_LTE_TYPE_SINGLE_PDN;
constexpr uint32_t kMulti = QXCTRL_LTE_TYPE_MULTI_PDN;

// Only Enable of a single-PDN configuration reaches the device, so only it is compared.
const SamenessCase kSamenessCases[] = {
    {"same switch, different APN", kSingle, 1, "cmnet", kSingle, 1, "3gnet", true},
    {"both off, APN added", kSingle, 0, "", kSingle, 0, "internet", true},
    {"switched off", kSingle, 1, "cmnet", kSingle, 0, "cmnet", false},
    {"switched on", kSingle, 0, "cmnet", kSingle, 1, "cmnet", false},
    {"two unconfigured records", kNone, 0, "", kNone, 0, "", false},
    {"two identical multi-PDN records", kMulti, 1, "cmnet", kMulti, 1, "cmnet", false},
    {"single-PDN against multi-PDN", kSingle, 1, "cmnet", kMulti, 1, "cmnet", false},
    {"multi-PDN against single-PDN", kMulti, 1, "cmnet", kSingle, 1, "cmnet", false},
    {"unconfigured against single-PDN", kNone, 1, "cmnet", kSingle, 1, "cmnet", false},
};

TEST_F(ConfigModel, SamenessComparesOnlyTheSwitchOfSinglePdnConfigurations)
{
    for (const SamenessCase &c : kSamenessCases) {
        SCOPED_TRACE(c.name);
        const QXCTRL_LTE_CONF cur = recordOf(c.curType, c.curEnable, c.curApn);
        const QXCTRL_LTE_CONF next = recordOf(c.newType, c.newEnable, c.newApn);
        EXPECT_EQ(asNumber(QXCtrl_LteConfIsSame(&cur, &next)), c.same ? 1 : 0);
        if (c.curType == kSingle && c.newType == kSingle) {
            EXPECT_EQ(asNumber(QXCtrl_LteSinglePdnConfSame(&cur.SinglePdnConf, &next.SinglePdnConf)), c.same ? 1 : 0);
        }
    }
    expectNothingLogged();
}

// The switch is compared as a 32-bit number: a C caller's 5 is not the same as 1.
TEST_F(ConfigModel, SwitchesAreComparedAsNumbers)
{
    const SamenessCase cases[] = {
        {"5 against 1", kSingle, 5, "cmnet", kSingle, 1, "cmnet", false},
        {"5 against 5", kSingle, 5, "cmnet", kSingle, 5, "3gnet", true},
        {"0x100 against 0", kSingle, 0x100, "", kSingle, 0, "", false},
    };
    for (const SamenessCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QXCTRL_LTE_CONF cur = recordOf(c.curType, c.curEnable, c.curApn);
        const QXCTRL_LTE_CONF next = recordOf(c.newType, c.newEnable, c.newApn);
        EXPECT_EQ(asNumber(QXCtrl_LteSinglePdnConfSame(&cur.SinglePdnConf, &next.SinglePdnConf)), c.same ? 1 : 0);
        EXPECT_EQ(asNumber(QXCtrl_LteConfIsSame(&cur, &next)), c.same ? 1 : 0);
    }
}

// Linux numbers EOVERFLOW 79 on MIPS but 75 on x86, so a constant taken from the build host's
// errno.h would fail there. EINVAL and ENOMEM are 22 and 12 on both.
TEST(ErrorNumbers, AreTheRoutersOnEveryBuild)
{
    EXPECT_EQ(-QX_EINVAL, -22);
    EXPECT_EQ(-QX_ENOMEM, -12);
    EXPECT_EQ(-QX_EOVERFLOW, -79);
}

} // namespace

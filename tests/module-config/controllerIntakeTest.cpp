// Intake of the controller's LteConf message: only single-PDN parameters are
// taken in, an APN that does not fit is refused, and a refused message leaves
// the caller's record as it was. Every case runs on the message as built and
// on the same message after a trip through its encoded bytes.
#include <cstring>
#include <functional>
#include <memory>

#include "moduleTestSupport.h"
#include "quorvexMsg.pb-c.h"

namespace {

using namespace qx::lte::test;

// The parts of one controller message; the strings outlive every LteConf built from them.
struct MessageParts {
    bool hasSinglePdn = false;
    protobuf_c_boolean enable = 0;
    const char *apn = nullptr; // nullptr: absent
    bool hasMultiPdn = false;
    protobuf_c_boolean topLevelEnable = 0;
    const char *carrier = nullptr;
    const char *pppInf = nullptr;
    const char *dialNumber = nullptr;
    const char *topLevelApn = nullptr;
};

// A built message and the sub-messages it points to.
struct BuiltMessage {
    LteConf message = LTE_CONF__INIT;
    SinglePdnParam singlePdn = SINGLE_PDN_PARAM__INIT;
    MultiPdnParam multiPdn = MULTI_PDN_PARAM__INIT;
};

char *text(const char *value, char *fallback)
{
    return value != nullptr ? const_cast<char *>(value) : fallback;
}

std::unique_ptr<BuiltMessage> build(const MessageParts &parts)
{
    auto built = std::make_unique<BuiltMessage>();
    LteConf &msg = built->message;
    msg.lteenable = parts.topLevelEnable;
    msg.carrier = text(parts.carrier, msg.carrier);
    msg.pppinf = text(parts.pppInf, msg.pppinf);
    msg.dialnumber = text(parts.dialNumber, msg.dialnumber);
    msg.apn = text(parts.topLevelApn, msg.apn);
    if (parts.hasSinglePdn) {
        built->singlePdn.enable = parts.enable;
        built->singlePdn.apn = const_cast<char *>(parts.apn);
        msg.singlepdn = &built->singlePdn;
    }
    if (parts.hasMultiPdn) {
        built->multiPdn.enable = 1;
        built->multiPdn.apn = const_cast<char *>("cmnet");
        built->multiPdn.index = 1;
        msg.multipdn = &built->multiPdn;
    }
    return built;
}

using DecodedMessage = std::unique_ptr<LteConf, void (*)(LteConf *)>;

// The message as the agent gets it: encoded by the controller, decoded by protobuf-c.
DecodedMessage throughTheWire(const LteConf &message)
{
    std::vector<uint8_t> bytes(lte_conf__get_packed_size(&message));
    EXPECT_EQ(lte_conf__pack(&message, bytes.data()), bytes.size());
    return DecodedMessage(lte_conf__unpack(nullptr, bytes.size(), bytes.data()),
                          [](LteConf *decoded) { lte_conf__free_unpacked(decoded, nullptr); });
}

// Runs check on the message as built and as decoded from its bytes.
void forBothForms(const MessageParts &parts, const std::function<void(const LteConf &)> &check)
{
    std::unique_ptr<BuiltMessage> built = build(parts);
    {
        SCOPED_TRACE("as built");
        fake::reset();
        check(built->message);
    }
    {
        SCOPED_TRACE("decoded from its bytes");
        DecodedMessage decoded = throughTheWire(built->message);
        ASSERT_NE(decoded, nullptr);
        fake::reset();
        check(*decoded);
    }
}

// The record a successful intake leaves: the sentinel with the type, the
// switch and the APN's characters and terminator written, nothing else.
QXCTRL_LTE_CONF expectedAfterIntake(uint32_t enable, const std::string &apn)
{
    QXCTRL_LTE_CONF expected = sentinelConf();
    expected.LteType = QXCTRL_LTE_TYPE_SINGLE_PDN;
    setRawEnable(&expected.SinglePdnConf, enable);
    memcpy(expected.SinglePdnConf.Apn, apn.c_str(), apn.size() + 1);
    return expected;
}

struct TakenCase {
    const char *name;
    protobuf_c_boolean enable;
    const char *apn;
    std::string expectedApn;
};

class ControllerIntake : public ModuleTest {};

TEST_F(ControllerIntake, SinglePdnParametersAreTakenIntoTheRecord)
{
    const std::string longest = textOfLength(62);
    const TakenCase cases[] = {
        {"switched on with the default APN", 1, "cmnet", "cmnet"},
        {"switched off with an APN", 0, "3gnet", "3gnet"},
        {"APN absent", 1, nullptr, ""},
        {"APN empty", 1, "", ""},
        {"no parameters at all", 0, nullptr, ""},
        {"APN of one character", 1, "x", "x"},
        {"APN of 62 characters, taken whole", 1, longest.c_str(), longest},
        {"APN with format characters, taken verbatim", 1, "%s%n apn", "%s%n apn"},
    };
    for (const TakenCase &c : cases) {
        SCOPED_TRACE(c.name);
        MessageParts parts;
        parts.hasSinglePdn = true;
        parts.enable = c.enable;
        parts.apn = c.apn;
        forBothForms(parts, [&c](const LteConf &message) {
            QXCTRL_LTE_CONF record = sentinelConf();
            EXPECT_EQ(QXCtrl_LtePbToConf(&message, &record), 0);
            EXPECT_TRUE(sameBytes(record, expectedAfterIntake(c.enable, c.expectedApn)));
            EXPECT_EQ(rawType(record), static_cast<uint32_t>(QXCTRL_LTE_TYPE_SINGLE_PDN));
            EXPECT_EQ(rawEnable(record.SinglePdnConf), static_cast<uint32_t>(c.enable));
            EXPECT_STREQ(record.SinglePdnConf.Apn, c.expectedApn.c_str());
            EXPECT_EQ(directStatements(), std::vector<Statement>{});
        });
    }
}

struct RefusedShapeCase {
    const char *name;
    std::function<void(MessageParts &)> shape;
};

TEST_F(ControllerIntake, MessageWithoutSinglePdnParametersIsRefusedAndLeavesTheRecord)
{
    const RefusedShapeCase cases[] = {
        {"empty message", [](MessageParts &) {}},
        {"only multi-PDN parameters", [](MessageParts &p) { p.hasMultiPdn = true; }},
        {"only the top-level switch", [](MessageParts &p) { p.topLevelEnable = 1; }},
        {"only the carrier", [](MessageParts &p) { p.carrier = "cmcc"; }},
        {"only the PPP interface", [](MessageParts &p) { p.pppInf = "Dialer0"; }},
        {"only the dial number", [](MessageParts &p) { p.dialNumber = "*99#"; }},
        {"only the top-level APN", [](MessageParts &p) { p.topLevelApn = "cmnet"; }},
        {"every field but the single-PDN parameters",
         [](MessageParts &p) {
             p.hasMultiPdn = true;
             p.topLevelEnable = 1;
             p.carrier = "cmcc";
             p.pppInf = "Dialer0";
             p.dialNumber = "*99#";
             p.topLevelApn = "cmnet";
         }},
    };
    for (const RefusedShapeCase &c : cases) {
        SCOPED_TRACE(c.name);
        MessageParts parts;
        c.shape(parts);
        forBothForms(parts, [](const LteConf &message) {
            QXCTRL_LTE_CONF record = sentinelConf();
            EXPECT_EQ(QXCtrl_LtePbToConf(&message, &record), kInvalid);
            EXPECT_TRUE(sameBytes(record, sentinelConf()));
            EXPECT_EQ(directStatements(),
                      (std::vector<Statement>{{kLevelError, "QXCtrl_LtePbToConf", "Lte pb msg invalid\n"}}));
        });
    }
}

TEST_F(ControllerIntake, MissingMessageOrParametersAreRefusedAndLeaveTheRecord)
{
    QXCTRL_LTE_CONF record = sentinelConf();
    EXPECT_EQ(QXCtrl_LtePbToConf(nullptr, &record), kInvalid);
    EXPECT_TRUE(sameBytes(record, sentinelConf()));
    EXPECT_EQ(directStatements(), (std::vector<Statement>{{kLevelError, "QXCtrl_LtePbToConf", "LtePb is NULL.\n"}}));

    fake::reset();
    EXPECT_EQ(QXCtrl_LteSinglePdnPbToConf(nullptr, &record.SinglePdnConf), kInvalid);
    EXPECT_TRUE(sameBytes(record, sentinelConf()));
    EXPECT_EQ(directStatements(),
              (std::vector<Statement>{{kLevelError, "QXCtrl_LteSinglePdnPbToConf", "SinglePdnPb is NULL.\n"}}));
}

TEST_F(ControllerIntake, ApnThatDoesNotFitIsRefused)
{
    for (size_t length : {63U, 64U, 200U}) {
        SCOPED_TRACE("APN of " + std::to_string(length) + " characters");
        const std::string apn = textOfLength(length);
        MessageParts parts;
        parts.hasSinglePdn = true;
        parts.enable = 1;
        parts.apn = apn.c_str();
        forBothForms(parts, [](const LteConf &message) {
            QXCTRL_LTE_CONF record = sentinelConf();
            EXPECT_EQ(QXCtrl_LtePbToConf(&message, &record), kOverflow);
            // Type and switch are written before the APN is tried.
            EXPECT_EQ(rawType(record), static_cast<uint32_t>(QXCTRL_LTE_TYPE_SINGLE_PDN));
            EXPECT_EQ(rawEnable(record.SinglePdnConf), 1U);
            EXPECT_EQ(directStatements(),
                      (std::vector<Statement>{{kLevelError, "QXCtrl_LteSinglePdnPbToConf", "apn is overflow\n"}}));
        });
    }
}

// The whole-message and the single-PDN entries take the same parameters the same way.
TEST_F(ControllerIntake, SinglePdnEntryWritesOnlyTheSwitchAndTheApn)
{
    SinglePdnParam params = SINGLE_PDN_PARAM__INIT;
    params.enable = 1;
    params.apn = const_cast<char *>("internet");
    QXCTRL_LTE_CONF record = sentinelConf();
    EXPECT_EQ(QXCtrl_LteSinglePdnPbToConf(&params, &record.SinglePdnConf), 0);

    QXCTRL_LTE_CONF expected = expectedAfterIntake(1, "internet");
    expected.LteType = QXCTRL_LTE_TYPE_MULTI_PDN; // the type is the whole message's to set
    EXPECT_TRUE(sameBytes(record, expected));
    EXPECT_EQ(directStatements(), std::vector<Statement>{});
}

} // namespace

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
    // With this false, Build leaves singlepdn as the initializer set it and ignores Enable and
    // Apn. The refusal cases rely on that default.
    bool HasSinglePdn = false;
    protobuf_c_boolean Enable = 0;
    const char *Apn = nullptr; // nullptr: absent
    // Adds a multi-PDN sub-message with fixed values; the cases vary its presence, not its
    // content.
    bool HasMultiPdn = false;
    protobuf_c_boolean TopLevelEnable = 0;
    const char *Carrier = nullptr;
    const char *PppInf = nullptr;
    const char *DialNumber = nullptr;
    const char *TopLevelApn = nullptr;
};

// A built message and the sub-messages it points to.
struct BuiltMessage {
    // Build stores the addresses of SinglePdn and MultiPdn in Message, so the three must stay
    // together in one place. The Message of a copied or moved BuiltMessage would still point into
    // the old object; handing it around by unique_ptr keeps the addresses valid.
    LteConf Message = LTE_CONF__INIT;
    SinglePdnParam SinglePdn = SINGLE_PDN_PARAM__INIT;
    MultiPdnParam MultiPdn = MULTI_PDN_PARAM__INIT;
};

// A null Value keeps Default, the pointer the initializer put in the field, so an unset string
// stays as LTE_CONF__INIT leaves it. The cast is needed because the generated fields are char
// pointers without const.
char *Text(const char *Value, char *Default)
{
    return Value != nullptr ? const_cast<char *>(Value) : Default;
}

std::unique_ptr<BuiltMessage> Build(const MessageParts &Parts)
{
    auto built = std::make_unique<BuiltMessage>();
    LteConf &msg = built->Message;
    msg.lteenable = Parts.TopLevelEnable;
    msg.carrier = Text(Parts.Carrier, msg.carrier);
    msg.pppinf = Text(Parts.PppInf, msg.pppinf);
    msg.dialnumber = Text(Parts.DialNumber, msg.dialnumber);
    msg.apn = Text(Parts.TopLevelApn, msg.apn);
    if (Parts.HasSinglePdn) {
        built->SinglePdn.enable = Parts.Enable;
        // Assigned without Text: an absent APN goes in as a null pointer, not as the initializer's
        // default, so in the as-built form the module meets the null itself.
        built->SinglePdn.apn = const_cast<char *>(Parts.Apn);
        msg.singlepdn = &built->SinglePdn;
    }
    if (Parts.HasMultiPdn) {
        built->MultiPdn.enable = 1;
        built->MultiPdn.apn = const_cast<char *>("cmnet");
        built->MultiPdn.index = 1;
        msg.multipdn = &built->MultiPdn;
    }
    return built;
}

using DecodedMessage = std::unique_ptr<LteConf, void (*)(LteConf *)>;

// The message as the agent gets it: encoded by the controller, decoded by protobuf-c.
DecodedMessage ThroughTheWire(const LteConf &Message)
{
    std::vector<uint8_t> bytes(lte_conf__get_packed_size(&Message));
    EXPECT_EQ(lte_conf__pack(&Message, bytes.data()), bytes.size());
    // A null allocator selects protobuf-c's default for unpacking, so the deleter passes null as
    // well to free with the same one. Unpacking yields null on malformed bytes; unique_ptr then
    // skips the deleter, and the caller has to check.
    return DecodedMessage(lte_conf__unpack(nullptr, bytes.size(), bytes.data()),
                          [](LteConf *Decoded) { lte_conf__free_unpacked(Decoded, nullptr); });
}

// Runs Check on the message as built and as decoded from its bytes.
void ForBothForms(const MessageParts &Parts, const std::function<void(const LteConf &)> &Check)
{
    // Must outlive both blocks: the first hands out its message directly, the second encodes it.
    std::unique_ptr<BuiltMessage> built = Build(Parts);
    {
        SCOPED_TRACE("as built");
        fake::Reset();
        Check(built->Message);
    }
    {
        SCOPED_TRACE("decoded from its bytes");
        DecodedMessage decoded = ThroughTheWire(built->Message);
        // The assertion returns from this helper alone, so Check is skipped for the decoded form
        // while the calling test carries on with its next case.
        ASSERT_NE(decoded, nullptr);
        // Forgets the statements of the first run; Check compares the full list and would
        // otherwise see them as well.
        fake::Reset();
        Check(*decoded);
    }
}

// The record a successful intake leaves: the sentinel with the type, the
// switch and the APN's characters and terminator written, nothing else.
QXCTRL_LTE_CONF ExpectedAfterIntake(uint32_t Enable, const std::string &Apn)
{
    // Starting from the sentinel keeps the bytes behind the APN's terminator at their sentinel
    // values, so the byte comparison also catches an intake that clears or pads the rest of the
    // array.
    QXCTRL_LTE_CONF expected = SentinelConf();
    expected.LteType = QXCTRL_LTE_TYPE_SINGLE_PDN;
    SetRawEnable(&expected.SinglePdnConf, Enable);
    // Copies the terminator too: "cmnet" writes 6 bytes, the 62-character APN 63. The length is
    // not checked here, so Apn has to be one that fits.
    memcpy(expected.SinglePdnConf.Apn, Apn.c_str(), Apn.size() + 1);
    return expected;
}

struct TakenCase {
    const char *Name;
    protobuf_c_boolean Enable;
    const char *Apn;
    // What the record must hold afterwards. A null APN and an empty one both have to end as an
    // empty string.
    std::string ExpectedApn;
};

class ControllerIntake : public ModuleTest {};

TEST_F(ControllerIntake, SinglePdnParametersAreTakenIntoTheRecord)
{
    // Declared before the table because one row keeps longest.c_str(), which is valid only while
    // this string lives.
    const std::string longest = TextOfLength(62);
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
        SCOPED_TRACE(c.Name);
        MessageParts parts;
        parts.HasSinglePdn = true;
        parts.Enable = c.Enable;
        parts.Apn = c.Apn;
        // Capturing c by reference is enough, as ForBothForms calls the check before it returns.
        ForBothForms(parts, [&c](const LteConf &Message) {
            QXCTRL_LTE_CONF record = SentinelConf();
            EXPECT_EQ(QXCtrl_LtePbToConf(&Message, &record), 0);
            // Covers the complete record. The checks after it repeat single fields, so that a
            // failure shows which one is wrong.
            EXPECT_TRUE(SameBytes(record, ExpectedAfterIntake(c.Enable, c.ExpectedApn)));
            EXPECT_EQ(RawType(record), static_cast<uint32_t>(QXCTRL_LTE_TYPE_SINGLE_PDN));
            EXPECT_EQ(RawEnable(record.SinglePdnConf), static_cast<uint32_t>(c.Enable));
            EXPECT_STREQ(record.SinglePdnConf.Apn, c.ExpectedApn.c_str());
            EXPECT_EQ(DirectStatements(), std::vector<Statement>{});
        });
    }
}

struct RefusedShapeCase {
    const char *Name;
    // Changes a default MessageParts, whose HasSinglePdn is false. A row that set that flag would
    // no longer be a refusal.
    std::function<void(MessageParts &)> Shape;
};

TEST_F(ControllerIntake, MessageWithoutSinglePdnParametersIsRefusedAndLeavesTheRecord)
{
    const RefusedShapeCase cases[] = {
        {"empty message", [](MessageParts &) {}},
        {"only multi-PDN parameters", [](MessageParts &p) { p.HasMultiPdn = true; }},
        {"only the top-level switch", [](MessageParts &p) { p.TopLevelEnable = 1; }},
        {"only the carrier", [](MessageParts &p) { p.Carrier = "cmcc"; }},
        {"only the PPP interface", [](MessageParts &p) { p.PppInf = "Dialer0"; }},
        {"only the dial number", [](MessageParts &p) { p.DialNumber = "*99#"; }},
        {"only the top-level APN", [](MessageParts &p) { p.TopLevelApn = "cmnet"; }},
        {"every field but the single-PDN parameters",
         [](MessageParts &p) {
             p.HasMultiPdn = true;
             p.TopLevelEnable = 1;
             p.Carrier = "cmcc";
             p.PppInf = "Dialer0";
             p.DialNumber = "*99#";
             p.TopLevelApn = "cmnet";
         }},
    };
    for (const RefusedShapeCase &c : cases) {
        SCOPED_TRACE(c.Name);
        MessageParts parts;
        c.Shape(parts);
        ForBothForms(parts, [](const LteConf &Message) {
            QXCTRL_LTE_CONF record = SentinelConf();
            EXPECT_EQ(QXCtrl_LtePbToConf(&Message, &record), kInvalid);
            EXPECT_TRUE(SameBytes(record, SentinelConf()));
            EXPECT_EQ(DirectStatements(),
                      (std::vector<Statement>{{kLevelError, "QXCtrl_LtePbToConf", "Lte pb msg invalid\n"}}));
        });
    }
}

TEST_F(ControllerIntake, MissingMessageOrParametersAreRefusedAndLeaveTheRecord)
{
    // One record serves both calls: the first must leave it at the sentinel, so the second can be
    // compared with the sentinel again.
    QXCTRL_LTE_CONF record = SentinelConf();
    EXPECT_EQ(QXCtrl_LtePbToConf(nullptr, &record), kInvalid);
    EXPECT_TRUE(SameBytes(record, SentinelConf()));
    EXPECT_EQ(DirectStatements(), (std::vector<Statement>{{kLevelError, "QXCtrl_LtePbToConf", "LtePb is NULL.\n"}}));

    fake::Reset();
    // The entry gets just the inner part, yet the complete record is compared afterwards, so a
    // stray write to the type would show too.
    EXPECT_EQ(QXCtrl_LteSinglePdnPbToConf(nullptr, &record.SinglePdnConf), kInvalid);
    EXPECT_TRUE(SameBytes(record, SentinelConf()));
    EXPECT_EQ(DirectStatements(),
              (std::vector<Statement>{{kLevelError, "QXCtrl_LteSinglePdnPbToConf", "SinglePdnPb is NULL.\n"}}));
}

TEST_F(ControllerIntake, ApnThatDoesNotFitIsRefused)
{
    // 63 is the first length refused, one more than the 62 that the intake test expects to be
    // taken whole.
    for (size_t length : {63U, 64U, 200U}) {
        SCOPED_TRACE("APN of " + std::to_string(length) + " characters");
        // parts.Apn points into this string, so it has to stay alive until both forms have run.
        const std::string apn = TextOfLength(length);
        MessageParts parts;
        parts.HasSinglePdn = true;
        parts.Enable = 1;
        parts.Apn = apn.c_str();
        ForBothForms(parts, [](const LteConf &Message) {
            QXCTRL_LTE_CONF record = SentinelConf();
            // This refusal comes after part of the record is written, so there is no comparison
            // with the sentinel, and the content of the APN is left open.
            EXPECT_EQ(QXCtrl_LtePbToConf(&Message, &record), kOverflow);
            // Type and switch are written before the APN is tried.
            EXPECT_EQ(RawType(record), static_cast<uint32_t>(QXCTRL_LTE_TYPE_SINGLE_PDN));
            EXPECT_EQ(RawEnable(record.SinglePdnConf), 1U);
            EXPECT_EQ(DirectStatements(),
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
    QXCTRL_LTE_CONF record = SentinelConf();
    EXPECT_EQ(QXCtrl_LteSinglePdnPbToConf(&params, &record.SinglePdnConf), 0);

    // ExpectedAfterIntake sets the type to single PDN, which this entry does not write. The next
    // line replaces it, and the match then rests on the sentinel's own type being multi-PDN.
    QXCTRL_LTE_CONF expected = ExpectedAfterIntake(1, "internet");
    expected.LteType = QXCTRL_LTE_TYPE_MULTI_PDN; // the type is the whole message's to set
    EXPECT_TRUE(SameBytes(record, expected));
    EXPECT_EQ(DirectStatements(), std::vector<Statement>{});
}

} // namespace

// Storing the LTE configuration into the interface's layer-3 JSON object and
// restoring it: the carrier table both ways, the members written and read,
// every failure, and the round trip of every APN that fits.
#include <json-c/json.h>

#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <optional>

#include "jsonFaultInjection.h"
#include "moduleTestSupport.h"

namespace {

using namespace qx::lte::test;

using JsonPtr = std::unique_ptr<json_object, int (*)(json_object *)>;

// The deleter is the json_object_put this test program defines, so a JsonPtr released while faults
// are armed is noted in Released as well. The expectation does not stop the test: on unreadable
// text the caller goes on with a null pointer.
JsonPtr Parse(const std::string &Text)
{
    json_object *parsed = json_tokener_parse(Text.c_str());
    EXPECT_NE(parsed, nullptr) << Text;
    return JsonPtr(parsed, json_object_put);
}

// json-c owns the text and keeps it with the object; the returned std::string is a copy that
// survives later changes to the object.
std::string TextOf(json_object *Object)
{
    return json_object_to_json_string_ext(Object, JSON_C_TO_STRING_PLAIN);
}

// The members the store writes, and two that belong to other parts of the agent.
const char kOtherMembers[] = R"({"ipAddress":"192.0.2.1","mtu":1500})";
// OtherMembersOf removes exactly these keys. A member added to the store has to be added here too,
// or it will be taken for one of the foreign members and fail the comparison.
const char *const kLteKeys[] = {"lteEnable", "carrier", "apn", "dialNumber"};

// Values are kept as JSON text, so the number 1500 and the string "1500" stay different. The map
// sorts by key, which makes two objects compare equal whatever the order of their members.
std::map<std::string, std::string> MembersOf(json_object *Object)
{
    std::map<std::string, std::string> members;
    json_object_object_foreach(Object, key, value)
    {
        members[key] = json_object_to_json_string_ext(value, JSON_C_TO_STRING_PLAIN);
    }
    return members;
}

std::map<std::string, std::string> OtherMembersOf(json_object *Object)
{
    std::map<std::string, std::string> members = MembersOf(Object);
    for (const char *key : kLteKeys) {
        members.erase(key);
    }
    return members;
}

// The stored form read back member by member, with its JSON types.
struct StoredForm {
    // Kept apart from Enable because json_object_get_boolean also converts numbers and strings;
    // without this flag a switch stored as 1 would pass for true.
    bool EnableIsBoolean = false;
    bool Enable = false;
    std::optional<std::string> Carrier;
    std::optional<std::string> Apn;
    std::optional<std::string> DialNumber;
};

std::optional<std::string> StringMember(json_object *Object, const char *Key)
{
    json_object *value = nullptr;
    // A missing key, a JSON null and a value of another type all give nullopt. Without the type
    // check json_object_get_string would turn a number into text and hide the wrong type.
    if (!json_object_object_get_ex(Object, Key, &value) || !json_object_is_type(value, json_type_string)) {
        return std::nullopt;
    }
    return std::string(json_object_get_string(value));
}

StoredForm ReadStoredForm(json_object *Object)
{
    StoredForm form;
    json_object *enable = nullptr;
    if (json_object_object_get_ex(Object, "lteEnable", &enable) && json_object_is_type(enable, json_type_boolean)) {
        form.EnableIsBoolean = true;
        form.Enable = json_object_get_boolean(enable) != 0;
    }
    form.Carrier = StringMember(Object, "carrier");
    form.Apn = StringMember(Object, "apn");
    form.DialNumber = StringMember(Object, "dialNumber");
    return form;
}

class JsonPersistence : public ModuleTest {};

struct StoreCase {
    BOOL Enable;
    std::string Apn;
    const char *Carrier;
};

// Stores through the whole-configuration entry or the single-PDN entry.
enum class Entry { WholeConf, SinglePdn };

QX_ERR_T Store(Entry Through, const QXCTRL_LTE_CONF &Conf, json_object *Layer3)
{
    // The whole-configuration entry sees the record with its LteType; the single-PDN entry gets
    // the inner part alone and so has no type to refuse.
    return Through == Entry::WholeConf ? QXCtrl_LteConfToJson(&Conf, Layer3)
                                       : QXCtrl_LteSinglePdnConfToJson(&Conf.SinglePdnConf, Layer3);
}

TEST_F(JsonPersistence, StoreWritesTheSwitchTheCarrierTheApnAndTheDialNumber)
{
    const StoreCase cases[] = {
        {TRUE, "cmnet", "cmcc"},
        {TRUE, "3gnet", "cucc"},
        {FALSE, "ctnet", "ctcc"},
        {TRUE, "internet", "manual"},
        // The default APNs are matched exactly, in lower case only.
        {TRUE, "CMNET", "manual"},
        {TRUE, "cmnet2", "manual"},
        {TRUE, "cmne", "manual"},
        {TRUE, "3gnet ", "manual"},
        {FALSE, "cmcc", "manual"},
        {TRUE, TextOfLength(62), "manual"},
        {FALSE, "", ""},
    };
    // The same rows run through both entries, so the two have to store the same members for the
    // same switch and APN.
    for (Entry through : {Entry::WholeConf, Entry::SinglePdn}) {
        for (const StoreCase &c : cases) {
            SCOPED_TRACE(std::string(through == Entry::WholeConf ? "whole configuration" : "single-PDN") + ", apn \"" +
                         c.Apn + "\"");
            fake::Reset();
            // A fresh object for each row; members left from the row before could otherwise stand
            // in for ones this store failed to write.
            JsonPtr layer3 = Parse(kOtherMembers);
            EXPECT_EQ(Store(through, SinglePdn(c.Enable, c.Apn), layer3.get()), 0);

            StoredForm form = ReadStoredForm(layer3.get());
            EXPECT_TRUE(form.EnableIsBoolean);
            EXPECT_EQ(form.Enable, c.Enable == TRUE);
            EXPECT_EQ(form.Carrier, std::optional<std::string>(c.Carrier));
            EXPECT_EQ(form.Apn, std::optional<std::string>(c.Apn)); // stored for every carrier
            EXPECT_EQ(form.DialNumber, std::optional<std::string>("*99#"));
            // The temporary JsonPtr lives until the end of the statement, and MembersOf returns
            // copies, so nothing dangles here.
            EXPECT_EQ(OtherMembersOf(layer3.get()), MembersOf(Parse(kOtherMembers).get()));
            // Two foreign members plus lteEnable, carrier, apn and dialNumber make 6. The count
            // catches an extra member that the checks by name would miss.
            EXPECT_EQ(json_object_object_length(layer3.get()), 6);
            EXPECT_EQ(DirectStatements(), std::vector<Statement>{});
        }
    }
}

TEST_F(JsonPersistence, StoringAgainOverwritesTheMembersInPlace)
{
    JsonPtr layer3 = Parse(kOtherMembers);
    // "internet" is stored with the carrier "manual", so the second store has to change the
    // switch, the carrier and the APN.
    ASSERT_EQ(Store(Entry::WholeConf, SinglePdn(TRUE, "internet"), layer3.get()), 0);
    ASSERT_EQ(Store(Entry::WholeConf, SinglePdn(FALSE, "cmnet"), layer3.get()), 0);

    // Still 6 and not 10: json_object_object_add replaces the value under a key that is already
    // there.
    EXPECT_EQ(json_object_object_length(layer3.get()), 6);
    StoredForm form = ReadStoredForm(layer3.get());
    EXPECT_FALSE(form.Enable);
    EXPECT_EQ(form.Carrier, std::optional<std::string>("cmcc"));
    EXPECT_EQ(form.Apn, std::optional<std::string>("cmnet"));
}

TEST_F(JsonPersistence, StoreRefusesAMissingRecordAndTypesOtherThanSinglePdn)
{
    {
        SCOPED_TRACE("no record");
        JsonPtr layer3 = Parse(kOtherMembers);
        EXPECT_EQ(QXCtrl_LteConfToJson(nullptr, layer3.get()), kInvalid);
        EXPECT_EQ(TextOf(layer3.get()), TextOf(Parse(kOtherMembers).get()));
        EXPECT_EQ(DirectStatements(),
                  (std::vector<Statement>{{kLevelError, "QXCtrl_LteConfToJson", "LteConf is invalid\n"}}));
    }
    for (QXCTRL_LTE_TYPE type : {QXCTRL_LTE_TYPE_NONE, QXCTRL_LTE_TYPE_MULTI_PDN, QXCTRL_LTE_TYPE_MAX}) {
        SCOPED_TRACE("type " + std::to_string(static_cast<int>(type)));
        fake::Reset();
        // Valid in everything but the type set on the next line, so the refusal can come from the
        // type alone.
        QXCTRL_LTE_CONF conf = SinglePdn(TRUE, "cmnet");
        conf.LteType = type;
        JsonPtr layer3 = Parse(kOtherMembers);
        EXPECT_EQ(QXCtrl_LteConfToJson(&conf, layer3.get()), kInvalid);
        // Compares the text and not the member maps, so a changed order of members would count as
        // a change too.
        EXPECT_EQ(TextOf(layer3.get()), TextOf(Parse(kOtherMembers).get()));
        EXPECT_EQ(DirectStatements(), (std::vector<Statement>{{kLevelError, "QXCtrl_LteConfToJson",
                                                               "Lte conf to json failed, ret = -22\n"}}));
    }
}

struct MemberFailureCase {
    const char *Message;
    // Has to be in alphabetical order, because LteKeysIn reads the names from a sorted map: with
    // three members stored the list is apn, carrier, lteEnable, although lteEnable was written
    // first.
    std::vector<std::string> AddedBefore;
};

// The members in the order they are written; the Nth failing leaves the ones before it.
const MemberFailureCase kMemberFailures[] = {
    {"Add enable object failed, ret = -12\n", {}},
    {"Add carrier object failed, ret = -12\n", {"lteEnable"}},
    {"Add apn object failed, ret = -12\n", {"carrier", "lteEnable"}},
    {"Add dialNumber object failed, ret = -12\n", {"apn", "carrier", "lteEnable"}},
};

std::vector<std::string> LteKeysIn(json_object *Object)
{
    std::vector<std::string> keys;
    for (const auto &member : MembersOf(Object)) {
        // Leaves out the two foreign members by name instead of picking the known LTE keys, so a
        // member nobody expects turns up in the result and fails the test.
        if (member.first != "ipAddress" && member.first != "mtu") {
            keys.push_back(member.first);
        }
    }
    return keys;
}

// Step counts from 0 and indexes kMemberFailures. A failure gives two statements in a fixed order:
// the single-PDN store names the member, then the whole-configuration store reports the code it
// got back. The second is therefore the same for all four steps.
void ExpectFailedStore(size_t Step)
{
    const MemberFailureCase &failure = kMemberFailures[Step];
    EXPECT_EQ(DirectStatements(), (std::vector<Statement>{
                                      {kLevelError, "QXCtrl_LteSinglePdnConfToJson", failure.Message},
                                      {kLevelError, "QXCtrl_LteConfToJson", "Lte conf to json failed, ret = -12\n"},
                                  }));
}

TEST_F(JsonPersistence, StoreStopsWithNoMemoryWhenAMemberCannotBeCreated)
{
    for (size_t step = 0; step < std::size(kMemberFailures); step++) {
        SCOPED_TRACE("member " + std::to_string(step + 1) + " not created");
        fake::Reset();
        JsonPtr layer3 = Parse(kOtherMembers);
        {
            // Faults count from 1, so step 0 becomes 1 and fails the first member; the 0 for
            // additions matches none. The object was parsed before arming, so the count begins
            // with the store itself. This works because the store creates one value per member, in
            // the order of the table.
            ScopedJsonFaults faults(static_cast<int>(step + 1), 0);
            EXPECT_EQ(Store(Entry::WholeConf, SinglePdn(TRUE, "internet"), layer3.get()), kNoMemory);
        }
        EXPECT_EQ(LteKeysIn(layer3.get()), kMemberFailures[step].AddedBefore);
        ExpectFailedStore(step);
    }
}

TEST_F(JsonPersistence, StoreReleasesAMemberTheObjectRefusesAndReportsNoMemory)
{
    for (size_t step = 0; step < std::size(kMemberFailures); step++) {
        SCOPED_TRACE("member " + std::to_string(step + 1) + " refused");
        fake::Reset();
        JsonPtr layer3 = Parse(kOtherMembers);
        {
            // Here the values are created and the addition fails. The refused value still belongs
            // to the store, which has to release it itself.
            ScopedJsonFaults faults(0, static_cast<int>(step + 1));
            EXPECT_EQ(Store(Entry::WholeConf, SinglePdn(TRUE, "internet"), layer3.get()), kNoMemory);
            // Read inside the scope, before layer3 is released at the end of the loop body.
            // Exactly one refusal also shows that the store stopped at the failed member.
            ASSERT_EQ(Faults().Refused.size(), 1U);
            EXPECT_EQ(Faults().Released, Faults().Refused); // released once, nothing else
        }
        EXPECT_EQ(LteKeysIn(layer3.get()), kMemberFailures[step].AddedBefore);
        ExpectFailedStore(step);
    }
}

// What a restore must leave in the record's APN.
enum class ApnAfter { Value, Untouched, Unspecified };

// One stored object and what restoring it must give. Apn counts only when ApnIs is Value, and
// Statements is the complete list in order, so an empty list means that nothing may be logged.
struct RestoreCase {
    const char *Name;
    std::string Json;
    QX_ERR_T Result;
    std::optional<uint32_t> Enable; // nullopt: untouched
    ApnAfter ApnIs;
    std::string Apn;
    std::vector<Statement> Statements;
};

const Statement kCarrierWarning = {kLevelWarning, "QXCtrl_LteSinglePdnJsonToConf", "Get carrier failed\n"};
const Statement kApnError = {kLevelError, "QXCtrl_LteSinglePdnJsonToConf", "Get apn failed\n"};
const Statement kEnableError = {kLevelError, "QXCtrl_LteSinglePdnJsonToConf",
                                "Get enable from singlePdn json failed, ret = -22\n"};

// Puts Apn between the quotes as it stands: "x" gives
// {"lteEnable":true,"carrier":"manual","apn":"x"}. Nothing is escaped, so a quote or backslash in
// it would break the JSON. The switch is always true, hence the 1 in the rows that use it.
std::string ManualWithApn(const std::string &Apn)
{
    return R"({"lteEnable":true,"carrier":"manual","apn":")" + Apn + R"("})";
}

// The rows follow the order of a restore: switch, carrier, then APN. Without lteEnable it fails
// before the APN is touched; a bad APN fails after the switch is written. A carrier that is
// missing or has 16 characters costs a warning but still succeeds with an empty APN, as does an
// unknown one of 15 characters, without the warning. The apn member matters for "manual" alone, so
// "cmcc" with "internet" restores "cmnet".
std::vector<RestoreCase> RestoreCases()
{
    const std::string apn62 = TextOfLength(62);
    // clang-format off: one restore per row
    return {
        {"cmcc", R"({"lteEnable":true,"carrier":"cmcc","apn":"cmnet"})", 0, 1, ApnAfter::Value, "cmnet", {}},
        {"cucc", R"({"lteEnable":true,"carrier":"cucc","apn":"3gnet"})", 0, 1, ApnAfter::Value, "3gnet", {}},
        {"ctcc", R"({"lteEnable":false,"carrier":"ctcc","apn":"ctnet"})", 0, 0, ApnAfter::Value, "ctnet", {}},
        {"apn ignored unless the carrier is manual",
         R"({"lteEnable":false,"carrier":"cmcc","apn":"internet"})",
         0,
         0,
         ApnAfter::Value,
         "cmnet",
         {}},
        {"cmcc without apn", R"({"lteEnable":true,"carrier":"cmcc"})", 0, 1, ApnAfter::Value, "cmnet", {}},
        {"manual", R"({"lteEnable":false,"carrier":"manual","apn":"internet"})", 0, 0, ApnAfter::Value, "internet", {}},
        {"manual with 62 characters", ManualWithApn(apn62), 0, 1, ApnAfter::Value, apn62, {}},
        {"manual with a number as apn",
         R"({"lteEnable":true,"carrier":"manual","apn":5})",
         0,
         1,
         ApnAfter::Value,
         "5",
         {}},
        {"empty carrier", R"({"lteEnable":true,"carrier":"","apn":""})", 0, 1, ApnAfter::Value, "", {}},
        {"carrier in capitals", R"({"lteEnable":true,"carrier":"CMCC","apn":"cmnet"})", 0, 1, ApnAfter::Value, "", {}},
        {"Manual in capitals", R"({"lteEnable":true,"carrier":"Manual","apn":"x"})", 0, 1, ApnAfter::Value, "", {}},
        {"carrier beginning like cmcc", R"({"lteEnable":true,"carrier":"cmcc2"})", 0, 1, ApnAfter::Value, "", {}},
        {"unknown carrier of 15 characters",
         R"({"lteEnable":true,"carrier":"abcdefghijklmno"})",
         0,
         1,
         ApnAfter::Value,
         "",
         {}},
        {"no carrier", R"({"lteEnable":true,"apn":"internet"})", 0, 1, ApnAfter::Value, "", {kCarrierWarning}},
        {"null carrier", R"({"lteEnable":true,"carrier":null})", 0, 1, ApnAfter::Value, "", {kCarrierWarning}},
        {"carrier of 16 characters",
         R"({"lteEnable":true,"carrier":"manualmanualmanu","apn":"x"})",
         0,
         1,
         ApnAfter::Value,
         "",
         {kCarrierWarning}},
        {"manual without apn",
         R"({"lteEnable":true,"carrier":"manual"})",
         kInvalid,
         1,
         ApnAfter::Untouched,
         "",
         {kApnError}},
        {"manual with null apn",
         R"({"lteEnable":false,"carrier":"manual","apn":null})",
         kInvalid,
         0,
         ApnAfter::Untouched,
         "",
         {kApnError}},
        {"manual with 63 characters",
         ManualWithApn(TextOfLength(63)),
         kOverflow,
         1,
         ApnAfter::Unspecified,
         "",
         {kApnError}},
        {"no lteEnable",
         R"({"carrier":"cmcc","apn":"cmnet"})",
         kInvalid,
         std::nullopt,
         ApnAfter::Untouched,
         "",
         {kEnableError}},
        {"null lteEnable reads as off", R"({"lteEnable":null,"carrier":"cmcc"})", 0, 0, ApnAfter::Value, "cmnet", {}},
        {"number as lteEnable", R"({"lteEnable":2,"carrier":"cmcc"})", 0, 1, ApnAfter::Value, "cmnet", {}},
        {"dial number ignored",
         R"({"lteEnable":true,"carrier":"cucc","dialNumber":"12345"})",
         0,
         1,
         ApnAfter::Value,
         "3gnet",
         {}},
    };
    // clang-format on
}

TEST_F(JsonPersistence, RestoreReadsTheSwitchAndTakesTheApnFromTheCarrier)
{
    for (const RestoreCase &c : RestoreCases()) {
        SCOPED_TRACE(c.Name);
        fake::Reset();
        JsonPtr layer3 = Parse(c.Json);
        // Taken before the restore, for the comparison at the end that shows the object was just
        // read.
        const std::string before = TextOf(layer3.get());
        QXCTRL_LTE_CONF record = SentinelConf();
        EXPECT_EQ(QXCtrl_LteJsonToConf(layer3.get(), &record), c.Result);

        // A restore always yields a single-PDN configuration, whatever the outcome.
        EXPECT_EQ(RawType(record), static_cast<uint32_t>(QXCTRL_LTE_TYPE_SINGLE_PDN));
        // A fresh sentinel to hold against the parts of the record that this row says must be
        // untouched.
        const QXCTRL_LTE_SINGLE_PDN_CONF sentinel = SentinelConf().SinglePdnConf;
        if (c.Enable.has_value()) {
            EXPECT_EQ(RawEnable(record.SinglePdnConf), *c.Enable);
        } else {
            EXPECT_EQ(RawEnable(record.SinglePdnConf), RawEnable(sentinel));
        }
        // Unspecified has no branch: after an APN of 63 characters the array may hold anything,
        // and the test does not look at it.
        if (c.ApnIs == ApnAfter::Value) {
            EXPECT_STREQ(record.SinglePdnConf.Apn, c.Apn.c_str());
        } else if (c.ApnIs == ApnAfter::Untouched) {
            // Compares the complete array, since a string comparison would stop at the first zero
            // byte and miss a change behind it.
            EXPECT_EQ(memcmp(record.SinglePdnConf.Apn, sentinel.Apn, sizeof(sentinel.Apn)), 0);
        }
        EXPECT_EQ(DirectStatements(), c.Statements);
        EXPECT_EQ(TextOf(layer3.get()), before); // a restore changes nothing in the object
    }
}

// Every APN that fits survives a store, the text the agent saves, and a restore.
TEST_F(JsonPersistence, RoundTripKeepsTheSwitchAndEveryApnThatFits)
{
    // "cmnet", "3gnet" and "ctnet" come back through their carrier, "" through the empty carrier
    // and the others through "manual". "manual" and "cmcc" are here as APNs to show that they are
    // not mistaken for carrier names.
    const std::string apns[] = {
        "",
        "cmnet",
        "3gnet",
        "ctnet",
        "CMNET",
        "internet",
        "manual",
        "cmcc",
        "x",
        "apn.mnc001",
        "with spaces",
        "%s%d",
        "quote\"s",
        "back\\slash",
        "\xe4\xba\x92\xe8\x81\x94\xe7\xbd\x91",
        TextOfLength(61),
        TextOfLength(62),
    };
    for (BOOL enable : {TRUE, FALSE}) {
        for (const std::string &apn : apns) {
            SCOPED_TRACE("enable " + std::to_string(static_cast<int>(enable)) + ", apn \"" + apn + "\"");
            fake::Reset();
            JsonPtr stored = Parse(kOtherMembers);
            ASSERT_EQ(Store(Entry::WholeConf, SinglePdn(enable, apn), stored.get()), 0);
            // Goes through text and a second parse, so the quote and the backslash have to survive
            // being escaped and read back. Restoring from the stored object itself would skip that
            // step.
            JsonPtr reloaded = Parse(TextOf(stored.get()));

            QXCTRL_LTE_CONF record = SentinelConf();
            EXPECT_EQ(QXCtrl_LteJsonToConf(reloaded.get(), &record), 0);
            EXPECT_EQ(RawType(record), static_cast<uint32_t>(QXCTRL_LTE_TYPE_SINGLE_PDN));
            EXPECT_EQ(RawEnable(record.SinglePdnConf), static_cast<uint32_t>(enable));
            EXPECT_STREQ(record.SinglePdnConf.Apn, apn.c_str());
            // An empty list covers the store and the restore together, as the fake is reset once
            // before both.
            EXPECT_EQ(DirectStatements(), std::vector<Statement>{});
        }
    }
}

} // namespace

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

JsonPtr parse(const std::string &text)
{
    json_object *parsed = json_tokener_parse(text.c_str());
    EXPECT_NE(parsed, nullptr) << text;
    return JsonPtr(parsed, json_object_put);
}

std::string textOf(json_object *object)
{
    return json_object_to_json_string_ext(object, JSON_C_TO_STRING_PLAIN);
}

// The members the store writes, and two that belong to other parts of the agent.
const char kOtherMembers[] = R"({"ipAddress":"192.0.2.1","mtu":1500})";
// OtherMembersOf removes exactly these keys. A member added to the store has to be added here too,
// or it will be taken for one of the foreign members and fail the comparison.
const char *const kLteKeys[] = {"lteEnable", "carrier", "apn", "dialNumber"};

std::map<std::string, std::string> membersOf(json_object *object)
{
    std::map<std::string, std::string> members;
    json_object_object_foreach(object, key, value)
    {
        members[key] = json_object_to_json_string_ext(value, JSON_C_TO_STRING_PLAIN);
    }
    return members;
}

std::map<std::string, std::string> otherMembersOf(json_object *object)
{
    std::map<std::string, std::string> members = membersOf(object);
    for (const char *key : kLteKeys) {
        members.erase(key);
    }
    return members;
}

// The stored form read back member by member, with its JSON types.
struct StoredForm {
    bool enableIsBoolean = false;
    bool enable = false;
    std::optional<std::string> carrier;
    std::optional<std::string> apn;
    std::optional<std::string> dialNumber;
};

std::optional<std::string> stringMember(json_object *object, const char *key)
{
    json_object *value = nullptr;
    if (!json_object_object_get_ex(object, key, &value) || !json_object_is_type(value, json_type_string)) {
        return std::nullopt;
    }
    return std::string(json_object_get_string(value));
}

StoredForm readStoredForm(json_object *object)
{
    StoredForm form;
    json_object *enable = nullptr;
    if (json_object_object_get_ex(object, "lteEnable", &enable) && json_object_is_type(enable, json_type_boolean)) {
        form.enableIsBoolean = true;
        form.enable = json_object_get_boolean(enable) != 0;
    }
    form.carrier = stringMember(object, "carrier");
    form.apn = stringMember(object, "apn");
    form.dialNumber = stringMember(object, "dialNumber");
    return form;
}

class JsonPersistence : public ModuleTest {};

struct StoreCase {
    BOOL enable;
    std::string apn;
    const char *carrier;
};

// Stores through the whole-configuration entry or the single-PDN entry.
enum class Entry { WholeConf, SinglePdn };

QX_ERR_T store(Entry through, const QXCTRL_LTE_CONF &conf, json_object *layer3)
{
    return through == Entry::WholeConf ? QXCtrl_LteConfToJson(&conf, layer3)
                                       : QXCtrl_LteSinglePdnConfToJson(&conf.SinglePdnConf, layer3);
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
        {TRUE, textOfLength(62), "manual"},
        {FALSE, "", ""},
    };
    for (Entry through : {Entry::WholeConf, Entry::SinglePdn}) {
        for (const StoreCase &c : cases) {
            SCOPED_TRACE(std::string(through == Entry::WholeConf ? "whole configuration" : "single-PDN") + ", apn \"" +
                         c.apn + "\"");
            fake::reset();
            JsonPtr layer3 = parse(kOtherMembers);
            EXPECT_EQ(store(through, singlePdn(c.enable, c.apn), layer3.get()), 0);

            StoredForm form = readStoredForm(layer3.get());
            EXPECT_TRUE(form.enableIsBoolean);
            EXPECT_EQ(form.enable, c.enable == TRUE);
            EXPECT_EQ(form.carrier, std::optional<std::string>(c.carrier));
            EXPECT_EQ(form.apn, std::optional<std::string>(c.apn)); // stored for every carrier
            EXPECT_EQ(form.dialNumber, std::optional<std::string>("*99#"));
            EXPECT_EQ(otherMembersOf(layer3.get()), membersOf(parse(kOtherMembers).get()));
            EXPECT_EQ(json_object_object_length(layer3.get()), 6);
            EXPECT_EQ(directStatements(), std::vector<Statement>{});
        }
    }
}

TEST_F(JsonPersistence, StoringAgainOverwritesTheMembersInPlace)
{
    JsonPtr layer3 = parse(kOtherMembers);
    ASSERT_EQ(store(Entry::WholeConf, singlePdn(TRUE, "internet"), layer3.get()), 0);
    ASSERT_EQ(store(Entry::WholeConf, singlePdn(FALSE, "cmnet"), layer3.get()), 0);

    EXPECT_EQ(json_object_object_length(layer3.get()), 6);
    StoredForm form = readStoredForm(layer3.get());
    EXPECT_FALSE(form.enable);
    EXPECT_EQ(form.carrier, std::optional<std::string>("cmcc"));
    EXPECT_EQ(form.apn, std::optional<std::string>("cmnet"));
}

TEST_F(JsonPersistence, StoreRefusesAMissingRecordAndTypesOtherThanSinglePdn)
{
    {
        SCOPED_TRACE("no record");
        JsonPtr layer3 = parse(kOtherMembers);
        EXPECT_EQ(QXCtrl_LteConfToJson(nullptr, layer3.get()), kInvalid);
        EXPECT_EQ(textOf(layer3.get()), textOf(parse(kOtherMembers).get()));
        EXPECT_EQ(directStatements(),
                  (std::vector<Statement>{{kLevelError, "QXCtrl_LteConfToJson", "LteConf is invalid\n"}}));
    }
    for (QXCTRL_LTE_TYPE type : {QXCTRL_LTE_TYPE_NONE, QXCTRL_LTE_TYPE_MULTI_PDN, QXCTRL_LTE_TYPE_MAX}) {
        SCOPED_TRACE("type " + std::to_string(static_cast<int>(type)));
        fake::reset();
        QXCTRL_LTE_CONF conf = singlePdn(TRUE, "cmnet");
        conf.LteType = type;
        JsonPtr layer3 = parse(kOtherMembers);
        EXPECT_EQ(QXCtrl_LteConfToJson(&conf, layer3.get()), kInvalid);
        EXPECT_EQ(textOf(layer3.get()), textOf(parse(kOtherMembers).get()));
        EXPECT_EQ(directStatements(), (std::vector<Statement>{{kLevelError, "QXCtrl_LteConfToJson",
                                                               "Lte conf to json failed, ret = -22\n"}}));
    }
}

struct MemberFailureCase {
    const char *message;
    std::vector<std::string> addedBefore;
};

// The members in the order they are written; the Nth failing leaves the ones before it.
const MemberFailureCase kMemberFailures[] = {
    {"Add enable object failed, ret = -12\n", {}},
    {"Add carrier object failed, ret = -12\n", {"lteEnable"}},
    {"Add apn object failed, ret = -12\n", {"carrier", "lteEnable"}},
    {"Add dialNumber object failed, ret = -12\n", {"apn", "carrier", "lteEnable"}},
};

std::vector<std::string> lteKeysIn(json_object *object)
{
    std::vector<std::string> keys;
    for (const auto &member : membersOf(object)) {
        if (member.first != "ipAddress" && member.first != "mtu") {
            keys.push_back(member.first);
        }
    }
    return keys;
}

void expectFailedStore(size_t step)
{
    const MemberFailureCase &failure = kMemberFailures[step];
    EXPECT_EQ(directStatements(), (std::vector<Statement>{
                                      {kLevelError, "QXCtrl_LteSinglePdnConfToJson", failure.message},
                                      {kLevelError, "QXCtrl_LteConfToJson", "Lte conf to json failed, ret = -12\n"},
                                  }));
}

TEST_F(JsonPersistence, StoreStopsWithNoMemoryWhenAMemberCannotBeCreated)
{
    for (size_t step = 0; step < std::size(kMemberFailures); step++) {
        SCOPED_TRACE("member " + std::to_string(step + 1) + " not created");
        fake::reset();
        JsonPtr layer3 = parse(kOtherMembers);
        {
            ScopedJsonFaults faults(static_cast<int>(step + 1), 0);
            EXPECT_EQ(store(Entry::WholeConf, singlePdn(TRUE, "internet"), layer3.get()), kNoMemory);
        }
        EXPECT_EQ(lteKeysIn(layer3.get()), kMemberFailures[step].addedBefore);
        expectFailedStore(step);
    }
}

TEST_F(JsonPersistence, StoreReleasesAMemberTheObjectRefusesAndReportsNoMemory)
{
    for (size_t step = 0; step < std::size(kMemberFailures); step++) {
        SCOPED_TRACE("member " + std::to_string(step + 1) + " refused");
        fake::reset();
        JsonPtr layer3 = parse(kOtherMembers);
        {
            ScopedJsonFaults faults(0, static_cast<int>(step + 1));
            EXPECT_EQ(store(Entry::WholeConf, singlePdn(TRUE, "internet"), layer3.get()), kNoMemory);
            ASSERT_EQ(activeFaults().refused.size(), 1U);
            EXPECT_EQ(activeFaults().released, activeFaults().refused); // released once, nothing else
        }
        EXPECT_EQ(lteKeysIn(layer3.get()), kMemberFailures[step].addedBefore);
        expectFailedStore(step);
    }
}

// What a restore must leave in the record's APN.
enum class ApnAfter { Value, Untouched, Unspecified };

struct RestoreCase {
    const char *name;
    std::string json;
    QX_ERR_T result;
    std::optional<uint32_t> enable; // nullopt: untouched
    ApnAfter apnIs;
    std::string apn;
    std::vector<Statement> statements;
};

const Statement kCarrierWarning = {kLevelWarning, "QXCtrl_LteSinglePdnJsonToConf", "Get carrier failed\n"};
const Statement kApnError = {kLevelError, "QXCtrl_LteSinglePdnJsonToConf", "Get apn failed\n"};
const Statement kEnableError = {kLevelError, "QXCtrl_LteSinglePdnJsonToConf",
                                "Get enable from singlePdn json failed, ret = -22\n"};

std::string manualWithApn(const std::string &apn)
{
    return R"({"lteEnable":true,"carrier":"manual","apn":")" + apn + R"("})";
}

std::vector<RestoreCase> restoreCases()
{
    const std::string apn62 = textOfLength(62);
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
        {"manual with 62 characters", manualWithApn(apn62), 0, 1, ApnAfter::Value, apn62, {}},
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
         manualWithApn(textOfLength(63)),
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
    for (const RestoreCase &c : restoreCases()) {
        SCOPED_TRACE(c.name);
        fake::reset();
        JsonPtr layer3 = parse(c.json);
        const std::string before = textOf(layer3.get());
        QXCTRL_LTE_CONF record = sentinelConf();
        EXPECT_EQ(QXCtrl_LteJsonToConf(layer3.get(), &record), c.result);

        // A restore always yields a single-PDN configuration, whatever the outcome.
        EXPECT_EQ(rawType(record), static_cast<uint32_t>(QXCTRL_LTE_TYPE_SINGLE_PDN));
        const QXCTRL_LTE_SINGLE_PDN_CONF sentinel = sentinelConf().SinglePdnConf;
        if (c.enable.has_value()) {
            EXPECT_EQ(rawEnable(record.SinglePdnConf), *c.enable);
        } else {
            EXPECT_EQ(rawEnable(record.SinglePdnConf), rawEnable(sentinel));
        }
        if (c.apnIs == ApnAfter::Value) {
            EXPECT_STREQ(record.SinglePdnConf.Apn, c.apn.c_str());
        } else if (c.apnIs == ApnAfter::Untouched) {
            EXPECT_EQ(memcmp(record.SinglePdnConf.Apn, sentinel.Apn, sizeof(sentinel.Apn)), 0);
        }
        EXPECT_EQ(directStatements(), c.statements);
        EXPECT_EQ(textOf(layer3.get()), before); // a restore changes nothing in the object
    }
}

// Every APN that fits survives a store, the text the agent saves, and a restore.
TEST_F(JsonPersistence, RoundTripKeepsTheSwitchAndEveryApnThatFits)
{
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
        textOfLength(61),
        textOfLength(62),
    };
    for (BOOL enable : {TRUE, FALSE}) {
        for (const std::string &apn : apns) {
            SCOPED_TRACE("enable " + std::to_string(static_cast<int>(enable)) + ", apn \"" + apn + "\"");
            fake::reset();
            JsonPtr stored = parse(kOtherMembers);
            ASSERT_EQ(store(Entry::WholeConf, singlePdn(enable, apn), stored.get()), 0);
            JsonPtr reloaded = parse(textOf(stored.get()));

            QXCTRL_LTE_CONF record = sentinelConf();
            EXPECT_EQ(QXCtrl_LteJsonToConf(reloaded.get(), &record), 0);
            EXPECT_EQ(rawType(record), static_cast<uint32_t>(QXCTRL_LTE_TYPE_SINGLE_PDN));
            EXPECT_EQ(rawEnable(record.SinglePdnConf), static_cast<uint32_t>(enable));
            EXPECT_STREQ(record.SinglePdnConf.Apn, apn.c_str());
            EXPECT_EQ(directStatements(), std::vector<Statement>{});
        }
    }
}

} // namespace

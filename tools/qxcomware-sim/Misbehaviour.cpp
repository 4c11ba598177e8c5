#include "Misbehaviour.h"

#include <optional>

#include "qxNetconf/ErrorTags.h"
#include "qxPosix/Decimal.h"

namespace qx::sim {
namespace {

namespace netconf = qx::netconf;

constexpr unsigned long kMaxRpcNumber = 1000000;
constexpr unsigned long kMaxDelayMs = 600000;
constexpr unsigned long kMaxCount = 1000000;
// Rpc numbers, delays and counts, leading zeros counted.
constexpr size_t kMaxNumberDigits = 9;

// What follows the '=' of an item.
enum class Value {
    None,        // a flag: no '='
    Rpc,         // N
    Ms,          // MS
    RpcAndMs,    // N:MS
    RpcAndCount, // N:COUNT (MiB, rpc-errors)
    RpcAndTag,   // N:TAG
    Count,       // COUNT (bytes)
};

// One row of the table. The member pointers say where a parsed value goes, and a null pointer
// means the item has no such part. The row must agree with its Value: None needs flag, RpcAndTag
// needs tag, and the numeric shapes need rpc, amount or both.
struct Item {
    std::string_view name;
    Value value;
    bool Misbehaviour::*flag;
    unsigned Misbehaviour::*rpc;
    uint32_t Misbehaviour::*amount; // MS or COUNT
    std::string Misbehaviour::*tag;
};

constexpr Item kItems[] = {
    {"no-hello", Value::None, &Misbehaviour::noHello, nullptr, nullptr, nullptr},
    {"no-session-id", Value::None, &Misbehaviour::noSessionId, nullptr, nullptr, nullptr},
    {"stall-at", Value::Rpc, nullptr, &Misbehaviour::stallAt, nullptr, nullptr},
    {"delay-at", Value::RpcAndMs, nullptr, &Misbehaviour::delayAt, &Misbehaviour::delayMs, nullptr},
    {"delay-every", Value::Ms, nullptr, nullptr, &Misbehaviour::delayEveryMs, nullptr},
    {"exit-at", Value::Rpc, nullptr, &Misbehaviour::exitAt, nullptr, nullptr},
    {"garble-at", Value::Rpc, nullptr, &Misbehaviour::garbleAt, nullptr, nullptr},
    {"wrong-id-at", Value::Rpc, nullptr, &Misbehaviour::wrongIdAt, nullptr, nullptr},
    {"no-id-at", Value::Rpc, nullptr, &Misbehaviour::noIdAt, nullptr, nullptr},
    {"bad-chunk-at", Value::Rpc, nullptr, &Misbehaviour::badChunkAt, nullptr, nullptr},
    {"ok-at", Value::Rpc, nullptr, &Misbehaviour::okAt, nullptr, nullptr},
    {"refuse-at", Value::RpcAndTag, nullptr, &Misbehaviour::refuseAt, nullptr, &Misbehaviour::refuseTag},
    {"no-base-hello", Value::None, &Misbehaviour::noBaseHello, nullptr, nullptr, nullptr},
    {"endless-hello", Value::None, &Misbehaviour::endlessHello, nullptr, nullptr, nullptr},
    {"endless-reply-at", Value::Rpc, nullptr, &Misbehaviour::endlessReplyAt, nullptr, nullptr},
    {"huge-chunk-at", Value::Rpc, nullptr, &Misbehaviour::hugeChunkAt, nullptr, nullptr},
    {"long-reply-at", Value::RpcAndCount, nullptr, &Misbehaviour::longReplyAt, &Misbehaviour::longReplyMiB, nullptr},
    {"cut-at", Value::Rpc, nullptr, &Misbehaviour::cutAt, nullptr, nullptr},
    {"trickle-at", Value::RpcAndMs, nullptr, &Misbehaviour::trickleAt, &Misbehaviour::trickleMs, nullptr},
    {"errors-at", Value::RpcAndCount, nullptr, &Misbehaviour::errorsAt, &Misbehaviour::errorCount, nullptr},
    {"warnings-at", Value::RpcAndCount, nullptr, &Misbehaviour::warningsAt, &Misbehaviour::warningCount, nullptr},
    {"bad-encoding-at", Value::Rpc, nullptr, &Misbehaviour::badEncodingAt, nullptr, nullptr},
    {"long-error-info", Value::Count, nullptr, nullptr, &Misbehaviour::longErrorInfoBytes, nullptr},
};

bool readNumber(std::string_view text, unsigned long max, unsigned long &value)
{
    std::optional<uint64_t> parsed = posix::parseDecimal(text, max, kMaxNumberDigits);
    if (!parsed || *parsed == 0) {
        return false;
    }
    value = static_cast<unsigned long>(*parsed);
    return true;
}

// Walks the enumerators by number from 0 to PartialOperation, so that one has to stay the last and
// the values have to be without gaps for every tag to be found.
bool knownTag(std::string_view tag)
{
    for (int i = 0; i <= static_cast<int>(netconf::ErrorTag::PartialOperation); i++) {
        if (tag == netconf::errorTagName(static_cast<netconf::ErrorTag>(i))) {
            return true;
        }
    }
    return false;
}

bool readValue(const Item &item, std::string_view value, Misbehaviour &parsed)
{
    unsigned long number = 0;
    unsigned long ms = 0;
    size_t colon = value.find(':');
    std::string_view first = value.substr(0, colon);
    std::string_view second = colon == std::string_view::npos ? std::string_view() : value.substr(colon + 1);
    switch (item.value) {
    case Value::None: return false;
    case Value::Rpc:
        if (!readNumber(value, kMaxRpcNumber, number)) {
            return false;
        }
        break;
    case Value::Ms:
        if (!readNumber(value, kMaxDelayMs, ms)) {
            return false;
        }
        break;
    case Value::RpcAndMs:
        if (colon == std::string_view::npos || !readNumber(first, kMaxRpcNumber, number) ||
            !readNumber(second, kMaxDelayMs, ms)) {
            return false;
        }
        break;
    case Value::RpcAndCount:
        if (colon == std::string_view::npos || !readNumber(first, kMaxRpcNumber, number) ||
            !readNumber(second, kMaxCount, ms)) {
            return false;
        }
        break;
    case Value::Count:
        if (!readNumber(value, kMaxCount, ms)) {
            return false;
        }
        break;
    case Value::RpcAndTag:
        if (colon == std::string_view::npos || !readNumber(first, kMaxRpcNumber, number) || !knownTag(second)) {
            return false;
        }
        parsed.*item.tag = std::string(second);
        break;
    }
    if (item.rpc != nullptr) {
        parsed.*item.rpc = static_cast<unsigned>(number);
    }
    if (item.amount != nullptr) {
        parsed.*item.amount = static_cast<uint32_t>(ms);
    }
    return true;
}

bool parseItem(std::string_view text, Misbehaviour &parsed)
{
    size_t equals = text.find('=');
    std::string_view name = text.substr(0, equals);
    for (const Item &item : kItems) {
        if (name != item.name) {
            continue;
        }
        if (item.value == Value::None) {
            if (equals != std::string_view::npos) {
                return false;
            }
            parsed.*item.flag = true;
            return true;
        }
        return equals != std::string_view::npos && readValue(item, text.substr(equals + 1), parsed);
    }
    return false;
}

} // namespace

const char *const kMisbehaviourNames =
    "no-hello, no-session-id, stall-at=N, delay-at=N:MS, delay-every=MS, "
    "exit-at=N, garble-at=N, wrong-id-at=N, no-id-at=N, bad-chunk-at=N, "
    "ok-at=N, refuse-at=N:TAG, no-base-hello, endless-hello, endless-reply-at=N, "
    "huge-chunk-at=N, long-reply-at=N:MB, cut-at=N, trickle-at=N:MS, "
    "errors-at=N:COUNT, warnings-at=N:COUNT, bad-encoding-at=N, long-error-info=BYTES";

void padErrorInfo(std::string &reply, uint32_t bytes)
{
    constexpr std::string_view errorEnd = "</rpc-error>";
    constexpr std::string_view infoEnd = "</error-info>";
    const std::string padding = "<detail>" + std::string(bytes, 'x') + "</detail>";
    for (size_t end = reply.find(errorEnd); end != std::string::npos; end = reply.find(errorEnd, end)) {
        size_t start = reply.rfind("<rpc-error>", end);
        size_t info = reply.find(infoEnd, start);
        if (info != std::string::npos && info < end) {
            reply.insert(info, padding);
        } else {
            reply.insert(end, "<error-info>" + padding + std::string(infoEnd));
        }
        end = reply.find(errorEnd, end) + errorEnd.size();
    }
}

bool parseMisbehaviour(std::string_view text, Misbehaviour &misbehaviour, std::string &error)
{
    Misbehaviour parsed;
    while (!text.empty()) {
        size_t comma = text.find(',');
        std::string_view item = text.substr(0, comma);
        if (!parseItem(item, parsed)) {
            error = "bad misbehaviour '" + std::string(item) + "' (" + kMisbehaviourNames + ")";
            return false;
        }
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
    misbehaviour = parsed;
    return true;
}

} // namespace qx::sim

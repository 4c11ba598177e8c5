/*
 * Turns comma-separated option texts into BootOptions and FaultPlan values and formats such values
 * as text again. Both parsers split the text first, then take each item apart at its equals sign
 * and check the value by the item's name. They work on a copy of the caller's value and assign it
 * after the last item has passed, so a failed parse leaves the target as it was and puts the
 * reason into error. As the copy starts from the current value, boot items override single
 * settings and fault items are appended.
 */
#include "qxComwareSim/Options.h"

#include <limits>
#include <optional>

#include "Schema.h"
#include "qxPosix/Decimal.h"

namespace qx::sim {
namespace {

constexpr int kDefaultFaultCode = -5; // EIO
// Counts, codes and indexes of the boot and fault texts, leading zeros counted.
constexpr size_t kMaxNumberDigits = 10;

// Indexed by the numeric value of EditOp in editOpName, so the order must be that of the
// enumerators, and a new enumerator needs its name at the same position.
const char *const kEditOpNames[] = {"merge", "replace", "create", "delete", "remove", "none"};

// The items between commas, trimmed of spaces. An empty item (",,", a comma
// at either end) is a slip that would otherwise pass unnoticed: false.
bool splitItems(std::string_view text, std::vector<std::string_view> &items, std::string &error)
{
    std::string_view whole = text;
    // An empty text skips the loop and succeeds with no items, so parsing it changes nothing.
    while (!text.empty()) {
        size_t comma = text.find(',');
        std::string_view item = text.substr(0, comma);
        while (!item.empty() && item.front() == ' ') {
            item.remove_prefix(1);
        }
        while (!item.empty() && item.back() == ' ') {
            item.remove_suffix(1);
        }
        // The second test catches a comma at the end: for "a," the item itself is fine, but the
        // remaining text would be empty and the loop would stop without noticing. In "a,,b" the
        // first test fails the second item.
        if (item.empty() || (comma != std::string_view::npos && comma + 1 == text.size())) {
            error = "empty item in \"" + std::string(whole) + "\": items are separated by single commas";
            return false;
        }
        items.push_back(item);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
    return true;
}

// What a fail-table fault can name: a module, MODULE/TABLE or the table's
// whole path, as EditPlan::touches matches them.
bool isKnownTableName(std::string_view name)
{
    for (const TableSpec &def : allTables()) {
        if (name == def.module || name == std::string(def.module) + "/" + std::string(def.table) ||
            name == def.path()) {
            return true;
        }
    }
    return false;
}

// Leaves value untouched when nothing is parsed. Ten digits are enough for the largest maximum
// passed here, 4294967295.
bool parseUnsigned(std::string_view text, uint64_t max, uint64_t &value)
{
    std::optional<uint64_t> parsed = qx::posix::parseDecimal(text, max, kMaxNumberDigits);
    if (parsed) {
        value = *parsed;
    }
    return parsed.has_value();
}

// Takes a minus sign and a magnitude from 1 to 4095: "-5" gives -5, while "5", "-0" and "-4096"
// return false and leave code alone.
bool parseCode(std::string_view text, int &code)
{
    uint64_t magnitude = 0;
    if (text.size() < 2 || text[0] != '-' || !parseUnsigned(text.substr(1), 4095, magnitude) || magnitude == 0) {
        return false;
    }
    code = -static_cast<int>(magnitude);
    return true;
}

// "NAME=VALUE" -> name, value; a bare "NAME" has an empty value.
void splitItem(std::string_view item, std::string_view &name, std::string_view &value)
{
    // Splits at the first equals sign, so a value may hold further ones. "NAME=" and "NAME" come
    // out the same, with an empty value.
    size_t equals = item.find('=');
    name = item.substr(0, equals);
    value = equals == std::string_view::npos ? std::string_view() : item.substr(equals + 1);
}

// "SUBJECT:CODE" with the code optional; the subject itself holds no ':' here.
bool splitCode(std::string_view value, std::string_view &subject, int &code)
{
    // Splits at the last colon: "12:-7" gives subject 12 and code -7, "12" gives subject 12 and
    // the default -5. A colon with nothing behind it is refused, because parseCode wants at least
    // two characters.
    size_t colon = value.rfind(':');
    subject = value.substr(0, colon);
    code = kDefaultFaultCode;
    return colon == std::string_view::npos || parseCode(value.substr(colon + 1), code);
}

// Zero is refused because the router's lookup answers 0 for an interface it misses, so 0 cannot
// also be an index.
bool parseIndex(std::string_view value, uint32_t &index)
{
    uint64_t parsed = 0;
    if (!parseUnsigned(value, std::numeric_limits<uint32_t>::max(), parsed) || parsed == 0) {
        return false;
    }
    index = static_cast<uint32_t>(parsed);
    return true;
}

std::string badItem(std::string_view item, const char *expected)
{
    return "bad item \"" + std::string(item) + "\": expected " + expected;
}

} // namespace

const char *editOpName(EditOp op)
{
    return kEditOpNames[static_cast<size_t>(op)];
}

// A field added to BootOptions has to be compared here too, or options that differ only in it
// count as equal.
bool BootOptions::operator==(const BootOptions &other) const
{
    return cellularPresent == other.cellularPresent && cellularIfIndex == other.cellularIfIndex &&
           channelIfIndex == other.channelIfIndex && configNamespace == other.configNamespace &&
           dataNamespace == other.dataNamespace;
}

// With "no-cellular,cellular-index=7" the presence flag is cleared, the cellular index becomes 7
// and the channel index keeps what boot held. When a name is repeated the last item wins. No item
// sets the presence flag back to true.
bool parseBootText(std::string_view text, BootOptions &boot, std::string &error)
{
    BootOptions parsed = boot;
    std::vector<std::string_view> items;
    if (!splitItems(text, items, error)) {
        return false;
    }
    for (std::string_view item : items) {
        std::string_view name, value;
        splitItem(item, name, value);
        // An item such as "no-cellular=1" fails the value test and falls through to the last
        // branch, which reports it.
        if (name == "no-cellular" && value.empty()) {
            parsed.cellularPresent = false;
        } else if (name == "cellular-index") {
            if (!parseIndex(value, parsed.cellularIfIndex)) {
                error = badItem(item, "cellular-index=N with N from 1 to 4294967295");
                return false;
            }
        } else if (name == "channel-index") {
            if (!parseIndex(value, parsed.channelIfIndex)) {
                error = badItem(item, "channel-index=N with N from 1 to 4294967295");
                return false;
            }
        } else {
            error = badItem(item, "no-cellular, cellular-index=N or channel-index=N");
            return false;
        }
    }
    boot = parsed;
    return true;
}

bool parseFaultText(std::string_view text, FaultPlan &plan, std::string &error)
{
    FaultPlan parsed = plan;
    std::vector<std::string_view> items;
    if (!splitItems(text, items, error)) {
        return false;
    }
    for (std::string_view item : items) {
        std::string_view name, value, subject;
        splitItem(item, name, value);
        if (name == "fail-request") {
            FaultPlan::FailRequest fault;
            uint64_t nth = 0;
            // The upper bound fits a 32-bit unsigned, so the cast below loses nothing.
            if (!splitCode(value, subject, fault.code) || !parseUnsigned(subject, 1000000000, nth) || nth == 0) {
                error = badItem(item, "fail-request=N[:CODE] with N from 1 and a negative CODE");
                return false;
            }
            fault.nth = static_cast<unsigned>(nth);
            parsed.failRequests.push_back(fault);
        } else if (name == "fail-table") {
            FaultPlan::FailTable fault;
            if (!splitCode(value, subject, fault.code) || subject.empty()) {
                error = badItem(item, "fail-table=MODULE[/TABLE][:CODE] with a negative CODE");
                return false;
            }
            // Checked after the syntax, so a malformed item and an unknown name get different
            // messages. An accepted misspelling would be a fault that names nothing an edit can
            // touch.
            if (!isKnownTableName(subject)) {
                error = badItem(item, "a module or MODULE/TABLE the router knows, e.g. DDR or DDR/DDRDialNumber");
                return false;
            }
            fault.table = std::string(subject);
            parsed.failTables.push_back(fault);
        } else if (name == "miss-lookup") {
            FaultPlan::MissLookup fault;
            size_t at = value.rfind('@');
            uint64_t nth = 0;
            // Without an at sign nth stays 0. A written 0 is refused, so a 0 from this parser
            // means that N was left out, and formatFaultText drops the suffix for it.
            if (at != std::string_view::npos && (!parseUnsigned(value.substr(at + 1), 1000000000, nth) || nth == 0)) {
                error = badItem(item, "miss-lookup=IFNAME[@N] with N from 1");
                return false;
            }
            fault.ifName = std::string(value.substr(0, at));
            fault.nth = static_cast<unsigned>(nth);
            // Also catches "@2", where nothing stands before the at sign. Whether an interface of
            // that name exists is not checked.
            if (fault.ifName.empty()) {
                error = badItem(item, "miss-lookup=IFNAME[@N]");
                return false;
            }
            parsed.missLookups.push_back(fault);
        } else {
            error = badItem(item, "fail-request=N[:CODE], fail-table=MODULE[/TABLE][:CODE] or miss-lookup=IFNAME[@N]");
            return false;
        }
    }
    plan = parsed;
    return true;
}

// Covers the settings parseBootText can read; the namespaces have no item and are not written. A
// present cellular shows only as the absence of no-cellular, so the text restores it only onto
// options that already have it present.
std::string formatBootText(const BootOptions &boot)
{
    std::string text;
    if (!boot.cellularPresent) {
        text += "no-cellular,";
    }
    text += "cellular-index=" + std::to_string(boot.cellularIfIndex);
    text += ",channel-index=" + std::to_string(boot.channelIfIndex);
    return text;
}

// Groups the items by kind, keeping the order within each kind. The code is written even when it
// is the default: "fail-request=3" comes back as "fail-request=3:-5".
std::string formatFaultText(const FaultPlan &plan)
{
    std::string text;
    // The comma goes in front of each item but the first, since splitItems would reject one at
    // either end.
    auto add = [&text](const std::string &item) { text += (text.empty() ? "" : ",") + item; };
    for (const auto &fault : plan.failRequests) {
        add("fail-request=" + std::to_string(fault.nth) + ":" + std::to_string(fault.code));
    }
    for (const auto &fault : plan.failTables) {
        add("fail-table=" + fault.table + ":" + std::to_string(fault.code));
    }
    for (const auto &fault : plan.missLookups) {
        add("miss-lookup=" + fault.ifName + (fault.nth == 0 ? "" : "@" + std::to_string(fault.nth)));
    }
    return text;
}

} // namespace qx::sim

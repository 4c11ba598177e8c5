#include "InputRules.h"

#include <cstdio>

#include "Errors.h"
#include "Notice.h"
#include "qxCtrlLte.h"

namespace qx::cli {
namespace {

constexpr size_t kMaxApnLength = QXCTRL_LTE_APN_SIZE - 1;
// An APN that breaks the rule is quoted this far in a message.
constexpr size_t kQuotedApnBytes = 80;

const std::string kApnRule = "an APN network identifier is labels of letters, digits and hyphens, each beginning and "
                             "ending with a letter or digit, separated by dots, at most " +
                             std::to_string(kMaxApnLength) + " characters in all";

bool isLetterOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::string characterText(char c)
{
    char text[16];
    if (c > ' ' && c < 0x7f) {
        (void)std::snprintf(text, sizeof text, "'%c'", c);
    } else {
        (void)std::snprintf(text, sizeof text, "byte 0x%02x", static_cast<unsigned char>(c));
    }
    return text;
}

// The APN in a message: as it is (the line is made printable where it is
// written), cut where it is far beyond any APN.
std::string quotedApn(const std::string &apn)
{
    if (apn.size() <= kQuotedApnBytes) {
        return "\"" + apn + "\"";
    }
    return "\"" + apn.substr(0, kQuotedApnBytes) + "...\" (" + std::to_string(apn.size()) + " bytes)";
}

std::optional<std::string> labelBreach(const std::string &label, size_t number)
{
    const std::string which = "label " + std::to_string(number);
    if (label.empty()) {
        return which + " is empty";
    }
    if (!isLetterOrDigit(label.front())) {
        return which + " begins with " + characterText(label.front());
    }
    if (!isLetterOrDigit(label.back())) {
        return which + " ends with " + characterText(label.back());
    }
    return std::nullopt;
}

} // namespace

void checkApplyInterface(const std::string &ifName, bool storeOnly)
{
    bool applied = _QXCtrl_LteIsSinglePdnIfName(ifName.c_str()) == TRUE;
    if (!applied && !storeOnly) {
        throw UsageError("the module applies single-PDN configurations to " QXCTRL_LTE_CHANNEL_IF_NAME
                         " only, not to '" +
                         ifName + "': give --store-only to keep a configuration for it that is never applied");
    }
    if (applied && storeOnly) {
        throw UsageError("--store-only is for an interface the module never applies to; " + ifName +
                         " is applied (leave --store-only out)");
    }
}

std::optional<std::string> apnRuleBreach(const std::string &apn)
{
    if (apn.size() > kMaxApnLength) {
        return "it has " + std::to_string(apn.size()) + " characters";
    }
    size_t labelStart = 0;
    size_t labelNumber = 1;
    for (size_t i = 0; i <= apn.size(); ++i) {
        if (i < apn.size() && apn[i] != '.') {
            if (!isLetterOrDigit(apn[i]) && apn[i] != '-') {
                return characterText(apn[i]) + " at offset " + std::to_string(i);
            }
            continue;
        }
        if (apn.empty()) {
            break;
        }
        if (auto breach = labelBreach(apn.substr(labelStart, i - labelStart), labelNumber)) {
            return breach;
        }
        labelStart = i + 1;
        ++labelNumber;
    }
    return std::nullopt;
}

void checkTypedApn(const std::string &apn)
{
    if (auto breach = apnRuleBreach(apn)) {
        throw UsageError("--apn " + quotedApn(apn) + " is not an APN network identifier (" + *breach +
                         "): " + kApnRule + "; none at all is the carrier's default");
    }
}

void warnOfEncodedApn(const LteConf &message)
{
    if (message.singlepdn == nullptr || message.singlepdn->apn == nullptr) {
        return;
    }
    std::string apn = message.singlepdn->apn;
    if (auto breach = apnRuleBreach(apn)) {
        printWarning("singlePdn.apn " + quotedApn(apn) + " is not an APN network identifier (" + *breach +
                     "): " + kApnRule + "; it goes to the module as it is");
    }
}

} // namespace qx::cli

// What apply takes from the command line and from an encoded message before
// anything is converted or stored: the interface, and the APN's form.
#pragma once

#include <optional>
#include <string>

#include "quorvexMsg.pb-c.h"

namespace qx::cli {

// The module applies single-PDN configurations to one interface only
// (_QXCtrl_LteIsSinglePdnIfName); a configuration stored for another is never
// applied. UsageError naming --store-only for another name without it, and
// for --store-only with the interface the module applies to.
void checkApplyInterface(const std::string &ifName, bool storeOnly);

// An APN network identifier: labels of letters, digits and hyphens, each
// beginning and ending with a letter or digit, separated by dots, within the
// module's QXCTRL_LTE_APN_SIZE - 1 characters. Empty is the carrier's default
// and passes. What breaks the rule, in words; nullopt when nothing does.
std::optional<std::string> apnRuleBreach(const std::string &apn);

// UsageError naming the rule for an APN given with --apn that breaks it.
void checkTypedApn(const std::string &apn);

// An encoded message's APN goes to the module as it is, whatever its form:
// a warning on standard error for one that breaks the rule. Only the
// single-PDN part's APN is taken by the module.
void warnOfEncodedApn(const LteConf &message);

} // namespace qx::cli

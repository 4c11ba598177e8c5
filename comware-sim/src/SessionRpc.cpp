/*
 * Answers the lock, unlock and kill-session operations. answerSessionRpc picks the parameter an
 * operation takes, onlyParameter finds it and refuses whatever else stands there, and its value is
 * checked before the SessionStore is called, so a malformed request leaves the store untouched.
 * isSessionOperation must have accepted the name first, as answerSessionRpc takes a name it does
 * not know for unlock.
 */
#include "SessionRpc.h"

#include <limits>
#include <string>
#include <vector>

#include "Datastore.h"
#include "EditConfigParser.h"
#include "Refusal.h"
#include "qxNetconf/Xml.h"
#include "qxPosix/Decimal.h"

namespace qx::sim {
namespace {

constexpr std::string_view kLock = "lock";
constexpr std::string_view kUnlock = "unlock";
constexpr std::string_view kKillSession = "kill-session";

Result refuseRequest(ErrorTag tag, const std::string &path, std::string message)
{
    return refuse(tag, kProtocolLayer, path, std::move(message));
}

// The one parameter element Name of the operation at Path.
Result onlyParameter(const xmlNode *operation, const std::string &path, std::string_view name, const xmlNode *&found)
{
    // found is meaningful just when the result is ok: after a repeated element it still points at
    // the first one.
    std::vector<const xmlNode *> children;
    if (!netconf::elementChildren(operation, children)) {
        return refuseRequest(ErrorTag::BadElement, path, "the operation holds text");
    }
    if (operation->properties != nullptr) {
        return refuseRequest(ErrorTag::UnknownAttribute, path,
                             std::string(netconf::localName(operation)) + " takes no attribute " +
                                 reinterpret_cast<const char *>(operation->properties->name));
    }
    found = nullptr;
    for (const xmlNode *child : children) {
        std::string childPath = path + "/" + std::string(netconf::localName(child));
        // Name and namespace must both match, so the right name in another namespace counts as
        // unknown.
        if (!netconf::isElement(child, name, netconf::kBaseNamespace)) {
            return refuseRequest(ErrorTag::UnknownElement, childPath,
                                 "the operation takes " + std::string(name) + " only");
        }
        if (found != nullptr) {
            return refuseRequest(ErrorTag::BadElement, childPath, std::string(name) + " is given twice");
        }
        found = child;
    }
    if (found == nullptr) {
        return refuseRequest(ErrorTag::MissingElement, path + "/" + std::string(name),
                             "the operation needs " + std::string(name));
    }
    return {};
}

Result readSessionId(const xmlNode *node, const std::string &path, uint32_t &id)
{
    std::string text;
    if (!netconf::leafText(node, text)) {
        return refuseRequest(ErrorTag::BadElement, path, "session-id holds elements");
    }
    // The limit keeps the cast below lossless; 0 is no valid session id, so it is refused as well.
    std::optional<uint64_t> value = qx::posix::parseDecimal(text, std::numeric_limits<uint32_t>::max());
    if (!value || *value == 0) {
        return refuseRequest(ErrorTag::InvalidValue, path, "session-id must be a number from 1 to 4294967295");
    }
    id = static_cast<uint32_t>(*value);
    return {};
}

} // namespace

bool isSessionOperation(std::string_view operation)
{
    return operation == kLock || operation == kUnlock || operation == kKillSession;
}

Result answerSessionRpc(const xmlNode *operation, uint32_t session, SessionStore &sessions)
{
    std::string_view name = netconf::localName(operation);
    std::string path = "/rpc/" + std::string(name);
    const xmlNode *parameter = nullptr;
    if (name == kKillSession) {
        uint32_t target = kNoSession;
        // The steps are chained on the result: readSessionId runs only with a parameter found, and
        // kill only with an id read.
        Result result = onlyParameter(operation, path, "session-id", parameter);
        if (result.ok()) {
            result = readSessionId(parameter, path + "/session-id", target);
        }
        return result.ok() ? sessions.kill(session, target) : result;
    }
    Result result = onlyParameter(operation, path, "target", parameter);
    if (result.ok()) {
        // The store's lock calls take no datastore argument and concern running alone, so the
        // target has to pass checkRunning before either is made.
        result = checkRunning(parameter, path + "/target");
    }
    if (!result.ok()) {
        return result;
    }
    return name == kLock ? sessions.lockRunning(session) : sessions.unlockRunning(session);
}

} // namespace qx::sim

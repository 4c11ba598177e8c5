// The rpcs of the lock and session tests, and what a reply to one says.
#pragma once

#include <cstdint>
#include <string>

#include "simTestSupport.h"

namespace qx::sim::test {

inline constexpr const char *kSessionRpcMessageId = "7";

inline std::string baseRpc(const std::string &operation)
{
    return std::string("<rpc message-id='") + kSessionRpcMessageId +
           "' xmlns='urn:ietf:params:xml:ns:netconf:base:1.0'>" + operation + "</rpc>";
}

inline const std::string kLock = baseRpc("<lock><target><running/></target></lock>");
inline const std::string kUnlock = baseRpc("<unlock><target><running/></target></unlock>");
inline const std::string kCloseSession = baseRpc("<close-session/>");

inline std::string killRpc(uint32_t session)
{
    return baseRpc("<kill-session><session-id>" + std::to_string(session) + "</session-id></kill-session>");
}

// An edit that adds dialer rule Number: a fresh row each time.
inline std::string groupRuleRpc(int number)
{
    return editRpc("<DDR> <DiaGroupRule> <GroupRule> <GroupNumber>" + std::to_string(number) +
                   "</GroupNumber> <IpProtocol>1</IpProtocol> </GroupRule> </DiaGroupRule> </DDR>");
}

// "ok", the error-tag, or what the reply is when it is neither.
inline std::string outcomeOf(const std::string &reply)
{
    constexpr std::string_view kOpen = "<error-tag>";
    if (reply.find("<ok/>") != std::string::npos) {
        return "ok";
    }
    size_t start = reply.find(kOpen);
    size_t end = reply.find("</error-tag>");
    return start == std::string::npos || end == std::string::npos
               ? reply
               : reply.substr(start + kOpen.size(), end - start - kOpen.size());
}

inline bool holds(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

} // namespace qx::sim::test

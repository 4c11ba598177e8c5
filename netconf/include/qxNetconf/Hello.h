// The hello exchange that opens every NETCONF session (RFC 6241 section 8.1):
// each side sends its capabilities, the server its session-id; chunked
// framing follows when both offer base:1.1 (RFC 6242 section 4.1).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qxNetconf/Framing.h"

namespace qx::netconf {

inline constexpr std::string_view base10Capability = "urn:ietf:params:netconf:base:1.0";
inline constexpr std::string_view base11Capability = "urn:ietf:params:netconf:base:1.1";

// Most capabilities a peer's hello may list: routers list a few hundred at
// most (base versions, capabilities, one per YANG module); a hello of more
// is refused rather than kept.
inline constexpr size_t kMaxHelloCapabilities = 1024;

// The hello text (without framing); SessionId only from a server.
std::string helloMessage(const std::vector<std::string> &capabilities, std::optional<uint32_t> sessionId = {});

struct PeerHello {
    std::vector<std::string> capabilities;
    std::optional<uint32_t> sessionId;

    bool offers(std::string_view capability) const;
};

// A hello from the peer; false with a one-line reason when the text is not
// one or lists more than kMaxHelloCapabilities.
bool parseHello(std::string_view text, PeerHello &hello, std::string &error);

// The framing after the hellos when we offer base:1.0 and, with WeOffer11,
// base:1.1 too; nullopt when the peer offers no base version we speak.
std::optional<Framing> negotiatedFraming(const PeerHello &peer, bool weOffer11);

} // namespace qx::netconf

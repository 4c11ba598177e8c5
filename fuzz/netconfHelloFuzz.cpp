// Text as a peer's hello. One that parses must negotiate the framing its
// capabilities call for, from either side's offer, and carry a session-id
// only as a number from 1 to 4294967295. Written again as the server (with
// its session-id) or as the client (without one, which a server requires)
// it must read back the same.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzzCheck.h"
#include "qxNetconf/Hello.h"

namespace {

using qx::netconf::Framing;
using qx::netconf::PeerHello;

void checkFraming(const PeerHello &hello)
{
    const bool offers10 = hello.offers(qx::netconf::base10Capability);
    const bool offers11 = hello.offers(qx::netconf::base11Capability);
    for (bool weOffer11 : {false, true}) {
        std::optional<Framing> framing = qx::netconf::negotiatedFraming(hello, weOffer11);
        if (weOffer11 && offers11) {
            QX_FUZZ_CHECK(framing == Framing::Chunked);
        } else if (offers10) {
            QX_FUZZ_CHECK(framing == Framing::EndOfMessage);
        } else {
            QX_FUZZ_CHECK(!framing.has_value());
        }
    }
}

void checkReadsBack(const PeerHello &hello, std::optional<uint32_t> sessionId)
{
    PeerHello again;
    std::string error;
    QX_FUZZ_CHECK(qx::netconf::parseHello(qx::netconf::helloMessage(hello.capabilities, sessionId), again, error));
    QX_FUZZ_CHECK(again.capabilities == hello.capabilities);
    QX_FUZZ_CHECK(again.sessionId == sessionId);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    const std::string_view text(reinterpret_cast<const char *>(Data), Size);
    PeerHello hello;
    hello.sessionId = 7; // a refused hello must leave this as it was
    std::string error;
    if (!qx::netconf::parseHello(text, hello, error)) {
        QX_FUZZ_CHECK(!error.empty());
        QX_FUZZ_CHECK(error.find('\n') == std::string::npos);
        QX_FUZZ_CHECK(hello.sessionId == 7u && hello.capabilities.empty());
        return 0;
    }
    if (hello.sessionId) {
        QX_FUZZ_CHECK(*hello.sessionId >= 1);
        QX_FUZZ_CHECK(text.find("session-id") != std::string_view::npos);
    }
    checkFraming(hello);
    checkReadsBack(hello, hello.sessionId.value_or(1)); // as the server
    checkReadsBack(hello, std::nullopt);                // as the client
    return 0;
}

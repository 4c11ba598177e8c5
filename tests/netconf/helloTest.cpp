// The hello exchange: what each side reads from the other's hello, and the
// framing both then use.
#include <gtest/gtest.h>

#include "qxNetconf/Hello.h"

namespace {

using qx::netconf::base10Capability;
using qx::netconf::base11Capability;
using qx::netconf::Framing;
using qx::netconf::helloMessage;
using qx::netconf::negotiatedFraming;
using qx::netconf::parseHello;
using qx::netconf::PeerHello;

TEST(Hello, WrittenHelloReadsBackWithItsCapabilitiesAndSessionId)
{
    // The '&' in the second capability has to be escaped when the hello is written and decoded
    // when it is read, or the lists would differ.
    const std::vector<std::string> capabilities = {std::string(base10Capability), "urn:x:cap?a=1&b=2"};
    PeerHello hello;
    std::string error;
    ASSERT_TRUE(parseHello(helloMessage(capabilities, 4711), hello, error)) << error;
    EXPECT_EQ(hello.capabilities, capabilities);
    EXPECT_EQ(hello.sessionId, 4711U);

    // The same PeerHello is used again while it still holds 4711 from the first parse, so
    // parseHello must clear the session id when the new hello has none.
    ASSERT_TRUE(parseHello(helloMessage(capabilities), hello, error)) << error;
    EXPECT_FALSE(hello.sessionId.has_value());
}

TEST(Hello, CapabilitiesAreReadWithoutSurroundingWhitespace)
{
    PeerHello hello;
    std::string error;
    // Line feeds and spaces surround the capability's text. The offers() check below would miss it
    // if they were kept as part of the name.
    ASSERT_TRUE(parseHello("<hello xmlns=\"urn:ietf:params:xml:ns:netconf:base:1.0\">\n <capabilities>\n"
                           "  <capability>\n   urn:ietf:params:netconf:base:1.1\n  </capability>\n"
                           " </capabilities>\n <session-id>7</session-id>\n</hello>",
                           hello, error))
        << error;
    EXPECT_TRUE(hello.offers(base11Capability));
}

struct BadHello {
    const char *name;
    const char *text;
};

void PrintTo(const BadHello &testCase, std::ostream *out)
{
    *out << testCase.name;
}

// Some rows are well-formed XML and must fail on meaning alone: HelloInNoNamespace has the right
// element names but no namespace, and a session id of 0 is a number yet still refused.
// DocumentType declares an entity that it never uses, so the declaration itself has to be reason
// enough.
const BadHello kBadHellos[] = {
    {"NotXml", "<hello"},
    {"NotAHello", "<rpc xmlns='urn:ietf:params:xml:ns:netconf:base:1.0'/>"},
    {"HelloInNoNamespace", "<hello><capabilities/></hello>"},
    {"NoCapabilities", "<hello xmlns='urn:ietf:params:xml:ns:netconf:base:1.0'/>"},
    {"SessionIdNotANumber", "<hello xmlns='urn:ietf:params:xml:ns:netconf:base:1.0'><capabilities/>"
                            "<session-id>x1</session-id></hello>"},
    {"SessionIdZero", "<hello xmlns='urn:ietf:params:xml:ns:netconf:base:1.0'><capabilities/>"
                      "<session-id>0</session-id></hello>"},
    {"DocumentType", "<!DOCTYPE hello [<!ENTITY a 'b'>]><hello xmlns='urn:ietf:params:xml:ns:netconf:base:1.0'>"
                     "<capabilities/></hello>"},
};

class HelloRefused : public testing::TestWithParam<BadHello> {};

TEST_P(HelloRefused, WithAReason)
{
    PeerHello hello;
    std::string error;
    EXPECT_FALSE(parseHello(GetParam().text, hello, error));
    // A refusal without text would leave the caller nothing to report, so each bad hello must also
    // fill in error.
    EXPECT_FALSE(error.empty());
}

INSTANTIATE_TEST_SUITE_P(Hello, HelloRefused, testing::ValuesIn(kBadHellos),
                         [](const testing::TestParamInfo<BadHello> &Info) { return Info.param.name; });

// There is a flag for our side's 1.1 only, because our offer of 1.0 is taken for granted: a peer
// with 1.0 gets EndOfMessage whatever weOffer11 says, unless both have 1.1. An expected nullopt
// means that the two sides share no base version and no framing may be chosen.
struct NegotiationCase {
    const char *name;
    std::vector<std::string> peerOffers;
    bool weOffer11;
    std::optional<Framing> expected;
};

void PrintTo(const NegotiationCase &testCase, std::ostream *out)
{
    *out << testCase.name;
}

class FramingNegotiation : public testing::TestWithParam<NegotiationCase> {};

TEST_P(FramingNegotiation, ChunkedOnlyWhenBothOfferBase11)
{
    PeerHello peer;
    // The capabilities are set directly, so these cases depend on the choice of framing and not on
    // how a hello is parsed.
    peer.capabilities = GetParam().peerOffers;
    EXPECT_EQ(negotiatedFraming(peer, GetParam().weOffer11), GetParam().expected);
}

const std::string k10(base10Capability);
const std::string k11(base11Capability);

// With both versions in common, Chunked wins over EndOfMessage. A peer that offers 1.1 only, while
// we do not, must give nullopt and not fall back to EndOfMessage, which that peer never offered.
INSTANTIATE_TEST_SUITE_P(Hello, FramingNegotiation,
                         testing::Values(NegotiationCase{"BothOffer11", {k10, k11}, true, Framing::Chunked},
                                         NegotiationCase{"PeerOffers11Only", {k11}, true, Framing::Chunked},
                                         NegotiationCase{"PeerOffers10Only", {k10}, true, Framing::EndOfMessage},
                                         NegotiationCase{"WeOffer10Only", {k10, k11}, false, Framing::EndOfMessage},
                                         NegotiationCase{"NoBaseInCommon", {k11}, false, std::nullopt},
                                         NegotiationCase{"NoBaseAtAll", {"urn:x:other"}, true, std::nullopt}),
                         [](const testing::TestParamInfo<NegotiationCase> &Info) { return Info.param.name; });

} // namespace

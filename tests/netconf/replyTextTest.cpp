// The rpc-reply texts, byte for byte: what the simulated router and its
// server send back.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "qxNetconf/ReplyReading.h"
#include "qxNetconf/ReplyText.h"

namespace {

using namespace qx::netconf;

// Checks the text that okReply, errorReply and dataReply build, mostly against whole literals, so
// a change of quote style, attribute order or escaping fails. Two tests also pass errorReply's
// text to readRpcReply and check the parsed fields, which holds writer and reader to the same
// format. The tests share only this namespace constant and run in any order.
constexpr char kBase[] = "urn:ietf:params:xml:ns:netconf:base:1.0";

TEST(ReplyText, OkCarriesTheMessageIdOnlyWhenGiven)
{
    EXPECT_EQ(okReply("7"), std::string("<rpc-reply xmlns='") + kBase + "' message-id='7'><ok/></rpc-reply>");
    // An empty id still counts as given and writes message-id=''; only nullopt, below, drops the
    // attribute.
    EXPECT_EQ(okReply(std::string_view()),
              std::string("<rpc-reply xmlns='") + kBase + "' message-id=''><ok/></rpc-reply>");
    EXPECT_EQ(okReply(std::nullopt), std::string("<rpc-reply xmlns='") + kBase + "'><ok/></rpc-reply>");
    // The value stands in single quotes, so a raw apostrophe in the id would end it early.
    EXPECT_EQ(okReply("a'<&"),
              std::string("<rpc-reply xmlns='") + kBase + "' message-id='a&apos;&lt;&amp;'><ok/></rpc-reply>");
}

TEST(ReplyText, ErrorCarriesItsFieldsEscapedAndThePathOnlyWhenKnown)
{
    Result refused{-17, NetconfError{ErrorTag::DataExists, kApplicationLayer, "/rpc/edit-config/config/top/DDR",
                                     "row <1> & more"}};
    EXPECT_EQ(errorReply("9", refused),
              std::string("<rpc-reply xmlns='") + kBase +
                  "' message-id='9'><rpc-error><error-type>application</error-type><error-tag>data-exists"
                  "</error-tag><error-severity>error</error-severity><error-path>/rpc/edit-config/config/top/DDR"
                  "</error-path><error-message xml:lang='en'>row &lt;1&gt; &amp; more</error-message></rpc-error>"
                  "</rpc-reply>");
    // An empty path means unknown: the whole error-path element is left out, not written empty.
    refused.error->path.clear();
    EXPECT_EQ(errorReply(std::nullopt, refused).find("error-path"), std::string::npos);
}

TEST(ReplyText, ErrorInfoAndTheRpcsOtherAttributesAreWrittenAndReadBack)
{
    Result refused{-2, NetconfError{ErrorTag::UnknownAttribute,
                                    kProtocolLayer,
                                    "/rpc/get",
                                    "no <attribute>",
                                    {{"bad-attribute", "a&b"}, {"bad-element", "get"}}}};
    // The extra attributes are passed with their own leading space and land directly after
    // message-id.
    std::string text = errorReply("5", refused, " session='1'");
    EXPECT_EQ(text.rfind(std::string("<rpc-reply xmlns='") + kBase + "' message-id='5' session='1'><rpc-error>", 0), 0U)
        << text;
    EXPECT_NE(text.find("</error-message><error-info><bad-attribute>a&amp;b</bad-attribute><bad-element>get"
                        "</bad-element></error-info></rpc-error>"),
              std::string::npos)
        << text;
    RpcReply read = readRpcReply(text);
    ASSERT_EQ(read.kind, ReplyKind::Errors) << read.problem;
    ASSERT_EQ(read.errors.size(), 1U);
    EXPECT_EQ(read.errors[0].tag, "unknown-attribute");
    // The reader has undone the escaping: the text held the ampersand as an entity, and info holds
    // a&b again.
    EXPECT_NE(read.errors[0].info.find("a&b"), std::string::npos) << read.errors[0].info;
}

TEST(ReplyText, ResultWithoutAnErrorIsAnsweredAsOperationFailedWithItsCode)
{
    RpcReply read = readRpcReply(errorReply("3", Result{-12, std::nullopt}));
    ASSERT_EQ(read.kind, ReplyKind::Errors) << read.problem;
    ASSERT_EQ(read.errors.size(), 1U);
    EXPECT_EQ(read.errors[0].type, "application");
    EXPECT_EQ(read.errors[0].tag, "operation-failed");
    EXPECT_EQ(read.errors[0].message, "failed with -12");
    // The code -12 survives only in the message text; editResult answers -5 for this reply.
    EXPECT_EQ(editResult(read), -5);
}

TEST(ReplyText, DataIsPlacedInsideTheReplyAsGiven)
{
    // The data goes in unescaped, so the caller must pass well-formed XML.
    EXPECT_EQ(dataReply("4", "<data/>"),
              std::string("<rpc-reply xmlns='") + kBase + "' message-id='4'><data/></rpc-reply>");
}

} // namespace

// A served router's session as a NETCONF client sees it, over qxcomware-sim's
// standard input and output.
#include <sys/wait.h>

#include <string>

#include "servedProcess.h"
#include "simTestSupport.h"

namespace qx::sim::test {
namespace {

// close-session is answered by the server itself, as the router answers
// every other rpc: one without a message-id is refused and the session goes
// on; the reply returns the rpc's other attributes.
TEST(ServedSession, CloseSessionNeedsAMessageIdLikeAnyRpc)
{
    const std::string closeSession = "<close-session/></rpc>";
    const std::string rpcStart = "<rpc xmlns='urn:ietf:params:xml:ns:netconf:base:1.0'";
    ServedProcess server = startServed(
        {}, std::string(kClientHello) + kEndOfMessage + rpcStart + ">" + closeSession + kEndOfMessage + rpcStart +
                " message-id='5' xmlns:ex='urn:example:ex' ex:user='fred'>" + closeSession + kEndOfMessage);
    int status = -1;
    std::string output = finishServed(server, status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    size_t refused = output.find("<rpc-reply xmlns='urn:ietf:params:xml:ns:netconf:base:1.0'><rpc-error>"
                                 "<error-type>rpc</error-type><error-tag>missing-attribute</error-tag>");
    size_t closed = output.find("<rpc-reply xmlns='urn:ietf:params:xml:ns:netconf:base:1.0' message-id='5' "
                                "xmlns:ex='urn:example:ex' ex:user='fred'><ok/></rpc-reply>");
    EXPECT_NE(refused, std::string::npos) << output;
    EXPECT_NE(closed, std::string::npos) << output;
    EXPECT_LT(refused, closed) << output;
}

} // namespace
} // namespace qx::sim::test

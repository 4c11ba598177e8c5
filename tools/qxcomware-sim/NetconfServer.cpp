#include "NetconfServer.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "HostileReplies.h"
#include "qxComwareSim/Router.h"
#include "qxNetconf/Hello.h"
#include "qxNetconf/ReplyReading.h"
#include "qxNetconf/ReplyText.h"
#include "qxNetconf/Xml.h"

namespace qx::sim {
namespace {

namespace netconf = qx::netconf;

constexpr std::string_view kWritableRunningCapability = "urn:ietf:params:netconf:capability:writable-running:1.0";
// The router applies a request whole or not at all (error-option rollback-on-error).
constexpr std::string_view kRollbackOnErrorCapability = "urn:ietf:params:netconf:capability:rollback-on-error:1.0";
// A chunk header no NETCONF peer can read, for bad-chunk-at.
constexpr std::string_view kBrokenChunkHeader = "\n#x\n";
constexpr size_t kReadBytes = size_t{16} * 1024;
constexpr std::string_view kMessageIdAttribute = "message-id='";
constexpr std::string_view kStaleIdSuffix = "-stale";

// The reply as if it answered an earlier rpc: its message-id changed.
void changeMessageId(std::string &reply)
{
    size_t start = reply.find(kMessageIdAttribute);
    size_t end = start == std::string::npos ? start : reply.find('\'', start + kMessageIdAttribute.size());
    if (end != std::string::npos) {
        reply.insert(end, kStaleIdSuffix);
    }
}

// The reply without its message-id attribute, for no-id-at.
void dropMessageId(std::string &reply)
{
    size_t start = reply.find(kMessageIdAttribute);
    size_t end = start == std::string::npos ? start : reply.find('\'', start + kMessageIdAttribute.size());
    if (end != std::string::npos) {
        reply.erase(start - 1, end + 2 - start);
    }
}

// An rpc-error of Tag for refuse-at: no error-path, the rpc's operation named
// in error-info.
std::string refusal(const std::string &rpc, const std::string &tag)
{
    std::string error;
    netconf::XmlDocPtr doc = netconf::parseXml(rpc, error);
    const xmlNode *root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    std::string messageId;
    bool hasId = root != nullptr && netconf::attributeValue(root, "message-id", messageId);
    std::string_view operation = netconf::localName(netconf::firstElementChild(root));
    std::string reply = "<rpc-reply xmlns='" + std::string(netconf::kBaseNamespace) + "'";
    if (hasId) {
        reply += " message-id='" + netconf::xmlEscape(messageId) + "'";
    }
    return reply + "><rpc-error>" + netconf::textElement("error-type", netconf::kApplicationLayer) +
           netconf::textElement("error-tag", tag) + netconf::textElement("error-severity", "error") +
           "<error-message xml:lang='en'>refused by --misbehave</error-message><error-info>" +
           netconf::textElement("bad-element", operation) + "</error-info></rpc-error></rpc-reply>";
}

bool isCloseSession(const std::string &rpc, std::string &messageId, std::string &otherAttributes)
{
    std::string error;
    netconf::XmlDocPtr doc = netconf::parseXml(rpc, error);
    const xmlNode *root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!netconf::isElement(root, "rpc", netconf::kBaseNamespace) ||
        !netconf::isElement(netconf::firstElementChild(root), "close-session", netconf::kBaseNamespace)) {
        return false;
    }
    otherAttributes = netconf::otherRpcAttributes(root);
    // One without a message-id is the router's to refuse, as any other rpc.
    return netconf::attributeValue(root, "message-id", messageId) && !messageId.empty();
}

} // namespace

// Keeps references to the router, options and link, so all three must outlive the server. When the
// record file cannot be opened, recordFd_ stays negative and the session runs without recording.
NetconfServer::NetconfServer(qx::sim::Router &router, const ServerOptions &options, StdioLink &link)
    : router_(router), options_(options), link_(link)
{
    if (!options_.recordPath.empty()) {
        recordFd_ = open(options_.recordPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (recordFd_ < 0) {
            (void)std::fprintf(stderr, "qxcomware-sim: cannot record to %s\n", options_.recordPath.c_str());
        }
    }
}

NetconfServer::~NetconfServer()
{
    router_.serveModules(nullptr); // the catalogue goes with this object
    if (recordFd_ >= 0) {
        close(recordFd_);
    }
}

// One write per rpc, so that sessions recording to the same file at once
// never mix their rpcs.
void NetconfServer::record(const std::string &rpc)
{
    if (recordFd_ >= 0) {
        std::string entry = rpc;
        // The zero byte ends the entry, since well-formed XML cannot contain one.
        entry.push_back('\0');
        // A temporary link lends its writeAll. Its input descriptor is -1 because nothing is read
        // through it.
        StdioLink(-1, recordFd_).writeAll(entry);
    }
}

// Returns the exit status 1 so that run can report and leave in one statement.
int NetconfServer::broken(const std::string &reason)
{
    (void)std::fprintf(stderr, "qxcomware-sim: %s\n", reason.c_str());
    return 1;
}

bool NetconfServer::send(std::string_view message)
{
    return link_.writeAll(netconf::frameMessage(framing_, message, options_.maxChunkBytes));
}

NetconfServer::Received NetconfServer::receive(std::string &message)
{
    char buffer[kReadBytes];
    for (;;) {
        switch (decoder_.next(message)) {
        case netconf::DecodeStatus::Message: return Received::Message;
        case netconf::DecodeStatus::Error: return Received::Broken;
        case netconf::DecodeStatus::NeedMore: break;
        }
        long count = link_.readSome(buffer, sizeof buffer);
        if (count <= 0) {
            return Received::Closed;
        }
        decoder_.feed(buffer, static_cast<size_t>(count));
    }
}

bool NetconfServer::exchangeHellos()
{
    std::vector<std::string> capabilities;
    if (!options_.misbehaviour.noBaseHello) {
        capabilities.emplace_back(netconf::base10Capability);
        if (options_.offerBase11) {
            capabilities.emplace_back(netconf::base11Capability);
        }
    }
    capabilities.emplace_back(kWritableRunningCapability);
    capabilities.emplace_back(kRollbackOnErrorCapability);
    for (std::string &capability : catalog_.capabilities()) {
        capabilities.push_back(std::move(capability));
    }
    std::optional<uint32_t> sessionId;
    if (!options_.misbehaviour.noSessionId) {
        sessionId = static_cast<uint32_t>(getpid());
    }
    if (!send(netconf::helloMessage(capabilities, sessionId))) {
        return false;
    }
    std::string text;
    Received received = receive(text);
    if (received != Received::Message) {
        if (received == Received::Broken) {
            broken("client hello: " + decoder_.error());
        }
        return false;
    }
    netconf::PeerHello hello;
    std::string error;
    if (!netconf::parseHello(text, hello, error)) {
        broken("client hello: " + error);
        return false;
    }
    if (hello.sessionId) {
        broken("client hello carries a session-id");
        return false;
    }
    std::optional<netconf::Framing> framing = netconf::negotiatedFraming(hello, options_.offerBase11);
    if (!framing) {
        broken("the client offers no NETCONF base version we speak");
        return false;
    }
    framing_ = *framing;
    decoder_.setFraming(framing_);
    return true;
}

std::string NetconfServer::answer(const std::string &rpc, bool &closeSession)
{
    std::string messageId;
    std::string otherAttributes;
    closeSession = isCloseSession(rpc, messageId, otherAttributes);
    const auto session = static_cast<uint32_t>(getpid());
    if (closeSession) {
        router_.closeSession(session); // its lock is free before the client hears ok
        return netconf::okReply(messageId, otherAttributes);
    }
    return router_.handleRpc(rpc, session);
}

// The hostile answers of Misbehaviour.h that end the session; true when one
// did.
bool NetconfServer::answeredHostile(unsigned rpcNumber, std::string &reply)
{
    const Misbehaviour &misbehave = options_.misbehaviour;
    // Only rewrites the reply and falls through, so a badly encoded reply can also be padded, cut
    // or trickled. On its own it returns false, and run sends it like any other.
    if (rpcNumber == misbehave.badEncodingAt) {
        reply = badlyEncoded(reply);
    }
    if (rpcNumber == misbehave.longReplyAt) {
        // Widened to 64 bits before the shift: 4096 MiB is 4294967296 bytes, which 32 bits cannot
        // hold.
        sendPaddedReply(link_, framing_, reply, uint64_t{misbehave.longReplyMiB} << 20);
    } else if (rpcNumber == misbehave.endlessReplyAt) {
        sendEndlessReply(link_, framing_, reply);
    } else if (rpcNumber == misbehave.hugeChunkAt) {
        sendHugeChunk(link_);
    } else if (rpcNumber == misbehave.cutAt) {
        sendHalf(link_, framing_, reply);
        // No drain here: returning at once ends the session, so the client meets the end of input
        // halfway through the reply.
        return true;
    } else if (rpcNumber == misbehave.trickleAt) {
        sendTrickle(link_, framing_, reply, misbehave.trickleMs);
    } else {
        return false;
    }
    // Keeps the process alive until the client leaves, so that the client has to give up by its
    // own limits.
    link_.drainUntilClosed();
    return true;
}

int NetconfServer::run()
{
    if (std::string error; !catalog_.load(defaultModuleDirs(), error)) {
        return broken("YANG modules: " + error);
    }
    router_.serveModules(&catalog_);
    const Misbehaviour &misbehave = options_.misbehaviour;
    if (misbehave.noHello || misbehave.endlessHello) {
        if (misbehave.endlessHello) {
            sendEndlessHello(link_);
        }
        link_.drainUntilClosed();
        return 0;
    }
    if (!exchangeHellos()) {
        return 1;
    }
    for (unsigned rpcNumber = 1;; rpcNumber++) {
        std::string rpc;
        Received received = receive(rpc);
        if (received == Received::Closed) {
            return 0;
        }
        if (received == Received::Broken) {
            return broken("framing error: " + decoder_.error());
        }
        record(rpc);
        if (rpcNumber == misbehave.exitAt) {
            (void)std::raise(SIGKILL);
        }
        if (rpcNumber == misbehave.stallAt) {
            link_.drainUntilClosed();
            return 0;
        }
        bool closeSession = false;
        std::string reply;
        if (rpcNumber == misbehave.refuseAt) {
            reply = refusal(rpc, misbehave.refuseTag);
        } else if (rpcNumber == misbehave.warningsAt) {
            std::optional<std::string> messageId = netconf::requestMessageId(rpc);
            reply = warningsThenErrorReply(messageId ? &*messageId : nullptr, misbehave.warningCount);
        } else if (rpcNumber == misbehave.errorsAt) {
            std::optional<std::string> messageId = netconf::requestMessageId(rpc);
            reply = manyErrorsReply(messageId ? &*messageId : nullptr, misbehave.errorCount);
        } else if (rpcNumber == misbehave.okAt) {
            reply = netconf::okReply(netconf::requestMessageId(rpc));
        } else {
            reply = answer(rpc, closeSession);
        }
        if (misbehave.longErrorInfoBytes != 0) {
            padErrorInfo(reply, misbehave.longErrorInfoBytes);
        }
        // Applied at once, answered late: the late reply is the only difference.
        if (rpcNumber == misbehave.delayAt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(misbehave.delayMs));
        }
        if (misbehave.delayEveryMs != 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(misbehave.delayEveryMs));
        }
        if (rpcNumber == misbehave.noIdAt) {
            dropMessageId(reply);
        }
        if (rpcNumber == misbehave.garbleAt) {
            reply.resize(reply.size() / 2);
        }
        if (rpcNumber == misbehave.wrongIdAt) {
            changeMessageId(reply);
        }
        if (answeredHostile(rpcNumber, reply)) {
            return 0;
        }
        if (rpcNumber == misbehave.badChunkAt) {
            link_.writeAll(kBrokenChunkHeader);
            link_.drainUntilClosed();
            return 0;
        }
        if (!send(reply)) {
            return 0;
        }
        if (closeSession) {
            (void)std::fprintf(stderr, "qxcomware-sim: session %d ended by close-session\n",
                               static_cast<int>(getpid()));
            return 0;
        }
    }
}

} // namespace qx::sim

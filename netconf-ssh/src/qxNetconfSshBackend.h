// The Comware channel's backend on a NETCONF-over-SSH session: requests sent
// as they are, lookups as gets, the session opened when needed and closed
// whenever a reply can no longer be trusted to answer the request just sent.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "qxComwareBackend.h"
#include "qxNetconfSshImports.h"
#include "qxNetconf/ReplyReading.h"
#include "qxNetconfSshSession.h"
#include "qxNetconfSshSettings.h"

namespace qx::netconfssh {

class NetconfSshBackend : public ComwareBackend {
  public:
    explicit NetconfSshBackend(NetconfSshSettings settings);
    ~NetconfSshBackend() override;

    // Opens the session now (the agent wants to hear at once when the router
    // cannot be reached); false with the reason.
    bool connect(SessionFailure &failure);

    ComwareLookupResult lookupIfIndex(const char *ifName) override;
    ComwareSendResult send(const char *xmlRequest, QX_COMWARE_NETCONF_OPT_E operation,
                           QX_COMWARE_NETCONF_EDIT_OPT_E editOperation, uint32_t flags) override;
    // A get on the session as a lookup's, with a message-id of its own;
    // the channel's counts and hold-off never see it.
    std::optional<std::string> getData(std::string_view subtreeFilter, std::string &problem) override;
    // close-session, then the connection goes.
    void close() override;

  private:
    // The calls themselves; what came of each is left in lastOutcome_,
    // lastCause_ and the deciding error, which lastCall() gathers.
    uint32_t lookUp(const char *ifName);
    QX_ERR_T sendRequest(const char *xmlRequest);
    ComwareCallDetail lastCall() const;
    struct Exchange {
        QX_ERR_T result = 0; // negative: no usable reply; else the reply is in reply_
        bool lost = false;   // the session went away during the call
    };

    // One request and its reply on a session that is open and idle.
    // Query, when given, is answered from the reply's data.
    Exchange exchange(std::string_view request, std::optional<std::string_view> messageId,
                      const netconf::RowQuery *query = nullptr);
    // 0 when a session is ready for a request (opened now if need be).
    QX_ERR_T ensureSession();
    QX_ERR_T openSession();
    void dropSession();
    // What close() does, callable from the destructor.
    void closeSession();
    void logRpcErrors(const netconf::RpcReply &reply) const;
    void logRpcError(const netconf::RpcError &error) const;
    void keepDecidingError();
    // After each call: what a large reply made the kept buffers take is
    // given back, so that the steady path's memory stays small.
    void releaseExcessMemory();
    struct CallEnd {
        NetconfSshBackend &backend;
        ~CallEnd()
        {
            backend.releaseExcessMemory();
        }
    };

    NetconfSshSettings settings_;
    std::string target_;
    std::unique_ptr<NetconfSshSession> session_;
    // Kept from request to request so that the steady path reuses their memory.
    netconf::ReplyReader replyReader_;
    std::string replyText_;
    netconf::RpcReply reply_;
    std::string lookupRequest_;
    std::string lookupId_;
    uint64_t lookupsSent_ = 0;
    uint64_t getsSent_ = 0;
    ComwareOutcome lastOutcome_ = ComwareOutcome::Answered;
    QX_COMWARE_CALL_CAUSE_E lastCause_ = QX_COMWARE_CAUSE_NONE;
    // The rpc-error that decided the last call's result, copied (cut to the
    // record's bound) since reply_ may give its memory back after the call.
    bool decided_ = false;
    std::string decidedTag_;
    std::string decidedMessage_;
    std::string decidedPath_;
};

} // namespace qx::netconfssh

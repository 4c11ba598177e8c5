// One reply's elements as the parser reports them, read into an RpcReply as
// they come: the root, each rpc-error's fields, ok, the last data element and
// the row a lookup asks of it. Only the few texts wanted are kept.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "qxNetconf/ReplyReading.h"
#include "qxXml/PushParser.h"

namespace qx::netconf {

class ReplyEvents final : public xml::ElementHandler {
  public:
    // Scratch text past this is given back after a reply.
    static constexpr size_t kMaxKeptScratchBytes = size_t{16} << 10;

    // Into Reply, whose strings and errors keep their memory from the reply
    // read before; Query, when given, is answered from the last data element.
    void begin(const RowQuery *query, RpcReply &reply);
    // After a well-formed message: what it says.
    void finish();
    // After a message that is not: why.
    void fail(std::string_view reason);
    void releaseExcess();

    void startElement(std::string_view name, std::string_view ns, const xml::Attributes &attributes) override;
    void endElement() override;
    void characters(std::string_view text) override;

  private:
    enum class Root { None, Reply, Notification, Other };

    // Text below one element, gathered into Target from Start, trimmed when
    // the element ends.
    struct Collector {
        std::string *target;
        size_t start;
        size_t depth;
    };

    void collect(std::string &target, bool append = false);
    void startRoot(std::string_view name, std::string_view ns, const xml::Attributes &attributes);
    void startInReply(std::string_view name, std::string_view ns);
    void startInError(std::string_view name, std::string_view ns);
    void startInData(std::string_view name, std::string_view ns);
    void endInError();
    void endInData();
    void endError();

    RpcReply *reply_ = nullptr;
    const RowQuery *query_ = nullptr;
    size_t depth_ = 0; // of the innermost open element, the root's 1
    Root root_ = Root::None;
    std::string rootName_;

    // rpc-errors
    size_t kept_ = 0;
    bool failureKept_ = false;
    bool ok_ = false;
    RpcError *error_ = nullptr; // the rpc-error being read, when it is wanted
    unsigned fieldsSeen_ = 0;   // of error_, one bit per field
    bool inInfo_ = false;       // in error_'s first error-info
    std::string infoText_;      // all of that error-info's text

    // data and the row asked of it
    bool inData_ = false;
    bool queryDone_ = false;
    size_t pathMatched_ = 0; // steps of the query's path entered
    bool inRow_ = false;
    bool keySeen_ = false;
    bool leafSeen_ = false;
    std::string keyText_;
    std::string leafText_;

    static constexpr size_t kMaxCollectors = 2;
    std::array<Collector, kMaxCollectors> collectors_{};
    size_t collecting_ = 0;
};

} // namespace qx::netconf

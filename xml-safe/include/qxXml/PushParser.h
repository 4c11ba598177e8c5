// A peer's message read as a stream of elements and text, no document built:
// libxml2's SAX2 push parser with the safe options of SafeXml.h (no network,
// no entities, no DTD loaded, a document type refused, no output of its own).
// One parser is kept from message to message and reset between them; after a
// message larger than its bounds it is made anew, so that its dictionary does
// not keep the names a hostile peer made it take. Its messages go to the
// diagnostic sink of SafeXml.h, as parseXml's do.
#pragma once

#include <libxml/parser.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "qxXml/SafeXml.h"

namespace qx::xml {
namespace detail {
struct PushParseState;
}

// The attributes of one start tag as the parser hands them over.
class Attributes {
  public:
    Attributes(const xmlChar **raw, int count) : raw_(raw), count_(count) {}
    // The value of the attribute Name in no namespace into Value, its
    // references replaced; false without one.
    bool find(std::string_view name, std::string &value) const;

  private:
    const xmlChar **raw_; // five pointers each: local name, prefix, URI, value, value end
    int count_;
};

// What a parse reports, in document order. Name is the local name (with its
// prefix when that is not declared), Ns the namespace (empty without one);
// the views last for the call only.
class ElementHandler {
  public:
    virtual void startElement(std::string_view name, std::string_view ns, const Attributes &attributes) = 0;
    virtual void endElement() = 0;
    // Text, CDATA and references in element content, in pieces.
    virtual void characters(std::string_view text) = 0;

  protected:
    ~ElementHandler() = default;
};

class PushParser {
  public:
    // A message past either bound leaves no parser behind.
    static constexpr size_t kMaxKeptMessageBytes = size_t{16} << 10;
    static constexpr size_t kMaxKeptElements = 512;

    PushParser() = default;
    ~PushParser();
    PushParser(const PushParser &) = delete;
    PushParser &operator=(const PushParser &) = delete;

    // Reads one message, telling Handler what it holds as it goes; false with
    // a one-line reason when the message is not well formed or carries a
    // document type (what Handler was told until then is to be dropped).
    bool parse(std::string_view text, ElementHandler &handler, std::string &error);

    // Whether a parser is kept for the next message, for tests.
    bool keepsParser() const
    {
        return ctxt_ != nullptr;
    }

  private:
    bool run(std::string_view text, detail::PushParseState &state);
    bool epilogIsWellFormed(std::string_view epilog);

    xmlParserCtxtPtr ctxt_ = nullptr;
};

} // namespace qx::xml

// What every libxml2 parse of a peer's message shares: the safe options, the
// refusal of a document type, the one-line reason of a failure, and the
// diagnostics scope that keeps libxml2's messages off stderr.
#pragma once

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <string>

#include "qxXml/SafeXml.h"

namespace qx::xml::detail {

// No network, no entity substitution, no DTD loaded, no output of libxml2's
// own; CDATA read as text.
inline constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA;
inline constexpr const char *kDoctypeRefused = "document type declarations are not accepted";
inline constexpr const char *kDocumentTooLarge = "document too large";

void initializeLibxml2();

// The parser's last error as one line with its line number.
std::string lastError(xmlParserCtxtPtr ctxt);

// libxml2's structured handler (thread-local in libxml2) is ours for one
// parse, the caller's again afterwards: no message reaches its default
// stderr channel, whichever error path raises it.
class DiagnosticScope {
  public:
    DiagnosticScope();
    ~DiagnosticScope();
    DiagnosticScope(const DiagnosticScope &) = delete;
    DiagnosticScope &operator=(const DiagnosticScope &) = delete;

    struct Diagnostics {
        DiagnosticSink sink;
        unsigned seen = 0;
    };

  private:
    Diagnostics diagnostics_;
    xmlStructuredErrorFunc savedHandler_;
    void *savedContext_;
};

} // namespace qx::xml::detail

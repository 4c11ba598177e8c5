#include "qxXml/SafeXml.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace qx::xml {
namespace {

constexpr int parseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA;
constexpr const char *doctypeRefused = "document type declarations are not accepted";

// SAX hook for "<!DOCTYPE": stop before any declaration inside it is read.
void refuseDoctype(void *context, const xmlChar *, const xmlChar *, const xmlChar *)
{
    auto *ctxt = static_cast<xmlParserCtxtPtr>(context);
    *static_cast<bool *>(ctxt->_private) = true;
    xmlStopParser(ctxt);
}

std::string lastError(xmlParserCtxtPtr ctxt)
{
    const xmlError *error = xmlCtxtGetLastError(ctxt);
    if (error == nullptr || error->message == nullptr) {
        return "not well-formed XML";
    }
    std::string message = error->message;
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
        message.pop_back();
    }
    // Some messages run over two lines ("... indicate encoding !\nBytes: 0xC6 ..."); a reason is one.
    std::replace(message.begin(), message.end(), '\n', ' ');
    return "line " + std::to_string(error->line) + ": " + message;
}

std::atomic<DiagnosticSink> diagnosticSink{nullptr};

struct Diagnostics {
    DiagnosticSink sink;
    unsigned seen = 0;
};

void forwardDiagnostic(void *context, xmlErrorPtr error)
{
    auto *diagnostics = static_cast<Diagnostics *>(context);
    // The parser's own errors come back as parseXml's reason.
    if (error == nullptr || error->domain == XML_FROM_PARSER) {
        return;
    }
    if (diagnostics->sink == nullptr || diagnostics->seen++ >= maxDiagnosticsPerParse) {
        return;
    }
    std::string line = "libxml2: ";
    line += error->message != nullptr ? error->message : "error";
    while (line.back() == '\n' || line.back() == ' ') {
        line.pop_back();
    }
    diagnostics->sink(line.c_str());
}

// libxml2's structured handler (thread-local in libxml2) is ours for one
// parse, the caller's again afterwards: no message reaches its default
// stderr channel, whichever error path raises it.
class DiagnosticScope {
  public:
    DiagnosticScope() : savedHandler_(xmlStructuredError), savedContext_(xmlStructuredErrorContext)
    {
        diagnostics_.sink = diagnosticSink.load();
        xmlSetStructuredErrorFunc(&diagnostics_, forwardDiagnostic);
    }
    ~DiagnosticScope()
    {
        xmlSetStructuredErrorFunc(savedContext_, savedHandler_);
        if (diagnostics_.sink != nullptr && diagnostics_.seen > maxDiagnosticsPerParse) {
            std::string line = "libxml2: " + std::to_string(diagnostics_.seen) +
                               " messages for one document, the first " + std::to_string(maxDiagnosticsPerParse) +
                               " shown";
            diagnostics_.sink(line.c_str());
        }
    }
    DiagnosticScope(const DiagnosticScope &) = delete;
    DiagnosticScope &operator=(const DiagnosticScope &) = delete;

  private:
    Diagnostics diagnostics_;
    xmlStructuredErrorFunc savedHandler_;
    void *savedContext_;
};

} // namespace

void setDiagnosticSink(DiagnosticSink sink)
{
    diagnosticSink.store(sink);
}

XmlDocPtr parseXml(std::string_view text, std::string &error)
{
    static std::once_flag initialized;
    std::call_once(initialized, [] { xmlInitParser(); });

    if (text.size() > static_cast<size_t>(INT32_MAX)) {
        error = "document too large";
        return nullptr;
    }
    DiagnosticScope diagnostics;
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (ctxt == nullptr) {
        error = "out of memory";
        return nullptr;
    }
    bool sawDoctype = false;
    ctxt->_private = &sawDoctype;
    ctxt->sax->internalSubset = refuseDoctype;
    XmlDocPtr doc(xmlCtxtReadMemory(ctxt, text.data(), static_cast<int>(text.size()), nullptr, nullptr, parseOptions));
    bool wellFormed = ctxt->wellFormed != 0;
    if (sawDoctype) {
        error = doctypeRefused;
    } else if (!doc || !wellFormed) {
        error = lastError(ctxt);
    }
    xmlFreeParserCtxt(ctxt);
    if (sawDoctype || !wellFormed || !doc) {
        return nullptr;
    }
    if (doc->intSubset != nullptr || doc->extSubset != nullptr) {
        error = doctypeRefused;
        return nullptr;
    }
    return doc;
}

std::string_view localName(const xmlNode *node)
{
    return node == nullptr || node->name == nullptr ? std::string_view()
                                                    : std::string_view(reinterpret_cast<const char *>(node->name));
}

std::string_view namespaceOf(const xmlNode *node)
{
    if (node == nullptr || node->ns == nullptr || node->ns->href == nullptr) {
        return {};
    }
    return reinterpret_cast<const char *>(node->ns->href);
}

std::string xmlEscape(std::string_view text)
{
    std::string escaped;
    appendXmlEscaped(escaped, text);
    return escaped;
}

void appendXmlEscaped(std::string &escaped, std::string_view text)
{
    escaped.reserve(escaped.size() + text.size());
    for (char c : text) {
        switch (c) {
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '&': escaped += "&amp;"; break;
        case '\'': escaped += "&apos;"; break;
        case '"': escaped += "&quot;"; break;
        // A raw CR reads back as LF (end-of-line handling): only its reference keeps it.
        case '\r': escaped += "&#13;"; break;
        default: escaped += c;
        }
    }
}

} // namespace qx::xml

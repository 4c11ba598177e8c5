#include "ParserSafety.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace qx::xml {
namespace {

std::atomic<DiagnosticSink> diagnosticSink{nullptr};

void forwardDiagnostic(void *context, xmlErrorPtr error)
{
    auto *diagnostics = static_cast<detail::DiagnosticScope::Diagnostics *>(context);
    // The parser's own errors come back as the parse's reason.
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

} // namespace

void setDiagnosticSink(DiagnosticSink sink)
{
    diagnosticSink.store(sink);
}

namespace detail {

void initializeLibxml2()
{
    static std::once_flag initialized;
    std::call_once(initialized, [] { xmlInitParser(); });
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

DiagnosticScope::DiagnosticScope() : savedHandler_(xmlStructuredError), savedContext_(xmlStructuredErrorContext)
{
    diagnostics_.sink = diagnosticSink.load();
    xmlSetStructuredErrorFunc(&diagnostics_, forwardDiagnostic);
}

DiagnosticScope::~DiagnosticScope()
{
    xmlSetStructuredErrorFunc(savedContext_, savedHandler_);
    if (diagnostics_.sink != nullptr && diagnostics_.seen > maxDiagnosticsPerParse) {
        std::string line = "libxml2: " + std::to_string(diagnostics_.seen) + " messages for one document, the first " +
                           std::to_string(maxDiagnosticsPerParse) + " shown";
        diagnostics_.sink(line.c_str());
    }
}

} // namespace detail
} // namespace qx::xml

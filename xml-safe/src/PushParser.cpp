#include "qxXml/PushParser.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <libxml/SAX2.h>
#include <libxml/parserInternals.h>

#include "ParserSafety.h"

namespace qx::xml {
namespace detail {

// What the callbacks reach through the parser's _private.
struct PushParseState {
    ElementHandler *handler = nullptr;
    bool sawDoctype = false;
    bool tooDeep = false;
    size_t elements = 0;
    size_t depth = 0;
    int depthLine = 0;         // where tooDeep was found
    std::string qualifiedName; // for an element whose prefix is not declared
    // After the root element: whether it was well formed up to there, and the
    // text that followed it up to a NUL character, when one follows.
    bool wellFormedAtRootEnd = false;
    bool nulAfterRoot = false;
    std::string beforeNul;
};

} // namespace detail

namespace {

using detail::PushParseState;

PushParseState &stateOf(void *context)
{
    return *static_cast<PushParseState *>(static_cast<xmlParserCtxtPtr>(context)->_private);
}

std::string_view view(const xmlChar *text)
{
    return text == nullptr ? std::string_view() : std::string_view(reinterpret_cast<const char *>(text));
}

// libxml2 bounds the depth of a document it builds, not of one it only
// reports: the same bound here (the root and xmlParserMaxDepth elements in it).
size_t maxDepth()
{
    return size_t{xmlParserMaxDepth} + 1;
}

// libxml2 reading a document from memory (parseXml) takes a NUL character
// after the root element for the end of the document; the push parser
// refuses what follows. What follows the root is kept to read it the same.
void noteRootEnd(xmlParserCtxtPtr ctxt, PushParseState &state)
{
    state.wellFormedAtRootEnd = ctxt->wellFormed != 0;
    const xmlParserInputPtr input = ctxt->input;
    if (input == nullptr || input->cur == nullptr || input->end == nullptr || input->end < input->cur) {
        return;
    }
    const auto *rest = reinterpret_cast<const char *>(input->cur);
    const auto *nul = static_cast<const char *>(std::memchr(rest, 0, static_cast<size_t>(input->end - input->cur)));
    if (nul != nullptr) {
        state.nulAfterRoot = true;
        state.beforeNul.assign(rest, static_cast<size_t>(nul - rest));
    }
}

void startElement(void *context, const xmlChar *localName, const xmlChar *prefix, const xmlChar *uri, int,
                  const xmlChar **, int attributeCount, int, const xmlChar **attributes)
{
    PushParseState &state = stateOf(context);
    state.elements++;
    if (++state.depth > maxDepth()) {
        state.tooDeep = true;
        state.depthLine = xmlSAX2GetLineNumber(context);
        xmlStopParser(static_cast<xmlParserCtxtPtr>(context));
        return;
    }
    std::string_view name = view(localName);
    if (prefix != nullptr && uri == nullptr) {
        // libxml2 has said the prefix is not declared; the element keeps its qualified name.
        state.qualifiedName.assign(view(prefix));
        state.qualifiedName += ':';
        state.qualifiedName += name;
        name = state.qualifiedName;
    }
    state.handler->startElement(name, view(uri), Attributes(attributes, attributeCount));
}

void endElement(void *context, const xmlChar *, const xmlChar *, const xmlChar *)
{
    PushParseState &state = stateOf(context);
    state.handler->endElement();
    if (--state.depth == 0) {
        noteRootEnd(static_cast<xmlParserCtxtPtr>(context), state);
    }
}

void characters(void *context, const xmlChar *text, int length)
{
    stateOf(context).handler->characters(
        std::string_view(reinterpret_cast<const char *>(text), static_cast<size_t>(length)));
}

// SAX hook for "<!DOCTYPE": stop before any declaration inside it is read.
void refuseDoctype(void *context, const xmlChar *, const xmlChar *, const xmlChar *)
{
    stateOf(context).sawDoctype = true;
    xmlStopParser(static_cast<xmlParserCtxtPtr>(context));
}

// Only our own handlers: no tree, no entity lookup, no DTD.
xmlSAXHandler makeHandlers()
{
    xmlSAXHandler handlers{};
    handlers.initialized = XML_SAX2_MAGIC;
    handlers.startElementNs = startElement;
    handlers.endElementNs = endElement;
    handlers.characters = characters;
    handlers.ignorableWhitespace = characters;
    handlers.internalSubset = refuseDoctype;
    return handlers;
}

// The first bytes of a message, which tell libxml2 its encoding.
constexpr int kEncodingProbeBytes = 4;

} // namespace

bool Attributes::find(std::string_view name, std::string &value) const
{
    for (int i = 0; i < count_; i++) {
        const xmlChar **attribute = raw_ + static_cast<ptrdiff_t>(5) * i;
        if (attribute[1] != nullptr || view(attribute[0]) != name) {
            continue;
        }
        auto *begin = reinterpret_cast<const char *>(attribute[3]);
        std::string_view raw(begin, static_cast<size_t>(reinterpret_cast<const char *>(attribute[4]) - begin));
        // With entities left unreplaced libxml2 hands over an ampersand, from a
        // reference or not, as "&#38;", every other reference replaced.
        constexpr std::string_view ampersand = "&#38;";
        value.clear();
        for (size_t at = 0; at < raw.size();) {
            if (raw.compare(at, ampersand.size(), ampersand) == 0) {
                value += '&';
                at += ampersand.size();
            } else {
                value += raw[at++];
            }
        }
        return true;
    }
    return false;
}

PushParser::~PushParser()
{
    if (ctxt_ != nullptr) {
        xmlFreeParserCtxt(ctxt_);
    }
}

bool PushParser::parse(std::string_view text, ElementHandler &handler, std::string &error)
{
    detail::initializeLibxml2();
    if (text.size() > static_cast<size_t>(INT32_MAX)) {
        error = detail::kDocumentTooLarge;
        return false;
    }
    detail::DiagnosticScope diagnostics;
    PushParseState state;
    state.handler = &handler;
    if (!run(text, state)) {
        error = "out of memory";
        return false;
    }
    bool wellFormed = ctxt_->wellFormed != 0 && !state.sawDoctype && !state.tooDeep;
    if (state.sawDoctype) {
        error = detail::kDoctypeRefused;
    } else if (state.tooDeep) {
        error =
            "line " + std::to_string(state.depthLine) + ": elements nested deeper than " + std::to_string(maxDepth());
    } else if (!wellFormed) {
        error = detail::lastError(ctxt_);
        if (state.nulAfterRoot && state.wellFormedAtRootEnd && ctxt_->errNo == XML_ERR_DOCUMENT_END) {
            // Well formed as parseXml reads it when what came between the
            // root and the NUL (space, comments, processing instructions) is.
            wellFormed = epilogIsWellFormed(state.beforeNul);
        }
    }
    if (text.size() > kMaxKeptMessageBytes || state.elements > kMaxKeptElements) {
        xmlFreeParserCtxt(ctxt_);
        ctxt_ = nullptr;
    }
    return wellFormed;
}

bool PushParser::run(std::string_view text, PushParseState &state)
{
    const int probe = static_cast<int>(std::min<size_t>(text.size(), kEncodingProbeBytes));
    if (ctxt_ == nullptr) {
        xmlSAXHandler handlers = makeHandlers();
        ctxt_ = xmlCreatePushParserCtxt(&handlers, nullptr, text.data(), probe, nullptr);
        if (ctxt_ == nullptr) {
            return false;
        }
    } else if (xmlCtxtResetPush(ctxt_, text.data(), probe, nullptr, nullptr) != 0) {
        xmlFreeParserCtxt(ctxt_);
        ctxt_ = nullptr;
        return false;
    }
    xmlCtxtUseOptions(ctxt_, detail::kParseOptions);
    ctxt_->_private = &state;
    (void)xmlParseChunk(ctxt_, text.data() + probe, static_cast<int>(text.size()) - probe, 1);
    ctxt_->_private = nullptr;
    return true;
}

bool PushParser::epilogIsWellFormed(std::string_view epilog)
{
    class Nothing final : public ElementHandler {
        void startElement(std::string_view, std::string_view, const Attributes &) override {}
        void endElement() override {}
        void characters(std::string_view) override {}
    } nothing;
    PushParseState state;
    state.handler = &nothing;
    std::string text = "<r/>";
    text += epilog;
    return run(text, state) && ctxt_->wellFormed != 0 && !state.sawDoctype && !state.tooDeep;
}

} // namespace qx::xml

#include "ticket/xml.hpp"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

#include <mutex>

#include "zantorel/base/text.hpp"

namespace tavrin::print::xml {

namespace {

constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA;

void initialise_library() {
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

struct ContextDeleter {
    void operator()(xmlParserCtxt* ctxt) const noexcept { xmlFreeParserCtxt(ctxt); }
};

// What a parse met besides the tree.
struct ParseState {
    bool document_type = false;
    std::string first_error;
};

ParseState& state_of(void* context) {
    return *static_cast<ParseState*>(static_cast<xmlParserCtxt*>(context)->_private);
}

// Met a document type declaration: the parse stops there, before any of its
// declarations is read.
void refuse_document_type(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    state_of(context).document_type = true;
    xmlStopParser(static_cast<xmlParserCtxt*>(context));
}

// Keeps the description of the first error, which names the fault; later ones follow
// from it.
void record_error(void* context, xmlError* error) {
    ParseState& state = state_of(context);
    if (!state.first_error.empty() || !error || error->level < XML_ERR_ERROR) return;
    std::string message(zantorel::base::trim_ascii(text_of(reinterpret_cast<const xmlChar*>(error->message))));
    if (message.empty()) message = "the text is not well-formed XML";
    state.first_error = error->line > 0 ? "line " + std::to_string(error->line) + ": " + message : message;
}

}  // namespace

std::expected<Document, std::string> parse(std::string_view text) {
    if (text.size() > kMaxTextBytes) return std::unexpected("the XML text is larger than 4 MiB");
    if (text.empty()) return std::unexpected("the XML text is empty");
    initialise_library();
    std::unique_ptr<xmlParserCtxt, ContextDeleter> ctxt(
        xmlCreateMemoryParserCtxt(text.data(), static_cast<int>(text.size())));
    if (!ctxt) return std::unexpected("the XML text could not be read");
    xmlCtxtUseOptions(ctxt.get(), kParseOptions);
    ParseState state;
    ctxt->_private = &state;
    ctxt->sax->internalSubset = refuse_document_type;
    ctxt->sax->serror = record_error;
    xmlParseDocument(ctxt.get());
    Document doc(ctxt->myDoc);
    ctxt->myDoc = nullptr;
    if (state.document_type) return std::unexpected("document type declarations are not allowed");
    if (!ctxt->wellFormed || !doc)
        return std::unexpected(state.first_error.empty() ? "the text is not well-formed XML" : state.first_error);
    if (!root(doc.get())) return std::unexpected("the XML text has no root element");
    return doc;
}

std::string serialize(xmlDoc* doc) {
    xmlChar* memory = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(doc, &memory, &size, "UTF-8");
    std::string text(reinterpret_cast<const char*>(memory), memory ? static_cast<std::size_t>(size) : 0);
    xmlFree(memory);
    return text;
}

xmlNode* root(xmlDoc* doc) { return doc ? xmlDocGetRootElement(doc) : nullptr; }

xmlNode* first_element_child(xmlNode* node) {
    for (xmlNode* child = node ? node->children : nullptr; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE) return child;
    return nullptr;
}

xmlNode* next_element_sibling(xmlNode* node) {
    for (xmlNode* next = node ? node->next : nullptr; next; next = next->next)
        if (next->type == XML_ELEMENT_NODE) return next;
    return nullptr;
}

bool is_element(const xmlNode* node, std::string_view ns, std::string_view local) {
    return node && node->type == XML_ELEMENT_NODE && node->ns && text_of(node->ns->href) == ns &&
           text_of(node->name) == local;
}

std::optional<std::string> attribute(const xmlNode* node, const char* name) {
    if (!node || node->type != XML_ELEMENT_NODE) return std::nullopt;
    xmlChar* value = xmlGetNoNsProp(node, chars(name));
    if (!value) return std::nullopt;
    std::string text(text_of(value));
    xmlFree(value);
    return text;
}

std::optional<std::string> attribute_ns(const xmlNode* node, const char* ns, const char* local) {
    if (!node || node->type != XML_ELEMENT_NODE) return std::nullopt;
    xmlChar* value = xmlGetNsProp(node, chars(local), chars(ns));
    if (!value) return std::nullopt;
    std::string text(text_of(value));
    xmlFree(value);
    return text;
}

std::optional<std::string> namespace_of_prefix(xmlNode* node, std::string_view prefix) {
    if (!node) return std::nullopt;
    const std::string p(prefix);
    const xmlNs* ns = xmlSearchNs(node->doc, node, p.empty() ? nullptr : chars(p.c_str()));
    if (!ns || !ns->href) return std::nullopt;
    return std::string(text_of(ns->href));
}

xmlNode* next_in_subtree(xmlNode* node, const xmlNode* top) {
    if (node->type == XML_ELEMENT_NODE && node->children) return node->children;
    while (node && node != top) {
        if (node->next) return node->next;
        node = node->parent;
    }
    return nullptr;
}

QName split_qname(std::string_view name) {
    const std::size_t colon = name.find(':');
    if (colon == std::string_view::npos) return {{}, name, false};
    return {name.substr(0, colon), name.substr(colon + 1), true};
}

}  // namespace tavrin::print::xml

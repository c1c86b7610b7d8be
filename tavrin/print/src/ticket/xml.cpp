#include "ticket/xml.hpp"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

#include "zantorel/base/xml_input.hpp"

namespace tavrin::print::xml {

namespace {

struct ContextDeleter {
    void operator()(xmlParserCtxt* ctxt) const noexcept { xmlFreeParserCtxt(ctxt); }
};

}  // namespace

std::expected<Document, std::string> parse(std::string_view text) {
    if (text.size() > kMaxTextBytes) return std::unexpected("the XML text is larger than 4 MiB");
    if (text.empty()) return std::unexpected("the XML text is empty");
    zantorel::base::xml_input::initialise_library();
    std::unique_ptr<xmlParserCtxt, ContextDeleter> ctxt(
        xmlCreateMemoryParserCtxt(text.data(), static_cast<int>(text.size())));
    if (!ctxt) return std::unexpected("the XML text could not be read");
    zantorel::base::xml_input::ParseStops state;
    zantorel::base::xml_input::guard_parser(ctxt.get(), state);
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

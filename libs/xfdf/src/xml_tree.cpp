#include "zantorel/xfdf/xml_tree.hpp"

#include <libxml/parserInternals.h>

#include <cstring>
#include <memory>

#include "zantorel/base/utf8.hpp"
#include "zantorel/base/xml_input.hpp"

namespace zantorel::xfdf {

namespace {

struct ContextDeleter {
    void operator()(xmlParserCtxt* context) const noexcept { xmlFreeParserCtxt(context); }
};

std::string_view text_of(const xmlChar* s) {
    return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view();
}

// The tree as the events build it; the open elements on a stack.
struct Builder : base::xml_input::ParseStops {
    XmlTree tree;
    std::vector<std::uint32_t> open;
    bool too_many_nodes = false;
    xmlParserCtxt* context = nullptr;
    std::size_t max_nodes = kMaxXmlNodes;

    bool room_for_node() {
        if (tree.nodes_.size() < max_nodes) return true;
        too_many_nodes = true;
        xmlStopParser(context);
        return false;
    }
};

Builder& builder_of(void* context) {
    return *static_cast<Builder*>(&base::xml_input::stops_of(context));
}

// Without entity substitution the parser hands every ampersand of an attribute value
// on as "&#38;", and only those: turning each back gives the value.
std::string attribute_value(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size();) {
        if (raw.compare(i, 5, "&#38;") == 0) {
            out += '&';
            i += 5;
        } else {
            out += raw[i++];
        }
    }
    return out;
}

void start_element(void* context, const xmlChar* local_name, const xmlChar*, const xmlChar*, int, const xmlChar**,
                   int attribute_count, int, const xmlChar** attributes) {
    Builder& b = builder_of(context);
    if (!b.room_for_node()) return;
    XmlNode node;
    node.local_name = text_of(local_name);
    for (int i = 0; i < attribute_count; ++i) {
        const xmlChar** a = attributes + 5 * i;
        XmlAttribute attribute;
        attribute.local_name = text_of(a[0]);
        attribute.name = a[1] ? std::string(text_of(a[1])) + ":" + attribute.local_name : attribute.local_name;
        attribute.value = attribute_value(std::string_view(reinterpret_cast<const char*>(a[3]),
                                                           static_cast<std::size_t>(a[4] - a[3])));
        node.attributes.push_back(std::move(attribute));
    }
    const auto index = static_cast<std::uint32_t>(b.tree.nodes_.size());
    if (!b.open.empty()) b.tree.nodes_[b.open.back()].children.push_back(index);
    else if (index != 0) return;  // a second root cannot happen in well-formed text
    b.tree.nodes_.push_back(std::move(node));
    b.open.push_back(index);
}

void end_element(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    Builder& b = builder_of(context);
    if (!b.open.empty()) b.open.pop_back();
}

// Runs of text, split by the parser at will, join into one node.
void characters(void* context, const xmlChar* chars, int length) {
    Builder& b = builder_of(context);
    if (b.open.empty() || length <= 0) return;
    XmlNode& parent = b.tree.nodes_[b.open.back()];
    const std::string_view text(reinterpret_cast<const char*>(chars), static_cast<std::size_t>(length));
    if (!parent.children.empty() && b.tree.nodes_[parent.children.back()].is_text) {
        b.tree.nodes_[parent.children.back()].text += text;
        return;
    }
    if (!b.room_for_node()) return;
    XmlNode node;
    node.is_text = true;
    node.text = text;
    const auto index = static_cast<std::uint32_t>(b.tree.nodes_.size());
    b.tree.nodes_[b.open.back()].children.push_back(index);
    b.tree.nodes_.push_back(std::move(node));
}

}  // namespace

std::vector<const XmlNode*> XmlTree::elements(const XmlNode& parent) const {
    std::vector<const XmlNode*> out;
    for (const std::uint32_t child : parent.children)
        if (!nodes_[child].is_text) out.push_back(&nodes_[child]);
    return out;
}

const XmlNode* XmlTree::first_element(const XmlNode& parent, std::string_view local_name) const {
    for (const std::uint32_t child : parent.children)
        if (!nodes_[child].is_text && nodes_[child].local_name == local_name) return &nodes_[child];
    return nullptr;
}

std::optional<std::string_view> XmlTree::first_text(const XmlNode& element) const {
    if (element.children.empty() || !nodes_[element.children.front()].is_text) return std::nullopt;
    return nodes_[element.children.front()].text;
}

std::optional<std::string_view> attribute(const XmlNode& element, std::string_view name) {
    for (const XmlAttribute& a : element.attributes)
        if (a.name == name) return a.value;
    return std::nullopt;
}

std::optional<std::string_view> attribute_by_local_name(const XmlNode& element, std::string_view local_name) {
    for (const XmlAttribute& a : element.attributes)
        if (a.local_name == local_name) return a.value;
    return std::nullopt;
}

std::expected<XmlTree, std::string> read_xml_tree(std::string_view text, std::size_t max_nodes) {
    if (text.empty()) return std::unexpected("the XML text is empty");
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) return std::unexpected("the XML text is too large");
    base::xml_input::initialise_library();
    std::unique_ptr<xmlParserCtxt, ContextDeleter> context(
        xmlCreateMemoryParserCtxt(text.data(), static_cast<int>(text.size())));
    if (!context) return std::unexpected("the XML text could not be read");
    // Only the events that build this tree; none builds libxml2's own.
    std::memset(context->sax, 0, sizeof(xmlSAXHandler));
    context->sax->initialized = XML_SAX2_MAGIC;
    context->sax->startElementNs = start_element;
    context->sax->endElementNs = end_element;
    context->sax->characters = characters;
    context->sax->cdataBlock = characters;
    Builder builder;
    builder.context = context.get();
    builder.max_nodes = max_nodes;
    // The text is UTF-8 whatever its declaration says; the nesting was checked before.
    base::xml_input::guard_parser(context.get(), builder,
                                  base::xml_input::kParseOptions | XML_PARSE_HUGE | XML_PARSE_IGNORE_ENC);
    xmlParseDocument(context.get());
    if (builder.document_type) return std::unexpected("document type declarations are not allowed");
    if (builder.too_many_nodes)
        return std::unexpected("the XML text holds more than " + std::to_string(max_nodes) + " nodes");
    if (!context->wellFormed)
        return std::unexpected(builder.first_error.empty() ? "the text is not well-formed XML" : builder.first_error);
    if (builder.tree.nodes_.empty()) return std::unexpected("the XML text has no root element");
    return std::move(builder.tree);
}

std::string_view without_leading_marks(std::string_view text) {
    while (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    return text;
}

std::string_view without_leading_space(std::string_view text) {
    while (!text.empty()) {
        const base::Utf8Char ch = base::decode_utf8(text, 0);
        if (!ch.valid || !base::is_white_space(ch.c)) break;
        text.remove_prefix(ch.length);
    }
    return text;
}

std::string prepared_xml_text(std::string_view bytes) {
    const std::string text = base::utf8_lossy(bytes);
    return std::string(without_leading_space(without_leading_marks(text)));
}

FormDataResult<XmlTree> read_form_data_xml(std::string_view bytes) {
    const std::string text = prepared_xml_text(bytes);
    if (auto depth = check_xml_depth(text); !depth) return std::unexpected(depth.error());
    auto tree = read_xml_tree(text);
    if (!tree) return std::unexpected(FormDataError::not_form_data());
    return std::move(*tree);
}

}  // namespace zantorel::xfdf

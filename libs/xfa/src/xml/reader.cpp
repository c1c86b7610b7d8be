// The XML reader: libxml2's SAX2 parser feeds a tree of our own.
//
// The parser runs with XML_PARSE_HUGE (1024 levels and pictures of 32 MiB pass its own
// limits), without entity substitution or DTD loading, without network access, and with
// the text's declared encoding ignored: the text is UTF-8 already, and a decoder switched
// by a declaration would move every offset. Our own guards stand in for the parser's:
// the nesting bound (the parser stops at the first element past it, and the text that
// fails is measured for the error), a document type declaration stops the parser in its first callback,
// the node limit is counted here, and a namespace error (an undeclared prefix), which
// libxml2 reports and parses on, fails the text.
//
// Byte ranges are not taken from the parser's input position, which points at different
// places for different events. Between two pieces of markup a well-formed text holds only
// character data and references, neither of which contains "<"; so each event's markup is
// found by scanning forward from where the previous one ended, and its end from its own
// delimiters. A text node spans the bytes between the markup around it.
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>

#include "zantorel/base/text.hpp"
#include "zantorel/xfa/xml.hpp"
#include "xml/check.hpp"
#include "xml/events.hpp"
#include "xml/node_flags.hpp"

namespace zantorel::xfa {

using detail::kCdataFlag;
using detail::kEmptyTagFlag;
using detail::kFromSourceFlag;
using detail::kNoNode;
using detail::XmlAttributeRecord;
using detail::XmlDeclarationRecord;
using detail::XmlNodeRecord;

namespace {

std::string_view chars(const xmlChar* s) {
    return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view();
}
std::string_view chars(const xmlChar* s, int length) {
    return s && length > 0 ? std::string_view(reinterpret_cast<const char*>(s), static_cast<std::size_t>(length))
                           : std::string_view();
}

std::size_t line_at(std::string_view text, std::size_t offset) {
    std::size_t line = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i)
        if (text[i] == '\n') ++line;
    return line;
}

// The offset past the next `delimiter` at or after `from`; the end of the text without one.
std::size_t past(std::string_view text, std::size_t from, std::string_view delimiter) {
    const std::size_t found = text.find(delimiter, from);
    return found == std::string_view::npos ? text.size() : found + delimiter.size();
}

// The offset past the ">" that ends the start tag beginning at `at` ("<"); quoted
// attribute values may hold ">".
std::size_t start_tag_end(std::string_view text, std::size_t at) {
    char quote = 0;
    for (std::size_t i = at + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i + 1;
        }
    }
    return text.size();
}

// Where the first markup after the XML declaration may start: past a UTF-8 byte order
// mark and past "<?xml ...?>".
std::size_t prolog_start(std::string_view text) {
    std::size_t at = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    if (text.substr(at, 5) == "<?xml" && at + 5 < text.size()) {
        const char c = text[at + 5];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') at = past(text, at + 5, "?>");
    }
    return at;
}

std::size_t markup_count(std::string_view text) {
    std::size_t count = 0;
    for (const char* at = text.data(); const void* found = std::memchr(at, '<', text.size() - (at - text.data()));) {
        ++count;
        at = static_cast<const char*>(found) + 1;
    }
    return count;
}

// The attributes of a start tag as XmlNode::attributes gives them, for a sink.
struct StartTagAttributes {
    std::vector<XmlAttribute> list;
    std::vector<std::string> unescaped;  // values that held "&#38;"

    void read(int nb_attributes, const xmlChar** values) {
        list.clear();
        unescaped.clear();
        const std::size_t count = nb_attributes > 0 ? static_cast<std::size_t>(nb_attributes) : 0;
        unescaped.reserve(count);  // the views below point into it
        for (std::size_t i = 0; i < count; ++i) {
            const xmlChar** a = values + 5 * i;
            std::string_view value = chars(a[3], static_cast<int>(a[4] - a[3]));
            // As in the tree: an "&" that a reference stood for comes as "&#38;".
            if (value.find("&#38;") != std::string_view::npos) {
                std::string plain;
                for (std::size_t at; (at = value.find("&#38;")) != std::string_view::npos; value.remove_prefix(at + 5)) {
                    plain.append(value.substr(0, at));
                    plain.push_back('&');
                }
                plain.append(value);
                value = unescaped.emplace_back(std::move(plain));
            }
            list.push_back({chars(a[0]), chars(a[1]), chars(a[2]), value});
        }
    }
};

}  // namespace

// The first fault of a reading, with its line; the parser stops at it.
struct ReadFailure {
    xmlParserCtxtPtr parser = nullptr;
    std::optional<std::string> error;

    std::size_t current_line() const {
        return parser && parser->input ? static_cast<std::size_t>(parser->input->line) : 1;
    }
    void fail(std::string message) {
        if (!error) error = "line " + std::to_string(current_line()) + ": " + message;
        if (parser) xmlStopParser(parser);
    }
    void take_parser_error(const xmlError& e) {
        if (error || e.level < XML_ERR_ERROR) return;
        std::string message = e.message ? std::string(e.message) : std::string("the XML text could not be read");
        while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
        error = "line " + std::to_string(e.line > 0 ? e.line : 1) + ": " + message;
        if (parser) xmlStopParser(parser);
    }
    void fail_past_node_limit(std::size_t max_nodes) {
        fail("the XML text holds more than " + std::to_string(max_nodes) + " nodes");
    }

    // The elements open, held to the bound: the parser goes no deeper than one past it.
    std::size_t max_depth = std::numeric_limits<std::size_t>::max();
    std::size_t open_elements = 0;
    bool too_deep = false;

    bool enter_element() {
        if (++open_elements <= max_depth) return true;
        too_deep = true;
        fail("the XML text nests elements past " + std::to_string(max_depth) + " levels");
        return false;
    }
    void leave_element() {
        if (open_elements > 0) --open_elements;
    }
};

// Builds the tree from the parser's callbacks.
struct XmlTreeBuilder : ReadFailure {
    struct Open {
        std::uint32_t id;
        std::uint32_t last_child;
    };

    XmlTreeBuilder(XmlDocument& document, std::string_view source, std::size_t node_limit)
        : doc(document), text(source), max_nodes(node_limit) {
        doc.source_ = source;
        doc.names_.emplace_back();
        // Each node but the document starts at a "<" or ends at one: room for them all at
        // once, so that the array is not copied while it grows.
        doc.nodes_.reserve(std::min(markup_count(source), node_limit) + 2);
        XmlNodeRecord root;
        root.kind = XmlNodeKind::Document;
        root.end = static_cast<std::uint32_t>(source.size());
        doc.nodes_.push_back(root);
        open.push_back({0, kNoNode});
        pos = prolog_start(source);
    }

    XmlDocument& doc;
    std::string_view text;
    std::size_t max_nodes;
    std::size_t pos = 0;  // just past the last markup read
    std::vector<Open> open;

    // The text node being read: the character data since the last markup.
    std::uint32_t text_node = kNoNode;
    bool text_matches = true;   // so far the data equals the source bytes
    std::size_t text_cursor = 0;  // where the data read so far ends in the source
    std::string text_copy;        // the data, once it differs from the source

    // Content handed to the diversion's sink instead of the tree.
    XmlDiversion* diversion = nullptr;
    bool diverting = false;
    std::vector<bool> diverted_open;  // the elements open in it: whether each is an empty-element tag
    bool diverted_text_open = false;
    std::size_t diverted_nodes = 0;
    StartTagAttributes diverted_attributes;

    struct CacheSlot {
        const xmlChar* pointer = nullptr;
        std::uint32_t id = 0;
    };
    std::array<CacheSlot, 1024> name_cache{};
    std::unordered_map<std::string, std::uint32_t> names_by_text;


    // --- storage -------------------------------------------------------------

    std::uint32_t intern(std::string_view name) {
        const auto found = names_by_text.find(std::string(name));
        if (found != names_by_text.end()) return found->second;
        const auto id = static_cast<std::uint32_t>(doc.names_.size());
        doc.names_.emplace_back(name);
        names_by_text.emplace(std::string(name), id);
        return id;
    }
    // libxml2 hands out names from its dictionary: the same pointer for the same name.
    std::uint32_t intern(const xmlChar* name) {
        if (!name || !*name) return 0;
        CacheSlot& slot = name_cache[(reinterpret_cast<std::uintptr_t>(name) >> 3) % name_cache.size()];
        if (slot.pointer == name) return slot.id;
        const std::uint32_t id = intern(chars(name));
        slot = {name, id};
        return id;
    }

    std::uint32_t pool(std::string_view value) {
        const auto offset = static_cast<std::uint32_t>(doc.pool_.size());
        doc.pool_.append(value);
        return offset;
    }

    // Stores a value: by reference when it equals the source bytes at [start, start + size).
    void set_value(XmlNodeRecord& record, std::string_view value, std::size_t start) {
        if (text.substr(start, value.size()) == value) {
            record.first = static_cast<std::uint32_t>(start);
            record.flags |= kFromSourceFlag;
        } else {
            record.first = pool(value);
        }
        record.count = static_cast<std::uint32_t>(value.size());
    }

    // A new node under the innermost open element, or kNoNode past the node limit.
    std::uint32_t add_node(XmlNodeKind kind, std::size_t start) {
        if (doc.nodes_.size() + diverted_nodes > max_nodes) {
            fail_past_node_limit(max_nodes);
            return kNoNode;
        }
        const auto id = static_cast<std::uint32_t>(doc.nodes_.size());
        XmlNodeRecord record;
        record.kind = kind;
        record.start = static_cast<std::uint32_t>(start);
        record.parent = open.back().id;
        doc.nodes_.push_back(record);
        Open& parent = open.back();
        if (parent.last_child == kNoNode)
            doc.nodes_[parent.id].first_child = id;
        else
            doc.nodes_[parent.last_child].next_sibling = id;
        parent.last_child = id;
        return id;
    }

    // --- content handed on ------------------------------------------------------

    // Counts a node left out of the tree, as add_node counts those it adds.
    bool count_diverted() {
        if (doc.nodes_.size() + diverted_nodes > max_nodes) {
            fail_past_node_limit(max_nodes);
            return false;
        }
        ++diverted_nodes;
        return true;
    }
    // Passes over the markup starting at the next "<", its end found as the tree's nodes find theirs.
    void diverted_markup(std::size_t skip, std::string_view delimiter) {
        diverted_text_open = false;
        std::size_t start = text.find('<', pos);
        if (start == std::string_view::npos) start = text.size();
        pos = past(text, std::min(start + skip, text.size()), delimiter);
    }
    void diverted_start(const xmlChar* local_name, const xmlChar* uri, int nb_attributes, const xmlChar** attributes) {
        if (!count_diverted()) return;
        diverted_text_open = false;
        std::size_t start = text.find('<', pos);
        if (start == std::string_view::npos) start = text.size();
        const std::size_t tag_end = start_tag_end(text, start);
        diverted_open.push_back(tag_end >= 2 && text[tag_end - 2] == '/');
        pos = tag_end;
        diverted_attributes.read(nb_attributes, attributes);
        diversion->sink().start_element(chars(local_name), chars(uri), diverted_attributes.list);
    }
    // False at the end of the diverted element itself, which the tree closes.
    bool diverted_end() {
        if (diverted_open.empty()) {
            diverting = false;
            return false;
        }
        if (!diverted_open.back()) diverted_markup(0, ">");
        diverted_text_open = false;
        diverted_open.pop_back();
        diversion->sink().end_element();
        return true;
    }
    void diverted_characters(std::string_view chunk) {
        const bool first = !diverted_text_open;
        if (first && !count_diverted()) return;
        diverted_text_open = true;
        diversion->sink().content(XmlNodeKind::Text, chunk, first);
    }
    void diverted_other(XmlNodeKind kind, std::string_view value, std::size_t skip, std::string_view delimiter) {
        if (!count_diverted()) return;
        diverted_markup(skip, delimiter);
        diversion->sink().content(kind, value, true);
    }

    // --- character data ------------------------------------------------------

    void characters(std::string_view chunk) {
        if (error) return;
        if (diverting) return diverted_characters(chunk);
        if (text_node == kNoNode) {
            text_node = add_node(XmlNodeKind::Text, pos);
            if (text_node == kNoNode) return;
            text_matches = true;
            text_cursor = pos;
            text_copy.clear();
        }
        if (text_matches) {
            if (text.substr(text_cursor, chunk.size()) == chunk) {
                text_cursor += chunk.size();
                return;
            }
            text_matches = false;
            const std::size_t start = doc.nodes_[text_node].start;
            text_copy.assign(text.substr(start, text_cursor - start));
        }
        text_copy.append(chunk);
    }

    // Ends the text node being read, if any, at the markup starting at `end`.
    void close_text(std::size_t end) {
        if (text_node == kNoNode) return;
        XmlNodeRecord& record = doc.nodes_[text_node];
        record.end = static_cast<std::uint32_t>(end);
        if (text_matches && text_cursor == end) {
            record.first = record.start;
            record.count = record.end - record.start;
            record.flags |= kFromSourceFlag;
        } else {
            if (text_matches) text_copy.assign(text.substr(record.start, text_cursor - record.start));
            record.first = pool(text_copy);
            record.count = static_cast<std::uint32_t>(text_copy.size());
        }
        text_node = kNoNode;
    }

    // The start of the next markup; the character data before it ends there.
    std::size_t markup_start() {
        std::size_t at = text.find('<', pos);
        if (at == std::string_view::npos) at = text.size();
        close_text(at);
        return at;
    }

    // --- markup ----------------------------------------------------------------

    void start_element(const xmlChar* local_name, const xmlChar* prefix, const xmlChar* uri, int nb_namespaces,
                       const xmlChar** namespaces, int nb_attributes, const xmlChar** attributes) {
        if (error) return;
        if (diverting) return diverted_start(local_name, uri, nb_attributes, attributes);
        const std::size_t start = markup_start();
        const std::size_t tag_end = start_tag_end(text, start);
        const std::uint32_t id = add_node(XmlNodeKind::Element, start);
        if (id == kNoNode) return;
        XmlNodeRecord& record = doc.nodes_[id];
        record.name = intern(local_name);
        record.prefix = intern(prefix);
        record.namespace_name = intern(uri);
        if (tag_end >= 2 && text[tag_end - 2] == '/') record.flags |= kEmptyTagFlag;
        record.declarations = static_cast<std::uint32_t>(doc.declarations_.size());
        record.declaration_count = static_cast<std::uint32_t>(nb_namespaces > 0 ? nb_namespaces : 0);
        for (int i = 0; i < nb_namespaces; ++i)
            doc.declarations_.push_back({intern(namespaces[2 * i]), intern(namespaces[2 * i + 1])});
        record.first = static_cast<std::uint32_t>(doc.attributes_.size());
        record.count = static_cast<std::uint32_t>(nb_attributes > 0 ? nb_attributes : 0);
        for (int i = 0; i < nb_attributes; ++i) {
            const xmlChar** a = attributes + 5 * i;
            XmlAttributeRecord attribute;
            attribute.name = intern(a[0]);
            attribute.prefix = intern(a[1]);
            attribute.namespace_name = intern(a[2]);
            const std::string_view value = chars(a[3], static_cast<int>(a[4] - a[3]));
            attribute.value = static_cast<std::uint32_t>(doc.pool_.size());
            append_attribute_value(value);
            attribute.length = static_cast<std::uint32_t>(doc.pool_.size()) - attribute.value;
            doc.attributes_.push_back(attribute);
        }
        open.push_back({id, kNoNode});
        pos = tag_end;
        if (diversion && diversion->divert(doc.node(id))) diverting = true;
    }

    // Without entity substitution libxml2 hands an "&" that a reference stood for on as
    // "&#38;", to be read again by a tree builder; the value itself never holds a bare "&".
    void append_attribute_value(std::string_view value) {
        for (;;) {
            const std::size_t at = value.find("&#38;");
            if (at == std::string_view::npos) break;
            doc.pool_.append(value.substr(0, at));
            doc.pool_.push_back('&');
            value.remove_prefix(at + 5);
        }
        doc.pool_.append(value);
    }

    void end_element() {
        if (error || (diverting && diverted_end()) || open.size() < 2) return;
        const std::uint32_t id = open.back().id;
        XmlNodeRecord& record = doc.nodes_[id];
        if (!(record.flags & kEmptyTagFlag)) {
            const std::size_t start = markup_start();
            pos = past(text, start, ">");
        }
        doc.nodes_[id].end = static_cast<std::uint32_t>(pos);
        open.pop_back();
    }

    void cdata(std::string_view value) {
        if (error) return;
        if (diverting) return diverted_other(XmlNodeKind::Text, value, 9, "]]>");
        const std::size_t start = markup_start();
        const std::uint32_t id = add_node(XmlNodeKind::Text, start);
        if (id == kNoNode) return;
        const std::size_t end = past(text, start + 9, "]]>");
        XmlNodeRecord& record = doc.nodes_[id];
        record.flags |= kCdataFlag;
        record.end = static_cast<std::uint32_t>(end);
        set_value(record, value, start + 9);
        pos = end;
    }

    void comment(std::string_view value) {
        if (error) return;
        if (diverting) return diverted_other(XmlNodeKind::Comment, value, 4, "-->");
        const std::size_t start = markup_start();
        const std::uint32_t id = add_node(XmlNodeKind::Comment, start);
        if (id == kNoNode) return;
        const std::size_t end = past(text, start + 4, "-->");
        XmlNodeRecord& record = doc.nodes_[id];
        record.end = static_cast<std::uint32_t>(end);
        set_value(record, value, start + 4);
        pos = end;
    }

    void processing_instruction(const xmlChar* target, std::string_view data) {
        if (error) return;
        if (diverting) return diverted_other(XmlNodeKind::ProcessingInstruction, data, 2, "?>");
        const std::size_t start = markup_start();
        const std::uint32_t id = add_node(XmlNodeKind::ProcessingInstruction, start);
        if (id == kNoNode) return;
        const std::size_t end = past(text, start + 2, "?>");
        XmlNodeRecord& record = doc.nodes_[id];
        record.name = intern(target);
        record.end = static_cast<std::uint32_t>(end);
        set_value(record, data, end >= 2 + data.size() ? end - 2 - data.size() : end);
        pos = end;
    }
};

namespace {

XmlTreeBuilder& builder_of(void* context) { return *static_cast<XmlTreeBuilder*>(context); }

void on_start_element(void* context, const xmlChar* local_name, const xmlChar* prefix, const xmlChar* uri,
                      int nb_namespaces, const xmlChar** namespaces, int nb_attributes, int /*nb_defaulted*/,
                      const xmlChar** attributes) {
    XmlTreeBuilder& builder = builder_of(context);
    if (builder.enter_element())
        builder.start_element(local_name, prefix, uri, nb_namespaces, namespaces, nb_attributes, attributes);
}
void on_end_element(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    XmlTreeBuilder& builder = builder_of(context);
    builder.leave_element();
    builder.end_element();
}
void on_characters(void* context, const xmlChar* ch, int length) { builder_of(context).characters(chars(ch, length)); }
void on_cdata(void* context, const xmlChar* value, int length) { builder_of(context).cdata(chars(value, length)); }
void on_comment(void* context, const xmlChar* value) { builder_of(context).comment(chars(value)); }
void on_processing_instruction(void* context, const xmlChar* target, const xmlChar* data) {
    builder_of(context).processing_instruction(target, chars(data));
}
void on_document_type(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    builder_of(context).fail("document type declarations are not accepted");
}
void on_error(void* context, xmlErrorPtr error) {
    if (context && error) builder_of(context).take_parser_error(*error);
}

xmlSAXHandler tree_handler() {
    xmlSAXHandler handler;
    std::memset(&handler, 0, sizeof handler);
    handler.initialized = XML_SAX2_MAGIC;
    handler.startElementNs = on_start_element;
    handler.endElementNs = on_end_element;
    handler.characters = on_characters;
    handler.ignorableWhitespace = on_characters;
    handler.cdataBlock = on_cdata;
    handler.comment = on_comment;
    handler.processingInstruction = on_processing_instruction;
    handler.internalSubset = on_document_type;
    handler.externalSubset = on_document_type;
    handler.serror = on_error;
    return handler;
}

// No network, libxml2's own size limits lifted (ours stand in), the declared encoding
// ignored (the text is UTF-8 already).
constexpr int kReaderOptions = XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_IGNORE_ENC | XML_PARSE_NOWARNING;

void init_libxml2() {
    static const bool done = [] {
        xmlInitParser();
        return true;
    }();
    (void)done;
}

// Faults found before the parser runs: texts it would decode as something other than
// UTF-8, and sizes its interface cannot take.
std::optional<std::string> refused_before_parsing(std::string_view text) {
    if (text.empty()) return "line 1: Document is empty";
    if (text.size() > static_cast<std::size_t>(INT_MAX) - 1) return "line 1: the XML text is larger than 2 GiB";
    if (const void* nul = std::memchr(text.data(), 0, text.size())) {
        const auto at = static_cast<std::size_t>(static_cast<const char*>(nul) - text.data());
        return "line " + std::to_string(line_at(text, at)) + ": Char 0x0 out of allowed range";
    }
    // The byte pattern libxml2 takes for EBCDIC; it is no UTF-8 either.
    if (text.starts_with("\x4C\x6F\xA7\x94")) return "line 1: Input is not proper UTF-8";
    return std::nullopt;
}

}  // namespace

// Counts what the tree builder would build, and fails where it would: past the node
// limit, at a document type declaration and at the parser's first error.
struct XmlChecker {
    std::size_t max_nodes;
    std::size_t max_depth;
    std::size_t nodes = 1;  // the document
    bool text_open = false;
    bool failed = false;
    std::size_t depth = 0;
    bool root_element = false;
    xmlParserCtxtPtr parser = nullptr;

    void fail() {
        failed = true;
        if (parser) xmlStopParser(parser);
    }
    void add_node() {
        if (nodes > max_nodes) return fail();
        ++nodes;
    }
    // Markup ends the character data before it: the next characters make a new text node.
    void markup() {
        text_open = false;
        add_node();
    }
};

namespace {

XmlChecker& checker_of(void* context) { return *static_cast<XmlChecker*>(context); }

xmlSAXHandler check_handler() {
    xmlSAXHandler handler;
    std::memset(&handler, 0, sizeof handler);
    handler.initialized = XML_SAX2_MAGIC;
    handler.startElementNs = [](void* context, const xmlChar*, const xmlChar*, const xmlChar*, int, const xmlChar**, int,
                                int, const xmlChar**) {
        XmlChecker& checker = checker_of(context);
        if (checker.failed) return;
        if (checker.depth >= checker.max_depth) return checker.fail();
        checker.markup();
        if (checker.depth++ == 0) checker.root_element = true;
    };
    handler.endElementNs = [](void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
        XmlChecker& checker = checker_of(context);
        checker.text_open = false;
        if (checker.depth > 0) --checker.depth;
    };
    const auto characters = [](void* context, const xmlChar*, int) {
        XmlChecker& checker = checker_of(context);
        if (checker.failed || checker.text_open) return;
        checker.text_open = true;
        checker.add_node();
    };
    handler.characters = characters;
    handler.ignorableWhitespace = characters;
    handler.cdataBlock = [](void* context, const xmlChar*, int) {
        if (!checker_of(context).failed) checker_of(context).markup();
    };
    handler.comment = [](void* context, const xmlChar*) {
        if (!checker_of(context).failed) checker_of(context).markup();
    };
    handler.processingInstruction = [](void* context, const xmlChar*, const xmlChar*) {
        if (!checker_of(context).failed) checker_of(context).markup();
    };
    const auto document_type = [](void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
        checker_of(context).fail();
    };
    handler.internalSubset = document_type;
    handler.externalSubset = document_type;
    handler.serror = [](void* context, xmlErrorPtr error) {
        if (context && error && error->level >= XML_ERR_ERROR) checker_of(context).fail();
    };
    return handler;
}

}  // namespace

// Hands the parser's events on to a sink, counting nodes as the tree builder does and
// failing where and as it fails.
struct XmlEventReader : ReadFailure {
    XmlEventReader(XmlEventSink& events, std::size_t node_limit) : sink(events), max_nodes(node_limit) {}

    XmlEventSink& sink;
    std::size_t max_nodes;
    std::size_t nodes = 1;  // the document
    bool text_open = false;
    std::size_t depth = 0;
    bool root_element = false;
    StartTagAttributes attributes;

    bool add_node() {
        if (nodes > max_nodes) {
            fail_past_node_limit(max_nodes);
            return false;
        }
        ++nodes;
        return true;
    }
    bool markup() {
        text_open = false;
        return add_node();
    }

    void start_element(const xmlChar* local_name, const xmlChar* uri, int nb_attributes, const xmlChar** values) {
        if (error || !enter_element() || !markup()) return;
        if (depth++ == 0) root_element = true;
        attributes.read(nb_attributes, values);
        sink.start_element(chars(local_name), chars(uri), attributes.list);
    }
    void end_element() {
        text_open = false;
        if (depth > 0) --depth;
        leave_element();
        if (!error) sink.end_element();
    }
    void characters(std::string_view piece) {
        if (error) return;
        const bool first = !text_open;
        if (first) {
            text_open = true;
            if (!add_node()) return;
        }
        sink.content(XmlNodeKind::Text, piece, first);
    }
    void other(XmlNodeKind kind, std::string_view piece) {
        if (error || !markup()) return;
        sink.content(kind, piece, true);
    }
};

namespace {

XmlEventReader& events_of(void* context) { return *static_cast<XmlEventReader*>(context); }

xmlSAXHandler events_handler() {
    xmlSAXHandler handler;
    std::memset(&handler, 0, sizeof handler);
    handler.initialized = XML_SAX2_MAGIC;
    handler.startElementNs = [](void* context, const xmlChar* local_name, const xmlChar*, const xmlChar* uri, int,
                                const xmlChar**, int nb_attributes, int, const xmlChar** attributes) {
        events_of(context).start_element(local_name, uri, nb_attributes, attributes);
    };
    handler.endElementNs = [](void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
        events_of(context).end_element();
    };
    const auto characters = [](void* context, const xmlChar* ch, int length) {
        events_of(context).characters(chars(ch, length));
    };
    handler.characters = characters;
    handler.ignorableWhitespace = characters;
    handler.cdataBlock = [](void* context, const xmlChar* value, int length) {
        events_of(context).other(XmlNodeKind::Text, chars(value, length));
    };
    handler.comment = [](void* context, const xmlChar* value) {
        events_of(context).other(XmlNodeKind::Comment, chars(value));
    };
    handler.processingInstruction = [](void* context, const xmlChar*, const xmlChar* data) {
        events_of(context).other(XmlNodeKind::ProcessingInstruction, chars(data));
    };
    const auto document_type = [](void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
        events_of(context).fail("document type declarations are not accepted");
    };
    handler.internalSubset = document_type;
    handler.externalSubset = document_type;
    handler.serror = [](void* context, xmlErrorPtr error) {
        if (context && error) events_of(context).take_parser_error(*error);
    };
    return handler;
}

}  // namespace

namespace {

// Nesting past the bound, the first fault of a text that is refused. Only a text that
// fails is measured: one that reads was never deeper than the bound its reader holds it to.
std::optional<XmlError> too_deep(std::string_view text, XmlReadLimits limits) {
    if (const std::size_t depth = max_element_depth(text); depth > limits.max_depth)
        return XmlError{XmlError::Kind::TooDeep, depth, {}};
    return std::nullopt;
}

// What stops a text before the parser runs: a fault refused_before_parsing finds, or
// nesting past the bound in a text that also has one.
std::optional<XmlError> refused_up_front(std::string_view text, XmlReadLimits limits) {
    std::optional<std::string> refused = refused_before_parsing(text);
    if (!refused) return std::nullopt;
    if (auto deep = too_deep(text, limits)) return deep;
    return XmlError{XmlError::Kind::Malformed, 0, std::move(*refused)};
}

// Runs the parser over the text with `reader` as the handler's context: whether the text
// was well-formed, or none when the parser could not start.
//
// The parser reads the text in pieces as it goes, as it reads a file, rather than from a
// copy of the whole text it would make first (megabytes for a data packet).
struct TextPieces {
    std::string_view rest;
};

int read_piece(void* context, char* into, int wanted) {
    TextPieces& pieces = *static_cast<TextPieces*>(context);
    const std::size_t size = std::min(pieces.rest.size(), static_cast<std::size_t>(std::max(wanted, 0)));
    std::memcpy(into, pieces.rest.data(), size);
    pieces.rest.remove_prefix(size);
    return static_cast<int>(size);
}

template <class Reader>
std::optional<bool> run_parser(std::string_view text, const xmlSAXHandler& handler, Reader& reader) {
    init_libxml2();
    TextPieces pieces{text};
    xmlParserCtxtPtr parser =
        xmlCreateIOParserCtxt(nullptr, nullptr, read_piece, nullptr, &pieces, XML_CHAR_ENCODING_NONE);
    if (!parser) return std::nullopt;
    std::memcpy(parser->sax, &handler, sizeof handler);
    parser->userData = &reader;
    xmlCtxtUseOptions(parser, kReaderOptions);
    reader.parser = parser;
    xmlParseDocument(parser);
    const bool well_formed = parser->wellFormed && parser->nsWellFormed;
    reader.parser = nullptr;
    xmlFreeParserCtxt(parser);
    return well_formed;
}

// The error of a reading that ran: nesting past the bound, else its first fault, else a
// text that was not well-formed or held no element; none when it read.
std::optional<XmlError> reading_error(std::string_view text, XmlReadLimits limits, std::optional<bool> well_formed,
                                      ReadFailure& failure, bool root_element) {
    const bool read = well_formed && *well_formed && !failure.error && root_element;
    if (read) return std::nullopt;
    if (auto deep = too_deep(text, limits)) return deep;
    if (failure.too_deep) return XmlError{XmlError::Kind::TooDeep, limits.max_depth + 1, {}};
    if (!well_formed) return XmlError{XmlError::Kind::Malformed, 0, "line 1: the XML reader could not start"};
    if (failure.error) return XmlError{XmlError::Kind::Malformed, 0, std::move(*failure.error)};
    return XmlError{XmlError::Kind::Malformed, 0, "line 1: the XML text could not be read"};
}

}  // namespace

std::expected<void, XmlError> read_xml_events(std::string_view text, XmlReadLimits limits, XmlEventSink& sink) {
    if (auto refused = refused_up_front(text, limits)) return std::unexpected(std::move(*refused));
    XmlEventReader reader(sink, limits.max_nodes);
    reader.max_depth = limits.max_depth;
    const std::optional<bool> well_formed = run_parser(text, events_handler(), reader);
    if (auto error = reading_error(text, limits, well_formed, reader, reader.root_element))
        return std::unexpected(std::move(*error));
    return {};
}

bool xml_text_reads(std::string_view text, XmlReadLimits limits) {
    if (refused_up_front(text, limits)) return false;
    XmlChecker checker{limits.max_nodes, limits.max_depth};
    const std::optional<bool> well_formed = run_parser(text, check_handler(), checker);
    return well_formed && *well_formed && !checker.failed && checker.root_element;
}

std::string XmlError::message() const {
    if (kind == Kind::TooDeep)
        return "the XML text nests elements " + std::to_string(depth) + " deep, past the " +
               std::to_string(kMaxXmlDepth) + " the reader accepts";
    return text;
}

namespace {

std::expected<XmlDocument, XmlError> read_tree(std::string_view text, XmlReadLimits limits, XmlDiversion* diversion,
                                               std::size_t& left_out) {
    if (auto refused = refused_up_front(text, limits)) return std::unexpected(std::move(*refused));
    XmlDocument document;
    XmlTreeBuilder builder(document, text, limits.max_nodes);
    builder.max_depth = limits.max_depth;
    builder.diversion = diversion;
    const std::optional<bool> well_formed = run_parser(text, tree_handler(), builder);
    if (auto error = reading_error(text, limits, well_formed, builder, static_cast<bool>(document.root_element())))
        return std::unexpected(std::move(*error));
    left_out = builder.diverted_nodes;
    return document;
}

}  // namespace

std::expected<XmlDocument, XmlError> read_xml(std::string_view text, XmlReadLimits limits) {
    std::size_t left_out = 0;
    return read_tree(text, limits, nullptr, left_out);
}

std::expected<XmlDocument, XmlError> read_xml(std::string_view text, XmlReadLimits limits, XmlDiversion& diversion,
                                              std::size_t& left_out) {
    return read_tree(text, limits, &diversion, left_out);
}

}  // namespace zantorel::xfa

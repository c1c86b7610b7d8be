// The read-only XML tree of the XFA code: every XML text of a form (the joined packets,
// the template, the datasets, data files) comes from an untrusted document or file.
//
// `max_element_depth` measures a text's element nesting in one pass that builds nothing;
// `read_xml` stops the parser at the first element past its bound and refuses the text
// with the depth that pass measures. The parser is libxml2's SAX2 reader; the tree is our own, held in arrays by
// index, so that neither building nor freeing it recurses. Document type declarations
// are refused, nothing is loaded from outside, and the number of nodes is bounded.
//
// Every node knows the exact byte range it was read from, so that a caller can replace
// the bytes of one element and leave every other byte of the text as it was. The tree
// refers to the text it was read from: the text must outlive the document.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zantorel::xfa {

// The nesting bound of the packets, the template and the datasets.
inline constexpr std::size_t kMaxXmlDepth = 1024;
// The node limit of every text but the template.
inline constexpr std::size_t kXmlNodeLimit = 1'000'000;
// The node limit of the template.
inline constexpr std::size_t kTemplateNodeLimit = 2'000'000;
// element_text stops past this many bytes.
inline constexpr std::size_t kElementTextLimit = 1'048'576;

// The deepest element nesting of the text (0 without elements), by a linear scan of its
// bytes that never checks well-formedness: comments, CDATA sections, processing
// instructions and declarations are skipped, ">" inside quoted attribute values does not
// end a tag, an empty-element tag opens nothing, and end tags never take the depth below 0.
std::size_t max_element_depth(std::string_view text) noexcept;

enum class XmlNodeKind : std::uint8_t { Document = 0, Element = 1, Text = 2, Comment = 3, ProcessingInstruction = 4 };

// A byte range [start, end) of the source text.
struct XmlRange {
    std::size_t start = 0;
    std::size_t end = 0;
    friend bool operator==(const XmlRange&, const XmlRange&) = default;
};

struct XmlReadLimits {
    std::size_t max_depth = kMaxXmlDepth;
    std::size_t max_nodes = kXmlNodeLimit;
};

struct XmlError {
    enum class Kind : std::uint8_t {
        TooDeep = 0,    // the text nests `depth` levels, past the bound
        Malformed = 1,  // the reader refused the text; `text` says why, with the line
    };
    Kind kind = Kind::Malformed;
    std::size_t depth = 0;
    std::string text;

    // "the XML text nests elements N deep, past the M the reader accepts", or `text`.
    std::string message() const;
    friend bool operator==(const XmlError&, const XmlError&) = default;
};

class XmlDocument;
struct XmlChildRange;

namespace detail {
inline constexpr std::uint32_t kNoNode = 0xFFFFFFFFu;

struct XmlNodeRecord {
    std::uint32_t parent = kNoNode;
    std::uint32_t first_child = kNoNode;
    std::uint32_t next_sibling = kNoNode;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::uint32_t name = 0;          // element: local name; processing instruction: target
    std::uint32_t namespace_name = 0;  // element: 0 when in no namespace
    std::uint32_t prefix = 0;        // element: 0 when unprefixed
    std::uint32_t first = 0;         // element: first attribute; otherwise: value offset
    std::uint32_t count = 0;         // element: attributes; otherwise: value length
    std::uint32_t declarations = 0;  // element: first namespace declaration
    std::uint32_t declaration_count = 0;
    XmlNodeKind kind = XmlNodeKind::Document;
    std::uint8_t flags = 0;
};

struct XmlAttributeRecord {
    std::uint32_t name = 0;
    std::uint32_t namespace_name = 0;
    std::uint32_t prefix = 0;
    std::uint32_t value = 0;
    std::uint32_t length = 0;
};

struct XmlDeclarationRecord {
    std::uint32_t prefix = 0;  // 0: the default namespace
    std::uint32_t namespace_name = 0;
};
}  // namespace detail

// One attribute of an element, as the reader gives it (entities resolved, the value
// normalised as XML asks).
struct XmlAttribute {
    std::string_view local_name;
    std::string_view prefix;          // empty when unprefixed
    std::string_view namespace_name;  // empty when in no namespace
    std::string_view value;
};

// A namespace declaration written on an element.
struct XmlNamespaceBinding {
    std::string_view prefix;  // empty for the default namespace
    std::string_view namespace_name;
};

// A node of a document: a small handle, valid while its document lives.
class XmlNode {
public:
    XmlNode() = default;

    explicit operator bool() const noexcept { return document_ != nullptr; }
    friend bool operator==(const XmlNode& a, const XmlNode& b) noexcept {
        return a.document_ == b.document_ && a.id_ == b.id_;
    }

    const XmlDocument& document() const noexcept { return *document_; }
    std::uint32_t id() const noexcept { return id_; }

    XmlNodeKind kind() const noexcept;
    bool is_element() const noexcept { return document_ && kind() == XmlNodeKind::Element; }
    bool is_text() const noexcept { return document_ && kind() == XmlNodeKind::Text; }
    // Whether a text node was a CDATA section.
    bool is_cdata() const noexcept;

    // The bytes of the source the node was read from: an element from its "<" to the end
    // of its end tag (or of its empty-element tag), a text node over its character data
    // and references, a CDATA section, comment or processing instruction with its markup.
    XmlRange range() const noexcept;
    std::string_view source_slice() const noexcept;

    // Element: the local name; processing instruction: the target; otherwise empty.
    std::string_view local_name() const noexcept;
    std::string_view prefix() const noexcept;
    // The element's namespace name; empty when it is in no namespace.
    std::string_view namespace_name() const noexcept;
    // Text (CDATA included): the character data with references resolved; comment: its
    // content; processing instruction: its data. Empty for elements.
    std::string_view text() const noexcept;

    XmlNode parent() const noexcept;
    XmlNode first_child() const noexcept;
    XmlNode next_sibling() const noexcept;

    // The next node in document order inside `top`'s subtree (top itself excluded when
    // walking from it), or none: a walk over descendants without recursion.
    XmlNode next_in(XmlNode top) const noexcept;
    // The same walk, passing over this node's own subtree.
    XmlNode next_after_subtree(XmlNode top) const noexcept;

    // Every child node, in document order.
    XmlChildRange children() const noexcept;
    // The child elements, in document order.
    XmlChildRange child_elements() const noexcept;
    // The first child element of that local name, in any namespace; none without one.
    XmlNode child_element(std::string_view local_name) const noexcept;
    // The first child element, of any name.
    XmlNode first_child_element() const noexcept;

    // The value of the attribute of that name written without a prefix.
    std::optional<std::string_view> attribute(std::string_view local_name) const noexcept;
    // Every attribute of an element in document order (namespace declarations are not
    // attributes).
    std::vector<XmlAttribute> attributes() const;
    std::size_t attribute_count() const noexcept;
    XmlAttribute attribute_at(std::size_t index) const noexcept;
    // The namespace declarations written on this element.
    std::vector<XmlNamespaceBinding> namespace_declarations() const;
    // The namespace name the prefix stands for here (the default namespace for an empty
    // prefix; "xml" is always bound); none when unbound or undeclared.
    std::optional<std::string_view> lookup_namespace(std::string_view prefix) const;

private:
    friend class XmlDocument;
    XmlNode(const XmlDocument* document, std::uint32_t id) noexcept : document_(document), id_(id) {}
    const detail::XmlNodeRecord& record() const noexcept;

    const XmlDocument* document_ = nullptr;
    std::uint32_t id_ = detail::kNoNode;
};

// Walks the children of a node, or only its child elements.
class XmlChildIterator {
public:
    using value_type = XmlNode;
    using difference_type = std::ptrdiff_t;
    XmlChildIterator() = default;
    XmlChildIterator(XmlNode node, bool elements_only) : node_(node), elements_only_(elements_only) { settle(); }
    XmlNode operator*() const noexcept { return node_; }
    XmlChildIterator& operator++() noexcept {
        node_ = node_.next_sibling();
        settle();
        return *this;
    }
    XmlChildIterator operator++(int) noexcept {
        XmlChildIterator was = *this;
        ++*this;
        return was;
    }
    friend bool operator==(const XmlChildIterator& a, const XmlChildIterator& b) noexcept { return a.node_ == b.node_; }

private:
    void settle() noexcept {
        while (elements_only_ && node_ && !node_.is_element()) node_ = node_.next_sibling();
    }
    XmlNode node_;
    bool elements_only_ = false;
};

struct XmlChildRange {
    XmlNode first;
    bool elements_only = false;
    XmlChildIterator begin() const noexcept { return XmlChildIterator(first, elements_only); }
    XmlChildIterator end() const noexcept { return XmlChildIterator(); }
};

inline XmlChildRange XmlNode::children() const noexcept { return {first_child(), false}; }
inline XmlChildRange XmlNode::child_elements() const noexcept { return {first_child(), true}; }

class XmlDocument {
public:
    XmlDocument() = default;
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;
    XmlDocument(XmlDocument&&) noexcept = default;
    XmlDocument& operator=(XmlDocument&&) noexcept = default;

    // The document node: the parent of the root element and of the comments and
    // processing instructions around it.
    XmlNode root() const noexcept { return XmlNode(this, 0); }
    XmlNode root_element() const noexcept;
    // The node of that id (ids run from 0 in document order).
    XmlNode node(std::uint32_t id) const noexcept;
    std::size_t node_count() const noexcept { return nodes_.size(); }
    std::string_view source() const noexcept { return source_; }

private:
    friend class XmlNode;
    friend struct XmlTreeBuilder;

    std::string_view name(std::uint32_t id) const noexcept { return names_[id]; }
    std::string_view pooled(std::uint32_t offset, std::uint32_t length) const noexcept {
        return std::string_view(pool_).substr(offset, length);
    }

    std::string_view source_;
    std::vector<detail::XmlNodeRecord> nodes_;
    std::vector<detail::XmlAttributeRecord> attributes_;
    std::vector<detail::XmlDeclarationRecord> declarations_;
    std::vector<std::string> names_;  // interned names and namespace names; 0 is empty
    std::string pool_;                 // attribute values and texts that differ from the source
};

// Reads a text into a tree: libxml2 held to limits.max_depth levels (a text nested past
// them is refused as too deep, whatever other fault it has), with at most limits.max_nodes nodes (elements, texts, comments and processing
// instructions). A document type declaration, an undeclared prefix, a NUL byte or any
// other fault of the text fails with the reader's first error and its line.
std::expected<XmlDocument, XmlError> read_xml(std::string_view text, XmlReadLimits limits = {});
// The document refers to its text: a temporary one would leave it dangling.
template <class Text>
    requires std::same_as<Text, std::string>
std::expected<XmlDocument, XmlError> read_xml(Text&& text, XmlReadLimits limits = {}) = delete;

// The text of every text node inside the element (CDATA sections included, comments and
// processing instructions not), in document order, joined; past 1 MiB it is cut after the
// last character that begins before byte 1,048,576 and the rest is not read.
std::string element_text(XmlNode element);

}  // namespace zantorel::xfa

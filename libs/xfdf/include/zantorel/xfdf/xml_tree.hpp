// A read-only tree of an XML text from outside, built from the parser's events:
// elements by local name with their attributes, text (CDATA sections count as text),
// child nodes in document order. The reading never touches the network, loads or
// substitutes no entity, refuses a document type declaration and stops past
// kMaxXmlNodes nodes.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/xfdf/formats.hpp"

namespace zantorel::xfdf {

struct XmlAttribute {
    std::string name;        // as written, with its prefix
    std::string local_name;  // without it
    std::string value;
};

struct XmlNode {
    bool is_text = false;
    std::string local_name;  // elements
    std::string text;        // text nodes
    std::vector<XmlAttribute> attributes;
    std::vector<std::uint32_t> children;
};

class XmlTree {
public:
    const XmlNode& root() const { return nodes_[0]; }
    const XmlNode& node(std::uint32_t index) const { return nodes_[index]; }

    // The child elements of an element, in order.
    std::vector<const XmlNode*> elements(const XmlNode& parent) const;
    // The first child element with the local name.
    const XmlNode* first_element(const XmlNode& parent, std::string_view local_name) const;
    // The text of the element's first child when that child is text.
    std::optional<std::string_view> first_text(const XmlNode& element) const;

    std::vector<XmlNode> nodes_;  // the root element first
};

// The attribute by its name as written, and the first whose local name is given.
std::optional<std::string_view> attribute(const XmlNode& element, std::string_view name);
std::optional<std::string_view> attribute_by_local_name(const XmlNode& element, std::string_view local_name);

// The tree of an UTF-8 text, or a description of what stopped it. The text should
// have passed check_xml_depth: the parser is let past its own limit of nesting.
std::expected<XmlTree, std::string> read_xml_tree(std::string_view text, std::size_t max_nodes = kMaxXmlNodes);

// Bytes of a data file as the XML readers take them: UTF-8 with invalid sequences
// replaced, leading U+FEFF characters and then white space removed.
std::string prepared_xml_text(std::string_view bytes);
// Its two steps on decoded text: byte order marks off the front, then white space.
std::string_view without_leading_marks(std::string_view text);
std::string_view without_leading_space(std::string_view text);

// prepared_xml_text, check_xml_depth (its error), read_xml_tree (NotFormData).
FormDataResult<XmlTree> read_form_data_xml(std::string_view bytes);

}  // namespace zantorel::xfdf

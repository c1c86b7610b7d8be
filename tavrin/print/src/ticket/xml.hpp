// Print Schema documents as libxml2 trees: parsing outside text safely (no network, no
// entities loaded or substituted, no document type at all, at most 4 MiB), walking
// element children and subtrees without recursion, and namespace lookups.
#pragma once

#include <libxml/tree.h>

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin::print::xml {

struct DocumentDeleter {
    void operator()(xmlDoc* doc) const noexcept { xmlFreeDoc(doc); }
};
using Document = std::unique_ptr<xmlDoc, DocumentDeleter>;

inline constexpr std::size_t kMaxTextBytes = 4 * 1024 * 1024;

// The tree of a UTF-8 XML text with a root element, or a description of what is wrong
// with it ("line 3: Opening and ending tag mismatch: a line 2 and b").
std::expected<Document, std::string> parse(std::string_view text);

// The document as UTF-8 text with its XML declaration.
std::string serialize(xmlDoc* doc);

inline std::string_view text_of(const xmlChar* s) {
    return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view();
}
inline const xmlChar* chars(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

xmlNode* root(xmlDoc* doc);
xmlNode* first_element_child(xmlNode* node);
xmlNode* next_element_sibling(xmlNode* node);

// The element's local name is `local` in the namespace `ns`.
bool is_element(const xmlNode* node, std::string_view ns, std::string_view local);

// The value of the attribute without a namespace called `name`.
std::optional<std::string> attribute(const xmlNode* node, const char* name);
// The value of the attribute `local` in the namespace `ns`.
std::optional<std::string> attribute_ns(const xmlNode* node, const char* ns, const char* local);

// The namespace the prefix stands for where `node` is (the default namespace for an
// empty prefix); nothing when it is unbound.
std::optional<std::string> namespace_of_prefix(xmlNode* node, std::string_view prefix);

// The next node after `node` in document order within the subtree of `top`, or null.
xmlNode* next_in_subtree(xmlNode* node, const xmlNode* top);

// The first element in document order among `top` and its descendants that `pred`
// accepts, or null.
template <class Pred>
xmlNode* find_in_subtree(xmlNode* top, Pred pred) {
    for (xmlNode* node = top; node; node = next_in_subtree(node, top))
        if (node->type == XML_ELEMENT_NODE && pred(node)) return node;
    return nullptr;
}

// The prefix and local part of a qualified name written as text ("psk:Letter"); no
// colon gives an empty prefix.
struct QName {
    std::string_view prefix;
    std::string_view local;
    bool has_colon = false;
};
QName split_qname(std::string_view name);

}  // namespace tavrin::print::xml

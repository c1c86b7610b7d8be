// Names and lookups of the Print Schema over parsed documents. Framework elements are
// matched by namespace and local name, keywords by the value of a `name` attribute
// whose prefix must be bound to the keywords namespace where it stands.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "tavrin/print/ticket/ticket.hpp"
#include "ticket/xml.hpp"

namespace tavrin::print {

enum class PropertyKind : std::uint8_t { ScoredProperty, Property };

// The element's name attribute is "prefix:local" with the prefix bound to `ns` where
// the element stands.
bool has_qualified_name(xmlNode* element, std::string_view ns, std::string_view local);

// The element carries the keyword as its name: "prefix:keyword" with the prefix bound
// to the keywords namespace.
inline bool has_keyword_name(xmlNode* element, std::string_view keyword) {
    return has_qualified_name(element, kKeywordsNamespace, keyword);
}

// Among the root's element children only, the first Feature named by the keyword.
xmlNode* find_feature(xmlDoc* doc, std::string_view keyword);

// The unsigned value of the first property of that kind and keyword among `node` and
// its descendants: its first Value child's text, trimmed, as decimal digits with an
// optional "+".
std::optional<std::uint32_t> keyword_property_value(xmlNode* node, PropertyKind kind, std::string_view keyword);

// The first Value child's text, trimmed, as an unsigned decimal number with an optional
// "+" (nothing for any other text, a missing Value or one whose first child is no text).
std::optional<std::uint32_t> unsigned_value(xmlNode* element);

// The first Value child's text, when all its children are text.
std::optional<std::string> text_value(xmlNode* element);

// The feature's first Option child, or null.
xmlNode* first_option(xmlNode* feature);

// Some Option child of the feature has a name whose last segment after a colon is
// "None" (the prefix is not looked at).
bool has_none_option(xmlNode* feature);

// The element is the framework's element with that local name.
inline bool is_framework(const xmlNode* node, std::string_view local) {
    return xml::is_element(node, kFrameworkNamespace, local);
}

// The local part of the element's `name` attribute after its last colon (the whole
// name without one); nothing without the attribute.
std::optional<std::string> name_local_part(const xmlNode* element);

// The namespace of the prefix of the element's `name` attribute, where it stands;
// nothing without the attribute, a colon or a bound prefix.
std::optional<std::string> name_namespace(xmlNode* element);

}  // namespace tavrin::print

#include "ticket/schema.hpp"

#include <charconv>

#include "zantorel/base/utf8.hpp"

namespace tavrin::print {

bool has_qualified_name(xmlNode* element, std::string_view ns, std::string_view local) {
    const auto name = xml::attribute(element, "name");
    if (!name) return false;
    const xml::QName qname = xml::split_qname(*name);
    if (!qname.has_colon || qname.local != local || qname.prefix.empty()) return false;
    const auto bound = xml::namespace_of_prefix(element, qname.prefix);
    return bound && *bound == ns;
}

xmlNode* find_feature(xmlDoc* doc, std::string_view keyword) {
    for (xmlNode* child = xml::first_element_child(xml::root(doc)); child; child = xml::next_element_sibling(child))
        if (is_framework(child, "Feature") && has_keyword_name(child, keyword)) return child;
    return nullptr;
}

namespace {

std::optional<std::uint32_t> parse_unsigned(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::uint32_t> keyword_property_value(xmlNode* node, PropertyKind kind, std::string_view keyword) {
    const std::string_view local = kind == PropertyKind::ScoredProperty ? "ScoredProperty" : "Property";
    xmlNode* property =
        xml::find_in_subtree(node, [&](xmlNode* n) { return is_framework(n, local) && has_keyword_name(n, keyword); });
    return property ? unsigned_value(property) : std::nullopt;
}

namespace {

xmlNode* first_value(xmlNode* element) {
    xmlNode* value = xml::first_element_child(element);
    while (value && !is_framework(value, "Value")) value = xml::next_element_sibling(value);
    return value;
}

}  // namespace

std::optional<std::uint32_t> unsigned_value(xmlNode* element) {
    xmlNode* value = first_value(element);
    if (!value || !value->children || value->children->type != XML_TEXT_NODE) return std::nullopt;
    return parse_unsigned(zantorel::base::trim_white_space(xml::text_of(value->children->content)));
}

std::optional<std::string> text_value(xmlNode* element) {
    xmlNode* value = first_value(element);
    if (!value) return std::nullopt;
    std::string text;
    for (xmlNode* child = value->children; child; child = child->next) {
        if (child->type != XML_TEXT_NODE) return std::nullopt;
        text += xml::text_of(child->content);
    }
    return text;
}

xmlNode* first_option(xmlNode* feature) {
    for (xmlNode* child = xml::first_element_child(feature); child; child = xml::next_element_sibling(child))
        if (is_framework(child, "Option")) return child;
    return nullptr;
}

std::optional<std::string> name_local_part(const xmlNode* element) {
    auto name = xml::attribute(element, "name");
    if (!name) return std::nullopt;
    const std::size_t colon = name->rfind(':');
    return colon == std::string::npos ? *name : name->substr(colon + 1);
}

std::optional<std::string> name_namespace(xmlNode* element) {
    const auto name = xml::attribute(element, "name");
    if (!name) return std::nullopt;
    const xml::QName qname = xml::split_qname(*name);
    if (!qname.has_colon || qname.prefix.empty()) return std::nullopt;
    return xml::namespace_of_prefix(element, qname.prefix);
}

bool has_none_option(xmlNode* feature) {
    for (xmlNode* child = xml::first_element_child(feature); child; child = xml::next_element_sibling(child))
        if (is_framework(child, "Option") && name_local_part(child) == "None") return true;
    return false;
}

}  // namespace tavrin::print

// Writing Print Schema documents as text: the root with its namespace declarations,
// features, options, properties and typed values, with XML escaping.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavrin::print::schema_text {

// & < > " escaped.
std::string escape(std::string_view text);

// The whole document: declaration, root element `root` ("PrintTicket" or
// "PrintCapabilities") declaring psf, psk, xsi, xsd and cups, the body, the end tag.
std::string document(std::string_view root, std::string_view body);

// <psf:Value xsi:type="xsd:TYPE">TEXT</psf:Value>
std::string value(std::string_view type, std::string_view text);
inline std::string integer(std::uint64_t n) { return value("integer", std::to_string(n)); }
inline std::string string(std::string_view text) { return value("string", text); }

// <psf:ELEMENT name="NAME">INNER</psf:ELEMENT> for Feature, Option, Property,
// ScoredProperty and ParameterInit; the name is a qualified name as written.
std::string element(std::string_view local, std::string_view name, std::string_view inner);
inline std::string feature(std::string_view name, std::string_view inner) {
    return " " + element("Feature", name, inner) + "\n";
}
inline std::string option(std::string_view name, std::string_view inner = {}) {
    return element("Option", name, inner);
}
inline std::string property(std::string_view name, std::string_view inner) {
    return element("Property", name, inner);
}
inline std::string scored(std::string_view name, std::string_view inner) {
    return element("ScoredProperty", name, inner);
}

}  // namespace tavrin::print::schema_text

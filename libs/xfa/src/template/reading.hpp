// Small readers the template's element readers share.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "zantorel/xfa/template.hpp"
#include "zantorel/xfa/xml.hpp"

namespace zantorel::xfa::detail {

// The attribute with leading and trailing Unicode white space removed.
std::optional<std::string_view> trimmed_attribute(XmlNode element, std::string_view name);
// A trimmed keyword: "invisible", "hidden", "inactive", else visible.
Presence read_presence(std::optional<std::string_view> trimmed);
// An optional "+" or "-" and decimal digits within 64 bits; none otherwise.
std::optional<std::int64_t> read_signed(std::string_view text);
// An optional "+" and decimal digits; a value past 64 bits saturates; none otherwise.
std::optional<std::uint64_t> read_unsigned(std::string_view text);
// A decimal number: optional sign, digits, optional point and fraction; none otherwise.
std::optional<double> read_decimal(std::string_view text);
// The attribute read as a length in points; none when the element or the attribute is
// missing or the length cannot be read.
std::optional<double> measurement_attribute(XmlNode element, std::string_view name);
// A child's attribute, or none when there is no such child.
std::optional<std::string_view> child_attribute(XmlNode element, std::string_view child, std::string_view name);
// Whether the attribute is present and exactly one of the texts.
bool attribute_is(XmlNode element, std::string_view name, std::string_view a, std::string_view b = {});

// The `occur` child of a subform or page area: min 0..1000 (1 when absent), max at most
// 1000 and at least min (none: no limit), initial within min..max; all 1 without `occur`.
struct Occurrence {
    std::uint64_t min = 1;
    std::optional<std::uint64_t> max = 1;
    std::uint64_t initial = 1;
};
Occurrence read_occurrence(XmlNode element);

// The error read_template_xml gives for a text the reader refused.
XfaError template_xml_error(const XmlError& error);

}  // namespace zantorel::xfa::detail

// The vocabulary of the form data files, for writing and reading alike: the format
// codes, field records, errors and import summary, the exchangeable annotation
// subtypes and flag names, XML text escaping, the number and colour notation, the
// nesting check of XML input and the cell rules of CSV and tab-separated text.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/cos/object.hpp"

namespace zantorel::xfdf {

enum class FormDataFormat : std::uint8_t { Xfdf = 0, Fdf = 1, Xml = 2, Csv = 3, Txt = 4, Xdp = 5 };

// By a file's extension (ASCII letters in any case): xfdf, fdf, xml, csv, txt/tab/tsv, xdp.
std::optional<FormDataFormat> format_from_extension(std::string_view extension);

inline constexpr std::string_view kXdpRefusal =
    "XDP holds XFA form data; this document is not an XFA form (use .xml, .csv or .txt)";

// One field of form data: its fully qualified name and its value texts in order.
struct FieldRecord {
    std::string name;
    std::vector<std::string> values;
    friend bool operator==(const FieldRecord&, const FieldRecord&) = default;
};

struct FormDataError {
    enum class Kind : std::uint8_t { NotFormData, Read, NothingMatches, Cos };
    Kind kind = Kind::NotFormData;
    std::string text;  // Read
    cos::CosError cos; // Cos

    static FormDataError not_form_data() { return {Kind::NotFormData, {}, {}}; }
    static FormDataError read(std::string text) { return {Kind::Read, std::move(text), {}}; }
    static FormDataError nothing_matches() { return {Kind::NothingMatches, {}, {}}; }
    static FormDataError from_cos(cos::CosError error) { return {Kind::Cos, {}, std::move(error)}; }

    std::string message() const;
    friend bool operator==(const FormDataError&, const FormDataError&) = default;
};

template <class T>
using FormDataResult = std::expected<T, FormDataError>;

struct ImportSummary {
    std::vector<std::string> failed;  // names of the records whose value was not set
    std::uint64_t annotations = 0;
    std::uint64_t fields = 0;
    friend bool operator==(const ImportSummary&, const ImportSummary&) = default;
};

struct SubtypeName {
    std::string_view pdf;
    std::string_view xfdf;
};
inline constexpr std::array<SubtypeName, 17> XFDF_SUBTYPES = {{
    {"Text", "text"},           {"FreeText", "freetext"},     {"Line", "line"},
    {"Square", "square"},       {"Circle", "circle"},         {"Polygon", "polygon"},
    {"PolyLine", "polyline"},   {"Highlight", "highlight"},   {"Underline", "underline"},
    {"Squiggly", "squiggly"},   {"StrikeOut", "strikeout"},   {"Stamp", "stamp"},
    {"Caret", "caret"},         {"Ink", "ink"},               {"FileAttachment", "fileattachment"},
    {"Sound", "sound"},         {"Redact", "redact"},
}};

struct FlagName {
    std::int64_t bit;
    std::string_view name;
};
inline constexpr std::array<FlagName, 9> ANNOTATION_FLAG_NAMES = {{
    {1, "invisible"}, {2, "hidden"}, {4, "print"}, {8, "nozoom"}, {16, "norotate"},
    {32, "noview"}, {64, "readonly"}, {128, "locked"}, {256, "togglenoview"},
}};

// The XFDF element of a PDF subtype and the subtype of an element name (compared in
// ASCII lower case); nothing for the others.
std::optional<std::string_view> xfdf_element_of(std::string_view pdf_subtype);
std::optional<std::string_view> pdf_subtype_of(std::string_view element_name);

// Text for XML content and attribute values: & < > and the double quote as entities,
// carriage return as "&#13;", tab and line feed kept, other control characters and
// the non-characters U+FFFE and U+FFFF dropped, invalid UTF-8 as U+FFFD.
std::string escape_xml_text(std::string_view text);

// Four decimals, correctly rounded, without trailing zeros or point; never "-0";
// "inf", "-inf", "NaN".
std::string format_xfdf_number(double value);

// "#RRGGBB" of gray, RGB or CMYK components; nothing for any other count.
std::optional<std::string> xfdf_color(std::span<const double> components);

inline constexpr std::size_t kMaxXmlDepth = 1024;
inline constexpr std::size_t kMaxXmlNodes = 2'000'000;

// The deepest nesting of elements in the text, found without parsing; refuses more
// than kMaxXmlDepth levels.
FormDataResult<void> check_xml_depth(std::string_view text);

// The flat XML element name of a field name, and whether it differs from it.
std::string flat_element_name(std::string_view field_name);

// A CSV cell of the data export: quoted when it holds a comma, a double quote or a
// line feed. The merged spreadsheet's cell: quoted also for a carriage return, and a
// text a spreadsheet would run as a formula gets an apostrophe in front.
std::string csv_cell(std::string_view text);
std::string merge_cell(std::string_view text);
// A cell of tab-separated text: tab, line feed and carriage return as blanks.
std::string tab_cell(std::string_view text);

// The values of a field record as one flat text ("a, b").
std::string joined_values(const std::vector<std::string>& values);

// A text as a PDF text string, written as the object writer writes strings.
std::string text_string_literal(std::string_view text);

}  // namespace zantorel::xfdf

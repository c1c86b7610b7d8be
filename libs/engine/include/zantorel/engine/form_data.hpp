// Routing of imported form data: which importer a data file goes to, how its
// bytes become text, and the field records the XFA layer works with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/engine/document.hpp"

namespace zantorel::engine {

// What a data file is for a document: no XFA form (the form-data importer takes the
// raw bytes), FDF data (the same), decoded text, or the reason it can't be read.
struct FormDataText {
    enum class Kind : std::uint8_t { NoXfaForm, Fdf, Text, Error };
    Kind kind = Kind::NoXfaForm;
    std::string text;  // Text: the decoded text; Error: the message
    friend bool operator==(const FormDataText&, const FormDataText&) = default;
};

FormDataText decode_form_data_text(bool has_xfa_form, base::ByteView bytes);

// The bytes as UTF-8 text when they are Unicode text: UTF-16 (by its byte-order
// mark, or a first "<" in either byte order) or valid UTF-8.
std::optional<std::string> decode_xml_bytes(base::ByteView bytes);

// Every byte as the character of the same number.
std::string latin1_to_text(base::ByteView bytes);

// The encoding an XML declaration names near the start, trimmed and in lower case.
std::optional<std::string> xml_declared_encoding(std::string_view text);

// Whether decoded data text goes to the XFA importer: its first element is not
// xfdf, fields, html or body (namespace prefix ignored).
bool looks_like_xfa_data(std::string_view text);

// "image/jpeg", "image/png" or "image/gif" by the file's signature.
std::optional<std::string_view> picture_mime_type(base::ByteView bytes);

// A field's value as the XFA layer takes it: none, text, on/off, optional text.
using XfaFieldValue = std::variant<std::monostate, std::string, bool, std::optional<std::string>>;

struct FieldSnapshot {
    std::string name;
    XfaFieldValue value;
    cos::ObjectId object;
    friend bool operator==(const FieldSnapshot&, const FieldSnapshot&) = default;
};

// One snapshot per field, in form order: text and choice fields as their values
// joined with line feeds, check boxes on when they have a value, radio groups their
// first value, push buttons and signature fields none.
std::vector<FieldSnapshot> field_snapshots(const std::vector<FormField>& fields);

// An option of a choice field: export value and display text.
struct ChoiceOption {
    std::string export_value;
    std::string display;
};

// The selections a text from the XFA data stands for in a choice field: split at
// line feeds when several may be selected (empty pieces dropped), else the whole
// text; each trimmed and replaced by the export value of the first option whose
// export value or display text equals it.
std::vector<std::string> choice_selections(std::string_view text, bool multiple_selection,
                                           const std::vector<ChoiceOption>& options);

}  // namespace zantorel::engine

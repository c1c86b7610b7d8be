// Bringing a form data file into a document: field values into the form, comments
// onto their pages with their replies and pop-up notes. The format is told from the
// first bytes: FDF, XFDF, flat XML, CSV or tab-separated text. An import stops at its
// first error without undoing what it had already changed: callers import into a
// working copy of the document.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/xfdf/formats.hpp"
#include "zantorel/xfdf/xml_tree.hpp"

namespace zantorel::xfdf {

FormDataResult<ImportSummary> import_form_data(cos::Document& doc, std::string_view bytes);

// Sets the fields the records name (read-only ones too, locked again after); raises
// `fields` per field set and names the records whose value failed.
void apply_field_values(cos::Document& doc, const std::vector<FieldRecord>& records, ImportSummary& summary);

// The numbers of an attribute or element text: pieces between ",", ";" and " ",
// trimmed; pieces that are no number are passed over.
std::vector<double> parse_number_list(std::string_view text);
// "#RRGGBB" (any number of "#" in front, either case) as three fractions.
std::optional<std::array<double, 3>> parse_hex_color(std::string_view text);

// The dictionary of a new annotation from an XFDF annotation element; nothing without
// a rect of four numbers.
std::optional<cos::Dictionary> annotation_from_xfdf(const XmlTree& tree, const XmlNode& element,
                                                    std::string_view subtype, cos::ObjectId page);

// The first annotation of the document, in page order, whose NM text is the name.
std::optional<cos::ObjectId> find_annotation_by_name(const cos::Document& doc, std::string_view name);

// Stores the annotation and appends it to its page's Annots; an unlocked annotation of
// that page with the same NM (not a redaction mark) is replaced and gives up its
// object number. Its appearance is drawn anew.
cos::CosResult<cos::ObjectId> place_imported_annotation(cos::Document& doc, cos::ObjectId page,
                                                        cos::Dictionary annotation);

// An FDF object with every reference replaced by a copy of what it names, at most 16
// levels down and at most kMaxInlinedValues values in all; null past either.
inline constexpr std::size_t kMaxInlinedValues = 100'000;
cos::Object inline_references(const cos::Document& fdf, const cos::Object& object);

// Field values of flat XML, CSV and tab-separated text.
FormDataResult<ImportSummary> import_text_form_data(cos::Document& doc, std::string_view text);
FormDataResult<std::vector<FieldRecord>> tab_separated_records(std::string_view text);
std::vector<FieldRecord> flat_xml_records(const XmlTree& tree);

}  // namespace zantorel::xfdf

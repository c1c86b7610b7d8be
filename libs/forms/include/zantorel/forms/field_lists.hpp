// Small pure operations over the field list and over texts and PDF arrays that
// several form operations share: free numbered names, name candidates from labels,
// field text for appearances, field groups, widget sets, Annots rewrites and options.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/cos/object.hpp"
#include "zantorel/fonts/pdf_font.hpp"
#include "zantorel/forms/model.hpp"

namespace zantorel::forms {

using IdSet = std::unordered_set<cos::ObjectId>;

// ---------------------------------------------------------------------------
// Names and texts

// The base name followed by the number (Text and 3 give Text3), or nothing when a
// field has exactly that name or one beginning with it and ".".
std::optional<std::string> numbered_field_name(const std::vector<FormField>& fields, std::string_view base,
                                               std::uint64_t number);
// Every character but letters and digits (of any script), "-" and "/" as a space.
std::string sanitize_field_label(std::string_view label);
// Each carriage return and line feed as one space.
std::string field_text_single_line(std::string_view text);
// The first character (a tab counted as a space) the font has no code for.
std::optional<char32_t> first_unencodable_char(std::string_view text, const fonts::PdfFont& font);
// The text without any character of the Unicode White_Space property.
std::string strip_white_space(std::string_view text);
// The first value of every field named `name` or below it ("name." and more), in
// list order, leaving out fields without a value.
std::vector<std::string> field_group_values(const std::vector<FormField>& fields, std::string_view name);

// ---------------------------------------------------------------------------
// Sets and arrays

IdSet widget_ids_on_page(const std::vector<FormField>& fields, std::size_t page);
IdSet field_widget_ids(const FormField& field);
std::unordered_set<std::size_t> field_widget_pages(const FormField& field);
// The elements without the references to ids of the set.
cos::Array without_removed_refs(const cos::Array& array, const IdSet& removed);
// Each reference to an id of the set replaced, in array order, by the next id of
// the sequence (kept as it is once the sequence runs out).
cos::Array remap_annotation_refs(const cos::Array& annots, const IdSet& ids, const std::vector<cos::ObjectId>& order);
// Every element followed through its reference and copied.
cos::Array resolved_items(const cos::Document& document, const cos::Array& array);
// A copy of the page's Annots entry as stored.
std::optional<cos::Object> page_annots(const cos::Dictionary& page);

// Where a field comes in a page's order: its smallest tab position there (a widget
// without one counts after every position), then its name.
struct PageOrderKey {
    std::size_t tab_order = 0;
    std::string name;
    friend auto operator<=>(const PageOrderKey&, const PageOrderKey&) = default;
};
// Nothing when the field has no widget on the page.
std::optional<PageOrderKey> field_page_order_key(const FormField& field, std::size_t page);

// ---------------------------------------------------------------------------
// Options

// One option per text, export value and label both the text.
std::vector<FieldOption> options_from_texts(const std::vector<std::string>& texts);
// The elements of an Opt array: a text string where export value and label agree,
// else the pair [export value, label].
cos::Array options_to_opt(const std::vector<FieldOption>& options);
// For each value the label of the first option exporting it, else the value.
std::vector<std::string> option_labels(const std::vector<FieldOption>& options, const std::vector<std::string>& values);

}  // namespace zantorel::forms

// Form authoring: the AcroForm dictionary every operation that adds form content
// starts from, listing new fields in it, and creating and deleting fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/cos/object.hpp"
#include "zantorel/forms/error.hpp"
#include "zantorel/forms/model.hpp"
#include "zantorel/forms/one_of.hpp"
#include "zantorel/geom/matrix.hpp"

namespace zantorel::forms {

// Makes sure the catalog's AcroForm is an object of its own with Fields, DA (the
// default appearance of the field model) and the standard text fonts Helv, TiRo and
// Cour in DR (never ZapfDingbats: check marks are drawn as paths); its id.
FormResult<cos::ObjectId> ensure_acroform(cos::Document& document);
// Appends a reference to the field to the AcroForm's Fields, written as a direct array.
void append_field_to_acroform(cos::Document& document, cos::ObjectId acroform, cos::ObjectId field);

// The kinds of field the form tools create, each with its options.
struct NewTextField {
    bool multiline = false;
};
struct NewDateField {};
struct NewCheckBox {};
// A radio button: a new group, or one more button of the radio field named `group`.
struct NewRadioButton {
    std::string export_value;
    std::optional<std::string> group;
};
struct NewDropdown {
    std::vector<std::string> options;
    bool editable = false;
};
struct NewListBox {
    std::vector<std::string> options;
    bool multi_select = false;
};
struct NewPushButton {
    std::string caption;
};
struct NewImageButton {};
struct NewSignatureField {};
using NewFieldKind = OneOf<NewTextField, NewDateField, NewCheckBox, NewRadioButton, NewDropdown, NewListBox,
                           NewPushButton, NewImageButton, NewSignatureField>;

// What numbered names of the kind start with: "Text", "Date", "Check Box", "Group",
// "Dropdown", "List Box", "Button", "Image", "Signature".
std::string_view new_field_stem(const NewFieldKind& kind) noexcept;

// A new field with one widget on the page (0-based), or one more button of a radio
// group, listed in the form and on the page with its appearances built; the full
// name of the field that holds the widget. Every check comes before the first write.
FormResult<std::string> create_field(cos::Document& document, std::size_t page_index, const geom::Rect& rect,
                                     const NewFieldKind& kind, const std::optional<std::string>& name);

// Appends a reference to the widget to the page's Annots (an indirect array is
// updated as its own object).
FormResult<void> add_widget_to_page(cos::Document& document, cos::ObjectId page, cos::ObjectId widget);

// Takes the field (full name) off the form: every reference to one of its widgets
// leaves the pages' Annots, the field leaves its parent's Kids (or the form's Fields)
// and the calculation order, and a parent left without kids is unlinked in turn. The
// objects stay in the file, unreferenced.
FormResult<void> delete_field(cos::Document& document, std::string_view name);

// Drops every reference to the target (same number and generation) from the array
// under the key, stored back as a direct array (an empty one when the key was absent).
void remove_reference_from_key(cos::Document& document, cos::ObjectId object, std::string_view key,
                               cos::ObjectId target);

// Copies of the field's first widget on the pages (0-based) that hold none of its
// widgets yet, each page once; a merged field and widget is split first. The number
// of copies added.
FormResult<std::size_t> place_field_on_pages(cos::Document& document, std::string_view name,
                                             const std::vector<std::size_t>& page_indices);
// The items with every reference to `from` pointing at `to`.
cos::Array replace_reference_in_array(const cos::Array& items, cos::ObjectId from, cos::ObjectId to);

// The image XObject (its size in pixels) as the icon of every widget of the push
// button, in one shared form XObject; widgets without TP show the icon alone.
FormResult<void> set_button_icon(cos::Document& document, std::string_view name, cos::ObjectId image,
                                 std::uint64_t width, std::uint64_t height);

// << /S /JavaScript /JS (script) >>.
cos::Object javascript_action(std::string_view script);

}  // namespace zantorel::forms

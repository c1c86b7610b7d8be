// Filling in form fields on the drawn pages: which widget lies under the pointer, the
// pointer shape over it, what a click on it does by the field's kind, the font size a
// field is shown at, the Tab order of the fillable widgets, and what the field editor
// commits. Plain functions over the form model and the tab's typed input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zantorel/engine/document.hpp"
#include "zantorel/engine/edit.hpp"
#include "zantorel/gui/canvas/mapping.hpp"
#include "zantorel/gui/edits/typed_input.hpp"
#include "zantorel/gui/input/pointer_shape.hpp"

namespace zantorel::gui::forms_ui {

using canvas::DrawnPage;
using canvas::PageGeometry;
using engine::FormField;

// Why a click on a field changed nothing; the page view shows it as a toast.
struct FormNotice {
    enum class Kind : std::uint8_t { FillingNotAllowed, FieldReadOnly, ButtonWithoutAction };
    Kind kind = Kind::FillingNotAllowed;
    std::string field;
    friend bool operator==(const FormNotice&, const FormNotice&) = default;
};
// "The document's security settings don't allow filling in form fields", "{name} is
// read-only", "{name} has no action", translated.
std::string notice_text(const FormNotice& notice);

// A widget of a field: the field's position in the form and the widget's in the field.
struct WidgetHit {
    std::size_t field = 0;
    std::size_t widget = 0;
    friend bool operator==(const WidgetHit&, const WidgetHit&) = default;
};

// The widget's rectangle on screen when it lies on `page` and is not hidden.
std::optional<Rect> widget_on_page(const FormField& field, std::size_t widget, std::size_t page,
                                   std::span<const PageGeometry> pages, const DrawnPage& drawn);
// The first widget on `page`, in form order and then widget order, whose rectangle holds `at`.
std::optional<WidgetHit> widget_at(std::span<const FormField> fields, std::size_t page,
                                   std::span<const PageGeometry> pages, const DrawnPage& drawn, Vec2 at);

// The pointer over a field's widget.
PointerShape field_pointer(const FormField& field, bool filling_allowed);

// The page's drawn width over its width in points (its height when the view turns it by
// 90 or 270 degrees), the divisor at least 1.
float view_scale(const DrawnPage& drawn);
// The field's font size on screen: the size before the DA's first "Tf" when above 0,
// else 0.6 x the widget's height in points clamped to 6..12; times the view scale,
// clamped to 6..64.
float field_font_size(std::string_view default_appearance, double widget_height, float scale);

// What a completed click on a widget asks of the page view besides the tab's editor.
struct FieldClick {
    std::optional<FormNotice> notice;
    std::optional<engine::Edit> edit;  // a check box toggled, a radio button chosen
    std::optional<std::pair<std::string, ::zantorel::forms::ButtonAction>> button_action;
    std::optional<std::string> signature_field;
};
// Carries out a click on widget `widget` of `field`: notices, check box and radio
// changes (closing the editor without commit), a button's action, a signature field, or
// the editor of a text, combo or list field (committing the editor open on another).
FieldClick click_field(const FormField& field, std::size_t widget, bool filling_allowed,
                       std::span<const FormField> fields, edits::TypedInput& input);

// The editor's change as the edit to apply, or none (also for a field the form lacks).
std::optional<engine::Edit> pending_change(const edits::FieldEditor& editor, std::span<const FormField> fields);
// Takes the editor out of the tab; its change, if any, becomes the tab's queued edit
// with the editor kept to reopen should the engine refuse the value.
void commit_field_editor(edits::TypedInput& input, std::span<const FormField> fields);
// Drops the editor without a commit. A masked field's typed text is overwritten first.
void drop_field_editor(edits::TypedInput& input, std::span<const FormField> fields);

// One widget of the Tab order.
struct TabStop {
    std::size_t field = 0;
    std::size_t widget = 0;
    std::size_t page = 0;
    friend bool operator==(const TabStop&, const TabStop&) = default;
};
// The fillable widgets (text, combo and list fields not read-only, on a page and not
// hidden) by their tab-order position, form order among equal ones.
std::vector<TabStop> tab_stops(std::span<const FormField> fields);
// The stop after (or before) the editor's widget, wrapping at both ends; none when the
// editor's field has no stop.
std::optional<TabStop> next_tab_stop(std::span<const FormField> fields, const edits::FieldEditor& editor,
                                     bool forward);

// The field's date picture when its format is a date format.
std::optional<std::string> date_picture(const FormField& field);
// Whether the field is a list box whose options may be chosen together.
bool multi_select_list(const FormField& field);
// The number of characters of a UTF-8 text, and the text cut after `count` of them.
std::size_t character_count(std::string_view text);
std::string_view first_characters(std::string_view text, std::size_t count);
// One "•" per character.
std::string masked_text(std::string_view text);
// Overwrites the text's bytes before letting it go.
void wipe_text(std::string& text);

}  // namespace zantorel::gui::forms_ui

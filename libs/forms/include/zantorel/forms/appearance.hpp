// Appearance streams of field widgets: the text face of text fields, combo and
// list boxes, the on and off faces of check boxes and radio buttons, the face of
// push buttons and signature widgets, and the rebuild of a whole field's widgets.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/cos/object.hpp"
#include "zantorel/forms/error.hpp"
#include "zantorel/forms/model.hpp"
#include "zantorel/forms/widget_box.hpp"

namespace zantorel::forms {

// The normal appearance of one text, combo or list widget, not yet stored.
struct TextAppearance {
    cos::Stream stream;
    // The first drawn character the chosen font cannot draw.
    std::optional<char32_t> undrawn_char;
};

// The face of one widget showing the values: the form's own font when it can draw
// the text, else Helvetica; one line fitted, comb cells, wrapped lines, or list
// rows with the chosen ones highlighted; asterisks for password fields. With
// `apply_format` a single value is shown through the field's recognised AF format.
// Never fails.
TextAppearance build_text_appearance(const cos::Document& document, const FormField& field, const FieldWidget& widget,
                                     const std::vector<std::string>& values, bool apply_format);

// The fonts whose widths measure a line.
enum class LineMetrics : std::uint8_t { Helvetica, UnicodeEstimate };
// The text broken into lines of at most `max_width` at the size: paragraphs at CR
// and LF, words at single spaces, words too long for a line between characters.
std::vector<std::string> wrap_text_lines(std::string_view text, double size, double max_width, LineMetrics metrics);

// The on face (the widget's mark) and the Off face of a check box or radio widget,
// both stored as new objects: { N { on-state → on face, Off → off face } }.
FormResult<cos::Dictionary> build_checkable_appearances(cos::Document& document, const FieldWidget& widget,
                                                         FieldKind kind, std::string_view on_state);

// The background and border of a button-like widget with its frame.
struct ButtonBase {
    std::string content;
    AppearanceBox geometry;
    double width = 1;
    double height = 1;
};
ButtonBase button_base_appearance(const cos::Document& document, const FieldWidget& widget);
// "r g b" of a three-number MK colour array under the key (not followed); none otherwise.
std::optional<std::string> mk_rgb_text(const cos::Dictionary& mk, std::string_view key);
// A form XObject of the box with the content (Flate) and resources.
cos::Stream build_form_xobject(const AppearanceBox& box, std::string_view content, cos::Dictionary resources);

// New normal appearances for every widget of the named field, by its kind.
FormResult<void> rebuild_field_appearances(cos::Document& document, std::string_view name);
// The same for every field of the form from one reading, except signature fields
// that hold a signature; a failure names its field ("Name: message").
FormResult<std::size_t> rebuild_all_field_appearances(cos::Document& document);
// When the form asks readers to build its appearances (NeedAppearances), builds ours
// for every field and clears the flag, so that other readers show what was written
// here instead of building their own. False when the flag is not set, when a field
// holds a signature, or when some appearance had to leave a character out (the
// flag is then still wanted, and the caller keeps the document it had).
FormResult<bool> write_current_appearances(cos::Document& document);

}  // namespace zantorel::forms

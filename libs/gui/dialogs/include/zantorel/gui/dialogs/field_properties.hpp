// The field properties dialog of one form field: its kinds and tabs, the working values
// it edits against a snapshot taken when it opened, the locked rule, and the change that
// OK applies; and the values several selected fields share, with which the shared
// properties dialog starts. Free of the toolkit.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/engine/edit.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/forms/model.hpp"

namespace zantorel::gui {

enum class FieldDialogKind : std::uint8_t { Text, CheckBox, RadioButton, Button, Dropdown, ListBox, Signature };
enum class FieldPropertiesTab : std::uint8_t { General, Appearance, Position, Options, Format, Validate, Calculate, Actions };

// "Text Field Properties", "Check Box Properties", ...
std::string_view field_dialog_title(FieldDialogKind kind);
// The dialog kind of a field of the form.
FieldDialogKind field_dialog_kind(forms::FieldKind kind);
struct FieldTabEntry {
    FieldPropertiesTab tab;
    std::string_view label;
};
// General, Appearance, Position; Options but for buttons and signatures; Format,
// Validate and Calculate for text fields and drop-downs; Actions last.
std::vector<FieldTabEntry> field_properties_tabs(FieldDialogKind kind);

// Every value the tabs edit.
struct FieldValues {
    std::string name;  // the last part of the full name
    std::string tooltip;
    bool read_only = false, required = false, multiline = false;
    std::uint8_t alignment = 0;  // 0 left, 1 centre, 2 right
    std::uint32_t flags = 0;     // the field's flags word, edited bit by bit
    std::uint64_t max_len = 0;   // 0: no limit
    bool limit_on = true;        // "Limit of": unticked, the field gets no limit whatever the count
    bool comb = false;
    std::vector<std::string> options;
    double font_size = 0;  // 0: sized to fit
    std::size_t widget = 0;
    double x = 0, y = 0, width = 0, height = 0;
    std::int64_t rotation = 0;
    forms::WidgetLook look;
    std::optional<forms::CheckStyle> check_style;
    bool locked = false;
    forms::AfFormat format;
    std::optional<forms::RangeValidation> validation;
    forms::FieldCalculation calculation;
    std::vector<forms::FieldActionEntry> actions;
    std::string default_value;
    friend bool operator==(const FieldValues&, const FieldValues&) = default;
};

// The option bits a change carries, in this order, when their state changed.
inline constexpr std::array<std::uint32_t, 10> kOptionFlagBits{0x800000, 0x2000000, 0x2000,   0x100000,  0x400000,
                                                               0x1000000, 0x80000, 0x40000, 0x200000, 0x4000000};
inline constexpr double kMinFieldSide = 4;  // points

struct FieldPropertiesDialog {
    engine::DocId document;  // the document the field was read from
    std::string full_name;
    bool has_look = false;   // the widget's look could be read: the Appearance tab shows it
    std::string export_value;  // the on state of a check box's or radio button's widget
    std::string new_item;      // the Options tab's "Item:" box
    std::vector<std::string> other_fields;  // the full names of the form's other fields, in form order
    // The Actions tab's add row: the text, the kind (0 "Run a JavaScript" .. 7 "Submit a
    // form", as `new_field_action` reads it) and the trigger.
    std::string action_text;
    std::uint8_t action_kind = 0;
    forms::ActionTrigger action_trigger = forms::ActionTrigger::MouseUp;
    std::optional<std::string> error;  // why the last OK was refused; shown in the dialog
    FieldDialogKind kind = FieldDialogKind::Text;
    FieldPropertiesTab tab = FieldPropertiesTab::General;
    FieldValues values;
    std::optional<FieldValues> snapshot;

    // The field was locked when the dialog opened and Locked is still ticked: the
    // notice shows and the tabs are disabled.
    bool locked_notice() const;
    // What OK applies: only the members that differ from the snapshot; none without a
    // snapshot or a difference.
    std::optional<forms::FieldPropertyEdit> changes() const;
    // The field's full name once the change is applied: the old name's parents and the
    // new last part without surrounding white space.
    std::string renamed_full_name() const;

    // The dialog of a field copied out of the form model, for its widget at `widget`
    // (a rectangle of zeros and rotation 0 when there is no such widget), with its
    // snapshot. The look, check style and actions are the opener's to fill.
    static FieldPropertiesDialog from_field(const forms::FormField& field, std::size_t widget);
};

// --- the tabs' values ------------------------------------------------------------------------

// "Thin" up to 1 point, "Medium" up to 2, "Thick" above.
std::string_view border_width_text(double width);
// Left and Bottom into -14400..14400, Width and Height into 4..14400.
void clamp_field_position(FieldValues& values);
// A new rotation; a turn between upright and sideways turns the rectangle about its centre.
void turn_field(FieldValues& values, std::int64_t rotation);
// While Comb is on: a limit (10 for none), neither multi-line, password nor file selection.
void settle_comb(FieldValues& values);
// The Options tab's "Add": the text without surrounding white space appended to the items
// and the box emptied; nothing for a blank text.
void add_field_item(FieldPropertiesDialog& dialog);
// A row removed, or moved one place up.
void remove_field_item(FieldValues& values, std::size_t row);
void raise_field_item(FieldValues& values, std::size_t row);

// --- Format, Validate, Calculate and Actions ----------------------------------------------------

// The category a format is shown under: 0 None, 1 Number, 2 Percentage, 3 Date, 4 Time,
// 5 Special (a mask too).
std::uint8_t format_category(const forms::AfFormat& format);
// The format a category starts with when it is chosen: Number and Percentage with two
// decimals, Date "mm/dd/yyyy", Time "HH:MM", Special the zip code.
forms::AfFormat format_of_category(std::uint8_t category);
// The value the example line formats; none for None and a mask.
std::optional<std::string_view> format_example_input(const forms::AfFormat& format);
std::span<const std::string_view> separator_styles();
std::span<const std::string_view> negative_styles();
std::span<const std::string_view> date_patterns();
std::span<const std::string_view> time_patterns();
// "Zip Code", "Zip Code + 4", "Phone Number", "Social Security Number", "Arbitrary Mask".
std::span<const std::string_view> special_choices();
// Choice 0..3 of the Special list makes that special format, 4 the mask "999-999".
forms::AfFormat special_choice_format(std::uint8_t choice);

// "Field value is in range:" ticked starts at {0, 100}; unticked drops the range.
void set_range_validated(FieldValues& values, bool validated);
// A bound after its row: absent while unticked, else the number typed or dragged, or the
// previous one when that is not a finite number.
void settle_bound(std::optional<double>& bound, bool ticked, double typed);

// The Calculate tab's choice: 0 not calculated, 1 a simple calculation, 2 notation.
std::uint8_t calculation_choice(const forms::FieldCalculation& calculation);
// Choosing another kind starts it afresh: "sum (+)" of no fields, or an empty notation.
void set_calculation_choice(FieldValues& values, std::uint8_t choice);
// A field ticked is appended to the list, unticked removed wherever it occurs.
void pick_calculation_field(forms::FieldCalculation::Simple& simple, std::string_view name, bool picked);
// The notation is written into a script comment: one that could end the comment or the
// notation early is refused with this message.
std::optional<std::string> refused_notation(const forms::FieldCalculation& calculation);

// "Run a JavaScript", "Open a web link", ... "Submit a form", by add-row kind.
std::span<const std::string_view> field_action_kinds();
// The action the add row describes, or the English message of what is missing: "Enter a
// URL", "Enter the field names", "Enter a page number".
std::expected<forms::FieldAction, std::string> new_field_action(std::string_view text, std::uint8_t kind);
// The Actions tab's "Add": the add row's action replaces any of its trigger, the list
// stays ordered by trigger and the text is emptied; or the message, with nothing changed.
std::optional<std::string> add_field_action(FieldPropertiesDialog& dialog);

class Context;
// The dialog's body, 600 points wide: title, tab row, the locked notice, the tab's content,
// "Locked", the error of the last OK, OK and Cancel. `apply` or `cancel` is set in the
// frame the user answers.
struct FieldDialogAnswer {
    bool apply = false, cancel = false;
};
FieldDialogAnswer field_properties_window(Context& ctx, FieldPropertiesDialog& dialog);

// --- values several fields share ---------------------------------------------------------------

// A property of several fields: the value they share (the first field's when they
// differ, `mixed`), and whether the user ticked it to be applied.
template <class T>
struct SharedValue {
    T value{};
    bool mixed = false;
    bool apply = false;
    friend bool operator==(const SharedValue&, const SharedValue&) = default;
};
using FieldSelection = std::span<const forms::FormField>;
std::optional<SharedValue<std::string>> common_tooltip(FieldSelection fields);
std::optional<SharedValue<bool>> common_required(FieldSelection fields);
std::optional<SharedValue<bool>> common_read_only(FieldSelection fields);
std::optional<SharedValue<bool>> common_locked(FieldSelection fields);
std::optional<SharedValue<bool>> common_multiline(FieldSelection fields);
// The style number of each field's check style; a field without one counts as 0.
std::optional<SharedValue<std::uint8_t>> common_check_style(std::span<const std::optional<forms::CheckStyle>> styles);
// The size before the last Tf of each default appearance; 0 without a usable one.
double default_appearance_font_size(std::string_view default_appearance);
std::optional<SharedValue<double>> common_font_size(FieldSelection fields);
std::optional<SharedValue<forms::RgbColor>> common_text_colour(std::span<const forms::WidgetLook> looks);
std::optional<SharedValue<std::optional<forms::RgbColor>>> common_border_colour(std::span<const forms::WidgetLook> looks);
std::optional<SharedValue<std::optional<forms::RgbColor>>> common_fill_colour(std::span<const forms::WidgetLook> looks);

// --- the shared properties dialog ----------------------------------------------------------

enum class SharedTab : std::uint8_t { General, Appearance, Options };

// An extra yes/no row of the Options tab: the field flag it stands for, shown inverted
// for "Scroll long text" and "Check spelling".
struct SharedOptionRow {
    std::string_view label;
    std::uint32_t bit = 0;
    bool inverted = false;
    SharedValue<bool> value;
};

struct SharedFieldProperties {
    engine::DocId document;
    std::vector<std::string> names;  // in selection order
    SharedTab tab = SharedTab::General;
    SharedValue<std::string> tooltip;
    SharedValue<bool> read_only, required, locked;
    SharedValue<double> font_size;
    SharedValue<forms::FontChoice> font;
    std::string font_label;  // "Mixed", the standard font's name or "Custom font"
    SharedValue<forms::RgbColor> text_colour;
    SharedValue<std::optional<forms::RgbColor>> border_colour, fill_colour;
    SharedValue<double> line_thickness;
    SharedValue<forms::BorderStyle> line_style;
    SharedValue<std::uint8_t> alignment;
    SharedValue<bool> multiline;
    SharedValue<std::uint64_t> max_len;
    SharedValue<forms::CheckStyle> button_style;
    std::vector<SharedOptionRow> option_rows;
    bool all_text = false, all_choice = false, all_buttons = false, shows_text = false;
    std::optional<std::string> error;

    // The record of the fields with these full names, in this order, with every property
    // unticked; or the message why they can't be edited together.
    static std::expected<SharedFieldProperties, std::string> from_fields(std::vector<std::string> names,
                                                                         const engine::OpenDocument& document);
    // One property edit per field whose own values differ where a property is ticked,
    // in selection order; or the message why none can be made.
    std::expected<std::vector<engine::Edit>, std::string> edits(const engine::OpenDocument& document) const;
};

// The option rows a selection offers: text fields, drop-downs and list boxes.
std::vector<SharedOptionRow> shared_option_rows(FieldSelection fields);
// Whether the Options tab is shown.
bool shared_options_tab(const SharedFieldProperties& dialog);

// The body, 600 points wide: title, "{n} fields selected", the hint, the tab row, the
// rows of the tab with their boxes and "Mixed", its note, the error, OK and Cancel.
FieldDialogAnswer shared_field_properties_window(Context& ctx, SharedFieldProperties& dialog);

// What OK does, in order: the checks of the dialog and the document, the edits, and one
// batch "Change field properties"; true when the dialog may close. A failure is kept as
// the dialog's error. `apply` applies the batch and answers the notice it showed on
// failure (none on success): the App's edit runner, or the fakes of
// tests/shared_field_properties_test.cpp.
using SharedApply = std::function<std::expected<void, std::optional<std::string>>(engine::Edit)>;
bool apply_shared_field_properties(std::optional<SharedFieldProperties>& dialog, const engine::Engine& engine,
                                   std::optional<engine::DocId> active, const SharedApply& apply);

// The single field's edit against the document: none when nothing differs; the message
// when the field is gone or the change can't be written.
std::expected<std::optional<engine::Edit>, std::string> field_properties_edit(const FieldPropertiesDialog& dialog,
                                                                             const engine::OpenDocument& document);
// The single field's OK, with the same checks and outcome as the shared one's: true
// when the dialog may close, else the message is the dialog's error.
bool apply_field_properties(std::optional<FieldPropertiesDialog>& dialog, const engine::Engine& engine,
                            std::optional<engine::DocId> active, const SharedApply& apply);

}  // namespace zantorel::gui

// The field properties dialog's tabs, locked rule and change against its snapshot, and
// the values several selected fields share.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>

#include "zantorel/gui/dialogs/field_properties.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/testing/harness.hpp"
#include "zantorel/gui/testing/widget_places.hpp"

namespace zantorel::gui {
namespace {

std::vector<std::string_view> labels(FieldDialogKind kind) {
    std::vector<std::string_view> out;
    for (const FieldTabEntry& t : field_properties_tabs(kind)) out.push_back(t.label);
    return out;
}

TEST(FieldProperties, TabsByKind) {
    EXPECT_EQ(labels(FieldDialogKind::Text).size(), 8u);
    EXPECT_EQ(labels(FieldDialogKind::CheckBox),
              (std::vector<std::string_view>{"General", "Appearance", "Position", "Options", "Actions"}));
    const std::vector<std::string_view> plain{"General", "Appearance", "Position", "Actions"};
    EXPECT_EQ(labels(FieldDialogKind::Button), plain);
    EXPECT_EQ(labels(FieldDialogKind::Signature), plain);
    EXPECT_EQ(labels(FieldDialogKind::Dropdown).size(), 8u);
    EXPECT_EQ(field_dialog_title(FieldDialogKind::Signature), "Digital Signature Properties");
}

FieldPropertiesDialog opened() {
    FieldPropertiesDialog d;
    d.full_name = "order.total";
    d.values.name = "total";
    d.values.width = 100;
    d.values.height = 20;
    d.values.font_size = 12;
    d.values.default_value = "0";
    d.snapshot = d.values;
    return d;
}

TEST(FieldProperties, ChangesCarryOnlyWhatDiffers) {
    FieldPropertiesDialog d = opened();
    EXPECT_FALSE(d.changes());  // OK without touching anything applies nothing
    d.values.font_size = 12.0000005;
    EXPECT_FALSE(d.changes());
    d.values.name = "  total ";
    EXPECT_FALSE(d.changes());
    FieldPropertiesDialog none = opened();
    none.snapshot.reset();
    none.values.tooltip = "x";
    EXPECT_FALSE(none.changes());

    struct Case {
        const char* what;
        void (*change)(FieldValues&);
        void (*check)(const forms::FieldPropertyEdit&);
    };
    const Case cases[] = {
        {"a zero width is four points",
         [](FieldValues& v) { v.width = 0; },
         [](const forms::FieldPropertyEdit& e) {
             ASSERT_TRUE(e.rect);
             EXPECT_EQ(e.rect->second.x1 - e.rect->second.x0, kMinFieldSide);
             EXPECT_EQ(e.rect->second.y1 - e.rect->second.y0, 20);
         }},
        {"a comb without a limit is applied off",
         [](FieldValues& v) { v.comb = true; },
         [](const forms::FieldPropertyEdit& e) {
             EXPECT_TRUE(e.max_len.removes());
             EXPECT_EQ(e.flag_changes, (std::vector<forms::FlagChange>{{0x1000000, false}}));
         }},
        {"a comb with a limit",
         [](FieldValues& v) {
             v.comb = true;
             v.max_len = 5;
         },
         [](const forms::FieldPropertyEdit& e) {
             EXPECT_EQ(e.max_len, forms::EntryEdit<std::uint64_t>::set(5));
             EXPECT_EQ(e.flag_changes, (std::vector<forms::FlagChange>{{0x1000000, true}}));
         }},
        {"option bits in their order",
         [](FieldValues& v) { v.flags = 0x2000 | 0x800000 | 0x4000000; },
         [](const forms::FieldPropertyEdit& e) {
             EXPECT_EQ(e.flag_changes,
                       (std::vector<forms::FlagChange>{{0x800000, true}, {0x2000, true}, {0x4000000, true}}));
             EXPECT_FALSE(e.name);
         }},
        {"a renamed field, trimmed",
         [](FieldValues& v) { v.name = " sum "; },
         [](const forms::FieldPropertyEdit& e) { EXPECT_EQ(e.name, std::optional<std::string>("sum")); }},
        {"an emptied default value is removed",
         [](FieldValues& v) { v.default_value.clear(); },
         [](const forms::FieldPropertyEdit& e) { EXPECT_TRUE(e.default_value.removes()); }},
        {"unlocking",
         [](FieldValues& v) { v.locked = false; },
         [](const forms::FieldPropertyEdit& e) { EXPECT_EQ(e.locked, std::optional<bool>(false)); }},
    };
    for (const Case& c : cases) {
        FieldPropertiesDialog changed = opened();
        changed.snapshot->locked = changed.values.locked = true;
        c.change(changed.values);
        const auto edit = changed.changes();
        ASSERT_TRUE(edit) << c.what;
        SCOPED_TRACE(c.what);
        c.check(*edit);
    }
}

TEST(FieldProperties, LockedNoticeAndRename) {
    FieldPropertiesDialog d = opened();
    EXPECT_FALSE(d.locked_notice());
    d.snapshot->locked = d.values.locked = true;
    EXPECT_TRUE(d.locked_notice());
    d.values.locked = false;  // unticking ends it in the same frame
    EXPECT_FALSE(d.locked_notice());
    d.values.name = " grand ";
    EXPECT_EQ(d.renamed_full_name(), "order.grand");
    d.full_name = "plain";
    EXPECT_EQ(d.renamed_full_name(), "grand");
}

TEST(FieldProperties, TheWindowShowsTheLockedNoticeUntilLockedIsUnticked) {
    testing::Harness h;
    set_access_output(h.ui(), true);
    FieldPropertiesDialog d = opened();
    d.kind = FieldDialogKind::CheckBox;
    d.snapshot->locked = d.values.locked = true;
    FieldDialogAnswer answer;
    const auto shown = [&](std::string_view label, WidgetRole role) {
        for (const auto& [id, w] : access_tree(h.ui())->nodes)
            if (w.role == role && w.label == label) return true;
        return false;
    };
    const std::string_view notice = "This field is locked. Unlock it to change its properties.";
    for (int i = 0; i < 2; ++i) h.frame([&](Context& ctx) { answer = field_properties_window(ctx, d); });
    EXPECT_TRUE(shown(notice, WidgetRole::Label));
    EXPECT_FALSE(shown("Format", WidgetRole::SelectableLabel));
    EXPECT_FALSE(answer.apply || answer.cancel);
    d.values.locked = false;
    for (int i = 0; i < 2; ++i) h.frame([&](Context& ctx) { answer = field_properties_window(ctx, d); });
    EXPECT_FALSE(shown(notice, WidgetRole::Label));
}

TEST(FieldProperties, TheAppearanceTabGreysTheSizeWhileAuto) {
    testing::Harness h;
    set_access_output(h.ui(), true);
    FieldPropertiesDialog d = opened();
    d.tab = FieldPropertiesTab::Appearance;
    const auto size_row = [&]() -> const WidgetDescription* {
        for (const auto& [id, w] : access_tree(h.ui())->nodes)
            if (w.role == WidgetRole::Slider && w.label == "font-size") return &w;
        return nullptr;
    };
    for (double size : {0.0, 1.5}) {
        d.values.font_size = size;
        for (int i = 0; i < 2; ++i) h.frame([&](Context& ctx) { field_properties_window(ctx, d); });
        const WidgetDescription* row = size_row();
        ASSERT_NE(row, nullptr) << size;  // shown while "Auto" too
        EXPECT_EQ(row->enabled, size != 0);
        EXPECT_EQ(d.values.font_size, size);  // showing a size changes nothing
    }
}

// The tabs' own rules: the border width's text, the turn about the centre, Comb's
// settling, the item list and an unticked limit.
TEST(FieldProperties, TabRules) {
    EXPECT_EQ(border_width_text(1), "Thin");
    EXPECT_EQ(border_width_text(1.5), "Medium");
    EXPECT_EQ(border_width_text(2.5), "Thick");

    FieldValues v;
    v.x = v.y = 10;
    v.width = 100;
    v.height = 20;
    turn_field(v, 90);
    EXPECT_EQ(std::tie(v.x, v.y, v.width, v.height, v.rotation), std::make_tuple(50.0, -30.0, 20.0, 100.0, std::int64_t{90}));
    turn_field(v, 270);  // sideways to sideways: only the rotation
    EXPECT_EQ(std::tie(v.x, v.y, v.width, v.height, v.rotation), std::make_tuple(50.0, -30.0, 20.0, 100.0, std::int64_t{270}));
    v.width = 0;
    v.x = -20000;
    clamp_field_position(v);
    EXPECT_EQ(std::tie(v.x, v.width), std::make_tuple(-14400.0, 4.0));

    FieldValues comb;
    comb.multiline = true;
    comb.limit_on = false;
    comb.flags = forms::FieldFlag::Password | 0x100000 | forms::FieldFlag::Required;
    comb.comb = true;
    settle_comb(comb);
    EXPECT_TRUE(comb.limit_on);
    EXPECT_FALSE(comb.multiline);
    EXPECT_EQ(comb.flags, forms::FieldFlag::Required);
    EXPECT_EQ(comb.max_len, 10u);

    FieldPropertiesDialog d = opened();
    d.new_item = "  Red ";
    add_field_item(d);
    d.new_item = "   ";
    add_field_item(d);  // blank: nothing added, the spaces stay
    EXPECT_EQ(d.new_item, "   ");
    d.values.options.push_back("Green");
    d.values.options.push_back("Blue");
    raise_field_item(d.values, 1);
    EXPECT_EQ(d.values.options, (std::vector<std::string>{"Green", "Red", "Blue"}));
    remove_field_item(d.values, 2);
    EXPECT_EQ(d.values.options, (std::vector<std::string>{"Green", "Red"}));

    // A count kept while "Limit of" is unticked gives the field no limit.
    FieldPropertiesDialog limited = opened();
    limited.values.max_len = limited.snapshot->max_len = 8;
    limited.values.limit_on = false;
    const auto change = limited.changes();
    ASSERT_TRUE(change);
    EXPECT_TRUE(change->max_len.removes());
}

// --- Format, Validate, Calculate and Actions ------------------------------------------------

using A = forms::FieldAction;

TEST(FieldProperties, NewFieldActionReadsTheAddRow) {
    struct Case {
        std::uint8_t kind;
        std::string_view text;
        std::optional<A> action;  // none: `message`
        std::string_view message;
    };
    const Case cases[] = {
        {0, "  app.alert(1) ", A::JavaScript{"  app.alert(1) "}, ""},  // a script is kept as typed
        {0, "", A::JavaScript{""}, ""},
        {1, " https://example.org ", A::Uri{"https://example.org"}, ""},
        {1, "   ", std::nullopt, "Enter a URL"},
        {2, " a , ,b ,", A::ResetForm{{"a", "b"}}, ""},
        {2, "", A::ResetForm{{}}, ""},
        {3, "  ", A::Named{"Print"}, ""},
        {3, " NextPage", A::Named{"NextPage"}, ""},
        {4, "+3", A::GoTo{2}, ""},
        {4, " 1 ", A::GoTo{0}, ""},
        {4, "0", std::nullopt, "Enter a page number"},
        {4, "-1", std::nullopt, "Enter a page number"},
        {4, "3a", std::nullopt, "Enter a page number"},
        {4, "+", std::nullopt, "Enter a page number"},
        {4, "++3", std::nullopt, "Enter a page number"},
        {4, "", std::nullopt, "Enter a page number"},
        {4, "18446744073709551616", std::nullopt, "Enter a page number"},  // past 64 bits
        {5, " , , ", A::Hide{{}, false}, ""},  // not blank, so no names is accepted
        {5, "", std::nullopt, "Enter the field names"},
        {6, "Qty,Total", A::Hide{{"Qty", "Total"}, true}, ""},
        {7, "", std::nullopt, "Enter a URL"},
        {7, " https://example.org/post", A::SubmitForm{"https://example.org/post"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.kind) << " '" << c.text << "'");
        const auto made = new_field_action(c.text, c.kind);
        if (c.action) {
            ASSERT_TRUE(made) << made.error();
            EXPECT_EQ(*made, *c.action);
        } else {
            ASSERT_FALSE(made);
            EXPECT_EQ(made.error(), c.message);
        }
    }
}

TEST(FieldProperties, AddingAnActionKeepsOnePerTriggerInTriggerOrder) {
    using T = forms::ActionTrigger;
    FieldPropertiesDialog d = opened();
    // Read from a document: two for one trigger stay as they are until one is added.
    d.values.actions = {{T::OnBlur, A::Named{"Print"}}, {T::MouseEnter, A::Uri{"a"}}, {T::MouseEnter, A::Uri{"b"}}};
    d.action_trigger = T::MouseUp;
    d.action_kind = 1;
    d.action_text = "https://example.org";
    EXPECT_FALSE(add_field_action(d));
    EXPECT_TRUE(d.action_text.empty());
    EXPECT_EQ(d.action_kind, 1);  // kind and trigger stay
    d.action_trigger = T::MouseEnter;
    d.action_kind = 0;
    d.action_text = "x()";
    EXPECT_FALSE(add_field_action(d));
    EXPECT_EQ(d.values.actions, (std::vector<forms::FieldActionEntry>{{T::MouseUp, A::Uri{"https://example.org"}},
                                                                     {T::MouseEnter, A::JavaScript{"x()"}},
                                                                     {T::OnBlur, A::Named{"Print"}}}));
    // Refused: the message, and neither the list nor the text changes.
    d.action_kind = 7;
    d.action_text = "  ";
    const auto before = d.values.actions;
    EXPECT_EQ(add_field_action(d), std::optional<std::string>("Enter a URL"));
    EXPECT_EQ(d.values.actions, before);
    EXPECT_EQ(d.action_text, "  ");
    ASSERT_TRUE(d.changes());
    EXPECT_EQ(d.changes()->actions, before);
}

TEST(FieldProperties, FormatValidateAndCalculateRules) {
    using F = forms::AfFormat;
    // A category starts from its defaults; the mask and the special types swap.
    EXPECT_EQ(format_of_category(1), F(F::Number{"", true, 2, 0, 0}));
    EXPECT_EQ(format_of_category(2), F(F::Percent{2, 0}));
    EXPECT_EQ(format_of_category(3), F(F::Date{"mm/dd/yyyy"}));
    EXPECT_EQ(format_of_category(4), F(F::Time{"HH:MM"}));
    EXPECT_EQ(format_of_category(5), F(F::Special{forms::SpecialFormat::ZipCode}));
    EXPECT_EQ(special_choice_format(4), F(F::SpecialMask{"999-999"}));
    EXPECT_EQ(special_choice_format(2), F(F::Special{forms::SpecialFormat::PhoneNumber}));
    EXPECT_EQ(format_category(F::SpecialMask{"9"}), 5);
    EXPECT_FALSE(format_example_input(F::SpecialMask{"9"}));
    EXPECT_EQ(format_example_input(F::Special{forms::SpecialFormat::PhoneNumber}), "5551234567");
    EXPECT_EQ(date_patterns().size(), 18u);

    // Off and on again is {0, 100}, not the earlier bounds.
    FieldValues v;
    v.validation = forms::RangeValidation{5.0, 9.0};
    set_range_validated(v, false);
    EXPECT_FALSE(v.validation);
    set_range_validated(v, true);
    EXPECT_EQ(v.validation, (forms::RangeValidation{0.0, 100.0}));
    // A number typed past the double's range keeps the bound; unticked drops it.
    std::optional<double> bound = 100.0;
    settle_bound(bound, true, std::numeric_limits<double>::infinity());
    EXPECT_EQ(bound, 100.0);
    settle_bound(bound, true, std::nan(""));
    EXPECT_EQ(bound, 100.0);
    settle_bound(bound, true, -2.5);
    EXPECT_EQ(bound, -2.5);
    settle_bound(bound, false, 7);
    EXPECT_FALSE(bound);

    // The picked fields keep their order; an uncheck removes every occurrence.
    forms::FieldCalculation::Simple simple{forms::SimpleCalculation::Sum, {"b", "a", "b"}};
    pick_calculation_field(simple, "b", false);
    pick_calculation_field(simple, "c", true);
    EXPECT_EQ(simple.fields, (std::vector<std::string>{"a", "c"}));
    v.calculation = simple;
    set_calculation_choice(v, 2);
    set_calculation_choice(v, 1);  // back from notation: "sum (+)" of no fields
    EXPECT_EQ(v.calculation, forms::FieldCalculation(forms::FieldCalculation::Simple{}));

    // A notation that would end its script comment, or the notation, early is refused.
    for (const char* expression : {"Qty */ app.alert(1) /*", "Qty EVCALC x", "a*/b"})
        EXPECT_TRUE(refused_notation(forms::FieldCalculation::Notation{expression})) << expression;
    for (const char* expression : {"", "Price * Quantity", "(a + b) / 2", "evcalc"})
        EXPECT_FALSE(refused_notation(forms::FieldCalculation::Notation{expression})) << expression;
}

// The tab's window with the accessibility tree, one frame per `frame`.
struct FieldWindow {
    testing::Harness h;
    FieldPropertiesDialog d = opened();
    FieldDialogAnswer answer;
    FieldWindow(FieldPropertiesTab tab) {
        set_access_output(h.ui(), true);
        d.tab = tab;
    }
    void frame() { h.frame([&](Context& ctx) { answer = field_properties_window(ctx, d); }); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    const WidgetDescription* node(std::string_view label) { return testing::node_labelled(h.ui(), label); }
    bool shown(std::string_view label) { return node(label) != nullptr; }
    // A press and its release, a frame each, and a frame in which a popup that opened
    // takes its place.
    void click(std::string_view label, Modifiers mods = {}) {
        const std::optional<Vec2> at = testing::centre_of_label(h.ui(), label);
        ASSERT_TRUE(at) << label;
        h.click(*at, PointerButton::Primary, mods);
        frames(2);
    }
    void open(std::string_view combo) {
        click(combo);
        frames(1);
    }
};

TEST(FieldProperties, TheFormatTabShowsItsKindAndExample) {
    using F = forms::AfFormat;
    struct Case {
        F format;
        std::vector<std::string_view> shown, hidden;
    };
    const Case cases[] = {
        {F::None{}, {"The value is shown as typed."}, {"fmt-sep"}},
        // Styles past the lists show their last entry without changing what is stored.
        {F::Number{"", true, 2, 7, 9}, {"fmt-sep", "fmt-cur", "fmt-neg", "Before the number"}, {}},
        {F::Percent{1, 0}, {"fmt-psep", "Decimal places:"}, {"fmt-cur"}},
        {F::Date{"yy/m"}, {"fmt-date", "Custom:"}, {}},
        {F::SpecialMask{"99"}, {"fmt-special", "Mask:", "9 digit, A letter, O letter or digit, X any character"},
         {}},
    };
    for (const Case& c : cases) {
        FieldWindow w(FieldPropertiesTab::Format);
        w.d.values.format = w.d.snapshot->format = c.format;
        w.frames(2);
        for (std::string_view label : c.shown) EXPECT_TRUE(w.shown(label)) << label;
        for (std::string_view label : c.hidden) EXPECT_FALSE(w.shown(label)) << label;
        EXPECT_FALSE(w.d.changes()) << "showing the tab changed the format";
    }
    // A mask shows no example line.
    FieldWindow mask(FieldPropertiesTab::Format);
    mask.d.values.format = forms::AfFormat::SpecialMask{"99"};
    mask.frames(2);
    for (const auto& [id, node] : access_tree(mask.h.ui())->nodes)
        EXPECT_FALSE(node.label && node.label->starts_with("Example:")) << *node.label;

    // Choosing Number from None gives its defaults and the example in the same frame.
    FieldWindow w(FieldPropertiesTab::Format);
    w.frames(2);
    w.open("format-cat");
    w.click("Number");
    EXPECT_EQ(w.d.values.format, format_of_category(1));
    EXPECT_TRUE(w.shown("Example: -1,234.50"));
    w.frames(2);  // a popup just closed lets the next click through only after a frame
    w.open("fmt-cur");
    w.click("\u20AC");
    ASSERT_TRUE(w.d.changes());
    EXPECT_EQ(w.d.changes()->format, F(F::Number{"\u20AC", true, 2, 0, 0}));
}

TEST(FieldProperties, TheValidateTabKeepsABoundTypedPastTheDoublesRange) {
    FieldWindow w(FieldPropertiesTab::Validate);
    w.frames(2);
    EXPECT_FALSE(w.shown("From:"));
    w.click("Field value is in range:");
    ASSERT_EQ(w.d.values.validation, (forms::RangeValidation{0.0, 100.0}));
    w.frames(1);
    // Ctrl+click turns the drag value into a text box.
    w.click("range-to", Modifiers{.ctrl = true});
    w.h.key_up(Key::Space);  // Ctrl let go; the box has its text selected
    w.frames(2);
    w.h.type("1e999");
    w.frames(2);
    w.h.press(Key::Enter);
    w.frames(3);
    EXPECT_EQ(w.d.values.validation, (forms::RangeValidation{0.0, 100.0}));
    w.click("range-to", Modifiers{.ctrl = true});
    w.h.key_up(Key::Space);  // Ctrl let go; the box has its text selected
    w.frames(2);
    w.h.type("250");
    w.frames(2);
    w.h.press(Key::Enter);
    w.frames(3);
    EXPECT_EQ(w.d.values.validation, (forms::RangeValidation{0.0, 250.0}));  // the row itself takes typing
    w.click("From:");
    EXPECT_EQ(w.d.values.validation, (forms::RangeValidation{std::nullopt, 250.0}));
}

TEST(FieldProperties, TheCalculateTabOffersTheOtherFieldsInPickOrder) {
    FieldWindow w(FieldPropertiesTab::Calculate);
    w.d.other_fields = {"Qty", "Text1", "Total"};
    w.frames(2);
    EXPECT_FALSE(w.shown("Qty"));
    w.click("Value is the");
    w.frames(1);
    w.click("Text1");
    w.click("Qty");
    EXPECT_EQ(w.d.values.calculation,
              forms::FieldCalculation(forms::FieldCalculation::Simple{forms::SimpleCalculation::Sum, {"Text1", "Qty"}}));
    w.click("Simplified field notation:");
    EXPECT_EQ(w.d.values.calculation, forms::FieldCalculation(forms::FieldCalculation::Notation{}));
    w.frames(1);
    const WidgetDescription* box = nullptr;
    for (const auto& [id, node] : access_tree(w.h.ui())->nodes)
        if (node.role == WidgetRole::TextField && node.hint == "Price * Quantity") box = &node;
    EXPECT_TRUE(box);
    w.click("Value is not calculated");
    EXPECT_EQ(w.d.values.calculation, forms::FieldCalculation(forms::FieldCalculation::None{}));
}

TEST(FieldProperties, TheActionsTabShowsWhatIsMissingUnderAddForOneFrame) {
    FieldWindow w(FieldPropertiesTab::Actions);
    w.frames(2);
    EXPECT_TRUE(w.shown("No actions"));
    EXPECT_TRUE(w.shown("Script:"));
    w.open("action-kind");
    w.click("Open a web link");
    EXPECT_EQ(w.d.action_kind, 1);
    EXPECT_TRUE(w.shown("Value:"));
    w.click("Add");
    EXPECT_TRUE(w.shown("Enter a URL"));
    w.frames(1);
    EXPECT_FALSE(w.shown("Enter a URL"));
    EXPECT_TRUE(w.d.values.actions.empty());
    w.d.action_text = "https://example.org";
    w.frames(1);
    w.click("Add");
    EXPECT_TRUE(w.shown("Open a web link: https://example.org"));
    EXPECT_TRUE(w.shown("Mouse Up"));
    EXPECT_TRUE(w.d.action_text.empty());
    w.click("Delete");
    EXPECT_TRUE(w.d.values.actions.empty());
}

TEST(FieldProperties, TheWindowShowsTheErrorOfTheLastOk) {
    FieldWindow w(FieldPropertiesTab::General);
    w.d.error = "The document is no longer open.";
    w.frames(2);
    EXPECT_TRUE(w.shown("The document is no longer open."));
}

forms::FormField field(std::optional<std::string> tooltip, std::string da, std::uint32_t flags = 0) {
    forms::FormField f;
    f.alternate_name = std::move(tooltip);
    f.default_appearance = std::move(da);
    f.flags = flags;
    return f;
}

TEST(FieldProperties, CommonValuesOfASelection) {
    EXPECT_FALSE(common_tooltip({}));
    const std::vector<forms::FormField> tips{field("Total", "/Helv 0 Tf 0 g"), field(std::nullopt, "/Helv 12 Tf 0 g")};
    EXPECT_EQ(common_tooltip(tips), (SharedValue<std::string>{"Total", true}));
    EXPECT_EQ(common_font_size(tips), (SharedValue<double>{0, true}));
    const std::vector<forms::FormField> sizes{field(std::nullopt, "0 g"), field(std::nullopt, "/Helv x Tf 0 g")};
    EXPECT_EQ(common_font_size(sizes), (SharedValue<double>{0, false}));
    const std::vector<forms::FormField> flags{field({}, "", forms::FieldFlag::Required), field({}, "", 0)};
    EXPECT_EQ(common_required(flags), (SharedValue<bool>{true, true}));
    EXPECT_EQ(common_multiline(flags), (SharedValue<bool>{false, false}));

    const std::vector<std::optional<forms::CheckStyle>> styles{std::nullopt, forms::CheckStyle::Check};
    EXPECT_EQ(common_check_style(styles), (SharedValue<std::uint8_t>{0, false}));

    forms::WidgetLook bordered, bare;
    bordered.border_color = forms::RgbColor{1, 0, 0};
    const std::vector<forms::WidgetLook> looks{bordered, bare};
    EXPECT_EQ(common_border_colour(looks), (SharedValue<std::optional<forms::RgbColor>>{forms::RgbColor{1, 0, 0}, true}));
    EXPECT_EQ(common_fill_colour(looks), (SharedValue<std::optional<forms::RgbColor>>{std::nullopt, false}));
    EXPECT_EQ(common_text_colour(looks), (SharedValue<forms::RgbColor>{{0, 0, 0}, false}));
}

}  // namespace
}  // namespace zantorel::gui

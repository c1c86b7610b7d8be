// The field properties dialog's tabs, locked rule and change against its snapshot, and
// the values several selected fields share.
#include <gtest/gtest.h>

#include <tuple>

#include "zantorel/gui/dialogs/field_properties.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/testing/harness.hpp"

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

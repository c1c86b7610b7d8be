// The Preferences window's rules and its body as drawn headless.
#include <gtest/gtest.h>

#include "zantorel/engine/dates.hpp"
#include "zantorel/gui/i18n/language.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/preferences/preferences.hpp"
#include "zantorel/gui/testing/harness.hpp"

namespace zantorel::gui::preferences {
namespace {

TEST(PreferencesRules, InterfaceSizes) {
    EXPECT_EQ(automatic_percent(1.5f, 1.0f), 150);
    EXPECT_EQ(automatic_percent(0.0f, 1.0f), 100) << "an unknown display scale counts as 1";
    EXPECT_EQ(automatic_percent(2.0f, 4.0f), 200) << "a text scale outside 0.5 to 3 is ignored";
    EXPECT_EQ(automatic_percent(1.0f, 0.5f), 50);
    EXPECT_EQ(stored_percent(1.234f), 123);
    EXPECT_EQ(interface_size_text(1.234f, 100), "123%");
    EXPECT_EQ(interface_size_text(std::nullopt, 150), "Auto (150%)");
    EXPECT_EQ(std::ranges::count(kInterfaceSizes, stored_percent(1.234f)), 0) << "no fixed size is selected";
}

TEST(PreferencesRules, ReadingChoicesAndThePendingPattern) {
    const render::ReadingColors off;
    const render::ReadingColors custom = reading_choice("custom", off);
    ASSERT_TRUE(custom.params);
    EXPECT_EQ(*custom.params, (render::ReadingParams{{0, 0, 0}, {255, 255, 255}, false, true}));
    EXPECT_FALSE(reading_choice("off", custom).params);
    EXPECT_EQ(reading_mode_label("yellow-on-black"), "Yellow on black");

    std::optional<std::string> pending = "dd.mm.yyyy";
    settle_pending_pattern(pending, true);
    EXPECT_TRUE(pending) << "kept while the field is being edited";
    settle_pending_pattern(pending, false);
    EXPECT_FALSE(pending);
    pending = "";
    settle_pending_pattern(pending, false);
    EXPECT_EQ(pending, "") << "a refused pattern stays pending";
}

TEST(PreferencesRules, DateEntriesAndTheMissingCharactersWarning) {
    engine::Engine engine;
    engine.clock_override = [] { return std::int64_t{1741176000}; };  // 5 March 2025, midday UTC
    const std::string entry = date_format_entry(engine, "yyyy-mm-dd");
    EXPECT_TRUE(entry.starts_with("yyyy-mm-dd   2025-03-0")) << entry;
    EXPECT_TRUE(date_format_button(engine).starts_with("m/d/yyyy   3/")) << date_format_button(engine);
    ASSERT_TRUE(engine::set_date_format(engine, "d \\o\\f mmmm"));
    EXPECT_EQ(date_format_button(engine), "Custom");
    EXPECT_FALSE(missing_characters_warning(engine));
    ASSERT_TRUE(engine.set_date_language("ru"));
    const std::optional<std::string> warning = missing_characters_warning(engine);
    ASSERT_TRUE(warning);
    // "марта": each Cyrillic letter once, in order.
    EXPECT_TRUE(warning.value().starts_with("\xD0\xBC\xD0\xB0\xD1\x80\xD1\x82 can't be written into the PDF yet")) << *warning;
}

TEST(PreferencesCard, OkIsTheOnlyCloseAndTheDateRowsShowToday) {
    testing::Harness h;
    set_access_output(h.ui(), true);
    engine::Engine engine;
    PreferenceValues values;
    std::optional<std::string> pending;
    std::optional<PreferencesFrame> last;
    auto frame = [&] {
        h.frame([&](Context& ctx) {
            PreferencesInput in(values, pending, engine);
            last = show_preferences_card(ctx, in);
        });
    };
    for (int i = 0; i < 3; ++i) frame();
    ASSERT_TRUE(last);
    EXPECT_FALSE(last->actions.ok);
    const AccessTree* tree = access_tree(h.ui());
    bool today = false, heading = false;
    std::optional<Rect> ok;
    for (const auto& [id, d] : tree->nodes) {
        if (d.role == WidgetRole::Label && d.label && d.label->starts_with("Today: ")) today = true;
        if (d.role == WidgetRole::Label && d.label == "JavaScript") heading = true;
        if (d.role == WidgetRole::Button && d.label == "OK")
            if (auto place = tree->places.find(id); place != tree->places.end()) ok = place->second.bounds;
    }
    EXPECT_TRUE(today);
    EXPECT_TRUE(heading);
    ASSERT_TRUE(ok);
}

}  // namespace
}  // namespace zantorel::gui::preferences

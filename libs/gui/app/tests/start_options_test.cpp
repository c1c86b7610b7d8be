#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "zantorel/gui/app/hosts/signing.hpp"
#include "zantorel/gui/app/control/number_text.hpp"
#include "zantorel/gui/app/control/start_options.hpp"

namespace {

using namespace zantorel::gui;
using namespace zantorel::gui::app;

std::string run(App& app, std::string_view name, std::string_view value) {
    auto result = apply_start_options(app, name, value);
    return result ? "ok" : result.error();
}

TEST(StartOptions, Texts) {
    struct Case {
        const char* name;
        const char* value;
        const char* expected;
    };
    const Case cases[] = {
        {"theme", "Dark", "theme must be light, dark, or system"},
        {"theme", "dark", "ok"},
        {"theme=dark", "", "unknown option theme=dark"},
        {"Theme", "dark", "unknown option Theme"},
        {"scroll_speed", "FAST", "ok"},
        {"scroll_speed", "quick", "scroll_speed must be slow, normal, or fast"},
        {"animation_effects", "Off", "ok"},
        {"animation_effects", "maybe", "animation_effects must be system, on, or off"},
        {"page", "", "`page` needs an open document"},
        {"zoom", "150%%", "`zoom` needs an open document"},
        {"comment", "2:1", "`comment` needs an open document"},
        {"layer", "Notes", "expected NAME=on|off"},
        {"layer", "Notes=off", "`layer` needs an open document"},
        {"language", "JA", "ok"},
        {"language", "xx",
         "language must be one of auto, en, ja, zh-hans, zh-hant, cs, pt-br, de, es, fr, ru, kk, bg, te, hu, uk, it, "
         "ar, pl, sl, el, tr, lt"},
        {"default-mode", "edit", "ok"},
        {"default-mode", "Edit", "default-mode must be all, read, edit, convert or sign"},
        {"default-zoom", " Fit-Page ", "ok"},
        {"default-zoom", "150%", "ok"},
        {"default-zoom", "1", "default-zoom must be fit-width, fit-page or a percentage from 8 to 6400"},
        {"default-zoom", "150%%", "default-zoom must be fit-width, fit-page or a percentage from 8 to 6400"},
        {"default-layout", " Two-Up ", "ok"},
        {"default-layout", "tiles", "default-layout must be single, continuous, two-up or two-page"},
        {"default-continuous", "yes", "default-continuous must be on or off"},
        {"ui-scale", "40", "ui-scale must be between 50% and 300%"},
        {"ui-scale", " 150 %% ", "ok"},
        {"ui-scale", "big", "ui-scale must be auto or a percentage, not big"},
        {"system-title-bar", "yes", "system-title-bar must be true or false"},
        {"flatten-fill-sign", "true", "ok"},
        {"combine-view", "table", "combine-view must be grid or list"},
        {"combine-zoom", "250", "combine-zoom must be between 60 and 200"},
        {"combine-zoom", "abc", "invalid float literal"},
        {"combine-zoom", "", "cannot parse float from empty string"},
        {"combine-zoom", "150%%", "ok"},
        {"tool", "nope", "unknown tool nope"},
        {"tools-side", "middle", "tools-side must be left or right"},
        {"panel", "sidebar", "unknown panel sidebar"},
        {"quick", "custom-stamp-0", "there are 0 custom stamps"},
        {"quick", "custom-stamp-x", "bad stamp custom-stamp-x"},
        {"quick", "stamp-SignHere", "ok"},
        {"quick", "stamp-signature", "unknown stamp stamp-signature"},
        {"quick", "measure-volume", "unknown tool measure-volume"},
        {"quick", "field-checkbox", "ok"},
        {"quick", "field-slider", "unknown tool field-slider"},
        {"quick", "fill-check", "ok"},
        {"quick", "Highlight", "unknown tool Highlight"},
        {"date-format", "d.m.yyyy", "ok"},
        {"date-format", "yyy", "`yyy` is not a date code; use yy or yyyy"},
        {"dialog", "sign", "ok"},
    };
    for (const auto& c : cases) {
        App app;
        EXPECT_EQ(run(app, c.name, c.value), c.expected) << c.name << " " << c.value;
    }
}

TEST(StartOptions, Effects) {
    App certifying;
    ASSERT_EQ(run(certifying, "dialog", "certify"), "ok");
    EXPECT_EQ(certifying.dialog, settings::Dialog::Sign);
    ASSERT_TRUE(certifying.signing->dialog);
    EXPECT_EQ(certifying.signing->dialog->certify, 2) << "a certification allows form fill-in and signatures";
    App app;
    ASSERT_EQ(run(app, "language", "ZH-HANS"), "ok");
    EXPECT_EQ(app.language, "zh-hans");
    ASSERT_EQ(run(app, "theme", "system"), "ok");
    EXPECT_EQ(app.theme, ThemePreference::System);
    ASSERT_EQ(run(app, "ui-scale", "AUTO"), "ok");
    EXPECT_EQ(app.ui_scale_option, std::nullopt);
    ASSERT_EQ(run(app, "ui-scale", "150%"), "ok");
    EXPECT_FLOAT_EQ(*app.ui_scale_option, 1.5f);
    EXPECT_EQ(app.ui_scale, std::nullopt);  // the setting is left alone: the option holds for the run

    ASSERT_EQ(run(app, "mode", "nonsense"), "ok");
    EXPECT_EQ(app.dock.settings.workspace_mode, Mode::All);
    EXPECT_EQ(app.options.forced_mode, Mode::All);
    ASSERT_EQ(run(app, "mode", "read"), "ok");
    EXPECT_EQ(app.options.forced_mode, Mode::Read);

    // Every kind is drawn now; one taken off the list stands for a dialog nobody draws.
    app.drawn_dialogs.reset(static_cast<std::size_t>(Dialog::Signature));
    EXPECT_EQ(run(app, "dialog", "signature"), "the dialog signature is not available yet");
    EXPECT_FALSE(app.dialog) << "no dialog the frame does not draw";
    ASSERT_EQ(run(app, "dialog", "action-wizard"), "ok");
    EXPECT_EQ(app.dialog, Dialog::ActionWizard);
    app.drawn_dialogs.set();
    ASSERT_EQ(run(app, "dialog", "nonsense"), "ok");
    EXPECT_EQ(app.dialog, Dialog::About);
    ASSERT_EQ(run(app, "dialog", "watermark"), "ok");
    EXPECT_EQ(app.dialog, Dialog::Marks);
    EXPECT_EQ(app.dialog_state, settings::DialogPage{settings::MarksKind::Watermark});
    ASSERT_EQ(run(app, "dialog", "none"), "ok");
    EXPECT_EQ(app.dialog, std::nullopt);

    ASSERT_EQ(run(app, "quick", "highlight"), "ok");
    EXPECT_EQ(app.canvas_tool.kind, CanvasTool::Kind::Comment);
    EXPECT_EQ(app.canvas_tool.comment, CommentTool::Highlight);
    EXPECT_EQ(app.options.last_comment_tools[1], CommentTool::Highlight);
    EXPECT_EQ(app.canvas_tool.word(), "highlight");
    ASSERT_EQ(run(app, "quick", "stamp-dynrevised"), "ok");
    EXPECT_EQ(app.canvas_tool.word(), "stamp-dynrevised");
    ASSERT_EQ(run(app, "quick", "certify"), "ok");
    EXPECT_EQ(app.canvas_tool.word(), "certify");
    app.custom_stamps.resize(2);
    ASSERT_EQ(run(app, "quick", "custom-stamp-1"), "ok");
    EXPECT_EQ(run(app, "quick", "custom-stamp-2"), "there are 2 custom stamps");
    EXPECT_EQ(app.canvas_tool.word(), "custom-stamp-1");  // a failure changes nothing

    ASSERT_EQ(run(app, "default-layout", "two-up-single"), "ok");
    EXPECT_EQ(app.default_view.layout, canvas::PageLayout::TwoUp);
    EXPECT_FALSE(app.default_view.continuous);
    ASSERT_EQ(run(app, "default-zoom", "150%"), "ok");
    EXPECT_EQ(app.default_view.fit, canvas::FitMode::None);
    EXPECT_FLOAT_EQ(app.default_view.zoom, 1.5f);
    ASSERT_EQ(run(app, "combine-zoom", "150%%"), "ok");
    EXPECT_FLOAT_EQ(app.combine_zoom, 1.5f);
    ASSERT_EQ(run(app, "palette", "rotate"), "ok");
    EXPECT_TRUE(app.palette_open);
    EXPECT_EQ(app.options.palette_query, "rotate");
    ASSERT_EQ(run(app, "tools", "collapsed"), "ok");
    EXPECT_FALSE(app.options.tools_expanded);
    ASSERT_EQ(run(app, "tools", "all"), "ok");
    EXPECT_TRUE(app.options.tools_expanded);
    ASSERT_EQ(run(app, "date-language", "auto"), "ok");
    EXPECT_NE(run(app, "date-language", "xx"), "ok");
}

TEST(StartOptions, PanelsAndTheWorkspace) {
    App app;
    ASSERT_EQ(run(app, "panel", "none"), "ok");
    EXPECT_EQ(app.dock.settings.docking_right, std::nullopt);
    EXPECT_TRUE(app.dock.settings.reveal_queue.empty());
    ASSERT_EQ(run(app, "panel", "comments"), "ok");
    EXPECT_EQ(app.dock.settings.docking_right, RightPanel::Comments);
    EXPECT_EQ(app.dock.settings.reveal_queue, std::vector<Panel>{Panel::Inspector});

    App left;
    ASSERT_EQ(run(left, "left", "closed"), "ok");
    EXPECT_FALSE(left.dock.settings.docking_left_open);
    EXPECT_TRUE(left.dock.settings.reveal_queue.empty());
    ASSERT_EQ(run(left, "left", "open"), "ok");
    EXPECT_EQ(left.dock.settings.reveal_queue, std::vector<Panel>{Panel::Tools});

    App tool;
    tool.dock.settings.docking_left_open = false;
    ASSERT_EQ(run(tool, "tool", "organize"), "ok");
    EXPECT_EQ(tool.tool_page, "organize");
    EXPECT_TRUE(tool.dock.settings.docking_left_open);

    App side;
    ASSERT_EQ(run(side, "tools-side", "right"), "ok");
    EXPECT_TRUE(side.dock.workspace.tools_panel_location());

    // The control channel's dock commands go through the same workspace.
    App commands;
    commands.dock.settings.docking_right = RightPanel::Comments;
    auto closed = apply_dock_command(commands, false, tavrin::ui::Json::parse(R"({"operation":"close","panel":"tools"})"));
    ASSERT_TRUE(closed) << closed.error();
    EXPECT_FALSE(commands.dock.settings.docking_left_open);
    auto reset = apply_dock_command(commands, true, tavrin::ui::Json());
    ASSERT_TRUE(reset);
    EXPECT_EQ(commands.dock.workspace, default_workspace_layout());
}

TEST(NumberText, ReadingNumbers) {
    struct Whole {
        const char* text;
        std::expected<std::uint64_t, std::string> expected;
    };
    const Whole wholes[] = {
        {"0", 0},
        {"+12", 12},
        {"18446744073709551615", 18446744073709551615ull},
        {"", std::unexpected(std::string("cannot parse integer from empty string"))},
        {"+", std::unexpected(std::string("invalid digit found in string"))},
        {"-1", std::unexpected(std::string("invalid digit found in string"))},
        {" 1", std::unexpected(std::string("invalid digit found in string"))},
        {"18446744073709551616", std::unexpected(std::string("number too large to fit in target type"))},
    };
    for (const auto& c : wholes) EXPECT_EQ(parse_whole_number(c.text), c.expected) << c.text;

    EXPECT_EQ(parse_decimal("1.5"), 1.5);
    EXPECT_EQ(parse_decimal("-2"), -2.0);
    EXPECT_EQ(parse_decimal(".5"), 0.5);
    EXPECT_EQ(parse_decimal("1."), 1.0);
    EXPECT_EQ(parse_decimal("1e2"), 100.0);
    EXPECT_TRUE(std::isinf(*parse_decimal("inf")));
    EXPECT_TRUE(std::isinf(*parse_decimal("1e999")));
    EXPECT_TRUE(std::isnan(*parse_decimal("NaN")));
    EXPECT_EQ(parse_decimal(""), std::unexpected(std::string("cannot parse float from empty string")));
    for (const char* bad : {"abc", "1.2.3", " 1", "1 ", "0x10", "e5", ".", "1e"})
        EXPECT_EQ(parse_decimal(bad), std::unexpected(std::string("invalid float literal"))) << bad;
}

}  // namespace

namespace zantorel::gui::app {
namespace {

TEST(StartOptions, LayerShowsAndHidesTheNamedLayer) {
    App app;
    const auto bytes = engine::testing::make_pdf(
        {"<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [4 0 R 5 0 R 6 0 R] /D << /OFF [6 0 R] >> >> >>",
         "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
         "<< /Type /OCG /Name (Notes) >>", "<< /Type /OCG /Name (a=b) >>", "<< /Type /OCG /Name (Notes) >>"});
    canvas::DocumentTab& tab = testing::tab_of_bytes(app, "layers.pdf", bytes);
    const auto states = [&] {
        std::string v;
        for (const auto& layer : app.engine.document(tab.doc_id)->summary().layers) v += layer.visible ? '1' : '0';
        return v;
    };
    ASSERT_EQ(states(), "110");
    struct Case {
        const char* value;
        const char* reply;
        const char* states;
    };
    // The first layer of the name changes; the name ends at the last "="; any state but
    // "off" shows it.
    const Case cases[] = {
        {"Notes=off", "ok", "010"}, {"Notes=on", "ok", "110"},    {"Notes=OFF", "ok", "110"},
        {"a=b=off", "ok", "100"},   {"a=b=", "ok", "110"},        {"notes=off", "no layer named notes", "110"},
        {"=off", "no layer named ", "110"}, {"Notes", "expected NAME=on|off", "110"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(app, "layer", c.value), c.reply) << c.value;
        EXPECT_EQ(states(), c.states) << c.value;
    }
}

TEST(StartOptions, TabOptionsChangeTheActiveTabsView) {
    App app;
    canvas::DocumentTab& tab = testing::tab_of_bytes(app, "five.pdf", testing::pages_pdf(5));
    ASSERT_EQ(tab.page_count, 5u);
    struct Case {
        const char* name;
        const char* value;
        const char* expected;
    };
    const Case refused[] = {
        {"page", "", "cannot parse integer from empty string"},
        {"page", "two", "invalid digit found in string"},
        {"zoom", "", "cannot parse float from empty string"},
        {"layout", "diagonal", "layout must be single, continuous, two-up or two-page"},
        {"continuous", "yes", "continuous must be on or off"},
        {"cover", "on", "switch to two-page view first to show the cover page"},
        {"grid-zoom", "40", "grid-zoom must be between 50 and 300"},
        {"grid-zoom", "x", "invalid float literal"},
        {"rotate", "45", "rotate: 0, 90, 180 or 270"},
        {"rotate", "-90", "rotate: 0, 90, 180 or 270"},
        {"rotate", "65610", "rotate: 0, 90, 180 or 270"},
        {"select", "9", "page 9 is out of range (1\u20135)"},
        {"comment", "2", "comment: PAGE:INDEX"},
        {"comment", "2:x", "comment: PAGE:INDEX"},
        {"layer", "Notes=off", "no layer named Notes"},
    };
    for (const Case& c : refused) EXPECT_EQ(run(app, c.name, c.value), c.expected) << c.name << " " << c.value;
    EXPECT_EQ(tab.current_page, 0u);
    EXPECT_EQ(tab.rotation, 0u);
    EXPECT_TRUE(tab.selected_pages.empty()) << "a refused option changes nothing";

    for (auto [value, page] : {std::pair{"9999", 4u}, {"0", 0u}, {"3", 2u}, {"1", 0u}}) {
        EXPECT_EQ(run(app, "page", value), "ok");
        EXPECT_EQ(tab.current_page, page) << value;
    }
    EXPECT_EQ(run(app, "zoom", "150%%"), "ok");
    EXPECT_FLOAT_EQ(tab.zoom, 1.5f);
    EXPECT_EQ(tab.fit, canvas::FitMode::None);
    EXPECT_EQ(run(app, "zoom", "1"), "ok");
    EXPECT_FLOAT_EQ(tab.zoom, 0.08f) << "clamped";
    EXPECT_EQ(run(app, "layout", " Two-Up "), "ok");
    EXPECT_EQ(tab.layout, canvas::PageLayout::TwoUp);
    EXPECT_EQ(run(app, "cover", "on"), "ok");
    EXPECT_TRUE(tab.cover);
    EXPECT_EQ(run(app, "continuous", "off"), "ok");
    EXPECT_FALSE(tab.continuous);
    EXPECT_EQ(run(app, "rotate", "450"), "ok");
    EXPECT_EQ(tab.rotation, 90u);
    EXPECT_EQ(run(app, "grid-zoom", "250%"), "ok");
    EXPECT_FLOAT_EQ(tab.grid_zoom, 2.5f);
    EXPECT_EQ(run(app, "organize", "anything"), "ok");
    EXPECT_TRUE(tab.organize);
    EXPECT_EQ(run(app, "organize", "off"), "ok");
    EXPECT_FALSE(tab.organize);
    EXPECT_EQ(run(app, "fields", "on"), "ok");
    EXPECT_TRUE(tab.highlight_fields);
    EXPECT_EQ(run(app, "notice", "off"), "ok");
    EXPECT_TRUE(tab.notices_dismissed);
    EXPECT_EQ(run(app, "notice", "again"), "ok");
    EXPECT_FALSE(tab.notices_dismissed);
    // A comment is named from 1 (0 counts as 1) and asked into focus for the frame to select.
    for (auto [value, page, index] : {std::tuple{" 2 : 1 ", 1u, 0u}, {"0:0", 0u, 0u}, {"3:12", 2u, 11u}}) {
        EXPECT_EQ(run(app, "comment", value), "ok");
        EXPECT_EQ(tab.annotation_focus, (std::pair<std::size_t, std::size_t>{page, index})) << value;
    }
    EXPECT_EQ(run(app, "select", "4-2, 5"), "ok");
    EXPECT_EQ(tab.selected_pages, (std::set<std::size_t>{1, 2, 3, 4}));
    EXPECT_EQ(run(app, "find", "needle"), "ok");
    ASSERT_TRUE(tab.find);
    EXPECT_EQ(tab.find->query, "needle");
    EXPECT_EQ(tab.find->searched_query, "needle") << "the search ran";
}

}  // namespace
}  // namespace zantorel::gui::app

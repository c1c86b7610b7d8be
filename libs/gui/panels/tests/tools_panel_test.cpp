// The Tools panel: the catalogue's cards and "View more", a page's header, notice,
// controls, list and redaction footer, and what each click asks of the App.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <map>
#include <utility>

#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/pagetools/objects.hpp"
#include "zantorel/gui/panels/tools_panel.hpp"
#include "zantorel/gui/testing/harness.hpp"
#include "zantorel/gui/theme/palette.hpp"

namespace zantorel::gui::panels {
namespace {

// The bodies other areas draw: they note that they were asked, and the Sign yourself
// section answers what the test sets.
struct FakeBodies final : ToolPageBodies {
    std::vector<std::string> calls;
    std::optional<std::string> sign_answer;
    void measure_page(Context&) override { calls.push_back("measure"); }
    void stamp_palette(Context&) override { calls.push_back("stamp"); }
    std::optional<std::string> sign_yourself(Context&) override {
        calls.push_back("sign");
        return std::exchange(sign_answer, std::nullopt);
    }
};

struct Widget {
    Rect rect;
    bool enabled = true;
    std::size_t order = 0;
};

// The panel in a window as wide as the docked Tools panel; its widgets found by label.
struct ToolsFrames {
    testing::Harness h;
    FakeBodies bodies;
    ToolsPanelView view;
    std::string page;  // what `view.open_page` names
    ToolsPanelActions actions;
    std::map<std::string, Widget> widgets;
    Vec2 size{272, 880};

    ToolsFrames() {
        apply_theme(h.ui(), false);
        set_motion_style(h.ui(), 0, 0, 0, unbounded_speed);
        set_access_output(h.ui(), true);
    }
    void open(std::string id) {
        page = std::move(id);
        view.open_page = page;
    }
    void frame() {
        bodies.calls.clear();
        h.frame([&](Context& ctx) {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(size.x, size.y));
            ImGui::Begin("tools", nullptr, ImGuiWindowFlags_NoDecoration);
            actions = tools_panel_contents(ctx, view, bodies);
            ImGui::End();
            widgets.clear();
            const AccessTree* tree = access_tree(ctx);
            for (std::size_t i = 0; i < tree->order.size(); ++i) {
                const WidgetId id = tree->order[i];
                const WidgetDescription& d = tree->nodes.at(id);
                if (d.label && tree->places.at(id).bounds) widgets[*d.label] = {*tree->places.at(id).bounds, d.enabled, i};
            }
        });
    }
    void settle() {
        frame();
        frame();
    }
    bool has(const std::string& label) const { return widgets.contains(label); }
    Vec2 centre(const std::string& label) const {
        const Rect r = widgets.at(label).rect;
        return {(r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2};
    }
    // Clicks a widget and answers what the frame of the release asked for.
    ToolsPanelActions click(const std::string& label) {
        h.click(centre(label));
        frame();
        ToolsPanelActions pressed = actions;
        frame();
        if (pressed.picked || pressed.open_page || pressed.close_panel || pressed.back_to_catalogue ||
            pressed.toggle_show_all || pressed.toggle_form_preview)
            return pressed;
        return actions;
    }
    std::size_t count_cards() const {
        std::size_t n = 0;
        for (const engine::ToolPage& p : engine::tool_pages()) n += has(std::string(p.title));
        return n;
    }
};

TEST(ToolsCatalogue, FourteenCardsThenViewMoreShowsAllTwentyThree) {
    ToolsFrames f;
    f.settle();
    EXPECT_TRUE(f.has("All tools"));
    EXPECT_FALSE(f.has("Back to all tools")) << "the catalogue's header has no back button";
    EXPECT_EQ(f.count_cards(), 14u);
    EXPECT_TRUE(f.has("Use a certificate")) << "row 14 is the last shown";
    EXPECT_FALSE(f.has("Use print production"));
    ASSERT_TRUE(f.has("View more"));
    EXPECT_TRUE(f.click("View more").toggle_show_all);

    f.view.show_all = true;
    f.settle();
    EXPECT_EQ(f.count_cards(), 23u);
    EXPECT_TRUE(f.has("View less"));
    EXPECT_FALSE(f.has("View more"));
    EXPECT_LT(f.widgets.at("Export a PDF").order, f.widgets.at("AI assistant").order) << "table order";

    EXPECT_EQ(catalogue_pages_shown(23, false), 14u);
    EXPECT_EQ(catalogue_pages_shown(9, false), 9u) << "a shorter catalogue shows all of it";
    EXPECT_EQ(catalogue_pages_shown(23, true), 23u);
}

TEST(ToolsCatalogue, ACardOpensItsPageAndCloseHidesThePanel) {
    ToolsFrames f;
    f.settle();
    const ToolsPanelActions organize = f.click("Organize pages");
    EXPECT_EQ(organize.open_page, "organize");
    EXPECT_FALSE(organize.close_panel);
    const Rect card = f.widgets.at("Organize pages").rect;
    EXPECT_EQ(card.height(), kToolCardHeight);
    EXPECT_NEAR(card.width(), f.widgets.at("Export a PDF").rect.width(), 0.01) << "full width";
    EXPECT_TRUE(f.click("Close panel").close_panel);
}

TEST(ToolsCatalogue, StatusTextsOfTheCards) {
    const engine::ToolPage* index = engine::find_tool_page("search_index");
    const engine::ToolPage* ai = engine::find_tool_page("ai");
    const engine::ToolPage* export_page = engine::find_tool_page("export");
    ASSERT_TRUE(index && ai && export_page);
    EXPECT_EQ(tool_card_hover_text(*index, false),
              "Planned for milestone M12 \u2014 open to see what it will include");
    EXPECT_EQ(tool_card_hover_text(*engine::find_tool_page("edit"), false), "Available") << "its tools work";
    EXPECT_EQ(planned_label_text("M7"), "Planned \u00b7 M7");
    EXPECT_EQ(tool_card_hover_text(*ai, false), "Optional: needs an AI provider you configure");
    EXPECT_EQ(tool_card_hover_text(*export_page, false), "Available");
    EXPECT_EQ(tool_card_hover_text(*export_page, true), "Export a PDF \u2014 Available")
        << "a shortened title is given in full first";
    EXPECT_EQ(planned_notice_text("M7"), "Coming in milestone M7. Items marked Ready work today.");
}

TEST(ToolsCatalogue, ElidedLinesAreCutWithAnEllipsisOnlyWhenTooLong) {
    testing::Harness h;
    bool long_cut = false, short_cut = true, empty_cut = true, tiny_cut = false;
    int tiny_vertices = -1, before = -1;
    h.frame([&](Context& ctx) {
        ImGui::Begin("t");
        const FontId font{13.5f, "proportional"};
        const Color32 c = Color32::rgb(0, 0, 0);
        long_cut = paint_elided_line(ctx, "Prepare for accessibility and much more", font, c, 0, 10, 80);
        short_cut = paint_elided_line(ctx, "Fill & Sign", font, c, 0, 10, 400);
        empty_cut = paint_elided_line(ctx, "", font, c, 0, 10, 400);
        before = ImGui::GetWindowDrawList()->VtxBuffer.Size;
        tiny_cut = paint_elided_line(ctx, "Fill & Sign", font, c, 0, 10, -5);
        tiny_vertices = ImGui::GetWindowDrawList()->VtxBuffer.Size - before;
        ImGui::End();
    });
    EXPECT_TRUE(long_cut);
    EXPECT_FALSE(short_cut);
    EXPECT_FALSE(empty_cut);
    EXPECT_TRUE(tiny_cut) << "a width below 1 point counts as 1: nothing fits";
    EXPECT_EQ(tiny_vertices, 0);
}

TEST(ToolsPanel, AnUnknownOpenPageDrawsNothingAndIsDropped) {
    ToolsFrames f;
    f.open("no_such_page");
    f.settle();
    EXPECT_TRUE(f.actions.drop_unknown_page);
    EXPECT_TRUE(f.widgets.empty());
}

TEST(ToolPage, HeaderBackAndCloseAndThePlannedNotice) {
    ToolsFrames f;
    f.open("search_index");
    f.settle();
    ASSERT_TRUE(f.has("Add search index"));
    EXPECT_TRUE(f.has("Coming in milestone M12. Items marked Ready work today.")) << "a page of planned items";
    const Widget& title = f.widgets.at("Add search index");
    EXPECT_EQ(title.rect.height(), 26);
    EXPECT_LT(f.widgets.at("Back to all tools").rect.max.x, title.rect.min.x);
    EXPECT_LT(title.rect.max.x, f.widgets.at("Close panel").rect.min.x);
    EXPECT_LT(f.widgets.at("Add search index").order,
              f.widgets.at("Coming in milestone M12. Items marked Ready work today.").order);

    // A page that holds a working tool says nothing of milestones, also where most of its
    // items are planned.
    for (const char* id : {"edit", "print_production", "javascript"}) {
        f.open(id);
        f.settle();
        ASSERT_TRUE(f.has(std::string(engine::find_tool_page(id)->title))) << id;
        for (const auto& [label, w] : f.widgets) EXPECT_FALSE(label.starts_with("Coming in milestone")) << id;
    }

    const ToolsPanelActions back = f.click("Back to all tools");
    EXPECT_TRUE(back.back_to_catalogue);
    EXPECT_FALSE(back.close_panel);
    const ToolsPanelActions close = f.click("Close panel");
    EXPECT_TRUE(close.close_panel);
    EXPECT_FALSE(close.back_to_catalogue);

    f.open("ai");
    f.settle();
    EXPECT_TRUE(f.has("AI assistant"));
    for (const auto& [label, w] : f.widgets) EXPECT_FALSE(label.starts_with("Coming in milestone")) << "optional page";
}

TEST(ToolPage, MeasureAndStampPagesShowTheirOwnBodiesAndNoList) {
    ToolsFrames f;
    for (const char* id : {"measure", "stamp"}) {
        f.open(id);
        f.settle();
        const engine::ToolPage* page = engine::find_tool_page(id);
        ASSERT_TRUE(page);
        EXPECT_EQ(f.bodies.calls, std::vector<std::string>{id}) << id;
        for (const engine::ToolSection& section : page->sections)
            for (const engine::ToolItem& item : section.items)
                EXPECT_FALSE(f.has(std::string(item.label))) << id << ": " << item.label;
        EXPECT_FALSE(f.actions.picked) << id;
    }
    EXPECT_TRUE(f.has("Choose a stamp, then click on the page to place it."));
}

TEST(ToolPage, ListRowsBySectionAndAPickedRowNamesItsCommand) {
    ToolsFrames f;
    f.open("export");
    f.settle();
    const engine::ToolPage* page = engine::find_tool_page("export");
    ASSERT_TRUE(page);
    // The sections' headings and rows in table order.
    std::size_t last = 0;
    for (const engine::ToolSection& section : page->sections) {
        ASSERT_TRUE(f.has(std::string(section.title))) << section.title;
        EXPECT_GT(f.widgets.at(std::string(section.title)).order, last);
        last = f.widgets.at(std::string(section.title)).order;
        for (const engine::ToolItem& item : section.items) {
            if (!f.has(std::string(item.label))) continue;  // below the panel's visible part
            EXPECT_GT(f.widgets.at(std::string(item.label)).order, last) << item.label;
            last = f.widgets.at(std::string(item.label)).order;
        }
    }
    // A tool of a later milestone still answers its command id; run_tool says the rest.
    const engine::ToolItem* spreadsheet = nullptr;
    for (const engine::ToolSection& section : page->sections)
        for (const engine::ToolItem& item : section.items)
            if (item.label == "Spreadsheet (.xlsx)") spreadsheet = &item;
    ASSERT_TRUE(spreadsheet);
    EXPECT_EQ(item_badge_text(spreadsheet->status), "M10");
    ASSERT_TRUE(f.has("Spreadsheet (.xlsx)"));
    EXPECT_EQ(f.widgets.at("Spreadsheet (.xlsx)").rect.height(), kToolCardHeight);
    EXPECT_EQ(f.click("Spreadsheet (.xlsx)").picked, std::string(spreadsheet->command));
    EXPECT_EQ(item_badge_text(engine::ToolStatus::ready()), "Ready");
    EXPECT_EQ(item_badge_text(engine::ToolStatus::needs_ai_provider()), "AI");
}

TEST(ToolPage, FillAndSignLeavesOutSignatureAndInitialsForTheSignYourselfSection) {
    ToolsFrames f;
    f.open("fill_sign");
    f.settle();
    EXPECT_FALSE(f.has("Signature"));
    EXPECT_FALSE(f.has("Initials"));
    ASSERT_TRUE(f.has("Change signature"));
    ASSERT_TRUE(f.has("Change initials"));
    ASSERT_TRUE(f.has("Sign yourself"));
    EXPECT_GT(f.widgets.at("Sign yourself").order, f.widgets.at("Change initials").order) << "after the last section";
    EXPECT_EQ(f.bodies.calls, std::vector<std::string>{"sign"});

    // A row's hover text names the item and, when it does not work yet, why; never its id.
    const engine::ToolItem add_text{engine::ToolStatus::ready(), "Add text", "type", "sign.fill.text"};
    const engine::ToolItem attach{engine::ToolStatus::planned("M12"), "Attach file", "paperclip", "edit.attach"};
    const engine::ToolItem summary{engine::ToolStatus::needs_ai_provider(), "Summarize", "sparkles", "ai.summary"};
    EXPECT_EQ(item_hover_text(add_text), "Add text");
    EXPECT_EQ(item_hover_text(attach), "Attach file \u2014 ships in milestone M12");
    EXPECT_EQ(item_hover_text(summary), "Summarize \u2014 needs an AI provider (off by default)");
    EXPECT_EQ(f.click("Add text").picked, "sign.fill.text");

    f.bodies.sign_answer = "sign.fill.signature.change";
    f.frame();
    EXPECT_EQ(f.actions.picked, "sign.fill.signature.change") << "the section's choice is the page's";

    f.open("export");
    f.settle();
    EXPECT_FALSE(f.has("Sign yourself"));
    EXPECT_TRUE(f.bodies.calls.empty());
}

TEST(ToolPage, RedactionFooterCountsTheMarksAndAsksForItsCommands) {
    ToolsFrames f;
    f.open("redact");
    f.settle();
    ASSERT_TRUE(f.has("Redact all"));
    EXPECT_FALSE(f.widgets.at("Redact all").enabled);
    EXPECT_FALSE(f.widgets.at("Clear all").enabled);
    EXPECT_FALSE(f.has("0 marks"));
    EXPECT_FALSE(f.click("Redact all").picked) << "no marks, no request";
    EXPECT_FALSE(f.click("Clear all").picked);

    f.view.redaction_marks = 1;
    f.settle();
    EXPECT_TRUE(f.has("1 mark"));
    EXPECT_TRUE(f.widgets.at("Redact all").enabled);
    EXPECT_EQ(f.click("Redact all").picked, "redact.apply");

    f.view.redaction_marks = 2;
    f.settle();
    EXPECT_TRUE(f.has("2 marks"));
    EXPECT_FALSE(f.has("1 mark"));
    EXPECT_EQ(f.click("Clear all").picked, "redact.clear");
    EXPECT_LT(f.widgets.at("2 marks").rect.max.x, f.widgets.at("Redact all").rect.min.x);

    EXPECT_EQ(redaction_count_text(0), std::nullopt);
    EXPECT_EQ(redaction_count_text(7), "7 marks");
}

TEST(ToolPage, TheRedactionListKeepsAtLeastEightyPointsInALowPanel) {
    EXPECT_EQ(item_list_height_limit(600, true), 548);
    EXPECT_EQ(item_list_height_limit(100, true), 80);
    EXPECT_EQ(item_list_height_limit(10, true), 80);
    EXPECT_EQ(item_list_height_limit(600, false), 600);

    ToolsFrames f;
    f.size = {272, 160};
    f.open("redact");
    f.view.redaction_marks = 3;
    f.settle();
    // The footer still follows a list of at least 80 points below the header.
    ASSERT_TRUE(f.has("Redact all"));
    const float header_bottom = f.widgets.at("Close panel").rect.max.y;
    EXPECT_GE(f.widgets.at("Redact all").rect.min.y - header_bottom, 80);
}

TEST(ToolPage, ThePreviewSwitchOfTheFormPage) {
    ToolsFrames f;
    f.open("form");
    f.settle();
    ASSERT_TRUE(f.has("Preview"));
    EXPECT_TRUE(f.click("Preview").toggle_form_preview);
    f.view.form_preview = true;
    f.settle();
    EXPECT_TRUE(f.has("Edit fields"));
    EXPECT_FALSE(f.has("Preview"));
    EXPECT_TRUE(f.click("Edit fields").toggle_form_preview);
    f.open("export");
    f.settle();
    EXPECT_FALSE(f.has("Edit fields")) << "only the form page has it";
}

TEST(ToolPage, TheEditPageHintsFollowTheSelection) {
    ToolsFrames f;
    f.open("edit");
    const std::string none = "Shift-click to select several objects. Drag empty space to select an area.";
    f.settle();
    EXPECT_FALSE(f.has(none)) << "only with the page editing tool";

    f.view.tool = PageTool::EditObjects;
    f.settle();
    EXPECT_TRUE(f.has(none)) << "no tab counts as no selection";

    pagetools::ObjectSelection selection;
    selection.present = true;
    selection.objects.resize(2);
    f.view.selection = &selection;
    f.settle();
    EXPECT_FALSE(f.has(none));
    EXPECT_TRUE(f.has("2 objects selected"));
    EXPECT_TRUE(f.has("Drag the selection to move it. Esc clears the selection."));
    EXPECT_LT(f.widgets.at("2 objects selected").order,
              f.widgets.at("Drag the selection to move it. Esc clears the selection.").order);
}

}  // namespace
}  // namespace zantorel::gui::panels

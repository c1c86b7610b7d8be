#include <gtest/gtest.h>

#include <map>
#include <set>

#include "zantorel/engine/command_catalog.hpp"
#include "zantorel/engine/tool_catalog.hpp"

namespace zantorel::engine {
namespace {

using Kind = ToolStatus::Kind;

TEST(ToolCatalog, ShapeOfTheTable) {
    const auto pages = tool_pages();
    ASSERT_EQ(pages.size(), 23u);
    std::set<std::string_view> ids;
    std::map<Kind, int> item_status;
    std::size_t sections = 0;
    for (const ToolPage& page : pages) {
        EXPECT_TRUE(ids.insert(page.id).second) << page.id;
        EXPECT_EQ(page.id.find_first_not_of("abcdefghijklmnopqrstuvwxyz_"), std::string_view::npos) << page.id;
        EXPECT_GE(page.sections.size(), 1u);
        EXPECT_LE(page.sections.size(), 3u);
        EXPECT_EQ(page.badge.has_value(), page.id == "ai") << page.id;
        sections += page.sections.size();
        for (const ToolSection& section : page.sections) {
            EXPECT_GE(section.items.size(), 1u) << section.title;
            EXPECT_LE(section.items.size(), 10u) << section.title;
            for (const ToolItem& item : section.items) ++item_status[item.status.kind];
        }
        EXPECT_EQ(page.status.kind == Kind::Planned, page.status.milestone.starts_with("M")) << page.id;
        // A page is planned when none of its items works yet, and only then.
        EXPECT_EQ(page.status.kind == Kind::Planned, all_items_planned(page)) << page.id;
    }
    EXPECT_EQ(sections, 29u);
    EXPECT_EQ(item_status, (std::map<Kind, int>{{Kind::Ready, 123}, {Kind::Planned, 21}, {Kind::NeedsAiProvider, 3}}));
}

TEST(ToolCatalog, ItemsAndCommands) {
    std::set<std::string_view> unknown_ids;
    int unknown_items = 0;
    for (const ToolPage& page : tool_pages())
        for (const ToolSection& section : page.sections)
            for (const ToolItem& item : section.items) {
                if (item.status.kind == Kind::Planned) {
                    const int milestone = std::stoi(std::string(item.status.milestone.substr(1)));
                    EXPECT_GE(milestone, 4) << item.label;
                    EXPECT_LE(milestone, 13) << item.label;
                }
                if (find_command(item.command)) continue;
                ++unknown_items;
                unknown_ids.insert(item.command);
                EXPECT_FALSE(item.status.is_ready()) << item.command;
            }
    EXPECT_EQ(unknown_items, 24);
    EXPECT_EQ(unknown_ids.size(), 23u);
}

TEST(ToolCatalog, FindToolPage) {
    EXPECT_EQ(find_tool_page("fill_sign"), &tool_pages()[1]);
    EXPECT_EQ(find_tool_page("ai"), &tool_pages()[22]);
    for (std::string_view id : {"Fill_sign", "fill-sign", "", "fill_sign "}) EXPECT_EQ(find_tool_page(id), nullptr) << id;
}

TEST(ToolCatalog, PagesWithMixedReadiness) {
    const ToolPage& ai = *find_tool_page("ai");
    EXPECT_EQ(ai.badge, "Optional");
    EXPECT_EQ(ai.status.kind, Kind::NeedsAiProvider);
    for (const ToolItem& item : ai.sections[0].items) EXPECT_EQ(item.status.kind, Kind::NeedsAiProvider);

    auto item_of = [](std::string_view page, std::string_view command) -> const ToolItem* {
        for (const ToolSection& section : find_tool_page(page)->sections)
            for (const ToolItem& item : section.items)
                if (item.command == command) return &item;
        return nullptr;
    };
    // A page with one working item among planned ones is no planned page.
    EXPECT_TRUE(find_tool_page("print_production")->status.is_ready());
    EXPECT_FALSE(all_items_planned(*find_tool_page("print_production")));
    EXPECT_TRUE(item_of("print_production", "page.boxes")->status.is_ready());
    EXPECT_EQ(item_of("print_production", "prepress.marks")->status, ToolStatus::planned("M11"));
    EXPECT_TRUE(item_of("organize", "page.boxes")->status.is_ready());
    EXPECT_EQ(find_tool_page("search_index")->status, ToolStatus::planned("M12"));
    EXPECT_TRUE(all_items_planned(*find_tool_page("search_index")));
    // The same command is ready wherever it stands.
    EXPECT_TRUE(item_of("stamp", "comment.stamp")->status.is_ready());
    EXPECT_TRUE(item_of("comment", "comment.stamp")->status.is_ready());
    // The console stands under the id that runs it.
    EXPECT_TRUE(item_of("javascript", "tools.js_console")->status.is_ready());
    EXPECT_EQ(item_of("javascript", "js.actions")->status, ToolStatus::planned("M6"));
    EXPECT_EQ(item_of("export", "export.xlsx")->status, ToolStatus::planned("M10"));
    EXPECT_EQ(find_command("export.xlsx"), nullptr);
    EXPECT_EQ(find_tool_page("export")->color, (Rgb{0x3A, 0x6F, 0xE8}));
}

}  // namespace
}  // namespace zantorel::engine

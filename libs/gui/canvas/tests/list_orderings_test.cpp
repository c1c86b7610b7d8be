#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "zantorel/gui/canvas/list_orderings.hpp"

namespace zantorel::gui::canvas {
namespace {

using annot::CommentListEntry;

TEST(ListOrderings, FolderImportSortsWholePathsNaturallyAndStably) {
    std::vector<std::filesystem::path> paths = {
        "/F/page10.pdf", "/F/report.pdf", "/F/a1.pdf", "/F/Report.pdf", "/F/page2.pdf",
        "/F/a01.pdf",    "/F/a_1.pdf",    "/F/a/b.pdf", "/F/a.pdf",
    };
    std::ranges::stable_sort(paths, compare_names_naturally);
    // "/" sorts after "." and before digits and "_"; equal names keep their order.
    const std::vector<std::filesystem::path> expected = {
        "/F/a.pdf", "/F/a/b.pdf", "/F/a1.pdf", "/F/a01.pdf", "/F/a_1.pdf",
        "/F/page2.pdf", "/F/page10.pdf", "/F/report.pdf", "/F/Report.pdf",
    };
    EXPECT_EQ(paths, expected);
}

TEST(ListOrderings, ShortcutsWithMoreModifiersAreTestedFirst) {
    engine::Command undo;
    undo.id = "edit.undo";
    undo.shortcut = engine::Shortcut{};
    undo.shortcut->command = true;
    engine::Command redo = undo;
    redo.id = "edit.redo";
    redo.shortcut->shift = true;
    engine::Command copy = undo;
    copy.id = "edit.copy";
    engine::Command bare;
    bare.id = "view.bare";
    std::vector<const engine::Command*> commands = {&undo, &bare, &copy, &redo};
    sort_commands_for_shortcuts(commands);
    EXPECT_EQ(commands, (std::vector<const engine::Command*>{&redo, &undo, &copy, &bare}));
}

CommentListEntry comment(std::string subtype, std::optional<std::string> author = {},
                         std::optional<std::string> modified = {},
                         std::optional<std::array<float, 3>> colour = {}) {
    CommentListEntry entry;
    entry.subtype = std::move(subtype);
    entry.author = std::move(author);
    entry.modified = std::move(modified);
    entry.colour = colour;
    return entry;
}

TEST(ListOrderings, ColourKeysTruncateAndClamp) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::pair<std::optional<std::array<float, 3>>, std::string> cases[] = {
        {std::array<float, 3>{1.0f, 0.5f, 0.0f}, "FF7F00"},
        {std::array<float, 3>{0.999f, 0.0f, 0.0f}, "FE0000"},
        {std::array<float, 3>{2.0f, -1.0f, 0.05f}, "FF000C"},
        {std::array<float, 3>{nan, 1.0f, nan}, "00FF00"},
        {std::nullopt, ""},
    };
    for (const auto& [colour, key] : cases) EXPECT_EQ(comment_colour_key(comment("Square", {}, {}, colour)), key);
}

TEST(ListOrderings, KindNamesByIntentThenSubtype) {
    CommentListEntry typewriter = comment("FreeText");
    typewriter.intent = "FreeTextTypeWriter";
    CommentListEntry cloud = comment("Polygon");
    cloud.intent = "PolygonCloud";
    EXPECT_EQ(comment_kind_name(typewriter), "Typewriter");
    EXPECT_EQ(comment_kind_name(cloud), "Cloud");
    EXPECT_EQ(comment_kind_name(comment("FreeText")), "Text box");
    EXPECT_EQ(comment_kind_name(comment("Text")), "Note");
    EXPECT_EQ(comment_kind_name(comment("Caret")), "Insert text");
    EXPECT_EQ(comment_kind_name(comment("Squiggly")), "Squiggly");
}

std::vector<const CommentListEntry*> sorted(const std::vector<CommentListEntry>& list, CommentListSort sort) {
    std::vector<const CommentListEntry*> refs;
    for (const CommentListEntry& entry : list) refs.push_back(&entry);
    sort_comment_list(refs, sort);
    return refs;
}

TEST(ListOrderings, CommentListKeysAndTies) {
    const std::vector<CommentListEntry> list = {
        comment("Text", "bob", "D:20240301"),
        comment("Square", std::nullopt, std::nullopt, std::array<float, 3>{1, 0, 0}),
        comment("Highlight", "Bob", "D:20240501", std::array<float, 3>{0, 0, 1}),
        comment("Ink", "", std::nullopt),
        comment("Circle", "Alice", "D:20231201"),
    };
    const auto at = [&](std::initializer_list<int> order) {
        std::vector<const CommentListEntry*> refs;
        for (int i : order) refs.push_back(&list[static_cast<std::size_t>(i)]);
        return refs;
    };
    EXPECT_EQ(sorted(list, CommentListSort::Page), at({0, 1, 2, 3, 4}));
    EXPECT_EQ(sorted(list, CommentListSort::Author), at({1, 3, 4, 0, 2}));
    EXPECT_EQ(sorted(list, CommentListSort::Date), at({2, 0, 4, 1, 3}));
    EXPECT_EQ(sorted(list, CommentListSort::Type), at({3, 2, 0, 4, 1}));  // Drawing, Highlight, Note, Oval, Rectangle
    EXPECT_EQ(sorted(list, CommentListSort::Colour), at({0, 3, 4, 2, 1}));
}

}  // namespace
}  // namespace zantorel::gui::canvas

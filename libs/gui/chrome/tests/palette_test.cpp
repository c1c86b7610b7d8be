#include <gtest/gtest.h>

#include <functional>

#include "engine_fixture.hpp"
#include "zantorel/engine/tool_catalog.hpp"
#include "zantorel/gui/chrome/palette.hpp"
#include "zantorel/gui/i18n/language.hpp"
#include "zantorel/gui/i18n/rtl.hpp"

namespace zantorel::gui::chrome {
namespace {

// Sets the thread's interface language for one test and puts English back after it.
class LanguageScope {
public:
    explicit LanguageScope(std::string_view code) { i18n::set_current_language(*i18n::Language::from_code(code)); }
    ~LanguageScope() { i18n::set_current_language(i18n::english()); }
};

class Palette : public ::testing::Test {
protected:
    void SetUp() override {
        texts_.refresh();
        no_document_.engine = &engine_;
    }

    std::vector<PaletteEntry> rows(std::string_view query, const commands::CommandContext& context,
                                   bool right_to_left = false) const {
        return palette_entries(texts_, fold_palette_query(query), context, right_to_left);
    }
    std::vector<PaletteEntry> rows(std::string_view query) const { return rows(query, no_document_); }

    static const PaletteEntry* find(const std::vector<PaletteEntry>& entries, std::string_view target) {
        for (const PaletteEntry& entry : entries)
            if (entry.target == target) return &entry;
        return nullptr;
    }

    engine::Engine engine_;
    commands::CommandContext no_document_;
    PaletteTexts texts_;
};

TEST_F(Palette, ABlankQueryListsEnabledCommandsInCatalogueOrder) {
    std::vector<std::string_view> expected;
    for (const engine::Command& command : engine::commands())
        if (expected.size() < kPaletteRows && command.availability.kind == engine::AvailabilityKind::Always)
            expected.push_back(command.id);
    for (const std::string_view query : {"", "  \t "}) {
        const std::vector<PaletteEntry> entries = rows(query);
        ASSERT_EQ(entries.size(), kPaletteRows);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].target, expected[i]) << i;
            EXPECT_EQ(entries[i].score, 0u);
            EXPECT_TRUE(entries[i].enabled);
        }
    }
    const std::vector<PaletteEntry> entries = rows("");
    EXPECT_EQ(entries[0].label, "Open\u2026");
    EXPECT_EQ(entries[0].detail, "Ctrl+O");
    EXPECT_EQ(entries[0].icon, engine::find_command("file.open")->icon);
    EXPECT_EQ(entries[0].page, std::nullopt);
}

TEST_F(Palette, ScoresRankLabelsBeforeIdsAndScatteredLetters) {
    auto id = engine_.open(engine::OpenRequest::memory("plain.pdf", engine::testing::simple_pdf()));
    ASSERT_TRUE(id);
    commands::CommandContext document = no_document_;
    document.active_document = *id;

    const std::vector<PaletteEntry> save = rows("save", document);
    ASSERT_GE(save.size(), 2u);
    EXPECT_EQ(save[0].target, "file.save");
    EXPECT_EQ(save[1].target, "file.save_as");
    EXPECT_EQ(save[1].score, 0u);
    EXPECT_EQ(save[0].detail, "Ctrl+S");

    // Found only in the id: its position plus 50.
    const std::vector<PaletteEntry> palette = rows("palette");
    ASSERT_FALSE(palette.empty());
    EXPECT_EQ(palette[0].target, "view.palette");
    EXPECT_EQ(palette[0].score, 55u);

    const std::vector<PaletteEntry> theme = rows("theme");
    ASSERT_FALSE(theme.empty());
    EXPECT_EQ(theme[0].target, "view.theme");
    EXPECT_EQ(theme[0].score, std::string_view("switch light / dark theme").find("theme"));
    for (const std::string_view themed : {"view.theme.system", "view.theme.light", "view.theme.dark"}) {
        const PaletteEntry* entry = find(theme, themed);
        ASSERT_NE(entry, nullptr) << themed;
        EXPECT_EQ(entry->score, 55u) << themed;
        EXPECT_EQ(entry->detail, "Command") << "no shortcut, no menu group";
    }

    const std::vector<PaletteEntry> scattered = rows("fnd");
    const PaletteEntry* find_entry = find(scattered, "edit.find");
    ASSERT_NE(find_entry, nullptr);
    EXPECT_EQ(find_entry->score, 100u);
    EXPECT_EQ(palette_filter_match("Redact", "rdct", false), 100u);
    EXPECT_EQ(palette_filter_match("Redact", "tcdr", false), std::nullopt);
    EXPECT_EQ(palette_filter_match("Revert", "", false), 0u);
}

TEST_F(Palette, FoldedLettersAndRightToLeftWords) {
    EXPECT_EQ(palette_filter_match("\u0130mage", "i", false), 0u) << "dotted capital I";
    EXPECT_EQ(palette_filter_match("IMAGE", "image", false), 0u);
    EXPECT_EQ(palette_filter_match("\u039b\u039f\u0393\u039f\u03a3", "\u03c3", false), 8u) << "capital sigma";
    EXPECT_EQ(palette_filter_match("\u03bb\u03bf\u03b3\u03bf\u03c2", "\u03c3", false), 8u) << "final sigma";

    // Both words, in the opposite order: only a right-to-left interface looks for words.
    EXPECT_EQ(palette_filter_match("stamp page", "page stamp", true), 0u);
    EXPECT_EQ(palette_filter_match("add a stamp to the page", "page stamp", true), 6u);
    EXPECT_EQ(palette_filter_match("stamp page", "page stamp", false), std::nullopt);
    EXPECT_EQ(palette_filter_match("stamp page", "page sign", true), std::nullopt);

    // An Arabic label is shown in display order with its letters joined; what the user types
    // is in typing order with plain letters, and finds it.
    const std::string shown = i18n::display_rtl_entry("تصدير ملف PDF");
    EXPECT_NE(shown.find("PDF"), std::string::npos);
    EXPECT_EQ(palette_filter_match(shown, fold_palette_query("ملف"), true), 11u);
    EXPECT_TRUE(palette_filter_match(shown, fold_palette_query("ملف PDF"), true));
    EXPECT_TRUE(palette_filter_match(i18n::display_rtl_entry("لا توجد صفحات"), fold_palette_query("لا توجد"), true));
    EXPECT_EQ(palette_filter_match(shown, fold_palette_query("فلم"), true), std::nullopt) << "a word typed backwards";
}

TEST_F(Palette, ToolPagesAndItems) {
    // "Add files to combine" names a command: the command's own row stands for it.
    for (const PaletteTexts::ToolTexts& tool : texts_.tools()) EXPECT_NE(tool.item, "page.combine");
    const std::vector<PaletteEntry> combine = rows("combine");
    const PaletteEntry* command = find(combine, "page.combine");
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->label, "Combine files\u2026");
    EXPECT_EQ(command->page, std::nullopt);

    // A planned item is listed, disabled, with its page; items rank after a page or
    // command of the same position.
    const engine::ToolPage* page = nullptr;
    const engine::ToolItem* planned = nullptr;
    for (const engine::ToolPage& p : engine::tool_pages())
        for (const engine::ToolSection& section : p.sections)
            for (const engine::ToolItem& item : section.items)
                if (!planned && !item.status.is_ready() && !engine::find_command(item.command)) {
                    page = &p;
                    planned = &item;
                }
    ASSERT_NE(planned, nullptr);
    const std::vector<PaletteEntry> entries = rows(planned->label);
    const PaletteEntry* entry = find(entries, planned->command);
    ASSERT_NE(entry, nullptr) << planned->label;
    EXPECT_FALSE(entry->enabled);
    EXPECT_EQ(entry->page, page->id);
    EXPECT_EQ(entry->detail, page->title);
    EXPECT_EQ(entry->score, 1u);
    for (const PaletteEntry& other : entries)
        if (other.score == entry->score && &other > entry) { EXPECT_FALSE(other.enabled) << "disabled after enabled"; }

    const std::vector<PaletteEntry> pages = rows(page->title);
    const PaletteEntry* page_entry = nullptr;
    for (const PaletteEntry& e : pages)
        if (e.page == page->id && !e.target) page_entry = &e;
    ASSERT_NE(page_entry, nullptr);
    EXPECT_EQ(page_entry->detail, "Tool");
    EXPECT_EQ(page_entry->score, 0u);
}

TEST_F(Palette, NothingMatchesAndTextsAreBuiltOncePerLanguage) {
    EXPECT_TRUE(rows("zzqqxxjj").empty());
    EXPECT_EQ(palette_empty_text(), "No matching tools");
    EXPECT_EQ(palette_outcome({.enter = true}, 0, 0).kind, PaletteOutcome::Kind::StayOpen)
        << "Enter with no row keeps the palette open";

    texts_.refresh();
    EXPECT_EQ(texts_.builds(), 1u);
    {
        LanguageScope arabic("ar");
        texts_.refresh();
        texts_.refresh();
        EXPECT_EQ(texts_.builds(), 2u);
    }
    texts_.refresh();
    EXPECT_EQ(texts_.builds(), 3u);
}

TEST_F(Palette, RowsAreFilteredAgainOnlyWhenWhatTheyShowCanChange) {
    auto id = engine_.open(engine::OpenRequest::memory("plain.pdf", engine::testing::simple_pdf()));
    ASSERT_TRUE(id) << id.error().message();
    commands::CommandContext with_document = no_document_;
    with_document.active_document = *id;
    const auto undo_row = [](const std::vector<PaletteEntry>& entries) {
        const PaletteEntry* row = find(entries, "edit.undo");
        return row ? std::optional<std::pair<std::string, bool>>({row->label, row->enabled}) : std::nullopt;
    };

    PaletteRows rows;
    const std::string undo = fold_palette_query("undo");
    EXPECT_EQ(undo_row(rows.rows(texts_, undo, with_document, false)),
              (std::pair<std::string, bool>{"Undo", false}));
    rows.rows(texts_, undo, with_document, false);
    EXPECT_EQ(rows.filterings(), 1u) << "the same query on the same document keeps its rows";

    // An edit changes the document's revision: the undo row names it and may run.
    ASSERT_TRUE(engine_.apply_edit(*id, engine::edits::SetDocumentInfo{"Title", "New title"}));
    EXPECT_EQ(undo_row(rows.rows(texts_, undo, with_document, false)),
              (std::pair<std::string, bool>{"Undo Change Title", true}));
    EXPECT_EQ(rows.filterings(), 2u);

    struct Change {
        std::string_view what;
        std::function<void(commands::CommandContext&, std::string&, bool&)> change;
    };
    const std::vector<Change> changes{
        {"another query", [](commands::CommandContext&, std::string& q, bool&) { q = fold_palette_query("und"); }},
        {"no document", [](commands::CommandContext& c, std::string&, bool&) { c.active_document.reset(); }},
        {"the Combine view in front", [](commands::CommandContext& c, std::string&, bool&) { c.combine_showing = true; }},
        {"its history", [](commands::CommandContext& c, std::string&, bool&) { c.combine_can_undo = true; }},
        {"two-up", [](commands::CommandContext& c, std::string&, bool&) { c.two_up = true; }},
        {"right to left", [](commands::CommandContext&, std::string&, bool& rtl) { rtl = true; }},
    };
    commands::CommandContext context = with_document;
    std::string query = undo;
    bool right_to_left = false;
    for (const Change& c : changes) {
        const std::size_t before = rows.filterings();
        c.change(context, query, right_to_left);
        EXPECT_EQ(rows.rows(texts_, query, context, right_to_left), palette_entries(texts_, query, context, right_to_left))
            << c.what;
        EXPECT_EQ(rows.filterings(), before + 1) << c.what;
    }
    EXPECT_EQ(undo_row(rows.rows(texts_, undo, context, false)), (std::pair<std::string, bool>{"Undo", true}))
        << "the Combine view's own history decides while it is in front";

    const std::size_t before = rows.filterings();
    {
        LanguageScope arabic("ar");
        texts_.refresh();
        rows.rows(texts_, undo, context, false);
    }
    EXPECT_EQ(rows.filterings(), before + 1) << "texts of another language are new rows";
}

TEST(PaletteSelection, KeptForTheSameQueryAndClampedToTheRows) {
    const struct {
        std::optional<PaletteSelection> stored;
        std::string_view query;
        std::size_t rows;
        bool down, up;
        std::size_t index;
    } cases[] = {
        {std::nullopt, "a", 12, false, false, 0},
        {PaletteSelection{"a", 3}, "a", 12, false, false, 3},
        {PaletteSelection{"a", 3}, "ab", 12, false, false, 0},  // a further letter starts at the top
        {PaletteSelection{"a", 11}, "a", 12, true, false, 11},  // Down on the last row stays
        {PaletteSelection{"a", 0}, "a", 12, false, true, 0},    // Up on the first row stays
        {PaletteSelection{"a", 4}, "a", 12, true, true, 5},     // Down wins
        {PaletteSelection{"a", 4}, "a", 12, false, true, 3},
        {PaletteSelection{"a", 9}, "a", 3, false, false, 2},
        {PaletteSelection{"a", 9}, "a", 0, true, false, 0},
    };
    for (const auto& c : cases) {
        const PaletteSelection next = next_palette_selection(c.stored, c.query, c.rows, c.down, c.up);
        EXPECT_EQ(next.index, c.index) << c.query << " " << c.rows;
        EXPECT_EQ(next.query, c.query);
    }
}

TEST(PaletteSelection, WhatTheFramesInputDoes) {
    using Kind = PaletteOutcome::Kind;
    const Rect shown{{400, 96}, {980, 500}};
    const struct {
        PaletteInput input;
        std::size_t rows;
        PaletteOutcome outcome;
    } cases[] = {
        {{.escape = true, .enter = true}, 5, {Kind::Close}},
        {{.primary_pressed = true, .pointer = Vec2{10, 10}, .previous_rect = shown}, 5, {Kind::CloseAndClear}},
        {{.primary_pressed = true, .pointer = Vec2{500, 200}, .previous_rect = shown}, 5, {Kind::StayOpen}},
        {{.primary_pressed = true, .pointer = Vec2{10, 10}}, 5, {Kind::StayOpen}},  // no rectangle yet
        {{.enter = true}, 5, {Kind::Choose, 2}},
        {{.enter = true}, 0, {Kind::StayOpen}},
        {{.clicked_row = 4}, 5, {Kind::Choose, 4}},
    };
    for (const auto& c : cases) EXPECT_EQ(palette_outcome(c.input, c.rows, 2), c.outcome);
}

}  // namespace
}  // namespace zantorel::gui::chrome

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "engine_fixture.hpp"
#include "zantorel/engine/command_catalog.hpp"

namespace zantorel::engine {
namespace {

// An annotation referenced from Annots with an area, as a redaction mark needs.
CommentEntry comment_entry(std::string subtype) {
    CommentEntry c;
    c.subtype = std::move(subtype);
    c.id = cos::ObjectId{7, 0};
    c.rect = {10, 10, 20, 20};
    return c;
}

// The comment listed in the summary, which keeps its count of marks with the list.
void list_comment(PageLayout& summary, CommentEntry c) {
    summary.comments.push_back(std::move(c));
    summary.redaction_marks = count_redaction_marks(summary.comments);
}

using namespace testing;
using enum AvailabilityKind;

std::set<std::string_view> enabled_ids(const Engine& engine, std::optional<DocId> doc) {
    std::set<std::string_view> out;
    for (const Command& c : commands())
        if (c.is_enabled(engine, doc)) out.insert(c.id);
    return out;
}

std::set<std::string_view> ids_of_kinds(std::initializer_list<AvailabilityKind> kinds) {
    std::set<std::string_view> out;
    for (const Command& c : commands())
        if (std::find(kinds.begin(), kinds.end(), c.availability.kind) != kinds.end()) out.insert(c.id);
    return out;
}

TEST(CommandTable, IdsAreUniqueDottedAndLowerCase) {
    ASSERT_EQ(commands().size(), 197u);
    // area.action with optional further dotted parts, each lower-case letters, digits and "_"
    auto well_formed = [](std::string_view id) {
        std::size_t parts = 0;
        for (std::size_t start = 0; start <= id.size(); ++parts) {
            const std::size_t dot = std::min(id.find('.', start), id.size());
            const std::string_view part = id.substr(start, dot - start);
            if (part.empty() || part.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != part.npos)
                return false;
            start = dot + 1;
        }
        return parts >= 2;
    };
    std::set<std::string_view> seen;
    for (const Command& c : commands()) {
        EXPECT_TRUE(well_formed(c.id)) << c.id;
        EXPECT_TRUE(seen.insert(c.id).second) << "twice: " << c.id;
        EXPECT_FALSE(c.label.empty()) << c.id;
        EXPECT_FALSE(c.icon.empty()) << c.id;
    }
}

TEST(CommandTable, EllipsisIsOneCharacterAndOnlyAtTheEnd) {
    for (const Command& c : commands()) {
        const std::string_view label = c.label;
        EXPECT_EQ(label.find("..."), std::string_view::npos) << c.id;
        const auto at = label.find("…");
        if (at != std::string_view::npos) {
            EXPECT_EQ(at + std::string_view("…").size(), label.size()) << c.id;
        }
    }
    // Commands that ask first end in the ellipsis; direct actions do not.
    for (std::string_view id : {"file.open", "file.save_as", "print.dialog", "page.split", "help.check_updates"})
        EXPECT_TRUE(find_command(id)->label.ends_with("…")) << id;
    for (std::string_view id : {"file.save", "create.clipboard", "page.rotate", "help.download_update"})
        EXPECT_FALSE(find_command(id)->label.ends_with("…")) << id;
}

TEST(CommandTable, CountsOfEachAvailabilityKind) {
    const std::map<AvailabilityKind, int> expected{
        {Always, 38},     {AnyDocument, 45}, {Assemble, 17},      {Modify, 31},   {Annotate, 32},
        {Copy, 8},        {FillForm, 1},     {Comments, 3},       {FormFields, 7}, {RedactionMarks, 2},
        {Mark, 6},        {Protect, 1},      {Encrypted, 1},      {Restricted, 1}, {Undo, 2},
        {Redo, 1},        {CoverPage, 1}};
    std::map<AvailabilityKind, int> counted;
    for (const Command& c : commands()) ++counted[c.availability.kind];
    EXPECT_EQ(counted, expected);
    EXPECT_EQ(find_command("edit.watermark.remove")->availability, Availability::mark_of(MarkKind::Watermark));
}

TEST(CommandTable, OnlyUndoAndRedoStayOutOfTextFields) {
    for (const Command& c : commands())
        EXPECT_EQ(c.in_text_fields, c.id != "edit.undo" && c.id != "edit.redo") << c.id;
}

TEST(CommandTable, NeedingADocumentGoesByKind) {
    for (const Command& c : commands()) {
        const bool without = c.availability.kind == Always || c.availability.kind == Undo || c.availability.kind == Redo;
        EXPECT_EQ(c.availability.needs_document(), !without) << c.id;
    }
}

TEST(CommandLookup, ExactCaseSensitiveIds) {
    EXPECT_EQ(find_command("file.open"), &commands()[0]);
    EXPECT_EQ(find_command("help.about"), &commands()[196]);
    for (std::string_view id : {"File.open", "file.open ", "", "file", "file.open.x"})
        EXPECT_EQ(find_command(id), nullptr) << id;
}

TEST(CommandMenus, EachMenuListsItsRowsInTableOrder) {
    const std::map<std::string_view, std::vector<std::string_view>> firsts{
        {"File", {"file.open", "file.open_recent", "file.pin_folder", "create.blank"}},
        {"Edit", {"edit.undo", "edit.redo", "edit.find", "edit.advanced_search"}},
        {"View", {"view.palette", "view.marquee_zoom", "view.full_screen", "view.read_mode"}},
        {"Pages", {"page.organize", "bookmark.add", "bookmark.from_structure", "page.rotate"}},
        {"Help", {"help.shortcuts", "help.discord", "help.app_page", "help.github"}}};
    std::size_t total = 0;
    for (const auto& [menu, first] : firsts) {
        const auto rows = commands_in_menu(menu);
        total += rows.size();
        ASSERT_GE(rows.size(), first.size()) << menu;
        for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(rows[i]->id, first[i]) << menu;
        EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end())) << menu;  // rows point into the table in order
        for (const Command* c : rows) EXPECT_EQ(c->menu, menu);
    }
    EXPECT_EQ(total, 197u - 124u);
    EXPECT_EQ(commands_in_menu("Help").size(), 9u);
    EXPECT_EQ(commands_in_menu("Pages").back()->id, "page.number");
    EXPECT_TRUE(commands_in_menu("file").empty());
    EXPECT_TRUE(commands_in_menu("").empty());
}

TEST(CommandShortcuts, NoTwoCommandsShareAKey) {
    std::set<std::tuple<std::string_view, bool, bool, bool>> seen;
    int count = 0;
    for (const Command& c : commands()) {
        if (!c.shortcut) continue;
        ++count;
        const Shortcut& s = *c.shortcut;
        EXPECT_TRUE(seen.insert({s.key, s.command, s.shift, s.control}).second) << c.id;
        EXPECT_GE(s.modifier_count(), 1) << c.id;
        const bool known_key = (s.key.size() == 1 && ((s.key[0] >= 'A' && s.key[0] <= 'Z') ||
                                                      (s.key[0] >= '0' && s.key[0] <= '9') || s.key[0] == ',')) ||
                               s.key == "Tab";
        EXPECT_TRUE(known_key) << c.id << " " << s.key;
    }
    EXPECT_EQ(count, 21);
}

TEST(CommandShortcuts, LabelsInBothStyles) {
    struct Case {
        std::string_view id;
        std::string_view linux_text;
        std::string_view mac_text;
    };
    for (const Case& c : std::initializer_list<Case>{{"file.save", "Ctrl+S", "⌘S"},
                                                    {"file.save_as", "Ctrl+Shift+S", "⇧⌘S"},
                                                    {"edit.redo", "Ctrl+Shift+Z", "⇧⌘Z"},
                                                    {"view.read_mode", "Ctrl+H", "⌃⌘H"},
                                                    {"view.next_tab", "Ctrl+Tab", "⌃Tab"},
                                                    {"view.previous_tab", "Ctrl+Shift+Tab", "⌃⇧Tab"},
                                                    {"app.preferences", "Ctrl+,", "⌘,"},
                                                    {"view.fit_visible", "Ctrl+3", "⌘3"}}) {
        const Command* command = find_command(c.id);
        ASSERT_TRUE(command && command->shortcut) << c.id;
        EXPECT_EQ(command->shortcut->label(), c.linux_text);
        EXPECT_EQ(command->shortcut->label(true), c.mac_text);
    }
    EXPECT_EQ(primary_modifier_name(), "Ctrl");
    EXPECT_EQ(primary_modifier_name(true), "⌘");
}

TEST(CommandShortcuts, MoreModifiersAreTriedFirst) {
    std::vector<const Command*> with;
    for (const Command& c : commands())
        if (c.shortcut) with.push_back(&c);
    std::stable_sort(with.begin(), with.end(), [](const Command* a, const Command* b) {
        return a->shortcut->modifier_count() > b->shortcut->modifier_count();
    });
    auto place = [&](std::string_view id) {
        return std::find_if(with.begin(), with.end(), [&](const Command* c) { return c->id == id; }) - with.begin();
    };
    EXPECT_LT(place("file.save_as"), place("file.save"));
    EXPECT_LT(place("edit.redo"), place("edit.undo"));
    EXPECT_LT(place("view.previous_tab"), place("view.next_tab"));
}

// A registered document without an editable object tree.
DocId add_viewable_only(Engine& engine) {
    OpenDocument doc;
    document_state(doc).name = "view-only.pdf";
    document_state(doc).not_editable_reason = "it uses a feature we can't edit";
    return engine.add_document(std::move(doc));
}

TEST(CommandAvailability, WithoutADocumentOnlyAlwaysCommands) {
    Engine engine;
    const auto always = ids_of_kinds({Always});
    EXPECT_EQ(always.size(), 38u);
    EXPECT_EQ(enabled_ids(engine, std::nullopt), always);
    EXPECT_EQ(enabled_ids(engine, DocId{42}), always);  // not registered
}

TEST(CommandAvailability, ViewableOnlyDocument) {
    Engine engine;
    const DocId id = add_viewable_only(engine);
    EXPECT_EQ(enabled_ids(engine, id), ids_of_kinds({Always, AnyDocument, Copy, CoverPage}));
}

TEST(CommandAvailability, PlainEditableDocument) {
    Engine engine;
    auto id = engine.open(OpenRequest::file_bytes("plain.pdf", std::nullopt, simple_pdf(), std::nullopt));
    ASSERT_TRUE(id);
    EXPECT_EQ(enabled_ids(engine, *id),
              ids_of_kinds({Always, AnyDocument, Assemble, Modify, Annotate, Copy, Protect, CoverPage}));
}

TEST(CommandAvailability, ContentConditionsFollowTheDocument) {
    Engine engine;
    auto id = engine.open(OpenRequest::file_bytes("plain.pdf", std::nullopt, simple_pdf(), std::nullopt));
    ASSERT_TRUE(id);
    DocumentState& doc = state_of(engine, *id);
    auto enabled = [&](std::string_view command) { return find_command(command)->is_enabled(engine, *id); };

    list_comment(doc.summary, comment_entry("Text"));
    EXPECT_TRUE(enabled("comment.flatten"));
    EXPECT_FALSE(enabled("redact.apply"));
    list_comment(doc.summary, comment_entry("Redact"));
    EXPECT_TRUE(enabled("redact.apply"));

    EXPECT_FALSE(enabled("form.clear"));
    doc.form_fields = std::make_shared<const std::vector<FormField>>(std::vector<FormField>(1));
    EXPECT_TRUE(enabled("form.clear"));
    EXPECT_TRUE(enabled("form.export_data"));

    EXPECT_FALSE(enabled("edit.header_footer.update"));
    doc.added_items.decorations = {DecorationKind::Watermark};
    EXPECT_FALSE(enabled("edit.header_footer.update"));
    EXPECT_TRUE(enabled("edit.watermark.remove"));
    doc.added_items.decorations = {DecorationKind::HeaderFooter};
    EXPECT_TRUE(enabled("edit.header_footer.update"));
    doc.added_items.decorations.clear();
    EXPECT_FALSE(enabled("edit.header_footer.update"));
}

TEST(CommandAvailability, HistoryDrivesUndoRedoRevertAndTheirLabels) {
    Engine engine;
    auto id = engine.open(OpenRequest::file_bytes("plain.pdf", std::nullopt, simple_pdf(), std::nullopt));
    ASSERT_TRUE(id);
    const Command& undo = *find_command("edit.undo");
    const Command& redo = *find_command("edit.redo");
    const Command& revert = *find_command("file.revert");
    EXPECT_FALSE(undo.is_enabled(engine, *id));
    EXPECT_FALSE(revert.is_enabled(engine, *id));
    EXPECT_EQ(undo.menu_label(engine, *id), "Undo");

    ASSERT_TRUE(engine.apply_edit(*id, edits::SetDocumentInfo{"Title", "New title"}));
    EXPECT_TRUE(undo.is_enabled(engine, *id));
    EXPECT_TRUE(revert.is_enabled(engine, *id));
    EXPECT_FALSE(redo.is_enabled(engine, *id));
    EXPECT_EQ(undo.menu_label(engine, *id), "Undo Change Title");
    EXPECT_EQ(redo.menu_label(engine, *id), "Redo");

    ASSERT_TRUE(engine.undo(*id));
    EXPECT_FALSE(undo.is_enabled(engine, *id));
    EXPECT_FALSE(revert.is_enabled(engine, *id));
    EXPECT_TRUE(redo.is_enabled(engine, *id));
    EXPECT_EQ(redo.menu_label(engine, *id), "Redo Change Title");
    EXPECT_EQ(undo.menu_label(engine, std::nullopt), "Undo");
    EXPECT_EQ(find_command("file.save_as")->menu_label(engine, *id), "Save as…");
}

class EncryptedAvailability : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_tool("qpdf")) GTEST_SKIP() << "qpdf is needed";
        auto encrypted = qpdf_encrypt(dir_, simple_pdf(), "user owner 256 --modify=none --annotate=n");
        ASSERT_TRUE(encrypted);
        bytes_ = *encrypted;
    }
    DocId open_with(const std::string& password) {
        auto id = engine_.open(OpenRequest::file_bytes("locked.pdf", std::nullopt, bytes_, password));
        EXPECT_TRUE(id);
        return id ? *id : DocId{};
    }
    TempDir dir_;
    base::SharedBytes bytes_;
    Engine engine_;
};

TEST_F(EncryptedAvailability, UserPasswordWithoutModifyRights) {
    const DocId id = open_with("user");
    list_comment(state_of(engine_, id).summary, comment_entry("Redact"));
    auto enabled = [&](std::string_view command) { return find_command(command)->is_enabled(engine_, id); };
    EXPECT_FALSE(enabled("redact.apply"));
    EXPECT_FALSE(enabled("edit.text"));
    EXPECT_FALSE(enabled("comment.note"));
    EXPECT_TRUE(enabled("protect.unlock"));
    EXPECT_TRUE(enabled("protect.remove"));
    EXPECT_TRUE(enabled("protect.password"));
    EXPECT_TRUE(enabled("file.save"));
}

TEST_F(EncryptedAvailability, OwnerPasswordEnablesEveryPermission) {
    const DocId id = open_with("owner");
    list_comment(state_of(engine_, id).summary, comment_entry("Redact"));
    const auto on = enabled_ids(engine_, id);
    for (std::string_view command : ids_of_kinds({Assemble, Modify, Annotate, Copy, Encrypted, RedactionMarks}))
        EXPECT_TRUE(on.contains(command)) << command;
    EXPECT_FALSE(on.contains("protect.unlock"));
}

}  // namespace
}  // namespace zantorel::engine

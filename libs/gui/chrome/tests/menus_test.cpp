#include <gtest/gtest.h>

#include "engine_fixture.hpp"
#include "zantorel/engine/links.hpp"
#include "zantorel/gui/chrome/menus.hpp"

namespace zantorel::gui::chrome {
namespace {

struct Row {
    std::string_view id;
    std::string_view label;  // empty: not compared
    std::string_view shortcut;
};

// The five menus as the catalogue is meant to fill them, in order.
const std::vector<std::pair<std::string_view, std::vector<Row>>>& expected_menus() {
    static const std::vector<std::pair<std::string_view, std::vector<Row>>> menus{
        {"File",
         {{"file.open", "Open\u2026", "Ctrl+O"},
          {"file.open_recent", "Open Recent", ""},
          {"file.pin_folder", "Pin folder to Home\u2026", ""},
          {"create.blank", "New blank PDF", ""},
          {"create.file", "Create PDF from file\u2026", ""},
          {"create.multiple", "Create PDF from multiple files\u2026", ""},
          {"create.multiple_separate", "Create separate PDFs\u2026", ""},
          {"create.images", "Create PDF from images\u2026", ""},
          {"create.clipboard", "Create PDF from clipboard", ""},
          {"page.combine", "Combine files\u2026", ""},
          {"file.save", "Save", "Ctrl+S"},
          {"file.save_as", "Save as\u2026", "Ctrl+Shift+S"},
          {"file.close", "Close file", "Ctrl+W"},
          {"file.close_all", "Close all", "Ctrl+Shift+W"},
          {"file.revert", "Revert", ""},
          {"print.dialog", "Print\u2026", "Ctrl+P"},
          {"file.properties", "Document properties\u2026", "Ctrl+D"},
          {"export.image", "Export to image\u2026", ""},
          {"optimize.reduce", "Reduce file size\u2026", ""},
          {"optimize.advanced", "Optimize PDF\u2026", ""},
          {"export.text", "Export to text\u2026", ""},
          {"export.docx", "Export to Word\u2026", ""},
          {"export.pptx", "Export to PowerPoint\u2026", ""},
          {"export.html", "Export to HTML\u2026", ""},
          {"export.rtf", "Export to RTF\u2026", ""},
          {"export.all_images", "Export all images\u2026", ""},
          {"protect.password", "Protect using password\u2026", ""},
          {"protect.remove", "Remove security", ""},
          {"protect.properties", "Security properties\u2026", ""}}},
        {"Edit",
         {{"edit.undo", "Undo", "Ctrl+Z"},
          {"edit.redo", "Redo", "Ctrl+Shift+Z"},
          {"edit.find", "Find\u2026", "Ctrl+F"},
          {"edit.advanced_search", "Advanced search\u2026", "Ctrl+Shift+F"},
          {"edit.column_select", "Column select", ""},
          {"edit.snapshot", "Take a snapshot", ""},
          {"form.clear", "Clear form", ""},
          {"app.preferences", "Preferences\u2026", "Ctrl+,"}}},
        {"Pages",
         {{"page.organize", "Organize pages", ""},
          {"bookmark.add", "New bookmark", "Ctrl+B"},
          {"bookmark.from_structure", "New bookmarks from structure", ""},
          {"page.rotate", "Rotate pages clockwise", ""},
          {"page.rotate_ccw", "Rotate pages counterclockwise", ""},
          {"page.delete", "Delete pages", ""},
          {"page.insert_blank", "Insert blank page", ""},
          {"page.rotate_dialog", "Rotate pages\u2026", ""},
          {"page.duplicate", "Duplicate pages", ""},
          {"page.crop", "Crop pages", ""},
          {"page.boxes", "Set page boxes\u2026", ""},
          {"page.insert", "Insert pages from file\u2026", ""},
          {"page.replace", "Replace pages\u2026", ""},
          {"page.extract", "Extract pages\u2026", ""},
          {"page.split", "Split document\u2026", ""},
          {"page.number", "Number pages\u2026", ""}}},
        {"View",
         {{"view.palette", "Find tools and commands\u2026", "Ctrl+K"},
          {"view.marquee_zoom", "Marquee zoom", ""},
          {"view.full_screen", "Full screen mode", "Ctrl+L"},
          {"view.read_mode", "Read mode", "Ctrl+H"},
          {"view.next_tab", "Next tab", "Ctrl+Tab"},
          {"view.previous_tab", "Previous tab", "Ctrl+Shift+Tab"},
          {"view.focus_page_input", "Go to page\u2026", "Ctrl+Shift+N"},
          {"ui.dock.reset", "Reset panel layout", ""},
          {"comment.list", "Comments panel", ""},
          {"form.fields", "Form fields panel", ""},
          {"sign.panel", "Signatures panel", ""}}},
        {"Help",
         {{"help.shortcuts", "Keyboard shortcuts", ""},
          {"help.discord", "", ""},
          {"help.app_page", "PDF Ostrel website", ""},
          {"help.github", "Zantorel source on GitHub", ""},
          {"help.website", "Varnell website", ""},
          {"help.check_updates", "Check for updates\u2026", ""},
          {"help.download_update", "Download update", ""},
          {"help.install_update", "Install update and restart", ""},
          {"help.about", "About PDF Ostrel", ""}}},
    };
    return menus;
}

class Menus : public ::testing::Test {
protected:
    void SetUp() override {
        auto id = engine_.open(engine::OpenRequest::memory("plain.pdf", engine::testing::simple_pdf()));
        ASSERT_TRUE(id) << id.error().message();
        document_ = *id;
    }
    commands::CommandContext context(std::optional<engine::DocId> doc) const {
        commands::CommandContext c;
        c.engine = &engine_;
        c.active_document = doc;
        return c;
    }
    engine::Engine engine_;
    engine::DocId document_;
};

TEST_F(Menus, EachMenuListsItsGroupInCatalogueOrder) {
    ASSERT_EQ(std::vector<std::string_view>(kMenuGroups.begin(), kMenuGroups.end()),
              (std::vector<std::string_view>{"File", "Edit", "Pages", "View", "Help"}));
    std::size_t listed = 0;
    for (const auto& [group, all_rows] : expected_menus()) {
        // A Help link is listed only when this edition has its address.
        auto rows = all_rows;
        std::erase_if(rows, [](const auto& row) { return !engine::offered_by_edition(row.id); });
        const std::vector<MenuItem> items = command_menu_items(context(std::nullopt), group, false);
        ASSERT_EQ(items.size(), rows.size()) << group;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(items[i].command->id, rows[i].id) << group << " row " << i;
            if (!rows[i].label.empty()) { EXPECT_EQ(items[i].label, rows[i].label) << rows[i].id; }
            EXPECT_EQ(items[i].shortcut, rows[i].shortcut) << rows[i].id;
        }
        listed += items.size();
    }
    std::size_t grouped = 0;
    for (const engine::Command& command : engine::commands())
        grouped += command.menu.has_value() && engine::offered_by_edition(command.id);
    EXPECT_EQ(listed, grouped) << "a command without a menu group is never listed, every grouped one is";
}

TEST(MenuOffers, AHelpLinkIsOfferedOnlyWithTheEditionsAddress) {
    for (const engine::Command& command : engine::commands()) {
        const bool link = engine::is_help_link_command(command.id);
        EXPECT_EQ(engine::offered_by_edition(command.id), !link || engine::help_link(command.id).has_value()) << command.id;
    }
    // The update commands stay offered: without a service they say so when run.
    for (std::string_view id : {"help.check_updates", "help.download_update", "help.install_update"})
        EXPECT_TRUE(engine::offered_by_edition(id)) << id;
}

TEST_F(Menus, EnabledStateFollowsTheConditionKind) {
    // Without a document, only what needs none runs; Undo and Redo have nothing to do.
    for (const std::string_view group : kMenuGroups)
        for (const MenuItem& item : command_menu_items(context(std::nullopt), group, false)) {
            const bool needs_nothing = item.command->availability.kind == engine::AvailabilityKind::Always;
            const bool recent = item.kind == MenuItem::Kind::RecentFiles;
            EXPECT_EQ(item.enabled, needs_nothing && !recent) << item.command->id;
        }

    const auto edit_menu = [&](std::optional<engine::DocId> doc) { return command_menu_items(context(doc), "Edit", false); };
    EXPECT_EQ(edit_menu(document_)[0].label, "Undo");
    EXPECT_FALSE(edit_menu(document_)[0].enabled);
    ASSERT_TRUE(engine_.apply_edit(document_, engine::edits::SetDocumentInfo{"Title", "New title"}));
    const std::vector<MenuItem> after = edit_menu(document_);
    EXPECT_EQ(after[0].label, "Undo Change Title");
    EXPECT_TRUE(after[0].enabled);
    EXPECT_FALSE(after[1].enabled) << "nothing to redo";

    const std::vector<MenuItem> file = command_menu_items(context(document_), "File", true);
    EXPECT_EQ(file[1].kind, MenuItem::Kind::RecentFiles);
    EXPECT_TRUE(file[1].enabled) << "recent documents make Open Recent a submenu";
}

TEST(HoverText, TheKeyOfTheCommandFillsTheTemplate) {
    EXPECT_EQ(command_hover_text("Open a PDF ({key})", "file.open"), "Open a PDF (Ctrl+O)");
    EXPECT_EQ(command_hover_text("Save ({key})", "file.save", true), "Save (\u2318S)");
    EXPECT_EQ(command_hover_text("Open a PDF ({key})", "no.such"), "Open a PDF ()");
    EXPECT_EQ(command_hover_text("Revert ({key})", "file.revert"), "Revert ()");
}

}  // namespace
}  // namespace zantorel::gui::chrome

#include <gtest/gtest.h>

#include "zantorel/engine/links.hpp"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "edits_fixture.hpp"
#include "engine_fixture.hpp"
#include "zantorel/content/page.hpp"
#include "zantorel/engine/command_catalog.hpp"
#include "zantorel/engine/tool_catalog.hpp"
#include "zantorel/gui/app/jobs/redaction_work.hpp"
#include "zantorel/gui/app/documents/optimizing.hpp"
#include "zantorel/gui/app/frame/chrome_actions.hpp"
#include "zantorel/gui/app/documents/opening.hpp"
#include "zantorel/gui/app/edits/page_actions.hpp"
#include "zantorel/gui/app/documents/new_documents.hpp"
#include "zantorel/gui/app/hosts/folders_bookmarks.hpp"
#include "zantorel/gui/app/frame/commands.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"
#include "zantorel/gui/app/documents/saving.hpp"
#include "zantorel/gui/app/hosts/workspace.hpp"
#include "zantorel/gui/app/documents/file_dialogs.hpp"
#include "zantorel/gui/testing/fake_dialogs.hpp"

namespace zantorel::gui::app {
namespace {

using app::App;
using settings::Dialog;
using gui::testing::FakeDialogBackend;
using gui::testing::wait_until;
using testing::EditsTest;

enum class Doc { None, Plain, Locked };

// The qpdf-encrypted page, opened by its user password without the rights to change,
// annotate or assemble it. Made once.
const std::optional<base::SharedBytes>& locked_bytes() {
    static const std::optional<base::SharedBytes> bytes = [] {
        engine::testing::TempDir dir;
        return engine::testing::qpdf_encrypt(dir, engine::testing::simple_pdf(),
                                             "user owner 256 --modify=none --annotate=n --assemble=n");
    }();
    return bytes;
}

// An App with every dialog drawn, a fake file dialog and a document planted through the
// engine.
struct Planted {
    std::shared_ptr<FakeDialogBackend> backend = std::make_shared<FakeDialogBackend>();
    App app;

    explicit Planted(Doc doc, std::optional<std::string> path = std::nullopt) {
        app.file_dialogs = pickers::FileDialogs{backend};
        app.drawn_dialogs.set();
        if (doc == Doc::None) return;
        engine::OpenRequest request =
            doc == Doc::Plain
                ? engine::OpenRequest::file_bytes("plain.pdf", path, engine::testing::simple_pdf())
                : engine::OpenRequest::file_bytes("locked.pdf", path, *locked_bytes(), "user");
        auto prepared = engine::prepare_open(app.engine.open_context(), std::move(request));
        EXPECT_TRUE(prepared);
        if (prepared) {
            EXPECT_TRUE(add_document_tab(app, std::move(*prepared)));
        }
    }
    ~Planted() {
        // A dialog the command started is cancelled, so its thread ends.
        if (app.picker_results.dialog_open->load()) {
            backend->cancel();
            wait_until([&] { return app.picker_results.queue->size() == 1; });
            take_picker_results(app);
        }
    }
    canvas::DocumentTab& tab() { return app.tabs.at(*app.active_tab); }
};

// Everything a command may change that a user would notice, as one text.
std::string fingerprint(const App& app) {
    std::ostringstream out;
    const DockSettings& dock = app.dock.settings;
    out << app.toast.value_or("-") << '|' << (app.dialog ? settings::dialog_state_word(*app.dialog, app.dialog_state) : std::string("-"))
        << '|' << app.canvas_tool.word() << '|' << app.tool_page.value_or("-") << '|' << dock.docking_left_open
        << (dock.docking_right ? int(*dock.docking_right) : -1) << int(dock.workspace_mode) << dock.reveal_queue.size()
        << '|' << app.palette_open << app.full_screen << int(app.theme) << app.dark_applied << '|'
        << (app.active_tab ? int(*app.active_tab) : -1) << app.tabs.size() << app.combine.open
        << app.combine.active << '|' << app.picker_results.dialog_open->load() << app.recent.size()
        << app.saved_signature.has_value() << app.initials.has_value() << app.update.dialog_open << '|'
        << app.options.last_comment_tools[0].has_value() << app.options.last_comment_tools[1].has_value()
        << app.options.last_comment_tools[2].has_value() << app.prompt_open() << app.running_jobs.size()
        << app.comment_dialogs.address_searches.size() << app.accessibility_check.has_value()
        << (app.redaction && app.redaction->scan_run);
    out << '|' << (optimize_notice(app) ? optimize_notice(app)->text : "-");
    for (const canvas::DocumentTab& tab : app.tabs) {
        const engine::OpenDocument* doc = app.engine.document(tab.doc_id);
        out << '|' << int(tab.layout) << tab.continuous << tab.cover << int(tab.fit) << tab.scroll_target.has_value()
            << tab.find.has_value() << tab.organize << (doc ? doc->revision() : 0) << (doc ? doc->comments_hidden() : 0);
    }
    return out.str();
}

// Every catalogue id, in each of the three states: a refusal with the condition's text,
// or a branch that ran and changed something the user sees. None ends silently but for
// the commands whose own action leaves things as they are here: the layout that is
// already single, the theme that is already light, the panel layout that is already the
// default, the saved signature or initials that there are none of, tab cycling with
// one place or none, the page-number field that has no window to take the focus in, and
// a Help link whose address the edition does not have (no menu or palette offers it).
TEST(CommandRunner, EveryCatalogueIdHasABranchAndNoneEndsSilently) {
    ASSERT_TRUE(locked_bytes()) << "qpdf could not encrypt the test page";
    const std::set<std::string_view> own_no_ops{"view.layout.single", "view.theme.light", "ui.dock.reset",
                                                "sign.fill.signature.remove", "sign.fill.initials.remove",
                                                "view.next_tab", "view.previous_tab", "view.focus_page_input"};
    for (const engine::Command& command : engine::commands()) {
        EXPECT_TRUE(command_row(command.id)) << command.id;
        for (Doc doc : {Doc::None, Doc::Plain, Doc::Locked}) {
            Planted p(doc);
            const std::string before = fingerprint(p.app);
            const commands::CommandContext context = command_context(p.app);
            const bool available = commands::command_available(context, command);
            const std::string refusal = available ? "" : commands::refusal_message(context, command);
            const bool handled = p.app.run_command(command.id);
            finish_all_jobs(p.app);  // an edit that rereads the document shows once its job is taken
            const std::string where = std::string(command.id) + " with document " + std::to_string(int(doc));
            EXPECT_EQ(handled, available) << where;
            if (!available) {
                EXPECT_EQ(p.app.toast.value_or(""), refusal) << where;
                continue;
            }
            if (!own_no_ops.contains(command.id) && engine::offered_by_edition(command.id)) {
                EXPECT_NE(fingerprint(p.app), before) << where << " ended silently";
            }
        }
    }
}

// A page of blanks in Helvetica: "Name:" and "City:", each followed by underscores.
base::SharedBytes blanks_pdf() {
    const std::string text = "BT /F1 12 Tf 50 700 Td (Name: ____________) Tj ET\n"
                             "BT /F1 12 Tf 50 650 Td (City: ____________) Tj ET";
    return engine::testing::make_pdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
         "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
}

std::vector<std::string> field_names(const App& app, engine::DocId id) {
    std::vector<std::string> names;
    for (const engine::FormField& field : *app.engine.document(id)->form_fields()) names.push_back(field.name);
    return names;
}

// Detection runs on a job; the frame that takes its result adds the fields as one step.
TEST_F(EditsTest, DetectFormFieldsAddsWhatTheJobFoundInOneStep) {
    const engine::DocId id = open("blanks.pdf", blanks_pdf());
    ASSERT_TRUE(app.run_command("form.detect"));
    EXPECT_EQ(app.running_jobs.size(), 1u);
    EXPECT_TRUE(field_names(app, id).empty());
    finish_all_jobs(app);
    EXPECT_EQ(toast(), "Detected 2 form fields");
    EXPECT_EQ(field_names(app, id), (std::vector<std::string>{"Name", "City"}));
    EXPECT_EQ(app.engine.document(id)->last_undo_label(), std::optional<std::string_view>("Detect form fields"));
    ASSERT_TRUE(app.engine.undo(id));
    EXPECT_TRUE(field_names(app, id).empty());
    EXPECT_FALSE(app.engine.document(id)->last_undo_label());

    // A page of plain text has nothing to fill: the toast says so and nothing changes.
    const engine::DocId plain = open("plain.pdf", testing::text_pdf(1));
    const std::uint64_t revision = app.engine.document(plain)->revision();
    ASSERT_TRUE(app.run_command("form.detect"));
    finish_all_jobs(app);
    EXPECT_EQ(toast(), "No form fields were detected");
    EXPECT_EQ(app.engine.document(plain)->revision(), revision);
    EXPECT_FALSE(app.engine.document(plain)->last_undo_label());
}

// A result that comes back after its document changed is not applied.
TEST_F(EditsTest, DetectedFieldsAreRefusedForADocumentThatChangedMeanwhile) {
    const engine::DocId id = open("blanks.pdf", blanks_pdf());
    ASSERT_TRUE(app.run_command("form.detect"));
    app.jobs.wait_for_all();
    change(id);
    take_job_results(app);
    EXPECT_EQ(toast(), "the document changed while its form fields were detected");
    EXPECT_TRUE(field_names(app, id).empty());
}

// Two pages and a text field A on the first.
base::SharedBytes two_page_form() {
    return engine::testing::make_pdf(
        {"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R] >> >>",
         "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [5 0 R] >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Tabs /S >>",
         "<< /FT /Tx /T (A) /Type /Annot /Subtype /Widget /P 3 0 R /Rect [50 700 200 720] >>"});
}

std::vector<std::string> page_tabs(const App& app, engine::DocId id) {
    std::vector<std::string> tabs;
    for (const content::PageRef& page : content::list_pages(app.engine.document(id)->editor()->document)) {
        const cos::Object* entry = page.dict.get("Tabs");
        tabs.emplace_back(entry && entry->as_name() ? *entry->as_name() : "-");
    }
    return tabs;
}

// The tab order rows change the file: every page's Tabs, each row one undo step.
TEST_F(EditsTest, TabOrderRowsSetEveryPage) {
    const engine::DocId id = open("form.pdf", two_page_form());
    const struct {
        std::string_view command;
        std::string tabs;
    } rows[] = {{"form.tab_order.row", "R"}, {"form.tab_order.column", "C"}, {"form.tab_order.structure", "S"}};
    for (const auto& row : rows) {
        ASSERT_TRUE(app.run_command(row.command)) << row.command;
        finish_all_jobs(app);
        EXPECT_EQ(page_tabs(app, id), (std::vector<std::string>{row.tabs, row.tabs})) << row.command;
        EXPECT_EQ(app.engine.document(id)->last_undo_label(), std::optional<std::string_view>("Set tab order"));
    }
    ASSERT_TRUE(app.engine.undo(id));
    EXPECT_EQ(page_tabs(app, id), (std::vector<std::string>{"C", "C"}));
}

// One row per command: every catalogue id has exactly one, and no row stands for an id
// outside the catalogue.
TEST(CommandTable, OneRowPerCatalogueCommand) {
    std::map<std::string_view, int> rows;
    for (const CommandRow& row : command_rows()) ++rows[row.id];
    for (const auto& [id, count] : rows) {
        EXPECT_EQ(count, 1) << id;
        EXPECT_TRUE(engine::find_command(id)) << id;
    }
    EXPECT_EQ(rows.size(), engine::commands().size());
}

// The tool catalogue says what this build does: every entry marked ready names a command
// whose row runs it, and an entry marked planned (or waiting for an AI provider) names
// none that answers.
TEST(CommandTable, TheToolCatalogueMarksReadyExactlyTheEntriesThatAnswer) {
    std::size_t ready = 0;
    for (const engine::ToolPage& page : engine::tool_pages())
        for (const engine::ToolSection& section : page.sections)
            for (const engine::ToolItem& item : section.items) {
                const bool answers = engine::find_command(item.command) && command_row(item.command);
                EXPECT_EQ(answers, item.status.is_ready())
                    << page.id << ": \"" << item.label << "\" (" << item.command << ")";
                ready += item.status.is_ready();
            }
    EXPECT_GT(ready, 0u);
}

// What chosen ids do: the effect, the exact refusal, or "not available yet".
TEST(CommandRunner, OutcomesByDocument) {
    ASSERT_TRUE(locked_bytes());
    using Check = std::function<void(Planted&, const std::string& where)>;
    const auto toast = [](std::string text) {
        return Check([text](Planted& p, const std::string& where) { EXPECT_EQ(p.app.toast.value_or(""), text) << where; });
    };
    const auto dialog = [](Dialog d, settings::DialogPage sub = {}) {
        return Check([d, sub](Planted& p, const std::string& where) {
            EXPECT_EQ(p.app.dialog, d) << where;
            EXPECT_EQ(p.app.dialog_state, sub) << where;
        });
    };
    // Edits reach the edit runner, which applies them to the document as one step.
    const auto edit_asked = [](engine::Edit edit) {
        return Check([label = edit.label().text](Planted& p, const std::string& where) {
            EXPECT_EQ(p.app.toast.value_or(""), "") << where;
            const engine::OpenDocument* doc = p.app.engine.document(p.tab().doc_id);
            ASSERT_TRUE(doc) << where;
            EXPECT_EQ(doc->last_undo_label(), std::optional<std::string_view>(label)) << where;
        });
    };
    const struct {
        std::string_view id;
        Doc doc;
        Check check;
    } rows[] = {
        {"file.open_recent", Doc::None, toast("No recent files")},
        {"file.clear_recent", Doc::None, toast("No recent files")},
        {"file.save", Doc::None, toast("Open a document first")},
        {"edit.undo", Doc::None, toast("Nothing to undo")},
        {"edit.undo", Doc::Plain, toast("Nothing to undo")},
        {"page.rotate", Doc::Locked, toast("The document's security settings don't allow this change")},
        {"comment.flatten", Doc::Plain, toast("This document has no comments to flatten")},
        {"comment.flatten", Doc::Locked, toast("This document has no comments to flatten")},
        {"protect.remove", Doc::Plain, toast("This document isn't password-protected")},
        {"view.layout.cover", Doc::Plain, toast("Switch to two-page view first to show the cover page")},
        {"redact.apply", Doc::Plain, toast("There are no redaction marks (mark text, areas or pages first)")},
        {"page.insert", Doc::Plain,
         [](Planted& p, const std::string& where) {
             ASSERT_TRUE(p.backend->wait_for_calls(1)) << where;
             EXPECT_EQ(p.backend->calls().at(0).kind, pickers::DialogKind::OpenFiles) << where;
         }},
        {"file.close", Doc::Plain,
         [](Planted& p, const std::string& where) { EXPECT_TRUE(p.app.tabs.empty()) << where; }},
        {"page.copy", Doc::Plain,
         [](Planted& p, const std::string& where) {
             ASSERT_TRUE(p.app.page_clipboard) << where;
             EXPECT_EQ(p.app.page_clipboard->pages, std::vector<std::uint64_t>{0}) << where;
         }},
        {"help.check_updates", Doc::None, toast("This edition has no update service.")},
        {"measure.distance", Doc::Plain,
         [](Planted& p, const std::string& where) {
             EXPECT_EQ(p.app.tool_page, std::optional<std::string>("measure")) << where;
             EXPECT_EQ(p.app.canvas_tool.kind, CanvasTool::Kind::Measure) << where;
             EXPECT_EQ(p.app.canvas_tool.measure, MeasureKind::Distance) << where;
         }},
        {"measure.snap", Doc::Plain,
         [](Planted& p, const std::string& where) {
             EXPECT_EQ(p.app.tool_page, std::optional<std::string>("measure")) << where;
             EXPECT_EQ(p.app.canvas_tool.kind, CanvasTool::Kind::Select) << where;
         }},
        {"print.dialog", Doc::Plain, dialog(Dialog::Print)},
        {"file.properties", Doc::Plain, dialog(Dialog::Properties, settings::PropertiesPage::Description)},
        {"protect.properties", Doc::Plain, dialog(Dialog::Properties, settings::PropertiesPage::Security)},
        {"a11y.reading_options", Doc::Plain, dialog(Dialog::Properties, settings::PropertiesPage::Advanced)},
        {"edit.watermark.update", Doc::Plain, toast("This document has no watermark to change")},
        {"edit.watermark", Doc::Plain, dialog(Dialog::Marks, settings::MarksKind::Watermark)},
        {"export.text", Doc::Plain, dialog(Dialog::Export, settings::ExportKind::Text)},
        {"help.about", Doc::None, dialog(Dialog::About)},
        {"page.rotate", Doc::Plain, edit_asked(engine::edits::RotatePages{{0}, 90})},
        {"page.insert_blank", Doc::Plain, edit_asked(engine::edits::InsertBlankPage{})},
        {"comment.hide_all", Doc::Plain,
         [](Planted& p, const std::string& where) {
             const engine::OpenDocument* doc = p.app.engine.document(p.tab().doc_id);
             ASSERT_NE(doc, nullptr);
             EXPECT_TRUE(doc->comments_hidden()) << where;
         }},
        {"page.crop", Doc::Plain, toast("Drag a rectangle on a page to crop it; double-click a page for Set Page Boxes")},
        {"form.add.combo", Doc::Plain, toast("Click on the page to add a drop-down list, or drag to set its size")},
        {"sign.digital", Doc::Plain, toast("Drag to draw the area where the signature should appear.")},
        {"view.theme.dark", Doc::None,
         [](Planted& p, const std::string& where) { EXPECT_EQ(p.app.theme, ThemePreference::Dark) << where; }},
        {"view.read_mode", Doc::Plain,
         [](Planted& p, const std::string& where) { EXPECT_EQ(p.app.dock.settings.workspace_mode, Mode::Read) << where; }},
        {"page.combine", Doc::Plain,
         [](Planted& p, const std::string& where) {
             EXPECT_FALSE(p.app.active_tab) << where;
             EXPECT_TRUE(p.app.combine.open && p.app.combine.active) << where;
         }},
        {"create.blank", Doc::None,
         [](Planted& p, const std::string& where) {
             ASSERT_TRUE(p.app.active_tab) << where << ": " << p.app.toast.value_or("");
             const engine::OpenDocument* doc = p.app.engine.document(p.tab().doc_id);
             ASSERT_NE(doc, nullptr);
             EXPECT_EQ(doc->name(), "Untitled.pdf");
             ASSERT_EQ(doc->summary().page_count(), 1u);
             EXPECT_EQ(doc->summary().pages[0].width, 612);
             EXPECT_EQ(doc->summary().pages[0].height, 792);
         }},
        {"file.save", Doc::Plain,
         [](Planted& p, const std::string& where) {
             // Never saved: the save dialog proposes the name with ".pdf".
             ASSERT_TRUE(p.backend->wait_for_calls(1)) << where;
             const auto call = p.backend->calls().at(0);
             EXPECT_EQ(call.kind, pickers::DialogKind::SaveFile);
             EXPECT_EQ(call.description.file_name, "plain.pdf");
             ASSERT_EQ(call.description.filters.size(), 1u);
             EXPECT_EQ(call.description.filters[0].name, "PDF");
         }},
    };
    for (const auto& row : rows) {
        Planted p(row.doc);
        p.app.run_command(row.id);
        finish_all_jobs(p.app);  // an edit that rereads the document is in once its job is taken
        row.check(p, std::string(row.id) + " with document " + std::to_string(int(row.doc)));
    }
}

TEST(CommandRunner, UnknownIdsAndPrefixesReturnFalseAndShowNothing) {
    Planted p(Doc::None);
    for (std::string_view id : {"file", "view.theme.", "FILE.OPEN", "", "file.open "}) {
        EXPECT_FALSE(p.app.run_command(id)) << id;
        EXPECT_FALSE(p.app.toast) << id;
    }
}

// A runner whose command throws what `fail` throws.
struct ThrowingRunner final : CommandRunner {
    void (*fail)();
    explicit ThrowingRunner(void (*f)()) : fail(f) {}
    bool run(App&, std::string_view) override {
        fail();
        return false;
    }
};

TEST(CommandRunner, AnInternalFailureBecomesTheToastAndCountsAsHandled) {
    Planted p(Doc::None);
    p.app.update_check = [] () -> updates::CheckResult { return updates::AvailableRelease{}; };
    p.app.command_runner = std::make_unique<ThrowingRunner>([] { throw std::runtime_error("boom"); });
    EXPECT_TRUE(p.app.run_command("file.open"));
    EXPECT_EQ(p.app.toast, "That didn't work: an internal error stopped it (boom). Your documents are unchanged.");
    p.app.command_runner = std::make_unique<ThrowingRunner>([] { throw 7; });
    EXPECT_TRUE(p.app.run_command("file.open"));
    EXPECT_EQ(p.app.toast, "That didn't work: an internal error stopped it (unknown error). Your documents are unchanged.");
}

// The Combine view's own history (not built yet) decides Undo while the view is shown:
// it is empty, and the row's availability agrees with the runner's refusal.
TEST(CommandRunner, TheRowsAvailabilityAgreesWithTheRunnerAndKnowsTheCombineHistory) {
    Planted p(Doc::None);
    const engine::Command& undo = *engine::find_command("edit.undo");
    p.app.combine.open = p.app.combine.active = true;
    EXPECT_FALSE(command_available(p.app, undo));
    EXPECT_FALSE(p.app.run_command("edit.undo"));
    EXPECT_EQ(p.app.toast, "Nothing to undo");
    p.app.combine.active = false;  // Combine open but not shown: the engine decides
    EXPECT_FALSE(command_available(p.app, undo));
}

// Save As opens in the folder of the document's file; a never-saved one leaves the
// folder to the system.
TEST(CommandRunner, SaveAsOpensInTheDocumentsFolder) {
    Planted p(Doc::Plain, "/srv/papers/./drafts/../plain.pdf");
    p.app.run_command("file.save_as");
    ASSERT_TRUE(p.backend->wait_for_calls(1));
    EXPECT_EQ(p.backend->calls().at(0).description.start_folder, std::filesystem::path("/srv/papers"));
    p.backend->cancel();
    Planted never(Doc::Plain);
    never.app.run_command("file.save_as");
    ASSERT_TRUE(never.backend->wait_for_calls(1));
    EXPECT_FALSE(never.backend->calls().at(0).description.start_folder);
    never.backend->cancel();
}

TEST(CommandRunner, ADialogNobodyDrawsIsNeverOpened) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"file.properties", "Document properties is not available yet"},
        {"page.extract", "Extract pages is not available yet"},
        {"page.split", "Split document is not available yet"},
        {"page.replace", "Replace pages is not available yet"},
        {"help.shortcuts", "Keyboard shortcuts is not available yet"},
        {"app.preferences", "Preferences is not available yet"},
    };
    for (const auto& [id, toast] : cases) {
        Planted p(Doc::Plain);
        p.app.drawn_dialogs.reset();
        EXPECT_TRUE(p.app.run_command(id)) << id;
        EXPECT_FALSE(p.app.dialog) << id;
        EXPECT_EQ(p.app.toast, toast) << id;
    }
    // The same dialogs reached without the command: the page action and the tab strip's "?".
    Planted p(Doc::Plain);
    p.app.drawn_dialogs.reset();
    run_page_action(p.app, edits::PageAction{edits::PageActionCode::Split});
    EXPECT_FALSE(p.app.dialog);
    EXPECT_EQ(p.app.toast, "Split document is not available yet");
    run_page_action(p.app, edits::PageAction{edits::PageActionCode::Extract});
    EXPECT_FALSE(p.app.dialog);
    EXPECT_EQ(p.app.toast, "Extract pages is not available yet");
    apply_chrome_actions(p.app, std::vector<chrome::ChromeAction>{chrome::ShowDialog{settings::Dialog::Shortcuts}});
    EXPECT_FALSE(p.app.dialog);
    EXPECT_EQ(p.app.toast, "Keyboard shortcuts is not available yet");
}

TEST(CommandRunner, PageCommandsRunWithTheSelectedPages) {
    Planted p(Doc::Plain);
    const std::size_t selected[] = {2, 0};
    p.tab().select_pages(selected);
    EXPECT_TRUE(p.app.run_command("page.copy"));
    ASSERT_TRUE(p.app.page_clipboard);
    EXPECT_EQ(p.app.page_clipboard->pages, (std::vector<std::uint64_t>{0, 2}));
}

TEST(CommandRunner, RotateTurnsExactlyTheSelectedPagesInOneEdit) {
    Planted p(Doc::Plain);
    const engine::DocId id = p.tab().doc_id;
    const auto pages = [&] { return p.app.engine.document(id)->summary().pages; };
    std::vector<std::int32_t> before;
    for (const auto& page : pages()) before.push_back(page.rotation);
    const std::size_t selected[] = {2, 0};
    p.tab().select_pages(selected);
    p.app.run_command("page.rotate");
    EXPECT_FALSE(p.app.toast) << p.app.toast.value_or("");
    ASSERT_EQ(pages().size(), 3u);
    EXPECT_EQ(pages()[0].rotation, (before[0] + 90) % 360);
    EXPECT_EQ(pages()[1].rotation, before[1]);
    EXPECT_EQ(pages()[2].rotation, (before[2] + 90) % 360);

    // Inserting a blank page goes after the highest selected page, with its size (the
    // third page is 595 by 842 turned, so its box stays 595 by 842).
    p.app.run_command("page.insert_blank");
    finish_all_jobs(p.app);
    ASSERT_EQ(pages().size(), 4u);
    EXPECT_EQ(pages()[3].width, 595);
    EXPECT_EQ(pages()[3].height, 842);
}

TEST(CommandRunner, ViewCommandsChangeTheTabAsAUserExpects) {
    Planted p(Doc::Plain);
    canvas::DocumentTab& tab = p.tab();
    p.app.run_command("view.layout.single");  // already single: the view does not move
    EXPECT_FALSE(tab.scroll_target);
    p.app.run_command("view.layout.two_up");
    EXPECT_EQ(tab.layout, canvas::PageLayout::TwoUp);
    EXPECT_TRUE(tab.scroll_target);
    p.app.run_command("view.fit_one_page");
    EXPECT_EQ(tab.layout, canvas::PageLayout::Single);
    EXPECT_FALSE(tab.continuous);
    EXPECT_EQ(tab.fit, canvas::FitMode::Page);
    p.app.run_command("view.theme");
    EXPECT_EQ(p.app.theme, ThemePreference::Dark);
    p.app.run_command("view.theme");
    EXPECT_EQ(p.app.theme, ThemePreference::Light);
    p.app.run_command("view.read_mode");
    p.app.run_command("view.read_mode");
    EXPECT_EQ(p.app.dock.settings.workspace_mode, Mode::All);
}

TEST(CommandRunner, CommentToolsRememberTheGroupAndRespectAClosedCommentsPanel) {
    Planted p(Doc::Plain);
    p.app.dock.settings.docking_right.reset();
    p.app.dock.settings.comments_panel_closed = true;
    p.app.run_command("comment.ink");
    EXPECT_EQ(p.app.canvas_tool.kind, app::CanvasTool::Kind::Comment);
    EXPECT_EQ(p.app.canvas_tool.comment, app::CommentTool::Ink);
    EXPECT_EQ(p.app.options.last_comment_tools[2], app::CommentTool::Ink);
    EXPECT_FALSE(p.app.dock.settings.docking_right);
    p.app.dock.settings.comments_panel_closed = false;
    p.app.run_command("comment.note");
    EXPECT_EQ(p.app.dock.settings.docking_right, RightPanel::Comments);
}

TEST(CycleTab, WalksTheTabsAndTheCombineView) {
    const struct {
        std::size_t tabs;
        bool combine;
        std::optional<std::size_t> active;
        bool forward;
        std::optional<std::size_t> want;  // the tab to activate; none: Home or the Combine view
        bool want_combine;                // the Combine view is shown
    } rows[] = {
        {3, true, 2, true, std::nullopt, true},   // from the third tab to Combine
        {3, true, std::nullopt, true, 0, false},  // from Combine (showing) to the first tab
        {3, true, 0, false, std::nullopt, true},  // back from the first tab to Combine
        {3, false, std::nullopt, true, 0, false}, // Home: forward to the first tab
        {3, false, std::nullopt, false, 2, false},// Home: backward to the last place
        {0, false, std::nullopt, true, std::nullopt, false},  // no place: nothing happens
    };
    for (const auto& row : rows) {
        Planted p(Doc::None);
        for (std::size_t i = 0; i < row.tabs; ++i) {
            auto prepared = engine::prepare_open(p.app.engine.open_context(),
                                                 engine::OpenRequest::memory("t.pdf", engine::testing::simple_pdf()));
            ASSERT_TRUE(add_document_tab(p.app, std::move(*prepared)));
        }
        p.app.active_tab = row.active;
        p.app.combine.open = row.combine;
        p.app.combine.active = row.combine;
        cycle_tab(p.app, row.forward);
        EXPECT_EQ(p.app.active_tab, row.want);
        if (!row.want) {
            EXPECT_EQ(p.app.combine.open && p.app.combine.active, row.want_combine);
        }
    }
}

TEST(Clipboard, TextCountsUnlessItIsOnlyWhiteSpaceAndImagesAreUnreadableNotAbsent) {
    const auto reader = [](std::optional<std::string> text) {
        ClipboardReader r;
        r.text = [text] { return text; };
        return r;
    };
    auto found = read_clipboard_for_pdf(reader(" \t\u00A0\u3000\n"));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(found.content));
    EXPECT_TRUE(found.images_unreadable);
    found = read_clipboard_for_pdf(reader("  note \n"));
    ASSERT_TRUE(std::holds_alternative<std::string>(found.content));
    EXPECT_EQ(std::get<std::string>(found.content), "  note \n");  // untrimmed

    ClipboardReader with_image = reader("text");
    with_image.image = [] { return std::optional<ClipboardImage>(ClipboardImage{2, 1, std::vector<std::uint8_t>(8)}); };
    found = read_clipboard_for_pdf(with_image);
    EXPECT_TRUE(std::holds_alternative<ClipboardImage>(found.content));
    EXPECT_FALSE(found.images_unreadable);
}

base::SharedBytes bytes_of(std::string_view text) {
    return base::SharedBytes::copy_of(base::ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

TEST(OpenImmediately, PdfsAndUnknownSourcesGoToTheOpenWorker) {
    Planted p(Doc::None);
    EXPECT_FALSE(open_immediately(p.app, "a.pdf", engine::testing::simple_pdf()));
    EXPECT_FALSE(open_immediately(p.app, "notes.bin", bytes_of("hello")));
    EXPECT_TRUE(p.app.tabs.empty());
    EXPECT_EQ(converted_document_name("scan.2024.png"), "scan.2024.pdf");
    EXPECT_EQ(converted_document_name("README"), "README.pdf");
}

TEST(OpenImmediately, ImagesAndTextOpenAsNewDocuments) {
    struct Row {
        std::string name;
        std::string bytes;
        std::string opened_as;
        double width, height;  // of the first page, in points
    };
    for (const Row& row : std::vector<Row>{
             {"notes.txt", "hello\nworld\n", "notes.pdf", 612, 792},
             {"scan.2024.bmp", "", "scan.2024.pdf", 144, 1},
         }) {
        Planted p(Doc::None);
        const base::SharedBytes bytes = row.bytes.empty() ? testing::grey_bmp(144, 1) : bytes_of(row.bytes);
        auto opened = open_immediately(p.app, row.name, bytes);
        ASSERT_TRUE(opened) << row.name;
        ASSERT_TRUE(*opened) << row.name << ": " << opened->error();
        ASSERT_TRUE(p.app.active_tab) << row.name;
        const engine::OpenDocument* doc = p.app.engine.document(p.tab().doc_id);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->name(), row.opened_as);
        ASSERT_EQ(doc->summary().page_count(), 1u) << row.name;
        EXPECT_NEAR(doc->summary().pages[0].width, row.width, 0.01) << row.name;
        EXPECT_NEAR(doc->summary().pages[0].height, row.height, 0.01) << row.name;
    }
}

TEST(OpenImmediately, AFileThatCannotBeConvertedOpensNothing) {
    Planted p(Doc::None);
    const base::SharedBytes bmp = testing::grey_bmp(4, 1);
    const std::string_view cut = base::as_chars(bmp.view()).substr(0, 30);
    auto opened = open_immediately(p.app, "cut.bmp", bytes_of(cut));
    ASSERT_TRUE(opened);
    ASSERT_FALSE(*opened);
    EXPECT_TRUE(opened->error().starts_with("cut.bmp: ")) << opened->error();
    EXPECT_TRUE(p.app.tabs.empty());
}

TEST(BlankDocument, IsAValidOnePageLetterPdf) {
    engine::testing::TempDir dir;
    if (!engine::testing::have_tool("qpdf")) GTEST_SKIP() << "qpdf is missing";
    engine::Engine engine;
    const auto bytes = blank_document_bytes(engine);
    ASSERT_TRUE(bytes) << bytes.error();
    const auto check = engine::testing::qpdf_check(dir, *bytes);
    EXPECT_EQ(check.status, 0) << check.output;
    ASSERT_TRUE(engine::testing::have_tool("pdfinfo"));
    const auto info = engine::testing::pdfinfo(dir, *bytes);
    EXPECT_NE(info.output.find("Pages:           1"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("612 x 792 pts (letter)"), std::string::npos) << info.output;
}

TEST(UpdateCheck, RunsOneCheckAtATimeAndItsWorkerCatchesEverything) {
    Planted p(Doc::None);
    std::atomic<int> started = 0;
    p.app.update_check = [&]() -> updates::CheckResult {
        ++started;
        throw std::runtime_error("network down");
    };
    p.app.run_command("help.check_updates");
    p.app.run_command("help.check_updates");  // the second only shows the dialog
    EXPECT_TRUE(p.app.update.dialog_open);
    auto* checking = std::get_if<updates::Checking>(&p.app.update.check);
    ASSERT_TRUE(checking);
    std::optional<updates::CheckResult> got;
    ASSERT_TRUE(wait_until([&] {
        auto received = checking->channel.try_receive();
        if (auto* value = std::get_if<2>(&received)) got = std::move(*value);
        return got.has_value();
    }));
    EXPECT_EQ(started.load(), 1);
    ASSERT_FALSE(*got);
    EXPECT_EQ(got->error(), "network down");
}

TEST(SaveTab, GoesStraightToTheFileOrThroughTheDialog) {
    struct Row {
        std::optional<std::string> path;
        bool always_ask;
        bool dialog;
    };
    const std::string report =
        (std::filesystem::temp_directory_path() / ("zt-save-tab-" + std::to_string(::getpid()) + ".pdf")).string();
    const Row rows[] = {
        {report, false, false},
        {report, true, true},
        {std::nullopt, false, true},
        {"C:\\Users\\u\\AppData\\Local\\Microsoft\\Windows\\INetCache\\Content.Outlook\\X1\\a.pdf", false, true},
    };
    for (const auto& row : rows) {
        Planted p(Doc::Plain, row.path);
        std::filesystem::remove(report);
        const bool saved = save_tab(p.app, 0, row.always_ask);
        finish_all_jobs(p.app);
        EXPECT_EQ(saved, !row.dialog) << row.path.value_or("(none)");
        EXPECT_EQ(p.app.picker_results.dialog_open->load(), row.dialog) << row.path.value_or("(none)");
        if (!row.dialog) {
            EXPECT_TRUE(std::filesystem::exists(report)) << "saved to its own file";
        }
        std::filesystem::remove(report);
    }

    // A second file dialog is refused with the toast, and nothing is saved.
    Planted p(Doc::Plain);
    ASSERT_FALSE(save_tab(p.app, 0, true));
    ASSERT_FALSE(save_tab(p.app, 0, true));
    EXPECT_EQ(p.app.toast, "Another file dialog is still open. Finish with it first.");
}

TEST(SaveTab, AChosenPathIsSavedThroughTheSaveHook) {
    Planted p(Doc::Plain);
    const std::string chosen =
        (std::filesystem::temp_directory_path() / ("zt-chosen-" + std::to_string(::getpid()) + ".pdf")).string();
    ASSERT_FALSE(save_tab(p.app, 0, false));
    ASSERT_TRUE(p.backend->wait_for_calls(1));
    p.backend->answer_paths({chosen});
    ASSERT_TRUE(wait_until([&] { return p.app.picker_results.queue->size() == 1; }));
    take_picker_results(p.app);
    finish_all_jobs(p.app);
    EXPECT_EQ(p.app.engine.document(p.tab().doc_id)->path(), chosen);
    EXPECT_TRUE(std::filesystem::exists(chosen));
    std::filesystem::remove(chosen);
}

TEST(Workspace, ReadModePutsThePanelAsideAndBringsItBack) {
    Planted p(Doc::Plain);
    DockSettings& dock = p.app.dock.settings;
    set_side_panel(p.app, RightPanel::Bookmarks);
    set_mode(p.app, Mode::Read, false);
    EXPECT_FALSE(dock.docking_right);
    dock.reveal_queue.clear();
    set_mode(p.app, Mode::All, false);
    EXPECT_EQ(dock.docking_right, RightPanel::Bookmarks);
    EXPECT_EQ(dock.reveal_queue, (std::vector<Panel>{Panel::Inspector}));

    // A panel chosen while reading wins over the one put aside.
    set_mode(p.app, Mode::Read, false);
    set_side_panel(p.app, RightPanel::Pages);
    set_mode(p.app, Mode::Edit, true);
    EXPECT_EQ(dock.docking_right, RightPanel::Pages);
    EXPECT_EQ(p.app.tool_page, "edit");

    set_side_panel(p.app, std::nullopt);
    EXPECT_TRUE(dock.right_panel_closed);
    set_side_panel(p.app, RightPanel::Comments);
    set_side_panel(p.app, std::nullopt);
    EXPECT_TRUE(dock.comments_panel_closed);
}

TEST(Workspace, ACatalogueCommandFromHomeAsksForTheFileFirst) {
    Planted p(Doc::None);
    run_tool(p.app, "page.rotate");
    ASSERT_TRUE(p.backend->wait_for_calls(1));
    const auto call = p.backend->calls().at(0);
    EXPECT_EQ(call.kind, pickers::DialogKind::OpenFile);
    EXPECT_EQ(call.description.title, "Rotate pages clockwise\u2026");
    EXPECT_FALSE(p.app.toast);
    // The chosen file opens and the tool runs on it.
    const std::filesystem::path file = std::filesystem::path(::testing::TempDir()) / "zt_tool_from_home.pdf";
    const base::SharedBytes pdf = engine::testing::simple_pdf();
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(pdf.view().data()), pdf.size());
    p.backend->answer_paths({file});
    ASSERT_TRUE(wait_until([&] { return p.app.picker_results.queue->size() == 1; }));
    take_picker_results(p.app);
    ASSERT_EQ(p.app.tabs.size(), 1u) << p.app.toast.value_or("");
    EXPECT_TRUE(p.app.engine.document(p.tab().doc_id)->modified());
    std::filesystem::remove(file);

    // With a document shown the command runs at once.
    Planted q(Doc::Plain);
    run_tool(q.app, "page.rotate");
    EXPECT_FALSE(q.app.picker_results.dialog_open->load());
    EXPECT_TRUE(q.app.engine.document(q.tab().doc_id)->modified());
}

TEST(CommandRunner, ARestrictedDocumentAsksForItsPermissionsPasswordAndRunsTheCommandAgain) {
    ASSERT_TRUE(locked_bytes());
    Planted p(Doc::Locked);
    std::vector<std::optional<std::string>> asked;
    auto& unlock = p.app.prompt_cards.prompts.unlock;
    for (const char* command : {"protect.remove", "protect.unlock"}) {
        p.app.run_command(command);
        ASSERT_TRUE(unlock) << command;
        asked.push_back(unlock->waiting_command);
        unlock.reset();
    }
    EXPECT_EQ(asked, (std::vector<std::optional<std::string>>{"protect.remove", std::nullopt}));
    EXPECT_FALSE(p.app.toast);
}

TEST(Workspace, ReadingColoursReachEveryDocument) {
    Planted p(Doc::Plain);
    p.tab().page_errors[0] = "stale";
    render::ReadingColors colors;
    colors.params = render::ReadingParams{{255, 255, 255}, {0, 0, 0}, false, true};
    set_reading_colors(p.app, colors);
    EXPECT_EQ(p.app.reading_colors, colors);
    EXPECT_TRUE(p.tab().page_errors.empty());  // the pages are drawn again
    p.tab().page_errors[0] = "stale";
    set_reading_colors(p.app, colors);  // nothing changes: the images stay
    EXPECT_FALSE(p.tab().page_errors.empty());
}

TEST(Workspace, RunToolGivesTheStatusOfIdsThatAreNoCommands) {
    Planted p(Doc::None);
    run_tool(p.app, "no.such.tool");
    EXPECT_EQ(p.app.toast, "`no.such.tool` is not available yet");
    // A tool item chosen in the palette that is no command says so instead of nothing.
    const chrome::ChromeAction chosen[] = {chrome::RunCommand{"no.such.tool"}};
    p.app.toast.reset();
    apply_chrome_actions(p.app, chosen);
    EXPECT_EQ(p.app.toast, "`no.such.tool` is not available yet");
    const std::string bates[] = {"", "<<Bates Number#6#1##>>"};
    EXPECT_FALSE(has_no_bates_token(bates));
    EXPECT_TRUE(has_no_bates_token(std::span<const std::string>(bates, 1)));
}

}  // namespace
}  // namespace zantorel::gui::app

namespace zantorel::gui::app {
namespace {

TEST(PinnedFolders, PinnedOnceAtMostEightAndOnlyAbsolutePaths) {
    Planted p(Doc::None);
    struct Row {
        std::string path;
        bool pinned;
        std::string toast;
    };
    const std::vector<Row> rows{
        {"  /home/ann/Scans/  ", true, "Pinned Scans to Home"},
        {"/home/ann/Scans", true, "Scans is already pinned to Home"},
        {"/home/ann/scans", true, "Pinned scans to Home"},
        {"/", true, "Pinned / to Home"},
        {"Scans", false, "Choose a folder on this computer to pin"},
        {"   ", false, "Choose a folder on this computer to pin"},
        {std::string("/tmp/a\0b", 8), false, "Choose a folder on this computer to pin"},
        {"/" + std::string(4095, 'x'), true, "Pinned " + std::string(4095, 'x') + " to Home"},
        {"/" + std::string(4096, 'x'), false, "Choose a folder on this computer to pin"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(pin_folder(p.app, row.path), row.pinned) << row.toast;
        EXPECT_EQ(p.app.toast, row.toast);
    }
    EXPECT_EQ(p.app.pinned_folders.folders,
              (std::vector<std::string>{"/home/ann/Scans", "/home/ann/scans", "/", "/" + std::string(4095, 'x')}));
    for (int i = 0; p.app.pinned_folders.folders.size() < 8; ++i) EXPECT_TRUE(pin_folder(p.app, "/f" + std::to_string(i)));
    EXPECT_FALSE(pin_folder(p.app, "/ninth"));
    EXPECT_EQ(p.app.toast, "You can pin up to 8 folders. Unpin one first.");
    EXPECT_EQ(p.app.pinned_folders.folders.size(), 8u);
    EXPECT_TRUE(pin_folder(p.app, "/home/ann/Scans")) << "an eighth folder already pinned is no ninth";
}

TEST(PinnedFolders, TheFolderDialogPinsTheChosenFolder) {
    Planted p(Doc::None);
    choose_folder_to_pin(p.app);
    ASSERT_TRUE(p.backend->wait_for_calls(1));
    const auto call = p.backend->calls().at(0);
    EXPECT_EQ(call.kind, pickers::DialogKind::PickFolder);
    EXPECT_EQ(call.description.title, "Pin a folder to Home");
    p.backend->answer_paths({"/srv/scanner/inbox/", "/srv/other"});
    ASSERT_TRUE(wait_until([&] { return p.app.picker_results.queue->size() == 1; }));
    take_picker_results(p.app);
    EXPECT_EQ(p.app.pinned_folders.folders, std::vector<std::string>{"/srv/scanner/inbox"});
    EXPECT_EQ(p.app.toast, "Pinned inbox to Home");
}

TEST(Bookmarks, AddPutsUntitledLastAtTheCurrentPageAndShowsThePanel) {
    Planted p(Doc::Plain);
    // Each bookmark reads the document again on a job; the next waits for it.
    add_bookmark(p.app);
    finish_all_jobs(p.app);
    add_bookmark(p.app);
    finish_all_jobs(p.app);
    const engine::OpenDocument* doc = p.app.engine.document(p.tab().doc_id);
    ASSERT_EQ(doc->summary().outline.size(), 2u);
    for (const engine::OutlineRecord& bookmark : doc->summary().outline) {
        EXPECT_EQ(bookmark.title, "Untitled");
        EXPECT_EQ(bookmark.page, 0u);
    }
    EXPECT_EQ(p.app.dock.settings.docking_right, RightPanel::Bookmarks);
    EXPECT_EQ(p.app.dock.settings.reveal_queue.back(), Panel::Inspector);
    EXPECT_FALSE(p.app.toast);

    // A document that may not be changed refuses with the engine's reason.
    Planted locked(Doc::Locked);
    add_bookmark(locked.app);
    finish_all_jobs(locked.app);
    EXPECT_TRUE(locked.app.toast && locked.app.toast->starts_with("Add bookmark failed: ")) << *locked.app.toast;
    EXPECT_TRUE(locked.app.engine.document(locked.tab().doc_id)->summary().outline.empty());

    // Without a document tab nothing happens.
    Planted none(Doc::None);
    add_bookmark(none.app);
    bookmarks_from_structure(none.app);
    EXPECT_FALSE(none.app.toast);
    EXPECT_FALSE(none.app.dock.settings.docking_right);
}

// The engine does not make bookmarks from the structure yet: it says so, and the
// document stays as it was; the panel is shown all the same.
TEST(Bookmarks, FromStructureShowsThePanelAndAsksTheEngine) {
    Planted p(Doc::Plain);
    const std::uint64_t before = p.app.engine.document(p.tab().doc_id)->revision();
    bookmarks_from_structure(p.app);
    EXPECT_EQ(p.app.dock.settings.docking_right, RightPanel::Bookmarks);
    finish_all_jobs(p.app);  // the engine answers once the edit's job is taken
    // A plain document has no tag tree: the engine says so, and nothing changes.
    ASSERT_TRUE(p.app.toast);
    EXPECT_TRUE(p.app.toast->ends_with("this document has no tagged headings to make bookmarks from")) << *p.app.toast;
    EXPECT_EQ(p.app.engine.document(p.tab().doc_id)->revision(), before);
}

}  // namespace
}  // namespace zantorel::gui::app

// The comment, link and stamp dialogs as the App opens and confirms them, on real
// documents: the edits they apply, their undo labels and toasts, and the custom stamp's
// record and tool.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "edits_fixture.hpp"
#include "zantorel/gui/app/control/canvas_state.hpp"
#include "zantorel/gui/app/hosts/comment_panels.hpp"
#include "zantorel/gui/app/edits/edit_runner.hpp"
#include "zantorel/gui/app/hosts/inspector_host.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"

namespace zantorel::gui::app {
namespace {

struct CommentPanels : testing::EditsTest {
    engine::DocId id;
    void SetUp() override { id = open("doc.pdf", testing::text_pdf(2)); }
    const engine::OpenDocument& doc() { return *app.engine.document(id); }
    void settle() {
        app.jobs.wait_for_all();
        take_job_results(app);
    }
    // Frames until the search for web addresses has been taken.
    void wait_for_address_search() {
        for (int i = 0; i < 1000 && !app.comment_dialogs.address_searches.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            take_comment_panel_requests(app);
        }
        ASSERT_TRUE(app.comment_dialogs.address_searches.empty());
        settle();
    }
    // The frame's OK of the open dialog.
    void press_ok() {
        app.comment_dialogs.frame = CommentDialogFrame{*app.dialog, true, true};
        apply_comment_dialog_frame(app);
        settle();
    }
};

TEST_F(CommentPanels, LinkDialogAndTheWholeDocumentCommands) {
    remove_all_links(app);
    EXPECT_EQ(toast(), "No links to remove");
    open_link_dialog(app, 1, engine::Rect{100, 100, 200, 130}, std::nullopt);
    ASSERT_EQ(app.dialog, Dialog::LinkProps);
    app.comment_dialogs.link->web_address = " https://example.org/x ";
    press_ok();
    EXPECT_FALSE(app.dialog);
    ASSERT_EQ(doc().links().size(), 1u);
    EXPECT_EQ(doc().last_undo_label(), "Add link");
    const engine::LinkRecord link = doc().links()[0];
    EXPECT_EQ(link.page, 1u);
    ASSERT_TRUE(link.destination);
    EXPECT_EQ(std::get<annot::LinkTarget::Web>((*link.destination).value).address, "https://example.org/x");

    // The existing link opens with its address; Cancel changes nothing.
    open_link_dialog(app, 1, std::nullopt, link.index);
    ASSERT_TRUE(app.comment_dialogs.link->existing);
    EXPECT_EQ(app.comment_dialogs.link->web_address, "https://example.org/x");
    app.comment_dialogs.frame = CommentDialogFrame{Dialog::LinkProps, false, true};
    apply_comment_dialog_frame(app);
    EXPECT_FALSE(app.dialog);
    EXPECT_EQ(doc().last_undo_label(), "Add link");

    create_links_from_web_addresses(app);
    wait_for_address_search();
    EXPECT_EQ(toast(), "No unlinked web addresses were found in the text");
    remove_all_links(app);
    settle();
    EXPECT_EQ(toast(), "Removed 1 link");
    EXPECT_TRUE(doc().links().empty());
}

TEST_F(CommentPanels, WebAddressesAreLinkedByTheFrameThatTakesTheSearch) {
    const engine::DocId links = open("links.pdf", testing::text_pdf(1, "See https://example.org/a and www.example.com"));
    create_links_from_web_addresses(app);
    create_links_from_web_addresses(app);  // a second ask while one search runs adds none
    EXPECT_EQ(app.comment_dialogs.address_searches.size(), 1u);
    wait_for_address_search();
    EXPECT_EQ(toast(), "Created 2 links");
    EXPECT_EQ(app.engine.document(links)->last_undo_label(), "Create links");
    EXPECT_EQ(app.engine.document(links)->links().size(), 2u);

    // A result of an older revision is searched again; one of a closed document is let go.
    const std::uint64_t now = app.engine.document(links)->revision();
    take_web_addresses_found(app, WebAddressesFound{links, now - 1, {}});
    EXPECT_TRUE(app.comment_dialogs.address_searches.contains(links));
    wait_for_address_search();
    EXPECT_EQ(toast(), "No unlinked web addresses were found in the text");
    app.toast.reset();
    take_web_addresses_found(app, WebAddressesFound{engine::DocId{999}, 1, {engine::LinkCandidate{0, "https://x.org", {}}}});
    EXPECT_FALSE(app.toast);
}

TEST_F(CommentPanels, PropertiesOkIsOneStepAndLocks) {
    annot::NewComment note;
    note.page = 0;
    note.kind = annot::CommentKind::Note{annot::NoteIcon::Comment, {100, 700}};
    note.contents = "hi";
    note.author = "Ann";
    ASSERT_TRUE(app.engine.apply_edit(id, engine::edits::AddComment{note}));
    ASSERT_EQ(doc().summary().comments.size(), 1u);
    const comments_panel::CommentRef ref = comments_panel::ref_of(doc().summary().comments[0]);
    // The panel's requests are applied with the Inspector's, the default style first.
    panel_state(app, id).make_default_request = ref;
    panel_state(app, id).properties_request = ref;
    panels::InspectorContext ic;
    ic.doc_id = id;
    ic.active_tab = &app.tabs[*app.active_tab];
    apply_inspector_requests(app, ic);
    EXPECT_EQ(toast(), "New Note comments will look like this one");
    EXPECT_FALSE(panel_state(app, id).make_default_request || panel_state(app, id).properties_request);
    ASSERT_EQ(app.dialog, Dialog::CommentProps);
    ASSERT_TRUE(app.tool_dialogs.comment_properties);
    EXPECT_EQ(app.comment_dialogs.properties_kind, "Note");
    app.tool_dialogs.comment_properties->working.colour = annot::Rgb{0, 0, 1};
    app.tool_dialogs.comment_properties->working.locked = true;
    press_ok();
    EXPECT_EQ(doc().last_undo_label(), "Change comment properties");
    ASSERT_EQ(doc().summary().comments.size(), 1u);
    EXPECT_TRUE(doc().summary().comments[0].locked);
    EXPECT_EQ(doc().summary().comments[0].colour, (std::array<float, 3>{0, 0, 1}));
    EXPECT_FALSE(app.tool_dialogs.comment_properties) << "OK takes the record out";

    // "Edit" stays offered on a locked comment; the engine refuses and says why.
    start_edit(app, comments_panel::edit_text_edit(ref, "changed"));
    settle();
    EXPECT_EQ(toast(), "Edit comment failed: the comment is locked");
    EXPECT_EQ(doc().summary().comments[0].contents, "hi");
}

TEST_F(CommentPanels, AnAnnotationFocusRequestSelectsThatComment) {
    annot::NewComment note;
    note.page = 1;
    note.kind = annot::CommentKind::Note{annot::NoteIcon::Comment, {100, 700}};
    note.author = "Ann";
    ASSERT_TRUE(app.engine.apply_edit(id, engine::edits::AddComment{note}));
    ASSERT_TRUE(app.engine.apply_edit(id, engine::edits::AddComment{note}));
    const engine::CommentEntry& second = doc().summary().comments.back();
    canvas::DocumentTab& tab = app.tabs[*app.active_tab];
    // The measure panel and the "comment" start option ask by page and place in Annots.
    tab.annotation_focus = std::pair<std::size_t, std::size_t>{1, second.index};
    take_comment_panel_requests(app);
    EXPECT_FALSE(tab.annotation_focus) << "taken once";
    EXPECT_EQ(tab.comments.selection, (comments::CommentRef{1, second.id->number}));
    EXPECT_TRUE(tab.comments.scroll_to_selection);
    // The control channel's state names it from 1, by its place in Annots.
    const Json shown = selected_comment_json(tab, doc().summary().comments);
    EXPECT_EQ(shown.dump(), "{\"index\":" + std::to_string(second.index + 1) + ",\"page\":2}");
    // A place with no comment is dropped and leaves the selection alone.
    tab.annotation_focus = std::pair<std::size_t, std::size_t>{0, 7};
    take_comment_panel_requests(app);
    EXPECT_FALSE(tab.annotation_focus);
    EXPECT_EQ(tab.comments.selection, (comments::CommentRef{1, second.id->number}));
}

TEST_F(CommentPanels, CustomStampFromAFileToTheTool) {
    offer_custom_stamp(app, stamps::StampFileRefused{"big.png is too large for a stamp (at most 4 MB)"});
    EXPECT_EQ(toast(), "big.png is too large for a stamp (at most 4 MB)");
    EXPECT_FALSE(app.dialog);
    offer_custom_stamp(app, stamps::StampFile{"logo.pdf", testing::text_pdf(1)});
    ASSERT_EQ(app.dialog, Dialog::CreateStamp);
    EXPECT_EQ(app.comment_dialogs.pending_stamp->name, "logo");
    press_ok();
    ASSERT_EQ(app.custom_stamps.size(), 1u);
    EXPECT_EQ(app.custom_stamps[0].category, "My stamps");
    EXPECT_EQ(app.canvas_tool.word(), "custom-stamp-0");
}

}  // namespace
}  // namespace zantorel::gui::app

// What the pages asked for, carried out after the drawing: links, stamps, the tool's
// return to Select, the text-selection row and copy permission.
#include <gtest/gtest.h>

#include <functional>

#include "app_fixture.hpp"
#include "edits_fixture.hpp"
#include "engine_fixture.hpp"
#include "zantorel/gui/app/hosts/comment_panels.hpp"
#include "zantorel/gui/app/hosts/page_requests.hpp"
#include "zantorel/gui/app/jobs/copying_images.hpp"
#include "zantorel/gui/canvas/page_tools.hpp"
#include "zantorel/gui/comments/tools.hpp"

namespace zantorel::gui::app {
namespace {

using canvas::LinkAction;

struct Pages {
    App app;
    std::size_t index = 0;

    explicit Pages(base::SharedBytes bytes, std::optional<std::string> password = std::nullopt) {
        auto prepared = engine::prepare_open(app.engine.open_context(),
                                             engine::OpenRequest::file_bytes("doc.pdf", std::nullopt,
                                                                             std::move(bytes), std::move(password)));
        EXPECT_TRUE(prepared);
        index = add_document_tab(app, std::move(*prepared)).value();
    }
    canvas::DocumentTab& tab() { return app.tabs[index]; }
    const engine::OpenDocument& doc() { return *app.engine.document(tab().doc_id); }
};

TEST(PageRequests, LinksGoToPagesAndNameUnsupportedActions) {
    Pages p(testing::text_pdf(12));
    canvas::PageViewRequests go;
    go.link_to_follow = LinkAction{LinkAction::GoTo{7, {}}};
    carry_out_page_requests(p.app, p.index, std::move(go));
    EXPECT_EQ(p.tab().current_page, 7u);

    canvas::PageViewRequests launch;
    launch.link_to_follow = LinkAction{LinkAction::Unsupported{"Launch"}};
    carry_out_page_requests(p.app, p.index, std::move(launch));
    EXPECT_EQ(p.app.toast, "This PDF uses the unsupported Launch action.");
}

TEST(PageRequests, AStampReturnsTheToolToSelectAndIsOneUndoStep) {
    Pages p(testing::text_pdf(2));
    p.app.canvas_tool.kind = CanvasTool::Kind::Stamp;
    const auto pages = page_geometries(p.doc().summary());
    p.tab().pending_edit = canvas::stamp_edit(annot::StampKind::Approved, 1, {300, 300}, pages, "", "Ann");
    canvas::PageViewRequests placed;
    placed.edit_queued = true;
    const std::size_t before = p.doc().summary().comments.size();
    carry_out_page_requests(p.app, p.index, std::move(placed));
    EXPECT_EQ(p.app.canvas_tool.kind, CanvasTool::Kind::Select);
    EXPECT_FALSE(p.tab().pending_edit);
    EXPECT_EQ(p.doc().summary().comments.size(), before + 1);
    EXPECT_TRUE(p.doc().last_undo_label());
}

TEST(PageRequests, SelectionRowMarksUpAndCopyNeedsPermission) {
    Pages p(testing::text_pdf(1));
    render::TextGlyph g;
    g.text = "x";
    g.quad = render::quad_of_box({10, 10, 20, 20});
    auto text = std::make_shared<render::PageText>();
    text->glyphs = {g, g};
    text->lines = {0, 0};
    text->space_before = {0, 0};
    p.tab().page_texts[0] = text;
    p.tab().text_selection = canvas::PageTextSelection{0, canvas::GlyphRange{0, 1}};
    canvas::PageViewRequests highlight;
    highlight.selection_action = canvas::SelectionAction::Highlight;
    const std::size_t before = p.doc().summary().comments.size();
    carry_out_page_requests(p.app, p.index, std::move(highlight));
    EXPECT_EQ(p.doc().summary().comments.size(), before + 1);
    EXPECT_FALSE(p.tab().text_selection);

    engine::testing::TempDir dir;
    const auto locked = engine::testing::qpdf_encrypt(dir, testing::text_pdf(1), "user owner 256 --extract=n");
    ASSERT_TRUE(locked);
    Pages q(*locked, "user");
    EXPECT_FALSE(check_copy_allowed(q.app, q.tab().doc_id));
    EXPECT_EQ(q.app.toast, "The document's security settings don't allow copying text and images");
    EXPECT_TRUE(check_copy_allowed(p.app, p.tab().doc_id));
}

// "Add comment" opens a sticky note's composer and "Replace text" the replacement's, at
// the top-right corner of the selection's last run; posting makes the comment.
TEST(PageRequests, SelectionRowOpensTheComposerForACommentOrAReplacement) {
    Pages p(testing::text_pdf(1));
    render::TextGlyph first, second;
    first.text = "a";
    first.quad = render::quad_of_box({10, 10, 20, 20});
    second.text = "b";
    second.quad = render::quad_of_box({20, 12, 30, 24});
    auto text = std::make_shared<render::PageText>();
    text->glyphs = {first, second};
    text->lines = {0, 0};
    text->space_before = {0, 0};
    p.tab().page_texts[0] = text;
    const auto pages = page_geometries(p.doc().summary());
    for (const auto action : {canvas::SelectionAction::AddComment, canvas::SelectionAction::ReplaceText}) {
        p.tab().text_selection = canvas::PageTextSelection{0, canvas::GlyphRange{0, 1}};
        const auto quads = p.tab().text_selection_quads(pages);
        ASSERT_TRUE(quads && !quads->second.empty());
        const auto& last = quads->second.back();
        canvas::PageViewRequests chosen;
        chosen.selection_action = action;
        carry_out_page_requests(p.app, p.index, std::move(chosen));
        EXPECT_FALSE(p.tab().text_selection);
        EXPECT_FALSE(p.app.toast) << *p.app.toast;
        ASSERT_TRUE(p.tab().comments.composer);
        const comments::ComposerRequest& request = *p.tab().comments.composer;
        const bool replacing = action == canvas::SelectionAction::ReplaceText;
        EXPECT_EQ(request.kind, replacing ? comments::ComposerKind::ReplacementText : comments::ComposerKind::StickyNote);
        EXPECT_EQ(request.page, 0u);
        EXPECT_DOUBLE_EQ(request.point.x, std::max(last[1].first, last[3].first));
        EXPECT_DOUBLE_EQ(request.point.y, std::max(last[0].second, last[1].second));
        EXPECT_TRUE(request.text.empty());
        EXPECT_EQ(p.tab().comments.replacement.has_value(), replacing);
        if (replacing) { EXPECT_EQ(p.tab().comments.replacement->quads.size(), quads->second.size()); }

        p.tab().comments.composer->text = "posted";
        const std::size_t before = p.doc().summary().comments.size();
        auto posted = comments::post_composer(p.tab().comments, p.doc().summary().comments, p.app.comment_styles, "Ann");
        ASSERT_TRUE(posted);
        ASSERT_TRUE(p.app.engine.apply_edit(p.tab().doc_id, std::move(*posted)));
        // A replacement is a struck-out text and its caret; a comment is one note.
        EXPECT_EQ(p.doc().summary().comments.size(), before + (replacing ? 2 : 1));
    }
}

TEST(PageRequests, TheContextMenuQueuesItsEditAndOpensTheDuplicateDialog) {
    Pages p(testing::text_pdf(12));
    // The menu's edit replaces what a tool queued and is one undo step.
    p.tab().pending_edit = engine::Edit(engine::edits::RotatePages{{0}, 90});
    canvas::PageViewRequests menu;
    menu.menu.request = canvas::PageViewRequest{engine::Edit(engine::edits::RotatePages{{3}, 180})};
    carry_out_page_requests(p.app, p.index, std::move(menu));
    EXPECT_FALSE(p.tab().pending_edit);
    ASSERT_TRUE(p.doc().last_undo_label());
    EXPECT_EQ(p.doc().summary().pages[0].rotation, 0);
    EXPECT_EQ(p.doc().summary().pages[3].rotation, 180);

    canvas::PageViewRequests duplicate;
    duplicate.menu.field = canvas::FieldMenuRequest{canvas::FieldMenuRequest::Duplicate{"address"}};
    carry_out_page_requests(p.app, p.index, std::move(duplicate));
    EXPECT_EQ(p.app.dialog, Dialog::DuplicateField);
    ASSERT_TRUE(p.app.tool_dialogs.duplicate_field);
    EXPECT_EQ(p.app.tool_dialogs.duplicate_field->field_name, "address");
    EXPECT_EQ(p.app.tool_dialogs.duplicate_field->from, 1u);
    EXPECT_EQ(p.app.tool_dialogs.duplicate_field->to, 12u);

    // A link's properties wait for the link dialog; the request is taken all the same.
    canvas::PageViewRequests link;
    link.menu.link_properties = canvas::PageLink{0, 0};
    carry_out_page_requests(p.app, p.index, std::move(link));
}

// What the page tools asked for comes in the frame's requests and is carried out from
// there: a link's properties and a new link's area open the link dialog, pending marks
// become the tool's comment or redaction mark, a marquee click zooms in.
TEST(PageRequests, TheToolsRequestsAreCarriedOutFromTheFramesRequests) {
    struct Case {
        const char* what;
        CanvasTool tool;
        std::function<void(canvas::PageViewRequests&)> ask;
        std::function<void(Pages&)> check;
    };
    const auto link_dialog_on = [](std::uint64_t page) {
        return [page](Pages& p) {
            EXPECT_EQ(p.app.dialog, Dialog::LinkProps);
            ASSERT_TRUE(p.app.comment_dialogs.link);
            EXPECT_EQ(p.app.comment_dialogs.link->page, page);
        };
    };
    const auto one_edit_made = [](Pages& p) {
        EXPECT_FALSE(p.tab().pending_edit);
        EXPECT_TRUE(p.doc().last_undo_label());
    };
    CanvasTool highlight{CanvasTool::Kind::Comment};
    highlight.comment = CommentTool::Highlight;
    const Case cases[] = {
        {"a link the link tool opened", CanvasTool{CanvasTool::Kind::Link},
         [](canvas::PageViewRequests& r) { r.tools.link_to_edit = canvas::PageLink{1, 0}; }, link_dialog_on(1)},
        {"the link menu's Properties", CanvasTool{},
         [](canvas::PageViewRequests& r) { r.menu.link_properties = canvas::PageLink{1, 0}; }, link_dialog_on(1)},
        {"a new link's area", CanvasTool{CanvasTool::Kind::Link},
         [](canvas::PageViewRequests& r) { r.tools.new_link_area = canvas::LinkArea{1, {100, 100, 220, 140}}; },
         [](Pages& p) {
             ASSERT_EQ(p.app.dialog, Dialog::LinkProps);
             ASSERT_TRUE(p.app.comment_dialogs.link);
             EXPECT_FALSE(p.app.comment_dialogs.link->existing);
             EXPECT_EQ(p.app.comment_dialogs.link->rect.x1, 220);
         }},
        {"marks with the Highlight tool", highlight,
         [](canvas::PageViewRequests& r) { r.tools.marks = canvas::PendingMarks{0, {{72, 700, 300, 712}}}; },
         [&](Pages& p) {
             one_edit_made(p);
             ASSERT_EQ(p.doc().summary().comments.size(), 1u);
             EXPECT_EQ(p.doc().summary().comments[0].subtype, "Highlight");
         }},
        {"marks with the Redact marking tool", CanvasTool{CanvasTool::Kind::Redact},
         [](canvas::PageViewRequests& r) { r.tools.marks = canvas::PendingMarks{0, {{72, 700, 300, 712}}}; },
         one_edit_made},
        {"a click with the marquee zoom", CanvasTool{CanvasTool::Kind::MarqueeZoom},
         [](canvas::PageViewRequests& r) {
             r.tools.area_done = canvas::FinishedArea{{400, 450, 400, 450}, 0, {300, 400, 300, 400}};
         },
         [](Pages& p) { EXPECT_GT(p.tab().zoom, 1.0f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pages p(testing::text_pdf(2));
        p.app.canvas_tool = c.tool;
        p.tab().zoom = 1.0f;
        canvas::PageViewRequests asked;
        c.ask(asked);
        carry_out_page_requests(p.app, p.index, std::move(asked));
        c.check(p);
    }
}

TEST(PageRequests, CopyingAPictureFromTheMenuNeedsCopyPermission) {
    engine::testing::TempDir dir;
    const auto locked = engine::testing::qpdf_encrypt(dir, testing::text_pdf(1), "user owner 256 --extract=n");
    ASSERT_TRUE(locked);
    Pages q(*locked, "user");
    canvas::PageViewRequests copy;
    copy.menu.request = canvas::PageViewRequest{canvas::PageViewRequest::CopyImage{{0, 0}}};
    carry_out_page_requests(q.app, q.index, std::move(copy));
    EXPECT_EQ(q.app.toast, "The document's security settings don't allow copying text and images");

    // A page whose image list no longer has the index: nothing is copied and nothing said.
    Pages p(testing::text_pdf(1));
    canvas::PageViewRequests gone;
    gone.menu.request = canvas::PageViewRequest{canvas::PageViewRequest::CopyImage{{0, 3}}};
    carry_out_page_requests(p.app, p.index, std::move(gone));
    EXPECT_FALSE(p.app.toast);
}

TEST(PageRequests, ToolValuesFollowTheCanvasOrder) {
    EXPECT_EQ(page_tool(CanvasTool{CanvasTool::Kind::Snapshot}), canvas::PageTool::Snapshot);
    EXPECT_EQ(page_tool(CanvasTool{CanvasTool::Kind::Link}), canvas::PageTool::Link);
    EXPECT_EQ(page_tool(CanvasTool{CanvasTool::Kind::ColumnSelect}), canvas::PageTool::ColumnSelect);
}

engine::Edit highlight_on_page_one(std::string note) {
    return comments::add_comment_edit(1, CommentTool::Highlight,
                                      annot::CommentKind::TextMarkup{annot::MarkupKind::Highlight,
                                                                     {{72, 712, 300, 712, 72, 700, 300, 700}}},
                                      std::move(note), settings::default_comment_styles(), "Ann");
}

// The page's context menu opens the Properties dialog of its comment; while it is open
// the tab knows which comment it shows. A move applied keeps its picture waiting for
// the page's new image.
TEST(PageRequests, TheMenusPropertiesOpenTheCommentsDialog) {
    Pages p(testing::text_pdf(2));
    p.tab().pending_edit = highlight_on_page_one("seen");
    carry_out_page_requests(p.app, p.index, {});
    ASSERT_EQ(p.doc().summary().comments.size(), 1u);
    const engine::CommentEntry highlight = p.doc().summary().comments[0];
    comments::TabComments& c = p.tab().comments;
    canvas::PageViewRequests properties;
    properties.comments.properties = comments::CommentRef{1, highlight.id->number};
    carry_out_page_requests(p.app, p.index, std::move(properties));
    EXPECT_EQ(p.app.dialog, settings::Dialog::CommentProps);
    ASSERT_TRUE(p.app.tool_dialogs.comment_properties);
    EXPECT_EQ(p.app.tool_dialogs.comment_properties->comment.id, highlight.id);
    ASSERT_TRUE(c.properties);
    EXPECT_EQ(c.properties->comment, (comments::CommentRef{1, highlight.id->number}));
    p.app.dialog.reset();
    carry_out_page_requests(p.app, p.index, {});
    EXPECT_FALSE(c.properties);

    c.drag_preview = comments::DragPreview{1, highlight.id->number, {72, 700, 300, 712}};
    p.tab().pending_edit = engine::Edit(engine::edits::MoveComment{1, comments::annot_ref(highlight), 10, 0});
    carry_out_page_requests(p.app, p.index, {});
    ASSERT_TRUE(c.drag_preview);
    EXPECT_TRUE(c.drag_preview->waiting);
    EXPECT_EQ(c.drag_preview->revision, p.doc().revision());
    p.tab().pending_edit = highlight_on_page_one("another");
    carry_out_page_requests(p.app, p.index, {});
    EXPECT_FALSE(c.drag_preview) << "another edit drops the picture";
}

// A highlight made without a note opens its card's editor in the Comments panel; one
// with a note, or while a note is being typed, does not.
TEST(PageRequests, AHighlightWithoutANoteOpensItsNoteEditor) {
    Pages p(testing::text_pdf(2));
    p.tab().pending_edit = highlight_on_page_one("already said");
    carry_out_page_requests(p.app, p.index, {});
    EXPECT_FALSE(p.tab().comments.note_editor_request);
    p.tab().pending_edit = highlight_on_page_one("");
    carry_out_page_requests(p.app, p.index, {});
    ASSERT_TRUE(p.tab().comments.note_editor_request);
    EXPECT_EQ(p.tab().comments.note_editor_request, p.tab().comments.selection);
    take_comment_panel_requests(p.app);
    EXPECT_FALSE(p.tab().comments.note_editor_request);
    const comments_panel::PanelState& panel = panel_state(p.app, p.tab().doc_id);
    ASSERT_TRUE(panel.edit && panel.edit->text);
    EXPECT_EQ(*panel.edit->text, "");
    EXPECT_EQ(panel.edit->comment.annot.id->number, p.tab().comments.selection->id);
    EXPECT_EQ(p.app.dock.settings.docking_right, RightPanel::Comments);
    const comments_panel::CommentRef opened = panel.edit->comment;

    // A composer opened on the page closes the empty editor.
    p.tab().comments.composer = comments::ComposerRequest{.kind = comments::ComposerKind::StickyNote, .page = 1};
    take_comment_panel_requests(p.app);
    EXPECT_FALSE(panel_state(p.app, p.tab().doc_id).edit);
    p.tab().comments.composer.reset();

    panel_state(p.app, p.tab().doc_id).edit = comments_panel::EditState{opened, "typing"};
    p.tab().pending_edit = highlight_on_page_one("");
    carry_out_page_requests(p.app, p.index, {});
    take_comment_panel_requests(p.app);
    EXPECT_EQ(*panel_state(p.app, p.tab().doc_id).edit->text, "typing");
}

}  // namespace
}  // namespace zantorel::gui::app

namespace zantorel::gui::app {
namespace {

// A note posted in the composer: added, selected as the page's newest comment, and the
// pointer back to Select unless Keep tool selected is on; a locked comment's text edit
// is refused by the engine in the runner's words.
TEST(PageRequests, ComposerNotesAreSelectedAndReleaseTheTool) {
    for (const bool keep : {false, true}) {
        Pages p(testing::text_pdf(2));
        p.app.keep_comment_tool = keep;
        p.app.canvas_tool.kind = CanvasTool::Kind::Comment;
        p.app.canvas_tool.comment = CommentTool::Note;
        comments::TabComments& c = p.tab().comments;
        c.composer = comments::ComposerRequest{.kind = comments::ComposerKind::StickyNote, .page = 1,
                                               .point = {100, 500}, .text = "Hello"};
        p.tab().pending_edit = comments::post_composer(c, p.doc().summary().comments, p.app.comment_styles, "Ann");
        carry_out_page_requests(p.app, p.index, {});
        ASSERT_EQ(p.doc().summary().comments.size(), 1u);
        const engine::CommentEntry note = p.doc().summary().comments[0];
        EXPECT_EQ(note.contents, "Hello");
        ASSERT_TRUE(c.selection);
        EXPECT_EQ(c.selection->page, 1u);
        EXPECT_EQ(c.selection->id, note.id->number);
        EXPECT_TRUE(c.scroll_to_selection);
        EXPECT_EQ(p.app.canvas_tool.kind, keep ? CanvasTool::Kind::Comment : CanvasTool::Kind::Select);
        EXPECT_FALSE(c.made_with_composer);
        if (keep) continue;
        p.tab().pending_edit = engine::Edit(engine::edits::LockComment{1, comments::annot_ref(note), true});
        carry_out_page_requests(p.app, p.index, {});
        c.composer = comments::edit_text_request(p.doc().summary().comments[0]);
        c.composer->text = "changed";
        p.tab().pending_edit = comments::post_composer(c, p.doc().summary().comments, p.app.comment_styles, "Ann");
        ASSERT_TRUE(p.tab().pending_edit);
        carry_out_page_requests(p.app, p.index, {});
        EXPECT_EQ(p.app.toast, "Edit comment failed: the comment is locked");
    }
}

}  // namespace
}  // namespace zantorel::gui::app

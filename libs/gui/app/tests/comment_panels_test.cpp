// The comment, link and stamp dialogs as the App opens and confirms them, on real
// documents: the edits they apply, their undo labels and toasts, and the custom stamp's
// record and tool.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app_fixture.hpp"
#include "edits_fixture.hpp"
#include "zantorel/gui/app/hosts/page_view_host.hpp"
#include "zantorel/gui/app/control/canvas_state.hpp"
#include "zantorel/gui/app/hosts/comment_panels.hpp"
#include "zantorel/gui/app/edits/edit_runner.hpp"
#include "zantorel/gui/app/hosts/inspector_host.hpp"
#include "zantorel/gui/app/hosts/page_requests.hpp"
#include "zantorel/gui/comments/geometry.hpp"
#include "zantorel/gui/i18n/translate.hpp"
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
    EXPECT_EQ(toast(), "New add a sticky note comments will look like this one");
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

// The comments "Make Current Properties Default" is tried on, each with its own look.
struct LookedComment {
    annot::CommentKind kind;
    annot::CommentStyle style;
};

std::vector<LookedComment> looked_comments() {
    using annot::LineEnding;
    std::vector<LookedComment> out;
    out.push_back({annot::CommentKind::Rectangle{{100, 100, 200, 200}},
                   {annot::Rgb{0.1, 0.2, 0.3}, annot::Rgb{0.9, 0.1, 0.1}, 0.5, 3}});
    out.push_back({annot::CommentKind::Line{LineEnding::None, LineEnding::ClosedArrow, {50, 400}, {250, 450}},
                   {annot::Rgb{0, 1, 0}, annot::Rgb{0, 0, 1}, 0.75, 2}});
    out.push_back({annot::CommentKind::Oval{{300, 100, 400, 180}}, {annot::Rgb{1, 1, 0}, annot::Rgb{0, 0.5, 0}, 0.6, 4}});
    out.push_back({annot::CommentKind::Line{LineEnding::Circle, LineEnding::Circle, {50, 500}, {250, 550}},
                   {std::nullopt, annot::Rgb{0.2, 0.2, 0.2}, 0.4, 5}});
    out.push_back({annot::CommentKind::Note{annot::NoteIcon::Comment, {100, 700}}, {std::nullopt, annot::Rgb{0, 0, 1}, 0.3, 1}});
    return out;
}

// Both entry points, the card's menu and the page's menu, make one comment's look the
// saved style of its tool in the same way: a line with an arrow ending is the Arrow
// tool's, one with circles the Line tool's; only shapes that fill pass their fill on; a
// note (no border width) keeps the tool's width; the notice names the tool.
TEST_F(CommentPanels, MakingALookTheDefaultIsOneOperationFromTheCardAndThePage) {
    for (const LookedComment& c : looked_comments()) {
        annot::NewComment made;
        made.kind = c.kind;
        made.style = c.style;
        made.author = "Ann";
        ASSERT_TRUE(app.engine.apply_edit(id, engine::edits::AddComment{made}));
    }
    const std::vector<engine::CommentEntry> entries = doc().summary().comments;
    ASSERT_EQ(entries.size(), 5u);
    const settings::CommentStyles before = app.comment_styles;

    for (const engine::CommentEntry& e : entries) make_default_comment_style(app, comments_panel::ref_of(e));
    const settings::CommentStyles from_cards = app.comment_styles;
    app.comment_styles = before;
    for (const engine::CommentEntry& e : entries) {
        canvas::PageViewRequests asked;
        asked.comments.make_default = comments::CommentRef{e.page, e.id->number};
        carry_out_page_requests(app, *app.active_tab, std::move(asked));
    }
    EXPECT_EQ(app.comment_styles, from_cards) << "the page's menu stores another look than the card's";
    for (const engine::CommentEntry& e : entries) {
        make_default_comment_style(app, comments_panel::ref_of(e));
        const std::string_view said = e.subtype == "Square"   ? "rectangle"
                                      : e.subtype == "Circle" ? "oval"
                                      : e.subtype == "Text"   ? "add a sticky note"
                                      : e.rect[1] > 450       ? "line"
                                                              : "arrow";
        EXPECT_EQ(toast(), "New " + std::string(said) + " comments will look like this one") << e.subtype;
    }
    EXPECT_EQ(app.comment_styles, from_cards) << "the same look made default again changes nothing";

    using T = settings::CommentTool;
    const settings::CommentStyle square = settings::style_of(app.comment_styles, T::Square);
    EXPECT_EQ(square.color, (settings::RgbFraction{0.9, 0.1, 0.1}));
    ASSERT_TRUE(square.fill);
    EXPECT_NEAR((*square.fill)[2], 0.3, 1e-6);
    EXPECT_EQ(square.opacity, 0.5);
    EXPECT_EQ(square.width, 3);
    const settings::CommentStyle arrow = settings::style_of(app.comment_styles, T::Arrow);
    EXPECT_EQ(arrow.color, (settings::RgbFraction{0, 0, 1}));
    EXPECT_EQ(arrow.opacity, 0.75);
    EXPECT_EQ(arrow.width, 2);
    EXPECT_EQ(arrow.fill, settings::style_of(before, T::Arrow).fill) << "a line passes no fill on";
    const settings::CommentStyle oval = settings::style_of(app.comment_styles, T::Circle);
    ASSERT_TRUE(oval.fill);
    EXPECT_EQ(oval.width, 4);
    const settings::CommentStyle line = settings::style_of(app.comment_styles, T::Line);
    EXPECT_EQ(line.width, 5) << "circle endings leave the line with the Line tool";
    EXPECT_EQ(line.opacity, 0.4);
    const settings::CommentStyle note = settings::style_of(app.comment_styles, T::Note);
    EXPECT_EQ(note.color, (settings::RgbFraction{0, 0, 1}));
    EXPECT_EQ(note.opacity, 0.3);
    EXPECT_EQ(note.width, settings::style_of(before, T::Note).width) << "a note has no border width to give";
    EXPECT_EQ(app.comment_styles.size(), before.size()) << "entries are replaced in place";
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(app.comment_styles[i].first, before[i].first);

    // The next rectangle is made with the stored look.
    start_edit(app, comments::add_comment_edit(0, T::Square, annot::CommentKind::Rectangle{{10, 10, 60, 60}}, {},
                                               app.comment_styles, "Ann"));
    settle();
    const std::optional<annot::Comment> next = doc().comment(0, doc().summary().comments.back().index);
    ASSERT_TRUE(next);
    ASSERT_TRUE(next->fill && next->colour && next->width);
    EXPECT_NEAR(next->fill->b, 0.3, 1e-4);
    EXPECT_NEAR(next->colour->r, 0.9, 1e-4);
    EXPECT_NEAR(next->opacity, 0.5, 1e-4);
    EXPECT_EQ(*next->width, 3);
}

// The exact place of the described widget labelled `label`, from the last frame.
std::optional<Vec2> centre_of(gui::testing::Harness& h, std::string_view label) {
    const AccessTree* tree = access_tree(h.ui());
    if (!tree) return std::nullopt;
    for (const auto& [id, node] : tree->nodes)
        if (node.label == label)
            if (auto place = tree->places.find(id); place != tree->places.end() && place->second.bounds)
                return Vec2{(place->second.bounds->min.x + place->second.bounds->max.x) / 2,
                            (place->second.bounds->min.y + place->second.bounds->max.y) / 2};
    return std::nullopt;
}

// The page's comment menu, "Colour": the colour picked in its chooser goes to the comment
// as one undoable step and closes the menu; a menu closed without a pick changes nothing.
struct CommentMenu : testing::AppFrames {
    engine::DocId id;
    CommentMenu() {
        start_page_view(app, 4096);
        id = testing::tab_of_bytes(app, "doc.pdf", testing::text_pdf(1)).doc_id;
        app.tabs[0].fit = canvas::FitMode::Page;
    }
    const engine::OpenDocument& doc() { return *app.engine.document(id); }
    void settle() {
        app.jobs.wait_for_all();
        take_job_results(app);
    }
};

TEST_F(CommentMenu, TheColourSubmenuRecoloursTheComment) {
    set_access_output(h.ui(), true);
    annot::NewComment square;
    square.kind = annot::CommentKind::Rectangle{{100, 500, 300, 700}};
    square.style = {std::nullopt, annot::Rgb{0, 0, 1}, 1, 2};
    ASSERT_TRUE(app.engine.apply_edit(id, engine::edits::AddComment{square}));
    refresh_tab_pages(app, id);
    const std::uint64_t position = doc().summary().comments.back().index;
    testing::app_frames(h, app, 8);
    ASSERT_FALSE(app.tabs[0].pages_on_screen.empty());
    const canvas::DrawnPage page = app.tabs[0].pages_on_screen.front().second;
    const Vec2 inside{page.rect.min.x + 200 / 612.0f * page.rect.width(), page.rect.min.y + (792 - 600) / 792.0f * page.rect.height()};
    auto open_menu = [&] {
        h.move_to(inside);
        testing::app_frames(h, app);
        h.click(inside, PointerButton::Secondary);
        testing::app_frames(h, app, 6);
    };
    auto open_colours = [&] {
        const std::optional<Vec2> colour = centre_of(h, "Colour");
        ASSERT_TRUE(colour) << "the comment menu has no Colour entry";
        h.move_to(*colour);
        testing::app_frames(h, app, 8);
    };

    open_menu();
    open_colours();
    ASSERT_TRUE(centre_of(h, "Red")) << "the chooser did not open";
    EXPECT_TRUE(centre_of(h, "Set status")) << "the menu stays open beside its submenu";
    // Escape closes the menu and its chooser: no pick, no change.
    h.press(Key::Escape);
    testing::app_frames(h, app, 6);
    EXPECT_FALSE(centre_of(h, "Red"));
    settle();
    EXPECT_EQ(doc().last_undo_label(), std::optional<std::string_view>("Add rectangle")) << "a close picks nothing";

    open_menu();
    open_colours();
    const std::optional<Vec2> red = centre_of(h, "Red");
    ASSERT_TRUE(red);
    h.move_to(*red);
    testing::app_frames(h, app);
    h.click(*red);
    testing::app_frames(h, app, 6);
    settle();
    const std::optional<annot::Comment> recoloured = doc().comment(0, position);
    ASSERT_TRUE(recoloured && recoloured->colour);
    EXPECT_NEAR(recoloured->colour->r, 0.89, 1e-3);
    EXPECT_NEAR(recoloured->colour->g, 0.13, 1e-3);
    EXPECT_NEAR(recoloured->colour->b, 0.13, 1e-3);
    EXPECT_FALSE(centre_of(h, "Set status")) << "the pick closed the menu";
    ASSERT_TRUE(app.engine.undo(id));
    const std::optional<annot::Comment> undone = doc().comment(0, position);
    ASSERT_TRUE(undone && undone->colour);
    EXPECT_NEAR(undone->colour->b, 1, 1e-3) << "one step";
}

// A tool the list has no entry for gets one, so that the notice's promise holds; in
// German the tool keeps its capitals; a stamp, a reply and a comment that is gone make
// nothing default and say nothing.
TEST_F(CommentPanels, MakingALookTheDefaultStoresAMissingToolAndSkipsWhatHasNoTool) {
    annot::NewComment square;
    square.kind = annot::CommentKind::Rectangle{{100, 100, 200, 200}};
    square.style = {std::nullopt, annot::Rgb{0, 0, 1}, 0.8, 2};
    ASSERT_TRUE(app.engine.apply_edit(id, engine::edits::AddComment{square}));
    const engine::CommentEntry rectangle = doc().summary().comments.back();
    std::erase_if(app.comment_styles, [](const auto& e) { return e.first == settings::CommentTool::Square; });
    i18n::set_current_language(*i18n::Language::from_code("de"));
    make_default_comment_style(app, comments_panel::ref_of(rectangle));
    const std::string german = toast();
    const std::string german_rectangle(i18n::tr("Rectangle"));
    i18n::set_current_language(i18n::english());
    EXPECT_NE(german_rectangle, "Rectangle");
    EXPECT_NE(german.find(german_rectangle), std::string::npos) << "German keeps the capital: " << german;
    ASSERT_EQ(app.comment_styles.back().first, settings::CommentTool::Square);
    EXPECT_EQ(app.comment_styles.back().second.color, (settings::RgbFraction{0, 0, 1}));
    EXPECT_EQ(app.comment_styles.back().second.opacity, 0.8);

    annot::NewComment stamp;
    stamp.kind = annot::CommentKind::Stamp{annot::StampKind::Approved, {300, 300, 400, 350}};
    ASSERT_TRUE(app.engine.apply_edit(id, engine::edits::AddComment{stamp}));
    const auto stamped_at = std::ranges::find(doc().summary().comments, std::string("Stamp"), &engine::CommentEntry::subtype);
    ASSERT_NE(stamped_at, doc().summary().comments.end());
    const engine::CommentEntry stamped = *stamped_at;
    const settings::CommentStyles kept = app.comment_styles;
    app.toast.reset();
    make_default_comment_style(app, comments_panel::ref_of(stamped));
    comments_panel::CommentRef gone = comments_panel::ref_of(rectangle);
    gone.annot.id = cos::ObjectId{9999, 0};
    make_default_comment_style(app, gone);
    EXPECT_FALSE(app.toast) << *app.toast;
    EXPECT_EQ(app.comment_styles, kept);
}

// An attachment read off the frame lands as a comment carrying the file; the attach tool
// goes back to Select unless Keep tool selected is on; a file that couldn't be read is
// named with the reason and adds nothing.
TEST_F(CommentPanels, AttachedFilesLandAndReleaseTheToolUnlessItIsKept) {
    for (const bool keep : {false, true}) {
        app.keep_comment_tool = keep;
        app.canvas_tool = CanvasTool{};
        app.canvas_tool.kind = CanvasTool::Kind::Comment;
        app.canvas_tool.comment = settings::CommentTool::Attachment;
        const std::size_t before = doc().summary().comments.size();
        app.attachment_reads->push(ReadAttachment{id, {1, {72, 600}}, "notes.txt", base::ByteVec{'h', 'i', '\n'}});
        take_read_attachments(app);
        settle();
        ASSERT_EQ(doc().summary().comments.size(), before + 1);
        EXPECT_EQ(doc().summary().comments.back().subtype, "FileAttachment");
        EXPECT_EQ(doc().summary().comments.back().page, 1u);
        EXPECT_EQ(app.canvas_tool.kind, keep ? CanvasTool::Kind::Comment : CanvasTool::Kind::Select);
    }
    const std::size_t before = doc().summary().comments.size();
    base::RegularFileError unreadable{base::RegularFileError::Kind::Unreadable, "No such file or directory", 2};
    app.attachment_reads->push(ReadAttachment{id, {0, {72, 600}}, "/gone/notes.txt", std::unexpected(unreadable)});
    take_read_attachments(app);
    settle();
    EXPECT_EQ(toast(), "Couldn't read /gone/notes.txt: No such file or directory");
    EXPECT_EQ(doc().summary().comments.size(), before);
    EXPECT_EQ(app.canvas_tool.kind, CanvasTool::Kind::Comment);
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

#include <gtest/gtest.h>

#include "engine_fixture.hpp"
#include "zantorel/organize/info.hpp"
#include "services.hpp"

namespace zantorel::engine {
namespace {

using namespace testing;

DocId open(Engine& engine, const base::SharedBytes& bytes, std::optional<std::string> password = std::nullopt) {
    auto id = engine.open(OpenRequest::file_bytes("doc.pdf", std::nullopt, bytes, std::move(password)));
    EXPECT_TRUE(id) << (id ? "" : id.error().message());
    return id ? *id : DocId{};
}

// A tree that the writer refuses to save (read with a small decode limit), with a change of its own.
cos::Document unsavable_with_change() {
    auto low = cos::Document::load(simple_pdf(), std::nullopt, 4096);
    EXPECT_TRUE(low);
    EXPECT_TRUE(organize::set_info_text(*low, "Subject", "unsaved"));
    return std::move(*low);
}

TEST(RefreshFailureTest, AFailedRefreshRollsTheEditBack) {
    Engine engine;
    const DocId id = open(engine, simple_pdf());
    const OpenDocument* doc = engine.document(id);
    state_of(engine, id).editor->document = unsavable_with_change();
    auto failed = engine.apply_edit(id, edits::SetDocumentInfo{"Title", "never"});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind(), EngineError::Kind::WriteFailed);
    EXPECT_EQ(doc->revision(), 0u);
    EXPECT_TRUE(doc->editor()->undo.empty());
    EXPECT_FALSE(services::info_text(doc->editor()->document, "Title") == std::optional<std::string>("never"));
    ASSERT_TRUE(doc->render());  // workers run again after the roll-back
}

TEST(RefreshFailureTest, AFailedRefreshAfterUndoStillRaisesTheRevision) {
    Engine engine;
    const DocId id = open(engine, simple_pdf());
    ASSERT_TRUE(engine.apply_edit(id, edits::SetDocumentInfo{"Title", "t"}));
    const OpenDocument* doc = engine.document(id);
    state_of(engine, id).editor->undo.back().document = unsavable_with_change();
    state_of(engine, id).modified = false;
    auto undone = engine.undo(id);
    ASSERT_FALSE(undone);
    EXPECT_EQ(undone.error().kind(), EngineError::Kind::WriteFailed);
    // The step is done: it sits on the redo list, and caches keyed on the revision see a change.
    EXPECT_EQ(doc->editor()->redo.size(), 1u);
    EXPECT_TRUE(doc->editor()->undo.empty());
    EXPECT_EQ(doc->revision(), 2u);
    EXPECT_TRUE(doc->modified());
    ASSERT_TRUE(doc->render());
}

TEST(QueryTest, DisplayTitleNeedsTheViewerPreference) {
    struct Case {
        std::string title;
        bool display;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"  Annual report  ", true, "Annual report"},
        {"  Annual report  ", false, "file.pdf"},
        {"UnTitled", true, "file.pdf"},
        {"about:blank", true, "file.pdf"},
        {"about: the plan", true, "about: the plan"},
        {"DATA:xyz", true, "file.pdf"},
        {"   ", true, "file.pdf"},
    };
    for (const Case& c : cases) {
        const std::string prefs = c.display ? " /ViewerPreferences << /DisplayDocTitle true >>" : "";
        auto bytes = make_pdf({"<< /Type /Catalog /Pages 2 0 R" + prefs + " >>",
                               "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                               "<< /Title (" + c.title + ") >>"},
                              "/Info 4 0 R");
        Engine engine;
        auto id = engine.open(OpenRequest::file_bytes("file.pdf", std::nullopt, bytes, std::nullopt));
        ASSERT_TRUE(id);
        EXPECT_EQ(engine.document(*id)->display_title(), c.shown) << c.title;
    }
}

TEST(QueryTest, LayersFollowRadioGroupsAndRestartNothingWhenUnchanged) {
    auto bytes = make_pdf({"<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [4 0 R 5 0 R 6 0 R] "
                           "/D << /OFF [5 0 R 6 0 R] /RBGroups [[4 0 R 5 0 R 6 0 R]] >> >> >>",
                           "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                           "<< /Type /OCG /Name (A) >>", "<< /Type /OCG /Name (B) >>", "<< /Type /OCG /Name (C) >>"});
    Engine engine;
    const DocId id = open(engine, bytes);
    const OpenDocument* doc = engine.document(id);
    ASSERT_EQ(doc->summary().layers.size(), 3u);
    auto visible = [&] {
        std::string v;
        for (const auto& l : doc->summary().layers) v += l.visible ? '1' : '0';
        return v;
    };
    EXPECT_EQ(visible(), "100");
    const cos::ObjectId a{4, 0}, b{5, 0};
    EXPECT_TRUE(engine.apply_layer_states(id, {{LayerStateChange::Action::On, b}}, true));
    EXPECT_EQ(visible(), "010");
    EXPECT_TRUE(engine.apply_layer_states(id, {{LayerStateChange::Action::On, a}}, false));
    EXPECT_EQ(visible(), "110");
    const render::RenderPool* pool = doc->render();
    EXPECT_FALSE(engine.apply_layer_states(id, {{LayerStateChange::Action::On, cos::ObjectId{99, 0}}}, true));
    EXPECT_EQ(doc->render(), pool);
    EXPECT_TRUE(engine.apply_layer_states(id, {{LayerStateChange::Action::Toggle, a}}, true));
    EXPECT_EQ(visible(), "010");
    EXPECT_FALSE(engine.set_layer_visible(id, 1, true));
    EXPECT_TRUE(engine.set_layer_visible(id, 2, true));
    EXPECT_EQ(doc->revision(), 0u);
    ASSERT_EQ(doc->render_params().layers->size(), 3u);
    EXPECT_TRUE((*doc->render_params().layers)[2].visible);

    EXPECT_FALSE(engine.set_reading_params(id, std::nullopt));
    EXPECT_TRUE(engine.set_reading_params(id, render::ReadingParams{}));
    EXPECT_EQ(doc->revision(), 1u);
    EXPECT_FALSE(engine.set_comments_hidden(id, false));
    EXPECT_TRUE(engine.set_comments_hidden(id, true));
    EXPECT_EQ(doc->revision(), 2u);
}

TEST(QueryTest, EarlierRevisionsOpenUnderTheirOwnName) {
    Engine engine;
    auto id = engine.open(OpenRequest::file_bytes("report.pdf", std::nullopt, simple_pdf(), std::nullopt));
    ASSERT_TRUE(id);
    ASSERT_TRUE(engine.apply_edit(*id, edits::SetDocumentInfo{"Title", "second"}));
    auto saved = engine.save_bytes(*id, SaveMode::Incremental);
    ASSERT_TRUE(engine.replace_document_bytes(*id, std::nullopt, *saved));
    EXPECT_EQ(engine.document(*id)->revision_ends().size(), 2u);
    EXPECT_EQ(engine.open_revision(*id, 3).error().message(), "the document has 2 revision(s)");
    EXPECT_EQ(engine.open_revision(*id, 0).error().message(), "the document has 2 revision(s)");
    auto first = engine.open_revision(*id, 1);
    ASSERT_TRUE(first);
    EXPECT_EQ(engine.document(*first)->name(), "report (revision 1).pdf");
    EXPECT_EQ(engine.document(*first)->summary().info.title, std::optional<std::string>("Old title"));
    EXPECT_EQ(engine.open_revision(DocId{50}, 1).error().message(), "no such document");
}

TEST(QueryTest, RevertTriesTheKnownPasswords) {
    if (!have_tool("qpdf")) GTEST_SKIP();
    TempDir dir;
    auto encrypted = qpdf_encrypt(dir, simple_pdf(), "old old-owner 256");
    ASSERT_TRUE(encrypted);
    Engine engine;
    const DocId id = open(engine, *encrypted, std::string("old-owner"));
    edits::ProtectWithPassword protect;
    protect.options.open_password = "new";
    protect.options.permissions_password = "new-owner";
    ASSERT_TRUE(engine.apply_edit(id, protect));
    // The file on disk still has the old passwords: the undo entry's pair opens it.
    ASSERT_TRUE(engine.revert_to_saved(id));
    const OpenDocument* doc = engine.document(id);
    EXPECT_EQ(doc->editor()->passwords.reopen_password, std::optional<std::string>("old-owner"));
    EXPECT_EQ(doc->password(), std::optional<std::string>("old-owner"));
    EXPECT_TRUE(doc->summary().encrypted);
}

TEST(QueryTest, SourcesForInsertingPages) {
    EXPECT_EQ(count_source_pages("three.pdf", simple_pdf()), 3u);
    auto junk = open_insert_source("junk.pdf", base::SharedBytes::copy_of(std::string_view("junk")));
    ASSERT_FALSE(junk);
    EXPECT_EQ(junk.error().kind(), EngineError::Kind::CouldNotUse);
    EXPECT_TRUE(junk.error().message().starts_with("couldn't use junk.pdf: ")) << junk.error().message();
    ASSERT_TRUE(have_tool("qpdf"));
    TempDir dir;
    auto locked = qpdf_encrypt(dir, simple_pdf(), "u o 256");
    EXPECT_EQ(open_insert_source("locked.pdf", *locked).error().message(),
              "couldn't use locked.pdf: it is password-protected");
    auto no_copy = qpdf_encrypt(dir, simple_pdf(), "'' o 256 --modify=none");
    EXPECT_EQ(open_insert_source("nocopy.pdf", *no_copy).error().message(),
              "couldn't use nocopy.pdf: its security settings don't allow copying pages");
}

TEST(QueryTest, TheFirstPageDrawsThroughThePool) {
    Engine engine;
    const DocId id = open(engine, simple_pdf());
    const OpenDocument* doc = engine.document(id);
    ASSERT_TRUE(doc->render());
    render::RasterRequest request;
    request.page = 0;
    request.scale = 0.25f;
    doc->render()->submit({request});
    std::optional<render::RenderOutput> out;
    for (int i = 0; i < 2000 && !out; ++i) {
        out = doc->render()->poll();
        if (!out) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(out);
    EXPECT_FALSE(out->error) << *out->error;
    EXPECT_EQ(out->width, 153u);
    EXPECT_EQ(out->pixels.size(), std::size_t{out->width} * out->height * 4);
}

}  // namespace
}  // namespace zantorel::engine

namespace zantorel::engine {
namespace {

TEST(ReadOnlyDocumentTest, AnswersNeutrallyAndRefusesEdits) {
    Engine engine;
    auto opened = prepare_open(engine.open_context(), OpenRequest::file_bytes("view.pdf", std::string("/tmp/view.pdf"), testing::simple_pdf(), std::nullopt));
    ASSERT_TRUE(opened);
    document_state(*opened).editor.reset();
    document_state(*opened).not_editable_reason = "syntax error at byte 9: bad object";
    const DocId id = engine.add_document(std::move(*opened));
    const OpenDocument* doc = engine.document(id);
    EXPECT_FALSE(doc->can_modify());
    EXPECT_FALSE(doc->has_full_access());
    EXPECT_FALSE(doc->has_restrictions());
    EXPECT_TRUE(doc->can_copy());
    EXPECT_FALSE(doc->security_summary());
    EXPECT_TRUE(doc->warnings().empty());
    EXPECT_EQ(doc->display_title(), "view.pdf");
    EXPECT_EQ(engine.apply_edit(id, edits::SetDocumentInfo{"Title", "x"}).error().message(),
              "this document can't be edited: syntax error at byte 9: bad object");
    EXPECT_EQ(engine.undo(id).error().message(), "nothing to undo");
    EXPECT_EQ(engine.revert_to_saved(id).error().kind(), EngineError::Kind::NotEditable);
    EXPECT_EQ(engine.full_save_bytes(id).error().kind(), EngineError::Kind::NotEditable);
    auto saved = engine.save_bytes(id, SaveMode::Incremental);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->same_buffer(doc->bytes()));
    // Save As of a document without an object tree changes its name and path.
    ASSERT_TRUE(engine.replace_document_bytes(id, std::string("/tmp/other/copy.pdf"), *saved));
    EXPECT_EQ(doc->name(), "copy.pdf");
    EXPECT_EQ(doc->path(), std::optional<std::string>("/tmp/other/copy.pdf"));
    EXPECT_EQ(doc->revision(), 1u);
}

}  // namespace
}  // namespace zantorel::engine

namespace zantorel::engine {
namespace {

TEST(AccessibilityFixTest, RulesBecomeEdits) {
    Engine engine;
    auto id = engine.open(OpenRequest::file_bytes("Report.pdf", std::nullopt, testing::simple_pdf(), std::nullopt));
    ASSERT_TRUE(id);
    const OpenDocument* doc = engine.document(*id);
    auto tabs = doc->accessibility_fix("Tab order", std::nullopt);
    ASSERT_TRUE(tabs);
    const auto* order = tabs->get_if<edits::SetPageTabOrder>();
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->pages, (PageList{0, 1, 2}));
    EXPECT_EQ(order->order, forms::TabOrder::Structure);
    EXPECT_EQ(tabs->label().text, "Set tab order");
    EXPECT_EQ(doc->accessibility_fix("Bookmarks", std::nullopt).error(), "\"Bookmarks\" has no automatic fix");
    EXPECT_EQ(doc->accessibility_fix("Primary language", "  ").error(), "give the document language (for example en-US)");
}

}  // namespace
}  // namespace zantorel::engine

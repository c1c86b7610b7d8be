#include <gtest/gtest.h>

#include "engine_fixture.hpp"
#include "zantorel/engine/reading_jobs.hpp"

namespace zantorel::engine {
namespace {

using namespace testing;

DocId open(Engine& engine, const base::SharedBytes& bytes, std::optional<std::string> password = std::nullopt) {
    auto id = engine.open(OpenRequest::file_bytes("doc.pdf", std::nullopt, bytes, std::move(password)));
    EXPECT_TRUE(id) << (id ? "" : id.error().message());
    return id ? *id : DocId{};
}

TEST(ApplyEditTest, InfoEditUndoRedoMoveTheRevisionByOne) {
    Engine engine;
    const DocId id = open(engine, simple_pdf());
    ASSERT_TRUE(engine.apply_edit(id, edits::SetDocumentInfo{"Title", "New title"}));
    const OpenDocument* doc = engine.document(id);
    EXPECT_EQ(doc->revision(), 1u);
    EXPECT_TRUE(doc->modified());
    EXPECT_EQ(doc->summary().info.title, std::optional<std::string>("New title"));
    EXPECT_EQ(doc->info_text("Title"), std::optional<std::string>("New title"));
    EXPECT_EQ(doc->last_undo_label(), std::optional<std::string_view>("Change Title"));

    auto undone = engine.undo(id);
    ASSERT_TRUE(undone);
    EXPECT_EQ("Undo " + undone->text, "Undo Change Title");
    EXPECT_EQ(doc->revision(), 2u);
    EXPECT_EQ(doc->summary().info.title, std::optional<std::string>("Old title"));
    EXPECT_FALSE(doc->last_undo_label());

    auto redone = engine.redo(id);
    ASSERT_TRUE(redone);
    EXPECT_EQ("Redo " + redone->text, "Redo Change Title");
    EXPECT_EQ(doc->revision(), 3u);
    EXPECT_EQ(doc->summary().info.title, std::optional<std::string>("New title"));
    EXPECT_EQ(engine.redo(id).error().message(), "nothing to redo");

    // A new edit after an undo empties the redo list.
    ASSERT_TRUE(engine.undo(id));
    ASSERT_TRUE(engine.apply_edit(id, edits::SetDocumentInfo{"Author", "Ann"}));
    EXPECT_EQ(engine.redo(id).error().message(), "nothing to redo");
}

TEST(ApplyEditTest, HistoryKeepsTheNewestHundredSteps) {
    Engine engine;
    const DocId id = open(engine, simple_pdf());
    for (int i = 0; i < 101; ++i)
        ASSERT_TRUE(engine.apply_edit(id, edits::SetDocumentInfo{"Subject", "step " + std::to_string(i)}));
    const OpenDocument* doc = engine.document(id);
    EXPECT_EQ(doc->editor()->undo.size(), 100u);
    EXPECT_EQ(doc->revision(), 101u);
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(engine.undo(id)) << i;
    EXPECT_EQ(engine.undo(id).error().message(), "nothing to undo");
    // The oldest step (to "step 0") was dropped: the document is back at "step 0", not at the file.
    EXPECT_EQ(doc->summary().info.subject, std::optional<std::string>("step 0"));
    EXPECT_EQ(doc->revision(), 201u);
}

TEST(ApplyEditTest, FailedEditsChangeNothing) {
    Engine engine;
    const DocId id = open(engine, simple_pdf());
    ASSERT_TRUE(engine.apply_edit(id, edits::SetDocumentInfo{"Title", "kept"}));
    const OpenDocument* doc = engine.document(id);
    const base::SharedBytes before = doc->bytes();

    auto rotate = engine.apply_edit(id, edits::RotatePages{{7}, 90});
    ASSERT_FALSE(rotate);
    EXPECT_EQ(rotate.error().message(), "page 8 does not exist");
    auto gone = engine.apply_edit(id, edits::DeleteComment{0, {cos::ObjectId{999, 0}, 0, "Text"}});
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().message(), "that comment no longer exists");
    auto empty_key = engine.apply_edit(id, edits::SetDocumentInfo{"", "x"});
    ASSERT_FALSE(empty_key);
    EXPECT_EQ(empty_key.error().kind(), EngineError::Kind::Organize);
    // A batch whose second request fails leaves the document as before the batch.
    auto batch = engine.apply_edit(
        id, edits::Batch{"Two steps", {edits::SetDocumentInfo{"Title", "lost"}, edits::DeletePages{{0, 1, 2}}}});
    ASSERT_FALSE(batch);
    EXPECT_EQ(batch.error().message(), "a document must keep at least one page");
    auto unprotected = engine.apply_edit(id, edits::RemoveSecurity{});
    EXPECT_EQ(unprotected.error().message(), "the document isn't protected");

    EXPECT_EQ(doc->revision(), 1u);
    EXPECT_EQ(doc->editor()->undo.size(), 1u);
    EXPECT_TRUE(doc->bytes().same_buffer(before));
    EXPECT_EQ(doc->info_text("Title"), std::optional<std::string>("kept"));
}

TEST(ApplyEditTest, BatchIsOneStepUnderItsName) {
    Engine engine;
    const DocId id = open(engine, simple_pdf());
    ASSERT_TRUE(engine.apply_edit(
        id, edits::Batch{"Describe", {edits::SetDocumentInfo{"Title", "T"}, edits::SetDocumentInfo{"Author", "A"}}}));
    const OpenDocument* doc = engine.document(id);
    EXPECT_EQ(doc->revision(), 1u);
    EXPECT_EQ(doc->summary().info.author, std::optional<std::string>("A"));
    EXPECT_EQ(engine.undo(id)->text, "Describe");
    EXPECT_FALSE(doc->summary().info.author);
    ASSERT_TRUE(engine.apply_edit(id, edits::Batch{"Nothing", {}}));
    EXPECT_EQ(doc->revision(), 3u);
}

TEST(ApplyEditTest, InfoValuesOfOnlySpacesAndNulsReadAsAbsent) {
    Engine engine;
    const DocId id = open(engine, simple_pdf());
    ASSERT_TRUE(engine.apply_edit(id, edits::SetDocumentInfo{"Title", std::string(" \0 ", 3)}));
    EXPECT_FALSE(engine.document(id)->summary().info.title);
}

TEST(SaveTest, InfoEditIsSavedIncrementally) {
    if (!have_tool("qpdf") || !have_tool("pdfinfo")) GTEST_SKIP() << "qpdf and pdfinfo are needed";
    TempDir dir;
    Engine engine;
    const base::SharedBytes original = simple_pdf();
    const DocId id = open(engine, original);
    auto unchanged = engine.save_bytes(id, SaveMode::Incremental);
    ASSERT_TRUE(unchanged);
    EXPECT_TRUE(unchanged->same_buffer(original));

    ASSERT_TRUE(engine.apply_edit(id, edits::SetDocumentInfo{"Title", "Sommaire \xC3\xA9t\xC3\xA9"}));
    auto saved = engine.save_bytes(id, SaveMode::Incremental);
    ASSERT_TRUE(saved) << saved.error().message();
    ASSERT_GT(saved->size(), original.size());
    EXPECT_TRUE(std::equal(original.view().begin(), original.view().end(), saved->view().begin()));
    EXPECT_EQ(qpdf_check(dir, *saved).status, 0) << qpdf_check(dir, *saved).output;
    const auto info = pdfinfo(dir, *saved);
    EXPECT_NE(info.output.find("Title:           Sommaire \xC3\xA9t\xC3\xA9"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("Pages:           3"), std::string::npos);
    EXPECT_TRUE(engine.document(id)->modified());  // saving does not change the document

    auto full = engine.full_save_bytes(id);
    ASSERT_TRUE(full) << full.error().message();
    EXPECT_EQ(qpdf_check(dir, *full).status, 0);
    EXPECT_NE(pdfinfo(dir, *full).output.find("Sommaire"), std::string::npos);
}

TEST(SaveTest, SavesCarryTheEngineClockAsModificationDate) {
    if (!have_tool("pdfinfo")) GTEST_SKIP() << "pdfinfo is needed";
    TempDir dir;
    Engine engine;
    engine.clock_override = [] { return std::int64_t{1767798300}; };  // 2026-01-07 15:05:00 UTC
    const DocId id = open(engine, simple_pdf());
    ASSERT_TRUE(engine.apply_edit(id, edits::SetDocumentInfo{"Author", "Ann"}));
    for (auto saved : {engine.save_bytes(id, SaveMode::Incremental), engine.full_save_bytes(id)}) {
        ASSERT_TRUE(saved);
        const auto info = pdfinfo(dir, *saved, "-isodates");
        EXPECT_NE(info.output.find("ModDate:         2026-01-07T15:05:00Z"), std::string::npos) << info.output;
        EXPECT_NE(info.output.find("Author:          Ann"), std::string::npos) << info.output;
    }
}

TEST(SaveTest, ReplaceAndRevertFollowTheSavedFile) {
    Engine engine;
    const DocId id = open(engine, simple_pdf());
    ASSERT_TRUE(engine.apply_edit(id, edits::SetDocumentInfo{"Title", "Saved"}));
    auto saved = engine.save_bytes(id, SaveMode::Incremental);
    ASSERT_TRUE(saved);
    ASSERT_TRUE(engine.replace_document_bytes(id, std::string("/tmp/out/renamed.pdf"), *saved));
    const OpenDocument* doc = engine.document(id);
    EXPECT_EQ(doc->name(), "renamed.pdf");
    EXPECT_FALSE(doc->modified());
    EXPECT_EQ(doc->revision(), 2u);
    EXPECT_EQ(doc->editor()->undo.size(), 1u);

    ASSERT_TRUE(engine.apply_edit(id, edits::SetDocumentInfo{"Title", "Unsaved"}));
    ASSERT_TRUE(engine.revert_to_saved(id));
    EXPECT_EQ(doc->summary().info.title, std::optional<std::string>("Saved"));
    EXPECT_TRUE(doc->editor()->undo.empty());
    EXPECT_FALSE(doc->modified());

    ASSERT_TRUE(engine.reopen_document(id, simple_pdf()));
    doc = engine.document(id);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->summary().info.title, std::optional<std::string>("Old title"));
    EXPECT_EQ(doc->revision(), 5u);
    EXPECT_EQ(doc->snapshot_revision(), 5u);
    EXPECT_EQ(engine.documents().size(), 1u);
    EXPECT_EQ(engine.undo(id).error().message(), "nothing to undo");
    auto gone = engine.reopen_document(DocId{77}, simple_pdf());
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().message(), "the document is not open");
}

TEST(SaveTest, RecoverySnapshotsOncePerRevision) {
    Engine engine;
    const DocId id = open(engine, simple_pdf());
    EXPECT_TRUE(engine.recovery_snapshots_due().empty());
    ASSERT_TRUE(engine.apply_edit(id, edits::SetDocumentInfo{"Title", "x"}));
    auto due = engine.recovery_snapshots_due();
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].id, id);
    EXPECT_TRUE(due[0].bytes.same_buffer(engine.document(id)->bytes()));
    // The snapshot is the document as it stands, with its change.
    auto current = due[0].current_bytes();
    ASSERT_TRUE(current);
    auto reread = cos::Document::open(*current, std::nullopt);
    ASSERT_TRUE(reread);
    EXPECT_GT(current->size(), due[0].bytes.size());
    EXPECT_TRUE(engine.recovery_snapshots_due().empty());
}

// The autosave writes a snapshot as pieces: the bytes the document was opened from,
// shared and not copied, then the update; together they are the snapshot's bytes.
TEST(SaveTest, RecoveryPiecesShareTheOpenedBytesAndMakeTheSnapshot) {
    Engine engine;
    const base::SharedBytes opened = simple_pdf();
    const DocId id = open(engine, opened);
    ASSERT_TRUE(engine.apply_edit(id, edits::SetDocumentInfo{"Title", "in the snapshot"}));
    auto due = recovery_pieces_due(engine);
    ASSERT_EQ(due.size(), 1u);
    auto pieces = due[0].current_pieces();
    ASSERT_TRUE(pieces);
    ASSERT_EQ(pieces->pieces().size(), 2u);
    EXPECT_TRUE(pieces->pieces().front().same_buffer(opened));
    auto whole = due[0].snapshot.current_bytes();
    ASSERT_TRUE(whole);
    EXPECT_EQ(base::to_string(pieces->joined().view()), base::to_string(whole->view()));
    Engine reader;
    const DocId reread = open(reader, pieces->joined());
    EXPECT_EQ(reader.document(reread)->summary().info.title, std::optional<std::string>("in the snapshot"));
    EXPECT_TRUE(recovery_pieces_due(engine).empty());
}

// The snapshot of an encrypted document, whether its changes make an update or a
// rewrite, is as encrypted as the file: qpdf reads it only with the password.
TEST(SaveTest, RecoverySnapshotsOfEncryptedDocumentsStayEncrypted) {
    TempDir dir;
    for (const std::string encryption : {"user owner 256", "user owner 128 --use-aes=y"}) {
        SCOPED_TRACE(encryption);
        const auto encrypted = qpdf_encrypt(dir, simple_pdf(), encryption);
        ASSERT_TRUE(encrypted);
        Engine engine;
        const DocId id = open(engine, *encrypted, "user");
        ASSERT_TRUE(engine.apply_edit(id, edits::SetDocumentInfo{"Title", "secret title"}));
        auto due = engine.recovery_snapshots_due();
        ASSERT_EQ(due.size(), 1u);
        EXPECT_TRUE(due[0].encrypted);
        auto current = due[0].current_bytes();
        ASSERT_TRUE(current);
        EXPECT_EQ(base::as_chars(current->view()).find("secret title"), std::string_view::npos);
        const auto path = dir.file("snapshot.pdf");
        write_file(path, *current);
        const auto shown = run_command("qpdf --password=user --show-encryption '" + path.string() + "'");
        EXPECT_EQ(shown.status, 0) << shown.output;
        EXPECT_NE(shown.output.find("R = "), std::string::npos) << shown.output;
        EXPECT_EQ(shown.output.find("File is not encrypted"), std::string::npos) << shown.output;
        EXPECT_NE(run_command("qpdf --check '" + path.string() + "'").status, 0);
        EXPECT_EQ(run_command("qpdf --password=user --check '" + path.string() + "'").status, 0);
    }
}

}  // namespace
}  // namespace zantorel::engine

namespace zantorel::engine {
namespace {

TEST(ApplyEditTest, FlatteningFillAndSignAddsAStepOnlyWhenMarksAreShown) {
    struct Case {
        std::string name;
        std::string annot;  // the page's one annotation
        bool marks;
    };
    const std::vector<Case> cases = {
        {"plain note", "<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] >>", false},
        {"hidden mark", "<< /Type /Annot /Subtype /Stamp /Rect [0 0 10 10] /ZTFillSign true /F 2 >>", false},
        {"mark set false", "<< /Type /Annot /Subtype /Stamp /Rect [0 0 10 10] /ZTFillSign false >>", false},
        {"visible mark", "<< /Type /Annot /Subtype /Stamp /Rect [0 0 10 10] /ZTFillSign true /F 4 >>", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine;
        auto id = engine.open(OpenRequest::file_bytes(
            "doc.pdf", std::nullopt,
            testing::make_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>", c.annot})));
        ASSERT_TRUE(id);
        auto flattened = engine.apply_edit(*id, edits::FlattenFillSign{});
        EXPECT_TRUE(flattened);
        EXPECT_EQ(engine.document(*id)->revision(), c.marks ? 1u : 0u);
        EXPECT_EQ(engine.document(*id)->editor()->undo.empty(), !c.marks);
        EXPECT_EQ(engine.document(*id)->modified(), c.marks);
    }
}

}  // namespace
}  // namespace zantorel::engine

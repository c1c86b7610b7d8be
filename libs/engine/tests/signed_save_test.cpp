// Saving a signed document whose cross-reference data is damaged: the engine says
// before the save that it can't be an update and that a full rewrite breaks the
// signature, and both answers of the user (save in full anyway, save as a new
// file) can be carried out. The signed file is made here: qpdf writes the
// document, a signing update is appended by hand and openssl signs its bytes.
#include <gtest/gtest.h>

#include "signed_fixture.hpp"

namespace zantorel::engine {
namespace {

using namespace testing;
using namespace testing::signed_detail;

struct SignedDocument {
    Engine engine;
    DocId id;
};

// Opens the signed file at `path` and makes one change.
void open_and_edit(SignedDocument& d, const std::filesystem::path& path) {
    auto id = d.engine.open(OpenRequest::file(path.string()));
    ASSERT_TRUE(id) << id.error().message();
    d.id = *id;
    ASSERT_TRUE(d.engine.document(d.id)->is_signed());
    ASSERT_TRUE(d.engine.apply_edit(d.id, edits::SetDocumentInfo{"Title", "Changed after signing"}));
}

TEST(SignedSaveTest, ADamagedSignedFileIsSavedInFullOnlyWhenAskedAndTheUserMayChooseEitherWay) {
    if (!have_tool("qpdf") || !have_tool("openssl")) GTEST_SKIP() << "qpdf or openssl missing";
    TempDir dir;
    const std::optional<std::string> signed_file = damaged_signed_file(dir);
    ASSERT_TRUE(signed_file);
    ASSERT_TRUE(signature_holds(dir, *signed_file));
    const auto path = dir.file("signed.pdf");
    write_text(path, *signed_file);

    // Before saving, the engine says what a save would do.
    SignedDocument in_place;
    open_and_edit(in_place, path);
    EXPECT_EQ(in_place.engine.save_plan(in_place.id),
              (SavePlan{SaveKind::FullRewrite, FullRewriteReason::DamagedFile, true}));
    auto refused = in_place.engine.save_bytes(in_place.id, SaveMode::Incremental);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), EngineError::Kind::UpdateNotPossible);
    EXPECT_EQ(refused.error().message(),
              "this file's cross-reference data is damaged, so the changes can't be added to it as an update, and "
              "writing it in full would invalidate its signatures: save it as a new file");

    // Save in full anyway: the file is written anew in its place and its signature
    // no longer holds; the document goes on from the saved file.
    auto whole = in_place.engine.save_bytes(in_place.id, SaveMode::FullIfNeeded);
    ASSERT_TRUE(whole) << whole.error().message();
    write_file(path, *whole);
    ASSERT_TRUE(in_place.engine.replace_document_bytes(in_place.id, path.string(), *whole));
    EXPECT_FALSE(signature_holds(dir, read_text(path)));
    auto check = qpdf_check(dir, *whole);
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_EQ(in_place.engine.document(in_place.id)->summary().info.title, "Changed after signing");
    EXPECT_EQ(in_place.engine.save_plan(in_place.id), SavePlan{});
    ASSERT_TRUE(in_place.engine.apply_edit(in_place.id, edits::SetDocumentInfo{"Subject", "Saved again"}));
    EXPECT_EQ(in_place.engine.save_plan(in_place.id), SavePlan{SaveKind::Update});

    // Save As: the copy is written in full and the signed file stays as it was.
    write_text(path, *signed_file);
    SignedDocument copy;
    open_and_edit(copy, path);
    auto saved_as = copy.engine.save_bytes(copy.id, SaveMode::FullIfNeeded);
    ASSERT_TRUE(saved_as) << saved_as.error().message();
    const auto copy_path = dir.file("signed copy.pdf");
    write_file(copy_path, *saved_as);
    ASSERT_TRUE(copy.engine.replace_document_bytes(copy.id, copy_path.string(), *saved_as));
    EXPECT_EQ(copy.engine.document(copy.id)->name(), "signed copy.pdf");
    EXPECT_EQ(read_text(path), *signed_file);
    EXPECT_TRUE(signature_holds(dir, read_text(path)));
    EXPECT_EQ(copy.engine.document(copy.id)->summary().info.title, "Changed after signing");
}

}  // namespace
}  // namespace zantorel::engine

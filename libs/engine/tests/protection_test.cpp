#include <gtest/gtest.h>

#include "engine_fixture.hpp"

namespace zantorel::engine {
namespace {

using namespace testing;

DocId open(Engine& engine, const base::SharedBytes& bytes, std::optional<std::string> password = std::nullopt) {
    auto id = engine.open(OpenRequest::file_bytes("doc.pdf", std::nullopt, bytes, std::move(password)));
    EXPECT_TRUE(id) << (id ? "" : id.error().message());
    return id ? *id : DocId{};
}

edits::ProtectWithPassword protect(std::optional<std::string> open_password, std::optional<std::string> owner,
                                   crypt::EncryptionMethod method = crypt::EncryptionMethod::Aes256) {
    edits::ProtectWithPassword p;
    p.options.open_password = std::move(open_password);
    p.options.permissions_password = std::move(owner);
    p.options.method = method;
    return p;
}

class ProtectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_tool("qpdf") || !have_tool("pdfinfo")) GTEST_SKIP() << "qpdf and pdfinfo are needed";
    }
    TempDir dir;
};

TEST_F(ProtectionTest, ProtectingSavesAnEncryptedFileAndUndoes) {
    Engine engine;
    const DocId id = open(engine, simple_pdf());
    ASSERT_TRUE(engine.apply_edit(id, protect("user", "owner")));
    const OpenDocument* doc = engine.document(id);
    EXPECT_EQ(doc->revision(), 1u);
    EXPECT_EQ(doc->password(), std::optional<std::string>("user"));
    EXPECT_EQ(doc->editor()->passwords, (PasswordPair{"user", "owner"}));
    EXPECT_TRUE(doc->summary().encrypted);
    const auto summary = doc->security_summary();
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->method, "AES, 256-bit");
    EXPECT_TRUE(summary->changed);
    EXPECT_FALSE(summary->owner);
    EXPECT_TRUE(doc->can_modify());  // the tests read the handler the file was opened with

    auto saved = engine.save_bytes(id, SaveMode::Incremental);
    ASSERT_TRUE(saved) << saved.error().message();
    EXPECT_NE(pdfinfo(dir, *saved).status, 0);  // no password: refused
    const auto info = pdfinfo(dir, *saved, "-upw user");
    EXPECT_EQ(info.status, 0) << info.output;
    EXPECT_NE(info.output.find("Encrypted:       yes"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("AES-256"), std::string::npos) << info.output;
    EXPECT_EQ(qpdf_check(dir, *saved, "user").status, 0);

    // The saved file opens with its passwords, restricted by the user one.
    Engine reader;
    const DocId as_user = open(reader, *saved, std::string("user"));
    EXPECT_TRUE(reader.document(as_user)->has_restrictions());
    EXPECT_FALSE(reader.document(as_user)->can_modify());
    EXPECT_TRUE(reader.document(as_user)->can_copy() == false);
    const DocId as_owner = open(reader, *saved, std::string("owner"));
    EXPECT_TRUE(reader.document(as_owner)->has_full_access());
    EXPECT_EQ(reader.apply_edit(as_user, edits::SetDocumentInfo{"Title", "x"}).error().message(),
              "the document's security settings don't allow changes to the document; open it with the owner "
              "password to make this change");

    auto undone = engine.undo(id);
    ASSERT_TRUE(undone);
    EXPECT_EQ(undone->text, "Protect with password");
    EXPECT_FALSE(doc->password());
    EXPECT_FALSE(doc->summary().encrypted);
    EXPECT_FALSE(doc->security_summary());
    EXPECT_EQ(doc->revision(), 2u);
}

TEST_F(ProtectionTest, AnOpenPasswordAloneGetsARandomPermissionsPassword) {
    Engine engine;
    const DocId id = open(engine, simple_pdf());
    ASSERT_TRUE(engine.apply_edit(id, protect("only", std::nullopt, crypt::EncryptionMethod::Rc4_128)));
    EXPECT_EQ(engine.document(id)->editor()->passwords, (PasswordPair{"only", "only"}));
    auto saved = engine.save_bytes(id, SaveMode::Incremental);
    ASSERT_TRUE(saved);
    EXPECT_NE(pdfinfo(dir, *saved, "-upw only").output.find("RC4"), std::string::npos);
    // The open password gives user access only: the owner password is another, random one.
    Engine reader;
    const DocId reopened = open(reader, *saved, std::string("only"));
    EXPECT_FALSE(reader.document(reopened)->editor()->document.permissions()->owner);
    EXPECT_EQ(reader.document(reopened)->security_summary()->method, "RC4, 128-bit");

    auto refused = engine.apply_edit(id, protect(std::nullopt, std::nullopt));
    EXPECT_EQ(refused.error().message(), "enter a password to open the document, a permissions password, or both");
}

TEST_F(ProtectionTest, RemovingSecurityWithOwnerAccess) {
    auto encrypted = qpdf_encrypt(dir, simple_pdf(), "user owner 256");
    ASSERT_TRUE(encrypted);
    Engine engine;
    const DocId id = open(engine, *encrypted, std::string("owner"));
    ASSERT_TRUE(engine.document(id)->has_full_access());
    ASSERT_TRUE(engine.apply_edit(id, edits::RemoveSecurity{}));
    const OpenDocument* doc = engine.document(id);
    EXPECT_FALSE(doc->password());
    EXPECT_FALSE(doc->summary().encrypted);
    auto saved = engine.save_bytes(id, SaveMode::Incremental);
    ASSERT_TRUE(saved) << saved.error().message();
    const auto info = pdfinfo(dir, *saved);
    EXPECT_EQ(info.status, 0) << info.output;
    EXPECT_NE(info.output.find("Encrypted:       no"), std::string::npos) << info.output;
    EXPECT_EQ(qpdf_check(dir, *saved).status, 0);
}

TEST_F(ProtectionTest, RestrictedDocumentsRefuseByPermissionClass) {
    auto encrypted = qpdf_encrypt(dir, simple_pdf(),
                                  "user owner 256 --print=full --modify=none --extract=n --annotate=n --form=n "
                                  "--assemble=n");
    ASSERT_TRUE(encrypted);
    Engine engine;
    auto wrong = engine.open(OpenRequest::file_bytes("doc.pdf", std::nullopt, *encrypted, std::string("nope")));
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().kind(), EngineError::Kind::PasswordIncorrect);
    EXPECT_EQ(wrong.error().message(), "the password is incorrect");
    auto missing = engine.open(OpenRequest::file_bytes("doc.pdf", std::nullopt, *encrypted, std::nullopt));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), EngineError::Kind::PasswordRequired);
    EXPECT_EQ(missing.error().message(), "the document is protected by a password");

    const DocId id = open(engine, *encrypted, std::string("user"));
    const OpenDocument* doc = engine.document(id);
    EXPECT_TRUE(doc->has_restrictions());
    EXPECT_FALSE(doc->can_assemble());
    EXPECT_FALSE(doc->can_fill_forms());
    auto info = engine.apply_edit(id, edits::SetDocumentInfo{"Title", "x"});
    EXPECT_EQ(info.error().text(), "changes to the document");
    auto security = engine.apply_edit(id, edits::RemoveSecurity{});
    EXPECT_EQ(security.error().text(), "changing security");
    auto batch = engine.apply_edit(id, edits::Batch{"b", {edits::RotatePages{{0}, 90}, edits::FillField{"f", {}}}});
    EXPECT_EQ(batch.error().text(), "page changes");
    EXPECT_EQ(doc->revision(), 0u);
    EXPECT_TRUE(engine.unlock(DocId{9}, "owner").error().message() == "no such document");
}

TEST_F(ProtectionTest, SecuritySummaryNamesTheMethod) {
    struct Case {
        std::string args;
        std::string method;
    };
    const std::vector<Case> cases = {{"u o 40", "RC4, 40-bit"},
                                     {"u o 128 --use-aes=n", "RC4, 128-bit"},
                                     {"u o 128 --use-aes=y", "AES, 128-bit"},
                                     {"u o 256", "AES, 256-bit"}};
    for (const Case& c : cases) {
        auto encrypted = qpdf_encrypt(dir, simple_pdf(), c.args);
        ASSERT_TRUE(encrypted) << c.args;
        Engine engine;
        const DocId id = open(engine, *encrypted, std::string("o"));
        const auto summary = engine.document(id)->security_summary();
        ASSERT_TRUE(summary) << c.args;
        EXPECT_EQ(summary->method, c.method);
        EXPECT_TRUE(summary->owner);
        EXPECT_FALSE(summary->changed);
    }
}

TEST_F(ProtectionTest, SignedDocumentsRefuseRewritesButTakeIncrementalChanges) {
    Engine engine;
    const base::SharedBytes original = signed_pdf();
    const DocId id = open(engine, original);
    const OpenDocument* doc = engine.document(id);
    ASSERT_TRUE(doc->is_signed());
    auto refused = engine.apply_edit(id, protect("a", "b"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(),
              "Protect with password isn't possible in a signed document: it would rewrite the file and invalidate "
              "the signatures");
    EXPECT_EQ(doc->revision(), 0u);

    ASSERT_TRUE(engine.apply_edit(id, edits::SetDocumentInfo{"Title", "Signed and described"}));
    auto saved = engine.save_bytes(id, SaveMode::Incremental);
    ASSERT_TRUE(saved);
    ASSERT_GT(saved->size(), original.size());
    EXPECT_TRUE(std::equal(original.view().begin(), original.view().end(), saved->view().begin()));
    EXPECT_NE(pdfinfo(dir, *saved).output.find("Signed and described"), std::string::npos);
    EXPECT_EQ(engine.full_save_bytes(id).error().kind(), EngineError::Kind::SignedNeedsIncremental);
    EXPECT_TRUE(doc->is_signed());

    // An empty signature field protects nothing.
    const DocId empty = open(engine, unsigned_field_pdf());
    EXPECT_FALSE(engine.document(empty)->is_signed());
    EXPECT_TRUE(engine.apply_edit(empty, protect("a", "b")));
}

TEST(RealFileTest, InfoEditOfARealFile) {
    const std::string path = "/usr/share/doc/texlive-doc/bibtex/base/btxdoc.pdf";
    auto bytes = base::read_file(path);
    if (!bytes || !have_tool("qpdf") || !have_tool("pdfinfo")) GTEST_SKIP() << "needs " << path << ", qpdf, pdfinfo";
    TempDir dir;
    const base::SharedBytes original(std::move(*bytes));
    Engine engine;
    const DocId id = open(engine, original);
    const std::uint64_t pages = engine.document(id)->summary().page_count();
    EXPECT_GT(pages, 1u);
    ASSERT_TRUE(engine.apply_edit(id, edits::SetDocumentInfo{"Title", "BibTeXing, again"}));
    auto saved = engine.save_bytes(id, SaveMode::Incremental);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(std::equal(original.view().begin(), original.view().end(), saved->view().begin()));
    EXPECT_EQ(qpdf_check(dir, *saved).status, 0);
    const auto info = pdfinfo(dir, *saved);
    EXPECT_NE(info.output.find("Title:           BibTeXing, again"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("Pages:           " + std::to_string(pages)), std::string::npos);
}

}  // namespace
}  // namespace zantorel::engine

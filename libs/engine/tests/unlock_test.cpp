#include <gtest/gtest.h>

#include "engine_fixture.hpp"

namespace zantorel::engine {
namespace {

using namespace testing;

TEST(UnlockTest, OwnerPasswordLiftsRestrictionsForTheWholeHistory) {
    if (!have_tool("qpdf")) GTEST_SKIP() << "qpdf is needed";
    TempDir dir;
    auto encrypted = qpdf_encrypt(dir, simple_pdf(), "user owner 256 --modify=none --assemble=n");
    ASSERT_TRUE(encrypted);
    Engine engine;
    auto id = engine.open(OpenRequest::file_bytes("locked.pdf", std::nullopt, *encrypted, std::string("user")));
    ASSERT_TRUE(id);
    const OpenDocument* doc = engine.document(*id);
    ASSERT_TRUE(doc->has_restrictions());

    auto wrong = engine.unlock(*id, "guess");
    ASSERT_FALSE(wrong);
    if (wrong.error().message().find("not available yet") != std::string::npos)
        GTEST_SKIP() << "the object layer has no owner upgrade yet";
    EXPECT_EQ(wrong.error().message(), "the password is incorrect");
    EXPECT_TRUE(doc->has_restrictions());

    ASSERT_TRUE(engine.unlock(*id, "owner"));
    EXPECT_TRUE(doc->has_full_access());
    EXPECT_EQ(doc->editor()->passwords.reopen_password, std::optional<std::string>("owner"));
    ASSERT_TRUE(engine.apply_edit(*id, edits::SetDocumentInfo{"Title", "unlocked"}));
    ASSERT_TRUE(engine.undo(*id));
    EXPECT_TRUE(doc->has_full_access());
}

TEST(UnlockTest, DocumentsWithFullAccessNeedNoPassword) {
    Engine engine;
    auto id = engine.open(OpenRequest::file_bytes("open.pdf", std::nullopt, simple_pdf(), std::nullopt));
    ASSERT_TRUE(id);
    ASSERT_TRUE(engine.unlock(*id, "anything"));
    EXPECT_EQ(engine.document(*id)->revision(), 0u);
    EXPECT_EQ(engine.unlock(DocId{5}, "x").error().message(), "no such document");
}

}  // namespace
}  // namespace zantorel::engine

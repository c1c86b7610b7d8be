#include <gtest/gtest.h>

#include <set>

#include "dispatch.hpp"
#include "engine_fixture.hpp"
#include "text_util.hpp"

namespace zantorel::engine {
namespace {

TEST(CommentIdentityTest, IdsHaveTheVersionFourForm) {
    EditContext context;
    context.id_seed = 12345;
    context.now_text = "D:20260107150500Z";
    std::set<std::string> seen;
    for (int i = 0; i < 4; ++i) {
        const CommentIdentity identity = new_comment_identity(context);
        ASSERT_EQ(identity.id.size(), 36u) << identity.id;
        EXPECT_EQ(identity.id[14], '4');
        EXPECT_NE(std::string("89ab").find(identity.id[19]), std::string::npos) << identity.id;
        EXPECT_EQ(identity.date, context.now_text);
        seen.insert(identity.id);
    }
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_EQ(context.id_counter, 8u);
}

TEST(RandomBlockTest, BlocksComeFromTheSystemGenerator) {
    // Two blocks drawn with the same context state differ: nothing is derived from it.
    const auto a = random_block();
    const auto b = random_block();
    EXPECT_NE(a, b);
    EXPECT_EQ(lower_hex(a).size(), 64u);
    EXPECT_EQ(lower_hex(std::array<std::uint8_t, 2>{0x0f, 0xa0}), "0fa0");
    EXPECT_EQ(lower_hex(std::array<std::uint8_t, 3>{0, 15, 255}), "000fff");  // two digits a byte, leading 0 kept
    EXPECT_EQ(lower_hex(std::array<std::uint8_t, 3>{0x00, 0x0F, 0xA5}), "000fa5");
    EXPECT_EQ(lower_hex(std::span<const std::uint8_t>{}), "");
}

TEST(TextUtilTest, WhiteSpaceAndPasswords) {
    EXPECT_EQ(trim_white_space("\xE3\x80\x80 Title\t\xC2\xA0"), "Title");
    EXPECT_EQ(trim_white_space(" \xFF "), "\xFF");
    EXPECT_TRUE(contains_white_space("a\xE2\x80\x83" "b"));
    EXPECT_FALSE(contains_white_space("about:blank"));
    EXPECT_EQ(password_text("caf\xC3\xA9"), "caf\xC3\xA9");
    EXPECT_EQ(password_text("caf\xE9"), "caf\xC3\xA9");  // PDFDocEncoding e-acute

    std::vector<std::string> notices;
    std::vector<std::string> many;
    for (int i = 0; i < 60; ++i) many.push_back("n" + std::to_string(i % 55));
    append_notices(notices, many);
    EXPECT_EQ(notices.size(), 50u);
    append_notices(notices, {"n1", "new"});
    EXPECT_EQ(notices.size(), 50u);
}

TEST(TrustedListTest, ReplacingTheListRevalidatesWithoutNewRevisions) {
    Engine engine;
    auto id = engine.open(OpenRequest::file_bytes("signed.pdf", std::nullopt, testing::signed_pdf(), std::nullopt));
    ASSERT_TRUE(id);
    const auto before = engine.document(*id)->signature_reports();
    Certificate trusted;
    trusted.der = base::to_vec("der");
    engine.set_trusted_certificates({trusted});
    const OpenDocument* doc = engine.document(*id);
    EXPECT_EQ(doc->trusted_certificates(), engine.trusted_certificates());
    // The reports are made again on a job, not by the swap.
    EXPECT_EQ(doc->signature_reports(), before);
    auto job = engine.validation_job(*id);
    ASSERT_TRUE(job) << job.error().message();
    ASSERT_TRUE(engine.finish_validation(testing::run_job(std::move(*job))));
    EXPECT_NE(doc->signature_reports(), before);
    EXPECT_TRUE(doc->is_signed());
    EXPECT_EQ(doc->revision(), 0u);
    EXPECT_EQ(engine.open_context().trusted, engine.trusted_certificates());
}

TEST(BookmarkPagesTest, FirstBookmarkOfEachPage) {
    auto bytes = testing::make_pdf(
        {"<< /Type /Catalog /Pages 2 0 R /Outlines 6 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
         "<< /Type /Outlines /First 7 0 R /Last 9 0 R /Count 3 >>",
         "<< /Title (Intro) /Parent 6 0 R /Next 8 0 R /Dest [5 0 R /Fit] >>",
         "<< /Title (Scope) /Parent 6 0 R /Prev 7 0 R /Next 9 0 R /Dest [5 0 R /Fit] >>",
         "<< /Title (Start) /Parent 6 0 R /Prev 8 0 R /Dest [3 0 R /Fit] >>"});
    Engine engine;
    auto id = engine.open(OpenRequest::file_bytes("book.pdf", std::nullopt, bytes, std::nullopt));
    ASSERT_TRUE(id);
    const auto pages = engine.bookmark_pages(*id);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0], (std::pair<std::string, std::uint64_t>{"Start", 0}));
    EXPECT_EQ(pages[1], (std::pair<std::string, std::uint64_t>{"Intro", 2}));
    EXPECT_TRUE(engine.bookmark_pages(DocId{9}).empty());
}

}  // namespace
}  // namespace zantorel::engine

namespace zantorel::engine {
namespace {

// A tag property is refused unless its object is a structure tag that the structure
// tree reaches through a reference and its value keeps the rules; refusals leave the
// document unchanged, and a good value is one undoable edit.
TEST(TagPropertyTest, OnlyReachableIndirectTagsAndGoodValuesPass) {
    Engine engine;
    const auto bytes = testing::make_pdf({
        "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 4 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
        "<< /Type /StructTreeRoot /K [5 0 R] >>",
        "<< /Type /StructElem /S /Document /P 4 0 R /K [<< /S /Div /P 5 0 R /K 6 0 R >> 0 << /Type /MCR /MCID 1 >>] >>",
        "<< /S /P /P 5 0 R /K [5 0 R 7 0 R] >>",  // untyped; its kids lead back to 5
        "<< /Type /OBJR /Obj 3 0 R >>",
        "<< /Type /StructElem /S /P >>",  // reached by nothing
    });
    auto id = engine.open(OpenRequest::file_bytes("tags.pdf", std::nullopt, bytes, std::nullopt));
    ASSERT_TRUE(id);
    const std::string name_rule = "a tag type must be a nonempty PDF name using letters, digits, colon, period, underscore or hyphen";
    struct Case {
        std::uint32_t object;
        std::uint16_t generation;
        TagProperty property;
        std::optional<std::string> value;
        std::string message;
    };
    const Case cases[] = {
        {8, 0, TagProperty::Title, "Intro", "object 8 0 R is not a reachable indirect structure tag"},
        {3, 0, TagProperty::Title, "Intro", "object 3 0 R is not a reachable indirect structure tag"},
        {7, 0, TagProperty::Title, "Intro", "object 7 0 R is not a reachable indirect structure tag"},
        {6, 1, TagProperty::Title, "Intro", "object 6 1 R is not a reachable indirect structure tag"},
        {40, 0, TagProperty::Title, "Intro", "object 40 0 R is not a reachable indirect structure tag"},
        {6, 0, TagProperty::TagType, std::nullopt, name_rule},
        {5, 0, TagProperty::Language, std::string(65537, 'x'), "tag property text is too long (maximum 65536 bytes)"},
    };
    for (const Case& c : cases) {
        auto refused = engine.apply_edit(*id, edits::SetTagProperties{{c.object, c.generation}, c.property, c.value});
        ASSERT_FALSE(refused) << c.object;
        EXPECT_EQ(refused.error().kind(), EngineError::Kind::Accessibility);
        EXPECT_EQ(refused.error().message(), c.message) << c.object;
    }
    EXPECT_FALSE(engine.document(*id)->modified());

    ASSERT_TRUE(engine.apply_edit(*id, edits::SetTagProperties{{6, 0}, TagProperty::Title, "Intro"}));
    ASSERT_TRUE(engine.apply_edit(*id, edits::SetTagProperties{{5, 0}, TagProperty::TagType, "Sect"}));
    const std::vector<a11y::TagRow> rows = engine.document(*id)->structure_tree();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].type, "Sect");
    EXPECT_EQ(rows[1].title, "Intro");
    EXPECT_EQ(*engine.document(*id)->last_undo_label(), "Change tag properties");
}

}  // namespace
}  // namespace zantorel::engine

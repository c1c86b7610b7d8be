// The previews of paragraph editing: show operations blanked in place, a paragraph
// (with the text drawn over it) taken off its page, and the area a rewrite draws.
#include <gtest/gtest.h>

#include "text_fixture.hpp"
#include "zantorel/edit/paragraph_rewrite.hpp"

namespace zantorel::edit {
namespace {

using content::Operation;

std::string written(std::span<const Operation> operations) {
    const base::ByteVec bytes = content::write_content(operations);
    return std::string(bytes.begin(), bytes.end());
}

TEST(BlankTextOperations, KeepTheAdvanceAndTheLineMoves) {
    // Helvetica "Hello" is 2.278 em wide, "Quoted" 3.28 em.
    const std::string content =
        "BT /F1 12 Tf 50 Tz 14 TL 72 700 Td (Hello) Tj (Quoted) ' 2 1 (Spaced) \" () Tj 7 Tr (Clip) Tj ET";
    const cos::Document doc = testing::open_pdf(testing::text_page({content}));
    const std::vector<Operation> ops = content::parse_content(content).operations;
    const auto index_of = [&](std::string_view op, std::size_t nth = 0) {
        for (std::size_t i = 0; i < ops.size(); ++i)
            if (ops[i].is(op) && nth-- == 0) return i;
        return ops.size();
    };
    const std::size_t hello = index_of("Tj"), quoted = index_of("'"), spaced = index_of("\""), empty = index_of("Tj", 1);
    auto blanked = blank_text_operations(doc, ops, testing::page_fonts(doc), {hello, quoted, spaced, empty});
    ASSERT_TRUE(blanked) << blanked.error().message();
    EXPECT_EQ(written(blanked->at(hello)), "[-2278] TJ\n");
    EXPECT_EQ(written(blanked->at(quoted)), "T*\n[-3280] TJ\n");
    EXPECT_TRUE(written(blanked->at(spaced)).starts_with("2 Tw\n1 Tc\nT*\n["));
    // An empty string shows nothing and is left alone.
    EXPECT_FALSE(blanked->contains(empty));
    EXPECT_EQ(blank_text_operations(doc, ops, testing::page_fonts(doc), {index_of("Tj", 2)}).error().message(),
              "text used as a clipping path cannot be previewed for editing");

    // A size of 0 with an advance can't be kept.
    const std::string flat = "BT /F1 0 Tf 2 Tc (ab) Tj ET";
    const cos::Document zero = testing::open_pdf(testing::text_page({flat}));
    EXPECT_EQ(blank_text_operations(zero, content::parse_content(flat).operations, testing::page_fonts(zero), {3})
                  .error()
                  .message(),
              "the paragraph's text advance cannot be previewed");
}

TEST(HideParagraphText, TheParagraphAndWhatIsDrawnOverItGo) {
    // A faux-bold copy over the first paragraph, and a paragraph after it in the same
    // text object that must stay exactly where it was.
    cos::Document doc = testing::open_pdf(testing::text_page(
        {"BT /F1 12 Tf 72 700 Td (Bold words) Tj ET BT /F1 12 Tf 72.3 700 Td (Bold words) Tj ET "
         "BT /F1 12 Tf 72 600 Td (Left part) Tj 300 0 Td (right part) Tj ET"}));
    const std::vector<TextRun> before = testing::runs_of(doc);
    ASSERT_TRUE(hide_paragraph_text(doc, 0, 2));
    std::vector<TextRun> after = testing::runs_of(doc);
    ASSERT_EQ(after.size(), before.size() - 1);
    EXPECT_EQ(after.back().text, "right part");
    EXPECT_EQ(after.back().bbox, before.back().bbox);
    ASSERT_TRUE(hide_paragraph_text(doc, 0, 0));
    after = testing::runs_of(doc);
    EXPECT_EQ(testing::run_texts(after), std::vector<std::string>{"right part"});
    EXPECT_EQ(hide_paragraph_text(doc, 0, 1).error().message(), "the paragraph no longer exists");

    cos::Document clip = testing::open_pdf(testing::text_page({"BT 7 Tr /F1 12 Tf 72 700 Td (Clip) Tj ET"}));
    EXPECT_EQ(hide_paragraph_text(clip, 0, 0).error().message(), "text used as a clipping path cannot be previewed for editing");
    EXPECT_TRUE(clip.iter_changes().empty());
    cos::Document invisible = testing::open_pdf(testing::text_page({"BT 3 Tr /F1 12 Tf 72 700 Td (Hidden) Tj ET"}));
    EXPECT_TRUE(hide_paragraph_text(invisible, 0, 0));
    EXPECT_TRUE(testing::runs_of(invisible).empty());
}

TEST(PreviewParagraphRewrite, WhereARewriteWouldDraw) {
    const cos::Document doc = testing::open_pdf(testing::text_page(
        {"BT /F1 12 Tf 72 700 Td (A short line) Tj ET BT /F1 10 Tf 72 500 Td (Twin) Tj ET "
         "BT /F1 10 Tf 72 500 Td (Twin) Tj ET"}));
    const std::vector<TextRun> runs = testing::runs_of(doc);
    const geom::Rect old_box = runs[0].bbox;

    // The same text and no style: the paragraph's own box, nothing rewritten.
    auto same = preview_paragraph_rewrite(doc, 0, 0, "A short line", {});
    ASSERT_TRUE(same);
    EXPECT_EQ(*same, (RewritePreview{true, old_box, old_box, false}));
    EXPECT_EQ(*preview_paragraph_rewrite(doc, 0, 0, std::nullopt, {}), *same);

    // A larger size draws further right and higher: it grows. The two identical runs
    // elsewhere on the page are both matched, and neither counts as new.
    ParagraphStyle larger;
    larger.font_size = 18;
    auto grown = preview_paragraph_rewrite(doc, 0, 0, std::nullopt, larger);
    ASSERT_TRUE(grown) << grown.error().message();
    EXPECT_TRUE(grown->found);
    EXPECT_TRUE(grown->grows);
    EXPECT_EQ(grown->old_box, old_box);
    EXPECT_DOUBLE_EQ(grown->box.x0, 72);
    EXPECT_GT(grown->box.x1, old_box.x1 + 0.5);
    EXPECT_GT(grown->box.y0, 600);

    // A shorter text stays inside.
    auto shorter = preview_paragraph_rewrite(doc, 0, 0, "A line", {});
    ASSERT_TRUE(shorter);
    EXPECT_TRUE(shorter->found);
    EXPECT_FALSE(shorter->grows);

    // A failing rewrite answers its message; the document is never changed.
    ParagraphStyle ranged;
    ranged.ranges.push_back({0, 1});
    EXPECT_EQ(preview_paragraph_rewrite(doc, 0, 0, "\u05D0\u05D1", ranged).error().message(),
              "formatting part of right-to-left (Hebrew) text, or choosing a document font for it, isn't supported yet");
    EXPECT_EQ(preview_paragraph_rewrite(doc, 0, 3, "x", {}).error().message(), "text block does not exist");
    EXPECT_TRUE(doc.iter_changes().empty());
}

}  // namespace
}  // namespace zantorel::edit

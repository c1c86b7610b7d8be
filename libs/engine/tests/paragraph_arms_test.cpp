// Paragraph editing through the engine: the paragraphs of a page read once for a
// revision, rewrites and loaded fonts as undo steps labelled "Edit text" and "Load
// document font", the cover of styled text measured from the page, and the previews
// the editor draws.
#include <gtest/gtest.h>

#include <cmath>

#include "engine_fixture.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/edit/paragraphs.hpp"

namespace zantorel::engine {
namespace {

using namespace testing;

std::string stream_body(const std::string& data) {
    return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Two paragraphs in Helvetica on one page.
base::SharedBytes two_paragraphs() {
    return make_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                     "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>",
                     "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
                     "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
                     stream_body("BT /F1 12 Tf 14 TL 72 700 Td (First paragraph of) Tj T* (two lines) Tj ET "
                                 "BT /F1 12 Tf 72 600 Td (Second paragraph) Tj ET")});
}

// Warm paper with dark blocks drawn where its words are, and the words laid over
// them as invisible text.
base::SharedBytes scanned_page() {
    return make_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                     "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>",
                     "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
                     "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
                     stream_body("0.9 0.85 0.7 rg 50 550 400 200 re f 0.2 0.1 0.1 rg 72 696 100 12 re f "
                                 "BT 3 Tr /F1 12 Tf 72 700 Td (Scanned words) Tj ET")});
}

struct Opened : OpenedEngine {
    using OpenedEngine::OpenedEngine;
    std::vector<std::string> texts(std::uint64_t page = 0) const {
        std::vector<std::string> out;
        for (const edit::Paragraph& p : doc().page_paragraphs(page)) out.push_back(p.text);
        return out;
    }
};

TEST(ParagraphArms, ParagraphsAreReadOnceARevision) {
    Opened o(two_paragraphs());
    EXPECT_EQ(o.texts(), (std::vector<std::string>{"First paragraph of two lines", "Second paragraph"}));
    const auto cached = state_of(o.engine, o.id).paragraph_cache->paragraphs;
    ASSERT_TRUE(cached);
    EXPECT_EQ(o.texts().size(), 2u);
    EXPECT_EQ(state_of(o.engine, o.id).paragraph_cache->paragraphs, cached);
    EXPECT_TRUE(o.texts(4).empty());

    ASSERT_TRUE(o.engine.apply_edit(o.id, edits::EditParagraph{0, 1, "Changed", {}}));
    EXPECT_EQ(o.texts(), (std::vector<std::string>{"First paragraph of two lines", "Changed"}));
    ASSERT_TRUE(o.engine.undo(o.id));
    EXPECT_EQ(o.texts(), (std::vector<std::string>{"First paragraph of two lines", "Second paragraph"}));

    state_of(o.engine, o.id).editor.reset();
    EXPECT_TRUE(o.texts().empty());
    EXPECT_TRUE(o.doc().page_fonts(0).empty());
    EXPECT_EQ(o.doc().page_without_paragraph(0, 0).error(), "the document can't be read");
    EXPECT_EQ(o.doc().edited_paragraph_extent(0, 0, "x", {}).error(), "the document can't be read");
}

TEST(ParagraphArms, RewritesAreOneUndoStep) {
    Opened o(two_paragraphs());
    edit::ParagraphStyle style;
    style.font_size = 16;
    ASSERT_TRUE(o.engine.apply_edit(o.id, edits::EditParagraph{0, 0, std::nullopt, style}));
    EXPECT_EQ(*o.doc().last_undo_label(), "Edit text");
    EXPECT_DOUBLE_EQ(o.doc().page_paragraphs(0).front().size, 16);

    const std::size_t steps = o.doc().editor()->undo.size();
    const auto refused = [&](edits::EditParagraph e) { return o.engine.apply_edit(o.id, e).error(); };
    EXPECT_EQ(refused({0, 5, "x", {}}).message(), "page 1 has no paragraph 6");
    EXPECT_EQ(refused({0, 5, "x", {}}).kind(), EngineError::Kind::PageEdit);
    edit::ParagraphStyle ranged;
    ranged.ranges.push_back({0, 1});
    EXPECT_EQ(o.doc().editor()->undo.size(), steps);
    // Ranges go through to the styled writer.
    ranged.ranges.front().font_size = 30;
    ASSERT_TRUE(o.engine.apply_edit(o.id, edits::EditStyledText{0, 1, "x", ranged}));
    EXPECT_EQ(o.doc().editor()->undo.size(), steps + 1);
}

TEST(ParagraphArms, StyledTextTakesTheColoursMeasuredOnThePage) {
    Opened o(scanned_page());
    const std::vector<edit::Paragraph> paragraphs = o.doc().page_paragraphs(0);
    ASSERT_EQ(paragraphs.size(), 1u);
    ASSERT_TRUE(paragraphs[0].invisible);
    const auto colours = measure_paragraph_colours(o.doc().editor()->document, o.doc().summary().pages[0], 0, paragraphs[0]);
    ASSERT_TRUE(colours);
    EXPECT_NEAR(colours->background.r, 0.9, 0.01);
    EXPECT_NEAR(colours->background.g, 0.85, 0.01);
    EXPECT_NEAR(colours->background.b, 0.7, 0.01);
    EXPECT_NEAR(colours->text.r, 0.2, 0.01);
    EXPECT_NEAR(colours->text.b, 0.1, 0.01);

    // The request without a cover colour covers the old words in the paper's colour
    // and writes the new ones in the colour of the old.
    ASSERT_TRUE(o.engine.apply_edit(o.id, edits::EditStyledText{0, 0, "Written words", {}}));
    const cos::Document& tree = o.doc().editor()->document;
    const auto page = tree.resolved_dictionary(cos::Object::reference({3, 0}));
    ASSERT_TRUE(page);
    const auto contents = tree.resolve(*page->get("Contents"));
    const auto data = contents->as_stream()->decoded_data();
    ASSERT_TRUE(data);
    const auto ops = content::parse_content(base::ByteView(*data)).operations;
    std::vector<std::array<double, 3>> fills;
    for (const content::Operation& op : ops)
        if (op.is("rg")) fills.push_back({*op.number_operand(0), *op.number_operand(1), *op.number_operand(2)});
    ASSERT_GE(fills.size(), 4u);
    EXPECT_NEAR(fills[2][0], 0.9, 0.01);  // the cover
    EXPECT_NEAR(fills[3][0], 0.2, 0.01);  // the text
    const std::vector<edit::Paragraph> after = o.doc().page_paragraphs(0);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_FALSE(after[0].invisible);

    // A paragraph that is not editable is not measured.
    edit::Paragraph unread = paragraphs[0];
    unread.editable = false;
    EXPECT_FALSE(measure_paragraph_colours(tree, o.doc().summary().pages[0], 0, unread));
}

TEST(ParagraphArms, LoadedFontsArePageFonts) {
    const std::string dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const base::SharedBytes font = read_bytes(dejavu);
    ASSERT_FALSE(font.empty()) << dejavu;
    Opened o(two_paragraphs());
    EXPECT_TRUE(o.doc().page_fonts(0).empty());
    ASSERT_TRUE(o.engine.apply_edit(o.id, edits::LoadDocumentFont{0, font}));
    EXPECT_EQ(*o.doc().last_undo_label(), "Load document font");
    const std::vector<edit::PageFontEntry> fonts = o.doc().page_fonts(0);
    ASSERT_EQ(fonts.size(), 1u);
    EXPECT_EQ(fonts[0].resource, "ZTFull0");
    EXPECT_EQ(fonts[0].display_name, "DejaVuSans");

    const std::size_t steps = o.doc().editor()->undo.size();
    EXPECT_FALSE(o.engine.apply_edit(o.id, edits::LoadDocumentFont{0, base::SharedBytes::copy_of("no font")}));
    EXPECT_EQ(o.doc().editor()->undo.size(), steps);
}

TEST(ParagraphArms, PreviewsReadASnapshot) {
    Opened o(two_paragraphs());
    const std::optional<TextEditSnapshot> snapshot = o.doc().text_edit_snapshot();
    ASSERT_TRUE(snapshot);
    // The document changes after the snapshot was taken; the previews show it as it was.
    ASSERT_TRUE(o.engine.apply_edit(o.id, edits::EditParagraph{0, 1, "Changed", {}}));

    auto without = page_without_paragraph(*snapshot, 0, 0);
    ASSERT_TRUE(without) << without.error();
    auto drawn = cos::Document::open(without->bytes, std::nullopt);
    ASSERT_TRUE(drawn);
    auto left = edit::page_paragraphs(*drawn, 0);
    ASSERT_TRUE(left);
    ASSERT_EQ(left->size(), 1u);
    EXPECT_EQ(left->front().text, "Second paragraph");
    EXPECT_EQ(without->pages, o.doc().summary().pages);
    EXPECT_EQ(page_without_paragraph(*snapshot, 0, 2).error(), "the paragraph no longer exists");

    edit::ParagraphStyle larger;
    larger.font_size = 20;
    auto extent = edited_paragraph_extent(*snapshot, 0, 1, std::nullopt, larger);
    ASSERT_TRUE(extent) << extent.error();
    EXPECT_TRUE(extent->found);
    EXPECT_TRUE(extent->grows);
    EXPECT_EQ(edited_paragraph_extent(*snapshot, 0, 9, "x", {}).error(), "text block does not exist");
    // The open document answers for its current state.
    EXPECT_EQ(o.doc().edited_paragraph_extent(0, 1, "Changed", {})->grows, false);
    EXPECT_EQ(o.doc().preview_paragraph_edit(0, "x").error(), "previewing text edits is not available yet");
}

}  // namespace
}  // namespace zantorel::engine

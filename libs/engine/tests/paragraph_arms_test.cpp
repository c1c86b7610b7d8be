// Paragraph editing through the engine: the paragraphs of a page read once for a
// revision, rewrites and loaded fonts as undo steps labelled "Edit text" and "Load
// document font", the cover of styled text measured from the page, and the previews
// the editor draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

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

// Warm paper with a picture of printed words (a form drawing them), and other words
// laid over it as invisible text, as text recognition leaves a page whose reading
// differs from its picture.
base::SharedBytes words_under_invisible_text() {
    return make_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                     "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>",
                     "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 4 0 R >> /XObject << /Pic 6 0 R >> >> "
                     "/Contents 5 0 R >>",
                     "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
                     stream_body("0.94 0.91 0.82 rg 50 600 400 150 re f /Pic Do "
                                 "BT 3 Tr /F1 12 Tf 72 700 Td (Recognised words of the scan) Tj ET"),
                     "<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F2 7 0 R >> >> "
                     "/Length 50 >>\nstream\n0.1 g BT /F2 12 Tf 72 700 Td (PRINTED WORDS) Tj ET\nendstream",
                     "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>"});
}

// White paper with a scanned picture of dark words, drawn through a Form XObject that
// holds the image (as ReportLab and scanning programs write it: q 400 0 0 20 50 690 cm
// /Scan Do Q), and other words laid over it as invisible text. The picture's 40 x 4
// pixels stand 10 x 5 points each; its second row (y 700 to 705) is dark from x 80 to 205.
base::SharedBytes picture_form_under_invisible_text() {
    std::string pixels;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 40; ++column) pixels += row == 1 && column >= 3 && column < 15 ? "20" : "FF";
    pixels += ">";
    return make_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                     "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>",
                     "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 4 0 R >> /XObject << /Scan 6 0 R >> >> "
                     "/Contents 5 0 R >>",
                     "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
                     stream_body("q 400 0 0 20 50 690 cm /Scan Do Q "
                                 "BT 3 Tr /F1 12 Tf 72 700 Td (Recognised words of the scan) Tj ET"),
                     "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /Im 7 0 R >> >> "
                     "/Length 7 >>\nstream\n/Im Do\nendstream",
                     "<< /Type /XObject /Subtype /Image /Width 40 /Height 4 /ColorSpace /DeviceGray /BitsPerComponent 8 "
                     "/Filter /ASCIIHexDecode /Length " + std::to_string(pixels.size()) + " >>\nstream\n" + pixels +
                         "\nendstream"});
}

// A visible paragraph of two lines with a red word and a link's blue word in black text.
base::SharedBytes coloured_words() {
    return make_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                     "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>",
                     "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R "
                     "/Annots [6 0 R] >>",
                     "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
                     stream_body("BT /F1 12 Tf 14 TL 72 700 Td (Some ) Tj 0.8 0 0 rg (warning) Tj 0 g ( words and a ) Tj "
                                 "0 0 0.8 rg (link) Tj 0 g T* (to the plain rest of the text) Tj ET"),
                     "<< /Type /Annot /Subtype /Link /Rect [170 696 195 710] /Border [0 0 0] "
                     "/A << /S /URI /URI (https://example.org/) >> >>"});
}

// Pixels darker than mid grey in a box of page 1 drawn by pdftoppm at 72 dpi (one pixel a
// point, y from the top).
int dark_pixels_in(const TempDir& dir, const base::SharedBytes& pdf, int x0, int y0, int x1, int y1) {
    const std::filesystem::path in = dir.file("page.pdf"), out = dir.file("page");
    write_file(in, pdf);
    const CommandResult drawn =
        run_command("pdftoppm -gray -r 72 -f 1 -l 1 -singlefile '" + in.string() + "' '" + out.string() + "'");
    EXPECT_EQ(drawn.status, 0) << drawn.output;
    const base::SharedBytes pgm = read_bytes(out.string() + ".pgm");
    const std::string data(reinterpret_cast<const char*>(pgm.data()), pgm.size());
    int width = 0, height = 0, top = 0, length = 0;
    if (std::sscanf(data.c_str(), "P5 %d %d %d%n", &width, &height, &top, &length) != 3) return -1;
    const std::string pixels = data.substr(static_cast<std::size_t>(length) + 1);
    int dark = 0;
    for (int y = y0; y < y1 && y < height; ++y)
        for (int x = x0; x < x1 && x < width; ++x)
            if (static_cast<unsigned char>(pixels[static_cast<std::size_t>(y) * width + x]) < 128) ++dark;
    return dark;
}

// Each word of page 1 as mutool reads it (a line's end ends a word), with the fill colours of its letters ("#rrggbb").
std::vector<std::pair<std::string, std::set<std::string>>> word_colours(const TempDir& dir, const base::SharedBytes& pdf) {
    const std::filesystem::path in = dir.file("coloured.pdf");
    write_file(in, pdf);
    const CommandResult read = run_command("mutool draw -F stext -o - '" + in.string() + "' 1");
    EXPECT_EQ(read.status, 0) << read.output;
    std::vector<std::pair<std::string, std::set<std::string>>> words;
    bool open = false;
    std::size_t last = 0;
    const std::string colour_key = "color=\"", letter_key = "\" c=\"";
    for (std::size_t at = read.output.find(colour_key); at != std::string::npos; at = read.output.find(colour_key, at + 1)) {
        const std::string colour = read.output.substr(at + colour_key.size(), 7);
        const std::size_t letter = at + colour_key.size() + 7;
        if (read.output.compare(letter, letter_key.size(), letter_key) != 0) continue;
        const std::size_t from = letter + letter_key.size();
        const std::string c = read.output.substr(from, read.output.find('"', from) - from);
        const std::size_t line_end = read.output.rfind("</line>", at);
        if (line_end != std::string::npos && line_end > last) open = false;
        last = at;
        if (c == " ") {
            open = false;
            continue;
        }
        if (!open) words.emplace_back();
        open = true;
        words.back().first += c;
        words.back().second.insert(colour);
    }
    return words;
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

TEST(ParagraphArms, ARestyledWordLeavesTheOtherWordsTheirColours) {
    // Bold or a larger size for "plain" alone: the red word and the link's blue keep
    // their colour, the other words their black, in the saved file as mutool reads it.
    edit::StyleRange bold{37, 42};
    bold.standard_face = edit::StandardFace{edit::StandardFamily::Helvetica, true, false};
    edit::StyleRange larger{37, 42};
    larger.font_size = 16;
    const std::vector<std::pair<std::string, edit::StyleRange>> restyles{{"bold", bold}, {"size", larger}};
    const std::map<std::string, std::string> expected{{"warning", "#cc0000"}, {"link", "#0000cc"}};
    for (const auto& [name, range] : restyles) {
        SCOPED_TRACE(name);
        TempDir dir;
        Opened o(coloured_words());
        ASSERT_EQ(o.texts(), (std::vector<std::string>{"Some warning words and a link to the plain rest of the text"}));
        ASSERT_EQ(o.texts()[0].substr(range.start, range.end - range.start), "plain");
        edit::ParagraphStyle style;
        style.ranges.push_back(range);
        ASSERT_TRUE(o.engine.apply_edit(o.id, edits::EditStyledText{0, 0, std::nullopt, style}));
        auto saved = o.engine.save_bytes(o.id, SaveMode::FullIfNeeded);
        ASSERT_TRUE(saved);
        const auto words = word_colours(dir, *saved);
        ASSERT_EQ(words.size(), 13u);
        for (const auto& [word, colours] : words) {
            const auto own = expected.find(word);
            EXPECT_EQ(colours, (std::set<std::string>{own == expected.end() ? "#000000" : own->second})) << word;
        }
    }
}

TEST(ParagraphArms, EveryEditOfInvisibleTextCoversThePictureUnderIt) {
    // The picture's words reach from x 72 to about 170, at y 697 to 709 (pixel rows 83 to
    // 95), under the invisible line (to about 230); the new text is one short word, so the
    // rest of the picture's words must be gone: a form's text or a scanned image that a
    // form draws, the cover measured on the page as drawn.
    edit::ParagraphStyle bigger;
    bigger.font_size = 13;
    const std::vector<std::pair<std::string, Edit>> edits{
        {"plain", edits::EditParagraph{0, 0, "New", {}}},
        {"plain with a style", edits::EditParagraph{0, 0, "New", bigger}},
        {"styled", edits::EditStyledText{0, 0, "New", {}}},
    };
    const std::vector<std::pair<std::string, base::SharedBytes>> pictures{
        {"printed words", words_under_invisible_text()}, {"a scan in a form", picture_form_under_invisible_text()}};
    for (const auto& [picture, page] : pictures) {
        TempDir dir;
        ASSERT_GT(dark_pixels_in(dir, page, 110, 80, 220, 98), 100) << picture << ": the picture shows its words";
        for (const auto& [name, e] : edits) {
            SCOPED_TRACE(picture + ", " + name);
            Opened o(page);
            ASSERT_TRUE(o.doc().page_paragraphs(0).at(0).invisible);
            ASSERT_TRUE(o.engine.apply_edit(o.id, e));
            auto saved = o.engine.save_bytes(o.id, SaveMode::FullIfNeeded);
            ASSERT_TRUE(saved);
            EXPECT_EQ(dark_pixels_in(dir, *saved, 110, 80, 220, 98), 0) << "the old words show beside the new";
            EXPECT_GT(dark_pixels_in(dir, *saved, 72, 80, 100, 98), 10) << "the new word is drawn";
            write_file(dir.file("saved.pdf"), *saved);
            const CommandResult text = run_command("pdftotext '" + dir.file("saved.pdf").string() + "' -");
            EXPECT_NE(text.output.find("New"), std::string::npos) << text.output;
            EXPECT_EQ(text.output.find("Recognised"), std::string::npos) << text.output;
        }
    }
}

TEST(ParagraphArms, TheInterfacesRewriteRunsOnTheEditJob) {
    // Laying out, covering and reading the page again take tens of milliseconds on a
    // page of a long manual: the interface's rewrite goes on a job, plain or styled, and
    // the document shows its old words until the frame takes the result.
    const std::vector<std::pair<std::string, Edit>> edits{
        {"plain", edits::EditParagraph{0, 1, "Changed words", {}}},
        {"styled", edits::EditStyledText{0, 1, "Changed words", {}}},
    };
    for (const auto& [name, e] : edits) {
        SCOPED_TRACE(name);
        TempDir dir;
        Opened o(two_paragraphs());
        auto job = o.engine.apply_edit_job(o.id, e);
        ASSERT_TRUE(job) << job.error().message();
        ASSERT_TRUE(*job) << "the rewrite is applied in the frame";
        EXPECT_TRUE(o.doc().refresh_pending());
        EXPECT_EQ(o.doc().page_paragraphs(0).at(1).text, "Second paragraph");
        EXPECT_FALSE(o.engine.apply_edit(o.id, edits::EditParagraph{0, 0, "Other", {}})) << "a second edit waits";
        ASSERT_TRUE(o.engine.finish_edit(run_job(std::move(**job))));
        EXPECT_FALSE(o.doc().refresh_pending());
        EXPECT_EQ(o.doc().page_paragraphs(0).at(1).text, "Changed words");
        EXPECT_EQ(*o.doc().last_undo_label(), "Edit text");
        auto saved = o.engine.save_bytes(o.id, SaveMode::FullIfNeeded);
        ASSERT_TRUE(saved);
        write_file(dir.file("saved.pdf"), *saved);
        const CommandResult text = run_command("pdftotext '" + dir.file("saved.pdf").string() + "' -");
        EXPECT_NE(text.output.find("Changed words"), std::string::npos) << text.output;
        EXPECT_EQ(text.output.find("Second paragraph"), std::string::npos) << text.output;
        ASSERT_TRUE(o.engine.undo(o.id));
        EXPECT_EQ(o.doc().page_paragraphs(0).at(1).text, "Second paragraph");
    }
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
    // The preview draws the rewrite on a copy; the open document keeps its text.
    auto preview = o.doc().preview_paragraph_edit(0, 1, "Previewed words", larger);
    ASSERT_TRUE(preview) << preview.error();
    Opened previewed(preview->bytes);
    EXPECT_EQ(previewed.texts(), (std::vector<std::string>{"First paragraph of two lines", "Previewed words"}));
    EXPECT_DOUBLE_EQ(previewed.doc().page_paragraphs(0)[1].size, 20);
    EXPECT_EQ(o.texts(), (std::vector<std::string>{"First paragraph of two lines", "Changed"}));
    EXPECT_EQ(o.doc().preview_paragraph_edit(0, 9, "x", {}).error(), "page 1 has no paragraph 10");
}

// Two paragraphs, each a marked block of its own, on one line: the second's "world"
// is drawn over the end of the first's "Hello world", a run that repeats its letters.
base::SharedBytes word_over_another_paragraph() {
    return make_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                     "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>",
                     "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
                     "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
                     stream_body("/P << /MCID 0 >> BDC BT /F1 12 Tf 72 700 Td (Hello world) Tj ET EMC "
                                 "/P << /MCID 1 >> BDC BT 1 0 0 rg /F1 12 Tf 110 700 Td (world) Tj ET EMC "
                                 "BT /F1 12 Tf 72 400 Td (Far below) Tj ET")});
}

// A paragraph of two rows, and another right under it, each a marked block.
base::SharedBytes paragraph_over_another() {
    return make_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                     "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>",
                     "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
                     "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
                     stream_body("/P << >> BDC BT /F1 12 Tf 14 TL 72 700 Td (One two three) Tj T* (four five) Tj ET EMC "
                                 "/P << >> BDC BT /F1 12 Tf 72 666 Td (Next paragraph) Tj ET EMC")});
}

// A word as pdftotext -bbox reads it: its text and box, y from the top of the page.
struct BoxedWord {
    std::string text;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

std::vector<BoxedWord> bbox_words(const TempDir& dir, const base::SharedBytes& bytes, int page) {
    const auto path = dir.file("bbox.pdf");
    write_file(path, bytes);
    const std::string n = std::to_string(page);
    const CommandResult read = run_command("pdftotext -bbox -f " + n + " -l " + n + " '" + path.string() + "' -");
    EXPECT_EQ(read.status, 0) << read.output;
    std::vector<BoxedWord> out;
    const std::string& text = read.output;
    const auto number_after = [&](std::size_t from, std::string_view key) {
        const std::size_t at = text.find(key, from);
        return at == std::string::npos ? 0.0 : std::stod(text.substr(at + key.size()));
    };
    for (std::size_t at = text.find("<word "); at != std::string::npos; at = text.find("<word ", at + 1)) {
        const std::size_t open = text.find('>', at), close = text.find("</word>", at);
        if (open == std::string::npos || close == std::string::npos) break;
        out.push_back({text.substr(open + 1, close - open - 1), number_after(at, "xMin=\""), number_after(at, "yMin=\""),
                       number_after(at, "xMax=\""), number_after(at, "yMax=\"")});
    }
    return out;
}

// The words outside the band of pdftotext's y from `top` to `bottom`, each with its
// place to a tenth of a point.
std::vector<std::string> words_outside(const std::vector<BoxedWord>& words, double top, double bottom) {
    std::vector<std::string> out;
    char place[64];
    for (const BoxedWord& w : words) {
        if (w.y1 > top && w.y0 < bottom) continue;
        std::snprintf(place, sizeof place, " %.1f %.1f", w.x0, w.y0);
        out.push_back(w.text + place);
    }
    return out;
}

std::string joined_words(const std::vector<BoxedWord>& words) {
    std::string out;
    for (const BoxedWord& w : words) out += (out.empty() ? "" : " ") + w.text;
    return out;
}

std::optional<std::size_t> paragraph_holding(const OpenDocument& doc, std::uint64_t page, const std::string& words) {
    const std::vector<edit::Paragraph> paragraphs = doc.page_paragraphs(page);
    for (std::size_t i = 0; i < paragraphs.size(); ++i)
        if (paragraphs[i].text.find(words) != std::string::npos) return i;
    return std::nullopt;
}

TEST(ParagraphArms, ARewriteThatWouldLoseOrCoverOtherTextIsRefusedAndLeavesThePage) {
    struct Case {
        const char* name;
        base::SharedBytes pdf;
        std::size_t paragraphs;
        std::uint64_t paragraph;
        const char* text;
        const char* reason;
    };
    const std::vector<Case> cases{
        {"a word of another paragraph drawn over this one's", word_over_another_paragraph(), 3, 0, "Hello there",
         "the rewrite would remove \u201Cw\u201D of other text at (110.0, 700.0) on page 1"},
        {"a paragraph grown by a row over the next", paragraph_over_another(), 2, 0,
         "One two three four five six seven eight nine ten eleven twelve",
         "the paragraph would run over the text below it: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Opened o(c.pdf);
        ASSERT_EQ(o.texts().size(), c.paragraphs);
        const std::vector<std::string> texts = o.texts();
        const std::size_t steps = o.doc().editor()->undo.size();
        auto refused = o.engine.apply_edit(o.id, edits::EditStyledText{0, c.paragraph, c.text, {}});
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().kind(), EngineError::Kind::PageEdit);
        EXPECT_TRUE(refused.error().message().starts_with(c.reason)) << refused.error().message();
        refused = o.engine.apply_edit(o.id, edits::EditParagraph{0, c.paragraph, c.text, {}});
        ASSERT_FALSE(refused);
        EXPECT_TRUE(refused.error().message().starts_with(c.reason)) << refused.error().message();
        EXPECT_EQ(o.doc().editor()->undo.size(), steps);
        EXPECT_EQ(o.texts(), texts);
        auto saved = o.engine.save_bytes(o.id, SaveMode::FullIfNeeded);
        ASSERT_TRUE(saved);
        const std::vector<BoxedWord> before = bbox_words(dir, c.pdf, 1);
        // An empty band: every word of the page where it was.
        EXPECT_EQ(words_outside(bbox_words(dir, *saved, 1), 0, 0), words_outside(before, 0, 0));
    }
}

// The window's commit of a styled contents entry: rotating p. 1's entries, one ending in
// its leaders and page number, one bold whose page number reads apart, given a bold word,
// a colour for a piece or a size, would be set as running text, their titles closed up to
// their numbers and their page numbers moved, which the check of the glyphs outside the
// paragraph does not see. Each is refused with the reason, no step is added, and pdftotext
// reads every word of the saved page where it read it before.
TEST(ParagraphArms, AStyledRewriteOfAContentsEntryIsRefusedAndLeavesThePage) {
    const std::string rotating = "/usr/share/doc/texlive-doc/latex/graphics/rotating.pdf";
    const base::SharedBytes original = read_bytes(rotating);
    ASSERT_FALSE(original.empty()) << rotating;
    struct Case {
        const char* entry;
        const char* old_word;
        const char* new_word;
        bool styled;  // a range of the text, else a style of the whole
    };
    const Case cases[] = {
        {"2.1 Package options", "options", "selections", true},
        {"2.1 Package options", "options", "opts", false},
        {"4 Turning and rotation environments", "Turning", "Spinning", true},
        {"4 Turning and rotation environments", "Turning", "Spinning", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.entry) + (c.styled ? " with a bold word" : " in a size"));
        TempDir dir;
        Opened o(original);
        const auto number = paragraph_holding(o.doc(), 0, c.entry);
        ASSERT_TRUE(number);
        std::string text = o.doc().page_paragraphs(0)[*number].text;
        text.replace(text.find(c.old_word), std::string_view(c.old_word).size(), c.new_word);
        const std::size_t steps = o.doc().editor()->undo.size();
        edit::ParagraphStyle style;
        std::expected<void, EngineError> refused;
        if (c.styled) {
            edit::StyleRange range;
            range.start = text.find(c.new_word);
            range.end = range.start + std::string_view(c.new_word).size();
            range.standard_face = edit::StandardFace{edit::StandardFamily::Times, true, false};
            style.ranges.push_back(range);
            refused = o.engine.apply_edit(o.id, edits::EditStyledText{0, *number, text, style});
        } else {
            style.font_size = 11;
            refused = o.engine.apply_edit(o.id, edits::EditParagraph{0, *number, text, style});
        }
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().kind(), EngineError::Kind::PageEdit);
        EXPECT_NE(refused.error().message().find("a style can't be given to an entry of a table of contents"),
                  std::string::npos)
            << refused.error().message();
        EXPECT_EQ(o.doc().editor()->undo.size(), steps);
        auto saved = o.engine.save_bytes(o.id, SaveMode::FullIfNeeded);
        ASSERT_TRUE(saved);
        EXPECT_EQ(words_outside(bbox_words(dir, *saved, 1), 0, 0), words_outside(bbox_words(dir, original, 1), 0, 0));
    }
}

// The window's commit of a contents entry dragged to a new place, as the field sends it
// (the frame moved, the move, the frame's width): on rotating p. 1, lineno p. 1 and
// microtype p. 2, an entry ending in its leaders and page number, and one in bold whose
// page number reads apart, each moved across or down. pdftotext -bbox of the saved page reads every word of
// the entry moved by just as much, its number, title, dots and page number as they stood
// to each other (set again as running text before, the dots closed up to the title and
// the page number drawn after them), and every other word of the page where it was. A
// frame made narrower than the entry is refused with the reason and leaves the page.
TEST(ParagraphArms, AContentsEntryMovedInTheWindowKeepsItsDotsAndPageNumberBesideItsTitle) {
    const std::string latex = "/usr/share/doc/texlive-doc/latex/";
    struct Case {
        std::string file;
        std::uint64_t page;
        const char* entry;
        double dx, dy;           // the move, points of user space
        double narrowed;         // how much narrower the frame is made
        const char* refusal;     // the reason, where the commit is refused
    };
    const Case cases[] = {
        {latex + "graphics/rotating.pdf", 0, "2.1 Package options", 14, 0, 0, nullptr},
        {latex + "graphics/rotating.pdf", 0, "7 History", 0, -6, 0, nullptr},
        {latex + "lineno/lineno.pdf", 0, "1.3 Availability", -8, 0, 0, nullptr},
        // In a font of two-byte codes, moved as it is drawn.
        {latex + "microtype/microtype.pdf", 1, "3.1 Enabling the micro-typographic", 6, 0, 0, nullptr},
        {latex + "graphics/rotating.pdf", 0, "2.2 Float environments", 10, 0, 40,
         "an entry of a table of contents keeps its width"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + c.entry);
        TempDir dir;
        const base::SharedBytes original = read_bytes(c.file);
        ASSERT_FALSE(original.empty()) << c.file;
        Opened o(original);
        const auto number = paragraph_holding(o.doc(), c.page, c.entry);
        ASSERT_TRUE(number);
        const edit::Paragraph paragraph = o.doc().page_paragraphs(c.page)[*number];
        const geom::Rect box = paragraph.frame.value_or(paragraph.bbox);
        edit::ParagraphStyle style;
        style.frame = geom::Rect{box.x0 + c.dx, box.y0 + c.dy, box.x1 + c.dx - c.narrowed, box.y1 + c.dy};
        style.offset = geom::Point{c.dx, c.dy};
        style.width = box.x1 - box.x0 - c.narrowed + 0.01;
        const std::size_t steps = o.doc().editor()->undo.size();
        auto done = o.engine.apply_edit(o.id, edits::EditParagraph{c.page, *number, paragraph.text, style});
        auto saved = o.engine.save_bytes(o.id, SaveMode::FullIfNeeded);
        ASSERT_TRUE(saved);
        const int shown = static_cast<int>(c.page) + 1;
        const std::vector<BoxedWord> before = bbox_words(dir, original, shown), after = bbox_words(dir, *saved, shown);
        if (c.refusal) {
            ASSERT_FALSE(done);
            EXPECT_NE(done.error().message().find(c.refusal), std::string::npos) << done.error().message();
            EXPECT_EQ(o.doc().editor()->undo.size(), steps);
            EXPECT_EQ(words_outside(after, 0, 0), words_outside(before, 0, 0));
            continue;
        }
        ASSERT_TRUE(done) << done.error().message();
        EXPECT_EQ(o.doc().editor()->undo.size(), steps + 1);
        // The words of the entry, read inside its box, moved by the drag (pdftotext's y
        // runs down the page); every other word of the page stays.
        const double height = o.doc().summary().pages[c.page].height;
        const auto in_entry = [&](const BoxedWord& w) {
            const double cx = (w.x0 + w.x1) / 2, cy = height - (w.y0 + w.y1) / 2;
            return cx > paragraph.bbox.x0 && cx < paragraph.bbox.x1 && cy > paragraph.bbox.y0 && cy < paragraph.bbox.y1;
        };
        std::vector<BoxedWord> wanted;
        std::size_t moved = 0;
        for (BoxedWord w : before) {
            if (in_entry(w)) {
                w.x0 += c.dx, w.x1 += c.dx, w.y0 -= c.dy, w.y1 -= c.dy;
                ++moved;
            }
            wanted.push_back(w);
        }
        EXPECT_GT(moved, 1u);
        EXPECT_EQ(after.size(), wanted.size());
        for (const BoxedWord& w : wanted)
            EXPECT_TRUE(std::ranges::any_of(after, [&](const BoxedWord& a) {
                return a.text == w.text && std::fabs(a.x0 - w.x0) < 0.05 && std::fabs(a.x1 - w.x1) < 0.05 &&
                       std::fabs(a.y0 - w.y0) < 0.05 && std::fabs(a.y1 - w.y1) < 0.05;
            })) << "pdftotext no longer reads " << w.text << " at " << w.x0 << ", " << w.y0;
    }
}

TEST(ParagraphArms, ASoundRewriteOfARealPageKeepsEveryOtherWordWhereItWas) {
    const std::string rotating = "/usr/share/doc/texlive-doc/latex/graphics/rotating.pdf";
    TempDir dir;
    const base::SharedBytes original = read_bytes(rotating);
    ASSERT_FALSE(original.empty()) << rotating;
    Opened o(original);
    const auto number = paragraph_holding(o.doc(), 1, "two passes through");
    ASSERT_TRUE(number);
    const edit::Paragraph paragraph = o.doc().page_paragraphs(1)[*number];
    std::string text = paragraph.text;
    const std::size_t at = text.find("class");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 5, "type");
    ASSERT_TRUE(o.engine.apply_edit(o.id, edits::EditStyledText{1, *number, text, {}}));
    auto saved = o.engine.save_bytes(o.id, SaveMode::FullIfNeeded);
    ASSERT_TRUE(saved);

    // pdftotext reads every word above and below the paragraph where it was, and the
    // paragraph with its new word and its logo whole.
    const double height = o.doc().summary().pages[1].height;
    const double top = height - paragraph.bbox.y1, bottom = height - paragraph.bbox.y0;
    const std::vector<BoxedWord> before = bbox_words(dir, original, 2), after = bbox_words(dir, *saved, 2);
    const std::vector<std::string> kept = words_outside(after, top, bottom);
    EXPECT_EQ(kept, words_outside(before, top, bottom));
    EXPECT_GT(kept.size(), 100u);
    const std::string read = joined_words(after);
    // pdftotext gives the logo's raised A as a word of its own, as in the original.
    EXPECT_NE(read.find("through L A TEX). If you want"), std::string::npos) << read;
    EXPECT_NE(read.find("type"), std::string::npos) << read;
}

// memman p. 60: the text after the run-in "Note." typed on until it runs over the note's
// next paragraph, one of whose letters its new last row sets at the very place of a
// letter there. The commit is refused for that reason, as any grown paragraph's is, and
// leaves the page and the undo list as they were: pdftotext reads every word of the
// saved page where it was.
TEST(ParagraphArms, TextGrownAfterARunInHeadingOverTheTextBelowIsRefusedWithTheReason) {
    const std::string memman = "/usr/share/doc/texlive-doc/latex/memoir/memman.pdf";
    TempDir dir;
    const base::SharedBytes original = read_bytes(memman);
    ASSERT_FALSE(original.empty()) << memman;
    Opened o(original);
    const auto number = paragraph_holding(o.doc(), 59, "Note. As of memoir");
    ASSERT_TRUE(number);
    std::string text = o.doc().page_paragraphs(59)[*number].text;
    text.insert(std::string_view("Note. As ").size(),
                "these are more words typed into the paragraph to make it grow by a row or two at its end and then "
                "some more words again ");
    const std::size_t steps = o.doc().editor()->undo.size();
    auto refused = o.engine.apply_edit(o.id, edits::EditParagraph{59, *number, text, {}});
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().message().starts_with("the paragraph would run over the text below it: "))
        << refused.error().message();
    EXPECT_EQ(o.doc().editor()->undo.size(), steps);
    auto saved = o.engine.save_bytes(o.id, SaveMode::FullIfNeeded);
    ASSERT_TRUE(saved);
    EXPECT_EQ(words_outside(bbox_words(dir, *saved, 60), 0, 0), words_outside(bbox_words(dir, original, 60), 0, 0));
}

// The word of `words` that pdftotext reads as `text` first on the line under the line of
// the word `above` (the row after an author's break); none when there is none.
std::optional<BoxedWord> first_word_under(const std::vector<BoxedWord>& words, const std::string& above,
                                          const std::string& text) {
    const auto end = std::ranges::find(words, above, &BoxedWord::text);
    if (end == words.end()) return std::nullopt;
    std::optional<BoxedWord> out;
    for (const BoxedWord& w : words)
        if (w.text == text && w.y0 >= end->y1 - 1 && (!out || w.y0 < out->y0 - 1 || (w.y0 < out->y0 + 1 && w.x0 < out->x0)))
            out = w;
    return out;
}

// Whether pdftotext reads another word on the line of `word`, before it.
bool word_before_on_its_line(const std::vector<BoxedWord>& words, const BoxedWord& word) {
    return std::ranges::any_of(words, [&](const BoxedWord& w) {
        const double overlap = std::min(w.y1, word.y1) - std::max(w.y0, word.y0);
        return w.x1 <= word.x0 + 0.1 && overlap >= 0.5 * std::min(w.y1 - w.y0, word.y1 - word.y0);
    });
}

// The window's commit of a word changed at the end of a row its author ended, on real
// pages: amsldoc p. 17's row "… The above example was produced by" over the code the
// sentence goes on with ("\bigl( \begin{smallmatrix} …"), and amsldoc p. 20's heading
// "4.11.1 The \frac, … commands" over its text. The writer sets the rows again as running
// text from the change, and pdftotext of such a rewrite reads the next row's first word
// after the changed one on its line ("commandss The \frac"), where the check of the glyphs
// outside the paragraph sees nothing. Each commit is refused with the reason and no step,
// pdftotext reading every word of the saved page where it was. A word changed inside a row
// of the same paragraph goes through, and pdftotext reads the row after the author's
// break on its line, with no word before it there.
TEST(ParagraphArms, ARewriteThatWouldRunARowItsAuthorEndedIntoTheNextIsRefusedAndLeavesThePage) {
    const std::string texdoc = "/usr/share/doc/texlive-doc/";
    struct Case {
        std::string file;
        std::uint64_t page;
        const char* paragraph;  // words the paragraph holds
        const char* ended;      // the last word of a row its author ended
        const char* next;       // the first word of the row after it
        const char* old_word;   // a word inside a row, and what it is made
        const char* new_word;
    };
    const Case cases[] = {
        {texdoc + "latex/amsmath/amsldoc.pdf", 16, "The above example was produced", "by", "\\bigl(", "normal", "usual"},
        {texdoc + "latex/amsmath/amsldoc.pdf", 19, "4.11.1 The", "commands", "The", "convenient", "handy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + c.ended);
        TempDir dir;
        const base::SharedBytes original = read_bytes(c.file);
        ASSERT_FALSE(original.empty()) << c.file;
        const int shown = static_cast<int>(c.page) + 1;
        const std::vector<BoxedWord> before = bbox_words(dir, original, shown);
        const std::optional<BoxedWord> next = first_word_under(before, c.ended, c.next);
        ASSERT_TRUE(next);
        ASSERT_FALSE(word_before_on_its_line(before, *next));
        Opened o(original);
        const auto number = paragraph_holding(o.doc(), c.page, c.paragraph);
        ASSERT_TRUE(number);
        const std::string text = o.doc().page_paragraphs(c.page)[*number].text;
        const std::string word = std::string(c.ended).substr(0, std::string_view(c.ended).find('.'));
        ASSERT_EQ(text.find(word), text.rfind(word)) << text;

        std::string run_on = text;
        run_on.insert(text.find(word) + word.size(), "s");
        const std::size_t steps = o.doc().editor()->undo.size();
        auto refused = o.engine.apply_edit(o.id, edits::EditParagraph{c.page, *number, run_on, {}});
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().kind(), EngineError::Kind::PageEdit);
        EXPECT_TRUE(refused.error().message().starts_with(
            "the rewrite would run the row its author ended into the next: \u201C" + std::string(c.next) + "\u201D"))
            << refused.error().message();
        EXPECT_EQ(o.doc().editor()->undo.size(), steps);
        auto saved = o.engine.save_bytes(o.id, SaveMode::FullIfNeeded);
        ASSERT_TRUE(saved);
        EXPECT_EQ(words_outside(bbox_words(dir, *saved, shown), 0, 0), words_outside(before, 0, 0));

        std::string sound = text;
        ASSERT_NE(sound.find(c.old_word), std::string::npos) << sound;
        sound.replace(sound.find(c.old_word), std::string_view(c.old_word).size(), c.new_word);
        auto done = o.engine.apply_edit(o.id, edits::EditParagraph{c.page, *number, sound, {}});
        ASSERT_TRUE(done) << done.error().message();
        EXPECT_EQ(o.doc().editor()->undo.size(), steps + 1);
        saved = o.engine.save_bytes(o.id, SaveMode::FullIfNeeded);
        ASSERT_TRUE(saved);
        const std::vector<BoxedWord> after = bbox_words(dir, *saved, shown);
        EXPECT_NE(joined_words(after).find(c.new_word), std::string::npos) << joined_words(after);
        // On its own line still (a centred row may be set again about its axis).
        const auto kept = std::ranges::find_if(
            after, [&](const BoxedWord& w) { return w.text == next->text && std::fabs(w.y0 - next->y0) < 0.05; });
        ASSERT_NE(kept, after.end()) << "pdftotext no longer reads " << next->text << " at y " << next->y0;
        EXPECT_FALSE(word_before_on_its_line(after, *kept)) << joined_words(after);
    }
}

// memman p. 53's lines of code shown inside a paragraph ("\begingroup % keep font change
// local" over "% font specification"): the window's commit of a word changed at the end of
// one keeps every line on its row. The commit goes through, and pdftotext reads "locals" and
// the next line's "%" first on its line where it was (the rows were run together, "locals
// % font", and the commit refused), and every other word of the changed line where it was:
// its comment in the column the lines above align theirs at (it had closed up to the code).
TEST(ParagraphArms, AWordChangedAtTheEndOfALineOfCodeInsideAParagraphKeepsTheNextLineOnItsRow) {
    const std::string memman = "/usr/share/doc/texlive-doc/latex/memoir/memman.pdf";
    constexpr std::uint64_t kPage = 52;
    TempDir dir;
    const base::SharedBytes original = read_bytes(memman);
    ASSERT_FALSE(original.empty()) << memman;
    const std::vector<BoxedWord> before = bbox_words(dir, original, kPage + 1);
    const std::optional<BoxedWord> next = first_word_under(before, "local", "%");
    ASSERT_TRUE(next);
    Opened o(original);
    const auto number = paragraph_holding(o.doc(), kPage, "If you are using a different");
    ASSERT_TRUE(number);
    std::string text = o.doc().page_paragraphs(kPage)[*number].text;
    ASSERT_EQ(text.find("local "), text.rfind("local ")) << text;
    text.insert(text.find("local ") + 5, "s");
    auto done = o.engine.apply_edit(o.id, edits::EditParagraph{kPage, *number, text, {}});
    ASSERT_TRUE(done) << done.error().message();
    auto saved = o.engine.save_bytes(o.id, SaveMode::FullIfNeeded);
    ASSERT_TRUE(saved);
    const std::vector<BoxedWord> after = bbox_words(dir, *saved, kPage + 1);
    EXPECT_NE(joined_words(after).find("locals"), std::string::npos) << joined_words(after);
    const auto kept = std::ranges::find_if(after, [&](const BoxedWord& w) {
        return w.text == next->text && std::fabs(w.x0 - next->x0) < 0.05 && std::fabs(w.y0 - next->y0) < 0.05;
    });
    ASSERT_NE(kept, after.end()) << "pdftotext no longer reads % at " << next->x0 << ", " << next->y0;
    EXPECT_FALSE(word_before_on_its_line(after, *kept)) << joined_words(after);
    const auto local = std::ranges::find(before, std::string("local"), &BoxedWord::text);
    ASSERT_NE(local, before.end());
    std::size_t row_words = 0;
    for (const BoxedWord& w : before) {
        if (std::fabs(w.y0 - local->y0) > 0.05 || w.text == "local") continue;
        ++row_words;
        EXPECT_TRUE(std::ranges::any_of(after, [&](const BoxedWord& g) {
            return g.text == w.text && std::fabs(g.x0 - w.x0) < 0.05 && std::fabs(g.y0 - w.y0) < 0.05;
        })) << "pdftotext no longer reads " << w.text << " at " << w.x0 << ", " << w.y0;
    }
    EXPECT_EQ(row_words, 5u) << "\\begingroup % keep font change, on the row of local";
}

// A paragraph in the layer "Shown", on by the document's settings, and one in "Kept
// apart", which they turn off.
base::SharedBytes paragraphs_in_two_layers() {
    return make_pdf({"<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [6 0 R 7 0 R] /D << /OFF [7 0 R] >> >> >>",
                     "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>",
                     "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 4 0 R >> "
                     "/Properties << /Shown 6 0 R /Apart 7 0 R >> >> /Contents 5 0 R >>",
                     "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
                     stream_body("/OC /Shown BDC BT /F1 12 Tf 72 700 Td (Words of the shown layer) Tj ET EMC "
                                 "/OC /Apart BDC BT /F1 12 Tf 72 600 Td (Words of the layer kept apart) Tj ET EMC"),
                     "<< /Type /OCG /Name (Shown) >>", "<< /Type /OCG /Name (Kept apart) >>"});
}

// The words of a text, one space apart.
std::string squeezed(const std::string& text) {
    std::istringstream in(text);
    std::string out, word;
    while (in >> word) out += (out.empty() ? "" : " ") + word;
    return out;
}

// The words pdftotext reads in a file.
std::string pdftotext_words(const TempDir& dir, const base::SharedBytes& pdf) {
    const std::filesystem::path in = dir.file("read.pdf");
    write_file(in, pdf);
    return squeezed(run_command("pdftotext '" + in.string() + "' -").output);
}

// The words pdftotext reads in a copy of the file whose own settings turn every layer on.
std::string words_with_every_layer_on(const TempDir& dir, const base::SharedBytes& pdf) {
    const std::filesystem::path in = dir.file("layers.pdf"), qdf = dir.file("layers_qdf.pdf"),
                                on = dir.file("layers_on_qdf.pdf"), fixed = dir.file("layers_on.pdf");
    write_file(in, pdf);
    EXPECT_EQ(run_command("qpdf --qdf --object-streams=disable '" + in.string() + "' '" + qdf.string() + "'").status, 0);
    const base::SharedBytes bytes = read_bytes(qdf);
    std::string all_on(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const std::size_t off = all_on.find("/OFF [");
    const std::size_t end = off == std::string::npos ? off : all_on.find(']', off);
    EXPECT_NE(end, std::string::npos);
    if (end != std::string::npos) all_on.replace(off, end + 1 - off, "/OFF [ ]");
    write_file(on, base::SharedBytes::copy_of(all_on));
    EXPECT_EQ(run_command("fix-qdf '" + on.string() + "' > '" + fixed.string() + "'").status, 0);
    return squeezed(run_command("pdftotext '" + fixed.string() + "' -").output);
}

// The window's Layers panel decides what a click into a paragraph of a layer finds: a
// paragraph whose layer the user turned on reads as shown text and is rewritten in its
// layer; one whose layer the user turned off is refused as text the document hides is.
TEST(ParagraphArms, AParagraphFollowsTheLayersTheViewShows) {
    TempDir dir;
    Opened o(paragraphs_in_two_layers());
    const auto layer_index = [&](std::string_view name) {
        const std::vector<LayerRecord>& layers = o.doc().summary().layers;
        const auto found = std::ranges::find(layers, name, &LayerRecord::name);
        EXPECT_NE(found, layers.end()) << name;
        return static_cast<std::size_t>(found - layers.begin());
    };
    const auto invisible = [&] {
        std::vector<bool> out;
        for (const edit::Paragraph& p : o.doc().page_paragraphs(0)) out.push_back(p.invisible);
        return out;
    };
    const std::string off_reason = "the paragraph is drawn in a layer that is off";
    ASSERT_EQ(o.texts(), (std::vector<std::string>{"Words of the shown layer", "Words of the layer kept apart"}));
    EXPECT_EQ(invisible(), (std::vector<bool>{false, true}));
    const std::size_t steps = o.doc().editor()->undo.size();
    auto refused = o.engine.apply_edit(o.id, edits::EditParagraph{0, 1, "Other words of the layer kept apart", {}});
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().message().starts_with(off_reason)) << refused.error().message();

    ASSERT_TRUE(o.engine.set_layer_visible(o.id, layer_index("Kept apart"), true));
    EXPECT_EQ(invisible(), (std::vector<bool>{false, false}));
    auto rewritten = o.engine.apply_edit(o.id, edits::EditParagraph{0, 1, "Other words of the layer kept apart", {}});
    ASSERT_TRUE(rewritten) << rewritten.error().message();
    EXPECT_EQ(o.doc().editor()->undo.size(), steps + 1);
    // The view's settings are the window's own: the file keeps its layer off, and the new
    // words stand in that layer.
    auto saved = o.engine.save_bytes(o.id, SaveMode::FullIfNeeded);
    ASSERT_TRUE(saved);
    EXPECT_EQ(pdftotext_words(dir, *saved), "Words of the shown layer");
    EXPECT_EQ(words_with_every_layer_on(dir, *saved),
              "Words of the shown layer Other words of the layer kept apart");

    ASSERT_TRUE(o.engine.set_layer_visible(o.id, layer_index("Shown"), false));
    EXPECT_EQ(invisible(), (std::vector<bool>{true, false}));
    refused = o.engine.apply_edit(o.id, edits::EditParagraph{0, 0, "Other words of the shown layer", {}});
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().message().starts_with(off_reason)) << refused.error().message();
    EXPECT_EQ(o.doc().editor()->undo.size(), steps + 1);
    // An undo reads the page again with the layers as the view shows them.
    ASSERT_TRUE(o.engine.undo(o.id));
    EXPECT_EQ(o.texts(), (std::vector<std::string>{"Words of the shown layer", "Words of the layer kept apart"}));
    EXPECT_EQ(invisible(), (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace zantorel::engine

#include "zantorel/gui/edits/paragraph_session.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "engine_fixture.hpp"
#include "zantorel/engine/engine.hpp"

namespace zantorel::gui::edits {
namespace {

TEST(ParagraphSession, FontNamesMapToFamilyWeightAndSlant) {
    struct Case {
        const char* name;
        double size;
        edit::StandardFamily family;
        bool bold, italic;
        double rounded;
    };
    const Case cases[] = {
        {"ABCDEF+DejaVuSansMono-Bold", 10, edit::StandardFamily::Courier, true, false, 10},
        {"MicrosoftSansSerif", 10, edit::StandardFamily::Helvetica, false, false, 10},
        {"Georgia-Italic", 10, edit::StandardFamily::Times, false, true, 10},
        {"Helvetica", 10.25, edit::StandardFamily::Helvetica, false, false, 10.3},
        {"Times-Roman", 10.24, edit::StandardFamily::Times, false, false, 10.2},
        {"ArialMT-Black", 9, edit::StandardFamily::Helvetica, true, false, 9},
        // TeX's faces by their short names: the Computer Modern roman is a serif.
        {"CMR10", 9, edit::StandardFamily::Times, false, false, 9},
        {"JZSSWC+CMR9", 9, edit::StandardFamily::Times, false, false, 9},
        {"CMBX12", 12, edit::StandardFamily::Times, true, false, 12},
        {"CMTI10", 10, edit::StandardFamily::Times, false, true, 10},
        {"CMSS10", 10, edit::StandardFamily::Helvetica, false, false, 10},
        {"CMTT10", 10, edit::StandardFamily::Courier, false, false, 10},
        {"LMRoman10-Bold", 10, edit::StandardFamily::Times, true, false, 10},
        {"Palatino-Oblique", 9, edit::StandardFamily::Times, false, true, 9},
    };
    for (const Case& c : cases) {
        const engine::AddedText style = style_from_pdf_font(c.name, c.size, {0.5, 0, 0}, false, false);
        EXPECT_EQ(style.family, c.family) << c.name;
        EXPECT_EQ(style.bold, c.bold) << c.name;
        EXPECT_EQ(style.italic, c.italic) << c.name;
        EXPECT_DOUBLE_EQ(style.size, c.rounded) << c.name;
        EXPECT_EQ(style.color, (std::array<double, 3>{0.5, 0, 0})) << c.name;
    }
    // The flags make a face bold or italic whatever the name says.
    const engine::AddedText flagged = style_from_pdf_font("Plain", 12, {}, true, true);
    EXPECT_TRUE(flagged.bold && flagged.italic);
}

ParagraphEdit session_of(std::string text) {
    ParagraphEdit s;
    s.page = 2;
    s.paragraph = 5;
    s.text = s.initial_text = std::move(text);
    s.style = s.initial_style = style_from_pdf_font("Helvetica", 12, {0, 0, 0}, false, false);
    s.pdf_rect = {100, 600, 300, 640};
    return s;
}

TEST(ParagraphSession, RequestsCarryOnlyWhatChanged) {
    ParagraphEdit unchanged = session_of("Hello world");
    EXPECT_TRUE(to_request(unchanged).empty());
    EXPECT_FALSE(has_changes(unchanged));
    EXPECT_FALSE(finished_session_edit(unchanged));

    // A selection of bytes 3..7 takes the size; the line spacing stays with the paragraph.
    ParagraphEdit sized = session_of("Hello world");
    sized.selection = std::pair<std::size_t, std::size_t>{3, 7};
    sized.style.size = 18;
    sized.line_spacing = 2;
    const TextEditRequest request = to_request(sized);
    ASSERT_EQ(request.ranges.size(), 1u);
    EXPECT_EQ(request.ranges[0].start, 3u);
    EXPECT_EQ(request.ranges[0].end, 7u);
    EXPECT_EQ(request.ranges[0].font_size, 18);
    EXPECT_FALSE(request.font_size);
    EXPECT_EQ(request.line_spacing, 2);

    // Without a selection the same change is the paragraph's; line spacing back at 0 is none.
    ParagraphEdit whole = sized;
    whole.selection.reset();
    whole.initial_line_spacing = 1.5;
    whole.line_spacing = 0;
    const TextEditRequest plain = to_request(whole);
    EXPECT_TRUE(plain.ranges.empty());
    EXPECT_EQ(plain.font_size, 18);
    EXPECT_FALSE(plain.line_spacing);

    // A selection with only paragraph-level changes makes no range.
    ParagraphEdit spaced = session_of("Hello world");
    spaced.selection = std::pair<std::size_t, std::size_t>{0, 5};
    spaced.line_spacing = 2;
    EXPECT_TRUE(to_request(spaced).ranges.empty());

    // A face change is one standard face; a bold face alone asks for Helvetica-Bold.
    ParagraphEdit bold = session_of("Hello");
    bold.style.bold = true;
    EXPECT_EQ(to_request(bold).standard_face, (edit::StandardFace{edit::StandardFamily::Helvetica, true, false}));
}

TEST(ParagraphSession, AMovedFrameSendsFrameOffsetAndWidth) {
    ParagraphEdit moved = session_of("Hello");
    moved.moved = true;
    moved.frame = {110, 596, 310, 636};
    const TextEditRequest request = to_request(moved);
    ASSERT_TRUE(request.frame && request.offset && request.width);
    EXPECT_DOUBLE_EQ(request.offset->x, 10);
    EXPECT_DOUBLE_EQ(request.offset->y, -4);
    EXPECT_DOUBLE_EQ(*request.width, 200);
    EXPECT_TRUE(has_changes(moved));
}

TEST(ParagraphSession, TypingBackToTheStartQueuesNothing) {
    ParagraphEdit s = session_of("Hello");
    s.text = "Hello again";
    const std::optional<engine::Edit> finished = finished_session_edit(s);
    ASSERT_TRUE(finished);
    const auto* edit = finished->get_if<engine::edits::EditParagraph>();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->page, 2u);
    EXPECT_EQ(edit->paragraph, 5u);
    EXPECT_EQ(edit->text, "Hello again");
    EXPECT_EQ(finished->label().text, "Edit text");
    s.text = "Hello";
    EXPECT_FALSE(finished_session_edit(s));
    EXPECT_FALSE(take_if_changed(s));
    // A NaN size counts as a change.
    s.style.size = std::nan("");
    EXPECT_TRUE(take_if_changed(s));
}

TEST(ParagraphSession, StyleRangesAndDocumentFontsTakeTheStyledEdit) {
    ParagraphEdit s = session_of("Hello world");
    s.selection = std::pair<std::size_t, std::size_t>{6, 11};
    s.underline = true;
    EXPECT_NE(paragraph_text_edit(s).get_if<engine::edits::EditStyledText>(), nullptr);
    // A selection ending inside a character is widened to the character's end.
    ParagraphEdit accented = session_of("caf\xc3\xa9 au lait");
    accented.selection = std::pair<std::size_t, std::size_t>{0, 4};
    accented.underline = true;
    ASSERT_EQ(to_request(accented).ranges.size(), 1u);
    EXPECT_EQ(to_request(accented).ranges[0].end, 5u);
}

TEST(ParagraphSession, RebaselineMakesTodayTheStart) {
    ParagraphEdit s = session_of("Hello");
    s.text = "Hello!";
    s.style.size = 14;
    s.character_spacing = 1;
    s.selection = std::pair<std::size_t, std::size_t>{0, 2};
    s.font_resource = "F2";
    s.focus_request = false;
    rebaseline(s);
    EXPECT_FALSE(has_changes(s));
    EXPECT_TRUE(to_request(s).empty());
    EXPECT_FALSE(s.selection);
    EXPECT_FALSE(s.font_resource);
    EXPECT_TRUE(s.focus_request);
}

// A page of two paragraphs far apart, in Helvetica.
base::SharedBytes two_paragraph_pdf() {
    const std::string content =
        "BT /F1 12 Tf 72 700 Td (First paragraph here) Tj ET BT /F1 12 Tf 72 400 Td (Second one) Tj ET";
    return engine::testing::make_pdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
         "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"});
}

TEST(ParagraphSession, SessionsFollowTheirParagraphAcrossEdits) {
    engine::Engine engine;
    auto id = engine.open(engine::OpenRequest::file_bytes("two.pdf", std::nullopt, two_paragraph_pdf(), std::nullopt));
    ASSERT_TRUE(id);
    const engine::OpenDocument* doc = engine.document(*id);
    const std::vector<edit::Paragraph> paragraphs = doc->page_paragraphs(0);
    ASSERT_EQ(paragraphs.size(), 2u);
    ParagraphEdit second = new_paragraph_session(0, 1, paragraphs, doc->page_text_runs(0), 2, 100);
    EXPECT_EQ(second.text, "Second one");
    EXPECT_FALSE(second.multi_line);
    EXPECT_DOUBLE_EQ(second.font_px, 24);
    EXPECT_EQ(second.style.family, edit::StandardFamily::Helvetica);

    // The first paragraph is rewritten: the second is found again by its text and box.
    ParagraphEdit first = new_paragraph_session(0, 0, paragraphs, doc->page_text_runs(0), 2, 100);
    first.text = "First paragraph here again";
    ASSERT_TRUE(engine.apply_edit(*id, paragraph_text_edit(first)));
    doc = engine.document(*id);
    EXPECT_TRUE(relocate(second, *doc));
    EXPECT_EQ(doc->page_paragraphs(0)[second.paragraph].text, "Second one");
    EXPECT_TRUE(second.focus_request);

    // A paragraph whose text changed meanwhile is not found; a session without a
    // snapshot never is.
    ParagraphEdit stale = new_paragraph_session(0, 0, paragraphs, {}, 2, 100);
    EXPECT_FALSE(relocate(stale, *doc));
    stale.snapshot.reset();
    EXPECT_FALSE(relocate(stale, *doc));
}

// A word of a paragraph in TeX's roman made bold in the window is set in a bold serif,
// as the page's text around it is a serif, and the rest keeps the page's own faces.
TEST(ParagraphSession, AWordMadeBoldInATeXRomanParagraphTakesABoldSerif) {
    const std::string xyguide = "/usr/share/doc/texlive-doc/generic/xypic/xyguide.pdf";
    engine::Engine engine;
    auto id = engine.open(engine::OpenRequest::file(xyguide));
    ASSERT_TRUE(id) << id.error().message();
    const engine::OpenDocument* doc = engine.document(*id);
    const std::vector<edit::Paragraph> paragraphs = doc->page_paragraphs(0);
    const auto abstract = std::ranges::find_if(
        paragraphs, [](const edit::Paragraph& p) { return p.text.find("Several styles of input") != std::string::npos; });
    ASSERT_NE(abstract, paragraphs.end());
    ParagraphEdit s = new_paragraph_session(0, static_cast<std::uint64_t>(abstract - paragraphs.begin()), paragraphs,
                                            doc->page_text_runs(0), 2, 400);
    EXPECT_EQ(s.style.family, edit::StandardFamily::Times) << abstract->base_font;
    EXPECT_FALSE(s.style.bold);
    const std::size_t at = s.text.find("Several");
    s.selection = std::pair<std::size_t, std::size_t>{at, at + 7};
    s.style.bold = true;
    const TextEditRequest request = to_request(s);
    ASSERT_EQ(request.ranges.size(), 1u);
    ASSERT_TRUE(request.ranges[0].standard_face);
    EXPECT_EQ(request.ranges[0].standard_face->family, edit::StandardFamily::Times);
    EXPECT_TRUE(request.ranges[0].standard_face->bold);
    ASSERT_TRUE(engine.apply_edit(*id, paragraph_text_edit(s)));

    auto saved = engine::testing::save_after_edit(engine, *id);
    ASSERT_TRUE(saved) << saved.error().message();
    engine::testing::TempDir dir;
    const auto path = dir.file("bold.pdf");
    engine::testing::write_file(path, *saved);
    const auto fonts = engine::testing::run_command("pdffonts -f 1 -l 1 '" + path.string() + "'");
    ASSERT_EQ(fonts.status, 0) << fonts.output;
    EXPECT_NE(fonts.output.find("Times-Bold"), std::string::npos) << fonts.output;
    EXPECT_EQ(fonts.output.find("Helvetica"), std::string::npos) << fonts.output;
    const auto text = engine::testing::run_command("pdftotext -f 1 -l 1 '" + path.string() + "' -");
    ASSERT_EQ(text.status, 0) << text.output;
    EXPECT_NE(text.output.find("Several styles of input"), std::string::npos) << text.output;
    EXPECT_EQ(engine::testing::qpdf_check(dir, *saved).status, 0);
}

}  // namespace
}  // namespace zantorel::gui::edits

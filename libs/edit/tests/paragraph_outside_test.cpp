// Paragraphs checked with outside tools: the rows of detected paragraphs are the
// lines both extractors find; rewritten paragraphs pass qpdf and Ghostscript, draw the
// same as before outside the old and new boxes in two renderers, read back in both
// extractors, and bring in exactly the fonts pdffonts then lists; hidden paragraphs
// leave the rest of the page as it was; previews agree with the rewrite; the fonts a
// page offers are the embedded ones pdffonts lists; a loaded font is embedded.
// Fixtures: the LibreOffice Writer files beside these tests and pages made with
// ReportLab (invisible text over a picture, form text, doubled text, a turned line).
#include <sstream>
#include <iterator>
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <ranges>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <sstream>

#include "outside_fixture.hpp"
#include "text_fixture.hpp"
#include "zantorel/base/text.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/edit/bidi.hpp"
#include "zantorel/edit/kept_glyphs.hpp"
#include "zantorel/edit/paragraph_rewrite.hpp"

namespace zantorel::edit {
namespace {

using testing::read_file;
using testing::run;
using testing::composed;
using testing::squeezed;
using testing::TempDir;

const std::string kData = std::string(ZT_TEST_DIR) + "/data";
const std::string kParagraphs = kData + "/paragraphs.pdf";
const std::string kWriter = kData + "/writer.pdf";
const std::string kPicHtml = kData + "/pic-html.pdf";
constexpr const char* kXyguide = "/usr/share/doc/texlive-doc/generic/xypic/xyguide.pdf";
constexpr const char* kPgfManual = "/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf";
constexpr const char* kBtxdoc = "/usr/share/doc/texlive-doc/bibtex/base/btxdoc.pdf";
const std::string kEtexMan = "/usr/share/doc/texlive-doc/etex/base/etex_man.pdf";

// The page's paragraphs, failing the test when they can't be read.
std::vector<Paragraph> paragraphs_of(const cos::Document& doc, std::uint64_t page) {
    auto paragraphs = page_paragraphs(doc, page);
    EXPECT_TRUE(paragraphs) << (paragraphs ? "" : paragraphs.error().message());
    return paragraphs ? std::move(*paragraphs) : std::vector<Paragraph>();
}

std::uint64_t paragraph_starting(const cos::Document& doc, std::uint64_t page, std::string_view start) {
    const std::vector<Paragraph> paragraphs = paragraphs_of(doc, page);
    for (std::size_t i = 0; i < paragraphs.size(); ++i)
        if (paragraphs[i].text.starts_with(start)) return i;
    ADD_FAILURE() << "no paragraph starts with " << start;
    return paragraphs.size();
}

// The paragraph holding `words`, and its text up to them.
std::pair<std::uint64_t, std::string> paragraph_holding(const cos::Document& doc, std::uint64_t page,
                                                        std::string_view words) {
    const std::vector<Paragraph> paragraphs = paragraphs_of(doc, page);
    for (std::size_t i = 0; i < paragraphs.size(); ++i)
        if (const std::size_t at = paragraphs[i].text.find(words); at != std::string::npos)
            return {i, paragraphs[i].text.substr(0, at)};
    ADD_FAILURE() << "no paragraph holds " << words;
    return {paragraphs.size(), {}};
}

// The advance of the spaces that end a run's text, in user space: the extractors
// leave them out of their line boxes.
double trailing_space_advance(const cos::Document& doc, std::uint64_t page, const TextRun& run) {
    const std::size_t kept = run.text.find_last_not_of(' ');
    const std::size_t spaces = run.text.size() - (kept == std::string::npos ? 0 : kept + 1);
    if (spaces == 0 || !run.state.font) return 0;
    const auto entry = content::page_at(doc, page);
    const auto resources = doc.resolved_dictionary(*entry->dict.get("Resources"));
    const auto fonts = doc.resolved_dictionary(*resources->get("Font"));
    const auto font = doc.resolved_dictionary(*fonts->get(*run.state.font));
    const std::optional<double> width = space_width(fonts::PdfFont::load(doc, *font));
    return static_cast<double>(spaces) * width.value_or(0) * run.state.font_size * run.state.horizontal_scaling * run.scale;
}

// Each row of the page's paragraphs as one piece of text with its box.
std::vector<TextRun> rows_of(const cos::Document& doc, std::uint64_t page) {
    auto runs = read_text_runs(doc, page);
    EXPECT_TRUE(runs);
    std::vector<TextRun> rows;
    for (const Paragraph& p : paragraphs_of(doc, page))
        for (const std::vector<std::size_t>& row : p.rows) {
            TextRun r = (*runs)[row.front()];
            for (std::size_t k = 1; k < row.size(); ++k) {
                const TextRun& next = (*runs)[row[k]];
                r.text += " " + next.text;
                r.bbox = {std::min(r.bbox.x0, next.bbox.x0), std::min(r.bbox.y0, next.bbox.y0),
                          std::max(r.bbox.x1, next.bbox.x1), std::max(r.bbox.y1, next.bbox.y1)};
            }
            r.bbox.x1 -= trailing_space_advance(doc, page, (*runs)[row.back()]);
            rows.push_back(std::move(r));
        }
    return rows;
}

class ParagraphOutside : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testing::tools_present() && testing::has_tool("gs")) << "qpdf, poppler-utils, mupdf-tools or gs missing";
        const testing::Run made =
            run("/usr/bin/python3 '" + kData + "/paragraph_pages.py' '" + dir.file("") + "'");
        ASSERT_EQ(made.status, 0) << "the ReportLab pages (python3-reportlab) could not be made: " << made.output;
    }
    std::string page_file(const std::string& name) const { return dir.file(name + ".pdf"); }
    TempDir dir;
};

TEST_F(ParagraphOutside, RowsAreTheLinesBothExtractorsFind) {
    struct Case {
        std::string file;
        int page;
    };
    for (const Case& c : {Case{kParagraphs, 1}, Case{kParagraphs, 2}, Case{kWriter, 1}, Case{page_file("form"), 1},
                          Case{page_file("doubled"), 1}, Case{page_file("invisible"), 1}}) {
        SCOPED_TRACE(c.file + " page " + std::to_string(c.page));
        const cos::Document doc = testing::open_bytes(read_file(c.file));
        const std::vector<TextRun> rows = rows_of(doc, c.page - 1);
        ASSERT_FALSE(rows.empty());
        const double height = testing::page_height(doc, c.page - 1);
        for (const auto& lines : {testing::mupdf_lines(c.file, c.page, height), testing::poppler_lines(c.file, c.page, height)}) {
            const testing::Agreement a = testing::agreement(lines, rows);
            EXPECT_EQ(a.found, a.runs);
            for (const std::string& text : a.missing) ADD_FAILURE() << "not found: " << text;
            for (const std::string& text : a.misplaced) ADD_FAILURE() << text;
        }
    }
    // The text of a form is read by the page's reading as by the export's.
    const cos::Document form = testing::open_bytes(read_file(page_file("form")));
    const std::string inside = "Text inside a form object and its second line";
    auto deep = deep_page_paragraphs(form, 0);
    ASSERT_TRUE(deep);
    EXPECT_TRUE(std::ranges::any_of(*deep, [&](const Paragraph& p) { return p.text == inside; }));
    EXPECT_TRUE(std::ranges::any_of(paragraphs_of(form, 0), [&](const Paragraph& p) { return p.text == inside; }));
    EXPECT_NE(squeezed(run("pdftotext '" + page_file("form") + "' -").output).find(inside), std::string::npos);
}

TEST_F(ParagraphOutside, DeepParagraphsOfTeXPagesReadAsTheExtractorsDo) {
    // The word spaces of justified lines, narrower than a fifth of the size; text
    // objects (even a TJ's operands) that go on from one content stream into the
    // next; Hebrew, drawn last letter first, in reading order; and accents TeX sets
    // as glyphs of their own over letters, read as the accented letters.
    struct Case {
        std::string file;
        int page;
        std::string words;
    };
    const std::string tex = "/usr/share/doc/texlive-doc/latex/";
    for (const Case& c : {Case{tex + "hyperref/paper.pdf", 2, "left) mirrors often the logical"},
                          Case{tex + "hyperref/paper.pdf", 1, "information and navigation through paper-less on-line"},
                          Case{tex + "float/float.pdf", 1, "governs appearance of"},
                          Case{tex + "float/float.pdf", 1, "This style option also"},
                          Case{tex + "polyglossia/examples.pdf", 1, "והעיקרית של מדינת ישראל"},
                          Case{kEtexMan, 1, "Max-Planck-Institut f\u00FCr Physik, M\u00FCnchen"}}) {
        SCOPED_TRACE(c.file + " page " + std::to_string(c.page));
        const cos::Document doc = testing::open_bytes(read_file(c.file));
        auto deep = deep_page_paragraphs(doc, static_cast<std::uint64_t>(c.page - 1));
        ASSERT_TRUE(deep);
        std::string text;
        for (const Paragraph& p : *deep) {
            text += p.text + "\n";
            // Every paragraph lies on the page (none at the origin of a lost text matrix).
            EXPECT_GT(p.bbox.x0, 20) << p.text;
            EXPECT_GT(p.bbox.y0, 20) << p.text;
        }
        const std::string page = std::to_string(c.page);
        EXPECT_NE(composed(squeezed(run("pdftotext -f " + page + " -l " + page + " '" + c.file + "' -").output)).find(c.words),
                  std::string::npos);
        EXPECT_NE(squeezed(text).find(c.words), std::string::npos) << text;
    }
}

// Paragraphs of TeX pages that open with a heading run in to its text in italic
// (amsthm's proofs and remarks, beamer's examples) read from their heading on, apart
// from the paragraph above; a hyphen ending a row in an option's name set in a
// typewriter face, in a path, or in a compound the page writes with it stays, where a
// command's name broken by TeX joins again. pdftotext -raw, which keeps every hyphen
// where it ends a row, reads the words of each, with or without the hyphens there.
TEST_F(ParagraphOutside, RunInItalicHeadsAndRowEndHyphensOfTeXPagesReadAsTheirAuthorsSetThem) {
    struct Case {
        std::string file;
        int page;
        std::string paragraph;  // the paragraph's text, or its start ending in "…"
        std::string before;     // how the paragraph above ends, if it is to end so
    };
    const std::string tex = "/usr/share/doc/texlive-doc/latex/";
    const std::string thmtest = tex + "amscls/thmtest.pdf", testmath = tex + "amsmath/testmath.pdf";
    for (const Case& c : {
             Case{thmtest, 2, "Proof of Theorem 1.2. And another test.", "Here is a test of the proof environment."},
             Case{thmtest, 2, "Proof (necessity). And another.", "And another test."},
             Case{thmtest, 1, "Note 1: This is a test of the custom theorem style \u2018note\u2019.\u2026",
                  "to three and four dimensions."},
             Case{testmath, 3, "Remark 3.1. Let M be an n \u00D7 n matrix.\u2026", "rows and columns."},
             Case{tex + "beamer/beameruserguide.pdf", 57, "Example: In this frame, the theorem is shown\u2026", ""},
             Case{tex + "unicode-math/unicode-math.pdf", 21,
                  "If the \\tfrac command exists\u2026or active-frac=normalsize, respectively.", ""},
             Case{tex + "unicode-math/unicode-math.pdf", 9,
                  "The features script-font and sscript-font\u2026script-features and sscript-features "
                  "to apply\u2026",
                  ""},
             Case{tex + "amsmath/amsldoc.pdf", 23, "whereupon the document would contain\u2026the command "
                                                    "\\DeclarePairedDelimiter for defining\u2026", ""},
         }) {
        SCOPED_TRACE(c.file + " page " + std::to_string(c.page) + ": " + c.paragraph);
        const cos::Document doc = testing::open_bytes(read_file(c.file));
        const std::vector<Paragraph> paragraphs = paragraphs_of(doc, static_cast<std::uint64_t>(c.page - 1));
        std::vector<std::string> pieces;
        for (std::size_t at = 0, next = 0; at <= c.paragraph.size(); at = next + 3) {
            next = std::min(c.paragraph.find("\u2026", at), c.paragraph.size());
            pieces.push_back(c.paragraph.substr(at, next - at));
        }
        const auto found = std::ranges::find_if(paragraphs, [&](const Paragraph& p) {
            std::size_t at = 0;
            for (const std::string& piece : pieces) {
                const std::size_t where = p.text.find(piece, at);
                if (where == std::string::npos || (at == 0 && where != 0)) return false;
                at = where + piece.size();
            }
            return pieces.size() > 1 || at == p.text.size();
        });
        if (found == paragraphs.end()) {
            ADD_FAILURE() << "no paragraph reads so";
        } else if (!c.before.empty()) {
            EXPECT_TRUE(found != paragraphs.begin() && std::prev(found)->text.ends_with(c.before));
        }
        const std::string page = std::to_string(c.page);
        const auto unspaced = [](std::string text) {
            std::erase_if(text, [](char ch) { return std::isspace(static_cast<unsigned char>(ch)) != 0; });
            return text;
        };
        const std::string raw = run("pdftotext -raw -f " + page + " -l " + page + " '" + c.file + "' -").output;
        std::string joined = raw;
        for (std::size_t at = joined.find("-\n"); at != std::string::npos; at = joined.find("-\n", at))
            joined.erase(at, 2);
        for (const std::string& piece : pieces)
            EXPECT_TRUE(unspaced(raw).contains(unspaced(piece)) || unspaced(joined).contains(unspaced(piece))) << piece;
    }
}

TEST_F(ParagraphOutside, AccentsOverLettersAndTheGlyphsOfDvipdfmsBitmapFontsReadAsTheExtractorsDo) {
    // etex_man sets "für" and "München" with accents over their letters, and TeX--XeT
    // with a bitmap font whose glyphs dvipdfm names after their codes in hexadecimal.
    const cos::Document doc = testing::open_bytes(read_file(kEtexMan));
    const std::string read = composed(squeezed(run("pdftotext -f 1 -l 1 '" + kEtexMan + "' -").output));
    for (const std::string_view words : {"Max-Planck-Institut f\u00FCr Physik, M\u00FCnchen", "typesetting (TEX--XET) with"}) {
        SCOPED_TRACE(words);
        EXPECT_NE(read.find(words), std::string::npos) << read;
        const std::vector<Paragraph> paragraphs = paragraphs_of(doc, 0);
        const auto found =
            std::ranges::find_if(paragraphs, [&](const Paragraph& p) { return p.text.find(words) != std::string::npos; });
        ASSERT_NE(found, paragraphs.end());
        EXPECT_TRUE(found->editable);  // and the paragraph can be rewritten
    }
}

TEST_F(ParagraphOutside, AccentedLettersOfBitmapFontsAndLoweredUmlautsReadAsTheExtractorsDo) {
    // pdfTeX's bitmap fonts in TeX's 8-bit encoding name each glyph after its code,
    // the accented letters from 192 up among them ("a233" for é); picinpar-de's German
    // setup lowers each umlaut over a small letter 0.434 pt under the letter's baseline.
    struct Sample {
        std::string file;
        int page;
        std::vector<std::string> words;
    } samples[] = {
        {"/usr/share/doc/texlive-doc/latex/fast-diagram/help.pdf", 3,
         {"l'ing\u00E9nieur, j'ai r\u00E9alis\u00E9 ce package", "fonctionne sur la biblioth\u00E8que", "des bo\u00EEtes."}},
        {"/usr/share/doc/texlive-doc/latex/grafcet/grafcet.pdf", 5, {"1.3.1 \u00C9tapes"}},
        {"/usr/share/doc/texlive-doc/latex/picinpar/picinpar-de.pdf", 1,
         {"Schriftgr\u00F6\u00DFe gedruckt", "so einger\u00FCckt wird", "Ausgaben L\u00F6sungsvorschl\u00E4ge:",
          "\u00FCber die Breite und H\u00F6he", "Die Einz\u00FCge und der Satz"}},
    };
    for (const Sample& s : samples) {
        const cos::Document doc = testing::open_bytes(read_file(s.file));
        const std::string page = std::to_string(s.page);
        const std::string read = composed(squeezed(run("pdftotext -f " + page + " -l " + page + " '" + s.file + "' -").output));
        const std::vector<Paragraph> paragraphs = paragraphs_of(doc, s.page - 1);
        for (const std::string& words : s.words) {
            SCOPED_TRACE(s.file + ": " + words);
            EXPECT_NE(read.find(words), std::string::npos) << read;
            EXPECT_TRUE(std::ranges::any_of(paragraphs, [&](const Paragraph& p) { return p.text.contains(words); }));
        }
    }
}

TEST_F(ParagraphOutside, BitmapFontsRenamedAfterTheirCodesReadAsTheExtractorsDo) {
    // randbild's bitmap fonts, converted to PDF by Ghostscript, name their glyphs after
    // their codes in two characters ("CP" for "a") and carry a ToUnicode map made from
    // those names, a carriage return for "c" ("CR") and a backspace for "@" ("BS"),
    // which pdftotext follows ("Pa kage", "Ebermann\\bgmx"). Every other word pdftotext
    // reads on the page is read, with its letters; where it reads "c" and "@" as those
    // controls, the page's letters read.
    const std::string file = "/usr/share/doc/texlive-doc/latex/randbild/randbild.pdf";
    const std::string read = run("pdftotext -f 1 -l 1 '" + file + "' -").output;
    ASSERT_NE(read.find("randbild-Pa kage"), std::string::npos) << read;
    ASSERT_NE(read.find("Paul-Ebermann\bgmx.de"), std::string::npos) << read;
    const cos::Document doc = testing::open_bytes(read_file(file));
    std::string ours;
    for (const Paragraph& p : paragraphs_of(doc, 0)) ours += p.text + "\n";
    for (const std::string_view whole : {"randbild-Package", "ermöglicht", "Inhaltsverzeichnis", "Paul-Ebermann@gmx.de"})
        EXPECT_NE(ours.find(whole), std::string::npos) << whole << "\n" << ours;
    // pdftotext parts its words where the map gives a "c" a carriage return and writes
    // the backspace for "@"; ours, with the same done to them, hold its words.
    std::string as_read;
    for (char c : ours)
        if (c == 'c') as_read += ' ';
        else if (c != ' ' && c != '\n') as_read += c == '@' ? '\b' : c;
    // pdftotext reads the math font's angle brackets around "Titel" and "inhalt" as
    // "h" and "i", where we read them as the brackets.
    const std::set<std::string> bracketed = {"hTitel", "hinhalt"};
    std::istringstream in(read);
    std::size_t words = 0;
    for (std::string w; in >> w;) {
        if (w.size() < 3 || bracketed.contains(w) ||
            !std::ranges::all_of(w, [](unsigned char c) { return std::isalpha(c) || c >= 0x80; }))
            continue;
        ++words;
        EXPECT_NE(as_read.find(w), std::string::npos) << "not read: " << w;
    }
    EXPECT_GT(words, 80u);
}

TEST_F(ParagraphOutside, BitmapFontsInTeXsEightBitEncodingReadTheirLigaturesDashesAndQuotes) {
    // randbild's bitmap fonts name their glyphs after their codes only ("AS" for 28, "H3"
    // for 255) and set TeX's 8-bit text encoding (the umlauts at Latin-1's codes): its
    // ligatures below 32, its quotes and dashes and its "ß" at 255 read as that encoding
    // places them, where pdftotext reads nothing or "ÿ". The title's font numbers no code
    // from 128 up, but draws its en dash at 21 as a flat bar under the x-height, where
    // TeX's 7-bit encoding puts a breve over it: read as the dash, every glyph of the
    // title reads and the title can be rewritten. A math font's angle brackets around a
    // word read in the row of the words beside them, however the bitmap font's matrix
    // turns the text over. The typewriter font's "]" at 93, which the converter renamed
    // "CL" with every other glyph and mapped by that name to "℄" (pdftotext reads that),
    // reads as the bracket pdftoppm draws there.
    const std::string file = "/usr/share/doc/texlive-doc/latex/randbild/randbild.pdf";
    ASSERT_TRUE(std::filesystem::exists(file)) << "texlive documentation missing";
    struct Case {
        int page;
        std::string ours;    // read in one paragraph
        std::string theirs;  // what pdftotext reads of those glyphs in one line: their codes
    } cases[] = {
        {1, "Das randbild-Package \u2013 Mini-Kurven auf dem", "Das randbild-Pa kage \x15 Mini-Kurven auf dem"},
        {2, "die Box, welche die Grafik enth\u00E4lt.", "die Box, wel he die Gra\x1Ck enth\u00E4lt."},
        {3, "bezieht sich auf die Gr\u00F6\u00DFe", "bezieht si h auf die Gr\u00F6\u00FFe"},
        {3, "einen \u201ERand-Absatz\u201C", "einen \x12Rand-Absatz\x10"},
        {2, "hinterl\u00E4sst \u2013 auch keine", "\x15 au h keine"},
        {4, "Dies betrifft zun\u00E4chst", "Dies betri\x1Bt zun\u00E4 hst"},
        {1, "Dabei geben \u27E8Titel\u27E9 eine Beschriftung", "Dabei geben hTitel i eine Bes hriftung"},
        {2, "kommen dorthin, wo \u27E8inhalt\u27E9 steht. Dabei k\u00F6nnen", "kommen dorthin, wo h"},
        {2, "\\begin{randbild}[Normalparabel]{-2,-.5}{2.2,2.5}", "\\begin{randbild}[Normalparabel\u2104{-2,-.5}"},
        {3, "\\psaxes[ticksize=1pt,labelsep=2pt]{->}", "labelsep=2pt\u2104{->}"},
    };
    const cos::Document doc = testing::open_bytes(read_file(file));
    for (const Case& c : cases) {
        SCOPED_TRACE("page " + std::to_string(c.page) + ": " + c.ours);
        const std::string page = std::to_string(c.page);
        const std::string read = run("pdftotext -f " + page + " -l " + page + " '" + file + "' -").output;
        EXPECT_NE(read.find(c.theirs), std::string::npos) << read;
        const std::vector<Paragraph> paragraphs = paragraphs_of(doc, static_cast<std::uint64_t>(c.page - 1));
        const auto found = std::ranges::find_if(paragraphs, [&](const Paragraph& p) { return p.text.contains(c.ours); });
        ASSERT_NE(found, paragraphs.end());
        EXPECT_TRUE(found->editable) << found->text;
    }
}

// A paragraph whose rows mix faces takes the size most of its letters are set in, and
// the font of its first run in that size, where the row's largest run is another face's:
// randbild's bitmap text (9.91 pt) beside a math font's angle brackets (9.96 pt) and
// beside a typewriter face's names (10.4 pt); xkeyval's abstract (Utopia, 8.25 pt) and
// its title (15.84 pt) beside names in a bitmap face of 9 and 17.28 pt; memoir's text
// (Palladio, 9.96 pt) beside names in Latin Modern Mono (10.86 pt). pdftotext reads those
// rows at the text's height, the names apart. A heading of capitals beside small
// capitals in one font (memoir's running head) keeps the size of its capitals. A heading
// whose file name, set smaller in a typewriter face, has more letters than its words
// keeps the face and size of its words: hvfloat's "18.1.2 Using capPos=after" (p. 33)
// and "1 File paper-right1s1c" (Libertinus Sans Bold, 10.91 pt, beside DejaVu Sans
// Mono Bold, 8.56 pt).
TEST_F(ParagraphOutside, AParagraphMixingFacesTakesTheSizeMostOfItsLettersAreSetIn) {
    const std::string randbild = "/usr/share/doc/texlive-doc/latex/randbild/randbild.pdf",
                      xkeyval = "/usr/share/doc/texlive-doc/latex/xkeyval/xkeyval.pdf",
                      memoir = "/usr/share/doc/texlive-doc/latex/memoir/memman.pdf",
                      hvfloat = "/usr/share/doc/texlive-doc/latex/hvfloat/hvfloat.pdf",
                      sample = "/usr/share/doc/texlive-doc/latex/hvfloat/paper-right1s1c.pdf";
    struct Case {
        const std::string& file;
        std::uint64_t page;
        std::string_view start;
        double size;       // points
        std::string font;  // of the paragraph's text
    } cases[] = {
        {randbild, 0, "Dabei geben \u27E8Titel\u27E9 eine Beschriftung", 9.913, ""},
        {randbild, 1, "Mit pst-plot werden die Diagramme", 9.913, ""},
        {xkeyval, 0, "This package is an extension of the keyval package", 8.249, "HPZJRX+Utopia-Regular"},
        {xkeyval, 0, "The xkeyval package", 15.838, "HPZJRX+Utopia-Regular"},
        {memoir, 165, "The hangparas environment is like the \\hangpara command", 9.963, "OMNDWI+URWPalladioL-Roma"},
        {memoir, 165, "8. PARAGRAPHS AND LISTS", 9.963, "OMNDWI+URWPalladioL-Roma"},
        {hvfloat, 32, "18.1.2 Using capPos=after", 10.909, "IWILRQ+LibertinusSans-Bold"},
        {sample, 0, "1 File paper-right1s1c", 10.909, "YPFFCT+LibertinusSans-Bold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " page " + std::to_string(c.page + 1) + ": " + std::string(c.start));
        ASSERT_TRUE(std::filesystem::exists(c.file)) << "texlive documentation missing";
        const std::vector<Paragraph> paragraphs = paragraphs_of(testing::open_bytes(read_file(c.file)), c.page);
        const auto found = std::ranges::find_if(paragraphs, [&](const Paragraph& p) { return p.text.starts_with(c.start); });
        ASSERT_NE(found, paragraphs.end());
        EXPECT_NEAR(found->size, c.size, 0.001);
        EXPECT_EQ(found->base_font, c.font);
        const std::string page = std::to_string(c.page + 1);
        const std::string read = squeezed(run("pdftotext -f " + page + " -l " + page + " '" + c.file + "' -").output);
        EXPECT_NE(read.find(std::string(c.start.substr(0, c.start.find(' ', 6)))), std::string::npos);
    }
}

// A script raised or lowered off its letter's baseline decides neither the size nor the
// face of its paragraph, however many of the paragraph's letters it holds: pgfmanual
// p. 685 labels its tree's fits "F" with the script "(b,R)" (CMMI10 at 9.96 pt beside
// CMR7 and CMMI7 at 6.97 pt), read before at the script's 6.97 pt in CMR7; pdftotext
// -bbox reads the script's word 0.7 of the letter's height, as the two sizes stand. groff
// sets the circumflexes of bash's "^string1^string2^" larger (Times-Bold at 12 pt) and
// lowered beside the italic words: a circumflex is no letter that takes scripts, and the
// row keeps the italic's 10 pt.
TEST_F(ParagraphOutside, AScriptBesideItsLetterDecidesNoParagraphsSizeOrFace) {
    const std::string bash = dir.file("bash.pdf");
    const testing::Run set = run("zcat /usr/share/man/man1/bash.1.gz | groff -man -Tpdf > '" + bash + "'");
    ASSERT_EQ(set.status, 0) << "groff could not set bash's manual page: " << set.output;
    // The page of bash's manual that explains its quick substitution.
    int bash_page = 0;
    const int bash_pages = std::stoi(run("qpdf --show-npages '" + bash + "'").output);
    for (int page = 1; page <= bash_pages && bash_page == 0; ++page) {
        const std::string n = std::to_string(page);
        if (run("pdftotext -f " + n + " -l " + n + " '" + bash + "' -").output.contains("Quick substitution"))
            bash_page = page;
    }
    ASSERT_GT(bash_page, 0);
    struct Case {
        std::string file;
        int page;
        std::string_view text;
        double size;       // points
        std::string font;  // of the paragraph
        // Where given, the words pdftotext -bbox reads for the letter and for its script.
        std::optional<std::pair<std::string, std::string>> letter_and_script = std::nullopt;
    };
    const Case cases[] = {
        {kPgfManual, 685, "F (b,R)", 9.963, "OUARRA+CMMI10", std::pair{std::string("F"), std::string("(b,R)")}},
        {kPgfManual, 685, "F (c,R)", 9.963, "OUARRA+CMMI10", std::pair{std::string("F"), std::string("(c,R)")}},
        {bash, bash_page, "\u02C6string1\u02C6string2\u02C6", 10, "Times-Italic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " page " + std::to_string(c.page) + ": " + std::string(c.text));
        const cos::Document doc = testing::open_bytes(read_file(c.file));
        const std::vector<Paragraph> paragraphs = paragraphs_of(doc, static_cast<std::uint64_t>(c.page - 1));
        const auto found = std::ranges::find(paragraphs, c.text, &Paragraph::text);
        ASSERT_NE(found, paragraphs.end());
        EXPECT_NEAR(found->size, c.size, 0.001);
        EXPECT_EQ(found->base_font, c.font);
        if (!c.letter_and_script) continue;
        // The script's run, the smallest of the paragraph's.
        const auto runs = read_text_runs(doc, static_cast<std::uint64_t>(c.page - 1));
        ASSERT_TRUE(runs);
        double script = found->size;
        for (std::size_t index : found->runs)
            if (index < runs->size()) script = std::min(script, (*runs)[index].size);
        const std::vector<testing::Word> words = testing::poppler_words(c.file, c.page);
        const double height = testing::page_height(doc, static_cast<std::uint64_t>(c.page - 1));
        const auto in_box = [&](const testing::Word& w, const std::string& text) {
            const double x = (w.box.x0 + w.box.x1) / 2, y = height - (w.box.y0 + w.box.y1) / 2;
            const geom::Rect& b = found->bbox;
            return w.text == text && x > b.x0 && x < b.x1 && y > b.y0 && y < b.y1;
        };
        const auto word = [&](const std::string& text) {
            return std::ranges::find_if(words, [&](const testing::Word& w) { return in_box(w, text); });
        };
        const auto letter = word(c.letter_and_script->first), raised = word(c.letter_and_script->second);
        ASSERT_NE(letter, words.end());
        ASSERT_NE(raised, words.end());
        const double outside = (raised->box.y1 - raised->box.y0) / (letter->box.y1 - letter->box.y0);
        EXPECT_NEAR(script / found->size, outside, 0.01);
        EXPECT_LT(raised->box.y0, letter->box.y0) << "the script stands raised over its letter";
    }
}

// A heading set again in bold or in regular weight keeps the family and size of its
// words, not those of the file name beside them: hvfloat's "18.1.2 Using capPos=after"
// (p. 33, Libertinus Sans Bold at 10.91 pt, the name in DejaVu Sans Mono Bold at
// 8.56 pt) comes out in Helvetica-Bold or Helvetica, which pdffonts lists, on its one
// row, covering nothing below it; pdftotext -bbox reads its words on the row they stood
// on, its words as tall as Helvetica's letters at 10.91 pt (10.09 pt; 7.92 at the name's
// size), and qpdf finds the file sound.
TEST_F(ParagraphOutside, AHeadingWithASmallerCodeNameSetInAnotherWeightKeepsItsWordsSize) {
    const std::string hvfloat = "/usr/share/doc/texlive-doc/latex/hvfloat/hvfloat.pdf";
    ASSERT_TRUE(std::filesystem::exists(hvfloat)) << "texlive documentation missing";
    const std::vector<testing::Word> was = testing::poppler_words(hvfloat, 33);
    const auto number = std::ranges::find(was, std::string("18.1.2"), &testing::Word::text);
    ASSERT_NE(number, was.end());
    const struct {
        bool bold;
        std::string_view face;
    } cases[] = {{true, "Helvetica-Bold"}, {false, "Helvetica"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.face));
        cos::Document doc = testing::open_bytes(read_file(hvfloat));
        const std::uint64_t index = paragraph_starting(doc, 32, "18.1.2 Using capPos=after");
        ParagraphStyle style;
        style.bold = c.bold;
        const auto checked = rewrite_paragraph_checked(doc, 32, index, std::nullopt, style);
        ASSERT_TRUE(checked) << checked.error().message();
        EXPECT_FALSE(checked->covered.has_value()) << covered_glyph_reason(*checked->covered);
        const std::string edited = testing::save_to(dir, doc, "heading_weight.pdf");
        const testing::Run sound = run("qpdf --check '" + edited + "'");
        EXPECT_EQ(sound.status, 0) << sound.output;
        const std::string fonts = run("pdffonts -f 33 -l 33 '" + edited + "'").output;
        EXPECT_NE(fonts.find("\n" + std::string(c.face) + " "), std::string::npos) << fonts;
        const std::vector<testing::Word> got = testing::poppler_words(edited, 33);
        for (std::string_view text : {"18.1.2", "Using", "capPos=after"}) {
            const auto word = std::ranges::find_if(got, [&](const testing::Word& w) {
                return w.text == text && std::fabs(w.box.y1 - number->box.y1) < 4;
            });
            ASSERT_NE(word, got.end()) << text;
            EXPECT_NEAR(word->box.y1 - word->box.y0, 10.09, 0.2) << text;
        }
    }
}

std::string without_white_space(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t' && c != '\f') out += c;
    return out;
}

// The runs of `after` that `before` does not have, each run of `before` matched once: a run
// drawn again in its place in another colour is new.
std::vector<TextRun> new_runs(const std::vector<TextRun>& before, const std::vector<TextRun>& after) {
    std::vector<bool> matched(before.size());
    std::vector<TextRun> out;
    for (const TextRun& run : after) {
        bool found = false;
        for (std::size_t i = 0; i < before.size() && !found; ++i)
            if (!matched[i] && before[i].text == run.text && before[i].bbox == run.bbox && before[i].color == run.color)
                found = matched[i] = true;
        if (!found) out.push_back(run);
    }
    return out;
}

enum class Font { Own, Standard, System, Type3 };

// Whether a font's name starts with a subset tag: six capitals and a plus.
bool has_subset_tag(std::string_view name) {
    return name.size() > 7 && name[6] == '+' &&
           std::all_of(name.begin(), name.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; });
}

struct Rewrite {
    std::string name;
    std::string file;
    std::string start;                // of the paragraph's text
    std::optional<std::string> text;  // none: its own
    ParagraphStyle style;
    Font font = Font::Own;
};

ParagraphStyle styled(auto change) {
    ParagraphStyle s;
    change(s);
    return s;
}

class ParagraphRewrites : public ParagraphOutside {
protected:
    // Rewrites the paragraph and checks the result with every outside tool; the
    // rewritten file's name.
    std::string check(const Rewrite& r) {
        SCOPED_TRACE(r.name);
        const std::string source = read_file(r.file);
        cos::Document doc = testing::open_bytes(source);
        const std::uint64_t index = paragraph_starting(doc, 0, r.start);
        const Paragraph old = paragraphs_of(doc, 0).at(index);
        const std::string wanted = r.text ? *r.text : old.text;

        auto note = rewrite_paragraph(doc, 0, index, r.text, r.style);
        EXPECT_TRUE(note) << note.error().message();
        if (!note) return {};
        EXPECT_EQ(note->has_value(), r.font != Font::Own && !r.style.standard_face) << note->value_or("");

        auto bytes = cos::write_full(doc, cos::SaveOptions{});
        EXPECT_TRUE(bytes);
        const std::string original = dir.write("original.pdf", source);
        const std::string edited = dir.write(r.name + ".pdf", std::string(bytes->begin(), bytes->end()));
        EXPECT_EQ(run("qpdf --check '" + edited + "'").status, 0);
        const testing::Run gs = run("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=nullpage -dFirstPage=1 -dLastPage=1 '" + edited + "'");
        EXPECT_EQ(gs.status, 0);
        EXPECT_EQ(gs.output, "");

        // The runs the rewrite made read the new text, and outside their boxes and the
        // old paragraph's the page draws as before. The old paragraph's runs are gone: a
        // row drawn again just where it stood is made by the rewrite too.
        std::vector<TextRun> kept = *read_text_runs(testing::open_bytes(source), 0);
        for (std::size_t i = kept.size(); i-- > 0;)
            if (std::ranges::find(old.runs, i) != old.runs.end()) kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i));
        const std::vector<TextRun> made = new_runs(kept, *read_text_runs(testing::open_bytes(read_file(edited)), 0));
        std::string made_text;
        geom::Rect box{INFINITY, INFINITY, -INFINITY, -INFINITY};
        for (const TextRun& run : made) {
            made_text += run.text;
            box = {std::min(box.x0, run.bbox.x0), std::min(box.y0, run.bbox.y0), std::max(box.x1, run.bbox.x1),
                   std::max(box.y1, run.bbox.y1)};
        }
        const std::string words = without_white_space(wanted);
        EXPECT_EQ(without_white_space(made_text), words);
        if (made.empty()) return edited;
        const double height = testing::page_height(doc, 0);
        const std::vector<testing::PixelBox> changed{testing::pixel_box(old.bbox, height), testing::pixel_box(box, height)};
        for (const std::string tool : {"pdftoppm", "mutool"}) {
            const testing::Grey a = testing::render(dir, original, 1, tool), b = testing::render(dir, edited, 1, tool);
            EXPECT_EQ(testing::differing_outside_boxes(a, b, changed), 0) << tool;
            EXPECT_GT(testing::inked_pixels_in(b, testing::pixel_box(box, height)), 0) << tool;
        }
        EXPECT_NE(without_white_space(run("pdftotext -raw -f 1 -l 1 '" + edited + "' -").output).find(words), std::string::npos);
        EXPECT_NE(without_white_space(run("mutool draw -q -F txt -o - '" + edited + "' 1").output).find(words),
                  std::string::npos);

        std::multiset<std::string> added = testing::font_lines(edited, 1);
        for (const std::string& line : testing::font_lines(original, 1))
            if (auto it = added.find(line); it != added.end()) added.erase(it);
        switch (r.font) {
            case Font::Own: EXPECT_TRUE(added.empty()) << *added.begin(); break;
            case Font::Standard: {
                const std::string postscript =
                    *note ? **note
                          : std::string(standard_font_name(r.style.standard_face->family, r.style.standard_face->bold,
                                                           r.style.standard_face->italic));
                EXPECT_EQ(added, (std::multiset<std::string>{postscript + "|Type 1|no |no "}));
                break;
            }
            case Font::System:  // a face of the system, embedded as a subset under a tagged name
                EXPECT_EQ(added.size(), 1u);
                for (const std::string& line : added)
                    EXPECT_TRUE(*note && has_subset_tag(line) && line.substr(7).starts_with(**note + "|CID TrueType|yes|"))
                        << line;
                break;
            case Font::Type3:
                EXPECT_FALSE(added.empty());
                for (const std::string& line : added) EXPECT_TRUE(line.starts_with("[none]|Type 3|yes|")) << line;
                break;
        }
        return edited;
    }
};

TEST_F(ParagraphRewrites, WriterParagraphs) {
    const std::string left = "The committee met";
    const std::vector<Rewrite> cases{
        {"size", kParagraphs, left, std::nullopt, styled([](auto& s) { s.font_size = 14; })},
        {"colour", kParagraphs, "A centred notice", std::nullopt, styled([](auto& s) { s.colour = Rgb{0.8, 0, 0}; })},
        {"width", kParagraphs, left, std::nullopt, styled([](auto& s) { s.width = 250; })},
        {"centred", kParagraphs, left, std::nullopt, styled([](auto& s) { s.alignment = TextAlign::Centre; })},
        {"underline", kParagraphs, "Signed by", std::nullopt, styled([](auto& s) { s.underline = true; })},
        {"move", kParagraphs, "A word broken", std::nullopt, styled([](auto& s) { s.offset = geom::Point{30, -20}; })},
        {"frame", kParagraphs, "Signed by", std::nullopt,
         styled([](auto& s) { s.frame = geom::Rect{300, 560, 540, 610}; })},
        {"e acute missing from the subset", kParagraphs, left, "The caf\u00E9 met on Tuesday", {}, Font::System},
        {"a chosen face", kParagraphs, "A word broken", std::nullopt,
         styled([](auto& s) { s.standard_face = StandardFace{StandardFamily::Times, true, false}; }), Font::Standard},
    };
    for (const Rewrite& r : cases) check(r);
    const FallbackFaces& faces = builtin_fallback_faces();
    ASSERT_FALSE(faces.japanese.empty()) << "the built-in Japanese face is missing";
    check({"Japanese", kParagraphs, left, "\u65E5\u672C\u8A9E\u306E\u6BB5\u843D\u3067\u3059", {}, Font::Type3});
}

TEST_F(ParagraphRewrites, JustifiedLinesStandFlush) {
    // A standard face takes word spacing on its spaces: every line but the last ends
    // at the paragraph's right edge.
    const Rewrite r{"justified", kParagraphs, "The justified paragraph", std::nullopt, styled([](auto& s) {
                        s.alignment = TextAlign::Justify;
                        s.width = 300;
                        s.standard_face = StandardFace{StandardFamily::Helvetica, false, false};
                    }),
                    Font::Standard};
    const std::string edited = check(r);
    ASSERT_FALSE(edited.empty());
    const cos::Document doc = testing::open_bytes(read_file(edited));
    const double height = testing::page_height(doc, 0);
    const std::string paragraph = without_white_space(
        "The justified paragraph spreads its words across the whole width of the column so that both of its edges "
        "stand straight, which needs wider spaces on every line but the last one of the paragraph.");
    std::vector<testing::Line> lines;
    for (const testing::Line& line : testing::poppler_lines(edited, 1, height))
        if (paragraph.find(without_white_space(line.text)) != std::string::npos && line.box.y0 > 400 &&
            line.box.y1 < 560)
            lines.push_back(line);
    ASSERT_GE(lines.size(), 3u);
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_NEAR(lines[i].box.x1, 72.1 + 300, 1) << lines[i].text;
    EXPECT_LT(lines.back().box.x1, 72.1 + 299);
}

TEST_F(ParagraphRewrites, InvisibleTextWithItsCover) {
    // The words of the picture are covered in the paper's colour and the new text
    // drawn visibly over them.
    const std::string edited = check({"invisible with cover", page_file("invisible"), "Scanned words", "Written words",
                                      styled([](auto& s) { s.cover_colour = Rgb{240 / 255.0, 232 / 255.0, 208 / 255.0}; }),
                                      Font::Own});
    ASSERT_FALSE(edited.empty());
    const cos::Document doc = testing::open_bytes(read_file(edited));
    const std::vector<Paragraph> after = paragraphs_of(doc, 0);
    const auto written = std::ranges::find_if(after, [](const Paragraph& p) { return p.text == "Written words"; });
    ASSERT_NE(written, after.end());
    EXPECT_FALSE(written->invisible);
    // No dark ink of the old words is left to the right of the new, shorter text.
    const testing::Grey g = testing::render(dir, edited, 1);
    const geom::Rect tail{written->bbox.x1 + 4, written->bbox.y0, 259, written->bbox.y1};
    EXPECT_EQ(testing::inked_pixels_in(g, testing::pixel_box(tail, testing::page_height(doc, 0))), 0);
}

TEST_F(ParagraphRewrites, TurnedAndDoubledLines) {
    check({"turned", page_file("turned"), "A line turned", std::nullopt, styled([](auto& s) { s.font_size = 14; })});
    // The faux-bold copy goes with the paragraph it is drawn over.
    const std::string edited = check({"doubled", page_file("doubled"), "Printed twice", "Printed once", {}});
    ASSERT_FALSE(edited.empty());
    EXPECT_EQ(run("pdftotext '" + edited + "' -").output.find("twice"), std::string::npos);
}

TEST_F(ParagraphOutside, HiddenParagraphsLeaveTheRestAsItWas) {
    struct Case {
        std::string file;
        std::string start;
        std::string gone;
    };
    for (const Case& c : {Case{page_file("doubled"), "Printed twice", "Printed twice for a bold look"},
                          Case{kParagraphs, "The justified paragraph", "spreads its words"}}) {
        SCOPED_TRACE(c.file);
        const std::string source = read_file(c.file);
        cos::Document doc = testing::open_bytes(source);
        const std::uint64_t index = paragraph_starting(doc, 0, c.start);
        const Paragraph old = paragraphs_of(doc, 0).at(index);
        std::vector<TextRun> others = *read_text_runs(doc, 0);
        std::erase_if(others, [&](const TextRun& r) { return r.bbox.y1 > old.bbox.y0 - 1 && r.bbox.y0 < old.bbox.y1 + 1; });
        ASSERT_TRUE(hide_paragraph_text(doc, 0, index));
        const std::string original = dir.write("original.pdf", source);
        const std::string hidden = testing::save_to(dir, doc, "hidden.pdf");
        EXPECT_EQ(run("qpdf --check '" + hidden + "'").status, 0);
        const double height = testing::page_height(doc, 0);
        for (const std::string tool : {"pdftoppm", "mutool"}) {
            const testing::Grey a = testing::render(dir, original, 1, tool), b = testing::render(dir, hidden, 1, tool);
            EXPECT_EQ(testing::differing_outside_boxes(a, b, {testing::pixel_box(old.bbox, height)}), 0) << tool;
            EXPECT_EQ(testing::inked_pixels_in(b, testing::pixel_box(old.bbox, height)), 0) << tool;
        }
        EXPECT_EQ(run("pdftotext '" + hidden + "' -").output.find(c.gone), std::string::npos);
        // Every other word stays where it was.
        std::vector<TextRun> kept = *read_text_runs(testing::open_bytes(read_file(hidden)), 0);
        ASSERT_EQ(kept.size(), others.size());
        for (std::size_t i = 0; i < kept.size(); ++i) {
            EXPECT_EQ(kept[i].text, others[i].text);
            EXPECT_EQ(kept[i].bbox, others[i].bbox) << kept[i].text;
        }
    }
}

// Forms drawn in layers: one whose dictionary names the layer that is off, one a
// membership of it, one whose own content opens that layer, and one in the layer that is
// on which draws another in the layer that is off. The export's reading gives the words
// pdftotext reads, by the document's settings and by the view's, which the catalog's
// settings of each copy match.
TEST_F(ParagraphOutside, TextOfFormsInALayerThatIsOffIsReadForExportAsPdftotextReadsIt) {
    const auto form = [](const std::string& extra, const std::string& text, int y, const std::string& after = "") {
        return testing::Body{"<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] " + extra + " >>",
                             "BT /F1 12 Tf 72 " + std::to_string(y) + " Td (" + text + ") Tj ET" + after};
    };
    const std::string resources = "/Resources << /Font << /F1 4 0 R >> ";
    const std::vector<testing::Body> bodies = testing::pages_pdf(
        {"/MediaBox [0 0 612 792] " + resources +
         "/XObject << /Fm0 8 0 R /Fm1 9 0 R /Fm2 10 0 R /Fm3 11 0 R >> >> /Contents 5 0 R"},
        {{testing::kHelvetica},
         {"<< >>", "BT /F1 12 Tf 72 700 Td (Shown words on the page) Tj ET /Fm0 Do /Fm1 Do /Fm2 Do /Fm3 Do"},
         {"<< /Type /OCG /Name (Off) >>"},
         {"<< /Type /OCG /Name (On) >>"},
         form("/OC 6 0 R " + resources + ">>", "Words of a form in the layer that is off", 600),
         form("/OC << /Type /OCMD /OCGs [6 0 R] >> " + resources + ">>", "Words of a form of a membership", 550),
         {"<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] " + resources + "/Properties << /Off 6 0 R >> >> >>",
          "/OC /Off BDC BT /F1 12 Tf 72 500 Td (Words a form opens the layer for) Tj ET EMC"},
         form("/OC 7 0 R " + resources + "/XObject << /Fm4 12 0 R >> >>", "Words of a form in the layer that is on",
              450, " /Fm4 Do"),
         form("/OC 6 0 R " + resources + ">>", "Words of a form inside it in the layer that is off", 400)});
    const auto with_off = [&](const std::string& off) {
        std::vector<testing::Body> copy = bodies;
        copy[0].dict = "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [6 0 R 7 0 R] /D << /OFF [" + off +
                       "] >> >> >>";
        return testing::assemble_pdf(copy);
    };
    struct Case {
        const char* name;
        std::optional<std::vector<cos::ObjectId>> view;
        std::string off;  // the layers a copy's own settings turn off, as the view shows them
        std::vector<std::string> read;
    };
    const std::string page = "Shown words on the page", on = "Words of a form in the layer that is on";
    const std::vector<Case> cases{
        {"the document's settings", std::nullopt, "6 0 R", {page, on}},
        {"every layer on in the view", std::vector<cos::ObjectId>{}, "",
         {page, "Words of a form in the layer that is off", "Words of a form of a membership",
          "Words a form opens the layer for", on, "Words of a form inside it in the layer that is off"}},
        {"the layer that is on turned off in the view", std::vector<cos::ObjectId>{{7, 0}}, "7 0 R",
         {page, "Words of a form in the layer that is off", "Words of a form of a membership",
          "Words a form opens the layer for"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cos::Document doc = testing::open_bytes(with_off("6 0 R"));
        if (c.view) doc.set_layers_off_in_view(c.view);
        auto exported = deep_page_paragraphs(doc, 0);
        ASSERT_TRUE(exported);
        std::vector<std::string> read;
        for (const Paragraph& p : *exported) read.push_back(p.text);
        EXPECT_EQ(read, c.read);
        const std::string copy = dir.write("forms_in_layers.pdf", with_off(c.off));
        ASSERT_EQ(run("qpdf --check '" + copy + "'").status, 0);
        std::string joined;
        for (const std::string& text : c.read) joined += (joined.empty() ? "" : " ") + text;
        EXPECT_EQ(testing::squeezed(run("pdftotext '" + copy + "' -").output), joined);
    }
}

// Text a page draws through the forms its content invokes: pgfmanual with a page of
// usrguide laid over its p. 20 by qpdf (which moves both pages' content into forms), and
// pgfmanual's p. 363, whose transparency groups are forms that draw the label of their
// sign among the page's own text. The page's reading gives the forms' words as pdftotext
// reads them; an edit of them is refused, the page left as it was, and the page's own
// text is rewritten with the forms' words kept.
TEST_F(ParagraphOutside, TextOfFormsAPageDrawsIsReadAsPdftotextReadsItAndRefusedForEditing) {
    const std::string usrguide = "/usr/share/doc/texlive-doc/latex/base/usrguide.pdf";
    ASSERT_TRUE(std::filesystem::exists(kPgfManual) && std::filesystem::exists(usrguide))
        << "texlive documentation missing";
    const std::string layered = dir.file("layered.pdf");
    ASSERT_EQ(run("qpdf '" + std::string(kPgfManual) + "' --overlay '" + usrguide + "' --to=20 --from=2 -- '" +
                  layered + "'").status, 0);
    ASSERT_EQ(run("qpdf --check '" + layered + "'").status, 0);
    const auto starting = [](const std::vector<Paragraph>& paragraphs, std::string_view start) {
        return std::ranges::count_if(paragraphs, [&](const Paragraph& p) { return p.text.starts_with(start); });
    };
    const auto texts = [](const std::vector<Paragraph>& paragraphs) {
        std::vector<std::string> out;
        for (const Paragraph& p : paragraphs) out.push_back(p.text);
        return out;
    };
    {
        cos::Document doc = testing::open_bytes(read_file(layered));
        const std::vector<Paragraph> read = paragraphs_of(doc, 19);
        // The pages' texts overlap: pdftotext reads them apart in the order they are drawn.
        const std::string poppler = squeezed(run("pdftotext -raw -f 20 -l 20 '" + layered + "' -").output);
        for (const char* start : {"87.3.2 Default Arguments", "88 Repeating Things: The Foreach Statement",
                                  "1 Introduction", "2.1 Overview", "2.2 Describing argument types"}) {
            SCOPED_TRACE(start);
            EXPECT_EQ(starting(read, start), 1);
            EXPECT_NE(poppler.find(start), std::string::npos);
        }
        // Neither page's words join the other's rows.
        EXPECT_EQ(std::ranges::count(read, std::string("2.1 Overview"), &Paragraph::text), 1);
        for (const char* start : {"87.3.2 Default Arguments", "2.1 Overview"}) {
            SCOPED_TRACE(start);
            const std::uint64_t index = paragraph_starting(doc, 19, start);
            auto rewritten = rewrite_paragraph(doc, 19, index, "New words", {});
            ASSERT_FALSE(rewritten);
            EXPECT_NE(rewritten.error().message().find("drawn by a form the page draws"), std::string::npos)
                << rewritten.error().message();
            EXPECT_FALSE(hide_paragraph_text(doc, 19, index));
        }
        EXPECT_FALSE(replace_run_text(doc, 19, 0, "New words"));
        EXPECT_EQ(texts(paragraphs_of(doc, 19)), texts(read));
        // The page before it, drawn by its own content, reads as it did.
        EXPECT_EQ(texts(paragraphs_of(doc, 18)), texts(paragraphs_of(testing::open_bytes(read_file(kPgfManual)), 18)));
    }
    cos::Document doc = testing::open_bytes(read_file(kPgfManual));
    const auto labels = [](const std::string& text) {
        std::size_t n = 0;
        for (std::string_view line : base::split_at_any(text, "\n")) n += line == "Smoking" ? 1 : 0;
        return n;
    };
    const std::vector<Paragraph> read = paragraphs_of(doc, 362);
    const std::size_t drawn = labels(run("pdftotext -f 363 -l 363 '" + std::string(kPgfManual) + "' -").output);
    EXPECT_EQ(drawn, 6u);
    EXPECT_EQ(static_cast<std::size_t>(std::ranges::count(read, std::string("Smoking"), &Paragraph::text)), drawn);
    auto runs = read_text_runs(doc, 362);
    ASSERT_TRUE(runs);
    std::size_t refused = 0;
    for (std::size_t i = 0; i < read.size(); ++i) {
        if (read[i].text != "Smoking" || !(*runs)[read[i].runs.front()].form_call) continue;
        auto rewritten = rewrite_paragraph(doc, 362, i, "Dancing", {});
        EXPECT_FALSE(rewritten);
        ++refused;
    }
    EXPECT_EQ(refused, 2u);
    auto note = rewrite_paragraph(doc, 362, paragraph_starting(doc, 362, "23.5 Transparency Groups"),
                                  "23.5 Transparency Layers", {});
    ASSERT_TRUE(note) << note.error().message();
    const std::string edited = testing::save_to(dir, doc, "transparency.pdf");
    const testing::Run check = run("qpdf --check '" + edited + "'");
    EXPECT_EQ(check.status, 0) << check.output;
    const std::string after = run("pdftotext -f 363 -l 363 '" + edited + "' -").output;
    EXPECT_NE(after.find("23.5 Transparency Layers"), std::string::npos);
    EXPECT_EQ(labels(after), drawn);
    EXPECT_EQ(static_cast<std::size_t>(std::ranges::count(paragraphs_of(doc, 362), std::string("Smoking"), &Paragraph::text)),
              drawn);
}

TEST_F(ParagraphOutside, PreviewsAgreeWithTheRewrite) {
    const std::string source = read_file(kParagraphs);
    cos::Document doc = testing::open_bytes(source);
    const std::uint64_t index = paragraph_starting(doc, 0, "Signed by");
    const ParagraphStyle style = styled([](auto& s) { s.font_size = 16; });
    const std::string text = "Signed by the whole board";
    auto preview = preview_paragraph_rewrite(doc, 0, index, text, style);
    ASSERT_TRUE(preview) << preview.error().message();
    EXPECT_TRUE(preview->found);
    EXPECT_TRUE(preview->grows);
    EXPECT_TRUE(doc.iter_changes().empty());
    ASSERT_TRUE(rewrite_paragraph(doc, 0, index, text, style));
    const std::string edited = testing::save_to(dir, doc, "previewed.pdf");
    const double height = testing::page_height(doc, 0);
    double x0 = INFINITY, x1 = -INFINITY;
    for (const testing::Line& line : testing::poppler_lines(edited, 1, height))
        if (text.find(line.text) != std::string::npos && line.box.y0 > 540) {
            x0 = std::min(x0, line.box.x0);
            x1 = std::max(x1, line.box.x1);
        }
    EXPECT_NEAR(preview->box.x0, x0, 1);
    EXPECT_NEAR(preview->box.x1, x1, 1);
}

// What pdftotext reads of a page, without white space, in its layout order and in the
// order the page draws its text.
// pdftotext's readings of a page, without white space, in its layout and in the order
// the page draws it; the second again with the hyphen left out that ends a line and
// breaks a word going on in the next (TeX's break).
std::string poppler_readings(const std::string& pdf, int page) {
    const std::string pages = " -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + pdf + "' -";
    const std::string raw = run("pdftotext -raw" + pages).output;
    std::string joined;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const bool breaks = raw[i] == '-' && i > 0 && std::isalpha(static_cast<unsigned char>(raw[i - 1])) &&
                            i + 2 < raw.size() && raw[i + 1] == '\n' && std::islower(static_cast<unsigned char>(raw[i + 2]));
        if (!breaks) joined += raw[i];
    }
    return without_white_space(run("pdftotext -layout" + pages).output) + "|" + without_white_space(raw) + "|" +
           without_white_space(joined);
}

// A rewritten paragraph of a TeX subset keeps the subset for every letter it has a glyph
// for; the letters it lacks (its widths cover them all) go to another font. pdftotext
// reads every letter and pdftoppm draws each where mutool places it.
TEST_F(ParagraphOutside, EveryLetterOfARewrittenTeXParagraphIsDrawn) {
    ASSERT_TRUE(std::filesystem::exists(kXyguide) && std::filesystem::exists(kPgfManual) &&
                std::filesystem::exists(kBtxdoc))
        << "texlive documentation missing";
    struct Case {
        const char* file;
        std::uint64_t page;
        std::string start;   // where the new text begins in the paragraph's
        std::string text;
        std::vector<std::string> sources;  // the paragraph's own fonts
        std::set<std::string> elsewhere;  // the letters in another font
        std::string kept_word = {};       // a word of the old text that stays in its face
        std::string kept_face = {};
    };
    // A word changed before btxdoc's address, with a word hyphenated over two rows after
    // it: the address and the link stay in the typewriter face, no letter goes elsewhere.
    const std::string address =
        "version 1.00 comes out. Please report typos, omissions, inaccuracies, and especially unclear remarks to "
        "biblio@tug.org (http://lists.tug.org/biblio). Suggestions for improvements are wanted and welcome.]";
    const Case cases[] = {
        {kBtxdoc, 0, "version 1.00 comes out", "Quixotic Zebras jumped over lazy wolves", {"CMR10", "CMCSC10"}, {"Q", "Z"}},
        {kBtxdoc, 0, "version 1.00 comes out", address, {"CMR10", "CMTT10", "CMCSC10"}, {}, "biblio@tug.org",
         "CMTT10"},
        {kXyguide, 0, "XY-pic is a", "XY-pic draws Quixotic Zebras", {"CMR9"}, {"Q", "Z"}},
        {kPgfManual, 199, "TikZ resets the line cap", "TikZ resets the line cap for Quixotic Zebras jumping over wolves",
         {"LMRoman10-Regular", "LMRoman10-Italic"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        cos::Document doc = testing::open_bytes(read_file(c.file));
        const auto [index, before] = paragraph_holding(doc, c.page, c.start);
        const std::string text = before + c.text;
        auto note = rewrite_paragraph(doc, c.page, index, text, {});
        ASSERT_TRUE(note) << note.error().message();
        const std::string edited = testing::save_to(dir, doc, "tex.pdf");
        const int number = static_cast<int>(c.page) + 1;
        EXPECT_NE(poppler_readings(edited, number).find(without_white_space(text)), std::string::npos);
        EXPECT_EQ(testing::undrawn_letters(dir, edited, number, text), std::vector<std::string>{});
        std::set<std::string> elsewhere;
        std::size_t in_source = 0;
        for (const testing::PlacedLetter& l : testing::letters_of_text(testing::mupdf_letters(edited, number), text)) {
            if (std::ranges::find(c.sources, l.font) != c.sources.end()) ++in_source;
            else elsewhere.insert(l.letter);
        }
        EXPECT_EQ(elsewhere, c.elsewhere);
        EXPECT_GT(in_source, without_white_space(text).size() / 2);
        if (c.elsewhere.empty()) {
            EXPECT_EQ(testing::font_lines(edited, number), testing::font_lines(c.file, number));
        }
        if (c.kept_word.empty()) continue;
        const std::vector<testing::PlacedLetter> kept =
            testing::letters_of_text(testing::mupdf_letters(edited, number), c.kept_word);
        ASSERT_FALSE(kept.empty()) << "mutool does not read " << c.kept_word;
        for (const testing::PlacedLetter& l : kept) EXPECT_EQ(l.font, c.kept_face) << l.letter;
    }
}

// A word retyped before a word that breaks over two rows ("follow-ing"), in a paragraph
// of the whole pgfmanual with typewriter words on both sides of the break: mutool finds
// each of them still in the typewriter face, and pdffonts lists the page's fonts as before.
TEST_F(ParagraphOutside, ATypewriterWordAfterAHyphenatedRowKeepsItsFace) {
    ASSERT_TRUE(std::filesystem::exists(kPgfManual)) << "texlive documentation missing";
    cos::Document doc = testing::open_bytes(read_file(kPgfManual));
    const std::uint64_t index = paragraph_starting(doc, 31, "Inside the environment");
    std::string text = paragraphs_of(doc, 31).at(index).text;
    ASSERT_NE(paragraphs_of(doc, 31).at(index).raw_text.find("follow-\ning"), std::string::npos);
    text.replace(text.find("Inside the"), 10, "Inside this");
    auto note = rewrite_paragraph(doc, 31, index, text, {});
    ASSERT_TRUE(note) << note.error().message();
    const std::string edited = testing::save_to(dir, doc, "typewriter.pdf");
    const testing::Run check = run("qpdf --check '" + edited + "'");
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_NE(poppler_readings(edited, 32).find("Insidethisenvironment"), std::string::npos);
    const std::vector<testing::PlacedLetter> letters = testing::mupdf_letters(edited, 32);
    struct Words {
        std::string_view text;
        std::size_t from, to;  // the letters in the typewriter face
    };
    for (const Words& w : {Words{"package tikz is", 7, 11}, Words{"two \\draw commands", 3, 8},
                           Words{"specified as (-1.5,0) --", 11, 21}}) {
        SCOPED_TRACE(w.text);
        const std::vector<testing::PlacedLetter> found = testing::letters_of_text(letters, w.text);
        ASSERT_GE(found.size(), w.to) << "mutool does not read it";
        for (std::size_t i = 0; i < found.size(); ++i)
            EXPECT_EQ(found[i].font, i >= w.from && i < w.to ? "LMMono10-Regular" : "LMRoman10-Regular") << found[i].letter;
    }
    EXPECT_EQ(testing::font_lines(edited, 32), testing::font_lines(kPgfManual, 32));
}

using testing::poppler_words;
using testing::Word;

// Entries of pgfmanual's table of contents (p. 9, LuaTeX: a CID font of two-byte codes),
// each a row of its number, title, leader dots and page number, with a word of the title
// changed: pdftotext -bbox reads the number, the title's first word and the page number
// where they were, the new title in order, and each leader dot at a place it had or on the
// grid of the dots before the first, the first a space past the title and less than a dot
// further (those a grown title reached are cleared, a shrunk one is led to by more); a
// title that would reach the page number is refused.
// The paragraph rewritten with `text`: where `refusal` is given, whether it was refused
// with that reason; else the file saved after it, which qpdf --check passes (none when
// the rewrite failed).
std::optional<std::string> rewritten_file(const TempDir& dir, cos::Document& doc, std::uint64_t index,
                                          const std::string& text, const char* refusal, const std::string& name) {
    auto note = rewrite_paragraph(doc, 0, index, text, {});
    if (refusal) {
        EXPECT_FALSE(note);
        if (!note) {
            EXPECT_NE(note.error().message().find(refusal), std::string::npos) << note.error().message();
        }
        return std::nullopt;
    }
    EXPECT_TRUE(note) << note.error().message();
    if (!note) return std::nullopt;
    const std::string edited = testing::save_to(dir, doc, name);
    const testing::Run check = run("qpdf --check '" + edited + "'");
    EXPECT_EQ(check.status, 0) << check.output;
    return edited;
}

TEST_F(ParagraphOutside, AContentsEntryInATwoByteFontKeepsItsNumberAndPageNumberWhenItsTitleChanges) {
    ASSERT_TRUE(std::filesystem::exists(kPgfManual)) << "texlive documentation missing";
    const std::string page = dir.file("contents.pdf");
    const testing::Run extracted = run("qpdf '" + std::string(kPgfManual) + "' --pages . 9 -- '" + page + "'");
    ASSERT_EQ(extracted.status, 0) << extracted.output;
    struct Case {
        const char* entry;  // the entry's start
        const char* was;
        const char* is;
        const char* refusal;
    };
    const Case cases[] = {
        {"19.6 Graph Edges:", "Graph Edges:", "Graph Arcs:", nullptr},
        {"19.9.4 Placement On a Circle", "a Circle", "a Circle Of Many Nodes", nullptr},
        // Its leader dots stand further from the title than a cell's gutter.
        {"21.2 Child Paths", "Child Nodes", "Child Nodes And Their Trees", nullptr},
        {"19.6.1 Options For All Edges", "Two Groups", "Two Groups Of Many Many Nodes Set Round Their Middles And More",
         "wider than the cell has room for"},
    };
    const std::vector<Word> before = poppler_words(page, 1);
    const auto row_of = [](std::span<const Word> words, double top) {
        std::vector<Word> row;
        for (const Word& w : words)
            if (std::fabs(w.box.y0 - top) < 0.5) row.push_back(w);
        std::ranges::sort(row, {}, [](const Word& w) { return w.box.x0; });
        return row;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        cos::Document doc = testing::open_bytes(read_file(page));
        const std::uint64_t index = paragraph_starting(doc, 0, c.entry);
        std::string text = paragraphs_of(doc, 0).at(index).text;
        const std::string number = text.substr(0, text.find(' '));
        const auto first = std::ranges::find(before, number, &Word::text);
        ASSERT_NE(first, before.end());
        const std::vector<Word> old_row = row_of(before, first->box.y0);
        text.replace(text.find(c.was), std::strlen(c.was), c.is);
        const std::optional<std::string> edited = rewritten_file(dir, doc, index, text, c.refusal, "entry.pdf");
        if (!edited) continue;
        const std::vector<Word> new_row = row_of(poppler_words(*edited, 1), first->box.y0);
        std::vector<Word> kept_words;
        std::string read;
        for (const Word& w : new_row)
            if (w.text != ".") {
                kept_words.push_back(w);
                read += (read.empty() ? "" : " ") + w.text;
            }
        std::string wanted = text.substr(0, text.find(" . "));
        wanted += text.substr(text.rfind(' '));
        ASSERT_EQ(read, wanted);
        std::vector<Word> old_words;
        std::ranges::copy_if(old_row, std::back_inserter(old_words), [](const Word& w) { return w.text != "."; });
        for (const auto& [now, then] : {std::pair{kept_words[0], old_words[0]}, std::pair{kept_words[1], old_words[1]},
                                        std::pair{kept_words.back(), old_words.back()}})
            EXPECT_NEAR(now.box.x0, then.box.x0, 0.05) << now.text;
        const double title_end = kept_words[kept_words.size() - 2].box.x1;
        std::vector<double> old_dots, dots;
        for (const Word& w : old_row)
            if (w.text == ".") old_dots.push_back(w.box.x0);
        for (const Word& w : new_row)
            if (w.text == ".") dots.push_back(w.box.x0);
        ASSERT_GE(old_dots.size(), 2u);
        ASSERT_GE(dots.size(), 10u);
        const double pitch = old_dots[1] - old_dots[0], space = 3.3;
        for (const double x : dots) {
            const double steps = std::round((old_dots[0] - x) / pitch);
            EXPECT_TRUE(std::ranges::any_of(old_dots, [&](double o) { return std::fabs(o - x) < 0.05; }) ||
                        (x < old_dots[0] && std::fabs(old_dots[0] - steps * pitch - x) < 0.05))
                << "a leader dot at " << x << " off the grid of the row's dots";
        }
        EXPECT_GT(dots.front(), title_end + space) << "the title ends at " << title_end;
        EXPECT_LT(dots.front(), title_end + space + pitch) << "the title ends at " << title_end;
    }
}

// A row of a block of code rewritten longer than the block's widest row, or with its last
// letter changed, keeps its break: pdftotext reads it whole on its own line, every other
// word of the page where it was (the block's other rows within a quarter point: their
// gaps are the page's), and qpdf finds the file sound. A row that would run past the
// text's right edge is refused with the reason. hyperref's code begun above the page,
// beamer's frame code, listings' rows set with tabs.
TEST_F(ParagraphOutside, ARowOfCodeMadeLongerKeepsItsBreakAndTheRowsBelow) {
    const std::string tex = "/usr/share/doc/texlive-doc/latex/";
    struct Case {
        std::string file;
        int page;
        const char* block;  // the block's start
        const char* was;
        const char* is;
        const char* refusal;
    };
    const Case cases[] = {
        {tex + "hyperref/hyperref-doc.pdf", 20, "Subject={My Subject}", "Subject},", "Subjects},", nullptr},
        {tex + "beamer/beameruserguide.pdf", 60, "\\begin{slide}{My title}", "title}", "heading}", nullptr},
        {tex + "listings/listings.pdf", 14, "\\lstset{tabsize=2}", "123456789", "123456780", nullptr},
        {tex + "hyperref/hyperref-doc.pdf", 20, "Subject={My Subject}", "Subject},",
         "Subject},{Subject},{Subject},{Subject},{Subject},{Subject},{Subject},{Subject},{Subject}",
         "would run past the right edge of the text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + c.is);
        ASSERT_TRUE(std::filesystem::exists(c.file)) << "texlive documentation missing";
        const std::string page = dir.file("code.pdf");
        const testing::Run extracted =
            run("qpdf '" + c.file + "' --pages . " + std::to_string(c.page) + " -- '" + page + "'");
        ASSERT_EQ(extracted.status, 0) << extracted.output;
        cos::Document doc = testing::open_bytes(read_file(page));
        const std::uint64_t index = paragraph_starting(doc, 0, c.block);
        const Paragraph block = paragraphs_of(doc, 0).at(index);
        std::string text = block.text;
        text.replace(text.find(c.was), std::strlen(c.was), c.is);
        const std::optional<std::string> edited =
            rewritten_file(dir, doc, index, text, c.refusal, "code_rewritten.pdf");
        if (!edited) continue;
        const double height = testing::page_height(doc, 0);
        const auto in_block = [&](const Word& w) {
            return w.box.y0 > height - block.bbox.y1 - 1 && w.box.y1 < height - block.bbox.y0 + 1 &&
                   w.box.x0 > block.bbox.x0 - 1;
        };
        const std::vector<Word> before = poppler_words(page, 1), after = poppler_words(*edited, 1);
        const auto changed = std::ranges::find(before, std::string(c.was), &Word::text);
        ASSERT_NE(changed, before.end());
        for (const Word& w : before) {
            if (&w == &*changed) continue;
            const double off = in_block(w) ? 0.25 : 0.05;
            EXPECT_TRUE(std::ranges::any_of(after, [&](const Word& a) {
                return a.text == w.text && std::fabs(a.box.x0 - w.box.x0) < off && std::fabs(a.box.y0 - w.box.y0) < 0.05;
            })) << "pdftotext no longer reads " << w.text << " at " << w.box.x0 << ", " << w.box.y0;
        }
        // The new word on the changed word's line, right of the words before it there.
        const auto now = std::ranges::find(after, std::string(c.is), &Word::text);
        ASSERT_NE(now, after.end());
        EXPECT_NEAR(now->box.y0, changed->box.y0, 0.05);
        EXPECT_NEAR(now->box.x0, changed->box.x0, 0.25);
        EXPECT_EQ(std::ranges::count_if(after, in_block), std::ranges::count_if(before, in_block));
    }
}

// A row of a listing set in fixed columns (listings' own manual: a kern after each letter
// spreads it to its column, TeX rounding each kern) with one word changed: pdftotext
// reads every other word of the page where it read it before, its left and right edges
// within 0.02 pt, on the changed row and on the block's other rows; the new word begins
// where the old one did and, as long as it, ends where it did; a longer one moves the
// words after it on its row right by what it grew. qpdf finds the file sound. Rows of
// Pascal, of C and of comments, and a listing of one row (its spaces as wide as the page
// set them, not the narrow space of a subset without one), rewritten in the whole document.
TEST_F(ParagraphOutside, ARowOfCodeSetInFixedColumnsKeepsItsWordsWhereTheyWereWhenOneChanges) {
    const std::string listings = "/usr/share/doc/texlive-doc/latex/listings/listings.pdf";
    ASSERT_TRUE(std::filesystem::exists(listings)) << "texlive documentation missing";
    struct Case {
        int page;
        const char* block;  // the block's start
        const char* was;    // a word of it, the first one spelled so
        const char* is;
    };
    const Case cases[] = {
        {5, "\\begin{lstlisting} for", "to", "tx"},
        {5, "\\begin{lstlisting} for", "nothing", "nothinx"},
        {5, "\\begin{lstlisting} for", "i:=maxint", "i:=maxints"},
        {17, "int main(int", "variables", "variablex"},
        {17, "/* counting lines */", "1;i", "1;x"},
        {24, "\\begin{lstlisting} // bold", "single", "singlx"},
        {7, "\\lstset{numbers=left,", "stepnumber=2,", "stepnumber=0,"},
    };
    constexpr double kKept = 0.02;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.page) + " " + c.is);
        cos::Document doc = testing::open_bytes(read_file(listings));
        const std::uint64_t page = static_cast<std::uint64_t>(c.page - 1);
        const std::uint64_t index = paragraph_starting(doc, page, c.block);
        const Paragraph block = paragraphs_of(doc, page).at(index);
        std::string text = block.text;
        const std::string was = std::string(" ") + c.was + " ";
        ASSERT_NE(text.find(was), std::string::npos);
        text.replace(text.find(was), was.size(), std::string(" ") + c.is + " ");
        auto note = rewrite_paragraph(doc, page, index, text, {});
        ASSERT_TRUE(note) << note.error().message();
        const std::string edited = testing::save_to(dir, doc, "columns.pdf");
        const testing::Run check = run("qpdf --check '" + edited + "'");
        EXPECT_EQ(check.status, 0) << check.output;
        const double height = testing::page_height(doc, page);
        const auto in_block = [&](std::string_view word) {
            return [&, word](const Word& w) {
                return w.text == word && w.box.y0 > height - block.bbox.y1 - 1 &&
                       w.box.y1 < height - block.bbox.y0 + 1 && w.box.x0 > block.bbox.x0 - 1;
            };
        };
        const std::vector<Word> before = poppler_words(listings, c.page), after = poppler_words(edited, c.page);
        const auto changed = std::ranges::find_if(before, in_block(c.was));
        const auto now = std::ranges::find_if(after, in_block(c.is));
        ASSERT_NE(changed, before.end());
        ASSERT_NE(now, after.end());
        EXPECT_NEAR(now->box.y0, changed->box.y0, kKept);
        EXPECT_NEAR(now->box.x0, changed->box.x0, kKept);
        const double grown = now->box.x1 - changed->box.x1;
        if (std::strlen(c.was) == std::strlen(c.is)) EXPECT_NEAR(grown, 0, kKept);
        else EXPECT_GT(grown, 1);
        for (const Word& w : before) {
            if (&w == &*changed) continue;
            const bool after_it = std::fabs(w.box.y0 - changed->box.y0) < kKept && w.box.x0 > changed->box.x0;
            const double moved = after_it ? grown : 0;
            EXPECT_TRUE(std::ranges::any_of(after, [&](const Word& a) {
                return a.text == w.text && std::fabs(a.box.y0 - w.box.y0) < kKept &&
                       std::fabs(a.box.x0 - w.box.x0 - moved) < kKept && std::fabs(a.box.x1 - w.box.x1 - moved) < kKept;
            })) << "pdftotext no longer reads " << w.text << " from " << w.box.x0 + moved << " to " << w.box.x1 + moved
                << " at " << w.box.y0;
        }
    }
}

// The rows listings sets as a listing's result, in the roman, bold and italic faces of
// the text, set letter by letter in fixed columns as well (a kern after each letter, the
// letters of a token spread evenly over its columns), with one word changed to one as
// long whose letters differ in width: pdftotext reads every other word of the page where
// it read it before, both its edges within 0.01 pt, the rows of the block keep their
// breaks, and the new word stands on the old one's row over its columns. qpdf finds the
// file sound. A keyword of bold Pascal after a roman sign, a string's word, a comment's
// word at the start of its row, and a row of two words.
TEST_F(ParagraphOutside, ARowSetLetterByLetterInFixedColumnsKeepsItsWordsWhereTheyWereWhenOneChanges) {
    const std::string listings = "/usr/share/doc/texlive-doc/latex/listings/listings.pdf";
    ASSERT_TRUE(std::filesystem::exists(listings)) << "texlive documentation missing";
    struct Case {
        int page;
        const char* block;  // the block's start
        const char* was;    // a word of it, as pdftotext and the block read it
        const char* is;
    };
    const Case cases[] = {
        {5, "for i :=maxint", ":=maxint", ":=minint"},
        {5, "end ; Write(", "Case", "Base"},
        {24, "// bold comment", "bold", "thin"},
        {25, "roman typewriter", "roman", "woman"},
    };
    constexpr double kKept = 0.01;
    constexpr double kColumns = 1.0;  // the new word's letters spread over the old one's columns
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.page) + " " + c.is);
        cos::Document doc = testing::open_bytes(read_file(listings));
        const std::uint64_t page = static_cast<std::uint64_t>(c.page - 1);
        const std::uint64_t index = paragraph_starting(doc, page, c.block);
        const Paragraph block = paragraphs_of(doc, page).at(index);
        std::string text = " " + block.text + " ";
        const std::string was = std::string(" ") + c.was + " ";
        ASSERT_NE(text.find(was), std::string::npos);
        text.replace(text.find(was), was.size(), std::string(" ") + c.is + " ");
        auto note = rewrite_paragraph(doc, page, index, text.substr(1, text.size() - 2), {});
        ASSERT_TRUE(note) << note.error().message();
        const std::string edited = testing::save_to(dir, doc, "result_columns.pdf");
        const testing::Run check = run("qpdf --check '" + edited + "'");
        EXPECT_EQ(check.status, 0) << check.output;
        const double height = testing::page_height(doc, page);
        const auto in_block = [&](std::string_view word) {
            return [&, word](const Word& w) {
                return w.text == word && w.box.y0 > height - block.bbox.y1 - 1 &&
                       w.box.y1 < height - block.bbox.y0 + 1 && w.box.x0 > block.bbox.x0 - 1 &&
                       w.box.x1 < block.bbox.x1 + 1;
            };
        };
        const std::vector<Word> before = poppler_words(listings, c.page), after = poppler_words(edited, c.page);
        const auto changed = std::ranges::find_if(before, in_block(c.was));
        const auto now = std::ranges::find_if(after, in_block(c.is));
        ASSERT_NE(changed, before.end());
        ASSERT_NE(now, after.end());
        EXPECT_NEAR(now->box.y0, changed->box.y0, kKept);
        EXPECT_NEAR(now->box.x0, changed->box.x0, kColumns);
        EXPECT_NEAR(now->box.x1, changed->box.x1, kColumns);
        for (const Word& w : before) {
            if (&w == &*changed) continue;
            EXPECT_TRUE(std::ranges::any_of(after, [&](const Word& a) {
                return a.text == w.text && std::fabs(a.box.y0 - w.box.y0) < kKept &&
                       std::fabs(a.box.x0 - w.box.x0) < kKept && std::fabs(a.box.x1 - w.box.x1) < kKept;
            })) << "pdftotext no longer reads " << w.text << " from " << w.box.x0 << " to " << w.box.x1 << " at "
                << w.box.y0;
        }
    }
}

// How much taller than the word after it pdftotext finds the first `word` that `next`
// follows, of the words after `from`: how far a lowered letter of the word reaches
// below the line (the two words in one font and size).
std::optional<double> drop_before(std::span<const Word> words, std::string_view word, std::string_view next,
                                  std::string_view from) {
    const auto height = [](const Word& w) { return w.box.y1 - w.box.y0; };
    const auto start = std::ranges::find(words, from, &Word::text);
    for (auto w = start; w != words.end() && std::next(w) != words.end(); ++w)
        if (w->text == word && std::next(w)->text == next) return height(*w) - height(*std::next(w));
    return std::nullopt;
}


// A section heading of TeX documents, set larger than the text on a line of its own with
// TeX's space after it, is a paragraph of its own, as pdftotext -layout reads it on its
// own line; the paragraph under it begins with its own first words. So does a bold
// heading of the text's own size (rotating's centred "Abstract").
TEST_F(ParagraphOutside, ASectionHeadingStandsApartFromTheParagraphUnderIt) {
    struct Case {
        std::string file;
        std::string heading;
        std::string next;  // the first words of the paragraph under it
    };
    const Case cases[] = {
        {kBtxdoc, "1 Overview", "[This document will be expanded when BibTEX version 1.00 comes out. Please"},
        {"/usr/share/doc/texlive-doc/latex/tools/multicol.pdf", "Preface to version 1.8", "The 1.8 release"},
        {"/usr/share/doc/texlive-doc/latex/graphics/rotating.pdf", "1 Introduction", "The package provides:"},
        {kEtexMan, "1 Introduction", "The NTS project"},
        {"/usr/share/doc/texlive-doc/latex/graphics/rotating.pdf", "Abstract", "This article documents a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(std::filesystem::exists(c.file)) << "texlive documentation missing";
        std::istringstream layout(run("pdftotext -layout -f 1 -l 1 '" + c.file + "' -").output);
        bool alone = false;
        for (std::string line; std::getline(layout, line);) alone = alone || squeezed(line) == c.heading;
        EXPECT_TRUE(alone) << "pdftotext reads no line " << c.heading;
        const std::vector<Paragraph> paragraphs = paragraphs_of(testing::open_bytes(read_file(c.file)), 0);
        // The last paragraph reading the heading: a contents line above may read the same
        // before its page number.
        auto heading = paragraphs.end();
        for (auto it = paragraphs.begin(); it != paragraphs.end(); ++it)
            if (it->text == c.heading) heading = it;
        ASSERT_NE(heading, paragraphs.end());
        ASSERT_NE(std::next(heading), paragraphs.end());
        EXPECT_TRUE(std::next(heading)->text.starts_with(c.next)) << std::next(heading)->text;
    }
}

// The letters of a text, white space left out, in order of their code.
std::string sorted_letters(std::string_view text) {
    std::string letters;
    for (char c : text)
        if (c != ' ' && c != '\n') letters += c;
    std::ranges::sort(letters);
    return letters;
}

// A page of a document and texts each read as one paragraph of it.
struct ReadWholeCase {
    std::string file;
    int page;
    std::vector<std::string> paragraphs;
};

// Each text of the case is one paragraph of its page, and pdftotext -bbox reads in that
// paragraph's box the letters it holds and no others (the hyphens TeX broke words with at
// the ends of rows, which the paragraph's text drops, left out).
void expect_each_read_whole(const ReadWholeCase& c) {
    SCOPED_TRACE(c.file + " page " + std::to_string(c.page));
    ASSERT_TRUE(std::filesystem::exists(c.file)) << "texlive documentation missing";
    const cos::Document doc = testing::open_bytes(read_file(c.file));
    const std::vector<Paragraph> paragraphs = paragraphs_of(doc, static_cast<std::uint64_t>(c.page - 1));
    const double height = testing::page_height(doc, static_cast<std::uint64_t>(c.page - 1));
    const std::vector<testing::Word> words = testing::poppler_words(c.file, c.page);
    for (const std::string& text : c.paragraphs) {
        const auto found = std::ranges::find(paragraphs, text, &Paragraph::text);
        if (found == paragraphs.end()) {
            ADD_FAILURE() << "no paragraph reads " << text;
            continue;
        }
        const geom::Rect& b = found->bbox;
        std::string read;
        for (const testing::Word& w : words) {
            const double middle_x = (w.box.x0 + w.box.x1) / 2, middle_y = height - (w.box.y0 + w.box.y1) / 2;
            if (!(middle_x > b.x0 && middle_x < b.x1 && middle_y > b.y0 && middle_y < b.y1)) continue;
            const bool broken = w.text.size() > 1 && w.text.ends_with('-') && !text.contains(w.text);
            read += broken ? w.text.substr(0, w.text.size() - 1) : w.text;
        }
        EXPECT_EQ(sorted_letters(read), sorted_letters(text)) << text;
    }
}

// How many words of `outside` read in their order in `ours` (the longest sequence both
// hold in that order).
std::size_t words_in_order(const std::vector<std::string>& outside, const std::vector<std::string>& ours) {
    std::vector<std::size_t> row(ours.size() + 1), next(ours.size() + 1);
    for (const std::string& w : outside) {
        for (std::size_t j = 0; j < ours.size(); ++j)
            next[j + 1] = w == ours[j] ? row[j] + 1 : std::max(next[j], row[j + 1]);
        std::swap(row, next);
    }
    return row.back();
}

// The words of three letters or more, letters only, of a text.
std::vector<std::string> letter_words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        if (w.size() >= 3 && std::ranges::all_of(w, [](unsigned char c) { return std::isalpha(c) || c >= 0x80; }))
            words.push_back(w);
    return words;
}

TEST_F(ParagraphOutside, BitmapFontsInDevicePixelsReadAtTheSizeTheirGlyphsShow) {
    // randbild's bitmap fonts count their glyph space in 600-dpi pixels (FontMatrix
    // [1 0 0 -1 0 0], Tf 0.12, a FontBBox of 1000 pixels): read at the size their glyphs
    // show, TeX's kerns are no word gaps ("Eb" -2995 "ermann" reads "Ebermann"), a row is
    // one paragraph as tall as its letters, and the words read in pdftotext's order.
    const std::string file = "/usr/share/doc/texlive-doc/latex/randbild/randbild.pdf";
    ASSERT_TRUE(std::filesystem::exists(file)) << "texlive documentation missing";
    // The author's footnote mark, raised after his name, reads with it.
    expect_each_read_whole(
        {file, 1, {"Paul Ebermann\u2020", "15. Mai 2007", "1 Benutzerdoku", "2 Implementation", "1.1 Befehle"}});
    const cos::Document doc = testing::open_bytes(read_file(file));
    for (const Paragraph& p : paragraphs_of(doc, 0))
        if (p.text == "Paul Ebermann\u2020") {
            EXPECT_NEAR(p.size, 12, 0.5) << "\\large of a 10 pt document";
        }
    // As in BitmapFontsRenamedAfterTheirCodesReadAsTheExtractorsDo, pdftotext takes "c"
    // for a carriage return and "@" for a backspace; ours are read the same way here, and
    // a footnote mark, which pdftotext parts from the word it is set against, apart too.
    std::size_t read_in_order = 0, read_outside = 0;
    for (int page = 1; page <= 5; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        std::string ours;
        for (const Paragraph& p : paragraphs_of(doc, static_cast<std::uint64_t>(page - 1))) ours += p.text + "\n";
        std::string as_read;
        for (char c : ours) as_read += c == 'c' ? ' ' : c == '@' ? '\b' : c;
        for (const std::string_view mark : {"\u2217", "\u2020"})
            for (std::size_t at = as_read.find(mark); at != std::string::npos; at = as_read.find(mark, at + mark.size() + 2))
                as_read.replace(at, mark.size(), " " + std::string(mark) + " ");
        const std::vector<std::string> outside = letter_words(
            run("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + file + "' -").output);
        ASSERT_GT(outside.size(), 40u);
        const std::size_t in_order = words_in_order(outside, letter_words(as_read));
        // Page 1 is running text but for a label in the margin, which pdftotext reads at
        // another place in the flow, and the words it reads with a math bracket's letter
        // ("hTitel").
        if (page == 1) {
            EXPECT_GE(static_cast<double>(in_order), 0.94 * static_cast<double>(outside.size()));
        }
        read_in_order += in_order;
        read_outside += outside.size();
    }
    // The later pages hold more such labels and the pictures' words.
    EXPECT_GE(static_cast<double>(read_in_order), 0.9 * static_cast<double>(read_outside));
}

// The rows of TeX's tables read one paragraph each and their columns one cell each where
// the cells stand in runs of their own: hyperref's options, each name apart from its
// type, default and description, and no row joined to the next; a head row set as one
// string over body rows of code apart at the code's columns. Tables whose every row is
// one string of text between drawn rules read cell by cell where their rows' cells start
// or end at one place down the column: ltxtable's (framed by vertical rules), head row
// apart from its first body row and the next lines of that row's last cell apart from
// it; booktabs' (top, middle and bottom rules), a price set flush right apart from the
// description before it, and the ruled table above it whose two right columns are
// drawn in one string across no rule. A list item reads with its label, and a
// paragraph with a typewriter word in it stays whole. pdftotext -bbox reads in each
// paragraph's box the letters it holds and no others.
TEST_F(ParagraphOutside, ATablesRowsReadApartAndItsColumnsCellByCell) {
    const std::string tex = "/usr/share/doc/texlive-doc/latex/";
    const ReadWholeCase cases[] = {
        {tex + "carlisle/ltxtable.pdf", 3,
         {"the", "head", "line", "a a", "b b", "c c c c c c c c", "c c c c c c c c c c c c c c c c c c c c c cc cc",
          "a a aaaa", "c ccccc", "foot"}},
        {tex + "hyperref/hyperref-doc.pdf", 13,
         {"destlabel", "boolean", "false", "destinations are named by first \\label after anchor creation",
          "hypertexnames", "true", "use guessable names for links", "naturalnames", "plainpages",
          "Forces page anchors to be named by the Arabic form of the page number, rather than the formatted form.",
          "pageanchor",
          "Determines whether every page is given an implicit anchor at the top left corner. If this is turned off, "
          "\\printindex will not contain valid hyperlinks.",
          "2. Option driverfallback. If this option is set, its value is taken as driver option.",
          "Note for option breaklinks: The correct value is automatically set according to the driver features. It "
          "can be overwritten for drivers that do not support broken links. However, at any case, the link area will "
          "be wrong and displaced."}},
        {tex + "booktabs/booktabs.pdf", 2,
         {"gram", "$13.65", "each", ".01", "frozen", "8.99", "Animal", "Description", "Price ($)", "Gnat", "per gram",
          "13.65", "0.01", "Gnu", "92.50", "Emu", "Armadillo"}},
        // memman's tables of text rows under a rule: printers' units (names, sizes and
        // fractions), text heights a row of four cells; and its table of heading styles,
        // whose rows of "Bold" strings part while a row's "S. CAPS" keeps apart from the
        // "Italic" in a string of its own after it, where a column begins.
        {tex + "memoir/memman.pdf", 36,
         {"Excelsior", "Small Pica", "Double (or Two Line) Great Primer", "Name (abbreviation)", "1in = 72.27pt"}},
        {tex + "memoir/memman.pdf", 63, {"10.0\\baselineskip", "120.0pt, (10)", "142pt, (12)"}},
        {tex + "memoir/memman.pdf", 143, {"bringhurst", "S. CAPS", "Italic", "subsubsec", "subpara"}},
        // Rows set as one string among rows whose cells change faces read cell by cell as
        // those do: "56 72" and "88 104" are two strings of one row.
        {tex + "memoir/memman.pdf", 52, {"80", "40", "56", "72", "88", "104", "83", "98", "113", "95", "34"}},
        // A column set flush right ("\varSigma" over "\varUpsilon" over "\varPhi") parts
        // its cell from the one before it where the gutter is no wider than a space's row.
        // A table of two columns whose first is set flush right, its names a gutter left of
        // what they stand for, reads cell by cell too: amsldoc's "\varDelta" apart from its
        // letter, fntguide's names of shapes ("scit") and clsguide's commands apart from the
        // text they make. A code line's number, set smaller, stays with its line.
        {tex + "amsmath/amsldoc.pdf", 29, {"\\varDelta", "\u2206", "\\varUpsilon", "\u03a5", "\\varSigma", "\u03a3"}},
        {tex + "base/fntguide.pdf", 7,
         {"n", "Normal (that is \u2018upright\u2019 or \u2018roman\u2019)", "scit", "Caps and small caps italic", "sw",
          "Swash"}},
        {tex + "base/clsguide.pdf", 26,
         {"\\uppercase{aBcD\\ae\\AA\\ss\\OE}", "\\lowercase{aBcD\\ae\\AA\\ss\\OE}",
          "\\MakeUppercase{aBcD\\ae\\AA\\ss\\OE}", "\\MakeLowercase{aBcD\\ae\\AA\\ss\\OE}"}},
        // A table whose rows each draw a name and a percentage set flush right in one
        // string, a gutter between them: fntguide's widths of fonts read a cell a column.
        {tex + "base/fntguide.pdf", 5,
         {"uc", "Ultra Condensed", "50%", "ec", "Extra Condensed", "62.5%", "sx", "Semi Expanded", "112.5%"}},
        {tex + "base/alltt.pdf", 2,
         {"2 \\begingroup 3 \\lccode\u2018\\~=\u2018\\\u2019 4 \\lowercase{\\endgroup 5 \\newenvironment{alltt}{% 6 "
          "\\trivlist 7 \\item\\relax"}},
        // A head row set as one string reads a cell a column where the cells of the body
        // begin, the body's cells there set as code, one string a row with a gutter
        // between its cells: memman's "page size command" over "\pagedbill", "LaTeX"
        // over "\paperheight", "default mark definition" over "\newcommand*",
        // amsldoc's "Spelled out" over "\thinspace".
        {tex + "memoir/memman.pdf", 39, {"Option", "Size", "stock size command", "page size command"}},
        {tex + "memoir/memman.pdf", 62, {"Class", "LaTeX"}},
        {tex + "memoir/memman.pdf", 149, {"Main macro", "default mark definition"}},
        {tex + "amsmath/amsldoc.pdf", 17, {"Abbrev.", "Spelled out"}},
    };
    for (const ReadWholeCase& c : cases) expect_each_read_whole(c);
}

// memman sets names of code in Latin Modern's typewriter face (and a few in its sans)
// scaled so that their small letters stand as high as Palatino's, near a tenth larger
// than the text (10.86 and 10.66 pt beside 9.96), one line of the text's spacing apart:
// a row holding one reads with the rows of its paragraph (the file's p. 148 read as 46
// paragraphs, split before "most recent", "main macro", "as being for the header"; p. 166
// as 32, split before "\baselineskip", "age [Wil01f]", "part of the formatting"). A row
// its author ended still parts from the next, though that row holds such a name and
// starts at the column's edge ("section titles." over "Simple hung paragraphs", which
// opens a paragraph of its own), and a heading in capitals drawn in two sizes stays
// apart from the row under it. Only a row that ends where the page's justified rows end
// reads on so: an index's short entries stay apart (p. 602), and a list item's last row
// reads with its item though the item's rows are too few to show the column's edge
// (pdftex-a p. 19), and so does a row filled to the edge but for the kern TeX keeps after a
// closing sign at its end, 2.7 pt short ("A \u27E8file spec\u27E9" over "can be either a
// (string)", pdftex-a p. 41, before a paragraph of its own twice). Where the page's text
// keeps no line spacing of its own (memman p. 112: five rows of text under a listing), the
// step from the row to the one under it gives it ("are printed out as normal." read apart
// from the row above before). A paragraph whose first rows are hung right of its text reads whole
// past them (p. 166), and an error's heading in a typewriter face stays apart from its
// explanation under it (p. 503). dvips sets xkeyval's names in a bitmap typewriter face
// at 9 pt beside Utopia at 8.25 pt, whose descriptor gives no x-height: the letters
// measure from the glyphs, Utopia's x 4.04 pt high and the bitmap's 3.84 to 3.96 pt, a
// 600 dpi pixel apart, and the rows end at the column's edge only to a pixel (473.40,
// 473.52 and 473.64): the abstract read as five paragraphs (p. 1), p. 10's paragraph on
// combining \setkeys* and \setrmkeys as two, and bodegraph's items (the same faces) split
// at each row holding a name. Ghostscript's copy of the abstract's page gives Utopia an
// XHeight of 512 (its x stands 490 high) and keeps in the face of "key=value" no x: the
// letters measure from the program's x and from the bitmap's v there. pdftotext -bbox
// reads in each paragraph's box the letters it holds and no others.
TEST_F(ParagraphOutside, RowsHoldingANameScaledToTheTextsLettersReadWithTheirParagraph) {
    const std::string memman = "/usr/share/doc/texlive-doc/latex/memoir/memman.pdf";
    const std::string xkeyval = "/usr/share/doc/texlive-doc/latex/xkeyval/xkeyval.pdf";
    const std::string bodegraph = "/usr/share/doc/texlive-doc/latex/bodegraph/bodegraph.pdf";
    const std::string copied = dir.file("xkeyval-gs.pdf");
    const testing::Run copy = run("gs -q -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -dFirstPage=1 -dLastPage=1 -sOutputFile='" +
                                  copied + "' '" + xkeyval + "'");
    ASSERT_EQ(copy.status, 0) << copy.output;
    const std::string abstract =
        "This package is an extension of the keyval package and offers more flexible macros for defining and "
        "setting keys. The package provides a pointer and a preset system. Furthermore, it supplies macros to "
        "allow class and package options to contain options of the key=value form. A LATEX kernel patch is "
        "provided to avoid premature expansions of macros in class or package options. A specialized system for "
        "setting PSTricks keys is provided by the pst-xkey package.";
    struct Case {
        ReadWholeCase read;
        std::optional<std::size_t> paragraphs;  // on the page
    };
    const Case cases[] = {
        {{memman, 148,
          {"The macro \\leftmark contains the value of the \u27E8left\u27E9 argument of the last \\markboth on the "
           "page. The macro \\rightmark contains the value of the \u27E8right\u27E9 argument of the first \\markboth "
           "or \\markright on the page, or if there is not one it contains the value of the most recent "
           "\u27E8right\u27E9 argument.",
           "A pagestyle can define the \\secmark commands in terms of \\markboth or \\markright, and then use "
           "\\leftmark and/or \\rightmark in the headers or footers. I\u2019ll show examples of how this works later, "
           "and this is often how the myheadings style gets implemented.",
           "The \\...mark commands are listed in Table 7.2. When they are called by the relevant main macro, those "
           "that take an argument are called with the \u2018title\u2019 as the argument\u2019s value. For example, "
           "the \\chapter macro calls \\chaptermark with the value of the title specified as being for the header.",
           "Please remember that the macros listed in Table 7.2 are \u2018provider\u2019 macros, i.e. they provide "
           "information for \\leftmark and \\rightmark for you to use later on. To gain access to the section title, "
           "you do not use \\sectionmark in the header or footer. It is a macro that provides information, but you "
           "need to use \\leftmark or \\rightmark to access depending on how you have defined \\sectionmark."}},
         40},
        {{memman, 166,
          {"It is important to know that LaTeX typesets paragraph by paragraph. For example, the \\baselineskip that "
           "is used for a paragraph is the value that is in effect at the end of the paragraph, and the font size "
           "used for a paragraph is according to the size declaration (e.g., \\large or \\normalsize or \\small) at "
           "the end of the paragraph, and the raggedness or otherwise of the whole paragraph depends on the "
           "declaration (e.g., \\centering) in effect at the end of the paragraph. If a pagebreak occurs in the middle "
           "of a paragraph TeX will not reset the part of the paragraph that goes onto the following page, even if "
           "the textwidths on the two pages are different.",
           "The code implementing the hanging paragraphs is the same as for the hanging package [Wil01f]. Examples "
           "of some uses can be found in [Thi99].",
           "As noted eleswhere the sectioning commands use the internal macro \\@hangfrom as part of the formatting "
           "of the titles.",
           "The \\hangfrom macro is provided as an author\u2019s version of the internal \\@hangfrom macro used, among "
           "other things, in typesetting section titles.",
           "Simple hung paragraphs (like this one) can be specified using the \\hangfrom macro. The macro puts "
           "\u27E8text\u27E9 in a box and then makes a hanging paragraph of the following material. This paragraph "
           "commenced with",
           // Hung by \hangpara: its first three rows indented, the rest at the text's edge.
           "Using \\hangpara at the start of a paragraph will cause the paragraph to be hung. If the length "
           "\u27E8indent\u27E9 is positive the lefthand end of the lines will be indented but if it is negative the "
           "righthand ends will be indented by the specified amount. If the number \u27E8num\u27E9, say N, is "
           "negative the first N lines of the paragraph will be indented while if N is positive the N+1 th lines "
           "onwards will be indented. This paragraph was set with \\hangpara{3em}{-3}. There should be no space "
           "between the \\hangpara command and the start of the paragraph."}},
         18},
        // An error's two-row heading in a typewriter face and the explanation under it.
        {{memman, 503,
          {"File not found. Type X to quit or <RETURN> to proceed or enter new name (Default extension: ...)",
           "LaTeX cannot find the file you requested. The extension tex results from a problematic \\input or "
           "\\include; the extension sty from a \\usepackage and an extension cls from a \\documentclass."}},
         std::nullopt},
        // An index's short entries, one in a sans face scaled to the text's letters.
        {{memman, 602, {"Schnittger, 479", "Schusterjungen, see orphan", "scrbook (class), 91, 105", "Script"}},
         std::nullopt},
        // A list item whose last row holds a name in a typewriter face.
        {{"/usr/share/doc/texlive-doc/pdftex/manual/pdftex-a.pdf", 19,
          {"\u2022 When set to 1, all non-stream objects are compressed with the exception of any objects coming with "
           "embedded pdf files (\u201Cparanoid\u201D mode, to avoid yet unknown problems), and also the /Info "
           "dictionary is not compressed for clear-text legibility."}},
         std::nullopt},
        // Two rows of text under a listing, the first ending in a name: no step of the page's
        // text but theirs gives the text's line spacing.
        {{memman, 112,
          {"The command \\saythanks ensures that any \\thanks texts from an earlier \\maketitle are printed out as "
           "normal."}},
         5},
        // Rows filled to the column's edge but for the kern after a closing sign.
        {{"/usr/share/doc/texlive-doc/pdftex/manual/pdftex-a.pdf", 41,
          {"\u2212 A destination in another pdf file can be specified with \u27E8file spec\u27E9 , in which case "
           "\u27E8newwindow spec\u27E9 specifies whether the file should be opened in a new window. A \u27E8file "
           "spec\u27E9 can be either a (string) or a <<dictionary>>.",
           "\u2212 If a \u27E8goto-action spec\u27E9 contains a \u27E8goto-action struct spec\u27E9 , then a "
           "structure destination is referenced in addition to the regular destination. The form with "
           "\u27E8general text\u27E9 is used if and only if a \u27E8file spec\u27E9 is present; then the "
           "\u27E8general text\u27E9 should expand to a literal pdf dictionary describing a structure destination. "
           "Otherwise, the \u27E8numid\u27E9 or \u27E8nameid\u27E9 directly after the struct keyword identify a "
           "destination which must have been created with \\pdfdest struct ."}},
         std::nullopt},
        {{memman, 109,
          {"5.1 STYLING", "Much of this part of the class is a reimplementation of the abstract package [Wil01a]."}},
         std::nullopt},
        {{xkeyval, 1, {abstract}}, std::nullopt},
        {{copied, 1, {abstract}}, std::nullopt},
        {{xkeyval, 10,
          {"The combination of \\setkeys* and \\setrmkeys can be used to construct complex macros in which, for "
           "instance, a part of the keys should be set in multiple families and the rest in another family or set "
           "of families. Instead of splitting the keys or the inputs, the user can supply all inputs in a single "
           "argument and the two macros will perform the splitting and setting of keys for your macro, given that "
           "the families are well chosen."}},
         std::nullopt},
        {{bodegraph, 1,
          {"\u2013 ajout des commandes \\BlackText et \\NyquistText permettant d\u2019annoter les courbes de Black et "
           "Nyquist ;"}},
         std::nullopt},
        {{memman, 111,
          {"5.2 ONE COLUMN ABSTRACTS",
           "The usual advice [FAQ] about creating a one-column abstract in a twocolumn document is to write code "
           "like this:",
           "It can be defined to be one of flushleft, center, or flushright to give a left, centered or right "
           "aligned heading; or to any other appropriate environment which is supported by a used package."}},
         std::nullopt},
    };
    for (const Case& c : cases) {
        expect_each_read_whole(c.read);
        if (!c.paragraphs) continue;
        const cos::Document doc = testing::open_bytes(read_file(c.read.file));
        EXPECT_EQ(paragraphs_of(doc, static_cast<std::uint64_t>(c.read.page - 1)).size(), *c.paragraphs)
            << "page " << c.read.page;
    }
}

// Each entry and subentry of an index is a paragraph of its own, flush with the entries
// over it and ending in its last page (memman's index ran whole columns of entries in one
// face into one paragraph), and an entry broken after a comma goes on into the rows of
// pages hung under it. Every line pdftotext -bbox-layout reads ending in ", <page>" ends
// the paragraph that holds it, and a line of pages alone under a line ending in a comma
// reads in the paragraph of that line.
TEST_F(ParagraphOutside, EachEntryOfAnIndexReadsAsAParagraphOfItsOwnWithThePagesHungUnderIt) {
    const std::string memman = "/usr/share/doc/texlive-doc/latex/memoir/memman.pdf";
    const ReadWholeCase cases[] = {
        {memman, 570,
         {"\\@minus, 444", "\\@pnumwidth, 146, 153, 160", "A4 paper, 8", "Adams, William, 90, 328",
          "abstract, 66, 71", "heading, 71",
          "\\\\, 77, 131, 190, 191, 211, 222, 223, 228, 263, 265\u2013267, 387, 421, 422, 455, 458, 459, 461, 467",
          "abstract (environment), xxiii, 71\u201374, 344", "\\addcontentsline, 145, 146, 148, 149, 151, 171, 193, 194"}},
        {memman, 602, {"Schnittger, 479", "Schusterjungen, see orphan"}},
    };
    for (const ReadWholeCase& c : cases) expect_each_read_whole(c);
    // A page an index points to: figures or small roman numerals, or a range of them.
    const auto is_one_page = [](std::string_view word) {
        return !word.empty() && (std::ranges::all_of(word, [](char c) { return c >= '0' && c <= '9'; }) ||
                                 std::ranges::all_of(word, [](char c) { return std::string_view("ivxlc").contains(c); }));
    };
    const auto is_page = [&](std::string_view word) {
        for (std::string_view dash : {"\u2013", "-"})
            if (const std::size_t at = word.find(dash); at != std::string_view::npos)
                return is_one_page(word.substr(0, at)) && is_one_page(word.substr(at + dash.size()));
        return is_one_page(word);
    };
    const auto ends_in_page = [&](std::string_view text) {
        const std::size_t at = text.rfind(", ");
        return at != std::string_view::npos && is_page(text.substr(at + 2));
    };
    const auto pages_alone = [&](std::string_view text) {
        if (text.ends_with(',')) text.remove_suffix(1);
        for (std::size_t at = 0;;) {
            const std::size_t comma = text.find(", ", at);
            if (!is_page(text.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at)))
                return false;
            if (comma == std::string_view::npos) return true;
            at = comma + 2;
        }
    };
    std::size_t entries = 0, hung = 0;
    for (int page : {570, 590, 602, 610}) {
        SCOPED_TRACE("memman page " + std::to_string(page));
        const cos::Document doc = testing::open_bytes(read_file(memman));
        const std::vector<Paragraph> paragraphs = paragraphs_of(doc, static_cast<std::uint64_t>(page - 1));
        const double height = testing::page_height(doc, static_cast<std::uint64_t>(page - 1));
        const auto holding = [&](const testing::Line& line) -> const Paragraph* {
            const double x = (line.box.x0 + line.box.x1) / 2, y = (line.box.y0 + line.box.y1) / 2;
            for (const Paragraph& p : paragraphs)
                if (x > p.bbox.x0 && x < p.bbox.x1 && y > p.bbox.y0 && y < p.bbox.y1) return &p;
            return nullptr;
        };
        // pdftotext parts a name of code from the comma after it.
        const auto squeezed = [](std::string text) {
            std::erase(text, ' ');
            std::erase(text, '\n');
            return text;
        };
        const std::vector<testing::Line> lines = testing::poppler_lines(memman, page, height);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const testing::Line& line = lines[i];
            const Paragraph* p = holding(line);
            if (ends_in_page(line.text)) {
                ++entries;
                ASSERT_NE(p, nullptr) << line.text;
                EXPECT_TRUE(squeezed(p->text).ends_with(squeezed(line.text))) << line.text << " | " << p->text;
            }
            if (i > 0 && lines[i - 1].text.ends_with(',') && pages_alone(line.text) &&
                line.box.x0 > lines[i - 1].box.x0) {
                ++hung;
                EXPECT_EQ(p, holding(lines[i - 1])) << line.text;
            }
        }
    }
    EXPECT_GT(entries, 200u);
    EXPECT_GT(hung, 2u);
}

// A display of code, or of a command's declaration in a typewriter face with its
// arguments in italic, reads as a paragraph of its own apart from the text around it:
// memman's box of declarations over the text indented under it (p. 61, the text's first
// row read into the box and its next row parted from it; the same on pp. 115, 138, 139
// ...), a block of code over a paragraph opening at its indent (p. 214), and code set
// apart on a row of its own in a paragraph that goes on under it, though it starts near
// and ends near where the paragraph's indented first row does (p. 335). A block of code
// whose spaces line up its pieces in columns reads whole (pdftex-a p. 21's "\pdfinfo {"
// block read as three paragraphs), while the rows of a table of names in that face, whose
// gutters fall off the face's grid of letters, stay apart (memman p. 149, amsldoc
// p. 19). A short row leading in with a colon to the display TeX set under it reads apart
// from both the code over it and the display under it (memman p. 302's "which produces:",
// once read into the code, then into the verse it produces, 21 pt under it where the
// verse's rows stand 12 pt apart). pdftotext -bbox reads in each paragraph's box the
// letters it holds and no others.
TEST_F(ParagraphOutside, ADisplayOfCodeReadsApartFromTheTextAroundItAndWholeAcrossItsColumns) {
    const std::string memman = "/usr/share/doc/texlive-doc/latex/memoir/memman.pdf";
    const ReadWholeCase cases[] = {
        {memman, 61,
         {"\\checkandfixthelayout[\u27E8algorithm\u27E9] \\checkthelayout[\u27E8algorithm\u27E9] \\fixthelayout "
          "\\baselineskip \\topskip"}},
        {memman, 115,
         {"\\chapter[\u27E8toc-title\u27E9][\u27E8head-title\u27E9]{\u27E8title\u27E9} "
          "\\chapter*[\u27E8head-title\u27E9]{\u27E8title\u27E9}"}},
        {memman, 214,
         {"\\begin{figure} \\begin{framed}\\centering FRAMED FIGURE AND CAPTION \\caption{Example framed figure and "
          "caption}\\label{fig:framefcap} \\end{framed} \\end{figure}"}},
        {memman, 335,
         {"Line 13 puts", "\\begin{figure}", "into the figure file, and line 14 starts the writeverbatim environment."}},
        {"/usr/share/doc/texlive-doc/pdftex/manual/pdftex-a.pdf", 21,
         {"Here is an example of using \\pdfinfo to include the information not supplied by pdfTEX:",
          "\\pdfinfo { /Title (example.pdf) /Author (Tom and Jerry) /Subject (Example) /Keywords (mouse, cat) }",
          "For more details on all this, see the PDF Reference."}},
        {memman, 149, {"\\chapter(*) \\newcommand*{\\chaptermark}[1]{}", "\\section(*) \\newcommand*{\\sectionmark}[1]{}"}},
        {memman, 302,
         {"\\begin{alltt}\\normalfont I used to love my garden But now my love is dead For I found a bachelor\u2019s "
          "button In black-eyed Susan\u2019s bed. \\end{alltt}",
          "which produces:",
          "I used to love my garden But now my love is dead For I found a bachelor\u2019s button In black-eyed "
          "Susan\u2019s bed."}},
        {"/usr/share/doc/texlive-doc/latex/amsmath/amsldoc.pdf", 19,
         {"\\overleftarrow \\underleftarrow", "\\overrightarrow \\underrightarrow"}},
    };
    for (const ReadWholeCase& c : cases) expect_each_read_whole(c);
}

// A paragraph of two rows, its first indented, ends where a row under its short last row
// starts at that indent: memman p. 61's two paragraphs under the box of declarations
// read as one, as did p. 259's "Some other points are:" with the paragraph over it, and
// p. 257's two paragraphs under a formula. pdftotext -bbox reads in each paragraph's box
// the letters it holds and no others.
TEST_F(ParagraphOutside, ARowAtTheIndentATwoRowParagraphOpenedWithOpensTheNext) {
    const std::string memman = "/usr/share/doc/texlive-doc/latex/memoir/memman.pdf";
    const ReadWholeCase cases[] = {
        {memman, 61,
         {"The \\checkandfixthelayout macro uses \\checkthelayout to check the page layout specification you have "
          "given, and then calls \\fixthelayout to finally implement it.",
          "The \\checkthelayout macro checks the class layout parameters to see whether they have \u2018sensible\u2019 "
          "values (e.g., the \\textwidth is not negative) and, depending on the \u27E8algorithm\u27E9 argument, it may "
          "modify the \\textheight. It does not actually implement the layout."}},
        {memman, 259,
         {"Columns of numbers often end with a line giving the total or result. A horizontal rule may be drawn to "
          "separate the result from the rest but a small amount of white space may do just as well, as in Table 11.4.",
          "Some other points are:"}},
    };
    for (const ReadWholeCase& c : cases) expect_each_read_whole(c);
}

// An index entry that points to another one ("dots, see ellipsis dots", "type, see also
// typeface") has no page to end on, and it ends where the next entry begins: amsldoc's
// "dots, see ellipsis dots" read on into "\dots, 14", memman's "Hurenkinder, see widow"
// into "hyperindex, 312", and its column of typefaces each pointing to itself (p. 610)
// into paragraphs of up to fourteen entries. A subentry hung under it, with pages or a
// cross-reference of its own, parts from it too ("line, , see also picture object" over
// "arrowhead, see vector"), while the rest of an entry TeX broke at the column's edge goes
// on with it ("Computer Typewriter, see Computer" over "Typewriter", once apart; "...
// see also endnote mark," over "footnote mark, 243"). A row TeX stretched to the column's
// edge, its spaces two sizes wide, reads as one row of its entry, not as cells ("New
// Baskerville,", "see" and "New" over "Baskerville" on p. 610, once four paragraphs;
// "Alte Schwabacher, see Alte" on p. 609). Over memman's whole index and
// amsldoc's, every line pdftotext -bbox-layout reads holding ", see " with the next line
// starting no further right ends the paragraph holding it, and that next line is in
// another paragraph.
TEST_F(ParagraphOutside, AnIndexEntryPointingToAnotherEndsWhereTheNextEntryBegins) {
    const std::string memman = "/usr/share/doc/texlive-doc/latex/memoir/memman.pdf";
    const std::string amsldoc = "/usr/share/doc/texlive-doc/latex/amsmath/amsldoc.pdf";
    const ReadWholeCase cases[] = {
        {amsldoc, 41,
         {"dots, see ellipsis dots", "\\dots, 14", "equations, see displayed equations", "euscript package, 24",
          "function names, see operator names"}},
        {amsldoc, 42, {"limits, see subscripts and superscripts", "math symbols, see math fonts", "mathabx package, 33"}},
        {memman, 585, {"Hurenkinder, see widow", "hyperindex, 312"}},
        {memman, 589, {"line, , see also picture object", "arrowhead, see vector", "end, 421"}},
        {memman, 601, {"reference mark, see also endnote mark, footnote mark, 243"}},
        {memman, 609,
         {"type, see also typeface", "Blackletter, 479", "Bernhard Modern, see Bernhard Modern",
          "Alte Schwabacher, see Alte Schwabacher"}},
        {memman, 610,
         {"Computer Typewriter, see Computer Typewriter", "Concrete Roman, see Concrete Roman", "Courier, see Courier",
          "New Baskerville, see New Baskerville", "New Century Schoolbook, see New Century Schoolbook",
          "Engravers Old English, see Engravers Old English", "Fette Fraktur, see Fette Fraktur",
          "Zapf Dingbats, see Zapf Dingbats", "\\typeout, 15"}},
    };
    for (const ReadWholeCase& c : cases) expect_each_read_whole(c);
    const auto squeezed = [](std::string text) {
        std::erase(text, ' ');
        std::erase(text, '\n');
        std::erase(text, '-');
        return text;
    };
    std::size_t ended = 0;
    const auto sweep = [&](const std::string& file, int from, int to) {
        const cos::Document doc = testing::open_bytes(read_file(file));
        for (int page = from; page <= to; ++page) {
            SCOPED_TRACE(file + " page " + std::to_string(page));
            const std::vector<Paragraph> paragraphs = paragraphs_of(doc, static_cast<std::uint64_t>(page - 1));
            const double height = testing::page_height(doc, static_cast<std::uint64_t>(page - 1));
            const auto holding = [&](const testing::Line& line) -> const Paragraph* {
                const double x = (line.box.x0 + line.box.x1) / 2, y = (line.box.y0 + line.box.y1) / 2;
                for (const Paragraph& p : paragraphs)
                    if (x > p.bbox.x0 && x < p.bbox.x1 && y > p.bbox.y0 && y < p.bbox.y1) return &p;
                return nullptr;
            };
            const std::vector<testing::Line> lines = testing::poppler_lines(file, page, height);
            for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
                const testing::Line& line = lines[i];
                const testing::Line& next = lines[i + 1];
                const bool below = next.box.y1 < line.box.y0 + 1 && next.box.y1 > line.box.y0 - 10;
                if (!line.text.contains(", see ") || !below || next.box.x0 > line.box.x0 + 1) continue;
                ++ended;
                const Paragraph* p = holding(line);
                ASSERT_NE(p, nullptr) << line.text;
                EXPECT_TRUE(squeezed(p->text).ends_with(squeezed(line.text))) << line.text << " | " << p->text;
                EXPECT_NE(holding(next), p) << line.text << " | " << next.text;
            }
        }
    };
    sweep(memman, 569, 613);
    sweep(amsldoc, 39, 44);
    EXPECT_GT(ended, 80u);
}

// LaTeX's notes in the margin ("New", "New feature", "New description 1997/12/01" in a
// stack of rows beside the text) read as paragraphs of their own, and the paragraph they
// stood beside reads whole past them: fntguide p. 18's "usually" row ran into its note,
// and the note's next rows, each on a baseline of its own, parted the paragraph; hyperref's
// note set in a small size beside a row of text. The rows of text around a note keep the
// breaks the page's space between paragraphs makes, though no row now runs into the
// margin: a last row TeX filled to the column's edge ("Note: ... subsection."), one
// ended a few points short ("Declares a font family ..."), and short last rows beside a
// note's stack ("... installations.2", "... package file."). pdftotext -bbox reads in
// each paragraph's box the letters it holds and no others.
TEST_F(ParagraphOutside, ANoteInTheMarginReadsApartAndTheTextBesideItReadsWholePastIt) {
    const std::string tex = "/usr/share/doc/texlive-doc/latex/";
    const ReadWholeCase cases[] = {
        {tex + "base/fntguide.pdf", 18,
         {"New description 1997/12/01",
          "The description of how LATEX font attributes are turned into TEX fonts is usually kept in a font "
          "definition file (.fd). The file for family \u27e8family\u27e9 in encoding \u27e8ENC \u27e9 must be called "
          "\u27e8enc\u27e9\u27e8family\u27e9.fd: for example, ot1cmr.fd for Computer Modern Roman with encoding OT1 or "
          "t1ptm.fd for Adobe Times with encoding T1. Note that encoding names are converted to lowercase when used "
          "as part of file names.",
          "Note: A font definition file should contain only commands from this subsection.",
          "Note that these commands can also be used outside a font definition file: they can be put in package or "
          "class files, or even in the preamble of a document."}},
        {tex + "base/fntguide.pdf", 19,
         {"Declares a font family \u27e8family\u27e9 to be available in encoding scheme \u27e8encoding\u27e9."}},
        {tex + "base/fntguide.pdf", 23,
         {"New description 2019/07/10", "New description 1997/12/01",
          "Note: An encoding definition file should contain only commands from this subsection.",
          "As an exception it may also contain a \\DeclareFontsubstitution declaration (described in 5.4) to specify "
          "how font substitution for this encoding should be handled. In that case it is important that the values "
          "used point to a font that is guaranteed to be available on all LATEX installations.2",
          "As with the font definition file commands, it is also possible (although normally not necessary) to use "
          "these declarations directly within a class or package file.",
          "Warning: Some aspects of the contents of font definition files are still under development. Therefore, "
          "the current versions of the files ot1enc.def and t1enc.def are temporary versions and should not be used "
          "as models for producing further such files. For further information you should read the documentation "
          "in ltoutenc.dtx."}},
        {tex + "base/clsguide.pdf", 17, {"New feature 1995/12/01", "New description 1998/12/01"}},
        {tex + "hyperref/hyperref-doc.pdf", 7,
         {"New in version 7.00s",
          "When a key is set either in the package options or with \\hypersetup hyperref typically stores the result "
          "in internal variables, or executes some code or sets a internal boolean. Package and class authors should "
          "here not rely on the names or the details of the key processing."}},
    };
    for (const ReadWholeCase& c : cases) expect_each_read_whole(c);
}

// Paragraphs TeX parts by vertical space alone, the next one not indented and no note in
// the margin beside them, read apart: the row under a paragraph's short last row starts
// at its left edge, its baseline 3-8 pt lower than the paragraph's line spacing puts it
// (fntguide pp. 18 and 23, btxdoc p. 3, picinpar-de pp. 3-4, amsfndoc pp. 16-17,
// memman p. 77's font samples, 1.9 pt lower; clsguide p. 17's text under a command's
// declaration). So too under a last row TeX filled to the column's edge, the white
// between the rows holding that space (memman p. 76's sample, 1.8 pt lower; cfgguide
// p. 2, 6 pt; tikzmark p. 5, 4 pt), under a short last row in a typewriter face that ends the
// running text a line under a row of text (cfgguide p. 4's "hyphen.ltx.", fntguide
// p. 4's "ltxdoc.cls."), and between paragraphs
// set wholly in a typewriter face (memman p. 77's Courier sample, its rows 1.9 pt
// lower where its lines keep one step: the page's three whole samples read so). The
// paragraphs of a list's item part so too, by a smaller space, at the left edge of the
// item's text hung right of its label (memman p. 61, 1.3 pt lower: "An alternative
// sequence" read on from the item's first paragraph and "for a particular choice" apart
// from its own; clsguide p. 21, "This is done in the order"), and so does a list under
// the short row that introduces it, its labels at that row's left edge (pdftex-a p. 13,
// 18.8 pt under it where its rows are 13.8 apart: the row and items a. and b. read as one
// paragraph, b.'s last row as another). Before,
// each pair read as one paragraph. pdftotext -bbox reads in each
// paragraph's box the letters it holds and no others (accents composed). A word of one of the two rewritten
// (a typed letter with a raised accent among them, whose dot stands above the row's
// letters: memman's "Ja\u1E03ckie", btxdoc's "\u1E61econd"), the file saved and read again
// gives the page's paragraphs as before, the new word in its own: the same count and the
// same texts; qpdf finds the file sound and pdftotext reads the new word.
TEST_F(ParagraphOutside, ParagraphsPartedBySpaceAloneReadApartAndStayApartWhenOneIsRewritten) {
    const std::string tex = "/usr/share/doc/texlive-doc/";
    struct Case {
        std::string file;
        int page;
        std::string_view ends, begins;  // the last words of the paragraph above, the first of the next
        std::string_view start, from, to;  // the rewritten paragraph's first words, a word and what it is made
        std::size_t times = 1;              // how many such pairs the page shows
    };
    const Case cases[] = {
        {tex + "latex/base/fntguide.pdf", 18, "(this may result in a warning message).", "Normally, \u27e8t-size\u27e9",
         "Normally,", "identical", "alike"},
        {tex + "latex/base/fntguide.pdf", 23, "be added to the distribution at a later stage.", "Thus the example above",
         "Thus the example", "Thus the", "Thu\u1E61 the"},
        {tex + "bibtex/base/btxdoc.pdf", 3, "need only appear once.", "The second thing that happens:",
         "The second thing", "The second", "The \u1E61econd"},
        {tex + "latex/picinpar/picinpar-de.pdf", 3, "Ansonsten w\u00FCrde sie etwas durchh\u00E4ngen.",
         "Nachdem die Tastatur", "Nachdem die Tastatur", "heraus", "hinaus"},
        {tex + "latex/picinpar/picinpar-de.pdf", 4, "erledigt.", "Jetzt noch der Fall,", "Jetzt noch der Fall,",
         "Jetzt noch", "Nun noch"},
        {tex + "fonts/amsfonts/amsfndoc.pdf", 16, "have not been preceded by \\cyr.", "Several points should be noted here.",
         "Several points", "Several", "Some"},
        {tex + "fonts/amsfonts/amsfndoc.pdf", 17, "used as appropriate.", "Hyphenation patterns do not exist",
         "Hyphenation patterns", "exist", "occur"},
        {tex + "latex/memoir/memman.pdf", 77, "and I was in the dark.", "\u2018But aren\u2019t Kafka\u2019s",
         "It was a dark and stormy", "stormy", "windy", 3},
        {tex + "latex/memoir/memman.pdf", 77, "official r\u00F4le in fluffy souffl\u00E9s?\u2019",
         "\u00C5ngel\u00E5 Beatrice", "\u00C5ngel\u00E5 Beatrice", "Jackie", "Ja\u1E03ckie", 3},
        {tex + "latex/memoir/memman.pdf", 76, "and I was in the dark.", "\u2018But aren\u2019t Kafka\u2019s",
         "It was a dark and stormy", "stormy", "windy"},
        {tex + "latex/base/cfgguide.pdf", 2, "whether a given file exists on the system.",
         "The contents of the file texsys.cfg", "The contents of the file", "differences", "variations"},
        {tex + "latex/tikzmark/tikzmark.pdf", 5, "The options are passed to the node.", "Two styles are attempted,",
         "Two styles are attempted,", "attempted", "tried"},
        {tex + "latex/base/cfgguide.pdf", 4, "then iniTEX will load the file hyphen.ltx.", "The file hyphen.ltx loads",
         "The file hyphen.ltx loads", "loads", "reads"},
        {tex + "latex/base/fntguide.pdf", 4, "this uses the class file ltxdoc.cls.", "For more information about",
         "For more information about", "contact", "ask"},

        {tex + "latex/base/clsguide.pdf", 17, "they can be used at most once within a class file.",
         "The use of \\LoadClass", "The use of \\LoadClass", "the same as", "just as"},
        // The paragraphs of a list's item, a little space between them.
        {tex + "latex/memoir/memman.pdf", 61, "the values for the \\spinemargin and \\foremargin.",
         "An alternative sequence is to use \\setlrmarginsandblock", "An alternative sequence is to use \\setlrmarginsandblock",
         "particular", "given"},
        {tex + "latex/memoir/memman.pdf", 61, "for a particular choice of upper and lower margins.",
         "The typeblock is now located on the page.", "The typeblock", "located", "placed"},
        {tex + "latex/base/clsguide.pdf", 21, "if it is then the corresponding code is executed.",
         "This is done in the order in which these options were declared",
         "This is done in the order in which these options were declared", "declared in", "given in"},
        // A list set apart under the short row that introduces it, its labels at that row's edge.
        {tex + "pdftex/manual/pdftex-a.pdf", 13, "in comparison with Type 1 fonts:", "a. The special effects",
         "a. The special effects", "special", "odd"},
    };
    const auto apart = [](const std::vector<Paragraph>& paragraphs, const Case& c) {
        std::size_t pairs = 0;
        for (std::size_t i = 0; i + 1 < paragraphs.size(); ++i)
            if (paragraphs[i].text.ends_with(c.ends) && paragraphs[i + 1].text.starts_with(c.begins)) ++pairs;
        return pairs == c.times;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " page " + std::to_string(c.page) + ": " + std::string(c.begins));
        ASSERT_TRUE(std::filesystem::exists(c.file)) << "texlive documentation missing";
        cos::Document doc = testing::open_bytes(read_file(c.file));
        const std::uint64_t page = static_cast<std::uint64_t>(c.page - 1);
        const std::vector<Paragraph> before = paragraphs_of(doc, page);
        if (!apart(before, c)) {
            ADD_FAILURE() << "not " << c.times << " paragraphs end with " << c.ends << " over one that begins with "
                          << c.begins;
            continue;
        }
        const double height = testing::page_height(doc, page);
        const std::vector<testing::Word> words = testing::poppler_words(c.file, c.page);
        for (const Paragraph& p : before) {
            if (!p.text.ends_with(c.ends) && !p.text.starts_with(c.begins)) continue;
            std::string inside;
            for (const testing::Word& w : words) {
                const double x = (w.box.x0 + w.box.x1) / 2, y = height - (w.box.y0 + w.box.y1) / 2;
                if (!(x > p.bbox.x0 && x < p.bbox.x1 && y > p.bbox.y0 && y < p.bbox.y1)) continue;
                const bool broken = w.text.size() > 1 && w.text.ends_with('-') && !p.text.contains(w.text);
                inside += broken ? w.text.substr(0, w.text.size() - 1) : w.text;
            }
            EXPECT_EQ(sorted_letters(composed(inside)), sorted_letters(composed(p.text))) << p.text;
        }

        const std::uint64_t index = paragraph_starting(doc, page, c.start);
        ASSERT_LT(index, before.size());
        std::string text = before[index].text;
        ASSERT_NE(text.find(c.from), std::string::npos);
        text.replace(text.find(c.from), c.from.size(), c.to);
        const auto rewritten = rewrite_paragraph(doc, page, index, text, {});
        ASSERT_TRUE(rewritten) << rewritten.error().message();
        const std::string edited = testing::save_to(dir, doc, "parted-by-space.pdf");
        const testing::Run check = run("qpdf --check '" + edited + "'");
        EXPECT_EQ(check.status, 0) << check.output;
        const std::string read = composed(run("pdftotext -f " + std::to_string(c.page) + " -l " +
                                              std::to_string(c.page) + " '" + edited + "' -").output);
        EXPECT_NE(read.find(composed(c.to)), std::string::npos) << "pdftotext does not read " << c.to;

        std::vector<std::string> expected;
        for (const Paragraph& p : before) expected.push_back(p.text);
        expected[index] = text;
        std::vector<std::string> again;
        for (const Paragraph& p : paragraphs_of(testing::open_bytes(read_file(edited)), page)) again.push_back(p.text);
        EXPECT_EQ(again, expected);
    }
}

// A figure's caption set under its picture, more than a line lower, reads apart from what
// the figure shows (memman p. 214: "FRAMED FIGURE AND CAPTION" over "Figure 10.2:", both
// in one frame; p. 216, two graphics in one float; fntguide p. 36, a table's caption
// under its last row), and the indented paragraph of text under a block of code reads
// whole and apart from the code (memman p. 470, "The three points used" read on from
// "\end{figure}"). pdftotext -bbox reads in each paragraph's box the letters it holds
// and no others.
TEST_F(ParagraphOutside, ACaptionUnderItsFigureAndTextUnderCodeReadApart) {
    const std::string memman = "/usr/share/doc/texlive-doc/latex/memoir/memman.pdf";
    const ReadWholeCase cases[] = {
        {memman, 214, {"FRAMED FIGURE AND CAPTION", "Figure 10.2: Example framed figure and caption"}},
        {memman, 470,
         {"The three points used to specify the position and shape of the Bezier curve are called control points. "
          "The curve starts at the first control point and is tangent to the line joining the first and second "
          "control points. The curve stops at the last control point and is tangent to the line joining the last two "
          "control points."}},
        {memman, 216,
         {"GRAPHIC 1", "Figure 10.6: Graphic 1 in a float", "GRAPHIC 2", "Figure 10.7: Graphic 2 in same float"}},
        {"/usr/share/doc/texlive-doc/latex/base/fntguide.pdf", 36,
         {"Table 4: Symbol unavailable in TS1 sub-encoding 1 and higher"}},
    };
    for (const ReadWholeCase& c : cases) expect_each_read_whole(c);
}

// pgfmanual p. 39 draws each example's picture with its grid clipped to the picture's
// frame, the grid's lines running on under the text beside and below it: the paragraphs
// there, with typewriter and italic pieces in their rows, read whole. pdftotext -bbox
// reads in each paragraph's box the letters it holds and no others.
TEST_F(ParagraphOutside, TextBesideAClippedPicturesGridReadsInWholeParagraphs) {
    expect_each_read_whole(
        {kPgfManual,
         39,
         {"The color green!20!white means 20% green and 80% white mixed together. Such color expression are possible "
          "since TikZ uses Uwe Kern\u2019s xcolor package, see the documentation of that package for details on color "
          "expressions.",
          "Karl briefly considers the possibility of making the angle \u201cmore fancy\u201d by shading it. Instead of "
          "filling the area with a uniform color, a smooth transition between different colors is used. For this, "
          "\\shade and \\shadedraw, for shading and drawing at the same time, can be used:"}});
    // p. 834's magnifying lens is clipped to its circle as well: the key set off by space
    // under the list's fourth step, hung under the step's text, reads apart from it.
    expect_each_read_whole(
        {kPgfManual,
         834,
         {"4. Once both nodes have been created, the current value of the following key is used to connect them:"}});
}

// hvfloat's pages draw the lines of their layout round the text area, which meet the
// rules of a table inside it: the text above the table reads in whole paragraphs, not
// parted where those lines would close a cell, and a LaTeX logo in the table's cell keeps
// its raised A on its line and in its paragraph (as in a cell of array's ruled table).
// pdftotext -bbox reads in each paragraph's box the letters it holds and no others.
TEST_F(ParagraphOutside, TextInsideTheLinesOfAPagesLayoutReadsInWholeParagraphs) {
    expect_each_read_whole(
        {"/usr/share/doc/texlive-doc/latex/hvfloat/hvfloat.pdf",
         8,
         {"With the macro \\hvDefFloatStyle one can define a style which can be used instead of the individual setting:",
          "This is the same default placement setting as in standard LATEX; maybe not always the best setting."}});
    // array's table of its preamble options, ruled as a grid: the logo raised in a cell's
    // last row reads on that row too.
    expect_each_read_whole({"/usr/share/doc/texlive-doc/latex/tools/array.pdf",
                            2,
                            {"Inserts a vertical line. The distance between two columns will be enlarged by the width "
                             "of the line in contrast to the original definition of LATEX."}});
}

// unicode-math's headings in italic of the text's own size: a numbered subsection's
// heading on a line of its own reads apart from the paragraph under it (p. 10's "4.4.2",
// the full first row under it in the text's face alone), and a heading run in to its
// text reads with the rows under it, its first row holding names of code no more than
// the rows under it do (p. 12's "'Literal' interface", whose next row opens with a name
// of code scaled a few hundredths larger). pdftotext -bbox reads in each paragraph's box
// the letters it holds and no others.
TEST_F(ParagraphOutside, AnItalicHeadingReadsApartOnItsLineAndWithItsTextRunIn) {
    const std::string unicode_math = "/usr/share/doc/texlive-doc/latex/unicode-math/unicode-math.pdf";
    const std::string memman = "/usr/share/doc/texlive-doc/latex/memoir/memman.pdf";
    const ReadWholeCase cases[] = {
        // memman's italic headings on lines of their own (one naming a character of code
        // in typewriter italic), white under them, over upright text: the text reads apart
        // and whole, its last row too, which a heading read with it left on its own.
        {memman, 199,
         {"Inserting stuff into the content lists",
          "The next functions were suggested by Lars Madsen who found them useful if, for example, you had two "
          "versions of the ToC and you needed some aspects to be formatted differently."}},
        {memman, 352,
         {"The @ character",
          "An indexable item may be represented in two portions, separated by the actual specifier, which by default "
          "is the @ character. The portion before the @ is used when MakeIndex sorts the raw index data, and the "
          "portion after the @ is used as the entry text. For example:",
          "The | character",
          "Anything after the encap specifier, which by default is the | character, is treated as applying to the "
          "page number. In general"}},
        {unicode_math, 10,
         {"4.4.1 Default \u2018text math\u2019 fonts", "4.4.2 Replacing \u2018text math\u2019 fonts by symbols",
          "For certain types of documents that use legacy input syntax, it may be preferable to have \\mathbf "
          "behave as if it were \\symbf en masse (et cetera respectively). A series of package options (table 4) are "
          "provided to facilitate switching the definition of \\mathXYZ for the five legacy text math font "
          "definitions."}},
        {unicode_math, 12,
         {"\u2018Literal\u2019 interface Some may not like this convention of normalising their input. For them, an "
          "upright x is an upright \u2018x\u2019 and that\u2019s that. (This will be the case when obtaining source "
          "text from copy/pasting PDF or Microsoft Word documents, for example.) For these users, the literal option "
          "to math-style will effect this behaviour. The \\symliteral{\u27E8syms\u27E9} command can also be used, "
          "regardless of package setting, to force the style to match the literal input characters. This is a "
          "\u2018mirror\u2019 to \\symnormal{\u27E8syms\u27E9} (also alias \\mathnormal) which \u2018resets\u2019 the "
          "character mapping in its argument to that originally set up through package options."}},
    };
    for (const ReadWholeCase& c : cases) expect_each_read_whole(c);
}

// The TeX logos of xyguide's abstract draw a letter lower than the line (the Y of
// XY-pic, the E of TeX); a rewrite of the paragraph keeps them so, whether its lines
// break as before or anew. pdftotext -bbox finds each logo as much taller than the word
// after it as in the original page.
TEST_F(ParagraphOutside, LoweredLettersOfTeXLogosStayLowered) {
    ASSERT_TRUE(std::filesystem::exists(kXyguide)) << "texlive documentation missing";
    struct Logo {
        std::string_view word, next;
        double drop;  // in the original page
    };
    const Logo logos[] = {{"XY-pic", "is", 1.55}, {"TEX", "typesetting", 1.93}};
    const std::vector<Word> original = poppler_words(kXyguide, 1);
    for (const Logo& logo : logos) {
        const std::optional<double> drop = drop_before(original, logo.word, logo.next, "Abstract");
        ASSERT_TRUE(drop) << logo.word;
        ASSERT_NEAR(*drop, logo.drop, 0.05) << logo.word;
    }
    struct Case {
        std::string_view from, to;  // the words changed
    };
    for (const Case& c : {Case{"package", "bundle"}, Case{"is a package", "is a fine package"}}) {
        SCOPED_TRACE(std::string(c.to));
        cos::Document doc = testing::open_bytes(read_file(kXyguide));
        const std::uint64_t index = paragraph_starting(doc, 0, "XY-pic is a");
        std::string text = paragraphs_of(doc, 0).at(index).text;
        text.replace(text.find(c.from), c.from.size(), c.to);
        auto note = rewrite_paragraph(doc, 0, index, text, {});
        ASSERT_TRUE(note) << note.error().message();
        const std::string edited = testing::save_to(dir, doc, "logos.pdf");
        EXPECT_NE(poppler_readings(edited, 1).find(without_white_space(text)), std::string::npos);
        const std::vector<Word> words = poppler_words(edited, 1);
        for (const Logo& logo : logos) {
            const std::optional<double> drop = drop_before(words, logo.word, logo.next, "Abstract");
            ASSERT_TRUE(drop) << logo.word;
            EXPECT_NEAR(*drop, logo.drop, 0.1) << "the lowered letter of " << logo.word << " is drawn on the line";
        }
    }
}

// The text as pdftotext writes it: ligatures spelled out.
std::string ligatures_spelled(std::string text) {
    for (const auto& [ligature, letters] : {std::pair{"\uFB00", "ff"}, {"\uFB01", "fi"}, {"\uFB02", "fl"}})
        for (std::size_t at = text.find(ligature); at != std::string::npos; at = text.find(ligature, at))
            text.replace(at, std::string_view(ligature).size(), letters);
    return text;
}

// Whether pdftotext reads the text inside one of its paragraphs of the page: it ends a
// paragraph with an empty line.
bool read_in_one_paragraph(const std::string& pdf, int page, std::string_view text) {
    const std::string read =
        run("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + pdf + "' -").output;
    const std::string wanted = squeezed(ligatures_spelled(std::string(text)));
    for (std::size_t at = 0; at < read.size();) {
        const std::size_t end = std::min(read.find("\n\n", at), read.size());
        if (squeezed(read.substr(at, end - at)).find(wanted) != std::string::npos) return true;
        at = end + 2;
    }
    return false;
}

// The page's paragraph that starts with `start` rewritten with `from` in its text put as
// `to`: the paragraph as it was and the new text, which the page's reading then finds as
// one paragraph. None when the rewrite failed.
struct Rewritten {
    Paragraph before;
    std::string text;
};

std::optional<Rewritten> rewrite_words(cos::Document& doc, std::uint64_t page, std::string_view start,
                                       std::string_view from, std::string_view to) {
    const std::uint64_t index = paragraph_starting(doc, page, start);
    Rewritten out{paragraphs_of(doc, page).at(index), {}};
    out.text = out.before.text;
    const std::size_t at = out.text.find(from);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no \"" << from << "\" in the paragraph: " << out.text;
        return std::nullopt;
    }
    out.text.replace(at, from.size(), to);
    auto note = rewrite_paragraph(doc, page, index, out.text, {});
    if (!note) {
        ADD_FAILURE() << note.error().message();
        return std::nullopt;
    }
    const std::vector<Paragraph> after = paragraphs_of(doc, page);
    EXPECT_TRUE(std::ranges::any_of(after, [&](const Paragraph& p) { return p.text == out.text; }))
        << after.at(std::min<std::size_t>(index, after.size() - 1)).text;
    return out;
}

// Each LaTeX2ε logo that mutool reads on the page (L, a raised A, T, a lowered E, X, a
// thin kern, 2 and a lowered ε): where each of its letters starts from its L, along and
// down the page, in points.
std::vector<std::vector<std::pair<double, double>>> logos_on_page(const std::string& pdf, int page,
                                                                   const std::vector<std::string>& logo) {
    const std::string xml = run("mutool draw -q -F stext -o - '" + pdf + "' " + std::to_string(page)).output;
    struct Letter {
        std::string c;
        double x = 0, y = 0;
    };
    std::vector<Letter> letters;
    for (std::size_t c = xml.find("<char "); c != std::string::npos; c = xml.find("<char ", c + 1)) {
        const std::string_view ch(xml.data() + c, xml.find("/>", c) - c);
        letters.push_back({testing::text_attribute(ch, "c"), testing::attribute(ch, "x"), testing::attribute(ch, "y")});
    }
    std::vector<std::vector<std::pair<double, double>>> out;
    for (std::size_t i = 0; i + logo.size() <= letters.size(); ++i) {
        bool found = true;
        for (std::size_t k = 0; k < logo.size() && found; ++k) found = letters[i + k].c == logo[k];
        if (!found) continue;
        std::vector<std::pair<double, double>> offsets;
        for (std::size_t k = 1; k < logo.size(); ++k)
            offsets.emplace_back(letters[i + k].x - letters[i].x, letters[i + k].y - letters[i].y);
        out.push_back(std::move(offsets));
    }
    return out;
}

std::vector<std::vector<std::pair<double, double>>> latex2e_logos(const std::string& pdf, int page) {
    return logos_on_page(pdf, page, {"L", "A", "T", "E", "X", "2", "\u03b5"});
}

// ltnews sets its LaTeX logos' small A (7.97 pt beside 9.96) with its top level with the
// capitals', 1.37 pt up, less than a fifth of its size, and kerns it 3.59 pt into the L:
// the logo reads whole in its paragraph, a list item of one row and a row ending in the
// L alike (pdftotext reads them so). A rewrite of a word before the logo draws every
// letter of each logo on the page where the page had it from its L (mutool), the A in
// its own smaller face. The item's row is set again from the new word on: its L stands
// where pdftotext reads it on the page, 2.639 pt before the A before and after, which
// mutool, advancing the row's letters by a hair more, finds 0.073 pt further on.
TEST_F(ParagraphOutside, ALaTeXLogoWhoseSmallARisesLittleReadsWholeAndStaysWholeInARewrite) {
    const std::string ltnews = "/usr/share/doc/texlive-doc/latex/base/ltnews.pdf";
    expect_each_read_whole({ltnews, 20, {"\u2022 the latest release of Standard LATEX;", "\u2022 over 200 extension packages;"}});
    const cos::Document original_doc = testing::open_bytes(read_file(ltnews));
    const std::vector<Paragraph> paragraphs = paragraphs_of(original_doc, 19);
    EXPECT_TRUE(std::ranges::any_of(paragraphs, [](const Paragraph& p) {
        return p.text.find("every LATEXie\u2019s ultimate lucky charm.") != std::string::npos;
    })) << "the logo ending a row reads with the row after it";
    const std::vector<std::string> logo = {"L", "A", "T", "E", "X"};
    const auto original = logos_on_page(ltnews, 20, logo);
    ASSERT_EQ(original.size(), 15u);
    EXPECT_TRUE(std::ranges::any_of(original, [](const auto& letters) { return std::fabs(letters[0].second + 1.372) < 0.01; }))
        << "the A of the running text's logos stands 1.372 pt up";
    cos::Document doc = testing::open_bytes(read_file(ltnews));
    ASSERT_TRUE(rewrite_words(doc, 19, "\u2022 the latest", "latest", "newest"));
    const std::string edited = testing::save_to(dir, doc, "ltnews.pdf");
    const auto after = logos_on_page(edited, 20, logo);
    ASSERT_EQ(after.size(), original.size());
    for (std::size_t l = 0; l < original.size(); ++l)
        for (std::size_t k = 0; k < original[l].size(); ++k) {
            EXPECT_NEAR(after[l][k].first, original[l][k].first, 0.1) << "logo " << l << " letter " << k + 1;
            EXPECT_NEAR(after[l][k].second, original[l][k].second, 0.07) << "logo " << l << " letter " << k + 1;
        }
    const std::vector<testing::Word> words = testing::poppler_words(edited, 20);
    const auto read = [&](std::string_view text) {
        return std::ranges::any_of(words, [&](const testing::Word& w) { return w.text == text; });
    };
    EXPECT_TRUE(read("newest") && read("L") && read("A") && read("TEX;")) << "pdftotext reads the new row and its logo";
}

// xyguide's "LATEX2ε" sets a thin kern between the X and the 2 inside one TJ and lowers
// the ε a little (less than a fifth of the size); a rewrite of a word of the logo's row,
// whether the rows keep their breaks or are set anew, draws every letter of the logo
// where the page had it from its L (mutool), no letter stretched to take the kern.
TEST_F(ParagraphOutside, TheLaTeX2eLogoKeepsItsKernAndItsLoweredEpsilon) {
    ASSERT_TRUE(std::filesystem::exists(kXyguide)) << "texlive documentation missing";
    const auto original = latex2e_logos(kXyguide, 2);
    ASSERT_EQ(original.size(), 2u);
    const auto& first = original.front();
    EXPECT_NEAR(first[4].first - first[3].first, 8.96, 0.05) << "the 2 starts a thin kern after the X's width";
    EXPECT_NEAR(first[5].second - first[4].second, 1.49, 0.05) << "the ε stands lower than the 2";
    struct Case {
        std::string_view start, from, to;
    };
    for (const Case& c : {Case{"With L", "most", "many"}, Case{"When not", "not using", "nor using"}}) {
        SCOPED_TRACE(std::string(c.to));
        cos::Document doc = testing::open_bytes(read_file(kXyguide));
        ASSERT_TRUE(rewrite_words(doc, 1, c.start, c.from, c.to));
        const std::string edited = testing::save_to(dir, doc, "latex2e.pdf");
        const auto after = latex2e_logos(edited, 2);
        ASSERT_EQ(after.size(), original.size());
        for (std::size_t l = 0; l < original.size(); ++l)
            for (std::size_t k = 0; k < original[l].size(); ++k) {
                EXPECT_NEAR(after[l][k].first, original[l][k].first, 0.07) << "logo " << l << " letter " << k + 1;
                EXPECT_NEAR(after[l][k].second, original[l][k].second, 0.07) << "logo " << l << " letter " << k + 1;
            }
    }
}

// Paragraphs whose first row starts right of the others, rewritten: the abstract of
// xyguide under its centred heading, an indented paragraph of its preface with a word
// taken from the first row, and a key's description in pgfmanual, under the key's line
// whose "(no default)" at its right end reads apart from it. The first line starts where
// the row did and breaks at the paragraph's right edge instead of running past it (off
// the page, for pgfmanual's); the heading keeps its own line;
// the lines stand flush with the edge as the source's do. The page's reading and
// pdftotext read the paragraph as one, and no word pdftotext finds in its rows stands
// right of the old edge.
TEST_F(ParagraphOutside, ARewrittenParagraphWithAnIndentedFirstRowReadsBackAsOne) {
    ASSERT_TRUE(std::filesystem::exists(kXyguide) && std::filesystem::exists(kPgfManual))
        << "texlive documentation missing";
    struct Case {
        const char* file;
        std::uint64_t page;
        std::string_view start, from, to;
    };
    const Case cases[] = {{kXyguide, 0, "XY-pic is a", "package", "bundle"},
                          {kXyguide, 1, "The first section", "describes ", ""},
                          {kPgfManual, 199, "Sets the line cap", "the line", "the whole line"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start));
        cos::Document doc = testing::open_bytes(read_file(c.file));
        const std::optional<Rewritten> rewritten = rewrite_words(doc, c.page, c.start, c.from, c.to);
        ASSERT_TRUE(rewritten);
        const Paragraph& before = rewritten->before;
        const std::string& text = rewritten->text;
        const double height = testing::page_height(doc, c.page);

        const std::string edited = testing::save_to(dir, doc, "indented.pdf");
        const int number = static_cast<int>(c.page) + 1;
        EXPECT_TRUE(read_in_one_paragraph(edited, number, text))
            << run("pdftotext -f " + std::to_string(number) + " -l " + std::to_string(number) + " '" + edited + "' -")
                   .output.substr(0, 1500);
        std::size_t inside = 0;
        for (const Word& w : poppler_words(edited, number)) {
            const geom::Rect& b = before.bbox;
            if (!(w.box.y0 > height - b.y1 - 1 && w.box.y1 < height - b.y0 + 1 && w.box.x0 < b.x1)) continue;
            ++inside;
            EXPECT_LT(w.box.x1, b.x1 + 0.5) << w.text << " runs past the paragraph's right edge";
        }
        EXPECT_GE(inside, 30u);
    }
}

// The baselines pdftotext finds for the lines of a text it reads on the page: the words
// of the text but its first and last (which it may join with the letters of a logo
// around them), found in a row, taken line by line; a line's baseline stands for the
// bottom most of its words' boxes share (words of another face have other descents).
std::vector<double> poppler_baselines(const std::string& pdf, int page, std::string_view text) {
    std::vector<std::string> wanted;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        if (end > at) wanted.emplace_back(text.substr(at, end - at));
        at = end + 1;
    }
    if (wanted.size() < 3) return {};
    wanted = std::vector<std::string>(wanted.begin() + 1, wanted.end() - 1);
    const std::vector<Word> words = poppler_words(pdf, page);
    for (std::size_t start = 0; start + wanted.size() <= words.size(); ++start) {
        bool found = true;
        for (std::size_t k = 0; k < wanted.size() && found; ++k) found = words[start + k].text == wanted[k];
        if (!found) continue;
        std::vector<std::map<long, int>> lines;
        for (std::size_t k = 0; k < wanted.size(); ++k) {
            const Word& w = words[start + k];
            if (k == 0 || w.box.x0 < words[start + k - 1].box.x0) lines.emplace_back();
            ++lines.back()[std::lround(w.box.y1 * 100)];
        }
        std::vector<double> out;
        for (const std::map<long, int>& bottoms : lines)
            out.push_back(static_cast<double>(std::ranges::max_element(bottoms, {}, [](const auto& e) { return e.second; })->first) / 100);
        return out;
    }
    return {};
}

// A styled rewrite that wraps, at the paragraph's own size and at a new one: btxdoc's
// paragraph with BibTeX logos, their lowered E read in its lines, and one of
// pgfmanual's with a word in its typewriter face. The lines stand a leading apart that
// keeps the source's in proportion to the size (12 points for 10-point type), the first
// as far from the second as the others: pdftotext reads the text as one paragraph, its
// lines' baselines evenly spaced at that leading; qpdf finds the file sound, and the page
// drawn by pdftoppm has no ink right of the column beside the paragraph.
TEST_F(ParagraphOutside, AWrappedStyledRewriteKeepsTheLeadingOfItsSize) {
    ASSERT_TRUE(std::filesystem::exists(kBtxdoc) && std::filesystem::exists(kPgfManual)) << "texlive documentation missing";
    struct Case {
        const char* file;
        std::uint64_t page;
        std::string_view start, from, to;
        std::optional<double> size;
        double column_right;       // the right edge of the page's text column
        std::string_view end = {};  // the new text ends after this
    };
    const Case cases[] = {
        {kBtxdoc, 0, "This documentation, for", "general", "common", std::nullopt, 478.48},
        // Three lines at 11 points, in the room of the old three, clear of the text after it.
        {kBtxdoc, 0, "This documentation, for", " [3], which is meant for just them.", " [3].", 11, 478.48},
        {kPgfManual, 31, "Inside the environment", "Inside the", "Inside this", 11, 531.5, "-- (1.5,0),"},
    };
    constexpr double kSourceLeading = 11.955, kSourceSize = 9.963;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::string(c.to));
        cos::Document doc = testing::open_bytes(read_file(c.file));
        const std::uint64_t index = paragraph_starting(doc, c.page, c.start);
        std::string text = paragraphs_of(doc, c.page).at(index).text;
        text.replace(text.find(c.from), c.from.size(), c.to);
        if (!c.end.empty()) text.resize(text.find(c.end) + c.end.size());
        ParagraphStyle style;
        style.font_size = c.size;
        auto note = rewrite_paragraph(doc, c.page, index, text, style);
        ASSERT_TRUE(note) << note.error().message();
        EXPECT_TRUE(std::ranges::any_of(paragraphs_of(doc, c.page), [&](const Paragraph& p) { return p.text == text; }));

        const std::string edited = testing::save_to(dir, doc, "leading.pdf");
        const int number = static_cast<int>(c.page) + 1;
        const testing::Run check = run("qpdf --check '" + edited + "'");
        EXPECT_EQ(check.status, 0) << check.output;
        EXPECT_TRUE(read_in_one_paragraph(edited, number, text))
            << run("pdftotext -f " + std::to_string(number) + " -l " + std::to_string(number) + " '" + edited + "' -").output;

        const std::vector<double> baselines = poppler_baselines(edited, number, ligatures_spelled(text));
        ASSERT_GE(baselines.size(), 3u) << "pdftotext does not read the text's words in a row";
        const double leading = kSourceLeading * c.size.value_or(kSourceSize) / kSourceSize;
        for (std::size_t i = 1; i < baselines.size(); ++i)
            EXPECT_NEAR(baselines[i] - baselines[i - 1], leading, 0.1) << "between lines " << i << " and " << i + 1;

        const double height = testing::page_height(doc, c.page);
        const testing::Grey drawn = testing::render(dir, edited, number);
        const geom::Rect beside{c.column_right + 2, height - baselines.back() - 2, c.column_right + 60,
                                height - baselines.front() + 12};
        EXPECT_EQ(testing::inked_pixels_in(drawn, testing::pixel_box(beside, height)), 0);
    }
}

// A styled rewrite writes each font's piece of a line by itself; the line reads back as
// one, and so does the paragraph.
TEST_F(ParagraphOutside, AStyledRewriteReadsBackAsOneParagraph) {
    cos::Document doc = testing::open_bytes(read_file(kParagraphs));
    const std::uint64_t index = paragraph_starting(doc, 0, "Only one word");
    const std::string text =
        "Only one word of this line is bold, with Greek \u03B1\u03B2\u03B3 \u03B4\u03B5\u03B6 in it, for the font rules "
        "of the styled writer.";
    auto note = rewrite_paragraph(doc, 0, index, text, {});
    ASSERT_TRUE(note) << note.error().message();
    const std::vector<Paragraph> after = paragraphs_of(doc, 0);
    EXPECT_TRUE(std::ranges::any_of(after, [&](const Paragraph& p) { return p.text == text; }))
        << after.at(std::min(index, after.size() - 1)).text;
    const std::string edited = testing::save_to(dir, doc, "greek.pdf");
    EXPECT_NE(poppler_readings(edited, 1).find(without_white_space(text)), std::string::npos);
    EXPECT_EQ(testing::undrawn_letters(dir, edited, 1, text), std::vector<std::string>{});
    // And the next rewrite of it sees it whole.
    const std::uint64_t again = paragraph_starting(doc, 0, "Only one word");
    ASSERT_TRUE(rewrite_paragraph(doc, 0, again, std::string(text) + " Again.", {}));
    EXPECT_TRUE(std::ranges::any_of(paragraphs_of(doc, 0), [&](const Paragraph& p) { return p.text == text + " Again."; }));
}

// btxdoc's paragraph with "BibTEX version 1.00 comes out." in a line (the logo's lowered
// E read in it), rewritten so that the word after "comes out." is too wide for the rest
// of that line (a Greek word in the fallback font, a long Latin one): the short line
// lines up with the next one only if it still ends near the paragraph's right edge, so
// its gaps widen to come within reach of it. The page's reading sees one paragraph; pdftotext reads the first line's
// words as one line, in order, ending near the edge and not past it; every letter is drawn.
TEST_F(ParagraphOutside, AFirstLineBegunMidLineThatBreaksEarlyStillReadsWithTheParagraph) {
    ASSERT_TRUE(std::filesystem::exists(kBtxdoc)) << "texlive documentation missing";
    const std::string tail = " typos, omissions, inaccuracies, and especially unclear explanations to biblio@tug.org.";
    for (const std::string word : {"\u03A0\u03BB\u03AC\u03C4\u03C9\u03BD\u03B1\u03C2 "
                                   "\u0391\u03C1\u03B9\u03C3\u03C4\u03BF\u03C4\u03AD\u03BB\u03B7\u03C2",
                                   "Incomprehensibilities"}) {
        SCOPED_TRACE(word);
        cos::Document doc = testing::open_bytes(read_file(kBtxdoc));
        const auto [index, before] = paragraph_holding(doc, 0, "version 1.00 comes out");
        const double edge = paragraphs_of(doc, 0).at(index).bbox.x1;
        const std::string text = before + "version 1.00 comes out. " + word + tail;
        auto note = rewrite_paragraph(doc, 0, index, text, {});
        ASSERT_TRUE(note) << note.error().message();
        const std::vector<Paragraph> after = paragraphs_of(doc, 0);
        EXPECT_TRUE(std::ranges::any_of(after, [&](const Paragraph& p) { return p.text == text; }))
            << after.at(std::min(index, after.size() - 1)).text;

        const std::string edited = testing::save_to(dir, doc, "midline.pdf");
        EXPECT_EQ(run("qpdf --check '" + edited + "'").status, 0);
        EXPECT_NE(poppler_readings(edited, 1).find(without_white_space(text)), std::string::npos);
        EXPECT_NE(run("pdftotext -f 1 -l 1 '" + edited + "' -").output.find("BibTEX version 1.00 comes out.\n"),
                  std::string::npos);
        const std::vector<Word> words = poppler_words(edited, 1);
        const auto out = std::ranges::find(words, std::string("out."), &Word::text);
        ASSERT_NE(out, words.end());
        EXPECT_GT(out->box.x1, edge - 9.9626) << "the first line ends too far from the edge to line up";
        EXPECT_LT(out->box.x1, edge + 0.5);
        EXPECT_EQ(testing::undrawn_letters(dir, edited, 1, text), std::vector<std::string>{});
    }
}

// btxdoc's indented paragraph after the one that ends "which is meant for just them."
// ("This document has three parts: ..."), with a letter added: the break its author made
// after "them." stays. pdftotext reads
// "them." at the end of a line and the second paragraph on the next; no word of the rows
// runs past the paragraph's right edge into the margin; every letter is drawn.
TEST_F(ParagraphOutside, AParagraphBegunMidLineKeepsTheBreakItsAuthorMade) {
    ASSERT_TRUE(std::filesystem::exists(kBtxdoc)) << "texlive documentation missing";
    cos::Document doc = testing::open_bytes(read_file(kBtxdoc));
    const std::optional<Rewritten> rewritten =
        rewrite_words(doc, 0, "This document has three parts", "three parts", "three partsx");
    ASSERT_TRUE(rewritten);
    const Paragraph& before = rewritten->before;
    const std::string edited = testing::save_to(dir, doc, "joined.pdf");
    EXPECT_EQ(run("qpdf --check '" + edited + "'").status, 0);
    const std::string read = run("pdftotext -f 1 -l 1 '" + edited + "' -").output;
    EXPECT_NE(read.find("which is meant for just them.\nThis document has three partsx: Section 2"), std::string::npos)
        << read.substr(0, 1500);
    const double height = testing::page_height(doc, 0);
    std::size_t inside = 0;
    for (const Word& w : poppler_words(edited, 1)) {
        const geom::Rect& b = before.bbox;
        if (!(w.box.y0 > height - b.y1 - 1 && w.box.y1 < height - b.y0 + 1)) continue;
        ++inside;
        EXPECT_LT(w.box.x1, b.x1 + 0.5) << w.text << " runs past the paragraph's right edge";
    }
    EXPECT_GE(inside, 18u);
    EXPECT_EQ(testing::undrawn_letters(dir, edited, 1, rewritten->text), std::vector<std::string>{});
}

// Whether two words' boxes meet by more than a tenth of a point both ways.
bool boxes_meet(const Word& word, const Word& other) {
    const geom::Rect& a = word.box;
    const geom::Rect& b = other.box;
    return &other != &word && std::min(a.x1, b.x1) - std::max(a.x0, b.x0) > 0.1 &&
           std::min(a.y1, b.y1) - std::max(a.y0, b.y0) > 0.1;
}

// The words pdftotext reads on the edited page but not at the same place on the original
// that overlap another word of the edited page (their boxes meet by more than a tenth
// of a point both ways), each as "new over other". Two words that met on the original
// page already (a logo's lowered letter reaching into the row below, a raised one into
// its own row's next word) are not new.
std::vector<std::string> new_overlaps(const std::vector<Word>& before, const std::vector<Word>& after) {
    const auto same = [](const Word& a, const Word& b) {
        return a.text == b.text && std::fabs(a.box.x0 - b.box.x0) <= 0.01 && std::fabs(a.box.y0 - b.box.y0) <= 0.01 &&
               std::fabs(a.box.x1 - b.box.x1) <= 0.01 && std::fabs(a.box.y1 - b.box.y1) <= 0.01;
    };
    const auto met_before = [&](const Word& a, const Word& b) {
        for (const Word& w : before)
            for (const Word& v : before)
                if (w.text == a.text && v.text == b.text && boxes_meet(w, v)) return true;
        return false;
    };
    std::vector<std::string> out;
    for (const Word& word : after) {
        if (std::ranges::any_of(before, [&](const Word& w) { return same(word, w); })) continue;
        for (const Word& other : after)
            if (boxes_meet(word, other) && !met_before(word, other)) out.push_back(word.text + " over " + other.text);
    }
    return out;
}

// The words pdftotext reads on the original page outside the boxes (page space) that it
// does not read on the edited page with the same letters at the same place, to a
// ten-thousandth of a point (it gives six decimals): a word of another paragraph moved,
// however little, or lost.
std::vector<std::string> words_moved_outside(const std::vector<Word>& before, const std::vector<Word>& after,
                                             const std::vector<geom::Rect>& boxes, double height) {
    constexpr double kMargin = 1, kSamePlace = 1e-4;
    const auto outside = [&](const Word& w) {
        const double x = (w.box.x0 + w.box.x1) / 2, y = height - (w.box.y0 + w.box.y1) / 2;
        return std::ranges::none_of(boxes, [&](const geom::Rect& b) {
            return x >= b.x0 - kMargin && x <= b.x1 + kMargin && y >= b.y0 - kMargin && y <= b.y1 + kMargin;
        });
    };
    const auto same = [&](const Word& a, const Word& b) {
        return a.text == b.text && std::fabs(a.box.x0 - b.box.x0) <= kSamePlace &&
               std::fabs(a.box.y0 - b.box.y0) <= kSamePlace && std::fabs(a.box.x1 - b.box.x1) <= kSamePlace &&
               std::fabs(a.box.y1 - b.box.y1) <= kSamePlace;
    };
    std::vector<std::string> out;
    for (const Word& w : before)
        if (outside(w) && std::ranges::none_of(after, [&](const Word& a) { return same(w, a); })) out.push_back(w.text);
    return out;
}

// TeX paragraphs rewritten where they stand write over none of the page's other text:
// xyguide's abstract, whose logos (the LaTeX logo's raised A among them) the page's
// reading keeps in it, with a letter of its first row changed, the row then a little
// wider than TeX set it; the first item of btxdoc's list on page 2 (a
// hanging indent, item 2 close below) with two Greek words added, which fit its rows
// once their spaces close up as TeX's may; item 2, its number hanging left of its two
// rows, its first row a little wider, closed up as well; and a line of
// pgfmanual that ends short of its column, with a word added, which goes on towards the
// column's edge. No word pdftotext reads anew overlaps another word, every word it read
// outside the paragraph's old and new boxes it reads at the same place, pdftoppm draws the
// page as before outside those boxes, the page's reading finds the new text as one
// paragraph, and pdftotext reads it in one.
// lscape's landscape page: its text runs up the page, each line of its long quoted
// paragraph drawn by one operation placed across the page from the one before. The
// paragraph reads in the rows pdftotext finds, each one line thick and as long along
// its baseline as that line.
TEST_F(ParagraphOutside, ATurnedParagraphReadsInTheLinesPdftotextFinds) {
    const std::string file = "/usr/share/doc/texlive-doc/latex/graphics/lscape.pdf";
    const cos::Document doc = testing::open_bytes(read_file(file));
    const Paragraph paragraph = paragraphs_of(doc, 0).at(paragraph_starting(doc, 0, "I\u2019ve made a minor"));
    auto runs = read_text_runs(doc, 0);
    ASSERT_TRUE(runs);
    std::vector<testing::Line> lines;
    for (const testing::Line& line : testing::poppler_lines(file, 1, testing::page_height(doc, 0))) {
        const double cx = (line.box.x0 + line.box.x1) / 2, cy = (line.box.y0 + line.box.y1) / 2;
        const geom::Rect& b = paragraph.bbox;
        if (cx > b.x0 && cx < b.x1 && cy > b.y0 && cy < b.y1) lines.push_back(line);
    }
    std::ranges::sort(lines, {}, [](const testing::Line& line) { return line.box.x0; });
    ASSERT_GE(lines.size(), 4u);
    ASSERT_EQ(paragraph.rows.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i].text);
        geom::Rect row = (*runs)[paragraph.rows[i].front()].bbox;
        std::string text;
        for (const std::size_t r : paragraph.rows[i]) {
            const geom::Rect& b = (*runs)[r].bbox;
            row = {std::min(row.x0, b.x0), std::min(row.y0, b.y0), std::max(row.x1, b.x1), std::max(row.y1, b.y1)};
            text += (text.empty() ? "" : " ") + (*runs)[r].text;
        }
        EXPECT_EQ(squeezed(text), squeezed(lines[i].text));
        EXPECT_LT(row.x1 - row.x0, 1.2 * paragraph.size);  // across the baseline
        EXPECT_NEAR(row.x0, lines[i].box.x0, 1);
        EXPECT_NEAR(row.y0, lines[i].box.y0, 1);  // along it
        EXPECT_NEAR(row.y1, lines[i].box.y1, 1);
    }
}

// A rewrite of lscape's long quoted
// paragraph wraps at the paragraph's width along its lines, not at its box's width
// across the page (a few words a line running over the footnote beside it).
TEST_F(ParagraphOutside, ATurnedParagraphWrapsAlongItsLines) {
    const std::string file = "/usr/share/doc/texlive-doc/latex/graphics/lscape.pdf";
    cos::Document doc = testing::open_bytes(read_file(file));
    const std::uint64_t index = paragraph_starting(doc, 0, "I\u2019ve made a minor");
    const Paragraph paragraph = paragraphs_of(doc, 0).at(index);
    std::string text = paragraph.text;
    text.replace(text.find("minor"), 5, "small");
    ASSERT_TRUE(rewrite_paragraph(doc, 0, index, text, {}));
    const geom::Rect before = paragraph.bbox;  // lines along y, following each other along x
    const std::string edited = testing::save_to(dir, doc, "turned.pdf");
    EXPECT_EQ(run("qpdf --check '" + edited + "'").status, 0);
    std::vector<testing::Line> lines;
    for (const testing::Line& line : testing::poppler_lines(edited, 1, testing::page_height(doc, 0))) {
        const double cx = (line.box.x0 + line.box.x1) / 2, cy = (line.box.y0 + line.box.y1) / 2;
        if (cx > before.x0 && cx < before.x1 && cy > before.y0 && cy < before.y1) lines.push_back(line);
    }
    ASSERT_GE(lines.size(), 3u);
    EXPECT_LE(lines.size(), 5u);
    // Each line lies inside the paragraph's own place, and all but the last run most
    // of its length.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_LE(lines[i].box.x1, before.x1 + 1) << lines[i].text;
        if (i + 1 < lines.size()) {
            EXPECT_GE(lines[i].box.y1 - lines[i].box.y0, 0.8 * (before.y1 - before.y0)) << lines[i].text;
        }
    }
    EXPECT_NE(squeezed(run("pdftotext -f 1 -l 1 '" + edited + "' -").output).find("I\u2019ve made a small improvement"),
              std::string::npos);
}

TEST_F(ParagraphOutside, ATeXParagraphRewrittenInPlaceWritesOverNothing) {
    ASSERT_TRUE(std::filesystem::exists(kXyguide) && std::filesystem::exists(kBtxdoc) &&
                std::filesystem::exists(kPgfManual))
        << "texlive documentation missing";
    struct Case {
        const char* file;
        std::uint64_t page;
        std::string_view start, from, to;
        std::string_view read_from;  // where pdftotext's paragraph begins, as in the original page
    };
    const Case cases[] = {
        {kXyguide, 0, "XY-pic is a", "diagrams", "diagrums", "XY-pic"},
        {kBtxdoc, 1, "1. With the single", "single command",
         "single command \u03BA\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1 \u03BA\u03CC\u03C3\u03BC\u03BF\u03C2", "1."},
        {kBtxdoc, 1, "2. You can now", "You can now", "You could now", "2."},
        {kPgfManual, 32, "Hans will now typeset", "the usual way", "the very usual way", "Hans"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::string(c.to));
        const std::string source = read_file(c.file);
        cos::Document doc = testing::open_bytes(source);
        const std::optional<Rewritten> rewritten = rewrite_words(doc, c.page, c.start, c.from, c.to);
        ASSERT_TRUE(rewritten);
        const Paragraph& before = rewritten->before;
        const std::string& text = rewritten->text;

        const std::string edited = testing::save_to(dir, doc, "in_place.pdf");
        const int number = static_cast<int>(c.page) + 1;
        EXPECT_EQ(run("qpdf --check '" + edited + "'").status, 0);
        EXPECT_EQ(new_overlaps(poppler_words(c.file, number), poppler_words(edited, number)), std::vector<std::string>{});
        const std::vector<TextRun> made = new_runs(*read_text_runs(testing::open_bytes(source), c.page),
                                                   *read_text_runs(testing::open_bytes(read_file(edited)), c.page));
        ASSERT_FALSE(made.empty());
        geom::Rect box = made.front().bbox;
        for (const TextRun& r : made)
            box = {std::min(box.x0, r.bbox.x0), std::min(box.y0, r.bbox.y0), std::max(box.x1, r.bbox.x1),
                   std::max(box.y1, r.bbox.y1)};
        const double height = testing::page_height(doc, c.page);
        EXPECT_EQ(words_moved_outside(poppler_words(c.file, number), poppler_words(edited, number), {before.bbox, box},
                                      height),
                  std::vector<std::string>{});
        EXPECT_EQ(testing::differing_outside_boxes(testing::render(dir, c.file, number), testing::render(dir, edited, number),
                                                   {testing::pixel_box(before.bbox, height), testing::pixel_box(box, height)}),
                  0);
        // pdftotext joins a word broken at a line's end with a hyphen.
        std::string read = text.substr(text.find(c.read_from));
        if (read.ends_with('-')) read.pop_back();
        EXPECT_TRUE(read_in_one_paragraph(edited, number, read))
            << run("pdftotext -f " + std::to_string(number) + " -l " + std::to_string(number) + " '" + edited + "' -")
                   .output.substr(0, 1500);
    }
}

// The text after a rewritten paragraph goes on in the page's own text state, its numbers
// as the page wrote them: pgfmanual's appendix (p. 115) sets its licence in a font of
// 9.96264 pt, and the item rewritten with a word of its third row changed is followed by
// more items in the same text object. pdftotext reads every word outside the item where
// it read it before, to a ten-thousandth of a point, and the new word in the item; qpdf
// finds the file sound.
TEST_F(ParagraphOutside, TheTextAfterARewrittenParagraphKeepsThePagesOwnSize) {
    cos::Document doc = testing::open_bytes(read_file(kPgfManual));
    const std::optional<Rewritten> rewritten =
        rewrite_words(doc, 114, "A. Use in the Title", "the same title", "the line title");
    ASSERT_TRUE(rewritten);
    const std::string edited = testing::save_to(dir, doc, "licence.pdf");
    EXPECT_EQ(run("qpdf --check '" + edited + "'").status, 0);
    const std::vector<Word> before = poppler_words(kPgfManual, 115), after = poppler_words(edited, 115);
    ASSERT_GT(before.size(), 300u);
    EXPECT_EQ(words_moved_outside(before, after, {rewritten->before.bbox}, testing::page_height(doc, 114)),
              std::vector<std::string>{});
    EXPECT_TRUE(read_in_one_paragraph(edited, 115, rewritten->text.substr(rewritten->text.find("A."))));
}

// randbild's bitmap fonts turn their text over (a matrix that counts pixels down the
// page, text matrices that turn it back): its title, whose en dash reads, and the
// paragraph whose second row ends in "wo ⟨inhalt⟩ steht.", the brackets a math font's and
// "inhalt" an italic one's, each rewritten with a word of another row changed. The title's footnote
// mark, a math font's star raised over "Rand", keeps its height, the bracketed word its
// place; pdftotext reads every word outside the paragraph where it read it before, to a
// ten-thousandth of a point, no new word over another, and the new words; pdftoppm
// draws the page as before outside the paragraph; qpdf finds the file sound.
TEST_F(ParagraphOutside, RowsOfBitmapFontsThatTurnTheirTextOverKeepTheirPiecesOfOtherFontsInARewrite) {
    const std::string file = "/usr/share/doc/texlive-doc/latex/randbild/randbild.pdf";
    ASSERT_TRUE(std::filesystem::exists(file)) << "texlive documentation missing";
    // A word of pdftotext's and where it starts on the original page.
    struct Placed {
        std::string text;
        double x0 = 0;
    };
    struct Case {
        std::uint64_t page;
        std::string_view start, from, to;
        std::vector<Placed> kept;  // pdftotext's readings of other fonts' pieces in the paragraph
        std::string_view read;     // pdftotext's reading of the new words
    } cases[] = {
        {0, "Das randbild-Package", "Mini-Kurven", "Mini-Kurve", {{"\u2217", 340.56}, {"Rand", 302.64}},
         "Mini-Kurve auf dem"},
        // pdftotext reads the brackets as "h" and "i".
        {1, "Das Bild erh\u00E4lt", "Siehe dazu", "Siehe hierzu",
         {{"h", 436.915}, {"inhalt", 440.755}, {"i", 466.314}, {"steht.", 474.234}}, "Siehe hierzu die"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + ": " + std::string(c.to));
        cos::Document doc = testing::open_bytes(read_file(file));
        const std::optional<Rewritten> rewritten = rewrite_words(doc, c.page, c.start, c.from, c.to);
        ASSERT_TRUE(rewritten);
        const std::string edited = testing::save_to(dir, doc, "turned_over.pdf");
        const int number = static_cast<int>(c.page) + 1;
        EXPECT_EQ(run("qpdf --check '" + edited + "'").status, 0);
        const std::vector<Word> before = poppler_words(file, number), after = poppler_words(edited, number);
        ASSERT_GT(before.size(), 100u);
        const double height = testing::page_height(doc, c.page);
        EXPECT_EQ(words_moved_outside(before, after, {rewritten->before.bbox}, height), std::vector<std::string>{});
        EXPECT_EQ(new_overlaps(before, after), std::vector<std::string>{});
        for (const Placed& word : c.kept) {
            SCOPED_TRACE(word.text);
            const auto near = [&](const std::vector<Word>& words, double x0, double within) {
                return std::ranges::find_if(
                    words, [&](const Word& w) { return w.text == word.text && std::fabs(w.box.x0 - x0) <= within; });
            };
            const auto was = near(before, word.x0, 0.01);
            ASSERT_NE(was, before.end());
            const auto is = near(after, was->box.x0, 0.05);
            ASSERT_NE(is, after.end());
            EXPECT_NEAR(is->box.y0, was->box.y0, 0.05);
            EXPECT_NEAR(is->box.y1, was->box.y1, 0.05);
        }
        const std::string read =
            run("pdftotext -f " + std::to_string(number) + " -l " + std::to_string(number) + " '" + edited + "' -").output;
        EXPECT_NE(read.find(c.read), std::string::npos) << read;
        EXPECT_EQ(testing::differing_outside_boxes(testing::render(dir, file, number), testing::render(dir, edited, number),
                                                   {testing::pixel_box(rewritten->before.bbox, height)}),
                  0);
    }
}

// A word changed in a row above the last of a justified paragraph leaves that last row
// where TeX set it: its spaces stood at the face's natural width, which the writer's own
// measure of the space missed by 0.017 pt a gap on pgfmanual p. 73 (the row's words moved
// up to 0.15 pt right; on p. 277 the last row's "nodes.", after a word in the typewriter
// face, moved 0.06 pt; on p. 1225 the row "over 5 s in total." keeps its thin gap after the
// number, and its gaps stay the page's where the face's space is set wider after they
// were kept). pdftotext reads every word of the page off the changed row where
// it read it before, to a hundredth of a point, and the paragraph on from the new word; qpdf
// finds the file sound.
TEST_F(ParagraphOutside, TheUnchangedLastRowOfAJustifiedParagraphKeepsItsWordsInPlace) {
    struct Case {
        std::uint64_t page;
        std::string_view start, from, to;
    };
    const Case cases[] = {
        {72, "difficult than others.", "it starts a", "it storts a"},
        {276, "A \u27E8chain specification\u27E9 has", "typically consist of", "typically consest of"},
        {1224, "five times, normally", "are accumulating, the", "are accumulatung, the"},
    };
    constexpr double kSamePlace = 0.01;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.to));
        cos::Document doc = testing::open_bytes(read_file(kPgfManual));
        const std::optional<Rewritten> rewritten = rewrite_words(doc, c.page, c.start, c.from, c.to);
        ASSERT_TRUE(rewritten);
        const std::string edited = testing::save_to(dir, doc, "last-row.pdf");
        EXPECT_EQ(run("qpdf --check '" + edited + "'").status, 0);
        const int number = static_cast<int>(c.page) + 1;
        const std::vector<Word> before = poppler_words(kPgfManual, number), after = poppler_words(edited, number);
        const std::string changed(c.from.substr(c.from.find(' ') + 1, c.from.rfind(' ') - c.from.find(' ') - 1));
        const auto word = std::ranges::find_if(before, [&](const Word& w) { return w.text == changed; });
        ASSERT_NE(word, before.end());
        std::vector<std::string> moved;
        for (const Word& w : before) {
            if (std::fabs(w.box.y1 - word->box.y1) < 1) continue;
            const bool kept = std::ranges::any_of(after, [&](const Word& a) {
                return a.text == w.text && std::fabs(a.box.x0 - w.box.x0) <= kSamePlace &&
                       std::fabs(a.box.x1 - w.box.x1) <= kSamePlace && std::fabs(a.box.y0 - w.box.y0) <= kSamePlace;
            });
            if (!kept) moved.push_back(w.text);
        }
        EXPECT_EQ(moved, std::vector<std::string>{});
        EXPECT_TRUE(read_in_one_paragraph(edited, number, rewritten->text.substr(rewritten->text.find(c.to))));
    }
}

// circuitikz's manual hangs punctuation into the margin: its justified rows ending in a
// letter stop at 512.99, those ending in a comma at 514.38 and in a hyphen at 514.66. A
// row of a rewritten paragraph ending in a letter stops where the page's rows of letters
// do, not past them by the overhang of the paragraph's widest row's mark (1.4 and 1.66
// points), and one ending in such a mark still hangs it, as pdftotext reads the page.
TEST_F(ParagraphOutside, ARewrittenRowEndingInALetterStopsAtTheLetterEdgeOfAPageThatHangsPunctuation) {
    constexpr const char* kCircuitikz = "/usr/share/doc/texlive-doc/latex/circuitikz/circuitikzmanual.pdf";
    struct Case {
        std::uint64_t page;
        std::string_view start, from, to;
    };
    const Case cases[] = {
        {9, "TikZ\u2019s own circuit library", "several styles", "some styles"},
        {10, "Also, notice that several", "are inherited by", "are kept by"},
    };
    // A row the rewrite keeps as the page set it may end in a letter TeX hangs a little too
    // (the y of "basically" at 513.36).
    constexpr double kLetterEdge = 512.99, kSame = 0.05, kLetterHang = 0.4;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.to));
        cos::Document doc = testing::open_bytes(read_file(kCircuitikz));
        const std::optional<Rewritten> rewritten = rewrite_words(doc, c.page, c.start, c.from, c.to);
        ASSERT_TRUE(rewritten);
        const std::string edited = testing::save_to(dir, doc, "hung-" + std::to_string(c.page) + ".pdf");
        EXPECT_EQ(run("qpdf --check '" + edited + "'").status, 0);
        const geom::Rect box = rewritten->before.bbox;
        std::vector<testing::Line> rows;
        for (testing::Line& line : testing::poppler_lines(edited, static_cast<int>(c.page) + 1,
                                                          testing::page_height(doc, c.page)))
            if (line.box.y0 > box.y0 - 1 && line.box.y1 < box.y1 + 1 && line.box.x0 < box.x1) rows.push_back(line);
        std::ranges::sort(rows, [](const testing::Line& a, const testing::Line& b) { return a.box.y1 > b.box.y1; });
        ASSERT_GE(rows.size(), 2u);
        std::size_t letters = 0;
        for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
            SCOPED_TRACE(rows[i].text);
            const char end = rows[i].text.back();
            if (std::isalnum(static_cast<unsigned char>(end))) {
                ++letters;
                EXPECT_GT(rows[i].box.x1, kLetterEdge - kSame);
                EXPECT_LT(rows[i].box.x1, kLetterEdge + kLetterHang);
            } else if (end == ',' || end == '-') {
                EXPECT_GT(rows[i].box.x1, kLetterEdge + 1);
            }
        }
        EXPECT_GT(letters, 0u);
    }
}

// TeX's margin kerning hangs some letters a little past the edge its other rows of letters
// stop at, each by its own amount: circuitikz's manual ends its rows of letters at 512.99,
// those ending in a "t" at 513.26 and in a "y" at 513.36 (p. 14's "commit", p. 11's
// "arguably"). A rewritten row ending in such a letter stops where the page's rows ending
// in it stop, as mutool reads the letter's box (the "at" TeX would hang, set at 512.99
// before); one ending in another letter at the letter edge, also in a paragraph whose
// widest row is one of those hung letters (p. 11's row ending "in" was set 0.37 pt past
// it, out to the "y" of "arguably"). qpdf finds the file sound.
TEST_F(ParagraphOutside, ARewrittenRowEndingInALetterTeXHangsStopsWhereThePagesRowsOfThatLetterStop) {
    constexpr const char* kCircuitikz = "/usr/share/doc/texlive-doc/latex/circuitikz/circuitikzmanual.pdf";
    struct End {
        std::string_view row;  // how the row ends, as mutool reads it
        double x1 = 0;         // where the page's rows ending so stop
    };
    struct Case {
        std::uint64_t page;
        std::string_view start, from, to;
        std::vector<End> ends;
    };
    const Case cases[] = {
        {13, "\u2022 Since v0.8.2:", "change the orientation", "change the at orientation",
         {{"change the at", 513.26}, {"the shape of", 512.99}, {"sources can be", 512.99}}},
        {10, "Lastly, voltage styles", "interacts in", "interacts",
         {{"european style), in", 512.99}, {"be arguably", 513.36}, {"more information and", 512.99}}},
    };
    constexpr double kSame = 0.05;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.to));
        cos::Document doc = testing::open_bytes(read_file(kCircuitikz));
        const std::optional<Rewritten> rewritten = rewrite_words(doc, c.page, c.start, c.from, c.to);
        ASSERT_TRUE(rewritten);
        const std::string edited = testing::save_to(dir, doc, "hung-letter-" + std::to_string(c.page) + ".pdf");
        EXPECT_EQ(run("qpdf --check '" + edited + "'").status, 0);
        const geom::Rect box = rewritten->before.bbox;
        const std::vector<testing::Line> lines =
            testing::mupdf_lines(edited, static_cast<int>(c.page) + 1, testing::page_height(doc, c.page));
        for (const End& end : c.ends) {
            SCOPED_TRACE(std::string(end.row));
            const auto row = std::ranges::find_if(lines, [&](const testing::Line& line) {
                return line.baseline > box.y0 && line.baseline < box.y1 && line.text.ends_with(end.row);
            });
            ASSERT_NE(row, lines.end());
            EXPECT_NEAR(row->box.x1, end.x1, kSame);
        }
    }
}

// Letters the page's subset lacks are drawn in a serif face of the system embedded in the
// page, not in an unembedded standard sans face nor in the sans fallback glyphs of other
// scripts: the Z and Q of "Zany Quick" added to xyguide's abstract (its CMR9 has neither),
// and the "\u0159", "\u00E1" and "\u010C" of "Dvo\u0159\u00E1k, \u010Capek" added to btxdoc's (its
// CMR10 subset has neither the letters nor the accents to set over them), the C\u030C starting a
// word under one of the row above. pdffonts lists one added face,
// embedded, as a subset (a tagged name), and of a serif family; the file grows by a few
// kilobytes (the whole face would add over 600); pdftotext reads the new words, its boxes
// of them over no word of the rows around, and pdftoppm draws their every letter.
TEST_F(ParagraphOutside, LettersTheSubsetLacksTakeAnEmbeddedSerifFaceOfTheSystem) {
    ASSERT_TRUE(std::filesystem::exists(kXyguide) && std::filesystem::exists(kBtxdoc)) << "texlive documentation missing";
    struct Case {
        const char* file;
        std::string_view start, from, to, read, letters;
    };
    const Case cases[] = {
        {kXyguide, "XY-pic is a", "a package", "a Zany Quick package", "is a Zany Quick package for", "Zany Quick"},
        {kBtxdoc, "This documentation, for", "designers should", "designers (Dvo\u0159\u00E1k, \u010Capek) should",
         "designers (Dvo\u0159\u00E1k, \u010Capek) should read", "Dvo\u0159\u00E1k, \u010Capek"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        cos::Document doc = testing::open_bytes(read_file(c.file));
        ASSERT_TRUE(rewrite_words(doc, 0, c.start, c.from, c.to));
        const std::string edited = testing::save_to(dir, doc, "letters.pdf");
        EXPECT_EQ(run("qpdf --check '" + edited + "'").status, 0);
        const std::string before = run(std::string("pdffonts -f 1 -l 1 '") + c.file + "'").output;
        std::vector<std::string> added;
        std::istringstream listed(run("pdffonts -f 1 -l 1 '" + edited + "'").output);
        for (std::string line; std::getline(listed, line);)
            if (line.find(" yes ") != std::string::npos || line.find(" no ") != std::string::npos)
                if (before.find(line.substr(0, line.find(' '))) == std::string::npos) added.push_back(line);
        ASSERT_EQ(added.size(), 1u) << run("pdffonts -f 1 -l 1 '" + edited + "'").output;
        EXPECT_NE(added[0].find("Serif"), std::string::npos) << added[0];
        std::istringstream columns(added[0]);
        std::vector<std::string> fields{std::istream_iterator<std::string>(columns), std::istream_iterator<std::string>()};
        ASSERT_GE(fields.size(), 5u);
        EXPECT_EQ(fields[fields.size() - 5], "yes") << added[0];  // name, type..., emb, sub, uni, object, generation
        EXPECT_EQ(fields[fields.size() - 4], "yes") << added[0];
        EXPECT_TRUE(has_subset_tag(fields[0])) << added[0];
        EXPECT_LT(std::filesystem::file_size(edited), std::filesystem::file_size(c.file) + 24 * 1024);
        EXPECT_NE(squeezed(run("pdftotext -f 1 -l 1 '" + edited + "' -").output).find(c.read), std::string::npos);
        EXPECT_EQ(new_overlaps(poppler_words(c.file, 1), poppler_words(edited, 1)), std::vector<std::string>{});
        EXPECT_EQ(testing::undrawn_letters(dir, edited, 1, std::string(c.letters)), std::vector<std::string>{});
    }
}

// rotating's footnote is set in a CMR8 subset that holds "fi" only as its ligature
// glyph, no "f" of its own. A rewrite that keeps "file" or types "first" draws them with
// that glyph: pdffonts lists the page's fonts as before, mutool reads every letter of
// both words in CMR8 and pdftoppm draws them, and the row's words stand a space apart
// (the ligature measured as the glyph it is), "file" as wide as TeX set it.
TEST_F(ParagraphOutside, LettersTheSubsetHoldsOnlyInALigatureAreDrawnWithIt) {
    const char* rotating = "/usr/share/doc/texlive-doc/latex/graphics/rotating.pdf";
    ASSERT_TRUE(std::filesystem::exists(rotating)) << "texlive documentation missing";
    struct Case {
        std::string_view from, to, read;
    };
    const Case cases[] = {
        {"version", "release", "This file has release number"},
        {"last", "first", "v2.16d, first revised"},
    };
    const std::vector<Word> original = poppler_words(rotating, 1);
    const auto file_in = [](const std::vector<Word>& words) {
        return std::ranges::find_if(words, [](const Word& w) { return w.text == "file" && w.box.y0 > 700; });
    };
    ASSERT_NE(file_in(original), original.end());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.to));
        cos::Document doc = testing::open_bytes(read_file(rotating));
        ASSERT_TRUE(rewrite_words(doc, 0, "\u2217This file has", c.from, c.to));
        const std::string edited = testing::save_to(dir, doc, "ligature.pdf");
        const testing::Run check = run("qpdf --check '" + edited + "'");
        EXPECT_EQ(check.status, 0) << check.output;
        EXPECT_EQ(testing::font_lines(edited, 1), testing::font_lines(rotating, 1));
        EXPECT_NE(squeezed(run("pdftotext -f 1 -l 1 '" + edited + "' -").output).find(c.read), std::string::npos);
        for (const std::string_view text : {std::string_view("This file has"), c.read}) {
            const std::vector<testing::PlacedLetter> letters = testing::letters_of_text(testing::mupdf_letters(edited, 1), text);
            ASSERT_EQ(letters.size(), text.size() - std::ranges::count(text, ' ')) << text << ": mutool does not read it";
            for (const testing::PlacedLetter& letter : letters) EXPECT_EQ(letter.font, "CMR8") << text << " " << letter.letter;
            EXPECT_EQ(testing::undrawn_letters(dir, edited, 1, text), std::vector<std::string>{}) << text;
        }
        const std::vector<Word> words = poppler_words(edited, 1);
        const auto file = file_in(words);
        ASSERT_NE(file, words.end());
        EXPECT_NEAR(file->box.x1 - file->box.x0, file_in(original)->box.x1 - file_in(original)->box.x0, 0.2);
        std::vector<Word> row;
        std::ranges::copy_if(words, std::back_inserter(row), [&](const Word& w) { return std::fabs(w.box.y1 - file->box.y1) < 1; });
        std::ranges::sort(row, {}, [](const Word& w) { return w.box.x0; });
        ASSERT_GE(row.size(), 8u);
        for (std::size_t i = 1; i < row.size(); ++i)
            EXPECT_GT(row[i].box.x0 - row[i - 1].box.x1, 2.0) << row[i - 1].text << " " << row[i].text;
    }
}

// Ghostscript's copy of a page of the pgfmanual keeps its faces but reads each ligature
// glyph as two CJK characters (its ToUnicode gives "\u6600\u6900" for fi), which the
// faces draw only with that glyph. A rewrite of another word of such a paragraph writes
// them with their glyph again: pdffonts lists the page's fonts as before (no CJK face
// brought in to draw them), pdftotext reads the new words, and each word with a ligature
// whole on its row and as wide as its ligature draws it; qpdf finds the file sound.
TEST_F(ParagraphOutside, LigaturesACopyReadsAsOtherCharactersAreWrittenWithTheirGlyphsAgain) {
    const std::string pgfmanual = "/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf";
    ASSERT_TRUE(std::filesystem::exists(pgfmanual)) << "texlive documentation missing";
    const std::string copy = dir.file("gs-copy.pdf");
    const testing::Run gs = run("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -dFirstPage=117 -dLastPage=117 -o '" +
                                copy + "' '" + pgfmanual + "'");
    ASSERT_EQ(gs.status, 0) << gs.output;
    struct Case {
        std::string_view start, from, to, read;
        std::string_view kept;  // a word of the paragraph drawn with a ligature
    };
    const Case cases[] = {
        {"The Free Software Foundation", "versions will be", "versions shall be", "versions shall be similar",
         "di\u6600\u6600er"},
        {"Each version of the License", "version number", "release number", "distinguishing release number",
         "speci\u6600\u6900es"},
    };
    const std::vector<Word> original = poppler_words(copy, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.to));
        cos::Document doc = testing::open_bytes(read_file(copy));
        ASSERT_TRUE(rewrite_words(doc, 0, c.start, c.from, c.to));
        const std::string edited = testing::save_to(dir, doc, "ligature-read-apart.pdf");
        const testing::Run check = run("qpdf --check '" + edited + "'");
        EXPECT_EQ(check.status, 0) << check.output;
        EXPECT_EQ(testing::font_lines(edited, 1), testing::font_lines(copy, 1));
        EXPECT_NE(squeezed(run("pdftotext -f 1 -l 1 '" + edited + "' -").output).find(c.read), std::string::npos);
        const auto kept_in = [&](const std::vector<Word>& words) {
            return std::ranges::find_if(words, [&](const Word& w) { return w.text == c.kept; });
        };
        const std::vector<Word> words = poppler_words(edited, 1);
        ASSERT_NE(kept_in(original), original.end());
        ASSERT_NE(kept_in(words), words.end()) << "pdftotext does not read " << c.kept << " whole";
        const auto width = [](const Word& w) { return w.box.x1 - w.box.x0; };
        // Two CJK glyphs in their place would draw it wider by about two sizes; a kern of
        // TeX's inside a word of a row set again may be measured anew.
        EXPECT_NEAR(width(*kept_in(words)), width(*kept_in(original)), 0.5) << "not drawn with its ligature";
        EXPECT_NEAR(kept_in(words)->box.y0, kept_in(original)->box.y0, 0.05) << "moved off its row";
    }
}

// A copy pdftocairo writes of usrguide gives every font's descriptor the bottom and top
// of the box of all its glyphs as its descent and ascent (CMSY10's -960 where TeX's page
// says -194), so its rows read 12.9 pt tall at 11.96 pt spacing and the white between two
// items parted by TeX's space between paragraphs shrinks from 7.3 pt to 3.4: p. 3's "O"
// and "D" items, p. 8's three numbered results, read as one paragraph each before. The
// copy reads as the original page does, the same paragraphs with the same texts, each
// item its own, and pdftotext reads each item's words in the copy.
TEST_F(ParagraphOutside, ACopyWhoseFontsGiveTheirWholeBoxAsTheirHeightReadsAsTheOriginal) {
    const std::string usrguide = "/usr/share/doc/texlive-doc/latex/base/usrguide.pdf";
    ASSERT_TRUE(std::filesystem::exists(usrguide)) << "texlive documentation missing";
    struct Case {
        int page;
        std::string_view item, next;  // the first words of an item and of the item under it
    };
    const Case cases[] = {
        {3, "O Given as O{", "D Given as D"},
        {8, "3: Blanks in or empty argument!", "4: Real content in argument!"},
        {8, "4: Real content in argument!", "5: No optional argument!"},
    };
    for (const Case& c : cases) {
        const std::string page = std::to_string(c.page);
        SCOPED_TRACE("p. " + page + " " + std::string(c.item));
        const std::string copy = dir.file("cairo-" + page + ".pdf");
        const testing::Run made =
            run("pdftocairo -pdf -f " + page + " -l " + page + " '" + usrguide + "' '" + copy + "'");
        ASSERT_EQ(made.status, 0) << made.output;
        const cos::Document original = testing::open_bytes(read_file(usrguide));
        const cos::Document copied = testing::open_bytes(read_file(copy));
        const auto texts = [](const std::vector<Paragraph>& paragraphs) {
            std::vector<std::string> out;
            for (const Paragraph& p : paragraphs) out.push_back(p.text);
            return out;
        };
        const std::vector<std::string> read = texts(paragraphs_of(copied, 0));
        EXPECT_EQ(read, texts(paragraphs_of(original, static_cast<std::uint64_t>(c.page - 1))));
        const auto item = std::ranges::find_if(read, [&](const std::string& t) { return t.starts_with(c.item); });
        ASSERT_NE(item, read.end());
        EXPECT_EQ(item->find(c.next), std::string::npos) << *item;
        EXPECT_TRUE(std::ranges::any_of(read, [&](const std::string& t) { return t.starts_with(c.next); }));
        const std::string text = squeezed(run("pdftotext '" + copy + "' -").output);
        EXPECT_NE(text.find(c.item), std::string::npos) << text;
        EXPECT_NE(text.find(c.next), std::string::npos) << text;
    }
}

// usrguide p. 3's "O" item draws its "⟨" and "⟩" in CMSY10 beside the SFRM1000 words,
// and a "⟨" typed where the paragraph had none falls in a run of another face. It is
// drawn with the paragraph's own CMSY10 glyph, not asked of a fallback face (BIZ
// UDPGothic has none, and the rewrite was refused), in the original page and in the
// copy pdftocairo writes of it, whose subset holds the glyph under a code of its own:
// pdffonts lists the page's fonts as before, pdftotext reads the new words, mutool reads
// the brackets in CMSY10 and pdftoppm draws them; qpdf finds the file sound.
TEST_F(ParagraphOutside, ASymbolTypedWhereTheParagraphHadNoneIsDrawnWithTheParagraphsOwnGlyph) {
    const std::string usrguide = "/usr/share/doc/texlive-doc/latex/base/usrguide.pdf";
    ASSERT_TRUE(std::filesystem::exists(usrguide)) << "texlive documentation missing";
    const std::string copy = dir.file("cairo-3.pdf");
    const testing::Run made = run("pdftocairo -pdf -f 3 -l 3 '" + usrguide + "' '" + copy + "'");
    ASSERT_EQ(made.status, 0) << made.output;
    struct Case {
        std::string file;
        int page;
        std::string_view from, to, read;
    };
    const Case cases[] = {
        {usrguide, 3, "is like o,", "is like \u27E8o\u27E9,", "is like \u27E8o\u27E9, but returns"},
        {copy, 1, "is like o,", "is like \u27E8o\u27E9,", "is like \u27E8o\u27E9, but returns"},
        {copy, 1, "if no value", "if no \u27E8value\u27E9", "if no \u27E8value\u27E9 is given"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + std::string(c.to));
        cos::Document doc = testing::open_bytes(read_file(c.file));
        ASSERT_TRUE(rewrite_words(doc, static_cast<std::uint64_t>(c.page - 1), "O Given as O{", c.from, c.to));
        const std::string edited = testing::save_to(dir, doc, "symbol-typed.pdf");
        const testing::Run check = run("qpdf --check '" + edited + "'");
        EXPECT_EQ(check.status, 0) << check.output;
        EXPECT_EQ(testing::font_lines(edited, c.page), testing::font_lines(c.file, c.page));
        const std::string page = std::to_string(c.page);
        EXPECT_NE(squeezed(run("pdftotext -f " + page + " -l " + page + " '" + edited + "' -").output).find(c.read),
                  std::string::npos);
        const std::string brackets(c.to.substr(c.to.find("\u27E8")));
        const std::vector<testing::PlacedLetter> letters =
            testing::letters_of_text(testing::mupdf_letters(edited, c.page), brackets);
        ASSERT_FALSE(letters.empty()) << "mutool does not read " << brackets;
        EXPECT_EQ(letters.front().font, "CMSY10");
        EXPECT_EQ(testing::undrawn_letters(dir, edited, c.page, brackets), std::vector<std::string>{});
    }
}

// listings p. 26 thanks "Bjørn Ådlandsvik" in CMSS8, which has no Å: TeX draws its ring
// by a show of its own, raised 1.335 pt over the A the next show draws from the same
// place. The paragraph reads "Ådlandsvik" as pdftotext does, and a rewrite of another word
// of it, or of that word, keeps the ring over its capital: pdftotext reads the word with
// its Å where it stood, mutool puts the ring over the A's start as high over its
// baseline as the page did, pdftoppm draws them, and qpdf finds the file sound.
TEST_F(ParagraphOutside, ARingTeXDrawsOverACapitalByAShowOfItsOwnReadsWithItAndStaysOverItInARewrite) {
    const std::string listings = "/usr/share/doc/texlive-doc/latex/listings/listings.pdf";
    ASSERT_TRUE(std::filesystem::exists(listings)) << "texlive documentation missing";
    constexpr int kPage = 26;
    const std::string ring = "\u02DA";
    // The ring and the A mutool reads on the page: how far the ring starts from the A and
    // stands above the A's baseline.
    const auto ring_over_a = [&](const std::string& pdf) -> std::optional<std::pair<double, double>> {
        const std::vector<testing::PlacedLetter> letters =
            testing::letters_of_text(testing::mupdf_letters(pdf, kPage), ring + "Adlandsvik");
        if (letters.size() < 2) return std::nullopt;
        return std::pair{letters[0].x0 - letters[1].x0, letters[1].y1 - letters[0].y1};
    };
    // pdftotext gives the A and a combining ring; composed, the Å.
    const auto word_at = [](const std::vector<Word>& words, std::string_view text) {
        return std::ranges::find_if(words, [&](const Word& w) { return composed(w.text) == text; });
    };
    const std::vector<Word> original = poppler_words(listings, kPage);
    const auto original_word = word_at(original, "\u00C5dlandsvik,");
    ASSERT_NE(original_word, original.end()) << "pdftotext does not read \u00C5dlandsvik,";
    const auto original_ring = ring_over_a(listings);
    ASSERT_TRUE(original_ring) << "mutool reads no ring over the A";
    EXPECT_GT(original_ring->second, 1);

    struct Case {
        std::string_view from, to, word;
    };
    const Case cases[] = {
        {"Omair-Inam", "Omair-Imam", "\u00C5dlandsvik,"},
        {"\u00C5dlandsvik,", "\u00C5dlandsviks,", "\u00C5dlandsviks,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.to));
        cos::Document doc = testing::open_bytes(read_file(listings));
        ASSERT_EQ(paragraph_holding(doc, kPage - 1, "Bj\u00F8rn \u00C5dlandsvik, Omair-Inam").second,
                  "Nasser M. Abbasi, ");
        ASSERT_TRUE(rewrite_words(doc, kPage - 1, "Nasser M. Abbasi", c.from, c.to));
        const std::string edited = testing::save_to(dir, doc, "ring.pdf");
        const testing::Run check = run("qpdf --check '" + edited + "'");
        EXPECT_EQ(check.status, 0) << check.output;
        const std::vector<Word> words = poppler_words(edited, kPage);
        const auto word = word_at(words, c.word);
        ASSERT_NE(word, words.end()) << "pdftotext does not read " << c.word;
        EXPECT_NEAR(word->box.x0, original_word->box.x0, 0.2);
        EXPECT_NEAR(word->box.y1, original_word->box.y1, 0.01);
        const auto drawn_ring = ring_over_a(edited);
        ASSERT_TRUE(drawn_ring) << "mutool reads no ring over the A";
        EXPECT_NEAR(drawn_ring->first, original_ring->first, 0.05);
        EXPECT_NEAR(drawn_ring->second, original_ring->second, 0.05);
        std::string drawn = std::string(c.word);
        drawn.replace(0, std::string_view("\u00C5").size(), ring + "A");
        EXPECT_EQ(testing::undrawn_letters(dir, edited, kPage, drawn), std::vector<std::string>{});
    }
}

// The glyphs mutool draws of a page by name ("mapsto", "arrowright"), each with where it
// starts along its baseline.
std::vector<std::pair<std::string, double>> named_glyphs(const std::string& pdf, int page,
                                                         std::initializer_list<std::string_view> names) {
    const std::string trace = run("mutool trace '" + pdf + "' " + std::to_string(page)).output;
    std::vector<std::pair<std::string, double>> out;
    for (std::size_t at = trace.find("<g "); at != std::string::npos; at = trace.find("<g ", at + 1)) {
        const std::string_view tag(trace.data() + at, trace.find('>', at) - at);
        const std::string name = testing::text_attribute(tag, "glyph");
        if (std::ranges::find(names, name) != names.end())
            out.emplace_back(name, std::stod(testing::text_attribute(tag, "x")));
    }
    return out;
}

// The grey pixels pdftoppm draws at `dpi` in a crop of a page (x, y, width and height in
// its pixels, from the page's top left), one byte a pixel, row after row.
struct GreyCrop {
    int columns = 0, rows = 0;
    std::string pixels;
};
GreyCrop grey_crop(const TempDir& dir, const std::string& pdf, int page, int dpi, int x, int y, int w, int h) {
    const std::string out = dir.file("crop");
    run("pdftoppm -gray -r " + std::to_string(dpi) + " -f " + std::to_string(page) + " -l " + std::to_string(page) +
        " -x " + std::to_string(x) + " -y " + std::to_string(y) + " -W " + std::to_string(w) + " -H " +
        std::to_string(h) + " -singlefile '" + pdf + "' '" + out + "'");
    const std::string data = read_file(out + ".pgm");
    std::filesystem::remove(out + ".pgm");
    std::istringstream in(data);
    std::string magic;
    int maxval = 0;
    GreyCrop crop;
    in >> magic >> crop.columns >> crop.rows >> maxval;
    in.get();
    if (!in) return {};
    crop.pixels = data.substr(static_cast<std::size_t>(in.tellg()));
    return crop;
}

// How many rows of pixels pdftoppm inks (at 600 dpi) in the left fifth of a box of the
// page, where TeX's "↦" bar stands over the start of its arrow's shaft.
int inked_rows_at_start(const TempDir& dir, const std::string& pdf, int page, const geom::Rect& box) {
    constexpr double kPixel = 72.0 / 600;
    const int x = static_cast<int>(box.x0 / kPixel), w = std::max(1, static_cast<int>(0.2 * box.width() / kPixel));
    const int y = static_cast<int>(box.y0 / kPixel), h = static_cast<int>(box.height() / kPixel);
    const GreyCrop crop = grey_crop(dir, pdf, page, 600, x, y, w, h);
    const int columns = crop.columns, rows = crop.rows;
    const std::string& pixels = crop.pixels;
    if (columns <= 0 || pixels.size() < static_cast<std::size_t>(columns) * rows) return 0;
    int inked = 0;
    for (int row = 0; row < rows; ++row)
        for (int c = 0; c < columns; ++c)
            if (static_cast<unsigned char>(pixels[static_cast<std::size_t>(row) * columns + c]) < 128) {
                ++inked;
                break;
            }
    return inked;
}

// TeX sets "↦" as the symbol font's bar of no width ("mapsto") with the arrow drawn over it
// from the same place; pdftotext reads the bar's code as a letter ("7→"), mutool gives it no
// character. The paragraphs read one "↦" (and can be rewritten: the bar alone read as
// nothing made them not editable), and a rewrite draws the bar and the arrow again, one
// over the other: where the row is kept, at the page's place; where it is set again, at
// the new one. pdftotext reads "7→" there, pdftoppm inks the bar, qpdf finds the file sound.
TEST_F(ParagraphOutside, TeXsBarUnderAnArrowReadsAsOneMapstoAndARewriteDrawsBoth) {
    const std::string doc = "/usr/share/doc/texlive-doc/latex/";
    struct Reading {
        std::string file;
        int page;
        std::string words;
    };
    const Reading readings[] = {
        {doc + "ms/count1to.pdf", 2, "with \\count4 \u21A6 section = 2 plus"},
        {doc + "pict2e/pict2e.pdf", 5, "direction ((0, 0) \u21A6 (0, 1)), the"},
        {doc + "pict2e/pict2e.pdf", 6, "direction ((0, 0) \u21A6 (0, 1)), the"},
        {doc + "xcolor/xcolor.pdf", 24, "foo \u21A6 (c, m, y, k) \u21A6 (\u00B5c"},
    };
    for (const Reading& r : readings) {
        SCOPED_TRACE(r.file + " " + std::to_string(r.page));
        ASSERT_TRUE(std::filesystem::exists(r.file)) << "texlive documentation missing";
        const cos::Document d = testing::open_bytes(read_file(r.file));
        const std::uint64_t index = paragraph_holding(d, r.page - 1, r.words).first;
        const std::vector<Paragraph> paragraphs = paragraphs_of(d, r.page - 1);
        ASSERT_LT(index, paragraphs.size());
        EXPECT_TRUE(paragraphs[index].editable) << paragraphs[index].text;
    }

    const std::string pict2e = doc + "pict2e/pict2e.pdf";
    constexpr int kPage = 5;
    const auto mapsto_at = [](const std::vector<Word>& words) {
        return std::ranges::find(words, std::string("7\u2192"), &Word::text);
    };
    const std::vector<Word> original = poppler_words(pict2e, kPage);
    const auto original_word = mapsto_at(original);
    ASSERT_NE(original_word, original.end()) << "pdftotext reads no 7\u2192";
    const int original_bar = inked_rows_at_start(dir, pict2e, kPage, original_word->box);
    EXPECT_GT(original_bar, 20);
    struct Case {
        std::string_view from, to;
        bool row_kept;
    };
    const Case cases[] = {
        {"now treats", "still treats", true},
        {"vertical line", "vertical stroke", false},
        {"Furthermore,", "Moreover,", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.to));
        cos::Document d = testing::open_bytes(read_file(pict2e));
        ASSERT_TRUE(rewrite_words(d, kPage - 1, "Furthermore, unlike", c.from, c.to));
        const std::string edited = testing::save_to(dir, d, "mapsto.pdf");
        const testing::Run check = run("qpdf --check '" + edited + "'");
        EXPECT_EQ(check.status, 0) << check.output;
        const std::vector<std::pair<std::string, double>> glyphs =
            named_glyphs(edited, kPage, {"mapsto", "arrowright"});
        ASSERT_EQ(glyphs.size(), 2u);
        EXPECT_EQ(glyphs[0].first, "mapsto");
        EXPECT_EQ(glyphs[1].first, "arrowright");
        EXPECT_NEAR(glyphs[0].second, glyphs[1].second, 1e-3);
        const std::vector<Word> words = poppler_words(edited, kPage);
        const auto word = mapsto_at(words);
        ASSERT_NE(word, words.end()) << "pdftotext reads no 7\u2192";
        EXPECT_NEAR(word->box.x0, glyphs[0].second, 0.01);
        EXPECT_NEAR(word->box.y1, original_word->box.y1, 0.01);
        if (c.row_kept) {
            EXPECT_NEAR(word->box.x0, original_word->box.x0, 0.01);
        }
        const int bar = inked_rows_at_start(dir, edited, kPage, word->box);
        EXPECT_GE(bar, original_bar - 2);
        EXPECT_LE(bar, original_bar + 2);
    }
}

// amsldoc p. 19 sets \hat{\hat{A}}: TeX draws each circumflex by a show of its own in the
// roman face (CMR10) over the math italic A (CMMI10), the lower one 2.629 pt right of the
// A's start and 2.518 pt up, the upper one 2.629 pt over that. pdftotext composes the lower
// one with the A ("Â") and reads the upper one alone; the paragraphs read so too. CMMI10
// has no circumflex: a rewrite of the row that keeps the letter draws the accent again in
// CMR10 where the page drew it from the A, and an Â typed beside it takes the accent so.
// pdftotext reads the row, mutool finds each A in CMMI10 with its circumflex in CMR10 at
// the page's offset and the upper one where it was, pdftoppm draws them, qpdf finds the
// file sound.
TEST_F(ParagraphOutside, AnAccentTeXDrawsInAnotherFontOverALetterReadsWithItAndIsDrawnAgainInItsFont) {
    const std::string amsldoc = "/usr/share/doc/texlive-doc/latex/amsmath/amsldoc.pdf";
    ASSERT_TRUE(std::filesystem::exists(amsldoc)) << "texlive documentation missing";
    constexpr int kPage = 19;
    const std::string hat = "\u02C6", row = "\u00C2 (\\hat{\\hat{A}}).";
    // mutool's A's in CMMI10 on the row (its letters' bottom 180 pt down) and circumflexes
    // in CMR10 near them.
    struct Letters {
        std::vector<testing::PlacedLetter> letters, hats;
    };
    const auto letters_and_hats = [&](const std::string& pdf) {
        Letters out;
        for (const testing::PlacedLetter& l : testing::mupdf_letters(pdf, kPage)) {
            if (l.x0 < 185 || l.x0 > 215 || l.y1 < 170 || l.y1 > 181) continue;
            if (l.letter == "A" && l.font == "CMMI10") out.letters.push_back(l);
            if (l.letter == hat) out.hats.push_back(l);
        }
        return out;
    };
    {
        const cos::Document doc = testing::open_bytes(read_file(amsldoc));
        const std::vector<Paragraph> paragraphs = paragraphs_of(doc, kPage - 1);
        EXPECT_TRUE(std::ranges::any_of(paragraphs, [&](const Paragraph& p) { return p.text == hat; }));
        EXPECT_TRUE(std::ranges::any_of(paragraphs, [&](const Paragraph& p) { return p.text == row; }));
    }
    const Letters original = letters_and_hats(amsldoc);
    ASSERT_EQ(original.letters.size(), 1u);
    ASSERT_EQ(original.hats.size(), 2u);
    // The lower circumflex, the one lower down the page.
    const testing::PlacedLetter& lower = original.hats[0].y1 > original.hats[1].y1 ? original.hats[0] : original.hats[1];
    const testing::PlacedLetter& upper = &lower == &original.hats[0] ? original.hats[1] : original.hats[0];
    const double along = lower.x0 - original.letters[0].x0, up = original.letters[0].y1 - lower.y1;
    EXPECT_NEAR(along, 2.629, 0.01);
    EXPECT_NEAR(up, 2.518, 0.01);

    struct Case {
        std::string_view from, to, read;
        std::size_t accented;
    };
    const Case cases[] = {
        {"\\hat{\\hat{A}}", "\\hat{\\hat{B}}", "\u00C2 (\\hat{\\hat{B}}).", 1},
        {"\u00C2 (", "\u00C2\u00C2 (", "\u00C2\u00C2 (\\hat{\\hat{A}}).", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.to));
        cos::Document doc = testing::open_bytes(read_file(amsldoc));
        ASSERT_TRUE(rewrite_words(doc, kPage - 1, row, c.from, c.to));
        const std::string edited = testing::save_to(dir, doc, "math_accent.pdf");
        const testing::Run check = run("qpdf --check '" + edited + "'");
        EXPECT_EQ(check.status, 0) << check.output;
        const std::string read = composed(squeezed(run("pdftotext -f 19 -l 19 '" + edited + "' -").output));
        EXPECT_NE(read.find(std::string(c.read)), std::string::npos) << read.substr(read.find("accent:"), 80);
        const Letters after = letters_and_hats(edited);
        ASSERT_EQ(after.letters.size(), c.accented);
        ASSERT_EQ(after.hats.size(), c.accented + 1);
        EXPECT_NEAR(after.letters[0].x0, original.letters[0].x0, 0.05);
        for (const testing::PlacedLetter& letter : after.letters) {
            SCOPED_TRACE(letter.x0);
            const auto over = std::ranges::find_if(after.hats, [&](const testing::PlacedLetter& h) {
                return h.font == "CMR10" && std::fabs(h.x0 - letter.x0 - along) < 0.05 &&
                       std::fabs(letter.y1 - h.y1 - up) < 0.05;
            });
            EXPECT_NE(over, after.hats.end()) << "no circumflex in CMR10 where the page drew it over the A";
        }
        EXPECT_TRUE(std::ranges::any_of(after.hats, [&](const testing::PlacedLetter& h) {
            return h.font == upper.font && std::fabs(h.x0 - upper.x0) < 0.01 && std::fabs(h.y1 - upper.y1) < 0.01;
        })) << "the upper circumflex moved";
        std::string drawn;
        for (std::size_t i = 0; i < c.accented; ++i) drawn += hat + "A";
        EXPECT_EQ(testing::undrawn_letters(dir, edited, kPage, drawn + "(\\hat"), std::vector<std::string>{});
    }
}

// amsldoc p. 19 sets math in CMMI10, whose subset has no circumflex: TeX draws \hat from
// CMR10 over the letter. A typed accented letter the page draws no accent over yet ("Ê"
// in the row of "Â", "Ĉ" in the boxed formula) takes its accent from that font too, raised
// as the page raises it over a capital, over the letter's top; a replaced line draws an
// accent the page recorded where the page drew it. No system face comes in.
TEST_F(ParagraphOutside, ATypedAccentedLetterItsFontLacksTakesTheAccentFromAnotherFontOfThePage) {
    const std::string amsldoc = "/usr/share/doc/texlive-doc/latex/amsmath/amsldoc.pdf";
    ASSERT_TRUE(std::filesystem::exists(amsldoc)) << "texlive documentation missing";
    constexpr int kPage = 19;
    const std::string hat = "\u02C6";
    enum class Edit { Rewrite, Replace };
    struct Case {
        Edit edit;
        std::string_view start, from, to, read, letter;
        std::optional<double> along;  // the page's own, where it drew this accent so
    };
    const Case cases[] = {
        {Edit::Rewrite, "\u00C2 (", "\u00C2 (", "\u00CA (", "\u00CA (\\hat{\\hat{A}}).", "E", std::nullopt},
        {Edit::Rewrite, "\u03B7 \u2264 C(", "C(", "\u0108(", "\u03B7 \u2264 \u0108(\u03B4(\u03B7)", "C", std::nullopt},
        {Edit::Replace, "\u00C2", "\u00C2", "\u00C2", "\u00C2 (\\hat{\\hat{A}}).", "A", 2.629},
        {Edit::Replace, "\u00C2", "\u00C2", "\u00CA", "\u00CA (\\hat{\\hat{A}}).", "E", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.to));
        cos::Document doc = testing::open_bytes(read_file(amsldoc));
        if (c.edit == Edit::Rewrite) {
            ASSERT_TRUE(rewrite_words(doc, kPage - 1, c.start, c.from, c.to));
        } else {
            const auto runs = read_text_runs(doc, kPage - 1);
            ASSERT_TRUE(runs);
            const auto line = std::ranges::find(*runs, c.start, &TextRun::text);
            ASSERT_NE(line, runs->end());
            const auto replaced =
                replace_run_text(doc, kPage - 1, static_cast<std::uint64_t>(line - runs->begin()), c.to);
            ASSERT_TRUE(replaced) << replaced.error().message();
            EXPECT_FALSE(*replaced) << "written in " << **replaced;
        }
        const std::string edited = testing::save_to(dir, doc, "typed_math_accent.pdf");
        const testing::Run check = run("qpdf --check '" + edited + "'");
        EXPECT_EQ(check.status, 0) << check.output;
        const std::string read = composed(squeezed(run("pdftotext -f 19 -l 19 '" + edited + "' -").output));
        EXPECT_NE(read.find(std::string(c.read)), std::string::npos) << read;
        // mutool's letter in CMMI10 and the circumflex in CMR10 over it (the doubled
        // accent's upper one stands higher).
        const std::vector<testing::PlacedLetter> letters = testing::mupdf_letters(edited, kPage);
        std::vector<std::pair<testing::PlacedLetter, testing::PlacedLetter>> accented;
        for (const testing::PlacedLetter& l : letters) {
            if (l.letter != c.letter || l.font != "CMMI10") continue;
            for (const testing::PlacedLetter& h : letters)
                if (h.letter == hat && l.y1 - h.y1 > 0 && l.y1 - h.y1 < 4 && std::fabs(h.x0 - l.x0) < 4)
                    accented.emplace_back(l, h);
        }
        if (accented.size() != 1) {
            ADD_FAILURE() << accented.size() << " circumflexes over the " << c.letter << " in CMMI10";
            continue;
        }
        const auto& [letter, accent] = accented.front();
        EXPECT_EQ(accent.font, "CMR10");
        EXPECT_NEAR(letter.y1 - accent.y1, 2.518, 0.02);
        if (c.along) {
            EXPECT_NEAR(accent.x0 - letter.x0, *c.along, 0.01);
        } else {
            // Over the letter's top, which leans right of its foot.
            const double off_centre = (accent.x0 + accent.x1 - letter.x0 - letter.x1) / 2;
            EXPECT_GT(off_centre, 0);
            EXPECT_LT(off_centre, 1.5);
        }
        EXPECT_EQ(testing::undrawn_letters(dir, edited, kPage, hat + std::string(c.letter)), std::vector<std::string>{});
    }
}

// testmath p. 3's formula (7) ends "(b_{ii} - \\lambda_i)\\hat y_i \\hat y": TeX draws the
// closing parenthesis and the first circumflex in one string of CMR10, the y in CMMI10
// after it. The paragraph reads the circumflex over that y, as pdftotext does, and a
// rewrite draws it there again and keeps the parenthesis.
TEST_F(ParagraphOutside, AnAccentEndingAShowOfOtherLettersReadsOverTheLetterAfterIt) {
    const std::string testmath = "/usr/share/doc/texlive-doc/latex/amsmath/testmath.pdf";
    ASSERT_TRUE(std::filesystem::exists(testmath)) << "texlive documentation missing";
    constexpr int kPage = 3;
    const std::string hat = "\u02C6", tail = "\u03BBi)\u0177i\u0177";
    {
        const cos::Document doc = testing::open_bytes(read_file(testmath));
        EXPECT_TRUE(std::ranges::any_of(paragraphs_of(doc, kPage - 1),
                                        [&](const Paragraph& p) { return p.text.ends_with("(bii \u2212 " + tail); }));
    }
    // mutool's circumflexes in CMR10 on the row, each with the y in CMMI10 it stands over.
    const auto hats_over_y = [&](const std::string& pdf) {
        std::vector<std::pair<testing::PlacedLetter, testing::PlacedLetter>> out;
        const std::vector<testing::PlacedLetter> letters = testing::mupdf_letters(pdf, kPage);
        for (const testing::PlacedLetter& y : letters) {
            if (y.letter != "y" || y.font != "CMMI10" || y.x0 < 360 || y.x0 > 400 || y.y1 < 160 || y.y1 > 175) continue;
            for (const testing::PlacedLetter& h : letters)
                if (h.letter == hat && h.font == "CMR10" && std::fabs(h.x0 - y.x0 - 0.688) < 0.01 &&
                    std::fabs(h.y1 - y.y1) < 0.01)
                    out.emplace_back(y, h);
        }
        return out;
    };
    ASSERT_EQ(hats_over_y(testmath).size(), 2u);
    struct Case {
        std::string_view from, to, read;
    };
    const Case cases[] = {
        {"", "", "(bii \u2212 \u03BBi )\u0177i \u0177"},
        {"(bii", "(aii", "(aii \u2212 \u03BBi )\u0177i \u0177"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.to));
        cos::Document doc = testing::open_bytes(read_file(testmath));
        ASSERT_TRUE(rewrite_words(doc, kPage - 1, "b(\u03BB)ij \u0177j + (", c.from, c.to));
        const std::string edited = testing::save_to(dir, doc, "accent_in_show.pdf");
        const testing::Run check = run("qpdf --check '" + edited + "'");
        EXPECT_EQ(check.status, 0) << check.output;
        const std::string read = composed(run("pdftotext -f 3 -l 3 '" + edited + "' -").output);
        EXPECT_NE(read.find(std::string(c.read)), std::string::npos) << read.substr(0, 400);
        EXPECT_EQ(hats_over_y(edited).size(), 2u) << "a circumflex left the y it stood over";
        EXPECT_EQ(testing::undrawn_letters(dir, edited, kPage, ")" + hat + "y"), std::vector<std::string>{});
    }
}

// testmath p. 15 opens a paragraph of running text with "By (22), \\hat u(x) = \\tilde u(x)":
// TeX draws "By (22), " and the circumflex in one string of CMR10, the u in CMMI10 after
// it. That string is no table cell shared with another: the paragraph is rewritten as
// running text, whether its first row changes or only its second, and each accent stays
// over its u in CMR10, as far right of it as the page set it. pdftotext reads the row,
// pdftoppm draws its letters, qpdf finds the file sound. A line of it replaced alone (the
// u's, or "By (22),") is refused for what it is, text and accent drawn in one piece, not
// as a table's cell.
TEST_F(ParagraphOutside, AnAccentEndingAShowOfRunningTextIsRewrittenWithItsParagraph) {
    const std::string testmath = "/usr/share/doc/texlive-doc/latex/amsmath/testmath.pdf";
    ASSERT_TRUE(std::filesystem::exists(testmath)) << "texlive documentation missing";
    constexpr int kPage = 15;
    const std::string row = ",\u02C6u(x)=\u02DCu(x)";  // mutool's letters, the accents before their u
    // Each accent with the u after it, as mutool reads the row's start.
    const auto accents = [&](const std::string& pdf) {
        std::vector<std::pair<testing::PlacedLetter, testing::PlacedLetter>> out;
        const std::vector<testing::PlacedLetter> letters = testing::letters_of_text(testing::mupdf_letters(pdf, kPage), row);
        for (const std::size_t at : {std::size_t{1}, std::size_t{7}})
            if (at + 1 < letters.size()) out.emplace_back(letters[at], letters[at + 1]);
        return out;
    };
    const auto was = accents(testmath);
    ASSERT_EQ(was.size(), 2u);
    struct Case {
        std::string_view from, to, read;
    };
    const Case cases[] = {
        {"By (22)", "By (23)", "By (23), \u00FB(x) = \u0169(x) for every x"},
        {"we get", "we find", "By (22), \u00FB(x) = \u0169(x) for every x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.to));
        cos::Document doc = testing::open_bytes(read_file(testmath));
        ASSERT_TRUE(rewrite_words(doc, kPage - 1, "By (22), \u00FB(x)", c.from, c.to));
        const std::string edited = testing::save_to(dir, doc, "accent_in_running_text.pdf");
        const testing::Run check = run("qpdf --check '" + edited + "'");
        EXPECT_EQ(check.status, 0) << check.output;
        const std::string read = composed(squeezed(run("pdftotext -f 15 -l 15 '" + edited + "' -").output));
        EXPECT_NE(read.find(std::string(c.read)), std::string::npos) << read.substr(0, 600);
        EXPECT_NE(read.find(c.to), std::string::npos);
        const auto is = accents(edited);
        ASSERT_EQ(is.size(), was.size()) << "mutool does not read the row's accents before their u";
        for (std::size_t k = 0; k < is.size(); ++k) {
            const auto& [accent, letter] = is[k];
            EXPECT_EQ(accent.font, "CMR10") << accent.letter;
            EXPECT_EQ(letter.font, "CMMI10");
            EXPECT_NEAR(accent.x0 - letter.x0, was[k].first.x0 - was[k].second.x0, 0.01) << accent.letter;
            EXPECT_NEAR(accent.y1 - letter.y1, was[k].first.y1 - was[k].second.y1, 0.01) << accent.letter;
        }
        EXPECT_EQ(testing::undrawn_letters(dir, edited, kPage, row), std::vector<std::string>{});
    }

    // The u's line or the line before it replaced alone would take the other's piece of
    // that string with it: refused with that reason, not a table cell's, the page as it was.
    cos::Document doc = testing::open_bytes(read_file(testmath));
    const std::vector<TextRun> runs = *read_text_runs(doc, kPage - 1);
    const auto by = std::ranges::find(runs, std::string("By (22),"), &TextRun::text);
    ASSERT_TRUE(by != runs.end() && by + 1 != runs.end() && by[1].text == "\u00FB");
    const auto line = static_cast<std::uint64_t>(by - runs.begin());
    const struct {
        std::uint64_t line;
        std::string_view text, reason;
    } refusals[] = {
        {line + 1, "\u00FB", "the accent over its letter is drawn in one piece with the text before it"},
        {line + 1, "v\u0302", "the accent over its letter is drawn in one piece with the text before it"},
        {line, "By (23),", "the text is drawn in one piece with the accent over the letter after it"},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(std::string(r.text));
        const auto replaced = replace_run_text(doc, kPage - 1, r.line, r.text);
        ASSERT_FALSE(replaced);
        EXPECT_TRUE(replaced.error().message().starts_with(r.reason)) << replaced.error().message();
        EXPECT_NE(replaced.error().message().find("rewrite the paragraph instead"), std::string::npos);
        EXPECT_TRUE(doc.iter_changes().empty());
    }
}

// amsldoc p. 11 sets three equations side by side, "x = y  X = Y  a = b + c", a row the
// cell writer writes cell by cell, its letters in CMMI10, whose subset has no circumflex.
// A typed "\u0177" or "\u0176" in a cell takes the circumflex from CMR10, as the styled writer
// draws it: the letter in CMMI10, the accent over it in CMR10 (over a capital raised by its
// height less CMR10's x-height, and right along the slant), every other letter of the row
// where it stood. pdftotext reads the cell, pdftoppm draws its letters, qpdf finds the
// file sound.
TEST_F(ParagraphOutside, ATableCellTakesAnAccentItsFaceLacksFromAnotherFontOfThePage) {
    const std::string amsldoc = "/usr/share/doc/texlive-doc/latex/amsmath/amsldoc.pdf";
    ASSERT_TRUE(std::filesystem::exists(amsldoc)) << "texlive documentation missing";
    constexpr int kPage = 11;
    const std::string hat = "\u02C6", row = "x=yX=Ya=b+c";
    const std::vector<testing::PlacedLetter> was = testing::letters_of_text(testing::mupdf_letters(amsldoc, kPage), row);
    ASSERT_EQ(was.size(), 11u);
    struct Case {
        std::string_view from, to, read, letter;
        double along, up;  // the accent's start from the letter's, and its lift
    };
    const Case cases[] = {
        {"y", "\u0177", "x = \u0177", "y", -0.046, 0},
        {"Y", "\u0176", "X = \u0176", "Y", 1.027, 2.511},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.to));
        cos::Document doc = testing::open_bytes(read_file(amsldoc));
        ASSERT_TRUE(rewrite_words(doc, kPage - 1, "x = y X = Y", c.from, c.to));
        const std::string edited = testing::save_to(dir, doc, "cell_accent.pdf");
        const testing::Run check = run("qpdf --check '" + edited + "'");
        EXPECT_EQ(check.status, 0) << check.output;
        const std::string read = composed(squeezed(run("pdftotext -f 11 -l 11 '" + edited + "' -").output));
        EXPECT_NE(read.find(std::string(c.read)), std::string::npos) << read.substr(0, 900);
        std::string accented = row;
        accented.insert(accented.find(c.letter), hat);
        const std::vector<testing::PlacedLetter> is =
            testing::letters_of_text(testing::mupdf_letters(edited, kPage), accented);
        ASSERT_EQ(is.size(), was.size() + 1) << "mutool does not read the row with the accent";
        const std::size_t at = accented.find(hat);
        EXPECT_EQ(is[at].font, "CMR10");
        EXPECT_EQ(is[at + 1].font, "CMMI10");
        EXPECT_NEAR(is[at].x0 - is[at + 1].x0, c.along, 0.01);
        EXPECT_NEAR(is[at + 1].y1 - is[at].y1, c.up, 0.01);
        // Every letter of the row but the accent as it was.
        for (std::size_t k = 0, w = 0; k < is.size(); ++k) {
            if (k == at) continue;
            EXPECT_EQ(is[k].letter, was[w].letter);
            EXPECT_EQ(is[k].font, was[w].font) << is[k].letter;
            EXPECT_NEAR(is[k].x0, was[w].x0, 0.01) << is[k].letter;
            EXPECT_NEAR(is[k].y1, was[w].y1, 0.01) << is[k].letter;
            ++w;
        }
        EXPECT_EQ(testing::undrawn_letters(dir, edited, kPage, accented), std::vector<std::string>{});
    }
}

// An accent a rewrite drew over a letter, as mutool reads the page: every letter of
// `text` in `face`, the accent (at `accent_at`) `along` right of the letter after it and
// `up` above it within `within`, and pdftoppm draws them all.
void expect_accent_placed(const TempDir& dir, const std::string& edited, int page, std::string_view text,
                          std::string_view face, std::size_t accent_at, double along, double up, double within) {
    const std::vector<testing::PlacedLetter> letters = testing::letters_of_text(testing::mupdf_letters(edited, page), text);
    ASSERT_GT(letters.size(), accent_at + 1) << "mutool does not read " << text;
    for (const testing::PlacedLetter& letter : letters) EXPECT_EQ(letter.font, face) << letter.letter;
    const testing::PlacedLetter& accent = letters[accent_at];
    const testing::PlacedLetter& letter = letters[accent_at + 1];
    EXPECT_NEAR(accent.x0 - letter.x0, along, within);
    EXPECT_NEAR(letter.y1 - accent.y1, up, within);
    EXPECT_EQ(testing::undrawn_letters(dir, edited, page, text), std::vector<std::string>{});
}

// oldgerm p. 5 quotes the Brockhaus in CMSL10, TeX's slanted roman, whose subset has
// the A and the diaeresis but no \u00C4. Typed into that quotation, "eine \u00C4nderung traf" is
// drawn in the page's own face as TeX's \accent sets it: the diaeresis by a show of its
// own over the A, raised by the capital's height less the x-height and moved right along
// the face's slant by that lift times the slant. TeX puts the diaeresis of \"A in CMSL10
// at this size (9.963 pt) 1.66 pt right of the A's start and 2.51 pt up (centred it
// would start 1.25 pt in). pdftotext reads the word, mutool finds its letters in CMSL10
// with the accent there, pdftoppm draws them, and qpdf finds the file sound.
TEST_F(ParagraphOutside, AnAccentOverACapitalOfASlantedFaceMovesAlongTheSlantAsTeXSetsIt) {
    const std::string oldgerm = "/usr/share/doc/texlive-doc/latex/mfnfss/oldgerm.pdf";
    ASSERT_TRUE(std::filesystem::exists(oldgerm)) << "texlive documentation missing";
    constexpr int kPage = 5;
    constexpr double kTeXAlong = 1.66, kTeXUp = 2.51;
    cos::Document doc = testing::open_bytes(read_file(oldgerm));
    const auto [index, before] = paragraph_holding(doc, kPage - 1, "damit eine Entscheidung traf");
    const std::string text = paragraphs_of(doc, kPage - 1).at(index).text;
    std::string changed = text;
    changed.replace(changed.find("Entscheidung"), std::string_view("Entscheidung").size(), "\u00C4nderung");
    auto note = rewrite_paragraph(doc, kPage - 1, index, changed, {});
    ASSERT_TRUE(note) << note.error().message();
    const std::string edited = testing::save_to(dir, doc, "slanted.pdf");
    const testing::Run check = run("qpdf --check '" + edited + "'");
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_NE(composed(squeezed(run("pdftotext -f 5 -l 5 '" + edited + "' -").output)).find("damit eine \u00C4nderung traf,"),
              std::string::npos);
    EXPECT_EQ(testing::letters_of_text(testing::mupdf_letters(edited, kPage), "\u00A8Anderung").size(), 9u)
        << "mutool does not read the accent and the word";
    expect_accent_placed(dir, edited, kPage, "\u00A8Anderung", "CMSL10", 0, kTeXAlong, kTeXUp, 0.05);
}

// TeX raises an accent over a capital by the capital's height less the x-height, and the
// ring of its \u00C5 by two thirds of the "h"'s height less the x-height; the heights are
// those of the face's own letters, which its embedded program draws. In CMR10 the "h"
// stands 0.694 em high where the capitals stand 0.683: clsguide p. 26 sets "\u00C5" in
// CMR10 with the ring 1.762 pt over the A (9.963 pt), in a cell of a table whose cells
// read apart: the cell over a rewritten one keeps it there, as does the rewritten cell. xyrefer's CMR10 gives no XHeight in
// its descriptor and a CapHeight of 750 (its box's top), yet its program has the "x" and
// the "H": "\u00D6des" typed into a cell of p. 5's table of fonts is drawn in the page's own
// face with the diaeresis where TeX's \"O puts it at that size, 1.379 pt right of the O's
// start and 2.509 pt up. mutool finds the letters in CMR10 there, pdftotext reads the
// words, pdftoppm draws them, qpdf finds the file sound.
TEST_F(ParagraphOutside, AnAccentOverACapitalStandsAsHighAsTheFacesOwnLettersPutIt) {
    struct Case {
        const char* name;
        std::string file;
        int page;
        std::string_view start, from, to;
        std::string word;       // pdftotext's, composed
        std::string letters;    // mutool's, holding the accent and then its letter
        std::size_t accent_at;  // of those letters
        double along, up;       // where TeX draws the accent from the letter's start
    };
    const std::string docs = "/usr/share/doc/texlive-doc/";
    const Case cases[] = {
        {"ring of A, row kept", docs + "latex/base/clsguide.pdf", 26, "abcd", "abcd", "abce",
         "ABCD\u00E6\u00C5\u00DF\u0152", "D\u00E6\u02DAA", 2, 0, 1.762},
        {"ring of A, row set again", docs + "latex/base/clsguide.pdf", 26, "abcd", "abcd", "abce",
         "abce\u00E6\u00C5\u00DF\u0152", "e\u00E6\u02DAA", 2, 0, 1.762},
        {"diaeresis in a cell", docs + "generic/xypic/xyrefer.pdf", 5, "dashes", "dashes", "\u00D6des", "\u00D6des",
         "\u00A8Odes", 0, 1.379, 2.509},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(std::filesystem::exists(c.file)) << "texlive documentation missing";
        cos::Document doc = testing::open_bytes(read_file(c.file));
        ASSERT_TRUE(rewrite_words(doc, static_cast<std::uint64_t>(c.page - 1), c.start, c.from, c.to));
        const std::string edited = testing::save_to(dir, doc, "accent-height.pdf");
        const testing::Run check = run("qpdf --check '" + edited + "'");
        EXPECT_EQ(check.status, 0) << check.output;
        const std::vector<Word> words = poppler_words(edited, c.page);
        EXPECT_TRUE(std::ranges::any_of(words, [&](const Word& w) { return composed(w.text) == c.word; }))
            << "pdftotext does not read " << c.word;
        expect_accent_placed(dir, edited, c.page, c.letters, "CMR10", c.accent_at, c.along, c.up, 0.03);
    }
}

// memman's font samples name "Na\u030Bta\u0142\u0131\u0306e": TeX draws the double acute by a show of
// its own over the a, and no single character is an a with a double acute, so pdftotext
// reads the a followed by the combining mark. The paragraph reads so too (not the accent
// before its letter), and a letter with such a mark is no text for a shaper: a rewrite of a
// word on the name's row, on a row before it or after it sets the paragraph in its own
// face with the accent over the a. pdftotext reads the name on its row, mutool puts the
// accent over the a as the page did, the page gains no font (the r with a dot over it,
// "\u0141au\u1E59a", is drawn as its r and dot accent too), and qpdf finds the file sound; in
// two faces (URW Gothic, p. 76, and Bookman, p. 77).
TEST_F(ParagraphOutside, AnAccentWithNoComposedLetterReadsAsTheLetterAndItsCombiningMark) {
    const std::string memman = "/usr/share/doc/texlive-doc/latex/memoir/memman.pdf";
    ASSERT_TRUE(std::filesystem::exists(memman)) << "texlive documentation missing";
    const std::string name = "Na\u030Bta\u0142\u0131\u0306e";  // as pdftotext reads it
    // How far the accent mutool reads starts right of the a's start, and how far its top
    // stands above the a's.
    const auto accent_over_a = [](const std::string& pdf, int page) -> std::optional<std::pair<double, double>> {
        const std::vector<testing::PlacedLetter> letters =
            testing::letters_of_text(testing::mupdf_letters(pdf, page), "N\u02DData\u0142");
        if (letters.size() < 3) return std::nullopt;
        return std::pair{letters[1].x0 - letters[2].x0, letters[2].y0 - letters[1].y0};
    };
    const auto word_at = [](const std::vector<Word>& words, std::string_view text) {
        return std::ranges::find_if(words, [&](const Word& w) { return w.text == text; });
    };
    struct Edit {
        std::string_view from, to;
        bool row_kept;  // the name's row stays as the page set it
    };
    // Where the name's row is set again, its white is spread anew ("Paula" is shorter) and
    // TeX's kerns inside its words are not kept, so the name starts within 3 pt of its place;
    // TeX raised the accent by the a's height over the x-height (0.07 pt in URW Gothic,
    // 0.15 pt in Bookman), which the writer keeps from the page's drawing.
    const Edit edits[] = {{"Wendy", "Wanda", true}, {"Claire", "Clara", false}, {"Pauline", "Paula", false}};
    const int pages[] = {76, 77};
    for (const int page : pages) {
        const std::string_view start = "\u00C5ngel\u00E5 Beatrice";
        const std::vector<Word> original = poppler_words(memman, page);
        const auto original_word = word_at(original, name);
        ASSERT_NE(original_word, original.end()) << "pdftotext does not read " << name;
        const auto original_accent = accent_over_a(memman, page);
        ASSERT_TRUE(original_accent) << "mutool reads no accent over the a";
        for (const Edit& e : edits) {
            SCOPED_TRACE(std::to_string(page) + " " + std::string(e.from) + " -> " + std::string(e.to));
            cos::Document doc = testing::open_bytes(read_file(memman));
            const auto [index, before] = paragraph_holding(doc, page - 1, "Mar\u00EDa Na\u030Bta\u0142\u012De");
            EXPECT_EQ(before.substr(0, start.size()), start);
            if (!rewrite_words(doc, page - 1, start, e.from, e.to)) continue;
            const std::string edited = testing::save_to(dir, doc, "double-acute.pdf");
            const testing::Run check = run("qpdf --check '" + edited + "'");
            EXPECT_EQ(check.status, 0) << check.output;
            EXPECT_EQ(testing::font_lines(edited, page), testing::font_lines(memman, page));
            const std::vector<Word> words = poppler_words(edited, page);
            EXPECT_NE(word_at(words, e.to), words.end()) << "pdftotext does not read " << e.to;
            const auto word = word_at(words, name);
            ASSERT_NE(word, words.end()) << "pdftotext does not read " << name;
            EXPECT_NEAR(word->box.x0, original_word->box.x0, e.row_kept ? 0.05 : 3.0);
            EXPECT_NEAR(word->box.y1, original_word->box.y1, 0.05);
            const auto drawn_accent = accent_over_a(edited, page);
            ASSERT_TRUE(drawn_accent) << "mutool reads no accent over the a";
            EXPECT_NEAR(drawn_accent->first, original_accent->first, 0.05);
            EXPECT_NEAR(drawn_accent->second, original_accent->second, 0.05);
            EXPECT_EQ(testing::undrawn_letters(dir, edited, page, std::string(e.to)), std::vector<std::string>{});
        }
    }
    // A mark whose accent the face lacks (rotating's CMR10 subset has no double acute), a
    // mark that stands for no spacing accent (the candrabindu) and Devanagari are refused,
    // the page left as it was.
    const std::string rotating = "/usr/share/doc/texlive-doc/latex/graphics/rotating.pdf";
    for (const std::string_view word : {"Na\u030Btal", "Na\u0310tal", "\u0928\u092E\u0938\u094D\u0924\u0947"}) {
        SCOPED_TRACE(word);
        cos::Document doc = testing::open_bytes(read_file(rotating));
        const std::uint64_t index = paragraph_starting(doc, 1, "Note that the package uses");
        std::string text = paragraphs_of(doc, 1).at(index).text;
        text.replace(text.find("package"), 7, word);
        EXPECT_FALSE(rewrite_paragraph(doc, 1, index, text, {}));
        EXPECT_TRUE(doc.iter_changes().empty());
    }
}

// Each accent mutool reads drawn over the letter after it on the page (TeX draws the
// accent first): the two as text, how far the accent starts right of the letter's start
// and stands above it.
struct AccentOverLetter {
    std::string letters;
    double along = 0, up = 0;
};

std::vector<AccentOverLetter> accents_over_letters(const std::string& pdf, int page) {
    static const std::set<std::string> kAccents = {"\u00A8", "\u00B4", "`",      "\u02C6", "\u02DC", "\u00AF", "\u02D8",
                                                   "\u02D9", "\u02DA", "\u02DD", "\u02C7", "\u00B8", "\u02DB"};
    const std::vector<testing::PlacedLetter> letters = testing::mupdf_letters(pdf, page);
    std::vector<AccentOverLetter> out;
    for (std::size_t i = 0; i + 1 < letters.size(); ++i) {
        const testing::PlacedLetter &accent = letters[i], &letter = letters[i + 1];
        if (!kAccents.contains(accent.letter) || kAccents.contains(letter.letter)) continue;
        if (!(accent.x0 < letter.x1 && letter.x0 < accent.x1)) continue;  // over it, not beside it
        out.push_back({letter.letter + accent.letter, accent.x0 - letter.x0, letter.y1 - accent.y1});
    }
    return out;
}

// TeX sets an accent its face has no accented letter for as a glyph of its own over the
// letter: etex_man p. 1's CMR10 "f\u00FCr" and "M\u00FCnchen" put the diaeresis 0.269 pt right
// of the u's start (the kerns of pdfTeX's array rounded to a thousandth of the size, where
// centring gives 0.277), and the font samples of memman pp. 76-79 raise the macron of
// "K\u0101ren", the dot of "\u0141au\u1E59a", the double acute of "Na\u030Bta\u0142\u012De" and its breve
// 0.07-0.18 pt over the letters in their virtual faces (0.145 pt in Bookman), as high as
// those letters stand over the x-height. A rewrite of another word of the paragraph
// keeps each accent over its letter where the page drew it, in a row left as it was and
// in one set again: mutool reads every accent of the page over its letter at the page's
// offset within 0.005 pt (a row fitted again scales its letters, and the accent's
// offset with them, by under 1 %), pdftotext reads the new word, the
// accented words are drawn, and qpdf finds the file as sound as the page's own. A word
// that holds such an accent keeps the kerns TeX set between its letters, in a row set
// again: ltnews13 p. 1's "Skoumalov\u00E1" (CMR10, the acute drawn over its a) with its
// k-o and o-v kerns of -0.27 pt, mutool reading each letter as far from the word's start
// as on the page within 0.01 pt. picinpar-de p. 1's German setup lowers each umlaut over
// a small letter ("Schriftgr\u00F6\u00DFe") 0.434 pt under the letter's baseline, and a
// rewrite keeps it there. A letter typed with an accent
// the page drew over a letter as high takes its raise: "J\u0113ckie" in Bookman, whose e
// stands as high as the a under the page's macron.
TEST_F(ParagraphOutside, AnAccentOverASmallLetterStaysWhereThePageDrewItWhenAnotherWordChanges) {
    const std::string memman = "/usr/share/doc/texlive-doc/latex/memoir/memman.pdf";
    ASSERT_TRUE(std::filesystem::exists(memman)) << "texlive documentation missing";
    ASSERT_TRUE(std::filesystem::exists(kEtexMan)) << "texlive documentation missing";
    const std::string ltnews13 = "/usr/share/doc/texlive-doc/latex/base/ltnews13.pdf";
    ASSERT_TRUE(std::filesystem::exists(ltnews13)) << "texlive documentation missing";
    const std::string picinpar = "/usr/share/doc/texlive-doc/latex/picinpar/picinpar-de.pdf";
    ASSERT_TRUE(std::filesystem::exists(picinpar)) << "texlive documentation missing";
    constexpr double kWithin = 0.005;
    constexpr double kKernWithin = 0.01;  // points: a letter after a kern of the word
    struct Case {
        std::string pdf;
        int page;
        std::string_view start, from, to, accented;
        std::size_t accents = 2;  // that mutool reads over their letters on the page, at least
        std::vector<std::string_view> kerned = {};  // words whose letters keep the page's kerns
    };
    const Case cases[] = {
        {kEtexMan, 1, "Peter Breitenlohner", "Peter", "Pieter", "M\u00A8unchen"},
        {ltnews13, 1, "The package inputenc", "package", "bundle", "Skoumalov\u00B4a", 1, {"Skoumalov\u00B4a"}},
        {memman, 76, "\u00C5ngel\u00E5 Beatrice", "Claire", "Clara", "N\u02DData\u0142\u02D8\u0131e"},
        {memman, 77, "\u00C5ngel\u00E5 Beatrice", "Wendy", "Wanda", "K\u00AFaren"},
        {memman, 77, "\u00C5ngel\u00E5 Beatrice", "Diana", "Dina", "\u0141au\u02D9ra"},
        {memman, 78, "\u00C5ngel\u00E5 Beatrice", "Beatrice", "Bea", "K\u00AFaren"},
        {memman, 79, "\u00C5ngel\u00E5 Beatrice", "Pauline", "Paula", "N\u02DData\u0142\u02D8\u0131e"},
        {picinpar, 1, "Was leisten nun diese Macros", "leisten nun", "leisten jetzt", "Schriftgr\u00A8o\u00DFe", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.page) + " " + std::string(c.from) + " -> " + std::string(c.to));
        const std::vector<AccentOverLetter> original = accents_over_letters(c.pdf, c.page);
        ASSERT_GE(original.size(), c.accents) << "mutool reads no accents over letters";
        cos::Document doc = testing::open_bytes(read_file(c.pdf));
        ASSERT_TRUE(rewrite_words(doc, c.page - 1, c.start, c.from, c.to));
        const std::string edited = testing::save_to(dir, doc, "accent-kept.pdf");
        // As sound as the page's own file (ltnews13's document information repeats two keys,
        // which qpdf warns of).
        const testing::Run check = run("qpdf --check '" + edited + "'");
        EXPECT_EQ(check.status, run("qpdf --check '" + c.pdf + "'").status) << check.output;
        const std::vector<Word> words = poppler_words(edited, c.page);
        const std::string to = std::string(c.to.substr(0, c.to.find(' ')));
        EXPECT_TRUE(std::ranges::any_of(words, [&](const Word& w) { return w.text.starts_with(to); }))
            << "pdftotext does not read " << c.to;
        const std::vector<AccentOverLetter> drawn = accents_over_letters(edited, c.page);
        ASSERT_EQ(drawn.size(), original.size());
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            SCOPED_TRACE(original[i].letters);
            EXPECT_EQ(drawn[i].letters, original[i].letters);
            EXPECT_NEAR(drawn[i].along, original[i].along, kWithin);
            EXPECT_NEAR(drawn[i].up, original[i].up, kWithin);
        }
        EXPECT_EQ(testing::undrawn_letters(dir, edited, c.page, std::string(c.accented)), std::vector<std::string>{});
        for (const std::string_view word : c.kerned) {
            SCOPED_TRACE(std::string(word));
            const std::vector<testing::PlacedLetter> was = testing::letters_of_text(testing::mupdf_letters(c.pdf, c.page), word);
            const std::vector<testing::PlacedLetter> is = testing::letters_of_text(testing::mupdf_letters(edited, c.page), word);
            ASSERT_FALSE(was.empty()) << "mutool does not read the word on the page";
            ASSERT_EQ(is.size(), was.size()) << "mutool does not read the word after the rewrite";
            for (std::size_t i = 1; i < was.size(); ++i)
                EXPECT_NEAR(is[i].x0 - is[0].x0, was[i].x0 - was[0].x0, kKernWithin) << was[i].letter;
        }
    }

    // The page's macron over the a of "K\u0101ren", and the one over the e typed into the row.
    const auto macron_up = [](const std::string& pdf, std::string_view letters) -> std::optional<double> {
        for (const AccentOverLetter& a : accents_over_letters(pdf, 77))
            if (a.letters == letters) return a.up;
        return std::nullopt;
    };
    const std::optional<double> page_raise = macron_up(memman, "a\u00AF");
    ASSERT_TRUE(page_raise) << "mutool reads no macron over an a";
    EXPECT_GT(*page_raise, 0.1);
    cos::Document doc = testing::open_bytes(read_file(memman));
    ASSERT_TRUE(rewrite_words(doc, 76, "\u00C5ngel\u00E5 Beatrice", "Jackie", "J\u0113ckie"));
    const std::string edited = testing::save_to(dir, doc, "accent-typed.pdf");
    EXPECT_EQ(run("qpdf --check '" + edited + "'").status, 0);
    const std::optional<double> typed_raise = macron_up(edited, "e\u00AF");
    ASSERT_TRUE(typed_raise) << "mutool reads no macron over the e";
    EXPECT_NEAR(*typed_raise, *page_raise, kWithin);
    EXPECT_EQ(testing::undrawn_letters(dir, edited, 77, "J\u00AFeckie"), std::vector<std::string>{});
}

// The white pdftoppm leaves between an accent and the letter under it (`letter`, as mutool
// places it), in points: read at 1200 dpi upward from the foot of the letter's box over
// its width (a tenth kept off each side, where a neighbour's ink may reach), past the
// letter's ink, the white, up to the accent's ink. None where no white parts the two.
std::optional<double> white_under_accent(const TempDir& dir, const std::string& pdf, int page,
                                         const testing::PlacedLetter& letter) {
    constexpr double kDpi = 1200, kPixel = 72 / kDpi;
    const double width = letter.x1 - letter.x0, height = letter.y1 - letter.y0;
    const int x = static_cast<int>((letter.x0 + 0.1 * width) / kPixel), w = static_cast<int>(0.8 * width / kPixel);
    const int y = static_cast<int>((letter.y0 - 0.5 * height) / kPixel), h = static_cast<int>(1.5 * height / kPixel);
    const GreyCrop crop = grey_crop(dir, pdf, page, static_cast<int>(kDpi), x, y, w, h);
    const int columns = crop.columns, rows = crop.rows;
    const std::string& pixels = crop.pixels;
    if (columns <= 0 || pixels.size() < static_cast<std::size_t>(columns) * rows) return std::nullopt;
    const auto inked = [&](int row) {
        for (int c = 0; c < columns; ++c)
            if (static_cast<unsigned char>(pixels[static_cast<std::size_t>(row) * columns + c]) < 128) return true;
        return false;
    };
    enum class Seen { Nothing, Letter, White } seen = Seen::Nothing;
    int white = 0;
    for (int row = rows - 1; row >= 0; --row) {
        const bool ink = inked(row);
        if (seen == Seen::Nothing && ink) seen = Seen::Letter;
        else if (seen == Seen::Letter && !ink) seen = Seen::White;
        if (seen != Seen::White) continue;
        if (ink) return white * kPixel;
        ++white;
    }
    return std::nullopt;
}

// TeX raises an accent over a small letter by the letter's height less the x-height the
// accent is drawn for, whatever the accent. A letter typed with an accent the page draws
// over no letter as high takes that raise: the page's raise over another small letter of
// its font, moved by how much higher the new letter stands. amsfndoc p. 17 draws CMR9's
// macron over its dotless i on the baseline; a typed "h\u0304" has it 2.36 pt up, and
// pdftoppm leaves as much white between the macron and the h as the page leaves over the i
// (1.08 and 1.02 pt, a pixel at 1200 dpi apart; Metafont's heights: the x-height letters
// stand at it, h 0.263 em above). memman p. 77 raises Bookman's accents over its a, r and
// dotless i alike, 0.145 pt (its metrics from an AFM file, the letters of x-height at one
// height there): a typed "\u1E03" or "\u1E23" has the dot as clear of its letter as the
// page's over the r of "\u0141au\u1E59a" (0.96 and 0.90 pt; the AFM's overshoot and
// rounded metrics allow 0.15 pt), and a typed "\u016B" its macron as high over the u as
// the page's breve over the i. Where the page draws the accent over no small letter at
// all, the letter's height less the font's x-height: etex_man p. 2 draws no accent, and a
// typed "\u1E97" has CMR10's diaeresis 1.83 pt up, as clear of the t as p. 1's over the u
// of "M\u00FCnchen" (1.38 and 1.26 pt). Before, each stood on the baseline, the dot inside
// the letter's height. The dot's show starts a word space's width after the a, yet the
// paragraph reads "Ja\u1E03ckie" whole again; pdftotext reads the words, pdftoppm draws
// them, qpdf finds the files sound.
TEST_F(ParagraphOutside, ATypedAccentTheFontDrawsOverNoLetterAsHighIsRaisedAsTeXRaisesIt) {
    const std::string memman = "/usr/share/doc/texlive-doc/latex/memoir/memman.pdf";
    const std::string amsfndoc = "/usr/share/doc/texlive-doc/fonts/amsfonts/amsfndoc.pdf";
    ASSERT_TRUE(std::filesystem::exists(memman) && std::filesystem::exists(amsfndoc) && std::filesystem::exists(kEtexMan))
        << "texlive documentation missing";
    struct Case {
        std::string pdf;
        int page;
        std::string_view start, from, to, read;
        std::string_view drawn;      // the typed letters as mutool reads them, the accent first
        std::string_view reference;  // an accent over a letter the document draws, as mutool reads it
        double within;               // points
        int reference_page = 0;      // where it is drawn, if not on the page
    };
    const Case cases[] = {
        {amsfndoc, 17, "zh", "zh", "zh\u0304", "zh\u0304", "z\u00AFh", "\u00AF\u0131", 0.07},
        {memman, 77, "\u00C5ngel\u00E5 Beatrice", "Jackie", "Ja\u1E03ckie", "Ja\u1E03ckie", "Ja\u02D9bckie", "\u02D9r", 0.15},
        {memman, 77, "\u00C5ngel\u00E5 Beatrice", "Wendy", "Wend\u1E23", "Wend\u1E23", "Wend\u02D9h", "\u02D9r", 0.15},
        {kEtexMan, 2, "Version 1.1 of", "expected", "expec\u1E97ed", "expec\u1E97ed", "expec\u00A8ted", "\u00A8u", 0.15, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.to));
        const int reference_page = c.reference_page ? c.reference_page : c.page;
        const std::vector<testing::PlacedLetter> reference =
            testing::letters_of_text(testing::mupdf_letters(c.pdf, reference_page), c.reference);
        ASSERT_EQ(reference.size(), 2u) << "mutool reads no such accent over a letter in the document";
        const std::optional<double> page_white = white_under_accent(dir, c.pdf, reference_page, reference[1]);
        ASSERT_TRUE(page_white) << "pdftoppm draws no white under the page's accent";
        cos::Document doc = testing::open_bytes(read_file(c.pdf));
        ASSERT_TRUE(rewrite_words(doc, c.page - 1, c.start, c.from, c.to));
        const std::string edited = testing::save_to(dir, doc, "accent-raised.pdf");
        const testing::Run check = run("qpdf --check '" + edited + "'");
        EXPECT_EQ(check.status, 0) << check.output;
        const std::string read = composed(run("pdftotext -f " + std::to_string(c.page) + " -l " + std::to_string(c.page) +
                                              " '" + edited + "' -").output);
        EXPECT_NE(read.find(composed(c.read)), std::string::npos) << "pdftotext does not read " << c.read;
        const std::vector<testing::PlacedLetter> drawn = testing::letters_of_text(testing::mupdf_letters(edited, c.page), c.drawn);
        ASSERT_GE(drawn.size(), 2u) << "mutool does not read the typed letters";
        const auto accent = std::ranges::find_if(drawn, [&](const testing::PlacedLetter& l) {
            return l.letter == reference[0].letter;
        });
        ASSERT_TRUE(accent != drawn.end() && accent + 1 != drawn.end());
        EXPECT_EQ(testing::undrawn_letters(dir, edited, c.page, c.drawn), std::vector<std::string>{});
        const std::optional<double> white = white_under_accent(dir, edited, c.page, accent[1]);
        EXPECT_TRUE(white) << "no white parts the typed accent from its " << accent[1].letter;
        if (white) {
            EXPECT_NEAR(*white, *page_white, c.within) << "over " << accent[1].letter;
        }
    }

    // Over a letter of x-height the raise of the page's accents over theirs.
    const auto up_over = [](const std::string& pdf, std::string_view letters) -> std::optional<double> {
        for (const AccentOverLetter& a : accents_over_letters(pdf, 77))
            if (a.letters == letters) return a.up;
        return std::nullopt;
    };
    const std::optional<double> page_raise = up_over(memman, "\u0131\u02D8");
    ASSERT_TRUE(page_raise) << "mutool reads no breve over a dotless i";
    EXPECT_GT(*page_raise, 0.1);
    cos::Document doc = testing::open_bytes(read_file(memman));
    ASSERT_TRUE(rewrite_words(doc, 76, "\u00C5ngel\u00E5 Beatrice", "Pauline", "Pa\u016Bline"));
    const std::string edited = testing::save_to(dir, doc, "accent-over-u.pdf");
    EXPECT_EQ(run("qpdf --check '" + edited + "'").status, 0);
    const std::optional<double> typed_raise = up_over(edited, "u\u00AF");
    ASSERT_TRUE(typed_raise) << "mutool reads no macron over the u";
    EXPECT_NEAR(*typed_raise, *page_raise, 0.005);
    EXPECT_EQ(testing::undrawn_letters(dir, edited, 77, "Pa\u00AFuline"), std::vector<std::string>{});
}

// The letters of a word that pdftoppm draws nothing for (testing::undrawn_letters), each
// Vietnamese letter of it ("\u1EBF", "\u1EC1", "\u1EA4") read by mutool as its letter
// under its last accent ("\u00EA", "\u00C2") and that accent drawn apart, in either order.
std::vector<std::string> undrawn_letters_apart(const TempDir& dir, const std::string& pdf, int page,
                                               std::string_view word) {
    std::vector<std::string> out;
    for (const bool accent_first : {true, false}) {
        std::string apart;
        for (const char32_t c : base::decode_utf8(word)) {
            const auto parts = fonts::letter_under_last_accent(c);
            if (!parts || !(c >= U'\u1EA0' && c <= U'\u1EF9')) {
                base::append_utf8(apart, c);
                continue;
            }
            std::string accent, letter;
            base::append_utf8(accent, parts->accent);
            base::append_utf8(letter, parts->letter);
            apart += accent_first ? accent + letter : letter + accent;
        }
        out = testing::undrawn_letters(dir, pdf, page, apart);
        if (out.empty() || !out.front().starts_with("the whole text")) return out;
    }
    return out;
}

// hyperref's paper.pdf draws "Th\u1EBF" as Times-Roman's \u00EA with the acute set back
// over it by a show of its own, 2.25 pt up (pp. 18 and 20); coffeestains-fr p. 4 draws
// the acute of "laiss\u00E9e" in its small capitals' face over the e of another. pdftotext
// reads both letters whole; so do the page's paragraphs and the reading the exports take
// (never the letter and a loose accent: "Th\u00EA\u00B4", "laiss\u00B4ee"). A rewrite of
// another word of the paragraph still draws the letter with both accents: pdftotext
// reads it in its row and no loose accent, pdftoppm draws it, qpdf finds the file sound.
TEST_F(ParagraphOutside, ASecondAccentOverALetterAndAnAccentOfAnotherFaceReadIntoTheLetter) {
    const std::string paper = "/usr/share/doc/texlive-doc/latex/hyperref/paper.pdf";
    const std::string coffee = "/usr/share/doc/texlive-doc/latex/coffeestains/coffeestains-fr.pdf";
    struct Sample {
        std::string file;
        int page;
        std::string words;
    } samples[] = {
        {paper, 18, "written by H\u00E0n Th\u1EBF Th\u00E0nh."},
        {paper, 20, "(H\u00E0n Th\u1EBF Th\u00E0nh):"},
        {coffee, 4, "cette page fut laiss\u00E9e vide"},
    };
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.file + ": " + s.words);
        ASSERT_TRUE(std::filesystem::exists(s.file)) << "texlive documentation missing";
        const cos::Document doc = testing::open_bytes(read_file(s.file));
        const std::string page = std::to_string(s.page);
        const std::string read = composed(squeezed(run("pdftotext -f " + page + " -l " + page + " '" + s.file + "' -").output));
        EXPECT_NE(read.find(s.words), std::string::npos) << read;
        const std::vector<Paragraph> paragraphs = paragraphs_of(doc, static_cast<std::uint64_t>(s.page - 1));
        EXPECT_TRUE(std::ranges::any_of(paragraphs, [&](const Paragraph& p) { return p.text.contains(s.words); }));
        const auto exported = deep_page_paragraphs(doc, static_cast<std::uint64_t>(s.page - 1));
        ASSERT_TRUE(exported) << exported.error().message();
        EXPECT_TRUE(std::ranges::any_of(*exported, [&](const Paragraph& p) { return p.text.contains(s.words); }))
            << "the export does not read it";
    }

    cos::Document doc = testing::open_bytes(read_file(paper));
    ASSERT_TRUE(rewrite_words(doc, 17, "There is a powerful program", "powerful", "mighty"));
    const std::string edited = testing::save_to(dir, doc, "two-accents.pdf");
    const testing::Run check = run("qpdf --check '" + edited + "'");
    EXPECT_EQ(check.status, 0) << check.output;
    const std::vector<Word> words = poppler_words(edited, 18);
    const auto word = [&](std::string_view text) {
        return std::ranges::find_if(words, [&](const Word& w) { return composed(w.text) == text; });
    };
    const auto han = word("H\u00E0n"), the = word("Th\u1EBF");
    ASSERT_NE(han, words.end());
    ASSERT_NE(the, words.end()) << "pdftotext does not read Th\u1EBF";
    EXPECT_NEAR(the->box.y0, han->box.y0, 0.01) << "not in its row";
    EXPECT_GT(the->box.x0, han->box.x1);
    // The page's own acute after "EuroTEX" ("EuroTEX\u00B499") stays the one pdftotext reads.
    const auto with_acute = [](const std::vector<Word>& in) {
        std::vector<std::string> out;
        for (const Word& w : in)
            if (w.text.contains("\u00B4")) out.push_back(w.text);
        return out;
    };
    EXPECT_EQ(with_acute(words), with_acute(poppler_words(paper, 18))) << "a loose accent";
    EXPECT_NE(word("mighty"), words.end());
    EXPECT_EQ(undrawn_letters_apart(dir, edited, 18, "Th\u1EBF"), std::vector<std::string>{});
}

// The white pdftoppm draws under the topmost ink over a letter (an accent over the
// letter's own accent: the acute over the circumflex of "\u1EBF"), down to the next ink,
// in points at 1200 dpi across the columns the accent and the letter share; none where
// no white parts them.
std::optional<double> white_under_top_ink(const TempDir& dir, const std::string& pdf, int page,
                                          const testing::PlacedLetter& accent, const testing::PlacedLetter& letter) {
    constexpr double kDpi = 1200, kPixel = 72 / kDpi;
    const double x0 = std::max(accent.x0, letter.x0), x1 = std::min(accent.x1, letter.x1);
    const double y0 = std::min(accent.y0, letter.y0), y1 = std::max(accent.y1, letter.y1);
    if (!(x1 > x0)) return std::nullopt;
    const GreyCrop crop = grey_crop(dir, pdf, page, static_cast<int>(kDpi), static_cast<int>(x0 / kPixel),
                                    static_cast<int>(y0 / kPixel), static_cast<int>((x1 - x0) / kPixel),
                                    static_cast<int>((y1 - y0) / kPixel));
    const int columns = crop.columns, rows = crop.rows;
    if (columns <= 0 || crop.pixels.size() < static_cast<std::size_t>(columns) * rows) return std::nullopt;
    const auto inked = [&](int row) {
        for (int c = 0; c < columns; ++c)
            if (static_cast<unsigned char>(crop.pixels[static_cast<std::size_t>(row) * columns + c]) < 128) return true;
        return false;
    };
    int row = 0;
    while (row < rows && !inked(row)) ++row;
    while (row < rows && inked(row)) ++row;
    int white = 0;
    for (; row < rows; ++row, ++white)
        if (inked(row)) return white * kPixel;
    return std::nullopt;
}

// A letter the font lacks but whose letter and accent it has is drawn as TeX drew it:
// paper p. 18 sets "Th\u1EBF" in a non-embedded Times-Roman whose encoding has "\u00EA" and
// the acute but no "\u1EBF", the acute in a show of its own 2.25 pt up and 1.11 pt right of
// the \u00EA's start (0.56 pt right of its centre). A rewrite that sets that row again, and
// new words with such letters (the "\u1EBF" again, "\u1EC1", whose grave the page never
// sets over an \u00EA, and letters over whose base the page sets no accent: the capitals
// "\u1EBE" and "\u1EA4", the small "\u1EA5"), draw the base and the accent in that font, and
// so does a line replaced on its own: the page keeps its fonts (pdffonts), mutool reads
// each accent over its base, the acute at the page's offset over the \u00EA and as far off
// the centre of another base, the grave centred over it as high; pdftoppm draws as much
// white under each acute as the page does under its own (the acute over a capital's
// circumflex raised by the capital's height: 4.36 pt), pdftotext reads the words and qpdf
// finds the file sound. Before, the capitals and the "\u1EA5" came from an added NotoSerif.
TEST_F(ParagraphOutside, ALetterTheFontLacksIsDrawnAsItsLetterWithThePagesAccentOverIt) {
    const std::string paper = "/usr/share/doc/texlive-doc/latex/hyperref/paper.pdf";
    ASSERT_TRUE(std::filesystem::exists(paper)) << "texlive documentation missing";
    constexpr int kPage = 18;
    constexpr double kWithin = 0.01;
    struct AccentOverBase {
        std::string accent, base;
        double along = 0, up = 0;  // from the base's start and its top, in points
        double off_centre = 0;
        testing::PlacedLetter accent_box, base_box;
    };
    // mutool reads the accent before its base or after it, as the show order has it.
    const auto accents_over_bases = [](const std::string& pdf) {
        const std::vector<testing::PlacedLetter> letters = testing::mupdf_letters(pdf, kPage);
        const auto is_base = [](const std::string& l) {
            return l == "\u00EA" || l == "\u00CA" || l == "\u00E2" || l == "\u00C2";
        };
        std::vector<AccentOverBase> out;
        for (std::size_t i = 0; i + 1 < letters.size(); ++i) {
            const bool base_first = is_base(letters[i].letter);
            const testing::PlacedLetter& e = base_first ? letters[i] : letters[i + 1];
            const testing::PlacedLetter& accent = base_first ? letters[i + 1] : letters[i];
            if (!is_base(e.letter) || (accent.letter != "\u00B4" && accent.letter != "`")) continue;
            if (!(accent.x0 < e.x1 && e.x0 < accent.x1)) continue;
            out.push_back({accent.letter, e.letter, accent.x0 - e.x0, e.y1 - accent.y1,
                           (accent.x0 + accent.x1 - e.x0 - e.x1) / 2, accent, e});
        }
        return out;
    };
    const std::vector<AccentOverBase> page = accents_over_bases(paper);
    ASSERT_EQ(page.size(), 1u) << "mutool reads no acute over an \u00EA";
    ASSERT_EQ(page[0].accent, "\u00B4");
    const std::optional<double> page_white = white_under_top_ink(dir, paper, kPage, page[0].accent_box, page[0].base_box);
    ASSERT_TRUE(page_white) << "pdftoppm draws no white under the page's acute";
    struct Case {
        std::string_view to;
        std::vector<std::string> words;
        std::size_t acutes = 0, graves = 0;
    };
    const Case cases[] = {
        {"mighty", {"Th\u1EBF"}, 1, 0},
        {"Nguy\u1EC1n Th\u1EBF", {"Nguy\u1EC1n", "Th\u1EBF"}, 2, 1},
        {"TH\u1EBE \u1EA4n \u1EA5y", {"TH\u1EBE", "\u1EA4n", "\u1EA5y"}, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.to));
        cos::Document doc = testing::open_bytes(read_file(paper));
        ASSERT_TRUE(rewrite_words(doc, kPage - 1, "There is a powerful program", "powerful", c.to));
        const std::string edited = testing::save_to(dir, doc, "letter-and-accent.pdf");
        const testing::Run check = run("qpdf --check '" + edited + "'");
        EXPECT_EQ(check.status, 0) << check.output;
        EXPECT_EQ(testing::font_lines(edited, kPage), testing::font_lines(paper, kPage)) << "a font was added";
        // pdftotext's text: its boxes part a letter marked as one from the letters after it.
        std::vector<std::string> words;
        std::istringstream text(composed(run("pdftotext -f 18 -l 18 '" + edited + "' -").output));
        for (std::string word; text >> word;) words.push_back(word);
        for (const std::string& w : c.words) {
            EXPECT_NE(std::ranges::find(words, w), words.end()) << "pdftotext does not read " << w;
            EXPECT_EQ(undrawn_letters_apart(dir, edited, kPage, w), std::vector<std::string>{}) << w;
        }
        std::size_t acutes = 0, graves = 0;
        for (const AccentOverBase& drawn : accents_over_bases(edited)) {
            SCOPED_TRACE(drawn.accent + " over " + drawn.base);
            if (drawn.base == "\u00EA") {
                EXPECT_NEAR(drawn.up, page[0].up, kWithin);
            }
            if (drawn.accent == "`") {
                ++graves;
                EXPECT_NEAR(drawn.off_centre, 0, kWithin);
                continue;
            }
            ++acutes;
            if (drawn.base == "\u00EA") {
                EXPECT_NEAR(drawn.along, page[0].along, kWithin);
            }
            EXPECT_NEAR(drawn.off_centre, page[0].off_centre, kWithin);
            const std::optional<double> white = white_under_top_ink(dir, edited, kPage, drawn.accent_box, drawn.base_box);
            ASSERT_TRUE(white) << "no white parts the acute from its letter";
            EXPECT_NEAR(*white, *page_white, 0.15);
        }
        EXPECT_EQ(acutes, c.acutes);
        EXPECT_EQ(graves, c.graves);
    }

    // A line replaced on its own draws it so too.
    cos::Document doc = testing::open_bytes(read_file(paper));
    const auto runs = read_text_runs(doc, kPage - 1);
    ASSERT_TRUE(runs);
    const auto line = std::ranges::find(*runs, std::string("The thumbnails are created by a program like"), &TextRun::text);
    ASSERT_NE(line, runs->end());
    const auto replaced = replace_run_text(doc, kPage - 1, static_cast<std::uint64_t>(line - runs->begin()),
                                           "The thumbnails are made by Th\u1EBF like");
    ASSERT_TRUE(replaced) << replaced.error().message();
    EXPECT_FALSE(*replaced) << "written in " << **replaced;
    const std::string edited = testing::save_to(dir, doc, "letter-and-accent-replaced.pdf");
    EXPECT_EQ(run("qpdf --check '" + edited + "'").status, 0);
    EXPECT_EQ(testing::font_lines(edited, kPage), testing::font_lines(paper, kPage)) << "a font was added";
    EXPECT_NE(composed(run("pdftotext -f 18 -l 18 '" + edited + "' -").output).find("made by Th\u1EBF like"),
              std::string::npos);
    const std::vector<AccentOverBase> drawn = accents_over_bases(edited);
    ASSERT_EQ(drawn.size(), 2u);
    for (const AccentOverBase& d : drawn) {
        EXPECT_NEAR(d.along, page[0].along, kWithin);
        EXPECT_NEAR(d.up, page[0].up, kWithin);
    }
}

// A line replaced on its own places a typed accent its font has no letter for as a
// rewrite of its paragraph does: by the page's accents over other letters of the font on
// any of its lines. memman p. 77's Bookman line "\u2026 Iris Jackie" draws no accent over a
// small letter itself; the row below draws the dot of "\u0141au\u1E59a". A typed
// "\u1E03" has its dot as high over the b as a rewrite puts it (mutool, 0.005 pt; before,
// TeX's rule from the font alone set it 0.145 pt lower) and as clear of its letter as the
// page's over the r (pdftoppm at 1200 dpi); pdftotext reads the word, qpdf finds the file
// sound.
TEST_F(ParagraphOutside, AReplacedLinePlacesATypedAccentAsARewriteOfItsParagraphDoes) {
    const std::string memman = "/usr/share/doc/texlive-doc/latex/memoir/memman.pdf";
    ASSERT_TRUE(std::filesystem::exists(memman)) << "texlive documentation missing";
    constexpr int kPage = 77;
    struct Case {
        std::string_view line, from, to;
        std::string_view letters;  // the letter and its accent, as mutool reads them
    };
    const Case cases[] = {
        {"\u00C5ngel\u00E5 Beatrice Claire Diana \u00C9rica Fran\u00E7oise Ginette H\u00E9l\u00E8ne Iris Jackie", "Jackie",
         "Ja\u1E03ckie", "b\u02D9"},
        {"Ur\u0161ula Vivian Wendy Xanthippe Yv\u00F8nne Z\u00E4zilie", "Wendy", "Wend\u1E23", "h\u02D9"},
    };
    const auto up_of = [](const std::string& pdf, std::string_view letters) -> std::optional<double> {
        for (const AccentOverLetter& a : accents_over_letters(pdf, kPage))
            if (a.letters == letters) return a.up;
        return std::nullopt;
    };
    const std::vector<testing::PlacedLetter> reference =
        testing::letters_of_text(testing::mupdf_letters(memman, kPage), "\u02D9r");
    ASSERT_EQ(reference.size(), 2u) << "mutool reads no dot over an r";
    const std::optional<double> page_white = white_under_accent(dir, memman, kPage, reference[1]);
    ASSERT_TRUE(page_white);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.to));
        cos::Document rewritten = testing::open_bytes(read_file(memman));
        ASSERT_TRUE(rewrite_words(rewritten, kPage - 1, "\u00C5ngel\u00E5 Beatrice", c.from, c.to));
        const std::optional<double> rewrite_up = up_of(testing::save_to(dir, rewritten, "accent-rewritten.pdf"), c.letters);
        ASSERT_TRUE(rewrite_up) << "mutool reads no accent over the letter the rewrite typed";

        cos::Document doc = testing::open_bytes(read_file(memman));
        const auto runs = read_text_runs(doc, kPage - 1);
        ASSERT_TRUE(runs);
        const auto line = std::ranges::find(*runs, std::string(c.line), &TextRun::text);
        ASSERT_NE(line, runs->end());
        std::string text(c.line);
        text.replace(text.find(c.from), c.from.size(), c.to);
        const auto replaced = replace_run_text(doc, kPage - 1, static_cast<std::uint64_t>(line - runs->begin()), text);
        ASSERT_TRUE(replaced) << replaced.error().message();
        EXPECT_FALSE(*replaced) << "written in " << **replaced;
        const std::string edited = testing::save_to(dir, doc, "accent-replaced.pdf");
        const testing::Run check = run("qpdf --check '" + edited + "'");
        EXPECT_EQ(check.status, 0) << check.output;
        const std::string read = composed(run("pdftotext -f 77 -l 77 '" + edited + "' -").output);
        EXPECT_NE(read.find(composed(c.to)), std::string::npos) << "pdftotext does not read " << c.to;
        const std::optional<double> up = up_of(edited, c.letters);
        ASSERT_TRUE(up) << "mutool reads no accent over the typed letter";
        EXPECT_NEAR(*up, *rewrite_up, 0.005);
        const std::string accent_first = std::string(c.letters.substr(1)) + std::string(c.letters.substr(0, 1));
        const std::vector<testing::PlacedLetter> typed =
            testing::letters_of_text(testing::mupdf_letters(edited, kPage), accent_first);
        ASSERT_EQ(typed.size(), 2u);
        const std::optional<double> white = white_under_accent(dir, edited, kPage, typed[1]);
        ASSERT_TRUE(white) << "no white parts the typed accent from its letter";
        EXPECT_NEAR(*white, *page_white, 0.15);
    }
}

// xyguide p. 2's diagram holds a paragraph that is only a bullet, in CMSY10, a font with
// no letters. Words written after it are drawn in the page's running text face, CMR10, as
// mutool reads them, with the bullet where it was: pdffonts lists the page's fonts as
// before (a Noto face was borrowed for them), pdftotext reads the row and pdftoppm draws it.
TEST_F(ParagraphOutside, WordsWrittenAfterABulletAloneTakeThePagesRunningTextFace) {
    const char* xyguide = "/usr/share/doc/texlive-doc/generic/xypic/xyguide.pdf";
    ASSERT_TRUE(std::filesystem::exists(xyguide)) << "texlive documentation missing";
    for (const std::string_view text : {std::string_view("\u2022 note"), std::string_view("\u2022 Note 5")}) {
        SCOPED_TRACE(std::string(text));
        cos::Document doc = testing::open_bytes(read_file(xyguide));
        const std::vector<Paragraph> paragraphs = paragraphs_of(doc, 1);
        const auto bullet = std::ranges::find(paragraphs, std::string("\u2022"), &Paragraph::text);
        ASSERT_NE(bullet, paragraphs.end());
        auto note = rewrite_paragraph(doc, 1, static_cast<std::uint64_t>(bullet - paragraphs.begin()), text, {});
        ASSERT_TRUE(note) << note.error().message();
        const std::string edited = testing::save_to(dir, doc, "bullet.pdf");
        const testing::Run check = run("qpdf --check '" + edited + "'");
        EXPECT_EQ(check.status, 0) << check.output;
        EXPECT_EQ(testing::font_lines(edited, 2), testing::font_lines(xyguide, 2));
        EXPECT_NE(run("pdftotext -f 2 -l 2 '" + edited + "' -").output.find(std::string(text) + "\n"), std::string::npos);
        const std::vector<testing::PlacedLetter> letters = testing::letters_of_text(testing::mupdf_letters(edited, 2), text);
        ASSERT_EQ(letters.size(), text.size() - std::ranges::count(text, ' ') - 2) << "mutool does not read it";
        EXPECT_EQ(letters.front().font, "CMSY10");
        for (std::size_t i = 1; i < letters.size(); ++i) EXPECT_EQ(letters[i].font, "CMR10") << letters[i].letter;
        EXPECT_EQ(testing::undrawn_letters(dir, edited, 2, text), std::vector<std::string>{});
    }
}

// btxdoc's first list item on page 2 with a sentence added grows by a line, which starts
// where the item's rows after the first do (its hanging indent), not at the item's number:
// pdftotext finds the new line's first word there.
TEST_F(ParagraphOutside, AListItemGrownByALineKeepsItsHangingIndent) {
    ASSERT_TRUE(std::filesystem::exists(kBtxdoc)) << "texlive documentation missing";
    cos::Document doc = testing::open_bytes(read_file(kBtxdoc));
    const std::string added = " The entries come in the order of the database files, one file after another.";
    const std::optional<Rewritten> rewritten = rewrite_words(doc, 1, "1. With the single", "the command.", "the command." + added);
    ASSERT_TRUE(rewritten);
    const Paragraph& before = rewritten->before;
    ASSERT_EQ(before.rows.size(), 5u);
    const std::vector<TextRun> runs = *read_text_runs(testing::open_bytes(read_file(kBtxdoc)), 1);
    double indent = INFINITY;
    for (std::size_t index : before.rows[1]) indent = std::min(indent, runs.at(index).bbox.x0);
    ASSERT_NEAR(indent, 159.67, 0.01);
    const std::vector<Word> words = poppler_words(testing::save_to(dir, doc, "grown.pdf"), 2);
    const double last_row = testing::page_height(doc, 1) - before.bbox.y0;  // the bottom of the old last row
    const auto below = std::ranges::find_if(
        words, [&](const Word& w) { return w.text == "the" && w.box.y0 > last_row && w.box.y0 < last_row + 12; });
    ASSERT_NE(below, words.end()) << "no line below the item's old rows";
    EXPECT_NEAR(below->box.x0, indent, 0.5);
}

// A word changed in a later row of a paragraph TeX set: the rows before it stay as they
// were, their words where pdftotext read them on the original page to the last digit (a
// row whose spaces TeX set closer than the next one's, one ending "differ-", the BibTeX
// and e-TeX logos' lowered letters), and the changed row reads the new words.
TEST_F(ParagraphOutside, RowsBeforeTheFirstChangedWordKeepTheirWordsAndPlaces) {
    ASSERT_TRUE(std::filesystem::exists(kBtxdoc) && std::filesystem::exists(kEtexMan)) << "texlive documentation missing";
    struct Case {
        std::string file;
        std::uint64_t page;
        std::string_view start, from, to;
    };
    for (const Case& c : {Case{kBtxdoc, 1, "This section describes", "a lot fewer", "many fewer"},
                          Case{kEtexMan, 0, "We have tried", "respectively", "in turn"}}) {
        SCOPED_TRACE(c.file);
        cos::Document doc = testing::open_bytes(read_file(c.file));
        const std::optional<Rewritten> rewritten = rewrite_words(doc, c.page, c.start, c.from, c.to);
        ASSERT_TRUE(rewritten);
        // The words of the rows before the one holding the change, as the raw text has them.
        const std::string& raw = rewritten->before.raw_text;
        const std::size_t row_start = raw.rfind('\n', raw.find(c.from));
        ASSERT_NE(row_start, std::string::npos);
        std::size_t kept = 0;
        for (bool in_word = false; char ch : std::string_view(raw).substr(0, row_start)) {
            const bool space = ch == ' ' || ch == '\n';
            kept += !space && !in_word;
            in_word = !space;
        }
        ASSERT_GE(kept, 10u);
        const std::string edited = testing::save_to(dir, doc, "kept_rows.pdf");
        EXPECT_EQ(run("qpdf --check '" + edited + "'").status, 0);
        const std::vector<Word> before = poppler_words(c.file, static_cast<int>(c.page) + 1);
        const std::vector<Word> after = poppler_words(edited, static_cast<int>(c.page) + 1);
        const std::string first(c.start.substr(0, c.start.find(' ')));
        const auto at = std::ranges::find(before, first, &Word::text);
        const auto at_after = std::ranges::find(after, first, &Word::text);
        ASSERT_TRUE(at != before.end() && at_after != after.end());
        ASSERT_GE(before.end() - at, static_cast<std::ptrdiff_t>(kept + 1));
        ASSERT_GE(after.end() - at_after, static_cast<std::ptrdiff_t>(kept + 1));
        for (std::size_t i = 0; i < kept; ++i) {
            const Word& a = at[static_cast<std::ptrdiff_t>(i)];
            const Word& b = at_after[static_cast<std::ptrdiff_t>(i)];
            EXPECT_EQ(a.text, b.text) << i;
            EXPECT_TRUE(a.box.x0 == b.box.x0 && a.box.y0 == b.box.y0 && a.box.x1 == b.box.x1 && a.box.y1 == b.box.y1)
                << a.text << " moved: " << a.box.x0 << "," << a.box.y0 << " -> " << b.box.x0 << "," << b.box.y0;
        }
        const std::string read = squeezed(run("pdftotext -f " + std::to_string(c.page + 1) + " -l " +
                                              std::to_string(c.page + 1) + " '" + edited + "' -").output);
        EXPECT_NE(read.find(std::string(c.to)), std::string::npos) << read;
    }
}

// One word of a justified paragraph TeX set made bold, its text unchanged (as the
// window's Bold does with a selected word): the rows keep their words and their breaks,
// and each row but the last still ends where TeX ended it (pdftotext -bbox), a row TeX
// stretched a lot as well; the word is drawn in a bold face (pdffonts), and no other
// word moves up or down.
TEST_F(ParagraphOutside, AWordRestyledInAJustifiedParagraphLeavesEveryRowFlush) {
    struct Case {
        std::string file;
        std::uint64_t page;
        std::string_view holding, word;
    };
    for (const Case& c : {Case{kXyguide, 0, "Several styles of input", "Several"},
                          Case{kEtexMan, 0, "We have tried", "respectively"},
                          Case{kBtxdoc, 0, "This document has three parts", "three"}}) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(std::filesystem::exists(c.file)) << "texlive documentation missing";
        cos::Document doc = testing::open_bytes(read_file(c.file));
        const std::uint64_t index = paragraph_holding(doc, c.page, c.holding).first;
        const Paragraph before = paragraphs_of(doc, c.page).at(index);
        ASSERT_GE(before.rows.size(), 4u);
        const std::size_t at = before.text.find(c.word);
        ASSERT_NE(at, std::string::npos);
        ParagraphStyle style;
        StyleRange bold;
        bold.start = at;
        bold.end = at + c.word.size();
        bold.standard_face = StandardFace{StandardFamily::Times, true, false};
        style.ranges.push_back(bold);
        auto note = rewrite_paragraph(doc, c.page, index, before.text, style);
        ASSERT_TRUE(note) << note.error().message();
        const std::string edited = testing::save_to(dir, doc, "restyled.pdf");
        EXPECT_EQ(run("qpdf --check '" + edited + "'").status, 0);
        EXPECT_NE(run("pdffonts -f " + std::to_string(c.page + 1) + " -l " + std::to_string(c.page + 1) + " '" + edited +
                      "'").output.find("Times-Bold"),
                  std::string::npos);

        // Each row's band down the page, from the original's runs; the words pdftotext
        // reads with their middle in it, before and after.
        const std::vector<TextRun> runs = *read_text_runs(testing::open_bytes(read_file(c.file)), c.page);
        const double height = testing::page_height(doc, c.page);
        const std::vector<Word> original = poppler_words(c.file, static_cast<int>(c.page) + 1);
        const std::vector<Word> restyled = poppler_words(edited, static_cast<int>(c.page) + 1);
        const auto row_words = [&](const std::vector<Word>& words, const std::vector<std::size_t>& row) {
            double top = INFINITY, bottom = -INFINITY;
            for (std::size_t r : row) top = std::min(top, height - runs.at(r).bbox.y1), bottom = std::max(bottom, height - runs.at(r).bbox.y0);
            std::vector<Word> out;
            std::ranges::copy_if(words, std::back_inserter(out), [&](const Word& w) {
                const double middle = (w.box.y0 + w.box.y1) / 2;
                return middle > top && middle < bottom && w.box.x0 >= before.bbox.x0 - 1 && w.box.x1 <= before.bbox.x1 + 1;
            });
            std::ranges::sort(out, {}, [](const Word& w) { return w.box.x0; });
            return out;
        };
        for (std::size_t r = 0; r < before.rows.size(); ++r) {
            SCOPED_TRACE("row " + std::to_string(r + 1));
            const std::vector<Word> old_row = row_words(original, before.rows[r]);
            const std::vector<Word> new_row = row_words(restyled, before.rows[r]);
            ASSERT_FALSE(old_row.empty());
            ASSERT_EQ(new_row.size(), old_row.size());
            for (std::size_t w = 0; w < old_row.size(); ++w) {
                EXPECT_EQ(new_row[w].text, old_row[w].text);
                if (old_row[w].text != c.word) {
                    EXPECT_NEAR(new_row[w].box.y1, old_row[w].box.y1, 0.1) << old_row[w].text;
                }
            }
            if (r + 1 < before.rows.size()) {
                EXPECT_NEAR(new_row.back().box.x1, old_row.back().box.x1, 0.5) << old_row.back().text;
            }
            EXPECT_NEAR(new_row.front().box.x0, old_row.front().box.x0, 0.5) << old_row.front().text;
        }
    }
}

// The title of a TeX title block, set larger than the authors and the date centred under
// it, reads as a paragraph of its own, and a rewrite with a word changed (longer, so
// that array's title breaks anew; shorter in graphicx's, over authors set a little
// wider) keeps it centred on its axis: pdftotext reads its
// first line's middle within a point of where it was, and every word under the title
// (authors, date, the text below) where it was.
TEST_F(ParagraphOutside, ATitleReadsApartFromItsAuthorsAndARewriteKeepsItCentred) {
    struct Case {
        std::string file;
        std::string_view title;
        std::string_view from, to;
    };
    const std::string tools = "/usr/share/doc/texlive-doc/latex/tools/";
    for (const Case& c : {Case{tools + "array.pdf", "A new implementation of LATEX’s tabular and array environment∗",
                               "array environment", "arrays environment"},
                          Case{tools + "multicol.pdf", "An environment for multicolumn output∗†", "for multicolumn",
                               "for a multicolumn"},
                          Case{"/usr/share/doc/texlive-doc/latex/graphics/graphicx.pdf", "The graphicx package∗",
                               "graphicx package", "graphic package"}}) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(std::filesystem::exists(c.file)) << "texlive documentation missing";
        cos::Document doc = testing::open_bytes(read_file(c.file));
        const std::string first(c.title.substr(0, c.title.find(' ')));
        const std::optional<Rewritten> rewritten = rewrite_words(doc, 0, c.title, c.from, c.to);
        ASSERT_TRUE(rewritten);
        EXPECT_EQ(rewritten->before.text, c.title);
        const std::string edited = testing::save_to(dir, doc, "title.pdf");
        EXPECT_EQ(run("qpdf --check '" + edited + "'").status, 0);
        const std::vector<Word> before = poppler_words(c.file, 1);
        const std::vector<Word> after = poppler_words(edited, 1);
        ASSERT_FALSE(before.empty() || after.empty());
        // The first line: the words on the first word's line, as pdftotext reads it.
        const auto middle = [](std::span<const Word> words) {
            double x0 = INFINITY, x1 = -INFINITY;
            for (const Word& w : words)
                if (std::fabs(w.box.y1 - words.front().box.y1) < 1) x0 = std::min(x0, w.box.x0), x1 = std::max(x1, w.box.x1);
            return (x0 + x1) / 2;
        };
        EXPECT_EQ(after.front().text, first);
        EXPECT_NEAR(middle(after), middle(before), 1.0);
        const std::string last_word(c.from.substr(c.from.rfind(' ') + 1));
        const auto end = std::ranges::find(before, last_word, &Word::text);
        ASSERT_NE(end, before.end());
        std::size_t under = 0;
        for (const Word& w : before) {
            if (!(w.box.y0 > end->box.y1)) continue;
            ++under;
            EXPECT_TRUE(std::ranges::any_of(after, [&](const Word& a) {
                return a.text == w.text && std::fabs(a.box.x0 - w.box.x0) < 0.01 && std::fabs(a.box.y0 - w.box.y0) < 0.01;
            })) << w.text << " at " << w.box.x0 << "," << w.box.y0 << " moved";
        }
        EXPECT_GE(under, 50u);
        const std::string read = squeezed(run("pdftotext -f 1 -l 1 '" + edited + "' -").output);
        EXPECT_NE(read.find(std::string(c.to)), std::string::npos) << read;
    }
}

// The authors of a title block over its date, centred rows of one size under the title,
// with a word of the author row changed (shorter in array's, longer and in a face of the
// system in lscape's, turned on its page; the row's last word longer in xcolor's and
// rotating's, where the date's first word would fit after the author row, so that the
// break is kept only as its author's; in amsldoc's, centred under no wider line, the
// paragraph's widest row stands for the column, and the date keeps its row over the
// revisions): the row keeps its words, centred on its own axis
// within a point as pdftotext reads it, and the date row stays where it was (set again
// after the changed row, within half a point).
TEST_F(ParagraphOutside, AnAuthorRowRewrittenStaysCentredOverTheDate) {
    struct Case {
        std::string file;
        std::string_view start, from, to;
        std::string_view first, date;  // the author row's first word, a word of the date
        bool turned;  // the rows run up the page as pdftotext reads it
    };
    const std::string tex = "/usr/share/doc/texlive-doc/latex/";
    for (const Case& c : {Case{tex + "tools/array.pdf", "Frank Mittelbach", "Mittelbach", "M.", "Frank", "October", false},
                          Case{tex + "graphics/lscape.pdf", "D. P. Carlisle", "Carlisle", "Carlysle", "D.", "2020/05/28",
                               true},
                          Case{tex + "xcolor/xcolor.pdf", "Dr. Uwe Kern", "Kern", "Kerner", "Dr.", "(2022/06/12)", false},
                          Case{tex + "graphics/rotating.pdf", "Robin Fairbairns", "Barroca", "Barrocas", "Robin", "October",
                               false},
                          Case{tex + "amsmath/amsldoc.pdf", "American Mathematical", "Project", "Projects", "American",
                               "1999-12-13", false}}) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(std::filesystem::exists(c.file)) << "texlive documentation missing";
        cos::Document doc = testing::open_bytes(read_file(c.file));
        ASSERT_TRUE(rewrite_words(doc, 0, c.start, c.from, c.to));
        const std::string edited = testing::save_to(dir, doc, "authors.pdf");
        EXPECT_EQ(run("qpdf --check '" + edited + "'").status, 0);
        const std::vector<Word> before = poppler_words(c.file, 1);
        const std::vector<Word> after = poppler_words(edited, 1);
        // The words on the line of `word`, and the middle of that line along it.
        const auto line_of = [&](std::span<const Word> words, std::string_view word) {
            std::vector<std::string> texts;
            double lo = INFINITY, hi = -INFINITY;
            const auto at = std::ranges::find(words, word, &Word::text);
            if (at == words.end()) return std::pair{texts, static_cast<double>(NAN)};
            for (const Word& w : words) {
                const bool on_line = c.turned ? std::fabs(w.box.x1 - at->box.x1) < 1 : std::fabs(w.box.y1 - at->box.y1) < 1;
                if (!on_line) continue;
                texts.push_back(w.text);
                lo = std::min(lo, c.turned ? w.box.y0 : w.box.x0);
                hi = std::max(hi, c.turned ? w.box.y1 : w.box.x1);
            }
            return std::pair{texts, (lo + hi) / 2};
        };
        const auto [row_before, middle_before] = line_of(before, c.first);
        const auto [row_after, middle_after] = line_of(after, c.first);
        std::vector<std::string> wanted = row_before;
        std::ranges::replace(wanted, std::string(c.from), std::string(c.to));
        EXPECT_EQ(std::multiset<std::string>(row_after.begin(), row_after.end()),
                  std::multiset<std::string>(wanted.begin(), wanted.end()));
        EXPECT_NEAR(middle_after, middle_before, 1.0);
        const auto date = std::ranges::find(before, c.date, &Word::text);
        ASSERT_NE(date, before.end());
        EXPECT_TRUE(std::ranges::any_of(after, [&](const Word& a) {
            return a.text == date->text && std::fabs(a.box.x0 - date->box.x0) < 0.5 && std::fabs(a.box.y0 - date->box.y0) < 0.5;
        })) << c.date << " moved";
    }
}

// Two paragraphs in one font that the page's reading joins (the first's last row ends
// short, the second follows at the same pitch), a word of the second changed: the
// first's last row stays where its author ended it. pdftotext reads "ends here." at the
// end of a line and the second paragraph's first words at the start of the next, and the
// page's reading still takes the rows as one paragraph with the new text.
TEST_F(ParagraphOutside, ARowItsAuthorEndedKeepsItsBreakInARewriteInOneFont) {
    const std::string content =
        "BT /F1 11 Tf 72 700 Td (The first paragraph has two lines of text which run all the way across) Tj "
        "0 -14 Td (and then it ends here.) Tj 0 -14 Td (The second paragraph follows at once, without any space "
        "between the two,) Tj 0 -14 Td (and it also has a second line.) Tj ET";
    cos::Document doc = testing::open_pdf(testing::pages_pdf(
        {"/MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R"},
        {{"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"}, {"<< >>", content}}));
    const std::vector<Paragraph> before = paragraphs_of(doc, 0);
    ASSERT_EQ(before.size(), 1u);
    ASSERT_EQ(before[0].rows.size(), 4u);
    std::string text = before[0].text;
    text.replace(text.find("space"), 5, "gap");
    auto note = rewrite_paragraph(doc, 0, 0, text, {});
    ASSERT_TRUE(note) << note.error().message();
    const std::vector<Paragraph> after = paragraphs_of(doc, 0);
    EXPECT_TRUE(std::ranges::any_of(after, [&](const Paragraph& p) { return p.text == text; }));
    const std::string edited = testing::save_to(dir, doc, "ended.pdf");
    EXPECT_EQ(run("qpdf --check '" + edited + "'").status, 0);
    const std::string read = run("pdftotext '" + edited + "' -").output;
    EXPECT_NE(read.find("and then it ends here.\nThe second paragraph"), std::string::npos) << read;
    EXPECT_NE(read.find("without any gap"), std::string::npos) << read;
}

// A face loaded into the page shapes a paragraph its subset cannot show: each line is set
// whole in it, as a shaper sets it.
TEST_F(ParagraphOutside, ALoadedFaceShapesTheParagraph) {
    struct Case {
        std::string font;
        std::string text;
    };
    const Case cases[] = {
        {"/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf",
         "\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 \u0641\u064A \u0647\u0630\u0647 "
         "\u0627\u0644\u0641\u0642\u0631\u0629"},
        {"/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf",
         "\u0928\u092E\u0938\u094D\u0924\u0947 \u0926\u0941\u0928\u093F\u092F\u093E \u092F\u0939 "
         "\u0905\u0928\u0941\u091A\u094D\u091B\u0947\u0926 \u0939\u0948"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        const std::string bytes = read_file(c.font);
        ASSERT_FALSE(bytes.empty()) << c.font << " (fonts-noto-core) is missing";
        cos::Document doc = testing::open_bytes(read_file(kWriter));
        ASSERT_TRUE(load_document_font(doc, 0, base::as_bytes(bytes)));
        auto note = rewrite_paragraph(doc, 0, 0, c.text, {});
        ASSERT_TRUE(note) << note.error().message();
        const std::string edited = testing::save_to(dir, doc, "shaped.pdf");
        EXPECT_EQ(run("qpdf --check '" + edited + "'").status, 0);
        EXPECT_NE(poppler_readings(edited, 1).find(without_white_space(c.text)), std::string::npos);
        EXPECT_EQ(testing::undrawn_letters(dir, edited, 1, c.text), std::vector<std::string>{});
    }
}

TEST_F(ParagraphOutside, PageFontsAreTheEmbeddedOnesPdffontsLists) {
    const cos::Document doc = testing::open_bytes(read_file(kWriter));
    auto fonts = page_fonts_for_editing(doc, 0);
    ASSERT_TRUE(fonts);
    std::set<std::string> ours;
    for (const PageFontEntry& f : *fonts)
        if (!f.resource.starts_with(kApprovedFontPrefix)) ours.insert(f.display_name);
    std::set<std::string> listed;
    for (const std::string& line : testing::font_lines(kWriter, 1)) {
        const std::string name = line.substr(0, line.find('|'));
        if (line.find("|yes|") != std::string::npos) listed.insert(name.substr(name.find('+') + 1));
    }
    EXPECT_EQ(ours, listed);
}

TEST_F(ParagraphOutside, TheEmbeddedType1FontsOfATeXPageAreOffered) {
    ASSERT_TRUE(std::filesystem::exists(kBtxdoc)) << "texlive documentation missing";
    const cos::Document doc = testing::open_bytes(read_file(kBtxdoc));
    auto fonts = page_fonts_for_editing(doc, 0);
    ASSERT_TRUE(fonts);
    std::set<std::string> ours;
    for (const PageFontEntry& f : *fonts) {
        ours.insert(f.display_name);
        const std::string start(reinterpret_cast<const char*>(f.program.data()), std::min<std::size_t>(f.program.size(), 2));
        EXPECT_EQ(start, "%!") << f.display_name;
    }
    std::set<std::string> listed;
    for (const std::string& line : testing::font_lines(kBtxdoc, 1)) {
        const std::string name = line.substr(0, line.find('|'));
        if (line.find("|Type 1|yes|") != std::string::npos) listed.insert(name.substr(name.find('+') + 1));
    }
    EXPECT_FALSE(listed.empty());
    EXPECT_EQ(ours, listed);
}

// The bare CFF programs of TeX pages (pdfTeX's Type 1C subsets, LuaTeX's CID-keyed
// ones) are offered as OpenType faces, so that the editor shows and shapes text in the
// page's own face. Every such font in which mutool reads characters is offered; HarfBuzz
// finds in its face a glyph for each letter mutool reads in it and, where the program
// names its glyphs, fontTools finds the letter mapped to the glyph of its name exactly
// when the program has one (a subset may show "ff" without an "f").
TEST_F(ParagraphOutside, TheEmbeddedCffFontsOfATeXPageAreOffered) {
    ASSERT_TRUE(std::filesystem::exists(kXyguide) && std::filesystem::exists(kPgfManual)) << "texlive documentation missing";
    struct Case {
        const char* file;
        std::uint64_t page;
        std::string type;  // as pdffonts names it
        bool named;        // whether the program names its glyphs after the letters
    };
    const Case cases[] = {{kXyguide, 0, "Type 1C", true}, {kPgfManual, 199, "CID Type 0C", false}};
    const std::string named_check =
        "/usr/bin/python3 -c \"import sys\nfrom fontTools.ttLib import TTFont\n"
        "f = TTFont(sys.argv[1], checkChecksums=2)\nnames = set(f.getGlyphOrder())\ncmap = f.getBestCmap()\n"
        "for c in sys.argv[2]:\n"
        "  got, want = cmap.get(ord(c), '-'), c if c in names else '-'\n"
        "  if got != want: print(c, got, want)\n\" ";
    const auto after_plus = [](const std::string& name) { return name.substr(name.find('+') + 1); };
    const auto joined = [](const std::set<std::string>& names) {
        std::string out;
        for (const std::string& name : names) out += name + " ";
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const cos::Document doc = testing::open_bytes(read_file(c.file));
        auto fonts = page_fonts_for_editing(doc, c.page);
        ASSERT_TRUE(fonts) << fonts.error().message();
        const int number = static_cast<int>(c.page) + 1;
        std::set<std::string> listed;
        for (const std::string& line : testing::font_lines(c.file, number))
            if (line.find("|" + c.type + "|yes|") != std::string::npos) listed.insert(after_plus(line.substr(0, line.find('|'))));
        std::set<std::string> readable;
        std::map<std::string, std::set<char>> letters;
        for (const testing::PlacedLetter& l : testing::mupdf_letters(c.file, number)) {
            if (listed.contains(after_plus(l.font))) readable.insert(after_plus(l.font));
            if (l.letter.size() == 1 && std::isalpha(static_cast<unsigned char>(l.letter[0])))
                letters[after_plus(l.font)].insert(l.letter[0]);
        }
        std::set<std::string> offered;
        for (const PageFontEntry& f : *fonts) {
            if (!listed.contains(f.display_name)) continue;
            offered.insert(f.display_name);
            const std::string start(reinterpret_cast<const char*>(f.program.data()), std::min<std::size_t>(f.program.size(), 4));
            EXPECT_EQ(start, "OTTO") << f.display_name;
            const std::string text(letters[f.display_name].begin(), letters[f.display_name].end());
            if (text.empty()) continue;
            const std::string path = dir.write(f.display_name + ".otf", std::string(base::as_chars(f.program.view())));
            if (c.named) {
                const auto mismatches = run(named_check + "'" + path + "' '" + text + "'");
                EXPECT_EQ(mismatches.status, 0) << mismatches.output;
                EXPECT_EQ(mismatches.output, "") << f.display_name << " (letter, its glyph, the glyph of its name)";
                continue;
            }
            const std::string ids = run("hb-shape --no-positions --no-clusters --no-glyph-names '" + path + "' '" + text + "'").output;
            for (const char* notdef : {"[0|", "|0|", "|0]"})
                EXPECT_EQ(ids.find(notdef), std::string::npos) << f.display_name << " " << text << ": " << ids;
        }
        EXPECT_FALSE(readable.empty());
        EXPECT_TRUE(std::ranges::includes(offered, readable)) << joined(readable) << "| " << joined(offered);
    }
}

// The words pdftotext -bbox reads on each row of a paragraph as it stood on the page,
// from the top, and the gaps between them: a word of the paragraph's box belongs to the
// row whose baseline is nearest the bottom of its box (a logo's raised and lowered
// letters to their row).
struct RowRead {
    std::string words;
    std::vector<double> gaps;
    double x0 = 0, x1 = 0;  // where its first word starts and its last ends
};

std::vector<RowRead> rows_read(const std::string& pdf, int page, double height, const std::vector<double>& baselines,
                               const geom::Rect& box) {
    std::vector<std::vector<Word>> rows(baselines.size());
    for (const Word& w : poppler_words(pdf, page)) {
        if (w.box.x0 < box.x0 - 1 || w.box.x1 > box.x1 + 1 || w.box.y0 < height - box.y1 - 1 || w.box.y1 > height - box.y0 + 1)
            continue;
        const auto nearest = std::ranges::min_element(baselines, {}, [&](double b) { return std::fabs(height - b - w.box.y1); });
        rows[static_cast<std::size_t>(nearest - baselines.begin())].push_back(w);
    }
    std::vector<RowRead> out;
    for (std::vector<Word>& row : rows) {
        std::ranges::sort(row, {}, [](const Word& w) { return w.box.x0; });
        RowRead read;
        for (std::size_t i = 0; i < row.size(); ++i) {
            read.words += (i ? " " : "") + row[i].text;
            if (i) read.gaps.push_back(row[i].box.x0 - row[i - 1].box.x1);
        }
        if (!row.empty()) read.x0 = row.front().box.x0, read.x1 = row.back().box.x1;
        out.push_back(std::move(read));
    }
    return out;
}

// A paragraph's rows as pdftotext reads them before and after a rewrite, and its size;
// the rewritten file, the paragraph's box on the page and the page's height.
struct RowsRewritten {
    std::vector<RowRead> before, after;
    double size = 0;
    std::string edited;
    geom::Rect box;
    double height = 0;
};

// The paragraph of page `page` of `file` that starts with `start` rewritten with `from`
// made `to`, saved in `dir`: qpdf finds the file sound, and pdftotext reads the page as
// before but the word. None when the rewrite fails or pdftotext reads another number of
// rows.
std::optional<RowsRewritten> rewrite_read(const TempDir& dir, const std::string& file, std::uint64_t page,
                                          std::string_view start, std::string_view from, std::string_view to) {
    const int number = static_cast<int>(page) + 1;
    const auto reading = [&](const std::string& pdf) {
        return squeezed(run("pdftotext -f " + std::to_string(number) + " -l " + std::to_string(number) + " '" + pdf + "' -").output);
    };
    cos::Document doc = testing::open_bytes(read_file(file));
    auto runs = read_text_runs(doc, page);
    const std::optional<Rewritten> rewritten = runs ? rewrite_words(doc, page, start, from, to) : std::nullopt;
    if (!rewritten) return std::nullopt;
    const Paragraph& before = rewritten->before;
    const std::string edited = testing::save_to(dir, doc, "rewritten.pdf");
    const testing::Run sound = run("qpdf --check '" + edited + "'");
    EXPECT_EQ(sound.status, 0) << sound.output;

    std::string wanted = reading(file);
    wanted.replace(wanted.find(from), from.size(), to);
    EXPECT_EQ(reading(edited), wanted);

    std::vector<double> baselines;
    for (const auto& row : before.rows) baselines.push_back((*runs)[row.front()].baseline);
    const double height = testing::page_height(doc, page);
    RowsRewritten out{rows_read(file, number, height, baselines, before.bbox),
                      rows_read(edited, number, height, baselines, before.bbox), (*runs)[before.rows.front().front()].size,
                      edited, before.bbox, height};
    EXPECT_EQ(out.after.size(), out.before.size());
    if (out.after.size() != out.before.size()) return std::nullopt;
    return out;
}

// A justified paragraph rewritten with a word changed in a row whose words then fall
// short of the column: rotating's abstract ("documents" made "describes", its row holding
// the LaTeX logo, the next row one TeX set with its spaces closed up to hold "floating"),
// and two whose rows need no new stretch (etex_man's, ten rows with TeX's logos, and
// btxdoc's). pdftotext
// reads the page in its layout order as before but the word (a row stretched so far that
// its gaps pass about 0.47 of the size is parted there, the logo's raised A and lowered E
// read apart from it); no row's gaps grow past that or that row's own on the page; every other row but the last keeps its words and its gaps, and qpdf finds the
// file sound.
TEST_F(ParagraphOutside, AStretchedJustifiedRowKeepsItsGapsNarrowAndTheOtherRowsAsTheyWere) {
    const std::string rotating = "/usr/share/doc/texlive-doc/latex/graphics/rotating.pdf";
    ASSERT_TRUE(std::filesystem::exists(rotating) && std::filesystem::exists(kEtexMan) && std::filesystem::exists(kBtxdoc))
        << "texlive documentation missing";
    struct Case {
        std::string file;
        std::uint64_t page;
        std::string_view start, from, to;
    };
    const Case cases[] = {
        {rotating, 0, "This article documents", "documents", "describes"},
        {kEtexMan, 0, "We have tried", "respectively", "in turn"},
        {kBtxdoc, 1, "This section describes", "a lot fewer", "many fewer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + std::string(c.to));
        const std::optional<RowsRewritten> read = rewrite_read(dir, c.file, c.page, c.start, c.from, c.to);
        ASSERT_TRUE(read);
        const std::vector<RowRead>& old_rows = read->before;
        const std::vector<RowRead>& new_rows = read->after;
        const double size = read->size;
        for (std::size_t i = 0; i < old_rows.size(); ++i) {
            SCOPED_TRACE(new_rows[i].words);
            const double widest = std::ranges::max(old_rows[i].gaps);
            for (double gap : new_rows[i].gaps) EXPECT_LE(gap, std::max(0.47 * size, widest + 0.05));
            if (i + 1 == old_rows.size() || old_rows[i].words.find(c.from) != std::string::npos) continue;
            ASSERT_EQ(new_rows[i].words, old_rows[i].words);
            for (std::size_t k = 0; k < old_rows[i].gaps.size(); ++k) EXPECT_NEAR(new_rows[i].gaps[k], old_rows[i].gaps[k], 0.1);
        }
    }
}

// Left-aligned paragraphs of LibreOffice Writer whose widest row falls between their first
// and their last, so that the one row before the last reaching the paragraph's edge is that
// row itself (the Writer fixture's right-hand column, its second row the widest of four),
// a word changed in a row before it or in it: pdftotext reads the page as before but the
// words, the rows stay ragged (no gap wider than the widest the paragraph's rows had, each
// row the rewrite keeps whole with the gaps it had), and qpdf finds the file sound (the
// rows were taken for justified ones and stretched to the edge, 4.3-6.5 pt for 3.5).
TEST_F(ParagraphOutside, RaggedRowsWhoseWidestIsBetweenTheFirstAndTheLastStayRagged) {
    struct Case {
        std::string_view from, to;
    };
    const Case cases[] = {
        {"starts", "begins"},
        {"continues the", "goes on with the"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.to));
        const std::optional<RowsRewritten> read =
            rewrite_read(dir, kParagraphs, 1, "The second column starts", c.from, c.to);
        ASSERT_TRUE(read);
        double widest = 0;
        for (const RowRead& row : read->before)
            for (double gap : row.gaps) widest = std::max(widest, gap);
        for (std::size_t i = 0; i < read->after.size(); ++i) {
            const RowRead& was = read->before[i];
            const RowRead& now = read->after[i];
            SCOPED_TRACE(now.words);
            for (double gap : now.gaps) EXPECT_LE(gap, widest + 0.05);
            if (now.words != was.words) continue;
            for (std::size_t k = 0; k < was.gaps.size(); ++k) EXPECT_NEAR(now.gaps[k], was.gaps[k], 0.1);
        }
    }
}

// Ragged paragraphs of LibreOffice Writer whose widest row alone reaches the right edge,
// where rows of other paragraphs of the page end too (the pic chapter's pages 2 and 3,
// Writer's gaps between words uneven by up to a tenth of a point), a word in a middle or
// the last row changed: pdftotext reads the page as before but the word, qpdf finds the
// file sound, and every word of the paragraph ahead of the change is read where it stood,
// its box within 0.1 pt (those rows' gaps were evened out to one width, as in a
// justified column, moving words ahead of the change by up to 0.3 pt). Page 1's
// paragraph has rows Writer ended with a space before the line feed: the breaks its
// author set there are kept (they were lost, and the rows before the change wrapped anew).
TEST_F(ParagraphOutside, RaggedRowsReachingTheColumnsEdgeKeepTheWordsAheadOfAChangeInPlace) {
    struct Case {
        std::uint64_t page;
        std::string_view start, from, to;
    };
    const Case cases[] = {
        {1, "The xslanted and yslanted", "its default position", "its usual position"},
        {1, "Arrowhead style is controlled", "7 makes", "9 makes"},
        {2, "DWB pic and gpic", "defaults to 0.3", "defaults then 0.3"},
        {2, "As a GNU extension,", "the outline, shaded", "the border, shaded"},
        {2, "As a GNU extension,", "the color. Example", "the colour. Example"},
        // Rows Writer ended with the space it wrapped them at, whose breaks are kept.
        {0, "pic2plot replaces", "but in most", "but in many"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.to));
        const int number = static_cast<int>(c.page) + 1;
        cos::Document doc = testing::open_bytes(read_file(kPicHtml));
        const double height = testing::page_height(doc, c.page);
        const std::optional<Rewritten> rewritten = rewrite_words(doc, c.page, c.start, c.from, c.to);
        ASSERT_TRUE(rewritten);
        const std::string edited = testing::save_to(dir, doc, "rewritten.pdf");
        const testing::Run sound = run("qpdf --check '" + edited + "'");
        EXPECT_EQ(sound.status, 0) << sound.output;
        const auto reading = [&](const std::string& pdf) {
            return squeezed(run("pdftotext -f " + std::to_string(number) + " -l " + std::to_string(number) + " '" + pdf + "' -").output);
        };
        std::string wanted = reading(kPicHtml);
        wanted.replace(wanted.find(c.from), c.from.size(), c.to);
        EXPECT_EQ(reading(edited), wanted);

        // The words ahead of the change, as pdftotext reads them in the paragraph's box.
        const std::string_view text = rewritten->before.text;
        const auto ahead = static_cast<std::size_t>(std::ranges::count(text.substr(0, text.find(c.from)), ' '));
        const geom::Rect& box = rewritten->before.bbox;
        std::vector<Word> lead;
        for (const Word& w : poppler_words(kPicHtml, number))
            if (lead.size() < ahead && w.box.x0 >= box.x0 - 1 && w.box.x1 <= box.x1 + 1 && w.box.y0 >= height - box.y1 - 3 &&
                w.box.y1 <= height - box.y0 + 3)
                lead.push_back(w);
        ASSERT_EQ(lead.size(), ahead);
        const std::vector<Word> now = poppler_words(edited, number);
        for (const Word& w : lead) {
            const bool kept = std::ranges::any_of(now, [&](const Word& v) {
                return v.text == w.text && std::fabs(v.box.x0 - w.box.x0) <= 0.1 && std::fabs(v.box.x1 - w.box.x1) <= 0.1 &&
                       std::fabs(v.box.y0 - w.box.y0) <= 0.1 && std::fabs(v.box.y1 - w.box.y1) <= 0.1;
            });
            EXPECT_TRUE(kept) << w.text << " at " << w.box.x0 << ", " << w.box.y0;
        }
    }
}

// Justified paragraphs each of one run a row, with a row TeX set with its spaces shrunk
// below their width to hold its words (lineno's first in CMR12 at 3.54 pt for 3.90,
// mdwlist's first at 2.18-2.53 pt, unicode-math's second in Pagella at 2.97 for 3.28), a
// word of that row changed for one of its length: pdftotext reads the page as before but
// the word, the rows keep their words, every row but the last starts and ends where it
// did, none closes its spaces below the narrowest gap its row had (the last, which the
// page's paragraph went on after, stays flush), and qpdf finds the file sound (the rows
// were set again ragged from the first row's indent, or grew a row over the text below).
TEST_F(ParagraphOutside, AJustifiedRowTeXSetWithShrunkSpacesKeepsItsWordsAndEdges) {
    const std::string docs = "/usr/share/doc/texlive-doc/latex/";
    struct Case {
        std::string file;
        std::uint64_t page;
        std::string_view start, from, to;
    };
    const Case cases[] = {
        {docs + "lineno/lineno.pdf", 36, "produces verbose output", "costumized", "customized"},
        {docs + "mdwtools/mdwlist.pdf", 10, "The licenses for most", "designed", "intended"},
        {docs + "unicode-math/unicode-math.pdf", 14, "Table 7: Mathematical", "shapes", "glyphs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + std::string(c.to));
        ASSERT_TRUE(std::filesystem::exists(c.file)) << "texlive documentation missing";
        const std::optional<RowsRewritten> read = rewrite_read(dir, c.file, c.page, c.start, c.from, c.to);
        ASSERT_TRUE(read);
        const std::vector<RowRead>& old_rows = read->before;
        const std::vector<RowRead>& new_rows = read->after;
        for (std::size_t i = 0; i < old_rows.size(); ++i) {
            std::string words = old_rows[i].words;
            if (const std::size_t at = words.find(c.from); at != std::string::npos) words.replace(at, c.from.size(), c.to);
            SCOPED_TRACE(words);
            EXPECT_EQ(new_rows[i].words, words);
            const double narrowest = std::ranges::min(old_rows[i].gaps);
            for (double gap : new_rows[i].gaps) EXPECT_GE(gap, narrowest - 0.1);
            EXPECT_NEAR(new_rows[i].x0, old_rows[i].x0, 0.1);
            if (i + 1 < old_rows.size()) {
                EXPECT_NEAR(new_rows[i].x1, old_rows[i].x1, 0.3);
            }
        }
    }
}

// Justified rows set again with a word of theirs changed end at their column's edge as
// TeX's did, and a row the rewrite keeps whole stays where the page set it. amsldoc p. 23's
// "would contain" made "would hold", in a row whose spaces beside its typewriter words
// keep the page's white at least: they took the row's whole stretch too, and the row ran
// to 453.83 past its edge at 450.58. count1to p. 2's "developers" made "makers": the last
// row, "\count4 ↦ section = 2 …", its arrow drawn over a bar no glyph of the row spells,
// lost the gaps TeX set (the white of a formula, 2.77 pt, taken for a word space of 3.43)
// and moved 0.66 pt. thmtest p. 1's corollary, two rows under its run-in heading, a
// word of its first row made longer (the row ran to 486.92 past 485.45, its spaces not
// closed up as TeX's may) or shorter (it ended at 482.22, left ragged). pgfmanual
// p. 108's licence paragraph, "conditions" made "terms" in its first row. amsthdoc p. 3's
// "instead" made "in its place", whose rows below stretch so far that their letters
// take a spacing too: the spacing after a row's last letter draws nothing, and the rows
// ended that far short of the edge (0.30 and 0.07 pt). Rows holding a space after a
// sentence's end or a comma, which TeX stretches by its space factor more than the others:
// circuitikzmanual p. 36's "The best way" made "The simplest way" (its rows broken anew,
// the third ran to 515.38 past the edge at 514.65), pgfmanual p. 180's "single" made
// "sing" (532.14 past 531.50), count1to p. 2's "solution" made "soluti" (507.43 past
// 506.35) and rotating p. 2's "that" made "thater" (499.26 past 498.40). thmtest p. 2's
// paragraph of two rows under a heading, its first at the column's edge, "repeat" made
// "rerun" (the row was left ragged, ending at 480.18 short of 485.45). pdftotext reads
// the page as before but the word; every row but the last ends where it did, within
// 0.05 pt, or, its words changed, at the column's edge, where its old rows reached
// furthest (rows ending in a letter where those of the old rows did, rows ending in a mark
// the page hangs where the page's rows ending in it reach: p. 36's "section 3.3.3." at
// 514.94, as TeX hangs a full stop further than a hyphen); a row whose words are all kept starts where it did and keeps its gaps, within
// 0.01 pt; every word outside the paragraph stays where it was; qpdf finds the file sound.
TEST_F(ParagraphOutside, JustifiedRowsSetAgainEndAtTheirColumnsEdgeAndKeptRowsStayInPlace) {
    const std::string docs = "/usr/share/doc/texlive-doc/";
    struct Case {
        std::string file;
        std::uint64_t page;
        std::string_view start, from, to;
    };
    const Case cases[] = {
        {docs + "latex/amsmath/amsldoc.pdf", 22, "whereupon the document", "would contain", "would hold"},
        {docs + "latex/ms/count1to.pdf", 1, "A note for developers", "developers", "makers"},
        {docs + "latex/amscls/thmtest.pdf", 0, "Corollary 1.3", "reflection", "mirroring"},
        {docs + "latex/amscls/thmtest.pdf", 0, "Corollary 1.3", "rotation", "turning"},
        {docs + "generic/pgf/pgfmanual.pdf", 107, "This license gives", "gives conditions", "gives terms"},
        {docs + "latex/amscls/amsthdoc.pdf", 2, "If \\newtheorem* is used", "used instead", "used in its place"},
        {docs + "latex/circuitikz/circuitikzmanual.pdf", 35, "The best way to alter", "The best way", "The simplest way"},
        {docs + "generic/pgf/pgfmanual.pdf", 179, "Instead of filling a path", "single", "sing"},
        {docs + "latex/ms/count1to.pdf", 1, "TEX provides an easy", "easy solution", "easy soluti"},
        {docs + "latex/graphics/rotating.pdf", 1, "Note that the package", "that", "thater"},
        {docs + "latex/amscls/thmtest.pdf", 1, "This is a repeat", "repeat", "rerun"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + std::string(c.to));
        ASSERT_TRUE(std::filesystem::exists(c.file)) << "texlive documentation missing";
        const std::optional<RowsRewritten> read = rewrite_read(dir, c.file, c.page, c.start, c.from, c.to);
        ASSERT_TRUE(read);
        // A page may hang a row's closing punctuation past the edge its letters end at
        // (circuitikzmanual's commas and hyphens reach 514.65, its letters 512.99).
        const auto ends_in_letter = [](std::string_view words) {
            for (std::string_view mark : {",", ".", ";", ":", "-", ")", "]", "!", "?", "'", "\"", "’", "”", "–", "—"})
                if (words.ends_with(mark)) return false;
            return true;
        };
        double edge = 0, letter_edge = 0;
        for (std::size_t i = 0; i + 1 < read->before.size(); ++i) {
            edge = std::max(edge, read->before[i].x1);
            if (ends_in_letter(read->before[i].words)) letter_edge = std::max(letter_edge, read->before[i].x1);
        }
        // Where the page's rows ending in a character reach, past the letter edge and up
        // to a third of the size beyond it, most of them (of ends as common, the nearest):
        // TeX hangs each mark by its own amount (circuitikzmanual p. 36's full stops reach
        // 514.94, its hyphens 514.65).
        const int number = static_cast<int>(c.page) + 1;
        const std::vector<testing::Line> page_lines = testing::poppler_lines(c.file, number, read->height);
        const auto page_end = [&](std::string_view words) -> std::optional<double> {
            std::vector<double> ends;
            for (const testing::Line& line : page_lines)
                if (!line.text.empty() && !words.empty() && line.text.back() == words.back() &&
                    line.box.x1 > letter_edge + 0.05 && line.box.x1 < letter_edge + 0.3 * read->size)
                    ends.push_back(line.box.x1);
            std::optional<double> out;
            std::size_t most = 0;
            for (double x : ends) {
                const auto count = static_cast<std::size_t>(
                    std::ranges::count_if(ends, [&](double y) { return std::fabs(y - x) < 0.05; }));
                if (count > most || (count == most && x < *out)) {
                    most = count;
                    out = x;
                }
            }
            return out;
        };
        for (std::size_t i = 0; i < read->before.size(); ++i) {
            const RowRead& was = read->before[i];
            const RowRead& is = read->after[i];
            SCOPED_TRACE(is.words);
            const bool letter = ends_in_letter(is.words);
            const double new_edge = !letter && letter_edge > 0 && page_end(is.words) ? *page_end(is.words)
                                    : letter && letter_edge > 0                     ? letter_edge
                                                                                    : edge;
            if (i + 1 < read->before.size()) {
                EXPECT_NEAR(is.x1, is.words == was.words ? was.x1 : new_edge, 0.05);
            }
            if (is.words != was.words) continue;
            EXPECT_NEAR(is.x0, was.x0, 0.01);
            ASSERT_EQ(is.gaps.size(), was.gaps.size());
            for (std::size_t k = 0; k < was.gaps.size(); ++k) EXPECT_NEAR(is.gaps[k], was.gaps[k], 0.01);
        }
        EXPECT_EQ(words_moved_outside(poppler_words(c.file, number), poppler_words(read->edited, number), {read->box},
                                      read->height),
                  std::vector<std::string>());
    }
}

// Each row of a paragraph rewritten with `from` made `to`, from row `first` on, as
// pdftotext read it on the page: its words (the one changed), where it starts, and but
// the last, where it ends.
void expect_rows_as_on_the_page(const RowsRewritten& read, std::string_view from, std::string_view to,
                                std::size_t first = 0) {
    for (std::size_t i = first; i < read.before.size(); ++i) {
        const RowRead& was = read.before[i];
        const RowRead& is = read.after[i];
        std::string words = was.words;
        const std::size_t at = words.find(from);
        if (at != std::string::npos) words.replace(at, from.size(), to);
        SCOPED_TRACE(words);
        ASSERT_EQ(is.words, words);
        EXPECT_NEAR(is.x0, was.x0, 0.1);
        if (i + 1 < read.before.size()) {
            EXPECT_NEAR(is.x1, was.x1, 0.3);
        }
    }
}

// Rows TeX set with their spaces shrunk to hold their words, set again at the page's
// breaks with a word changed at or above them: fntguide p. 34's paragraph on
// \DeclareEncodingSubset, whose row "encodings > x. The tables … that become" TeX set
// with spaces of 2.46 pt for CMR10's 3.32 (the rows from the change on set again; a word
// of that row made another, and one of the row above), and multicol p. 2's row "and this
// often results in an" with the word made longer. Rows TeX ended with a hyphen and shrank
// likewise: fntguide p. 31's "… encoding scheme was previously de-" (gaps of 2.80 pt) and
// usrguide p. 3's "… is read between two identical char-" (3.06 pt for 3.33), a word of the
// row made a letter longer. pdftotext reads the page as before but the word; every row
// keeps its words, starts where it did and, but the last, ends where it did (before,
// "become" went down a row for any change above it: a row set again closed its spaces up
// no further than to the page's own gaps, a little short of what the writer's letters
// need; the broken word went down whole, the row stretched to gaps of 4.3-4.5 pt); no
// row's spaces close up past TeX's shrink, a third of the face's space; qpdf finds the
// file sound.
TEST_F(ParagraphOutside, ARowTeXShrankHoldsItsWordsWhenSetAgainAtThePagesBreaks) {
    const std::string docs = "/usr/share/doc/texlive-doc/latex/";
    struct Case {
        std::string file;
        std::uint64_t page;
        std::string_view start, from, to;
    };
    const Case cases[] = {
        {docs + "base/fntguide.pdf", 33, "Thus, the symbols", "The tables 4", "The charts 4"},
        {docs + "base/fntguide.pdf", 33, "Thus, the symbols", "that only become", "that just become"},
        {docs + "base/fntguide.pdf", 33, "Thus, the symbols", "that only become", "that still become"},
        {docs + "tools/multicol.pdf", 1, "Switching between", "this often results", "this oftens results"},
        {docs + "base/fntguide.pdf", 30, "• \\DeclareFontFamily checks", "encoding scheme was", "encoding schemes was"},
        {docs + "base/usrguide.pdf", 2, "v Reads an argument", "between two identical", "between twin identical"},
    };
    constexpr double kFaceSpace = 0.333334 * 9.9626;  // CMR10's space at the pages' size
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + std::string(c.to));
        ASSERT_TRUE(std::filesystem::exists(c.file)) << "texlive documentation missing";
        const std::optional<RowsRewritten> read = rewrite_read(dir, c.file, c.page, c.start, c.from, c.to);
        ASSERT_TRUE(read);
        expect_rows_as_on_the_page(*read, c.from, c.to);
        for (const RowRead& row : read->after) {
            if (row.gaps.size() < 2) continue;
            std::vector<double> gaps = row.gaps;
            std::ranges::nth_element(gaps, gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2));
            EXPECT_GE(gaps[gaps.size() / 2], 2 * kFaceSpace / 3 - 0.05) << row.words;
        }
    }
}

// The white TeX sets around a relation inside a formula is math glue, which it does not
// shrink: testmath p. 1's paragraph on the Kirchhoff matrix, whose second row "matrix
// K = (kij) is obtained … entry by" TeX shrank to word spaces of 2.75 pt with the white
// around "=" at 2.77 pt (5 mu), a word of that row made longer. pdftotext reads the page
// as before but the word; every row keeps its words and edges, the white either side of
// "=" stays as the page set it, to a hundredth of a point, while the row's word spaces
// close up (before, it closed up with them, to 2.51 pt, and then it was written 0.03 pt
// wider than the page's, the face's space set wider after it was kept), and qpdf finds
// the file sound.
TEST_F(ParagraphOutside, TheWhiteAroundARelationInAFormulaKeepsItsWidthAsItsRowClosesUp) {
    const std::string testmath = "/usr/share/doc/texlive-doc/latex/amsmath/testmath.pdf";
    ASSERT_TRUE(std::filesystem::exists(testmath)) << "texlive documentation missing";
    struct Case {
        std::string_view from, to, word;  // the changed word, on the row that holds "="
    };
    const Case cases[] = {{"each diagonal", "every diagonal", "every"},
                          {"entry by", "entries by", "entries"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.to));
        const std::optional<RowsRewritten> read = rewrite_read(dir, testmath, 0, "Let A", c.from, c.to);
        ASSERT_TRUE(read);
        expect_rows_as_on_the_page(*read, c.from, c.to);
        const auto row_with = [](const std::vector<RowRead>& rows, std::string_view word) {
            return std::ranges::find_if(rows, [&](const RowRead& r) { return r.words.find(word) != std::string::npos; });
        };
        const auto was = row_with(read->before, "obtained");
        const auto is = row_with(read->after, c.word);
        ASSERT_NE(was, read->before.end());
        ASSERT_NE(is, read->after.end());
        std::vector<std::string> words;
        for (std::istringstream in(is->words); in >> words.emplace_back();) {
        }
        words.pop_back();
        const auto equals = std::ranges::find(words, "=");
        ASSERT_NE(equals, words.end()) << is->words;
        const auto at = static_cast<std::size_t>(equals - words.begin());
        ASSERT_GT(at, 0U);
        ASSERT_LT(at, is->gaps.size());
        ASSERT_EQ(was->gaps.size(), is->gaps.size());
        for (const std::size_t gap : {at - 1, at}) EXPECT_NEAR(is->gaps[gap], was->gaps[gap], 0.01) << is->words;
        // The row's word spaces closed up to hold the longer word, within TeX's shrink.
        const double word_gap = is->gaps.back(), page_gap = was->gaps.back();
        EXPECT_LT(word_gap, page_gap - 0.1) << is->words;
        EXPECT_GT(word_gap, 2 * 0.333334 * 9.9626 / 3 - 0.05) << is->words;
    }
}

// A word space between running text and a formula is the text face's: testmath p. 3's
// paragraph "where Il = {i1, . . . , il} and B(λ)(Il|Il) is the principal submatrix …",
// in italic with formulas in math italic, whose rows TeX set with word spaces of 3.79 pt
// and 3.57 pt, "where" and "its" each followed by a formula. A word of its first row made
// longer (the row closing up) or shorter (the row stretching), and one of its second row
// made longer: pdftotext reads the page as before but the word, every row keeps its words
// and edges, qpdf finds the file sound, and on the row set again the space after "where"
// or "its" is as wide as the row's other word spaces, as on the page (before, it was
// written with the math italic's space, measured at the thin white between its letters:
// 1.46-3.06 pt beside word spaces of 3.06-4.69 pt).
TEST_F(ParagraphOutside, AWordSpaceBesideAFormulaIsTheTextFacesSpace) {
    const std::string testmath = "/usr/share/doc/texlive-doc/latex/amsmath/testmath.pdf";
    ASSERT_TRUE(std::filesystem::exists(testmath)) << "texlive documentation missing";
    struct Case {
        std::string_view from, to;
        std::string_view beside;  // the word of the changed row before a formula
        std::string_view plain;   // a word of that row before another word of text
    };
    const Case cases[] = {{"submatrix", "submatrices", "where", "the"},
                          {"is the", "is a", "where", "principal"},
                          {"deleting", "removing", "its", "by"}};
    const auto gap_after = [](const RowRead& row, std::string_view word) -> std::optional<double> {
        std::istringstream in(row.words);
        std::size_t k = 0;
        for (std::string w; in >> w && k < row.gaps.size(); ++k)
            if (w == word) return row.gaps[k];
        return std::nullopt;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.to));
        const std::optional<RowsRewritten> read = rewrite_read(dir, testmath, 2, "where Il", c.from, c.to);
        ASSERT_TRUE(read);
        expect_rows_as_on_the_page(*read, c.from, c.to);
        const auto row = std::ranges::find_if(read->after, [&](const RowRead& r) {
            return r.words.find(c.to) != std::string::npos && r.words.find(c.beside) != std::string::npos;
        });
        ASSERT_NE(row, read->after.end());
        const RowRead& was = read->before[static_cast<std::size_t>(row - read->after.begin())];
        for (const RowRead* r : {&was, &*row}) {
            const std::optional<double> beside = gap_after(*r, c.beside), plain = gap_after(*r, c.plain);
            ASSERT_TRUE(beside && plain) << r->words;
            EXPECT_NEAR(*beside, *plain, 0.1) << r->words;
        }
        // The row was set again: its word spaces or its end are not the page's.
        EXPECT_TRUE(std::fabs(*gap_after(*row, c.plain) - *gap_after(was, c.plain)) > 0.1 ||
                    std::fabs(row->x1 - was.x1) > 0.1)
            << row->words;
    }
}

// A last row whose words change, in a face without a space glyph (TeX's CMTI10, whose
// space is 0.358 of the size, 3.57 pt: not the third of a size taken for an unknown
// face), is set with the face's own spaces, as TeX set the page's last rows: testmath
// p. 3's paragraph "where Il = …", its last row "B(λ)(Il|Il) by deleting its i1, …, il
// rows and columns." with a word changed and a word put in. pdftotext -bbox reads each
// gap between two words of running text before the row's formula as the page's gap
// after "by" (0.02 pt); before, 3.29 pt.
TEST_F(ParagraphOutside, AChangedLastRowInAFaceWithoutASpaceGlyphTakesTheFacesOwnSpace) {
    const std::string testmath = "/usr/share/doc/texlive-doc/latex/amsmath/testmath.pdf";
    ASSERT_TRUE(std::filesystem::exists(testmath)) << "texlive documentation missing";
    struct Case {
        std::string_view from, to;
        std::vector<std::string> spaced;  // words of the row followed by a word of text
    };
    const Case cases[] = {{"deleting", "removing", {"by", "removing"}},
                          {"by deleting", "by simply deleting", {"by", "simply", "deleting"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.to));
        const std::optional<RowsRewritten> read = rewrite_read(dir, testmath, 2, "where Il", c.from, c.to);
        ASSERT_TRUE(read);
        ASSERT_FALSE(read->before.empty());
        ASSERT_EQ(read->after.size(), read->before.size());
        const auto gap_after = [](const RowRead& row, std::string_view word) -> std::optional<double> {
            std::istringstream in(row.words);
            std::size_t k = 0;
            for (std::string w; in >> w && k < row.gaps.size(); ++k)
                if (w == word) return row.gaps[k];
            return std::nullopt;
        };
        const std::optional<double> space = gap_after(read->before.back(), "by");
        ASSERT_TRUE(space) << read->before.back().words;
        const RowRead& is = read->after.back();
        ASSERT_NE(is.words.find(c.to), std::string::npos) << is.words;
        for (const std::string& word : c.spaced) {
            const std::optional<double> gap = gap_after(is, word);
            ASSERT_TRUE(gap) << word << " in " << is.words;
            EXPECT_NEAR(*gap, *space, 0.02) << "the space after " << word;
        }
    }
}

// Justified paragraphs of TeX pages with words TeX broke over two rows with a hyphen, a
// word before a break changed for one that still fits: unicode-math p. 12's paragraph
// under the heading "'Literal' interface" run in to it ("docu-", "char-"), with a word
// of its first row changed (every row after the heading set again) and one of its fifth
// (the rows from there set again), rotating p. 2 ("doc-" ends the changed row), memman
// p. 30 ("in-" ends the changed row, "doc-" and "Gra-" below) and btxdoc p. 4 ("con-",
// "nonback-"). pdftotext reads the page as before but the word, each hyphen where it was;
// every row keeps its words and starts where it did, each but the last ends where it did,
// and the heading keeps its gap (the broken words were set whole, the rows went on into a
// row more over the text below, and the heading's gap closed to a space); qpdf finds the
// file sound.
TEST_F(ParagraphOutside, AWordTeXBrokeWithAHyphenStaysBrokenOnItsRowsWhenAWordBeforeItChanges) {
    const std::string docs = "/usr/share/doc/texlive-doc/";
    struct Case {
        std::string file;
        std::uint64_t page;
        std::string_view start, from, to;
        std::optional<std::size_t> heading_gap;  // the gap of the first row after a heading run in
    };
    const Case cases[] = {
        {docs + "latex/unicode-math/unicode-math.pdf", 11, "\u2018Literal\u2019", "Some may", "Many may", 1},
        {docs + "latex/unicode-math/unicode-math.pdf", 11, "\u2018Literal\u2019", "this behaviour.", "this behavior.", 1},
        {docs + "latex/graphics/rotating.pdf", 1, "Sideways figures", "always take", "always fill", std::nullopt},
        {docs + "latex/memoir/memman.pdf", 29, "The Comprehensive TeX", "invaluable", "invariable", std::nullopt},
        {kBtxdoc, 3, "and if you", "which is what", "which is all", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + std::string(c.to));
        ASSERT_TRUE(std::filesystem::exists(c.file)) << "texlive documentation missing";
        const std::optional<RowsRewritten> read = rewrite_read(dir, c.file, c.page, c.start, c.from, c.to);
        ASSERT_TRUE(read);
        expect_rows_as_on_the_page(*read, c.from, c.to);
        if (c.heading_gap) {
            const RowRead& was = read->before.front();
            const RowRead& is = read->after.front();
            ASSERT_GT(was.gaps.size(), *c.heading_gap);
            ASSERT_GT(is.gaps.size(), *c.heading_gap);
            EXPECT_NEAR(is.gaps[*c.heading_gap], was.gaps[*c.heading_gap], 0.1);
        }
    }
}

// A paragraph that opens with a heading run in to its text (memman's "Caveat.",
// hyperref's "Octal escape sequences." and listings' "Colours", the white after each
// wider than a space; amsldoc's bold "Explanation:", set with a space of its justified
// row), a word of its first row after the heading changed: the rows are set again from
// the heading on, the heading drawn where it was. pdftotext reads the page as before
// but the word; every row keeps its words, starts where it did and, but the last, ends
// where it did; the white after a heading wider than a space is as wide as before; qpdf
// finds the file sound.
TEST_F(ParagraphOutside, AHeadingRunInToItsTextKeepsItsPlaceAndGapWhenItsFirstRowChanges) {
    const std::string docs = "/usr/share/doc/texlive-doc/latex/";
    struct Case {
        std::string file;
        std::uint64_t page;
        std::string_view start, from, to;
        std::optional<std::size_t> heading_gap;  // the gap of the first row after a heading set apart
    };
    const Case cases[] = {
        {docs + "amsmath/amsldoc.pdf", 30, "Explanation: Certain extra", "extra sizes of some", "added sizes of some",
         std::nullopt},
        {docs + "memoir/memman.pdf", 109, "Caveat.", "The default values for", "The given values for", 0},
        {docs + "hyperref/hyperref.pdf", 19, "Octal escape", "eight bit or non", "eight bit and non", 2},
        {docs + "listings/listings.pdf", 18, "Colours One more", "One more element.", "One more option.", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + std::string(c.to));
        ASSERT_TRUE(std::filesystem::exists(c.file)) << "texlive documentation missing";
        const std::optional<RowsRewritten> read = rewrite_read(dir, c.file, c.page, c.start, c.from, c.to);
        ASSERT_TRUE(read);
        expect_rows_as_on_the_page(*read, c.from, c.to);
        if (!c.heading_gap) continue;
        const RowRead& was = read->before.front();
        const RowRead& is = read->after.front();
        ASSERT_GT(was.gaps.size(), *c.heading_gap);
        ASSERT_GT(is.gaps.size(), *c.heading_gap);
        EXPECT_NEAR(is.gaps[*c.heading_gap], was.gaps[*c.heading_gap], 0.1) << "the gap after the heading";
    }
}

// Compounds TeX broke at a row's end at a hyphen of their own: multicol p. 2's "right-"
// over "to-left.", the word going on with a hyphen of its own after the break, is read
// "right-to-left."; pgfmanual p. 43's "x-" over "or y-direction" ("x- or", which only the
// language tells from "xor") still reads "x-or". With a word before multicol's changed,
// the rewrite draws the hyphen: on the rows the page broke it on where the change still
// fits ("release" → "version") or fits with the row above closed up within TeX's shrink
// ("adds" → "brings"), whole where its row is set again ("adds" → "now brings");
// pdftotext -bbox reads those words and nowhere "rightto-left.", and qpdf finds the file
// sound. (The hyphen was read as one TeX put in, dropped from the text and from the
// rewritten row: "rightto-left.")
TEST_F(ParagraphOutside, ACompoundTeXBrokeAtItsOwnHyphenKeepsTheHyphen) {
    const std::string multicol = "/usr/share/doc/texlive-doc/latex/tools/multicol.pdf";
    ASSERT_TRUE(std::filesystem::exists(multicol) && std::filesystem::exists(kPgfManual)) << "texlive documentation missing";
    struct Reading {
        std::string file;
        std::uint64_t page;
        std::string_view start, holds;
    };
    const Reading readings[] = {
        {multicol, 1, "The 1.7 release", "languages that are typeset right-to-left. For those"},
        {kPgfManual, 42, "The most useful transformations", "scaling only in the x-or y-direction"},
    };
    for (const Reading& r : readings) {
        SCOPED_TRACE(r.holds);
        const cos::Document doc = testing::open_bytes(read_file(r.file));
        const std::string text = paragraphs_of(doc, r.page).at(paragraph_starting(doc, r.page, r.start)).text;
        EXPECT_NE(text.find(r.holds), std::string::npos) << text;
    }
    struct Change {
        std::string_view from, to;
        std::vector<std::string> words;  // pdftotext -bbox's words in a row from the compound's row
    };
    const Change changes[] = {
        {"release", "version", {"typeset", "right-", "to-left.", "For"}},
        {"adds", "brings", {"typeset", "right-", "to-left.", "For"}},
        {"adds", "now brings", {"typeset", "right-to-left.", "For"}},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(std::string(c.to));
        cos::Document doc = testing::open_bytes(read_file(multicol));
        ASSERT_TRUE(rewrite_words(doc, 1, "The 1.7 release", c.from, c.to));
        const std::string edited = testing::save_to(dir, doc, "compound.pdf");
        const testing::Run sound = run("qpdf --check '" + edited + "'");
        EXPECT_EQ(sound.status, 0) << sound.output;
        std::vector<std::string> read;
        std::string all;
        for (const Word& w : poppler_words(edited, 2)) {
            read.push_back(w.text);
            all += w.text + " ";
        }
        EXPECT_FALSE(std::ranges::search(read, c.words).empty()) << all;
        EXPECT_EQ(std::ranges::find(read, "rightto-left."), read.end());
    }
}

// A justified row whose next word fits only with its spaces closed up takes it, as TeX
// sets it, where that shrinks its spaces by less of their shrink (a third of the face's
// space) than ending the row before the word would stretch them: usrguide p. 2's heading
// "2 Creating document commands and environ-ments" (SFBX1440) with "user-facing" added
// holds "and" on its first row, its gaps closed up to 4.86 pt for the face's 5.26; multicol
// p. 20's "For the next block of code see comments in sec-tion 7.2." (CMR10) with "code"
// made "coding" holds "section" on its first row at gaps of 2.56 pt for 3.32 (the row
// stretched to 5.04 pt instead, it ends where the page's did). Before, neither row ever
// shrank: "and" and "section" went down a row. An entry of multicol's index, its first
// row set ragged short of the column ("… in case this forced" over "break is not used on
// this page . . . 21"), keeps its break with a word of its second row made longer. Each
// row set again ends where the page's first row did; pdftotext -bbox reads the words,
// pdftoppm draws the page and qpdf finds the file sound.
TEST_F(ParagraphOutside, AJustifiedRowClosesItsSpacesUpToHoldTheWordTeXWouldKeepOnIt) {
    const std::string docs = "/usr/share/doc/texlive-doc/latex/";
    struct Case {
        std::string file;
        std::uint64_t page;
        std::string_view start, from, to;
        std::string_view first_row;  // as pdftotext reads it after the rewrite
        double face_space;           // of the row's face at its size, user space
    };
    const Case cases[] = {
        {docs + "base/usrguide.pdf", 1, "2 Creating document", "Creating document", "Creating user-facing document",
         "Creating user-facing document commands and", 0.36658 * 14.3462},
        {docs + "tools/multicol.pdf", 19, "For the next block", "of code", "of coding",
         "For the next block of coding see comments in section", 0.333334 * 9.9626},
        {docs + "tools/multicol.pdf", 37, "Use \\@Mv and not", "used on", "used upon",
         "Use \\@Mv and not \\break in case this forced", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first_row));
        ASSERT_TRUE(std::filesystem::exists(c.file)) << "texlive documentation missing";
        cos::Document doc = testing::open_bytes(read_file(c.file));
        auto runs = read_text_runs(doc, c.page);
        ASSERT_TRUE(runs);
        const std::optional<Rewritten> rewritten = rewrite_words(doc, c.page, c.start, c.from, c.to);
        ASSERT_TRUE(rewritten);
        const std::string edited = testing::save_to(dir, doc, "closed-up.pdf");
        const testing::Run sound = run("qpdf --check '" + edited + "'");
        EXPECT_EQ(sound.status, 0) << sound.output;
        const int number = static_cast<int>(c.page) + 1;
        const testing::Run drawn = run("pdftoppm -f " + std::to_string(number) + " -l " + std::to_string(number) +
                                       " -r 30 -png '" + edited + "' '" + dir.file("closed-up") + "'");
        EXPECT_EQ(drawn.status, 0) << drawn.output;
        const Paragraph& before = rewritten->before;
        std::vector<double> baselines;
        for (const auto& row : before.rows) baselines.push_back((*runs)[row.front()].baseline);
        const double height = testing::page_height(doc, c.page);
        geom::Rect box = before.bbox;
        box.x0 -= 30;  // the heading's number, a block of its own to pdftotext
        const std::vector<RowRead> was = rows_read(c.file, number, height, baselines, box);
        const std::vector<RowRead> is = rows_read(edited, number, height, baselines, box);
        ASSERT_EQ(is.size(), was.size());
        ASSERT_FALSE(is.empty());
        std::string first = is.front().words;
        if (first.starts_with("2 ")) first.erase(0, 2);
        EXPECT_EQ(first, c.first_row);
        EXPECT_NEAR(is.front().x1, was.front().x1, 0.3);
        if (!(c.face_space > 0)) {
            EXPECT_EQ(is.front().words, was.front().words);
            continue;
        }
        std::vector<double> gaps(is.front().gaps.begin() + (is.front().words.starts_with("2 ") ? 1 : 0), is.front().gaps.end());
        ASSERT_FALSE(gaps.empty());
        for (double gap : gaps) {
            EXPECT_LT(gap, c.face_space - 0.1);
            EXPECT_GT(gap, 2 * c.face_space / 3 - 0.05);
        }
    }
}

// A row the page ended with a hyphen keeps the word's first piece where it fits only with
// the row's spaces closed up and TeX would rather shrink them, the hyphen's penalty
// counted, than break before the word: usrguide p. 2's "more specialized features are
// then described, which allow an even richer appli-" (LMRoman10, gaps of 3.50 pt) with
// "allow" made "allows" or "then" made "thence". Before, "application" went down whole
// and the row stretched to gaps of 4.49 pt with its letters spaced out (without the piece
// it stretches by 1.4 of its stretch, past what TeX allows); now the row closes up to
// gaps above two thirds of the face's space, 3.32 pt, and the last row reads "cation of
// a simple interface set up." where it stood; so too on a copy mutool wrote. pdftotext
// -bbox reads the rows, pdftoppm draws the page and qpdf finds the file sound.
TEST_F(ParagraphOutside, AHyphenatedRowClosesItsSpacesUpToKeepTheWordsFirstPiece) {
    const std::string usrguide = "/usr/share/doc/texlive-doc/latex/base/usrguide.pdf";
    ASSERT_TRUE(std::filesystem::exists(usrguide)) << "texlive documentation missing";
    const std::string copy = dir.file("usrguide-mutool.pdf");
    const testing::Run cleaned = run("mutool clean -d '" + usrguide + "' '" + copy + "'");
    ASSERT_EQ(cleaned.status, 0) << cleaned.output;
    struct Case {
        std::string file;
        std::string_view from, to;
    };
    const Case cases[] = {
        {usrguide, "which allow", "which allows"},
        {usrguide, "are then", "are thence"},
        {copy, "which allow", "which allows"},
    };
    constexpr double kFaceSpace = 0.333334 * 9.9626;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + std::string(c.to));
        const std::optional<RowsRewritten> read = rewrite_read(dir, c.file, 1, "First, we will", c.from, c.to);
        ASSERT_TRUE(read);
        const testing::Run drawn =
            run("pdftoppm -f 2 -l 2 -r 30 -png '" + read->edited + "' '" + dir.file("hyphenated") + "'");
        EXPECT_EQ(drawn.status, 0) << drawn.output;
        ASSERT_EQ(read->after.size(), 4U);
        const RowRead& row = read->after[2];
        EXPECT_TRUE(row.words.ends_with("richer appli-")) << row.words;
        EXPECT_NEAR(row.x1, read->before[2].x1, 0.3);
        for (double gap : row.gaps) {
            EXPECT_LT(gap, kFaceSpace - 0.1) << row.words;
            EXPECT_GT(gap, 2 * kFaceSpace / 3) << row.words;
        }
        EXPECT_EQ(read->after[3].words, read->before[3].words);
        EXPECT_NEAR(read->after[3].x1, read->before[3].x1, 0.05);
        for (std::size_t r = 0; r < 2; ++r) {
            EXPECT_EQ(read->after[r].words, read->before[r].words);
            ASSERT_EQ(read->after[r].gaps.size(), read->before[r].gaps.size());
            for (std::size_t g = 0; g < read->after[r].gaps.size(); ++g)
                EXPECT_NEAR(read->after[r].gaps[g], read->before[r].gaps[g], 0.02);
        }
    }
}

// A paragraph one of whose rows TeX set overfull, past the column: thmtest p. 1's lemma
// ("… be a negatively curved" ends at 486.88 pt, its other rows and the page's column at
// 485.45). Rewritten with "family of" made "families of" or "with associated" made "with
// the associated", its rows set again end at the column, not at the overfull row's end:
// before they ended 1.43 pt past it. The rewrite is not refused; pdftotext reads the page
// as before but the words, the overfull row where it was, and qpdf finds the file sound.
TEST_F(ParagraphOutside, RowsSetAgainBelowARowTeXSetOverfullEndAtTheColumn) {
    const std::string thmtest = "/usr/share/doc/texlive-doc/latex/amscls/thmtest.pdf";
    ASSERT_TRUE(std::filesystem::exists(thmtest)) << "texlive documentation missing";
    constexpr double kColumn = 485.45, kOverfull = 486.88;
    for (const auto& [from, to] : {std::pair{"family of", "families of"}, std::pair{"with associated", "with the associated"}}) {
        SCOPED_TRACE(to);
        const std::optional<RowsRewritten> read = rewrite_read(dir, thmtest, 0, "Lemma 1.1 (negatively", from, to);
        ASSERT_TRUE(read);
        ASSERT_GE(read->after.size(), 2U);
        EXPECT_NEAR(read->before.front().x1, kOverfull, 0.02);
        EXPECT_NEAR(read->after.front().x1, kOverfull, 0.02);
        EXPECT_EQ(read->after.front().words, read->before.front().words);
        const RowRead& second = read->after[1];
        EXPECT_TRUE(second.words.starts_with("families") || second.words.find("the associated") != std::string::npos)
            << second.words;
        EXPECT_NEAR(second.x1, kColumn, 0.05) << second.words;
    }
}

// A justified row that mixes faces stretches or shrinks each space by its own face's
// stretch or shrink, at one ratio for the row, as TeX does. amsldoc p. 10: TeX shrank the
// row "only inside some other displayed equation structure, usually an equation, align,"
// (its first seven words in CMTI10) to italic gaps of 2.57 pt and roman ones of 2.24, the
// same part (0.99) of each face's shrink (1.02 pt of 3.56, 1.11 of 3.32); with "usually"
// made "mostly" the row still shrinks, and before every gap closed up to 2.64, the
// italic spaces by 0.90 of their shrink and the roman ones by 0.61 (after a comma a
// space shrinks by less, and is left out). amsclass p. 26: the
// white after a typewriter word ("Initialize \publname and \@serieslogo …") is the roman
// text's space; with "already" made "yet" the row stretches, and before those gaps came
// out 3.99 pt for the others' 4.66 (they kept the page's shrunk width, 2.69, and took the
// stretch on top); so too on a copy mutool wrote. pdftotext -bbox reads the gaps, the row
// ends at the column's edge, pdftoppm draws the page and qpdf finds the file sound.
TEST_F(ParagraphOutside, ARowMixingFacesStretchesEachSpaceByItsOwnFacesShare) {
    const std::string amsldoc = "/usr/share/doc/texlive-doc/latex/amsmath/amsldoc.pdf";
    const std::string amsclass = "/usr/share/doc/texlive-doc/latex/amscls/amsclass.pdf";
    ASSERT_TRUE(std::filesystem::exists(amsldoc) && std::filesystem::exists(amsclass)) << "texlive documentation missing";
    const std::string copy = dir.file("amsclass-mutool.pdf");
    const testing::Run cleaned = run("mutool clean -d '" + amsclass + "' '" + copy + "'");
    ASSERT_EQ(cleaned.status, 0) << cleaned.output;
    struct Case {
        std::string file;
        std::uint64_t page;
        std::string_view start, from, to;
        std::string_view row;      // the first words of the row set again
        std::size_t italic_gaps;  // its gaps between words of an italic phrase, first
    };
    const Case cases[] = {
        {amsldoc, 9, "Like multline, the split", "usually an", "mostly an", "only inside some", 6},
        {amsclass, 25, "Initialize", "already", "yet", "Initialize \\publname", 0},
        {copy, 25, "Initialize", "already", "yet", "Initialize \\publname", 0},
    };
    // Computer Modern's spaces at the size (9.9626 pt) and what they shrink or stretch by.
    constexpr double kSize = 9.9626;
    constexpr double kRoman = 0.333334 * kSize, kRomanShrink = 0.111112 * kSize;
    constexpr double kItalic = 0.357776 * kSize, kItalicShrink = 0.102221 * kSize;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + std::string(c.to));
        const std::optional<RowsRewritten> read = rewrite_read(dir, c.file, c.page, c.start, c.from, c.to);
        ASSERT_TRUE(read);
        const int number = static_cast<int>(c.page) + 1;
        const testing::Run drawn = run("pdftoppm -f " + std::to_string(number) + " -l " + std::to_string(number) +
                                       " -r 30 -png '" + read->edited + "' '" + dir.file("mixed") + "'");
        EXPECT_EQ(drawn.status, 0) << drawn.output;
        const auto row = std::ranges::find_if(read->after, [&](const RowRead& r) { return r.words.starts_with(c.row); });
        ASSERT_NE(row, read->after.end());
        const RowRead& was = read->before[static_cast<std::size_t>(row - read->after.begin())];
        EXPECT_NEAR(row->x1, was.x1, 0.3);
        const std::vector<double>& gaps = row->gaps;
        ASSERT_GT(gaps.size(), c.italic_gaps + 2);
        if (c.italic_gaps == 0) {
            const auto [narrowest, widest] = std::ranges::minmax(gaps);
            EXPECT_LT(widest - narrowest, 0.12) << row->words;
            EXPECT_GT(narrowest, kRoman) << row->words;  // stretched
            continue;
        }
        // A gap after a comma stretches and shrinks by its own factor: only the others.
        std::vector<std::string> words;
        for (const auto word : std::views::split(std::string_view(row->words), ' ')) words.emplace_back(std::string_view(word));
        ASSERT_EQ(words.size(), gaps.size() + 1);
        for (std::size_t g = 0; g < c.italic_gaps; ++g)
            for (std::size_t r = c.italic_gaps; r < gaps.size(); ++r) {
                if (words[r].ends_with(',')) continue;
                const double italic = (kItalic - gaps[g]) / kItalicShrink;
                const double roman = (kRoman - gaps[r]) / kRomanShrink;
                EXPECT_GT(roman, 0.3) << row->words;  // shrunk
                EXPECT_NEAR(italic, roman, 0.06) << row->words << ": gaps " << gaps[g] << " and " << gaps[r];
            }
    }
}

// Justified TeX paragraphs with one word changed for one that still fits its row, longer
// or shorter: multicol p. 2's narrow column (eleven rows, "layout" → "format" and three
// more, and a five-row paragraph), rotating p. 2, memman p. 30 and metalogo p. 2 (Sabon,
// a word of its first row shorter: that row takes up the next row's first word, and the
// rows under it still end where TeX ended them). pdftotext reads the page as before but
// the word, and every row from the changed one on keeps the words TeX set on it, starts
// where it did and, but the last, ends where it did; qpdf finds the file sound. (Filled
// greedily, the row under a changed one took up the next row's first word and every row
// after it went on from there.)
TEST_F(ParagraphOutside, RowsUnderAChangedWordKeepTheBreaksTeXChoseWhereTheyStillFit) {
    const std::string docs = "/usr/share/doc/texlive-doc/";
    const std::string multicol = docs + "latex/tools/multicol.pdf";
    struct Case {
        std::string file;
        std::uint64_t page;
        std::string_view start, from, to;
        std::size_t first_kept = 0;  // the first row that keeps its words
    };
    const Case cases[] = {
        {multicol, 1, "Switching between", "layout", "format"},
        {multicol, 1, "Switching between", "every use", "each use"},
        {multicol, 1, "Switching between", "nearly empty", "really empty"},
        {multicol, 1, "Switching between", "Switching", "Changing"},
        {multicol, 1, "The 1.7 release", "release", "version"},
        {docs + "latex/graphics/rotating.pdf", 1, "Note that the package", "Note that", "Notice that"},
        {docs + "latex/memoir/memman.pdf", 29, "LaTeX is", "such works", "such books"},
        {docs + "latex/metalogo/metalogo.pdf", 1, "The first two suggestions", "suggestions", "ideas", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + std::string(c.to));
        ASSERT_TRUE(std::filesystem::exists(c.file)) << "texlive documentation missing";
        const std::optional<RowsRewritten> read = rewrite_read(dir, c.file, c.page, c.start, c.from, c.to);
        ASSERT_TRUE(read);
        expect_rows_as_on_the_page(*read, c.from, c.to, c.first_kept);
    }
}

// Whether a word pdftotext reads ends a sentence or a clause: its last mark, past any
// closing bracket or quote, one of . ? ! : ; ,.
bool ends_with_a_mark(std::string_view word) {
    while (!word.empty() && std::string_view(")]'\"").find(word.back()) != std::string_view::npos) word.remove_suffix(1);
    if (word.ends_with("\u2019") || word.ends_with("\u201D")) word.remove_suffix(3);
    return !word.empty() && std::string_view(".?!:;,").find(word.back()) != std::string_view::npos;
}

// Justified paragraphs of TeX pages set again under a word changed in an early row:
// multicol p. 2 ("page. More-", "umn. When", "over, the"), memman p. 30 ("spaced. To",
// "works. I"), btxdoc p. 1 ("documents, this") and rotating p. 2 ("option, but"), whose
// gaps after a sentence's end or a comma TeX set wider than their rows' word spaces (its
// space factor: three times the stretch and a third of a space more after a full stop, a
// quarter more stretch after a comma; memman's Palladio adds about a quarter of its space,
// "particularities. Most"), and geometry-de p. 2, set with all its spaces alike
// (\frenchspacing). pdftotext -bbox reads every row below the changed one (but the last)
// with its words, starting and ending where it did (0.1 pt), and each gap after a mark
// within 0.05 pt of the page's; qpdf finds the file sound. (Set again with its spaces all
// alike, "page. More-" read 12.09 pt for each of its gaps where the page has 8.99 and
// 21.42, and the words of every such row moved.)
TEST_F(ParagraphOutside, RowsSetAgainKeepTheWiderWhiteTeXSetAfterASentence) {
    const std::string docs = "/usr/share/doc/texlive-doc/";
    struct Case {
        std::string file;
        std::uint64_t page;
        std::string_view start, from, to;
        std::size_t marks = 0;  // gaps after a mark the rows below the changed one hold at least
    };
    const Case cases[] = {
        {docs + "latex/tools/multicol.pdf", 1, "Switching between", "layout", "format", 6},
        {docs + "latex/memoir/memman.pdf", 29, "The memoir class incorporates", "enables", "allows", 3},
        // Palladio, whose extra white after a sentence's end is about a quarter of its space
        // (7.04 pt after "particularities." beside word spaces of 3.81, 2.49 pt the space):
        // taken for a third, the row was set again with 7.22 pt there and its words moved.
        {docs + "latex/memoir/memman.pdf", 29, "LaTeX is based on", "the text on", "the texts on", 2},
        {kBtxdoc, 0, "This documentation also serves", "sample input", "sample text", 4},
        {docs + "latex/graphics/rotating.pdf", 1, "explicitly, or implicitly", "will rotate", "will turn", 2},
        {docs + "latex/geometry/geometry-de.pdf", 1, "eingeben. Weil", "besitzt", "bietet", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + std::string(c.to));
        ASSERT_TRUE(std::filesystem::exists(c.file)) << "texlive documentation missing";
        const std::optional<RowsRewritten> read = rewrite_read(dir, c.file, c.page, c.start, c.from, c.to);
        ASSERT_TRUE(read);
        std::size_t marks = 0;
        const auto changed = std::ranges::find_if(read->before, [&](const RowRead& r) {
            return r.words.find(c.from) != std::string::npos;
        });
        ASSERT_NE(changed, read->before.end());
        // The last row is left out: TeX did not stretch it where the paragraph ends.
        for (auto i = static_cast<std::size_t>(changed - read->before.begin()) + 1; i + 1 < read->before.size(); ++i) {
            const RowRead& was = read->before[i];
            const RowRead& is = read->after[i];
            SCOPED_TRACE(was.words);
            ASSERT_EQ(is.words, was.words);
            ASSERT_EQ(is.gaps.size(), was.gaps.size());
            std::vector<std::string_view> words;
            for (const auto part : std::views::split(std::string_view(was.words), ' ')) words.emplace_back(part);
            EXPECT_NEAR(is.x0, was.x0, 0.1);
            EXPECT_NEAR(is.x1, was.x1, 0.1);
            for (std::size_t k = 0; k < was.gaps.size() && k < words.size(); ++k) {
                if (!ends_with_a_mark(words[k])) continue;
                ++marks;
                EXPECT_NEAR(is.gaps[k], was.gaps[k], 0.05) << "the gap after " << words[k];
            }
        }
        EXPECT_GE(marks, c.marks);
    }
}

// The last row of a justified paragraph in a face without a space of its own (the CMR10
// subsets TeX's pages embed draw none), set again under a word changed in its first row,
// keeps the white TeX gave it: that row is not stretched, so its spaces are the face's
// own, 3.32 pt at 9.96 pt, and the gap after a colon a third of a space wider. rotating
// p. 2's "a DVI viewer: conversion to, …": pdftotext -bbox reads the row with its words,
// each gap within 0.015 pt of the page's and the row ending where it did (0.1 pt). (The
// space measured from the row's own white and the row's letters set closer to keep its
// kerns made each gap 3.26 pt, the row ending 0.6 pt short.)
TEST_F(ParagraphOutside, AnUnstretchedLastRowInAFaceWithoutASpaceKeepsTheFacesSpace) {
    const std::string rotating = "/usr/share/doc/texlive-doc/latex/graphics/rotating.pdf";
    ASSERT_TRUE(std::filesystem::exists(rotating)) << "texlive documentation missing";
    for (const std::string_view to : {"Notice that", "Mind that"}) {
        SCOPED_TRACE(std::string(to));
        const std::optional<RowsRewritten> read = rewrite_read(dir, rotating, 1, "Note that the package", "Note that", to);
        ASSERT_TRUE(read);
        ASSERT_FALSE(read->before.empty());
        ASSERT_EQ(read->after.size(), read->before.size());
        const RowRead& was = read->before.back();
        const RowRead& is = read->after.back();
        ASSERT_EQ(is.words, was.words);
        ASSERT_EQ(is.gaps.size(), was.gaps.size());
        ASSERT_GE(was.gaps.size(), 8u);
        for (std::size_t k = 0; k < was.gaps.size(); ++k) EXPECT_NEAR(is.gaps[k], was.gaps[k], 0.015) << "gap " << k;
        EXPECT_NEAR(is.x1, was.x1, 0.1);
    }
}

// pdftex-a draws its TeX and "pdf" logos through a second resource of the running text's
// Pagella (another encoding, with no space of its own): a row holding one, set again under
// a word changed before it, gives the spaces beside the logo the white of the face's
// other spaces. pdftotext -bbox reads each gap either side of the logo within 0.05 pt of
// the row's other word spaces, as on the page (the space before "TEX" was taken for a
// third of the size, 0.9 pt wider than the others), and qpdf finds the file sound.
TEST_F(ParagraphOutside, SpacesBesideALogoInASecondResourceOfTheFaceAreTheFacesSpaces) {
    const std::string pdftex = "/usr/share/doc/texlive-doc/pdftex/manual/pdftex-a.pdf";
    ASSERT_TRUE(std::filesystem::exists(pdftex)) << "texlive documentation missing";
    struct Case {
        std::uint64_t page;
        std::string_view start, from, to, logo;
    };
    const Case cases[] = {
        {19, "This parameter is the vertical companion", "keep in mind", "bear in mind", "TEX"},
        {19, "This parameter is the vertical companion", "Also keep", "So keep", "TEX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.to));
        const std::optional<RowsRewritten> read = rewrite_read(dir, pdftex, c.page, c.start, c.from, c.to);
        ASSERT_TRUE(read);
        const auto holds_logo = [&](const RowRead& r) { return (" " + r.words + " ").find(" " + std::string(c.logo) + " ") != std::string::npos; };
        const auto row = std::ranges::find_if(read->after, holds_logo);
        ASSERT_NE(row, read->after.end());
        SCOPED_TRACE(row->words);
        std::vector<std::string> words;
        for (const auto part : std::views::split(std::string_view(row->words), ' ')) words.emplace_back(std::string_view(part));
        const auto at = static_cast<std::size_t>(std::ranges::find(words, std::string(c.logo)) - words.begin());
        ASSERT_GT(at, 0u);
        ASSERT_LT(at, row->gaps.size());
        std::vector<double> others;
        for (std::size_t k = 0; k < row->gaps.size(); ++k)
            if (k + 1 != at && k != at && !ends_with_a_mark(words[k])) others.push_back(row->gaps[k]);
        ASSERT_GE(others.size(), 4u);
        std::ranges::sort(others);
        const double word = others[others.size() / 2];
        EXPECT_NEAR(row->gaps[at - 1], word, 0.05) << "the gap before " << c.logo;
        EXPECT_NEAR(row->gaps[at], word, 0.05) << "the gap after " << c.logo;
    }
}

// A sentence typed into a justified paragraph takes the white the page sets after a
// sentence's end: on multicol p. 2 (TeX's space factor) the gap after the new "odd." is a
// third of CMR10's space (3.32 pt at 9.96 pt) wider than that space, and its row's stretch
// past the space three times over, within 0.1 pt, also in a short paragraph whose own
// rows show no gap after a sentence's end; on memman p. 30, in Palladio, whose extra white
// TeX takes from the face's own metrics, 0.06 of the size wider than its space of a quarter
// of the size; on geometry-de p. 2 (\frenchspacing) it
// is as wide as the row's other gaps, within 0.05 pt. pdftotext reads the new words in
// order; qpdf finds the file sound.
TEST_F(ParagraphOutside, ANewSentenceTakesTheWhiteThePageSetsAfterASentence) {
    const std::string docs = "/usr/share/doc/texlive-doc/";
    struct Case {
        std::string file;
        std::uint64_t page;
        std::string_view start, from, to, end;  // end: the new sentence's last word
        double space = 0;  // the face's space where the page sets sentences apart wider, else 0
        double extra = 0;  // the white TeX adds to it after a sentence's end
    };
    const Case cases[] = {
        {docs + "latex/tools/multicol.pdf", 1, "Switching between", "output isn\u2019t balanced",
         "output is odd. It isn\u2019t balanced", "odd.", 0.333334 * 9.9626, 0.333334 * 0.333334 * 9.9626},
        // A paragraph whose own rows show no such gap takes the white the page's other
        // paragraphs of its face show (before, a word space: 5.34 pt where 7.90 is wanted).
        {docs + "latex/tools/multicol.pdf", 1, "For version 1.6", "has been improved to allow",
         "has been improved. It allows", "improved.", 0.333334 * 9.9626, 0.333334 * 0.333334 * 9.9626},
        // Palladio adds 0.06 of its size, not a third of its space (before, 4.36 pt where
        // TeX sets 4.17).
        {docs + "latex/memoir/memman.pdf", 29, "LaTeX is based on", "as they do not have", "as they lack. Nor have",
         "lack.", 0.25 * 9.9626, 0.06 * 9.9626},
        {docs + "latex/geometry/geometry-de.pdf", 1, "eingeben. Weil", "nicht angegebene",
         "nicht da. Angegebene", "da.", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + std::string(c.to));
        ASSERT_TRUE(std::filesystem::exists(c.file)) << "texlive documentation missing";
        const std::optional<RowsRewritten> read = rewrite_read(dir, c.file, c.page, c.start, c.from, c.to);
        ASSERT_TRUE(read);
        const auto row = std::ranges::find_if(read->after, [&](const RowRead& r) {
            return (" " + r.words + " ").find(" " + std::string(c.end) + " ") != std::string::npos;
        });
        ASSERT_NE(row, read->after.end());
        SCOPED_TRACE(row->words);
        std::vector<std::string> words;
        for (const auto part : std::views::split(std::string_view(row->words), ' ')) words.emplace_back(std::string_view(part));
        const auto at = static_cast<std::size_t>(std::ranges::find(words, std::string(c.end)) - words.begin());
        ASSERT_LT(at, row->gaps.size());
        std::vector<double> others;
        for (std::size_t k = 0; k < row->gaps.size(); ++k)
            if (!ends_with_a_mark(words[k])) others.push_back(row->gaps[k]);
        ASSERT_GE(others.size(), 2u);
        const double word = others[others.size() / 2];
        const double wanted = c.space > 0 ? c.space + c.extra + 3 * (word - c.space) : word;
        EXPECT_NEAR(row->gaps[at], wanted, c.space > 0 ? 0.1 : 0.05);
    }
}

TEST_F(ParagraphOutside, ALoadedFontIsEmbeddedInItsPage) {
    const std::string arabic = "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf";
    const std::string bytes = read_file(arabic);
    ASSERT_FALSE(bytes.empty()) << arabic << " (fonts-noto-core) is missing";
    cos::Document doc = testing::open_bytes(read_file(kParagraphs));
    auto name = load_document_font(doc, 1, base::as_bytes(bytes));
    ASSERT_TRUE(name) << name.error().message();
    const std::string saved = testing::save_to(dir, doc, "loaded.pdf");
    EXPECT_EQ(run("qpdf --check '" + saved + "'").status, 0);
    const std::string second = run("pdffonts -f 2 -l 2 '" + saved + "'").output;
    EXPECT_NE(second.find("NotoSansArabic-Regular"), std::string::npos) << second;
    EXPECT_NE(second.find("CID TrueType"), std::string::npos) << second;
    EXPECT_EQ(run("pdffonts -f 1 -l 1 '" + saved + "'").output.find("NotoSansArabic"), std::string::npos);
}

// Centred author rows whose names TeX set far wider apart than its words (rotating's
// three authors, array's two), one name changed or one word taken out: pdftotext -bbox
// reads every gap between the names as wide as before, within 0.1 pt, and the row's
// middle where it was; qpdf finds the file sound.
TEST_F(ParagraphOutside, NamesSetApartInACentredRowKeepTheirGapsWhenOneChanges) {
    const std::string rotating = "/usr/share/doc/texlive-doc/latex/graphics/rotating.pdf";
    const std::string array = "/usr/share/doc/texlive-doc/latex/tools/array.pdf";
    ASSERT_TRUE(std::filesystem::exists(rotating) && std::filesystem::exists(array)) << "texlive documentation missing";
    struct Case {
        std::string file;
        std::string_view start, from, to, first;  // first: the row's first word after
    };
    const Case cases[] = {
        {rotating, "Robin Fairbairns", "Fairbairns", "Fiarbairns", "Robin"},
        {rotating, "Robin Fairbairns", "Robin Fairbairns", "Fairbairns", "Fairbairns"},
        {rotating, "Robin Fairbairns", "Rahtz", "Rahtz-Smith", "Robin"},
        {array, "Frank Mittelbach", "Mittelbach", "Mitetlbach", "Frank"},
    };
    constexpr double kWide = 11.955;  // the authors' size: TeX's word spaces are a third of it
    const auto row_of = [](const std::vector<Word>& words, std::string_view first) {
        const auto at = std::ranges::find_if(words, [&](const Word& w) { return w.text == first; });
        std::vector<Word> row;
        if (at == words.end()) return row;
        std::ranges::copy_if(words, std::back_inserter(row), [&](const Word& w) {
            return w.box.y0 < at->box.y1 && w.box.y1 > at->box.y0 && std::fabs(w.box.y1 - at->box.y1) < 3;
        });
        std::ranges::sort(row, {}, [](const Word& w) { return w.box.x0; });
        return row;
    };
    const auto wide_gaps = [&](const std::vector<Word>& row) {
        std::vector<double> gaps;
        for (std::size_t i = 1; i < row.size(); ++i)
            if (row[i].box.x0 - row[i - 1].box.x1 > kWide) gaps.push_back(row[i].box.x0 - row[i - 1].box.x1);
        return gaps;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + std::string(c.to));
        const std::vector<Word> was = row_of(poppler_words(c.file, 1), c.start.substr(0, c.start.find(' ')));
        ASSERT_GE(was.size(), 4u);
        cos::Document doc = testing::open_bytes(read_file(c.file));
        ASSERT_TRUE(rewrite_words(doc, 0, c.start, c.from, c.to));
        const std::string edited = testing::save_to(dir, doc, "authors.pdf");
        const testing::Run check = run("qpdf --check '" + edited + "'");
        EXPECT_EQ(check.status, 0) << check.output;
        const std::vector<Word> got = row_of(poppler_words(edited, 1), c.first);
        ASSERT_FALSE(got.empty());
        const std::vector<double> before = wide_gaps(was), after = wide_gaps(got);
        ASSERT_FALSE(before.empty());
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t i = 0; i < before.size(); ++i) EXPECT_NEAR(after[i], before[i], 0.1) << "gap " << i + 1;
        EXPECT_NEAR((got.front().box.x0 + got.back().box.x1) / 2, (was.front().box.x0 + was.back().box.x1) / 2, 0.1);
    }
}

// A heading run in to its paragraph (inner2s1c's bold sans "Heading on Level 4
// (paragraph)", ltnews33's two-row sans note title with a typewriter name in it), a word
// of the text beside it changed: for one of the same length, for a shorter one, and on
// the heading's second row. mutool reads every letter of the heading's face where it
// was, within 0.01 pt, and the new words; qpdf finds the file as sound as the original.
TEST_F(ParagraphOutside, ARunInHeadingKeepsItsLettersWhenTheTextBesideItChanges) {
    const std::string inner = "/usr/share/doc/texlive-doc/latex/hvfloat/inner2s1c.pdf";
    const std::string ltnews = "/usr/share/doc/texlive-doc/latex/base/ltnews33.pdf";
    const std::string columns = "/usr/share/doc/texlive-doc/latex/hvfloat/default2s2c.pdf";
    ASSERT_TRUE(std::filesystem::exists(inner) && std::filesystem::exists(ltnews) && std::filesystem::exists(columns))
        << "texlive documentation missing";
    struct Case {
        std::string file;
        std::uint64_t page;
        std::string_view start, from, to, face;
        std::size_t rows_added = 0;
    };
    const Case cases[] = {
        {inner, 1, "Heading on Level 4 (paragraph)", "some text", "some txet", "LibertinusSans-Bold"},
        {inner, 1, "Heading on Level 4 (paragraph)", "Hello, here", "Hi, here", "LibertinusSans-Bold"},
        {ltnews, 2, "A note on the history", "encoding: The", "encoding: This", "LMSans10-Oblique"},
        // Text beside the heading that needs one row more: the rows grow under it, the
        // heading's letters stay where they were.
        {inner, 1, "Heading on Level 4 (paragraph)", "some text",
         "some prose and a good many more words, set here only to make the paragraph need one more row",
         "LibertinusSans-Bold", 1},
        // In a narrow column, the change on the row under the heading's.
        {columns, 3, "Heading on Level 4 (paragraph)", "some text",
         "some prose and a good many more words, set here only to make the paragraph need one more row",
         "LibertinusSans-Bold", 3},
    };
    const auto in_face = [](const std::vector<testing::PlacedLetter>& letters, std::string_view face) {
        std::vector<testing::PlacedLetter> out;
        std::ranges::copy_if(letters, std::back_inserter(out), [&](const testing::PlacedLetter& l) { return l.font == face; });
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + std::string(c.to));
        const int number = static_cast<int>(c.page) + 1;
        const std::vector<testing::PlacedLetter> was = in_face(testing::mupdf_letters(c.file, number), c.face);
        ASSERT_GT(was.size(), 20u);
        cos::Document doc = testing::open_bytes(read_file(c.file));
        const std::optional<Rewritten> rewritten = rewrite_words(doc, c.page, c.start, c.from, c.to);
        ASSERT_TRUE(rewritten);
        const std::vector<Paragraph> after = paragraphs_of(doc, c.page);
        const auto grown = std::ranges::find(after, rewritten->text, &Paragraph::text);
        ASSERT_NE(grown, after.end());
        EXPECT_EQ(grown->rows.size(), rewritten->before.rows.size() + c.rows_added);
        const std::string edited = testing::save_to(dir, doc, "run_in.pdf");
        // ltnews33's own document information repeats two keys, which qpdf warns of.
        const testing::Run check = run("qpdf --check '" + edited + "'");
        EXPECT_EQ(check.status, run("qpdf --check '" + c.file + "'").status) << check.output;
        const std::vector<testing::PlacedLetter> got = in_face(testing::mupdf_letters(edited, number), c.face);
        ASSERT_EQ(got.size(), was.size());
        for (std::size_t i = 0; i < was.size(); ++i) {
            EXPECT_EQ(got[i].letter, was[i].letter) << i;
            EXPECT_NEAR(got[i].x0, was[i].x0, 0.01) << was[i].letter << " " << i;
            EXPECT_NEAR(got[i].y0, was[i].y0, 0.01) << was[i].letter << " " << i;
        }
        const std::string read =
            squeezed(run("pdftotext -f " + std::to_string(number) + " -l " + std::to_string(number) + " '" + edited + "' -").output);
        EXPECT_NE(read.find(std::string(c.to)), std::string::npos) << read.substr(0, 1500);
    }
}

// Text after a run-in heading that grows into the text below it is refused as any grown
// paragraph is, with the reason: it would run over that text. memman p. 60's "Note." grows
// into the note's second paragraph, one of whose letters the new last row sets at its very
// place by chance (refused before as if that letter were drawn twice); amsldoc p. 20's
// heading, inner2s1c p. 2's over the page number. Text that stays in its rows goes in.
TEST_F(ParagraphOutside, TextAfterARunInHeadingGrownOverTheTextBelowIsRefusedWithTheReason) {
    const std::string memman = "/usr/share/doc/texlive-doc/latex/memoir/memman.pdf";
    const std::string amsldoc = "/usr/share/doc/texlive-doc/latex/amsmath/amsldoc.pdf";
    const std::string inner = "/usr/share/doc/texlive-doc/latex/hvfloat/inner2s1c.pdf";
    ASSERT_TRUE(std::filesystem::exists(memman) && std::filesystem::exists(amsldoc) && std::filesystem::exists(inner))
        << "texlive documentation missing";
    const std::string more = "these are more words typed into the paragraph to make it grow by a row or two at its "
                             "end and then some more words again";
    struct Case {
        std::string file;
        std::uint64_t page;
        std::string_view start, after;
        std::string added;
        bool runs_over;
    };
    const Case cases[] = {
        {memman, 59, "Note. As of memoir", "Note. As ", more + " ", true},
        {amsldoc, 19, "4.11.1 The \\frac", "command, which ", more + " ", true},
        {inner, 1, "Heading on Level 4 (paragraph)", "some text ", more + " " + more + " " + more + " ", true},
        {memman, 59, "Note. As of memoir", "Note. As ", "then ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + std::string(c.start));
        cos::Document doc = testing::open_bytes(read_file(c.file));
        const std::uint64_t index = paragraph_starting(doc, c.page, c.start);
        std::string text = paragraphs_of(doc, c.page).at(index).text;
        const std::size_t at = text.find(c.after);
        ASSERT_NE(at, std::string::npos) << text;
        text.insert(at + c.after.size(), c.added);
        auto checked = rewrite_paragraph_checked(doc, c.page, index, text, {});
        ASSERT_TRUE(checked) << checked.error().message();
        ASSERT_EQ(checked->covered.has_value(), c.runs_over);
        if (c.runs_over) {
            EXPECT_TRUE(covered_glyph_reason(*checked->covered).starts_with("the paragraph would run over the text below it: "))
                << covered_glyph_reason(*checked->covered);
        }
    }
}

// The page's paragraph that starts with `start` rewritten with `from` in its text put as
// `to`, checked against every other glyph of the page (none covered) and saved in the
// folder as `name`, which qpdf finds sound: the paragraph as it read, the new text and
// the saved file. None, the failure reported, where the rewrite failed.
struct CheckedRewrite {
    Paragraph before;
    std::string text, edited;
};

// The first paragraph of the page that starts with `start`, in a face whose name ends with
// `face` where one is given (memman sets one sample text in several faces on a page).
std::optional<CheckedRewrite> checked_word_rewrite(const TempDir& dir, const std::string& file, std::uint64_t page,
                                                   std::string_view start, std::string_view from, std::string_view to,
                                                   const std::string& name, std::string_view face = {}) {
    cos::Document doc = testing::open_bytes(read_file(file));
    const std::vector<Paragraph> paragraphs = paragraphs_of(doc, page);
    const auto found = std::ranges::find_if(paragraphs, [&](const Paragraph& p) {
        return p.text.starts_with(start) && p.base_font.ends_with(face);
    });
    if (found == paragraphs.end()) {
        ADD_FAILURE() << "no paragraph of page " << page + 1 << " starts " << start << " in " << face;
        return std::nullopt;
    }
    const auto index = static_cast<std::uint64_t>(found - paragraphs.begin());
    CheckedRewrite out{paragraphs[index], paragraphs[index].text, {}};
    out.text.replace(out.text.find(from), from.size(), to);
    const auto checked = rewrite_paragraph_checked(doc, page, index, out.text, {});
    if (!checked) {
        ADD_FAILURE() << checked.error().message();
        return std::nullopt;
    }
    EXPECT_FALSE(checked->covered) << covered_glyph_reason(*checked->covered);
    out.edited = testing::save_to(dir, doc, name);
    const testing::Run sound = run("qpdf --check '" + out.edited + "'");
    EXPECT_EQ(sound.status, 0) << sound.output;
    return out;
}

// amsclass.pdf went through dvips and Distiller: its CMR10 subset has no space, its
// /Widths fill every unused code (the space's too) with 500, and each word stands on a
// 600 dpi pixel, so the page's gaps in a row TeX did not stretch run from 3.30 to 3.41 pt
// about the face's 3.32 and a gap after a comma tells the face's space four times as far
// off. A one-word rewrite keeps each paragraph justified, its last row at the face's space:
// p. 24 ¶3, a paragraph of two rows ("be a macro; ... after" / "conversion ... text."),
// its first ending at the column's edge (450.68) and once set ragged at 3.33 pt gaps by the
// one-face writer, "text" made "words"; p. 26 ¶24, its last row once set 3.00 pt apart
// (the face's space taken from the gaps after marks), "administrative" made "office"
// (that row's words then start a row sooner); p. 25 ¶11, its last row alone set again
// 3.53 pt apart (the white of a justified row under one that overruns the column by 20 pt
// taken for an unstretched one's), "might" made "may". pdftotext -bbox reads each row but
// the last ending where the page's row ends (0.05 pt), and every gap of the last row from
// 3.27 to 3.42 pt.
TEST_F(ParagraphOutside, RowsOfAPageSetOnDevicePixelsStayJustifiedWithTheirLastRowAtTheFacesSpace) {
    const std::string amsclass = "/usr/share/doc/texlive-doc/latex/amscls/amsclass.pdf";
    ASSERT_TRUE(std::filesystem::exists(amsclass)) << "texlive documentation missing";
    struct Case {
        std::uint64_t page;
        std::string start, from, to;
    };
    const Case cases[] = {
        {23, "be a macro; the text", "text", "words"},
        {25, "Segregate the definitions", "administrative", "office"},
        {24, "because the latter", "might", "may"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("amsclass p. " + std::to_string(c.page + 1) + ": " + c.from + " made " + c.to);
        const std::optional<CheckedRewrite> rewritten =
            checked_word_rewrite(dir, amsclass, c.page, c.start, c.from, c.to, "pixels.pdf");
        ASSERT_TRUE(rewritten);
        const int page = static_cast<int>(c.page) + 1;
        const double height = testing::page_height(testing::open_bytes(read_file(amsclass)), c.page);
        const geom::Rect& box = rewritten->before.bbox;
        // pdftotext's words of the paragraph by row (bottoms within 2 pt: a typewriter
        // word's box ends a little higher), left to right.
        const auto rows_of = [&](const std::string& pdf) {
            std::vector<Word> words = poppler_words(pdf, page);
            std::erase_if(words, [&](const Word& w) {
                return w.box.y0 < height - box.y1 - 1 || w.box.y1 > height - box.y0 + 1 || w.box.x0 < box.x0 - 1 ||
                       w.box.x1 > box.x1 + 8;
            });
            std::ranges::sort(words, {}, [](const Word& w) { return w.box.y1; });
            std::vector<std::vector<Word>> out;
            for (const Word& w : words) {
                if (out.empty() || w.box.y1 - out.back().front().box.y1 > 2) out.emplace_back();
                out.back().push_back(w);
            }
            for (std::vector<Word>& row : out) std::ranges::sort(row, {}, [](const Word& w) { return w.box.x0; });
            return out;
        };
        const std::vector<std::vector<Word>> was = rows_of(amsclass), now = rows_of(rewritten->edited);
        ASSERT_EQ(was.size(), rewritten->before.rows.size());
        ASSERT_EQ(now.size(), was.size()) << "pdftotext reads another number of rows";
        for (std::size_t r = 0; r + 1 < now.size(); ++r)
            EXPECT_NEAR(now[r].back().box.x1, was[r].back().box.x1, 0.05)
                << "row " << r + 1 << " ends at " << now[r].back().box.x1 << ", off the column's edge";
        const std::vector<Word>& last = now.back();
        ASSERT_GE(last.size(), 3u);
        for (std::size_t k = 0; k + 1 < last.size(); ++k) {
            const double gap = last[k + 1].box.x0 - last[k].box.x1;
            EXPECT_TRUE(gap > 3.27 && gap < 3.42) << "the last row's gap between " << last[k].text << " and "
                                                  << last[k + 1].text << " is " << gap;
        }
    }
}

// amsclass p. 26 ¶34 ("Initialize \publname and \@serieslogo to no-op if \publname is
// not already" / "defined."): TeX shrank the first row's spaces to hold "already", its
// gaps 2.58 to 2.69 pt, those beside the typewriter names as well as between roman words.
// "already" made "erlaady" keeps the row shrunk; its gaps beside the typewriter names,
// kept at the page's, once shrank again with the row (2.17 pt) while its roman spaces
// shrank from the face's space (2.83 pt). pdftotext -bbox reads the row ending where the
// page's does (0.05 pt) and every gap of it within 2.55 to 2.72 pt, 0.05 pt of each other.
TEST_F(ParagraphOutside, AShrunkRowClosesItsGapsBesideAnotherFaceAsFarAsItsOwnSpaces) {
    const std::string amsclass = "/usr/share/doc/texlive-doc/latex/amscls/amsclass.pdf";
    ASSERT_TRUE(std::filesystem::exists(amsclass)) << "texlive documentation missing";
    const std::optional<CheckedRewrite> rewritten =
        checked_word_rewrite(dir, amsclass, 25, "Initialize \\publname", "already", "erlaady", "shrunk.pdf");
    ASSERT_TRUE(rewritten);
    const double height = testing::page_height(testing::open_bytes(read_file(amsclass)), 25);
    const geom::Rect& box = rewritten->before.bbox;
    // pdftotext's words of the paragraph's first row (a typewriter word's box ends a little
    // higher), left to right.
    const auto first_row = [&](const std::string& pdf) {
        std::vector<Word> words = poppler_words(pdf, 26);
        std::erase_if(words, [&](const Word& w) {
            return w.box.y0 < height - box.y1 - 1 || w.box.y1 > height - box.y1 + 10 || w.box.x0 < box.x0 - 1;
        });
        std::ranges::sort(words, {}, [](const Word& w) { return w.box.x0; });
        return words;
    };
    const std::vector<Word> was = first_row(amsclass), now = first_row(rewritten->edited);
    ASSERT_EQ(was.size(), 11u);
    ASSERT_EQ(now.size(), was.size());
    EXPECT_EQ(now.back().text, "erlaady");
    EXPECT_NEAR(now.back().box.x1, was.back().box.x1, 0.05) << "the row ends off the column's edge";
    double narrowest = 100, widest = 0;
    for (std::size_t k = 0; k + 1 < now.size(); ++k) {
        const double gap = now[k + 1].box.x0 - now[k].box.x1;
        narrowest = std::min(narrowest, gap);
        widest = std::max(widest, gap);
        EXPECT_TRUE(gap > 2.55 && gap < 2.72) << "the gap between " << now[k].text << " and " << now[k + 1].text
                                              << " is " << gap;
    }
    EXPECT_LT(widest - narrowest, 0.05);
}

// amsldoc p. 6 sets the large operators of TeX's math extension font in a line of
// running text ("the same type—∏, ∐, ⨂, ⨁, and so forth"), each glyph hanging from its
// origin and raised 7.47 pt to the formula's axis. They read in their line and paragraph
// as the operators they are, and a rewrite of a word after them draws each where it was
// set above the line: pdftotext reads them (by their codes, "Q", "`", "N", "L") on the
// same height as before and in the same order along the row, none over another word.
TEST_F(ParagraphOutside, LargeOperatorsInARowOfTeXTextReadWithItAndKeepTheirHeight) {
    const std::string amsldoc = "/usr/share/doc/texlive-doc/latex/amsmath/amsldoc.pdf";
    ASSERT_TRUE(std::filesystem::exists(amsldoc)) << "texlive documentation missing";
    const std::vector<std::string> codes = {"Q", "`", "N", "L"};
    // pdftotext's words of the operators on the row at 541.9 pt from the top, left to right.
    const auto operators = [&](const std::string& pdf) {
        std::vector<Word> out;
        for (const Word& w : poppler_words(pdf, 6))
            if (std::ranges::find(codes, w.text) != codes.end() && std::fabs(w.box.y1 - 540.79) < 1) out.push_back(w);
        std::ranges::sort(out, {}, [](const Word& w) { return w.box.x0; });
        return out;
    };
    const std::vector<Word> before = operators(amsldoc);
    ASSERT_EQ(before.size(), codes.size());
    const std::optional<CheckedRewrite> rewritten =
        checked_word_rewrite(dir, amsldoc, 5, "sumlimits (default)", "so forth", "so on", "operators.pdf");
    ASSERT_TRUE(rewritten);
    EXPECT_NE(rewritten->before.text.find("same type\u2014\u220F, \u2210, \u2A02, \u2A01, and so forth"), std::string::npos)
        << rewritten->before.text;
    const std::vector<Word> after = operators(rewritten->edited);
    ASSERT_EQ(after.size(), codes.size());
    for (std::size_t i = 0; i < codes.size(); ++i) {
        EXPECT_EQ(after[i].text, before[i].text);
        EXPECT_NEAR(after[i].box.y0, before[i].box.y0, 0.1) << codes[i];
        EXPECT_NEAR(after[i].box.y1, before[i].box.y1, 0.1) << codes[i];
    }
    EXPECT_EQ(new_overlaps(poppler_words(amsldoc, 6), poppler_words(rewritten->edited, 6)), std::vector<std::string>{});
    EXPECT_NE(poppler_readings(rewritten->edited, 6).find("type\u2014Q,`,N,L,andsoon\u2014but"), std::string::npos);
}

// memoir's manual sets its unnumbered headings in capitals of the text's face, each
// word's first letter in the text's size and the rest smaller (small capitals drawn so),
// on a line of their own with a heading's space under them. Such a heading is a paragraph
// of its own, and the paragraph under it begins with its own first words. A word of the
// heading changed at its end rewrites the heading alone: qpdf finds the file sound, and
// pdftotext -bbox reads the new heading on the heading's line and every other word of the
// page where it was (read with the heading, the text under it had its first row run on
// after the heading, or its rows set again off their words' places, and the check of
// every other glyph passed it).
TEST_F(ParagraphOutside, AHeadingInDrawnSmallCapitalsReadsApartAndItsRewriteLeavesTheTextUnderIt) {
    const std::string memman = "/usr/share/doc/texlive-doc/latex/memoir/memman.pdf";
    ASSERT_TRUE(std::filesystem::exists(memman)) << "texlive documentation missing";
    struct Case {
        std::uint64_t page;
        std::string_view heading, from, to;
        std::string_view next;  // the first words of the paragraph under it
    };
    const Case cases[] = {
        {29, "RESOURCES", "RESOURCES", "RESOURCE", "Scattered throughout are comments"},
        {29, "RESOURCES", "RESOURCES", "RESOURCEX", "Scattered throughout are comments"},
        {28, "MISCELLANEOUS", "MISCELLANEOUS", "MISCELLANY", "Hooks and macros are provided"},
        {24, "GENERAL CONSIDERATIONS", "CONSIDERATIONS", "CONCERNS", "The class is a large one"},
        {45, "2.3 THE PAGE", "PAGE", "PAGES", "The class assumes that"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.heading) + " as " + std::string(c.to));
        const cos::Document doc = testing::open_bytes(read_file(memman));
        const std::vector<Paragraph> paragraphs = paragraphs_of(doc, c.page);
        const auto heading = std::ranges::find(paragraphs, c.heading, &Paragraph::text);
        if (heading == paragraphs.end() || std::next(heading) == paragraphs.end()) {
            ADD_FAILURE() << "no paragraph reads the heading alone, with a paragraph after it";
            continue;
        }
        EXPECT_TRUE(std::next(heading)->text.starts_with(c.next)) << std::next(heading)->text;
        const std::optional<CheckedRewrite> rewritten =
            checked_word_rewrite(dir, memman, c.page, c.heading, c.from, c.to, "heading.pdf");
        if (!rewritten) continue;
        const int number = static_cast<int>(c.page) + 1;
        const double height = testing::page_height(doc, c.page);
        const geom::Rect& box = heading->bbox;
        // The heading's line: words whose middle stands between its box's top and bottom.
        const auto on_heading_line = [&](const Word& w) {
            const double y = height - (w.box.y0 + w.box.y1) / 2;
            return y > box.y0 && y < box.y1;
        };
        const std::vector<Word> was = poppler_words(memman, number), got = poppler_words(rewritten->edited, number);
        for (const Word& w : was) {
            if (on_heading_line(w)) continue;
            EXPECT_TRUE(std::ranges::any_of(got, [&](const Word& g) {
                return g.text == w.text && std::fabs(g.box.x0 - w.box.x0) < 0.05 && std::fabs(g.box.y1 - w.box.y1) < 0.05;
            })) << "pdftotext no longer reads " << w.text << " at " << w.box.x0 << ", " << w.box.y1;
        }
        std::vector<Word> line;
        std::ranges::copy_if(got, std::back_inserter(line), on_heading_line);
        std::ranges::sort(line, {}, [](const Word& w) { return w.box.x0; });
        std::string read;
        for (const Word& w : line) read += w.text;
        EXPECT_EQ(read, without_white_space(rewritten->text)) << "pdftotext's reading of the heading's line";
    }
}

// memman p. 53 shows lines of code between the sentences of a paragraph ("…the length
// for you." over "\newlength{\mylen} % a length", "\begingroup % keep font change local",
// …), each a row of its own, wide white inside it. A word changed in the prose ahead or in
// a comment of the code keeps every line of code on its own row: pdftotext reads each
// line's first word at the left of its line, on its baseline, as before.
TEST_F(ParagraphOutside, LinesOfCodeInsideAParagraphStayOnTheirOwnRowsWhenAWordChanges) {
    const std::string memman = "/usr/share/doc/texlive-doc/latex/memoir/memman.pdf";
    ASSERT_TRUE(std::filesystem::exists(memman)) << "texlive documentation missing";
    constexpr std::uint64_t kPage = 52;
    constexpr double kCodeLeft = 97.405;  // where the page sets each line of code
    const std::vector<Word> was = poppler_words(memman, kPage + 1);
    std::vector<Word> code_starts;
    std::ranges::copy_if(was, std::back_inserter(code_starts), [](const Word& w) {
        return std::fabs(w.box.x0 - kCodeLeft) < 0.05 && w.box.y0 > 475 && w.box.y0 < 560;
    });
    ASSERT_GE(code_starts.size(), 7u) << "memman p. 53 sets its lines of code as before";
    const std::pair<std::string_view, std::string_view> changes[] = {
        {"lowercase alphabet", "small alphabet"},
        {"different font", "other font"},
    };
    for (const auto& [from, to] : changes) {
        SCOPED_TRACE(std::string(from) + " made " + std::string(to));
        const std::optional<CheckedRewrite> rewritten = checked_word_rewrite(
            dir, memman, kPage, "If you are using a different font", from, to, "code_rows.pdf");
        if (!rewritten) continue;
        const std::vector<Word> got = poppler_words(rewritten->edited, kPage + 1);
        for (const Word& w : code_starts)
            EXPECT_TRUE(std::ranges::any_of(got, [&](const Word& g) {
                return g.text == w.text && std::fabs(g.box.x0 - w.box.x0) < 0.05 && std::fabs(g.box.y1 - w.box.y1) < 0.05;
            })) << "pdftotext no longer reads " << w.text << " first on its line at " << w.box.x0 << ", " << w.box.y1;
    }
}

// Rows of code in a typewriter face align their comments in a column by white of several
// spaces: memman p. 53's lines of code inside a paragraph of prose ("\newlength{\mylen}",
// sixteen spaces, "% a length"), p. 50's two rows under a sentence, p. 118's and p. 389's
// blocks, utf8ienc p. 29's block; and numbered listings, whose line numbers are set in a
// small roman before the code (slifonts p. 2, doc p. 3: "12 \RecordChanges % Gather…").
// A word changed in such a row, or in its prose, keeps that white: pdftotext reads every
// other word of the code rows where the page set it (each line's number too)
// (the comment's first word after a changed word at its column, also where it followed the
// code at a space in a column other rows align to), and the new word where it belongs (a
// word put in at the column's white one space after the code before it, a word added at
// the end one space after the last). So does a row whose last word changes, so that the
// text no longer keeps the line feed after it as it was (memman p. 53 "local" made
// "locals", with its first word too; p. 50 "times 8" made "times 8.", which held the next
// row's comment in its column as well), and code typed past the column pushes the comment
// on by one space only.
TEST_F(ParagraphOutside, CodeRowsSetAgainKeepTheWhiteThatAlignsTheirComments) {
    const std::string memman = "/usr/share/doc/texlive-doc/latex/memoir/memman.pdf";
    const std::string utf8ienc = "/usr/share/doc/texlive-doc/latex/base/utf8ienc.pdf";
    const std::string slifonts = "/usr/share/doc/texlive-doc/latex/base/slifonts.pdf";
    const std::string doc = "/usr/share/doc/texlive-doc/latex/base/doc.pdf";
    ASSERT_TRUE(std::filesystem::exists(memman) && std::filesystem::exists(utf8ienc) &&
                std::filesystem::exists(slifonts) && std::filesystem::exists(doc))
        << "texlive documentation missing";
    constexpr std::string_view kMemman53 = "If you are using a different font";
    struct Case {
        const std::string& file;
        std::uint64_t page;
        std::string_view start, from, to;
        double top, bottom;                   // pdftotext's bottoms of the code rows' words
        double row;                           // the bottom of the changed row's words
        std::vector<std::string_view> moved;  // words of that row the change may move or drop
        std::string_view placed;              // a word of the new text, and where it starts
        double x;
    };
    const Case cases[] = {
        {memman, 52, kMemman53, "lowercase alphabet", "small alphabet", 488, 590, 502.50, {"lowercase", "alphabet"},
         "small", 302.64},
        {memman, 52, kMemman53, "\\begingroup", "\\bgroup", 488, 590, 514.46, {"\\begingroup"}, "\\bgroup", 97.405},
        {memman, 52, kMemman53, "{abc...xyz}", "{a...z}", 488, 590, 502.50, {"\\newcommand{\\alphabet}{abc...xyz}"},
         "\\newcommand{\\alphabet}{a...z}", 97.405},
        {memman, 52, kMemman53, "\\newlength{\\mylen} %", "\\newlength{\\mylen} \\relax %", 488, 590, 490.55, {},
         "\\relax", 194.894},
        {memman, 52, kMemman53, "change local %", "change locals %", 488, 590, 514.46, {"local"}, "locals", 369.35},
        {memman, 52, kMemman53, "\\begingroup % keep font change local %", "\\bgroup % keep font change locals %", 488,
         590, 514.46, {"\\begingroup", "local"}, "\\bgroup", 97.405},
        {memman, 52, kMemman53, "\\begingroup % keep font change local %",
         "\\begingroup\\relax\\relax\\relax\\relax\\relax % keep font change locals %", 488, 590, 514.46,
         {"\\begingroup", "%", "keep", "font", "change", "local"}, "%", 312.91},
        {memman, 49, "or for the page dimensions", "0.625 times 8", "0.625 times 8.", 572, 600, 586.77, {"8"}, "8.",
         390.82},
        {memman, 49, "or for the page dimensions", "{*}{0.625}", "{*}{.625}", 572, 600, 586.77,
         {"\\settrimmedsize{8in}{*}{0.625}"}, "\\settrimmedsize{8in}{*}{.625}", 134.267},
        {memman, 117, "\\newcommand{\\part}[1]{%", "\\thispagestyle{part}", "\\pagestyle{part}", 447, 583, 473.61,
         {"\\thispagestyle{part}"}, "\\pagestyle{part}", 144.529},
        {memman, 388, "\\documentclass{...} \\let\\foo\\relax", "defines \\foo", "defines \\foo again", 536, 590,
         562.73, {}, "again", 301.895},
        {utf8ienc, 28, "\\DeclareTextSymbol{\\textbackslash}", "{\\textbar}{OMS}{106}", "{\\textbar}{OMS}{1}", 433, 470,
         446.05, {"\\DeclareTextSymbol{\\textbar}{OMS}{106}"}, "\\DeclareTextSymbol{\\textbar}{OMS}{1}", 144.727},
        {slifonts, 1, "2 \\documentclass{ltxdoc}", "\\RecordChanges %", "\\Record %", 130, 230, 159.67,
         {"\\RecordChanges"}, "\\Record", 159.325},
        {slifonts, 1, "2 \\documentclass{ltxdoc}", "Gather update", "Gather the update", 130, 230, 159.67,
         {"update", "information"}, "the", 295.838},
        {doc, 2, "9 \\EnableCrossrefs", "\\hbadness=7000", "\\hbadness=700", 420, 600, 587.40, {"\\hbadness=7000"},
         "\\hbadness=700", 155.351},
    };
    constexpr double kSame = 0.05;  // user space
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.substr(c.file.rfind('/') + 1) + " p. " + std::to_string(c.page + 1) + ": " +
                     std::string(c.from) + " made " + std::string(c.to));
        const std::optional<CheckedRewrite> rewritten =
            checked_word_rewrite(dir, c.file, c.page, c.start, c.from, c.to, "code_columns.pdf");
        if (!rewritten) continue;
        const int number = static_cast<int>(c.page) + 1;
        const std::vector<Word> was = poppler_words(c.file, number), got = poppler_words(rewritten->edited, number);
        const auto read_at = [&](std::string_view text, double x, double bottom) {
            return std::ranges::any_of(got, [&](const Word& g) {
                return g.text == text && std::fabs(g.box.x0 - x) < kSame && std::fabs(g.box.y1 - bottom) < kSame;
            });
        };
        std::size_t code_words = 0;
        for (const Word& w : was) {
            if (w.box.y1 < c.top || w.box.y1 > c.bottom) continue;
            ++code_words;
            if (std::fabs(w.box.y1 - c.row) < kSame && std::ranges::find(c.moved, w.text) != c.moved.end()) continue;
            EXPECT_TRUE(read_at(w.text, w.box.x0, w.box.y1))
                << "pdftotext no longer reads " << w.text << " at " << w.box.x0 << ", " << w.box.y1;
        }
        EXPECT_GE(code_words, 6u) << "the page's code rows as before";
        EXPECT_TRUE(read_at(c.placed, c.x, c.row)) << "pdftotext reads no " << c.placed << " at " << c.x;
        EXPECT_EQ(new_overlaps(was, got), std::vector<std::string>{});
    }
}

// The glyphs mutool reads on a page, row by row down the page (by baseline, to a tenth of
// a point), each row's left to right: the glyph and where it starts along the row.
std::map<long, std::vector<std::pair<std::string, double>>> mutool_rows(const std::string& pdf, int page) {
    const std::string xml = run("mutool draw -q -F stext -o - '" + pdf + "' " + std::to_string(page)).output;
    std::map<long, std::vector<std::pair<std::string, double>>> rows;
    for (std::size_t c = xml.find("<char "); c != std::string::npos; c = xml.find("<char ", c + 1)) {
        const std::string_view ch(xml.data() + c, xml.find("/>", c) - c);
        const std::string glyph = testing::text_attribute(ch, "c");
        if (glyph == " ") continue;
        rows[std::lround(testing::attribute(ch, "y") * 10)].emplace_back(glyph, testing::attribute(ch, "x"));
    }
    for (auto& [y, glyphs] : rows) std::ranges::stable_sort(glyphs, {}, [](const auto& g) { return g.second; });
    return rows;
}

// A numbered listing (docstrip's, in the documentation a .dtx file sets) sets each line's
// number in a small roman and the line's text a fixed white after it, whether the line is
// code or a guard ("⟨∗lccr⟩": angle brackets and a star in the symbol font, the name in
// sans). A word of the listing changed leaves every glyph of the page the change does not
// touch where mutool read it on the page, to a hundredth of a point: the rows after the
// change, a guard row sharing its baseline with the code set beside it (cmfonts p. 10),
// a code row in slanted typewriter between guard rows (p. 6), the guard changed itself up
// to its changed letter (slifonts p. 2), a guard naming two modules, the second a thin
// white after the comma (p. 12), and the guards under it, guards followed by code in a
// column of its own (p. 8). The guards' text stood 0.28 pt right, the white after the
// number taken as the symbol font's space, the second module's name 0.94 pt right, the
// thin white taken as a word space, and the code after a guard 6.2 pt left of its column.
// A guard's first module renamed wider, its comment in typewriter after it running to
// the paragraph's edge (p. 12, p. 14): the thin white after the comma takes up the
// difference, and the rest of the row, comment and all, stays where it stood; the comment
// moved 0.5 pt right and its last word wrapped under the row, over the next paragraph, and
// the rewrite was refused. A guard at the paragraph's widest row with no white to spare
// before its comment (p. 4, p. 7) runs on along its line past that row, as a row of code
// does, where it wrapped its comment's last word over the next row's number; so does one
// that another guard of the listing ends alike (p. 15: "520 ⟨+OT1cmtt⟩\DeclareFontShape…"
// and "527 …" both end at 374.2, which took them for the edge of the text, so the guard
// wrapped under itself and the rewrite was refused). pdftotext reads each word the change keeps where it stood.
TEST_F(ParagraphOutside, TheLinesOfANumberedListingKeepEveryGlyphWhenAWordOfItChanges) {
    const std::string cmfonts = "/usr/share/doc/texlive-doc/latex/base/cmfonts.pdf";
    const std::string slifonts = "/usr/share/doc/texlive-doc/latex/base/slifonts.pdf";
    ASSERT_TRUE(std::filesystem::exists(cmfonts) && std::filesystem::exists(slifonts)) << "texlive documentation missing";
    struct Case {
        const std::string& file;
        std::uint64_t page;
        std::string_view start, from, to;
        std::string_view guard;  // how a guard row the change keeps starts, as mutool reads it
        // How the changed row ends, as mutool reads it, where the change keeps those glyphs
        // where they stood too (a guard's comment); empty where they move with the change.
        std::string_view comment = {};
        // How far the words after the change on its row move right, where the row has no
        // white to spare before its comment: the changed letter's greater width.
        double wider = 0;
    };
    const Case cases[] = {
        {cmfonts, 9, "302 }{} 303", "{bx}{it}{%", "{bx}{sl}{%", "304\u27e8-nowarn\u27e9"},
        {cmfonts, 5, "116 \u27e8\u2217new\u27e9", "{dcfb}", "{dcfx}", "118\u27e8/new\u27e9"},
        {slifonts, 1, "11 \u27e8\u2217lccr\u27e9", "\u27e8\u2217lccr\u27e9", "\u27e8\u2217lccx\u27e9",
         "25\u27e8/lccr\u27e9"},
        {cmfonts, 11, "409 \u27e8+OT1cmr, Ucmr", "Ucmr\u27e9%", "Uemr\u27e9%", "410\u27e8+OT1cmr\u27e9"},
        {cmfonts, 7, "230 \\DeclareFontShape{T1}{cmtt}{bx}{n}%", "\\DeclareFontShape{T1}{cmtt}{bx}{n}%",
         "\\DoclareFontShape{T1}{cmtt}{bx}{n}%", "231\u27e8-nowarn\u27e9{<->sub"},
        {cmfonts, 11, "409 \u27e8+OT1cmr, Ucmr", "409 \u27e8+OT1cmr,", "409 \u27e8+OT1omr,", "410\u27e8+OT1cmr\u27e9",
         "Ucmr\u27e9%%%%%%%%boldextendedseries"},
        {cmfonts, 13, "470 \u27e8+OT1cmss, Ucmss", "470 \u27e8+OT1cmss,", "470 \u27e8+OT1omss,",
         "471\u27e8+OT1cmss\u27e9", "Ucmss\u27e9%%%%%%%Font/shapeundefined,thereforesubstituted"},
        {cmfonts, 3, "65 \u27e8+T1cmr\u27e9", "65 \u27e8+T1cmr\u27e9", "65 \u27e8+T1omr\u27e9",
         "66\\DeclareFontShape{T1}{cmr}", {}, 0.512},
        {cmfonts, 6, "179 \u27e8+T1cmss\u27e9", "179 \u27e8+T1cmss\u27e9", "179 \u27e8+T1omss\u27e9",
         "180\\DeclareFontShape{T1}{cmss}", {}, 0.512},
        {cmfonts, 14, "520 \u27e8+OT1cmtt\u27e9", "520 \u27e8+OT1cmtt\u27e9", "520 \u27e8+OT1omtt\u27e9",
         "521\u27e8+Ucmtt\u27e9", {}, 0.512},
        {cmfonts, 14, "527 \u27e8+OT1cmtt\u27e9", "527 \u27e8+OT1cmtt\u27e9", "527 \u27e8+OT1omtt\u27e9",
         "528\u27e8+Ucmtt\u27e9", {}, 0.512},
    };
    constexpr double kSame = 0.01;  // user space
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.substr(c.file.rfind('/') + 1) + " p. " + std::to_string(c.page + 1) + ": " +
                     std::string(c.from) + " made " + std::string(c.to));
        const std::optional<CheckedRewrite> rewritten =
            checked_word_rewrite(dir, c.file, c.page, c.start, c.from, c.to, "numbered_listing.pdf");
        if (!rewritten) continue;
        const int number = static_cast<int>(c.page) + 1;
        const auto was = mutool_rows(c.file, number), got = mutool_rows(rewritten->edited, number);
        ASSERT_EQ(was.size(), got.size()) << "mutool reads the page's rows as before";
        bool guard_read = false;
        std::size_t changed_rows = 0;
        for (auto w = was.begin(), g = got.begin(); w != was.end(); ++w, ++g) {
            ASSERT_EQ(w->first, g->first) << "a row on another baseline";
            const std::vector<std::pair<std::string, double>>& before = w->second;
            const std::vector<std::pair<std::string, double>>& after = g->second;
            std::string text;
            for (const auto& glyph : before) text += glyph.first;
            guard_read = guard_read || text.starts_with(c.guard);
            // The changed row keeps its glyphs up to its first changed one.
            std::size_t kept = std::min(before.size(), after.size());
            const auto differs = std::ranges::mismatch(before, after, {}, &std::pair<std::string, double>::first,
                                                       &std::pair<std::string, double>::first);
            if (differs.in1 != before.end() || differs.in2 != after.end()) {
                ++changed_rows;
                kept = static_cast<std::size_t>(differs.in1 - before.begin());
                // The glyphs it ends with where they stood, counted from its end.
                const std::size_t ending = base::decode_utf8(c.comment).size();
                std::string now;
                for (const auto& glyph : after) now += glyph.first;
                if (!c.comment.empty()) {
                    EXPECT_TRUE(now.ends_with(c.comment)) << now;
                }
                for (std::size_t k = 1; k <= ending && k <= before.size() && k <= after.size(); ++k)
                    EXPECT_NEAR(after[after.size() - k].second, before[before.size() - k].second, kSame)
                        << "mutool's " << before[before.size() - k].first << " (glyph " << k << " from the end) of " << text;
            }
            for (std::size_t k = 0; k < kept; ++k)
                EXPECT_NEAR(after[k].second, before[k].second, kSame)
                    << "mutool's " << before[k].first << " (glyph " << k + 1 << ") of " << text;
        }
        EXPECT_TRUE(guard_read) << "mutool reads no " << c.guard;
        EXPECT_EQ(changed_rows, 1u) << "one row changes";
        const std::vector<Word> words = poppler_words(rewritten->edited, number);
        const std::vector<Word> source_words = poppler_words(c.file, number);
        const auto changed = [&](const Word& w) {
            return rewritten->text.find(w.text) == std::string::npos && rewritten->before.text.find(w.text) != std::string::npos;
        };
        // The changed word as the edited page reads it: in the new text only.
        const auto changed_word = std::ranges::find_if(words, [&](const Word& g) {
            return rewritten->before.text.find(g.text) == std::string::npos && rewritten->text.find(g.text) != std::string::npos;
        });
        for (const Word& w : source_words) {
            if (changed(w)) continue;
            const bool after_change = changed_word != words.end() &&
                                      w.box.y0 < changed_word->box.y1 && w.box.y1 > changed_word->box.y0 &&
                                      w.box.x0 > changed_word->box.x0;
            const double moved = after_change ? c.wider : 0;
            EXPECT_TRUE(std::ranges::any_of(words, [&](const Word& g) {
                return g.text == w.text && std::fabs(g.box.x0 - w.box.x0 - moved) < kSame &&
                       std::fabs(g.box.y1 - w.box.y1) < kSame;
            })) << "pdftotext no longer reads " << w.text << " at " << w.box.x0 + moved << ", " << w.box.y1;
        }
    }
}

// Justified prose in a paragraph that also holds lines of code keeps the page's right
// edge when the paragraph is set again: memman p. 53's sentence over its code (its one
// full row ends at 484.45 as the page's lines do), p. 208's and p. 486's prose under
// a block of code (read apart from it now, and the code's change leaves it as it was). Most of their rows before the last are
// code ending short, so only the prose rows tell that the page justified them; a row of
// names of code reaching the edge is prose (p. 207, "\cftKaftersnum, \cftKaftersnumb,
// …" between two rows of words). After a
// word changed in the code or in the prose, pdftotext reads each prose row that ended at
// the edge ending there again, on its baseline, and the prose's words as the page's with
// the change made.
TEST_F(ParagraphOutside, ProseRowsBesideCodeRowsKeepTheRightEdgeOfTheirJustifiedText) {
    const std::string memman = "/usr/share/doc/texlive-doc/latex/memoir/memman.pdf";
    ASSERT_TRUE(std::filesystem::exists(memman)) << "texlive documentation missing";
    struct Case {
        std::uint64_t page;
        std::string_view start, from, to;
        double top, bottom;  // pdftotext's bottoms of the prose rows' words
    };
    constexpr std::string_view kMemman53 = "If you are using a different font";
    constexpr std::string_view kMemman208 = "\\newcommand{\\subsubpara}";
    constexpr std::string_view kMemman208Prose = "Each \u2018List of...\u2019";
    constexpr std::string_view kMemman486 = "\\advance\\@tempdima by -\\foremargin";
    const Case cases[] = {
        {52, kMemman53, "\\begingroup", "\\bgroup", 460, 477},
        {52, kMemman53, "a different font", "another font", 460, 477},
        {207, kMemman208, "{-1em}", "{-2em}", 440, 517},
        {207, kMemman208Prose, "only a limited", "a limited", 440, 517},
        {485, kMemman486, "%% error", "%% fault", 200, 253},
        {206, "The set of commands", "analagous", "analogous", 270, 305},
    };
    constexpr double kSame = 0.05;  // user space
    constexpr double kAtEdge = 0.5;  // how far short of the edge a stretched row may stop
    for (const Case& c : cases) {
        SCOPED_TRACE("memman p. " + std::to_string(c.page + 1) + ": " + std::string(c.from) + " made " +
                     std::string(c.to));
        const std::optional<CheckedRewrite> rewritten =
            checked_word_rewrite(dir, memman, c.page, c.start, c.from, c.to, "prose_beside_code.pdf");
        if (!rewritten) continue;
        const int number = static_cast<int>(c.page) + 1;
        const auto prose = [&](const std::string& pdf) {
            std::vector<Word> out;
            std::ranges::copy_if(poppler_words(pdf, number), std::back_inserter(out),
                                 [&](const Word& w) { return w.box.y1 >= c.top && w.box.y1 <= c.bottom; });
            return out;
        };
        const std::vector<Word> was = prose(memman), got = prose(rewritten->edited);
        ASSERT_FALSE(was.empty());
        const double edge = std::ranges::max(was, {}, [](const Word& w) { return w.box.x1; }).box.x1;
        // The end of the row whose words stand on `bottom`.
        const auto row_end = [](const std::vector<Word>& words, double bottom) {
            double end = -INFINITY;
            for (const Word& w : words)
                if (std::fabs(w.box.y1 - bottom) < kSame) end = std::max(end, w.box.x1);
            return end;
        };
        std::size_t flush = 0;
        for (const Word& w : was) {
            if (std::fabs(w.box.x1 - edge) >= kSame) continue;
            ++flush;
            EXPECT_NEAR(row_end(got, w.box.y1), edge, kAtEdge) << "the prose row on " << w.box.y1 << " ended at the edge";
        }
        EXPECT_GE(flush, 1u);
        const auto read = [](const std::vector<Word>& words) {
            std::string out;
            for (const Word& w : words) out += w.text;
            return out;
        };
        std::string wanted = read(was);
        const std::string from = without_white_space(c.from);
        if (const std::size_t at = wanted.find(from); at != std::string::npos)
            wanted.replace(at, from.size(), without_white_space(c.to));
        EXPECT_EQ(read(got), wanted) << "pdftotext's reading of the prose";
    }
}

// man-db's PostScript manual (groff's) made a PDF by Ghostscript in the folder; empty,
// the failure reported, when it could not be made.
std::string ghostscript_manual(const TempDir& dir) {
    const std::string manual = dir.file("man-db-manual.pdf");
    const testing::Run made = run("zcat /usr/share/doc/man-db/man-db-manual.ps.gz > '" + dir.file("man-db-manual.ps") +
                                  "' && ps2pdf '" + dir.file("man-db-manual.ps") + "' '" + manual + "'");
    if (made.status == 0) return manual;
    ADD_FAILURE() << "man-db's manual could not be made a PDF: " << made.output;
    return {};
}

// man-db's manual, which its Info says groff made, breaks "un-comment" at the end of a
// row of p. 16 inside the word ("un-com-" over "ment"). The paragraph reads the word
// whole, and a rewrite that sets that row again ("this is empty" made "none", so the
// word fits on the row) draws "un-comment": pdftotext reads it whole on one row, and no
// "un-com-ment" anywhere on the page.
TEST_F(ParagraphOutside, AWordGroffBrokeInsideACompoundReadsWholeAndIsSetWhole) {
    const std::string manual = ghostscript_manual(dir);
    ASSERT_FALSE(manual.empty());
    constexpr std::uint64_t kPage = 15;
    const std::optional<CheckedRewrite> rewritten = checked_word_rewrite(
        dir, manual, kPage, "It is possible to assign a default pre-processor", "this is empty", "none", "groff.pdf");
    ASSERT_TRUE(rewritten);
    EXPECT_NE(rewritten->before.text.find(" un-comment the following line"), std::string::npos)
        << rewritten->before.text;
    const std::vector<Word> words = poppler_words(rewritten->edited, kPage + 1);
    const auto read = [&](std::string_view text) {
        return std::ranges::count_if(words, [&](const Word& w) { return w.text == text; });
    };
    EXPECT_EQ(read("un-comment"), 1);
    EXPECT_EQ(read("un-com-ment"), 0);
    EXPECT_EQ(read("un-com-"), 0);
}

// man-db's ruled tables as Ghostscript draws them (pp. 12, 14): a body row's cells set in
// one string, apart by its word spacing ("yphen 255", "267 \203") or by its letter
// spacing ("zg"), the column rule drawn through that white. Each cell reads as a
// paragraph of its own, one row, the rows of a column apart as the rules part the
// columns; pdftotext -bbox reads in each cell's box its letters and no others.
TEST_F(ParagraphOutside, ARuledTablesRowDrawnInOneStringAcrossItsColumnRulesReadsCellByCell) {
    const std::string manual = ghostscript_manual(dir);
    ASSERT_FALSE(manual.empty());
    const ReadWholeCase cases[] = {
        {manual, 12,
         {"Description", "Octal", "ISO 8859-1", "ASCII", "continuation hyphen", "255", "bullet (middle dot)", "267",
          "\u2022", "acute accent", "264", "multiplication sign", "327", "x"}},
        {manual, 14, {"Extension", "Decompressor", "gz", "gzip \u2212dc", "z", "Z", "compress \u2212dc"}},
    };
    for (const ReadWholeCase& c : cases) expect_each_read_whole(c);
}

// A cell of a table whose every row is one string of text between drawn rules, rewritten
// with a word changed: booktabs p. 2's description under its middle rule, and the head
// cell and a figure of its column of prices set flush right; ltxtable p. 3's cells framed
// by its vertical rules; memman's tables whose rows, their strings whole, read as one
// paragraph of many rows: p. 36's name of a size, and a name in its last column set
// flush left grown across its column's width (as wide as its widest cell, "Double (or Two
// Line) Great Primer"), p. 63's heights, one of them in a row that holds its text twice
// ("118pt, (10)" in two columns); tables of two columns whose first is set flush right:
// fntguide p. 7's names of shapes and what they stand for, clsguide p. 26's commands,
// amsldoc p. 29's "\varDelta" (a name made shorter keeps its right edge, a gutter from
// its letter); fntguide p. 5's widths of fonts, each row's name and percentage drawn in
// one string (a name made shorter keeps the percentage after it where it was, a
// percentage made shorter keeps its right edge), and the names of widths set flush right
// in the table that shares its baselines with the table of weights (a name made longer
// grows to the left, one made shorter keeps its right edge too); p. 5's names of series
// set flush right under the page's tables of encodings and families, whose names stand in
// the same place and set their own columns. The cell reads as a paragraph of its own, the
// rewrite passes the check of every other glyph and qpdf finds the file sound; pdftotext
// -bbox reads the new word on the cell's row, its left edge (a flush-right cell: its right
// edge) within 0.1 pt of where the cell's was, and every word of the page outside the cell
// where it was.
TEST_F(ParagraphOutside, ACellOfATableOfTextRowsRewrittenKeepsTheRowsOtherCells) {
    const std::string tex = "/usr/share/doc/texlive-doc/latex/";
    const std::string booktabs = tex + "booktabs/booktabs.pdf", ltxtable = tex + "carlisle/ltxtable.pdf",
                      memman = tex + "memoir/memman.pdf", fntguide = tex + "base/fntguide.pdf",
                      clsguide = tex + "base/clsguide.pdf", amsldoc = tex + "amsmath/amsldoc.pdf";
    struct Case {
        const std::string& file;
        std::uint64_t page;
        std::string_view cell, from, to;
        bool flush_right = false;
    };
    const Case cases[] = {
        {booktabs, 1, "per gram", "gram", "kilo"},
        {booktabs, 1, "Price ($)", "Price", "Cost", true},
        {booktabs, 1, "13.65", "13.65", "113.65", true},
        {ltxtable, 2, "foot", "foot", "feet"},
        {ltxtable, 2, "c ccccc", "ccccc", "cccc"},
        {memman, 35, "Excelsior", "Excelsior", "Excelsius"},
        {memman, 35, "Small Pica", "Pica", "Capitals"},
        {memman, 62, "120.0pt, (10)", "120.0pt,", "121.5pt,"},
        {memman, 62, "118pt, (10)", "118pt,", "119pt,"},
        {fntguide, 6, "Caps and small caps italic", "caps", "capitals"},
        {fntguide, 6, "scit", "scit", "sci", true},
        {clsguide, 25, "\\MakeLowercase{aBcD\\ae\\AA\\ss\\OE}", "\\MakeLowercase{aBcD\\ae\\AA\\ss\\OE}",
         "\\MakeLower{aBcD\\ae\\AA\\ss\\OE}", true},
        {amsldoc, 28, "\\varDelta", "\\varDelta", "\\varDelt", true},
        {fntguide, 4, "Extra Condensed", "Condensed", "Narrow"},
        {fntguide, 4, "62.5%", "62.5%", "60%", true},
        {fntguide, 4, "uc", "uc", "ucx", true},
        {fntguide, 4, "sx", "sx", "x", true},
        {fntguide, 4, "bx", "bx", "bxx", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cell) + " as " + std::string(c.to));
        ASSERT_TRUE(std::filesystem::exists(c.file)) << "texlive documentation missing";
        const int number = static_cast<int>(c.page) + 1;
        const std::optional<CheckedRewrite> rewritten =
            checked_word_rewrite(dir, c.file, c.page, c.cell, c.from, c.to, "cell.pdf");
        ASSERT_TRUE(rewritten) << "no paragraph reads the cell " << c.cell;
        EXPECT_EQ(rewritten->before.text, c.cell);
        const double height = testing::page_height(testing::open_bytes(read_file(c.file)), c.page);
        const geom::Rect& box = rewritten->before.bbox;
        const auto inside = [&](const Word& w) {
            const double x = (w.box.x0 + w.box.x1) / 2, y = height - (w.box.y0 + w.box.y1) / 2;
            return x > box.x0 && x < box.x1 && y > box.y0 && y < box.y1;
        };
        const std::vector<Word> was = poppler_words(c.file, number), got = poppler_words(rewritten->edited, number);
        for (const Word& w : was) {
            if (inside(w)) continue;
            EXPECT_TRUE(std::ranges::any_of(got, [&](const Word& g) {
                return g.text == w.text && std::fabs(g.box.x0 - w.box.x0) < 0.05 && std::fabs(g.box.y1 - w.box.y1) < 0.05;
            })) << "pdftotext no longer reads " << w.text << " at " << w.box.x0 << ", " << w.box.y1;
        }
        EXPECT_TRUE(std::ranges::any_of(got, [&](const Word& g) { return g.text == c.to && inside(g); }))
            << "pdftotext reads no " << c.to << " in the cell";
        // The edge the cell keeps: the least left edge of its words, or the greatest right one.
        const auto edge = [&](const std::vector<Word>& words) {
            double kept = c.flush_right ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
            for (const Word& w : words)
                if (inside(w)) kept = c.flush_right ? std::max(kept, w.box.x1) : std::min(kept, w.box.x0);
            return kept;
        };
        EXPECT_NEAR(edge(got), edge(was), 0.1) << (c.flush_right ? "the cell's right edge" : "the cell's left edge");
    }
}

// man-db's table of decompressors (p. 14) as Ghostscript draws it: each body row's
// right cell begins in the string of the cell left of it, across the column rule ("gz
// gzip" spread by word spacing, "zg" and "Zc" by letter spacing), and goes on in
// strings of its own. Such a cell rewritten alone, its words changed, keeps the left
// cell's letters where they were, the string cut where the cells part: the check of every
// other glyph passes and covers nothing, pdftotext -bbox reads every word outside the
// cell where it read it and the new words in the cell, pdftoppm draws the page as before
// outside the cell and draws the new words in it, and qpdf finds the file sound. A cell
// grown past what its column leaves it is refused with that reason. p. 4's table of
// sections sets "new [ obsolete ]" so: its "n" in the string "nn" of the cell before,
// set 27.5 pt apart by letter spacing, "ew [" in a string of letter spacing −0.25; the
// word changed (made longer, or another) is set in the cell's own spacing, not refused
// as a word of two faces, and the words after it keep the white before them (2.5 pt
// before "[").
TEST_F(ParagraphOutside, ARuledTablesCellDrawnInAStringWithTheCellBeforeItIsRewrittenAlone) {
    const std::string manual = ghostscript_manual(dir);
    ASSERT_FALSE(manual.empty());
    struct Case {
        std::uint64_t page;
        std::string_view cell;
        std::size_t row;  // of the cells reading so, from the top
        std::string_view from, to;
        const char* refusal;
    };
    const Case cases[] = {
        {13, "gzip \u2212dc", 0, "\u2212dc", "\u2212cd", nullptr},
        {13, "gzip \u2212dc", 1, "gzip", "zcat", nullptr},
        {13, "compress \u2212dc", 0, "compress \u2212dc", "uncompress", nullptr},
        {13, "compress \u2212dc", 0, "compress", "uncompress", "wider than the cell has room for"},
        {3, "new [ obsolete ]", 0, "new", "news", nullptr},
        {3, "new [ obsolete ]", 0, "new", "old", nullptr},
    };
    std::map<std::uint64_t, std::pair<std::vector<Word>, testing::Grey>> pages;  // as pdftotext and pdftoppm read them
    for (const Case& c : cases) {
        SCOPED_TRACE("p. " + std::to_string(c.page + 1) + " " + std::string(c.cell) + " row " + std::to_string(c.row) +
                     ": " + std::string(c.to));
        const std::uint64_t page = c.page;
        const int number = static_cast<int>(page) + 1;
        if (!pages.contains(page)) pages[page] = {poppler_words(manual, number), testing::render(dir, manual, number)};
        const auto& [was, drawn] = pages[page];
        cos::Document doc = testing::open_bytes(read_file(manual));
        const double height = testing::page_height(doc, page);
        const std::vector<Paragraph> paragraphs = paragraphs_of(doc, page);
        std::vector<std::size_t> cells;
        for (std::size_t i = 0; i < paragraphs.size(); ++i)
            if (paragraphs[i].text == c.cell) cells.push_back(i);
        std::ranges::sort(cells, std::greater{}, [&](std::size_t i) { return paragraphs[i].bbox.y1; });
        ASSERT_GT(cells.size(), c.row);
        const std::size_t index = cells[c.row];
        const geom::Rect box = paragraphs[index].bbox;
        std::string text = paragraphs[index].text;
        text.replace(text.find(c.from), c.from.size(), c.to);
        const auto checked = rewrite_paragraph_checked(doc, page, index, text, {});
        if (c.refusal) {
            ASSERT_FALSE(checked);
            EXPECT_NE(checked.error().message().find(c.refusal), std::string::npos) << checked.error().message();
            continue;
        }
        ASSERT_TRUE(checked) << checked.error().message();
        EXPECT_FALSE(checked->covered) << covered_glyph_reason(*checked->covered);
        const std::string edited = testing::save_to(dir, doc, "cell.pdf");
        const testing::Run sound = run("qpdf --check '" + edited + "'");
        EXPECT_EQ(sound.status, 0) << sound.output;
        const auto in_cell = [&](const Word& w) {
            const double x = (w.box.x0 + w.box.x1) / 2, y = height - (w.box.y0 + w.box.y1) / 2;
            return x > box.x0 && x < box.x1 && y > box.y0 && y < box.y1;
        };
        const std::vector<Word> got = poppler_words(edited, number);
        for (const Word& w : was) {
            if (in_cell(w)) continue;
            EXPECT_TRUE(std::ranges::any_of(got, [&](const Word& g) {
                return g.text == w.text && std::fabs(g.box.x0 - w.box.x0) < 0.05 && std::fabs(g.box.y1 - w.box.y1) < 0.05;
            })) << "pdftotext no longer reads " << w.text << " at " << w.box.x0 << ", " << w.box.y1;
        }
        // The cell, the last of its row, may have grown to the right.
        const auto in_grown_cell = [&](const Word& w) {
            const double x = (w.box.x0 + w.box.x1) / 2, y = height - (w.box.y0 + w.box.y1) / 2;
            return x > box.x0 && y > box.y0 && y < box.y1;
        };
        std::string read;
        geom::Rect grown = box;
        for (const Word& g : got)
            if (in_grown_cell(g)) {
                read += (read.empty() ? "" : " ") + g.text;
                grown.x1 = std::max(grown.x1, g.box.x1);
            }
        EXPECT_EQ(read, text);
        // The words after the changed ones keep the white the page set before each of them
        // (pdftotext's word boxes end where the last glyph does, short of any letter spacing).
        std::vector<Word> old_cell, new_cell;
        std::ranges::copy_if(was, std::back_inserter(old_cell), in_cell);
        std::ranges::copy_if(got, std::back_inserter(new_cell), in_grown_cell);
        std::istringstream tail(text.substr(text.find(c.to) + c.to.size()));
        const auto after = static_cast<std::size_t>(std::distance(std::istream_iterator<std::string>(tail), {}));
        ASSERT_GE(old_cell.size(), after + 1);
        ASSERT_GE(new_cell.size(), after + 1);
        for (std::size_t k = 1; k <= after; ++k) {
            const Word& o = old_cell[old_cell.size() - k];
            const Word& n = new_cell[new_cell.size() - k];
            EXPECT_NEAR(n.box.x0 - new_cell[new_cell.size() - k - 1].box.x1,
                        o.box.x0 - old_cell[old_cell.size() - k - 1].box.x1, 0.05)
                << "the white before " << o.text;
        }
        const testing::Grey now = testing::render(dir, edited, number);
        EXPECT_EQ(testing::differing_outside_boxes(drawn, now, {testing::pixel_box(grown, height)}), 0);
        EXPECT_GT(testing::inked_pixels_in(now, testing::pixel_box(box, height)), 0);
    }
}

// man-db's PostScript manual made a PDF by Ghostscript, which sets every row in pieces
// with their own letter and word spacings: two bold headings of groff's, their numbers
// ending in a dot, one under another (p. 7), read apart; each heading, the row under a
// header spread by word spacing (p. 12), list item "(2)", its label hanging left of its
// rows (p. 7), a bullet item whose bullet stands apart from its word by the letter
// spacing of the piece that draws the bullet and the word's first letter (p. 3) and the
// cells of two ruled tables, head and body rows, set apart by the word or letter spacing
// of one piece across the column rules (pp. 12, 14), a cell of two pieces among them and
// a centred cell grown by a letter (it keeps its centre, clear of its column's rules);
// and ls's manual page set by groff's own PDF output, whose widest row groff
// set closer than the font's widths by its kerning pairs (p. 4): each rewritten with one
// word changed passes the check of every other glyph and covers nothing; pdftotext -bbox
// reads every word outside the paragraph where it was and the new word, a one-row
// paragraph's spaces no wider than they were and its left edge where it was, and qpdf
// finds the file sound. The item's
// text after its label, and its second row, start at the edge of its text, where its
// second row started; each heading's title starts as far after its number as it did.
// A word of ls's widest row made a little wider keeps the rows' breaks groff's author
// asked for: every other word of the paragraph on its row, those before the change and
// on the other row where they were (within a quarter point: the writer spreads groff's
// kerns over the glyphs of a row it sets again). So does a word changed in the last row
// of find's option items (groff's own PDF output), a row that runs to the column's
// right edge as the rows above it do: the item "-H" at the foot of p. 1, its label on
// its first row, and the list of debug options on p. 2 (before, the rows above went and
// the last row was set flush right on the first row's baseline).
// A word changed in the first row of find's tagged paragraphs, the tag hung left of the
// text and the text after it at the edge of the rows under it, keeps that edge (before,
// the tag's gap took a space's width or shrank with the row's spaces: "Do" of "-H" went
// from 144 to 125.26). The debug options, each set a paragraph's space under the short
// row before it, read apart from the paragraph above them and from one another (before,
// "exec" and "opt" were read into it, and a change closed the gap after their tags).
TEST_F(ParagraphOutside, GroffManualsKeepTheRestOfThePageWhenAWordChanges) {
    const std::string manual = ghostscript_manual(dir), ls = dir.file("ls.pdf"), find = dir.file("find.pdf");
    ASSERT_FALSE(manual.empty());
    const testing::Run set = run("zcat /usr/share/man/man1/ls.1.gz | groff -man -Tpdf > '" + ls + "'");
    ASSERT_EQ(set.status, 0) << "groff could not set ls's manual page: " << set.output;
    const testing::Run set_find = run("zcat /usr/share/man/man1/find.1.gz | groff -man -Tpdf > '" + find + "'");
    ASSERT_EQ(set_find.status, 0) << "groff could not set find's manual page: " << set_find.output;
    struct Case {
        const std::string& pdf;
        std::uint64_t page;
        std::string_view start, from, to;
        bool alone;  // the paragraph is that text alone, one row
        bool rows_kept = false;  // every other word of the paragraph stays on its row
        // Where given, the x of the rules that close the cell's column on either side: the
        // column sets its cells on their centres, and the cell keeps its centre and stays
        // a space clear of them (else it keeps its left edge).
        std::optional<std::pair<double, double>> centred_between = std::nullopt;
        // Where given, the x of the rule that closes the cell's column on its right: the
        // cell, set flush left at the end of its row, grows up to a space short of it.
        std::optional<double> rule_after = std::nullopt;
        // A tagged paragraph: its tag and the text after it on the first row start where
        // they did, and so does every row under it (the text's hanging edge).
        bool tag_kept = false;
    };
    const Case cases[] = {
        {manual, 6, "2.2. Selecting a section type", "section", "sectoin", true},
        {manual, 6, "2.2.1. Specifying a section", "section", "sectoin", true},
        {manual, 6, "2. The specifics of Sections", "specifics", "specifisc", true},
        {manual, 11, "3.5.1. ISO 8859-1 (latin1) manual pages", "manual", "manaul", true},
        {manual, 11, "foobar would be searched", "in the order", "in teh order", false},
        {manual, 6, "(2) Install the pages", "Install the", "Install teh", false},
        {manual, 6, "(2) Install the pages", "unique", "uniquely named", false},
        {manual, 2, "\u2022 apropos", "apropos", "apropose", true},
        {manual, 2, "\u2022 whatis", "whatis", "whatsit", true},
        {manual, 11, "Octal", "Octal", "Octet", true},
        {manual, 11, "Description", "Description", "Explanation", true},
        {manual, 13, "Decompressor", "Decompressor", "Decompresser", true},
        // Body rows of the ruled tables, a cell drawn in one string with the next across
        // the column rule between them, or in a string of its own in such a row.
        {manual, 11, "bullet (middle dot)", "middle", "centre", true},
        {manual, 11, "multiplication sign", "sign", "mark", true},
        {manual, 11, "267", "267", "268", true},
        {manual, 11, "327", "327", "328", true},
        {manual, 13, "gz", "gz", "gx", true},
        {manual, 13, "z", "z", "y", true},
        // A cell drawn in two pieces, the second drawing the next cell too across the rule
        // ("continuation h", "yphen 255"): the first piece's space drawn again where it was,
        // a word of both pieces (of two word spacings) written anew in one face.
        {manual, 11, "255", "255", "256", true},
        {manual, 11, "continuation hyphen", "hyphen", "dash", true},
        // The head row's last cell, centred in its column, grows both ways up to a space
        // short of the rules either side (groff draws them at 365.225 and 403.825).
        {manual, 11, "ASCII", "ASCII", "ASCII7", true, false, std::pair{365.225, 403.825}},
        // A last cell set flush left grows to the right up to a space short of the rule
        // closing its column (groff's rules at the x given), its start kept: a cell of a
        // string of its own, and one begun in the string of the cell before it.
        {manual, 13, "gzip \u2212dc", "\u2212dc", "\u2212cdf", true, false, std::nullopt, 349.425},
        {manual, 13, "compress \u2212dc", "\u2212dc", "\u2212dcs", true, false, std::nullopt, 349.425},
        {manual, 10, "Canada", "Canada", "Canadian", true, false, std::nullopt, 224.825},
        {manual, 17, "STRAY_CAT", "STRAY_CAT", "STRAY_CATS", true, false, std::nullopt, 217.825},
        {manual, 18, "hash", "hash", "hashes", true, false, std::nullopt, 212.625},
        {manual, 3, "system administration commands", "commands", "commandos", true, false, std::nullopt, 424.925},
        // Cells whose spaces Ghostscript narrowed by a negative word spacing, closer than a
        // word gap ("[ Non-standard ]", 1.67 pt apart), their first letter drawn in the
        // string of the section's number before them: read as the text parts them.
        {manual, 3, "kernel routines [ Non-standard ]", "Non-standard", "nonstandard", true},
        {manual, 3, "new [ obsolete ]", "obsolete", "outdated", true},
        {ls, 3, "GNU coreutils online help", "translation", "spelling", false},
        {ls, 3, "GNU coreutils online help", "bugs", "errors", false},
        {ls, 3, "GNU coreutils online help", "online", "onlime", false, true},
        {find, 0, "-H Do not follow", "examines", "checks", false, true},
        // A word of a tagged paragraph's first row, its tag hung out of the text's indent:
        // the text after the tag starts at the edge of the other rows, on a ragged row and
        // on a justified one set again to the column's edge.
        {find, 0, "-H Do not follow", "symbolic", "symbolical", false, false, std::nullopt, std::nullopt, true},
        {find, 0, "-L Follow symbolic", "prints", "shows", false, false, std::nullopt, std::nullopt, true},
        // The list of debug options, each item set apart from the paragraph above it and
        // from the one before by groff's space between paragraphs: an item of one row, and
        // one whose second row starts under its text.
        {find, 1, "exec Show diagnostic information relating to -exec, -execdir, -ok and -okdir", "-okdir", "-okdirs",
         true, false, std::nullopt, std::nullopt, true},
        {find, 1, "opt Prints diagnostic", "Prints", "Shows", false, false, std::nullopt, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + ": " + std::string(c.to));
        const int number = static_cast<int>(c.page) + 1;
        const std::optional<CheckedRewrite> rewritten =
            checked_word_rewrite(dir, c.pdf, c.page, c.start, c.from, c.to, "manual.pdf");
        if (!rewritten) continue;
        const Paragraph& paragraph = rewritten->before;
        if (c.alone) {
            EXPECT_EQ(paragraph.text, c.start);
        }
        const std::string& edited = rewritten->edited;
        const double height = testing::page_height(testing::open_bytes(read_file(c.pdf)), c.page);
        const geom::Rect& box = paragraph.bbox;
        const auto outside = [&](const Word& w) {
            return w.box.x1 < box.x0 - 0.5 || w.box.x0 > box.x1 + 0.5 || w.box.y1 < height - box.y1 - 0.5 ||
                   w.box.y0 > height - box.y0 + 0.5;
        };
        const std::vector<Word> was = poppler_words(c.pdf, number), got = poppler_words(edited, number);
        for (const Word& w : was) {
            if (!outside(w)) continue;
            EXPECT_TRUE(std::ranges::any_of(got, [&](const Word& g) {
                return g.text == w.text && std::fabs(g.box.x0 - w.box.x0) < 0.05 && std::fabs(g.box.y1 - w.box.y1) < 0.05;
            })) << "pdftotext no longer reads " << w.text << " at " << w.box.x0 << ", " << w.box.y1;
        }
        const std::string read = squeezed(run("pdftotext -f " + std::to_string(number) + " -l " + std::to_string(number) +
                                              " '" + edited + "' -").output);
        EXPECT_NE(read.find(std::string(c.to)), std::string::npos) << read.substr(0, 1500);
        if (c.rows_kept) {
            // The changed word's row, where pdftotext read it, and how far along it.
            const auto changed = std::ranges::find_if(was, [&](const Word& w) { return !outside(w) && w.text == c.from; });
            ASSERT_NE(changed, was.end()) << c.from;
            for (const Word& w : was) {
                if (outside(w) || &w == &*changed) continue;
                const bool moves = std::fabs(w.box.y0 - changed->box.y0) < 0.05 && w.box.x0 > changed->box.x0;
                EXPECT_TRUE(std::ranges::any_of(got, [&](const Word& g) {
                    return g.text == w.text && std::fabs(g.box.y0 - w.box.y0) < 0.05 &&
                           (moves || std::fabs(g.box.x0 - w.box.x0) < 0.25);
                })) << "pdftotext no longer reads " << w.text << " on its row at " << w.box.x0 << ", " << w.box.y0;
            }
        }
        if (c.tag_kept) {
            // The paragraph's rows as pdftotext reads them, top down, each left to right.
            const auto rows = [&](const std::vector<Word>& words) {
                std::map<long, std::vector<Word>> by_line;
                for (const Word& w : words)
                    if (!outside(w)) by_line[std::lround(w.box.y0 * 10)].push_back(w);
                std::vector<std::vector<Word>> out;
                for (auto& [line, row] : by_line) {
                    std::ranges::sort(row, {}, [](const Word& w) { return w.box.x0; });
                    out.push_back(std::move(row));
                }
                return out;
            };
            const std::vector<std::vector<Word>> set = rows(was), now = rows(got);
            ASSERT_EQ(now.size(), set.size());
            ASSERT_GE(set.front().size(), 2U);
            ASSERT_GE(now.front().size(), 2U);
            EXPECT_NEAR(now.front()[0].box.x0, set.front()[0].box.x0, 0.05) << "the tag";
            // Within a quarter point: a justified row set again has groff's kerns spread
            // over its glyphs, the tag's too.
            EXPECT_NEAR(now.front()[1].box.x0, set.front()[1].box.x0, 0.25) << "the text after the tag";
            for (std::size_t r = 1; r < set.size(); ++r)
                EXPECT_NEAR(now[r].front().box.x0, set[r].front().box.x0, 0.05) << "row " << r + 1;
        }
        if (c.alone) {
            // Its spaces no wider than the page set them: Ghostscript's letter and word
            // spacings of one piece are not given to all of them.
            const auto gaps = [&](const std::vector<Word>& words) {
                std::vector<Word> row;
                std::ranges::copy_if(words, std::back_inserter(row), [&](const Word& w) { return !outside(w); });
                std::ranges::sort(row, {}, [](const Word& w) { return w.box.x0; });
                std::vector<double> out;
                for (std::size_t i = 1; i < row.size(); ++i) out.push_back(row[i].box.x0 - row[i - 1].box.x1);
                return out;
            };
            // Nor narrower: groff's two spaces after the heading's number stay as wide.
            const std::vector<double> set = gaps(was), now = gaps(got);
            ASSERT_EQ(now.size(), set.size());
            for (std::size_t i = 0; i < set.size(); ++i) EXPECT_NEAR(now[i], set[i], 0.3) << "gap " << i + 1;
            // It starts where it started: a table's cell keeps its column's left edge (or,
            // centred, its centre, clear of its column's rules by a space).
            const auto left = [&](const std::vector<Word>& words) {
                double x = std::numeric_limits<double>::infinity();
                for (const Word& w : words)
                    if (!outside(w)) x = std::min(x, w.box.x0);
                return x;
            };
            const auto right = [&](const std::vector<Word>& words) {
                double x = -std::numeric_limits<double>::infinity();
                for (const Word& w : words)
                    if (!outside(w)) x = std::max(x, w.box.x1);
                return x;
            };
            if (!c.centred_between) {
                EXPECT_NEAR(left(got), left(was), 0.05);
                if (c.rule_after) {
                    EXPECT_LT(right(got), *c.rule_after - 2) << c.to << " reaches its column's rule";
                }
            } else {
                const auto [rule_left, rule_right] = *c.centred_between;
                const auto now = std::ranges::find(got, c.to, &Word::text);
                ASSERT_NE(now, got.end()) << c.to;
                EXPECT_NEAR((now->box.x0 + now->box.x1) / 2, (left(was) + right(was)) / 2, 0.05);
                EXPECT_GT(now->box.x0, rule_left + 2) << c.to << " reaches its column's rule";
                EXPECT_LT(now->box.x1, rule_right - 2) << c.to << " reaches its column's rule";
            }
        }
        if (!c.start.starts_with("(2)")) continue;
        // The item's rows: where pdftotext reads its second row start on the page, and
        // where it reads the word after the label and the second row's first word now.
        const auto first_of_row = [&](const std::vector<Word>& words, double top) {
            std::optional<Word> first;
            for (const Word& w : words)
                if (!outside(w) && std::fabs(w.box.y0 - top) < 1 && w.text != "(2)" && (!first || w.box.x0 < first->box.x0))
                    first = w;
            return first;
        };
        const double row1 = height - box.y1, row2 = row1 + 12;
        const std::optional<Word> edge = first_of_row(was, row1 + 12);
        const std::optional<Word> after_label = first_of_row(got, row1), second = first_of_row(got, row2);
        if (!edge || !after_label || !second) {
            ADD_FAILURE() << "pdftotext reads no second row of the item";
            continue;
        }
        EXPECT_NEAR(after_label->box.x0, edge->box.x0, 0.5) << after_label->text;
        EXPECT_NEAR(second->box.x0, edge->box.x0, 0.05) << second->text;
    }
}

// find's tagged paragraphs (groff's own PDF output) rewritten with a word of their first
// row changed read back as one paragraph each, the tag with its text: the row set again
// draws the tag, then a space and a move to the text's edge in the string of the text's
// first word, and that string goes on from the tag as groff's did, its word a space from
// the next (before, the debug options "opt" and "stat" read as three paragraphs each,
// "stat" | "Showmessages … pro-" | "gram tries …"). pdftotext reads the new word.
TEST_F(ParagraphOutside, AGroffTaggedParagraphSetAgainReadsAsOneWithItsTag) {
    const std::string find = dir.file("find.pdf");
    const testing::Run set = run("zcat /usr/share/man/man1/find.1.gz | groff -man -Tpdf > '" + find + "'");
    ASSERT_EQ(set.status, 0) << "groff could not set find's manual page: " << set.output;
    struct Case {
        std::uint64_t page;
        std::string_view start, from, to, reads;
        std::string_view theirs;  // what pdftotext reads of the new words
    } cases[] = {
        {1, "stat Print messages", "Print", "Show",
         "stat Show messages as files are examined with the stat and lstat system calls. The find program tries to "
         "minimise such calls.",
         "stat Show messages as files"},
        {1, "opt Prints diagnostic", "Prints", "Shows",
         "opt Shows diagnostic information relating to the optimisation of the expression tree; see the -O option.",
         "opt Shows diagnostic information"},
        {0, "-H Do not follow", "Do not", "Never", "-H Never follow symbolic links, except", "Never follow symbolic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + ": " + std::string(c.to));
        const std::optional<CheckedRewrite> rewritten = checked_word_rewrite(dir, find, c.page, c.start, c.from, c.to, "tagged.pdf");
        if (!rewritten) continue;
        const std::vector<Paragraph> now = paragraphs_of(testing::open_bytes(read_file(rewritten->edited)), c.page);
        const auto found = std::ranges::find_if(now, [&](const Paragraph& p) { return p.text.starts_with(c.reads); });
        ASSERT_NE(found, now.end()) << "no paragraph reads " << c.reads;
        EXPECT_EQ(found->text, rewritten->text);
        const std::string page = std::to_string(c.page + 1);
        const std::string read = squeezed(run("pdftotext -f " + page + " -l " + page + " '" + rewritten->edited + "' -").output);
        EXPECT_NE(read.find(c.theirs), std::string::npos) << read.substr(0, 1500);
    }
}

// groff draws an option's "-" with its minus glyph and the hyphen of a compound or of a
// word it breaks with its hyphen, both reading "-", in one row. A row set again from a
// change keeps each word the glyphs it was drawn with: pdftotext reads the words of the
// paragraph as wide as before, and mutool finds as many minus and hyphen glyphs on the
// page (before, the option was written with the hyphen, "-P" 8.92 pt wide for 11.20). A
// word that goes on in another face keeps the white the page set between the two: the
// italic correction after an italic "or" before a roman ")" (0.73 pt, lost before).
TEST_F(ParagraphOutside, GroffRowsSetAgainKeepTheGlyphEachWordWasDrawnWith) {
    const std::string find = dir.file("find.pdf");
    const testing::Run set = run("zcat /usr/share/man/man1/find.1.gz | groff -man -Tpdf > '" + find + "'");
    ASSERT_EQ(set.status, 0) << "groff could not set find's manual page: " << set.output;
    struct Case {
        std::string_view start, from, to;
        std::vector<std::string_view> kept;  // words of the paragraph drawn as wide as before
        // Minus glyphs the change adds: a "-" typed takes the glyph the paragraph draws "-"
        // with most.
        std::size_t minus_added = 0;
    };
    const Case cases[] = {
        // A tagged paragraph: its tag drawn with the minus, "infor-" ending its row with the hyphen.
        {"-P Never follow", "This is", "That is", {"-P", "infor-", "Never", "follow"}},
        // The synopsis: minuses in its options, a hyphen in "starting-point".
        {"find [-H] [-L]", "find", "finds", {"[-H]", "[-L]", "[-P]", "[-D", "[-Olevel]", "[starting-point...]"}},
        {"find [-H] [-L]", "[expression]", "[expression] [-X]", {"[-H]", "[starting-point...]"}, 1},
        // Options drawn with the minus more often than any hyphen: the words the writer breaks
        // as the page broke them still end in the hyphen, and the compounds keep theirs.
        {"This manual page documents", "true for or", "truly for or", {"or),", "for", "which"}},
        {"This manual page talks about",
         "to prevent that",
         "to stop that",
         {"-H,", "wild-", "gener-", "non-portable", "-files0-from"}},
    };
    const auto glyphs_named = [&](const std::string& pdf, std::string_view name) {
        const std::string trace = run("mutool trace '" + pdf + "' 1").output;
        const std::string mark = "glyph=\"" + std::string(name) + "\"";
        std::size_t count = 0;
        for (std::size_t at = trace.find(mark); at != std::string::npos; at = trace.find(mark, at + 1)) ++count;
        return count;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start));
        const std::optional<CheckedRewrite> rewritten = checked_word_rewrite(dir, find, 0, c.start, c.from, c.to, "glyphs.pdf");
        if (!rewritten) continue;
        const double height = testing::page_height(testing::open_bytes(read_file(find)), 0);
        const geom::Rect& box = rewritten->before.bbox;
        const auto inside = [&](const Word& w) {
            return w.box.x0 > box.x0 - 0.5 && w.box.x1 < box.x1 + 0.5 && w.box.y0 > height - box.y1 - 0.5 &&
                   w.box.y1 < height - box.y0 + 0.5;
        };
        const std::vector<Word> was = poppler_words(find, 1), got = poppler_words(rewritten->edited, 1);
        for (std::string_view kept : c.kept) {
            const auto width_of = [&](const std::vector<Word>& words) -> std::optional<double> {
                for (const Word& w : words)
                    if (inside(w) && w.text == kept) return w.box.x1 - w.box.x0;
                return std::nullopt;
            };
            const std::optional<double> before = width_of(was), after = width_of(got);
            ASSERT_TRUE(before) << "pdftotext reads no " << kept << " on the page";
            ASSERT_TRUE(after) << "pdftotext reads no " << kept << " after the rewrite";
            EXPECT_NEAR(*after, *before, 0.01) << kept;
        }
        EXPECT_EQ(glyphs_named(rewritten->edited, "minus"), glyphs_named(find, "minus") + c.minus_added);
        EXPECT_EQ(glyphs_named(rewritten->edited, "hyphen"), glyphs_named(find, "hyphen"));
    }
}

// A groff page whose Info is gone (qpdf's copy of its pages alone) reads as it does with
// its Info: its fonts are in groff's own encoding. find's pp. 1-3 (before, the debug
// options on p. 2 read into the paragraph above them and the tags' rows apart), and a
// tagged paragraph rewritten there keeps its text at the edge of the rows under it. TeX
// pages stripped so read as they do with their Info.
TEST_F(ParagraphOutside, AGroffPageWithoutItsInfoReadsAsGroffSetIt) {
    const std::string find = dir.file("find.pdf"), bare = dir.file("find-bare.pdf");
    const testing::Run set = run("zcat /usr/share/man/man1/find.1.gz | groff -man -Tpdf > '" + find + "'");
    ASSERT_EQ(set.status, 0) << "groff could not set find's manual page: " << set.output;
    const std::string docs = "/usr/share/doc/texlive-doc/latex/";
    struct Case {
        std::string pdf;
        std::uint64_t pages;
    };
    const Case cases[] = {{find, 3}, {docs + "base/usrguide.pdf", 4}, {docs + "base/clsguide.pdf", 4},
                          {docs + "amsmath/amsldoc.pdf", 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pdf);
        const testing::Run copied = run("qpdf --empty --pages '" + c.pdf + "' -- '" + bare + "'");
        ASSERT_EQ(copied.status, 0) << copied.output;
        ASSERT_EQ(run("pdfinfo '" + bare + "'").output.find("Producer"), std::string::npos);
        const cos::Document with = testing::open_bytes(read_file(c.pdf)), without = testing::open_bytes(read_file(bare));
        for (std::uint64_t page = 0; page < c.pages; ++page) {
            const std::vector<Paragraph> read = paragraphs_of(with, page), bare_read = paragraphs_of(without, page);
            EXPECT_EQ(bare_read.size(), read.size()) << "page " << page + 1;
            for (std::size_t i = 0; i < std::min(read.size(), bare_read.size()); ++i) EXPECT_EQ(bare_read[i].text, read[i].text) << "page " << page + 1;
        }
    }
    ASSERT_EQ(run("qpdf --empty --pages '" + find + "' -- '" + bare + "'").status, 0);
    const std::optional<CheckedRewrite> rewritten =
        checked_word_rewrite(dir, bare, 1, "opt Prints diagnostic", "Prints", "Shows", "shows.pdf");
    ASSERT_TRUE(rewritten);
    const std::vector<Word> was = poppler_words(bare, 2), got = poppler_words(rewritten->edited, 2);
    const auto at = [](const std::vector<Word>& words, std::string_view text) {
        const auto found = std::ranges::find(words, text, &Word::text);
        return found == words.end() ? std::nan("") : found->box.x0;
    };
    EXPECT_NEAR(at(got, "Shows"), at(was, "Prints"), 0.05);
}

// groff draws "fi" with the ligature glyph of the standard fonts it does not embed,
// wherever the letters meet. A row set again draws them so again: each word of the
// paragraph keeps the width pdftotext reads it with (before, "findutils" was written as
// f + i, 0.55 pt wider), and mutool reads as many ligature glyphs on the page as before.
// The rows: a justified row of find's description and the first row of ls's.
TEST_F(ParagraphOutside, GroffsLigaturesAreDrawnAgainInARowSetAgain) {
    const std::string ls = dir.file("ls.pdf"), find = dir.file("find.pdf");
    for (const auto& [page, pdf] : {std::pair{"ls", ls}, std::pair{"find", find}}) {
        const testing::Run set = run(std::string("zcat /usr/share/man/man1/") + page + ".1.gz | groff -man -Tpdf > '" + pdf + "'");
        ASSERT_EQ(set.status, 0) << "groff could not set " << page << "'s manual page: " << set.output;
    }
    struct Case {
        const std::string& pdf;
        std::string_view start, from, to;
    };
    const Case cases[] = {
        {find, "If you are using find", "called", "named"},
        {ls, "List information about", "entries", "items"},
    };
    const auto ligatures = [&](const std::string& pdf) {
        const std::string trace = run("mutool draw -F trace -o - '" + pdf + "' 1").output;
        std::size_t count = 0;
        for (std::size_t at = trace.find("glyph=\"fi\""); at != std::string::npos; at = trace.find("glyph=\"fi\"", at + 1))
            ++count;
        return count;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + ": " + std::string(c.to));
        const std::optional<CheckedRewrite> rewritten = checked_word_rewrite(dir, c.pdf, 0, c.start, c.from, c.to, "set.pdf");
        if (!rewritten) continue;
        const geom::Rect& box = rewritten->before.bbox;
        const double height = testing::page_height(testing::open_bytes(read_file(c.pdf)), 0);
        const auto inside = [&](const Word& w) {
            return w.box.x1 > box.x0 - 0.5 && w.box.x0 < box.x1 + 0.5 && w.box.y1 > height - box.y1 - 0.5 &&
                   w.box.y0 < height - box.y0 + 0.5;
        };
        const std::vector<Word> was = poppler_words(c.pdf, 1), got = poppler_words(rewritten->edited, 1);
        // Each word the paragraph still holds whole (a row that takes a word more or less
        // breaks the later ones elsewhere).
        std::size_t with_ligature = 0;
        for (const Word& w : was) {
            const auto same = [&](const Word& g) { return inside(g) && g.text == w.text; };
            if (!inside(w) || w.text.find(c.from) != std::string::npos || std::ranges::none_of(got, same)) continue;
            with_ligature += w.text.find("fi") != std::string::npos;
            EXPECT_TRUE(std::ranges::any_of(got, [&](const Word& g) {
                return same(g) && std::fabs((g.box.x1 - g.box.x0) - (w.box.x1 - w.box.x0)) < 0.01;
            })) << "pdftotext no longer reads " << w.text << " " << w.box.x1 - w.box.x0 << " pt wide";
        }
        EXPECT_GT(with_ligature, 0U);
        EXPECT_EQ(ligatures(rewritten->edited), ligatures(c.pdf));
    }
}

// amsldoc's two tables of spacing commands set side by side under one head (p. 17), each
// table's head row a string of its own, parted into cells where its body's columns begin:
// the first table's "Example" ends 12.65 pt before the second's "Abbrev." (under one and
// a half sizes), and that table's "Abbrev." stands 11.95 pt before its "Spelled out".
// Each head cell reads as a paragraph of its own, left to right, and pdftotext -bbox reads
// in its box its letters and no others. Each cell rewritten alone passes the check of
// every other glyph, qpdf finds the file sound, pdftotext reads the new word where the
// cell began and every other word of the page where it was (the head's other cells, the
// same words among them, and the code under them).
TEST_F(ParagraphOutside, TwoTablesSetSideBySideReadEachHeadCellApartAndRewriteItAlone) {
    const std::string amsldoc = "/usr/share/doc/texlive-doc/latex/amsmath/amsldoc.pdf";
    ASSERT_TRUE(std::filesystem::exists(amsldoc)) << "texlive documentation missing";
    constexpr std::uint64_t kPage = 16;
    const int number = static_cast<int>(kPage) + 1;
    const cos::Document original = testing::open_bytes(read_file(amsldoc));
    const std::vector<Paragraph> paragraphs = paragraphs_of(original, kPage);
    const double height = testing::page_height(original, kPage);
    const std::vector<Word> was = poppler_words(amsldoc, number);
    const auto first_head = std::ranges::find(paragraphs, std::string("Abbrev."), &Paragraph::text);
    ASSERT_NE(first_head, paragraphs.end()) << "no paragraph reads Abbrev.";
    const double head_middle = (first_head->bbox.y0 + first_head->bbox.y1) / 2;
    std::vector<std::size_t> head;
    for (std::size_t i = 0; i < paragraphs.size(); ++i)
        if (paragraphs[i].bbox.y0 < head_middle && paragraphs[i].bbox.y1 > head_middle) head.push_back(i);
    std::ranges::sort(head, {}, [&](std::size_t i) { return paragraphs[i].bbox.x0; });
    struct Cell {
        std::string_view text, rewritten;
    };
    const Cell cells[] = {{"Abbrev.", "Short"},  {"Spelled out", "Written out"}, {"Example", "Sample"},
                          {"Abbrev.", "Short"},  {"Spelled out", "Spelt out"},   {"Example", "Sample"}};
    std::vector<std::string> read, wanted;
    for (std::size_t i : head) read.push_back(paragraphs[i].text);
    for (const Cell& c : cells) wanted.emplace_back(c.text);
    ASSERT_EQ(read, wanted);
    const auto inside = [&](const Word& w, const geom::Rect& b) {
        const double middle_x = (w.box.x0 + w.box.x1) / 2, middle_y = height - (w.box.y0 + w.box.y1) / 2;
        return middle_x > b.x0 && middle_x < b.x1 && middle_y > b.y0 && middle_y < b.y1;
    };
    for (std::size_t k = 0; k < head.size(); ++k) {
        const Paragraph& cell = paragraphs[head[k]];
        SCOPED_TRACE("head cell " + std::to_string(k + 1) + " " + cell.text);
        std::string letters;
        for (const Word& w : was)
            if (inside(w, cell.bbox)) letters += w.text;
        EXPECT_EQ(sorted_letters(letters), sorted_letters(cell.text));

        cos::Document doc = testing::open_bytes(read_file(amsldoc));
        const auto checked = rewrite_paragraph_checked(doc, kPage, head[k], cells[k].rewritten, {});
        ASSERT_TRUE(checked) << checked.error().message();
        EXPECT_FALSE(checked->covered) << covered_glyph_reason(*checked->covered);
        const std::string edited = testing::save_to(dir, doc, "side_by_side.pdf");
        const testing::Run sound = run("qpdf --check '" + edited + "'");
        EXPECT_EQ(sound.status, 0) << sound.output;
        const std::vector<Word> got = poppler_words(edited, number);
        const auto reads_at = [&](std::string_view text, double x0, double y1) {
            return std::ranges::any_of(got, [&](const Word& g) {
                return g.text == text && std::fabs(g.box.x0 - x0) < 0.05 && std::fabs(g.box.y1 - y1) < 0.05;
            });
        };
        std::optional<Word> cell_start;
        for (const Word& w : was) {
            if (inside(w, cell.bbox)) {
                if (!cell_start || w.box.x0 < cell_start->box.x0) cell_start = w;
                continue;
            }
            EXPECT_TRUE(reads_at(w.text, w.box.x0, w.box.y1))
                << "pdftotext no longer reads " << w.text << " at " << w.box.x0 << ", " << w.box.y1;
        }
        ASSERT_TRUE(cell_start);
        const std::string first_word(cells[k].rewritten.substr(0, cells[k].rewritten.find(' ')));
        EXPECT_TRUE(reads_at(first_word, cell_start->box.x0, cell_start->box.y1))
            << "pdftotext reads no " << first_word << " at " << cell_start->box.x0;
    }
}

// amsldoc's table of delimiter sizes (p. 22): in its "Result" row TeX draws the ")" that
// closes the second column's "(b)(c/d)" and the "(" that opens the third column's "(b)"
// in one string, 11.955 pt of white between them, the third column beginning where its
// cells "\left" and "\right" above begin. The two cells read apart, ")" a paragraph of
// its own and "(b)" another, no paragraph reading ") (b)". Each rewritten alone passes
// the check of every other glyph, qpdf finds the file sound, pdftotext reads the new cell
// where the old one began and every other word of the page where it was, and mutool reads
// the new letters in the faces of those they replace: "(a)" keeps its parentheses in
// roman and sets its letter in the math italic of the "b"; in "(\u0177)" the y in that face,
// whose subset has no circumflex, takes it from the roman face, shown before it.
TEST_F(ParagraphOutside, ACellDrawnInOneStringWithTheNextColumnsCellReadsApartAndRewritesAlone) {
    const std::string amsldoc = "/usr/share/doc/texlive-doc/latex/amsmath/amsldoc.pdf";
    ASSERT_TRUE(std::filesystem::exists(amsldoc)) << "texlive documentation missing";
    constexpr std::uint64_t kPage = 21;
    const int number = static_cast<int>(kPage) + 1;
    const cos::Document original = testing::open_bytes(read_file(amsldoc));
    const std::vector<Paragraph> paragraphs = paragraphs_of(original, kPage);
    const double height = testing::page_height(original, kPage);
    const auto result = std::ranges::find(paragraphs, std::string("Result"), &Paragraph::text);
    ASSERT_NE(result, paragraphs.end()) << "no paragraph reads Result";
    const double row_middle = (result->bbox.y0 + result->bbox.y1) / 2;
    EXPECT_EQ(std::ranges::find(paragraphs, std::string(") (b)"), &Paragraph::text), paragraphs.end())
        << "the cells ) and (b) read as one paragraph";
    const std::vector<Word> was = poppler_words(amsldoc, number);
    struct Case {
        std::string_view cell, to, letters;  // the new cell's letters as mutool reads them
        std::vector<std::string> faces;      // and their faces
    };
    const Case cases[] = {
        {")", "]", "]", {"CMR10"}},
        {"(b)", "(a)", "(a)", {"CMR10", "CMMI10", "CMR10"}},
        {"(b)", "(\u0177)", "(\u02C6y)", {"CMR10", "CMR10", "CMMI10", "CMR10"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cell) + " as " + std::string(c.to));
        const auto on_row = [&](const Paragraph& p) {
            return p.text == c.cell && p.bbox.y0 < row_middle && p.bbox.y1 > row_middle && p.bbox.x0 > result->bbox.x1;
        };
        const auto cell = std::ranges::find_if(paragraphs, on_row);
        ASSERT_NE(cell, paragraphs.end()) << "no paragraph of the Result row reads " << c.cell;
        const geom::Rect box = cell->bbox;
        cos::Document doc = testing::open_bytes(read_file(amsldoc));
        const auto index = static_cast<std::uint64_t>(cell - paragraphs.begin());
        const auto checked = rewrite_paragraph_checked(doc, kPage, index, std::string(c.to), {});
        ASSERT_TRUE(checked) << checked.error().message();
        EXPECT_FALSE(checked->covered) << covered_glyph_reason(*checked->covered);
        const std::string edited = testing::save_to(dir, doc, "result_cell.pdf");
        const testing::Run sound = run("qpdf --check '" + edited + "'");
        EXPECT_EQ(sound.status, 0) << sound.output;
        const std::vector<Word> got = poppler_words(edited, number);
        const auto inside = [&](const Word& w) {
            const double x = (w.box.x0 + w.box.x1) / 2, y = height - (w.box.y0 + w.box.y1) / 2;
            return x > box.x0 && x < box.x1 && y > box.y0 && y < box.y1;
        };
        const auto reads_at = [&](std::string_view text, const Word& where) {
            return std::ranges::any_of(got, [&](const Word& g) {
                return composed(g.text) == text && std::fabs(g.box.x0 - where.box.x0) < 0.05 &&
                       std::fabs(g.box.y1 - where.box.y1) < 0.05;
            });
        };
        for (const Word& w : was) {
            if (inside(w)) {
                EXPECT_TRUE(reads_at(c.to, w)) << "pdftotext reads no " << c.to << " at " << w.box.x0;
                continue;
            }
            EXPECT_TRUE(reads_at(w.text, w)) << "pdftotext no longer reads " << w.text << " at " << w.box.x0 << ", "
                                             << w.box.y1;
        }
        std::vector<std::string> faces;
        std::string letters;
        for (const testing::PlacedLetter& l : testing::mupdf_letters(edited, number)) {
            const double x = (l.x0 + l.x1) / 2, y = height - (l.y0 + l.y1) / 2;
            if (x > box.x0 && x < box.x1 + 2 && y > box.y0 && y < box.y1) {
                letters += l.letter;
                faces.push_back(l.font);
            }
        }
        EXPECT_EQ(letters, c.letters);
        EXPECT_EQ(faces, c.faces);
    }
}

// fntguide p. 7's table of font specifications sets its middle column in CMR10, whose
// subset has the U and the diaeresis but no \u00DC (TeX draws its accents apart). A word typed
// with \u00DC into the cell "Computer Modern Math Italic 10 point" is drawn in that face as TeX
// sets \"U: the diaeresis by a show of its own, centred over the U (1.25 pt right of its
// start at 9.963 pt) and raised by the capital's height less the x-height (2.51 pt).
// pdftotext reads the word on the row's line, the cell stays centred in its column and
// the row's other cells where they were, mutool finds the accent and the letters in CMR10
// where TeX puts them, pdftoppm draws them, qpdf finds the file sound; a word too wide
// for the cell's room is refused as any other.
TEST_F(ParagraphOutside, ATableCellTakesACapitalItsFaceLacksWithTheAccentRaisedOverIt) {
    const std::string fntguide = "/usr/share/doc/texlive-doc/latex/base/fntguide.pdf";
    ASSERT_TRUE(std::filesystem::exists(fntguide)) << "texlive documentation missing";
    constexpr std::uint64_t kPage = 6;
    const int number = static_cast<int>(kPage) + 1;
    constexpr double kTeXAlong = 1.245, kTeXUp = 2.51;
    const std::string row = "OML cmm m it 10pt Computer Modern Math Italic 10 point";
    const std::vector<Word> was = poppler_words(fntguide, number);
    const auto word_in = [](const std::vector<Word>& words, std::string_view text, double near_top) {
        return std::ranges::find_if(words, [&](const Word& w) {
            return composed(w.text) == text && std::fabs(w.box.y0 - near_top) < 2;
        });
    };
    const auto italic = word_in(was, "Italic", 418);
    ASSERT_NE(italic, was.end()) << "pdftotext does not read the row's Italic";
    const auto computer = word_in(was, "Computer", italic->box.y0), point = word_in(was, "point", italic->box.y0);
    ASSERT_TRUE(computer != was.end() && point != was.end());
    const double centre = (computer->box.x0 + point->box.x1) / 2;

    struct Case {
        std::string_view to;
        const char* refusal;  // none where the cell has room for it
    };
    const Case cases[] = {{"\u00DCber", nullptr}, {"\u00DCberschriftsbreitenausgleichsmodus", "wider than the cell has room for"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.to));
        cos::Document doc = testing::open_bytes(read_file(fntguide));
        const auto [index, before] = paragraph_holding(doc, kPage, row);
        ASSERT_EQ(before, "");
        std::string text = row;
        text.replace(text.find("Italic"), 6, c.to);
        auto note = rewrite_paragraph(doc, kPage, index, text, {});
        if (c.refusal) {
            ASSERT_FALSE(note) << "the cell was let grow past its room";
            EXPECT_NE(note.error().message().find(c.refusal), std::string::npos) << note.error().message();
            continue;
        }
        ASSERT_TRUE(note) << note.error().message();
        const std::string edited = testing::save_to(dir, doc, "cell-accent.pdf");
        const testing::Run sound = run("qpdf --check '" + edited + "'");
        EXPECT_EQ(sound.status, 0) << sound.output;
        const std::vector<Word> got = poppler_words(edited, number);
        const auto typed = word_in(got, c.to, italic->box.y0);
        ASSERT_NE(typed, got.end()) << "pdftotext does not read " << c.to << " on the row";
        EXPECT_NEAR(typed->box.y1, italic->box.y1, 0.01);
        const auto now_computer = word_in(got, "Computer", italic->box.y0), now_point = word_in(got, "point", italic->box.y0);
        ASSERT_TRUE(now_computer != got.end() && now_point != got.end());
        EXPECT_NEAR((now_computer->box.x0 + now_point->box.x1) / 2, centre, 0.05);
        for (std::string_view kept : {"OML", "cmm", "10pt", "cmmi10"}) {
            const auto w = word_in(was, kept, italic->box.y0 + 1), n = word_in(got, kept, italic->box.y0 + 1);
            ASSERT_TRUE(w != was.end() && n != got.end()) << kept;
            EXPECT_NEAR(n->box.x0, w->box.x0, 0.01) << kept;
            EXPECT_NEAR(n->box.y1, w->box.y1, 0.01) << kept;
        }
        EXPECT_EQ(testing::letters_of_text(testing::mupdf_letters(edited, number), "\u00A8Uber").size(), 5u)
            << "mutool does not read the accent and the word";
        expect_accent_placed(dir, edited, number, "\u00A8Uber", "CMR10", 0, kTeXAlong, kTeXUp, 0.05);
    }
}

// In that row the third column's "(b)" is followed by a large parenthesis of the math
// extension font, 1.66 pt right of it, whose origin stands 11 pt above the baseline and
// whose box hangs down into the row's line (pdftotext boxes it at 276.59). A cell grown
// across it is refused up front for want of room, the page left as it was; a cell that
// grows short of it ("(a)", 1 pt wider) is rewritten, every other word where it was.
TEST_F(ParagraphOutside, ACellIsRefusedRoomOverAGlyphHangingIntoItsLineFromAbove) {
    const std::string amsldoc = "/usr/share/doc/texlive-doc/latex/amsmath/amsldoc.pdf";
    ASSERT_TRUE(std::filesystem::exists(amsldoc)) << "texlive documentation missing";
    constexpr std::uint64_t kPage = 21;
    const int number = static_cast<int>(kPage) + 1;
    const cos::Document original = testing::open_bytes(read_file(amsldoc));
    const std::vector<Paragraph> paragraphs = paragraphs_of(original, kPage);
    const auto result = std::ranges::find(paragraphs, std::string("Result"), &Paragraph::text);
    ASSERT_NE(result, paragraphs.end()) << "no paragraph reads Result";
    const double row_middle = (result->bbox.y0 + result->bbox.y1) / 2;
    const auto cell = std::ranges::find_if(paragraphs, [&](const Paragraph& p) {
        return p.text == "(b)" && p.bbox.y0 < row_middle && p.bbox.y1 > row_middle && p.bbox.x0 > result->bbox.x1;
    });
    ASSERT_NE(cell, paragraphs.end()) << "no paragraph of the Result row reads (b)";
    const auto index = static_cast<std::uint64_t>(cell - paragraphs.begin());
    // The glyph pdftotext boxes right after the cell, on its line: the hanging parenthesis.
    const std::vector<Word> was = poppler_words(amsldoc, number);
    const double height = testing::page_height(original, kPage);
    const double line_top = height - cell->bbox.y1, line_bottom = height - cell->bbox.y0;
    double hanging = std::numeric_limits<double>::infinity();
    for (const Word& w : was)
        if (w.box.x0 >= cell->bbox.x1 && w.box.y0 < line_bottom && w.box.y1 > line_top) hanging = std::min(hanging, w.box.x0);
    ASSERT_LT(hanging, cell->bbox.x1 + 2) << "pdftotext boxes no glyph right after (b) on its line";

    struct Case {
        std::string_view to;
        const char* refusal;  // none where the cell fits
    };
    for (const Case& c : {Case{"(bb)", "wider than the cell has room for"}, Case{"(a)", nullptr}}) {
        SCOPED_TRACE(std::string(c.to));
        cos::Document doc = testing::open_bytes(read_file(amsldoc));
        const auto checked = rewrite_paragraph_checked(doc, kPage, index, std::string(c.to), {});
        if (c.refusal) {
            ASSERT_FALSE(checked) << "the cell was grown over the parenthesis at " << hanging;
            EXPECT_NE(checked.error().message().find(c.refusal), std::string::npos) << checked.error().message();
            EXPECT_EQ(paragraphs_of(doc, kPage).at(index).text, "(b)");
            continue;
        }
        ASSERT_TRUE(checked) << checked.error().message();
        EXPECT_FALSE(checked->covered) << covered_glyph_reason(*checked->covered);
        const std::string edited = testing::save_to(dir, doc, "hanging.pdf");
        const testing::Run sound = run("qpdf --check '" + edited + "'");
        EXPECT_EQ(sound.status, 0) << sound.output;
        const std::vector<Word> got = poppler_words(edited, number);
        const auto now = std::ranges::find_if(got, [&](const Word& w) {
            return w.text == c.to && w.box.y1 > line_top && w.box.y0 < line_bottom;
        });
        ASSERT_NE(now, got.end()) << "pdftotext reads no " << c.to << " on the row";
        EXPECT_LE(now->box.x1, hanging) << "the new cell runs into the parenthesis";
        for (const Word& w : was) {
            if (w.text == "(b)" && std::fabs(w.box.x0 - cell->bbox.x0) < 0.05) continue;
            EXPECT_TRUE(std::ranges::any_of(got, [&](const Word& g) {
                return g.text == w.text && std::fabs(g.box.x0 - w.box.x0) < 0.05 && std::fabs(g.box.y1 - w.box.y1) < 0.05;
            })) << "pdftotext no longer reads " << w.text << " at " << w.box.x0 << ", " << w.box.y1;
        }
    }
}

// amsldoc p. 22 again: further along the Result row each "b" is a paragraph of one glyph
// of its own, written by the writers of running text rather than a cell's. The first
// "b" is followed at once (0 pt) by another large parenthesis hanging into its line,
// pdftotext's box for it meeting the b's; the third has the white of its column after it,
// the parenthesis over it standing clear of its line. A new text that would run into the
// glyph beside it is refused up front with the room it lacks, whichever writer sets it
// ("bs" needs a face the page's subset lacks an s for, "a" is in the page's own), the
// page left as it was; where the room is there it is written, clear of what stands beside
// it, every other word where it was.
TEST_F(ParagraphOutside, ARowOfItsOwnIsRefusedRoomOverTheGlyphBesideItOnItsLine) {
    const std::string amsldoc = "/usr/share/doc/texlive-doc/latex/amsmath/amsldoc.pdf";
    ASSERT_TRUE(std::filesystem::exists(amsldoc)) << "texlive documentation missing";
    constexpr std::uint64_t kPage = 21;
    const int number = static_cast<int>(kPage) + 1;
    const cos::Document original = testing::open_bytes(read_file(amsldoc));
    const std::vector<Paragraph> paragraphs = paragraphs_of(original, kPage);
    const auto result = std::ranges::find(paragraphs, std::string("Result"), &Paragraph::text);
    ASSERT_NE(result, paragraphs.end()) << "no paragraph reads Result";
    const double row_middle = (result->bbox.y0 + result->bbox.y1) / 2;
    std::vector<std::uint64_t> lone_bs;
    for (std::size_t i = 0; i < paragraphs.size(); ++i)
        if (paragraphs[i].text == "b" && paragraphs[i].rows.size() == 1 && paragraphs[i].bbox.y0 < row_middle &&
            paragraphs[i].bbox.y1 > row_middle)
            lone_bs.push_back(i);
    std::ranges::sort(lone_bs, {}, [&](std::uint64_t i) { return paragraphs[i].bbox.x0; });
    ASSERT_GE(lone_bs.size(), 3U) << "the Result row has no three paragraphs reading b";
    const std::vector<Word> was = poppler_words(amsldoc, number);
    const double height = testing::page_height(original, kPage);

    struct Case {
        std::size_t b;  // which b of the row, left to right
        std::string_view to;
        bool refused;
    };
    for (const Case& c : {Case{0, "bs", true}, Case{0, "a", true}, Case{2, "bs", false}, Case{2, "a", false}}) {
        SCOPED_TRACE("b " + std::to_string(c.b) + " -> " + std::string(c.to));
        const std::uint64_t index = lone_bs[c.b];
        const geom::Rect& box = paragraphs[index].bbox;
        const double line_top = height - box.y1, line_bottom = height - box.y0;
        // The nearest glyph pdftotext boxes right of the b on its line.
        double beside = std::numeric_limits<double>::infinity();
        for (const Word& w : was)
            if (w.box.x0 >= box.x1 - 0.01 && w.box.y0 < line_bottom && w.box.y1 > line_top) beside = std::min(beside, w.box.x0);
        ASSERT_TRUE(std::isfinite(beside)) << "pdftotext boxes nothing right of the b on its line";
        EXPECT_EQ(c.refused, beside < box.x1 + 1) << "the glyph beside the b stands at " << beside;
        cos::Document doc = testing::open_bytes(read_file(amsldoc));
        const auto checked = rewrite_paragraph_checked(doc, kPage, index, std::string(c.to), {});
        if (c.refused) {
            ASSERT_FALSE(checked) << "the b was grown over the glyph at " << beside;
            EXPECT_NE(checked.error().message().find("wider than its line has room for"), std::string::npos)
                << checked.error().message();
            EXPECT_EQ(paragraphs_of(doc, kPage).at(index).text, "b");
            continue;
        }
        ASSERT_TRUE(checked) << checked.error().message();
        EXPECT_FALSE(checked->covered) << covered_glyph_reason(*checked->covered);
        const std::string edited = testing::save_to(dir, doc, "lone_b.pdf");
        const testing::Run sound = run("qpdf --check '" + edited + "'");
        EXPECT_EQ(sound.status, 0) << sound.output;
        const std::vector<Word> got = poppler_words(edited, number);
        const auto now = std::ranges::find_if(got, [&](const Word& w) {
            return w.text == c.to && std::fabs(w.box.x0 - box.x0) < 0.05 && w.box.y1 > line_top && w.box.y0 < line_bottom;
        });
        ASSERT_NE(now, got.end()) << "pdftotext reads no " << c.to << " where the b began";
        EXPECT_LE(now->box.x1, beside) << "the new text runs into the glyph beside it";
        for (const Word& w : was) {
            if (w.text == "b" && std::fabs(w.box.x0 - box.x0) < 0.05) continue;
            EXPECT_TRUE(std::ranges::any_of(got, [&](const Word& g) {
                return g.text == w.text && std::fabs(g.box.x0 - w.box.x0) < 0.05 && std::fabs(g.box.y1 - w.box.y1) < 0.05;
            })) << "pdftotext no longer reads " << w.text << " at " << w.box.x0 << ", " << w.box.y1;
        }
    }
}

// grep's SYNOPSIS set by groff's own PDF output: three rows of bold, italic and roman
// pieces, each piece that ends a word ending in its space (a TJ kern after "grep ",
// ". . .] " and "PATTERNS "), the dots of ". . ." a thin space apart. Its rows are
// spaced alike, so it is ragged, and the rows before the last are ended by their author
// against the edge of the text around them: the second row's next word ("grep") has no
// room before the widest row's end, but it has before that edge.
TEST_F(ParagraphOutside, GrepsSynopsisRowsAreEndedByTheirAuthor) {
    const std::string grep = dir.file("grep.pdf");
    const testing::Run set = run("zcat /usr/share/man/man1/grep.1.gz | groff -man -Tpdf > '" + grep + "'");
    ASSERT_EQ(set.status, 0) << "groff could not set grep's manual page: " << set.output;
    const cos::Document doc = testing::open_bytes(read_file(grep));
    auto runs = read_text_runs(doc, 0);
    ASSERT_TRUE(runs);
    const std::vector<Paragraph> paragraphs = paragraphs_of(doc, 0);
    const std::uint64_t at = paragraph_starting(doc, 0, "grep [OPTION. . .] PATTERNS [FILE. . .] grep");
    ASSERT_LT(at, paragraphs.size());
    const Paragraph& synopsis = paragraphs[at];
    ASSERT_EQ(synopsis.rows.size(), 3u);
    EXPECT_EQ(rows_ended_early(synopsis, *runs), (std::vector<std::size_t>{0, 1}));
}

// Rows set again in place keep every gap the page set there, one word changed in them:
// the last row of grep's SYNOPSIS (groff's own PDF output; set again alone from its
// change on), the dots of ". . ." a thin space apart, an italic correction closing
// "OPTION" before them and each word ending in its space; and amsthm's proof head of one
// row (thmtest p. 2), a wide white after "Proof" and after the full stop, the paragraph
// ending where its author stopped in a column of formulas whose pieces end near there.
// pdftotext -bbox reads every word ahead of the change where it read it (once "[OPTION."
// as one word, the dots moved, a run scaled to the kern that closes it; and
// "(necessity)." 2.4 pt to the left, or the row refused for running past pieces of a
// formula), and every word after the change on its row moved by one and the same step.
TEST_F(ParagraphOutside, ARowSetAgainInPlaceKeepsEveryGapThePageSetThere) {
    const std::string grep = dir.file("grep.pdf");
    const testing::Run set = run("zcat /usr/share/man/man1/grep.1.gz | groff -man -Tpdf > '" + grep + "'");
    ASSERT_EQ(set.status, 0) << "groff could not set grep's manual page: " << set.output;
    struct Case {
        std::string pdf;
        std::uint64_t page;
        std::string start, from, to;
        std::size_t ahead, after;  // words pdftotext reads in the paragraph before the change, and after it on its row
    };
    const Case cases[] = {
        {grep, 0, "grep [OPTION. . .] PATTERNS [FILE. . .] grep", "PATTERN_FILE", "PATTERN_FILES", 28, 6},
        {"/usr/share/doc/texlive-doc/latex/amscls/thmtest.pdf", 1, "Proof (necessity).", "another.", "one more.", 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pdf + " p. " + std::to_string(c.page + 1) + ": " + c.from + " made " + c.to);
        const std::optional<CheckedRewrite> rewritten =
            checked_word_rewrite(dir, c.pdf, c.page, c.start, c.from, c.to, "kept_gaps.pdf");
        ASSERT_TRUE(rewritten);
        const double height = testing::page_height(testing::open_bytes(read_file(c.pdf)), c.page);
        const double top = height - rewritten->before.bbox.y1, bottom = height - rewritten->before.bbox.y0;
        const int page = static_cast<int>(c.page) + 1;
        std::vector<Word> ahead, after;
        std::optional<Word> changed;
        for (const Word& w : poppler_words(c.pdf, page)) {
            if (w.box.y0 < top - 1 || w.box.y1 > bottom + 1) continue;
            if (!changed && w.text.starts_with(c.from)) changed = w;
            else if (!changed) ahead.push_back(w);
            else if (std::fabs(w.box.y1 - changed->box.y1) < 0.5) after.push_back(w);
        }
        ASSERT_TRUE(changed);
        ASSERT_EQ(ahead.size(), c.ahead);
        ASSERT_EQ(after.size(), c.after);
        const std::vector<Word> got = poppler_words(rewritten->edited, page);
        const auto read_at = [&](const Word& w, double shift) {
            return std::ranges::any_of(got, [&](const Word& g) {
                return g.text == w.text && std::fabs(g.box.x0 - w.box.x0 - shift) < 0.01 &&
                       std::fabs(g.box.x1 - w.box.x1 - shift) < 0.01 && std::fabs(g.box.y1 - w.box.y1) < 0.01;
            });
        };
        for (const Word& w : ahead)
            EXPECT_TRUE(read_at(w, 0)) << "pdftotext no longer reads " << w.text << " at " << w.box.x0 << "-"
                                       << w.box.x1 << ", " << w.box.y1;
        const std::string made_word = c.to.substr(0, c.to.find(' '));
        const auto made = std::ranges::find_if(got, [&](const Word& g) { return g.text.starts_with(made_word); });
        ASSERT_NE(made, got.end()) << "pdftotext does not read " << c.to;
        EXPECT_NEAR(made->box.x0, changed->box.x0, 0.01) << "the changed word starts where the old one did";
        if (after.empty()) continue;
        // The step: where the first word after the change went.
        const auto first = std::ranges::find_if(got, [&](const Word& g) {
            return g.text == after.front().text && g.box.x0 > made->box.x1 &&
                   std::fabs(g.box.y1 - after.front().box.y1) < 0.01;
        });
        ASSERT_NE(first, got.end()) << "pdftotext does not read " << after.front().text << " after the change";
        const double step = first->box.x0 - after.front().box.x0;
        for (const Word& w : after)
            EXPECT_TRUE(read_at(w, step))
                << "pdftotext reads " << w.text << " (at " << w.box.x0 << ") moved by another step than " << step;
    }
}

// A centred row set again keeps the white the page set between its words, beside the
// word a rewrite changes too, and stands centred about its old middle: multicol p. 1's
// title (CMR17, a face without a space glyph, whose space the writer's own measure takes
// 0.45 pt wider than TeX's 5.20) and the centred "⟨multicolumn text⟩" under a row of
// p. 2 (its gap 3.56, 0.30 narrower before), changed itself or under a row set flush
// that changes (the paragraph set again from its first row, the display its last).
// pdftotext -bbox reads each gap of the row as before (0.05 pt) and the row's middle
// where it was.
TEST_F(ParagraphOutside, ACentredRowKeepsTheGapsThePageSetBetweenItsWords) {
    const std::string multicol = "/usr/share/doc/texlive-doc/latex/tools/multicol.pdf";
    ASSERT_TRUE(std::filesystem::exists(multicol)) << "texlive documentation missing";
    struct Case {
        std::uint64_t page;
        std::string start, from, to;
        std::string row = {};  // the word starting the row measured: the changed word's row where none
    };
    const Case cases[] = {
        {0, "An environment for multicolumn", "for", "fors"},
        {0, "An environment for multicolumn", "multicolumn", "many-column"},
        {1, "To use the environment one simply says", "text\u27e9", "texts\u27e9"},
        {1, "To use the environment one simply says", "one simply", "ones simply", "\u27e8multicolumn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("multicol p. " + std::to_string(c.page + 1) + ": " + c.from + " made " + c.to);
        const std::optional<CheckedRewrite> rewritten =
            checked_word_rewrite(dir, multicol, c.page, c.start, c.from, c.to, "centred_gaps.pdf");
        ASSERT_TRUE(rewritten);
        const int page = static_cast<int>(c.page) + 1;
        const double height = testing::page_height(testing::open_bytes(read_file(multicol)), c.page);
        const double top = height - rewritten->before.bbox.y1, bottom = height - rewritten->before.bbox.y0;
        const geom::Rect& box = rewritten->before.bbox;
        // The words of the paragraph's row holding the word `word` starts, left to right: a
        // row grown by a letter is centred again, reaching past the paragraph's old ends.
        const auto row_of = [&](const std::string& pdf, const std::string& word) {
            std::vector<Word> words = poppler_words(pdf, page);
            std::erase_if(words, [&](const Word& w) {
                return w.box.y0 < top - 1 || w.box.y1 > bottom + 1 || w.box.x0 < box.x0 - 8 || w.box.x1 > box.x1 + 8;
            });
            const auto at = std::ranges::find_if(words, [&](const Word& w) { return w.text.starts_with(word); });
            std::vector<Word> row;
            if (at == words.end()) return row;
            for (const Word& w : words)
                if (std::fabs(w.box.y1 - at->box.y1) < 0.5) row.push_back(w);
            std::ranges::sort(row, {}, [](const Word& w) { return w.box.x0; });
            return row;
        };
        const std::vector<Word> was = row_of(multicol, c.row.empty() ? c.from : c.row),
                                now = row_of(rewritten->edited, c.row.empty() ? c.to : c.row);
        ASSERT_GE(was.size(), 2u);
        ASSERT_EQ(now.size(), was.size()) << "pdftotext reads another number of words on the row";
        for (std::size_t k = 0; k + 1 < was.size(); ++k)
            EXPECT_NEAR(now[k + 1].box.x0 - now[k].box.x1, was[k + 1].box.x0 - was[k].box.x1, 0.05)
                << "the gap between " << now[k].text << " and " << now[k + 1].text;
        EXPECT_NEAR((now.front().box.x0 + now.back().box.x1) / 2, (was.front().box.x0 + was.back().box.x1) / 2, 0.05)
            << "the row is not centred where it was";
    }
}

// A title TeX wrapped over two centred rows (no break of its author's) is wrapped anew when
// a word of it changes, and every row TeX centred stands at its natural width: two words
// the new text keeps side by side on a row keep the white the page set between them, and
// a space beside a changed word, or where the page broke the title, is the face's own, as
// wide as the page's plain gaps. xcolor p. 1's "color" made "colour" grows the first row
// past its old ends, its last gap ("the xcolor", before a word of the sans face) once
// written 5.14 pt for the page's 5.20; array p. 1's "of" made "to" set that row's spaces
// 5.18 and "and array" 5.06 for 5.20; "new" made "newest" sends "array" to the second
// row and once lost the 0.22 pt italic correction the page set after the sans "tabular"
// (5.42). pdftotext -bbox reads each gap on the title's rows within 0.02 pt of the page's
// gap between the same two words, else of the page's middle gap (the white after a
// colon, a wider space TeX sets, left out), and reads as many rows as the page.
TEST_F(ParagraphOutside, ARewrappedCentredTitleKeepsThePagesGapsBetweenItsWords) {
    const std::string docs = "/usr/share/doc/texlive-doc/latex/";
    struct Case {
        std::string pdf;
        std::string start, from, to;
    };
    const Case cases[] = {
        {docs + "xcolor/xcolor.pdf", "Extending", "color", "colour"},
        {docs + "tools/array.pdf", "A new implementation", "of", "to"},
        {docs + "tools/array.pdf", "A new implementation", "new", "newest"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pdf + " p. 1: " + c.from + " made " + c.to);
        ASSERT_TRUE(std::filesystem::exists(c.pdf)) << "texlive documentation missing";
        const std::optional<CheckedRewrite> rewritten = checked_word_rewrite(dir, c.pdf, 0, c.start, c.from, c.to, "title.pdf");
        ASSERT_TRUE(rewritten);
        ASSERT_EQ(rewritten->before.rows.size(), 2u);
        const double height = testing::page_height(testing::open_bytes(read_file(c.pdf)), 0);
        const geom::Rect& box = rewritten->before.bbox;
        // pdftotext's words on the title's rows, by row (the top of its box), left to
        // right: a LaTeX logo's raised and lowered letters are words of its row that the
        // word before them overlaps.
        const auto rows_of = [&](const std::string& pdf) {
            std::map<long, std::vector<Word>> rows;
            for (const Word& w : poppler_words(pdf, 1))
                if (w.box.y0 > height - box.y1 - 1 && w.box.y1 < height - box.y0 + 1)
                    rows[std::lround(w.box.y0)].push_back(w);
            std::vector<std::vector<Word>> out;
            for (auto& [top, row] : rows)
                if (row.size() > 1) {
                    std::ranges::sort(row, {}, [](const Word& w) { return w.box.x0; });
                    out.push_back(std::move(row));
                }
            return out;
        };
        // The word spaces of the rows: the white between two words more than a point apart.
        const auto gaps_of = [](const std::vector<std::vector<Word>>& rows) {
            std::vector<std::tuple<std::string, std::string, double>> out;
            for (const std::vector<Word>& row : rows)
                for (std::size_t k = 0; k + 1 < row.size(); ++k)
                    if (const double gap = row[k + 1].box.x0 - row[k].box.x1; gap > 1)
                        out.emplace_back(row[k].text, row[k + 1].text, gap);
            return out;
        };
        const auto was = gaps_of(rows_of(c.pdf)), now = gaps_of(rows_of(rewritten->edited));
        ASSERT_GE(was.size(), 4u);
        std::map<std::pair<std::string, std::string>, double> page_gap;
        std::vector<double> plain;
        for (const auto& [left, right, gap] : was) {
            page_gap[{left, right}] = gap;
            plain.push_back(gap);
        }
        std::ranges::sort(plain);
        const double middle = plain[plain.size() / 2];
        EXPECT_GE(now.size(), 4u);
        for (const auto& [left, right, gap] : now) {
            if (left.ends_with(':')) continue;
            const auto kept = page_gap.find({left, right});
            EXPECT_NEAR(gap, kept == page_gap.end() ? middle : kept->second, 0.02)
                << "the gap between " << left << " and " << right
                << (kept == page_gap.end() ? " (a plain space)" : " (the page's)");
        }
    }
}

// A display centred under a justified paragraph's rows, set again with a row above it
// that changes, stands on its old middle with the gaps the page set between its words,
// and the rows above keep their left edges: multicol p. 2's "⟨multicolumn text⟩" under a
// row of code (its middle 1.75 pt right of the column's), the paragraph set again from
// its first row; syntax p. 8's "A syntax diagram" under a full justified row, set again
// from that row (which once was taken with it for a centred pair and moved 1.67 pt right)
// or from the paragraph's first row. A row hung under the text of a list item (btxdoc
// p. 2, item 2, its start where the item's first word starts) is no display and keeps its
// left edge. pdftotext -bbox reads the last row's middle (or start) and its gaps, and the
// start of the row above it, as before (0.05 pt).
TEST_F(ParagraphOutside, ADisplayUnderAChangedRowKeepsItsMiddleAndTheRowsAboveTheirLeftEdges) {
    const std::string docs = "/usr/share/doc/texlive-doc/";
    struct Case {
        std::string pdf;
        std::uint64_t page;
        std::string start, from, to;
        bool display;  // the paragraph's last row is a display, else a row that keeps its left edge
    };
    const Case cases[] = {
        {docs + "latex/tools/multicol.pdf", 1, "To use the environment",
         "one simply says \\begin{multicols}{\u27e8number\u27e9} \u27e8multicolumn text\u27e9",
         "ones simply says \\begin{multicols}{\u27e8number\u27e9} \u27e8multicolumn texts\u27e9", true},
        {docs + "latex/mdwtools/syntax.pdf", 7, "Note that items on the backwards", "confusing readers. A syntax diagram",
         "confused readers. A syntax chart", true},
        {docs + "latex/mdwtools/syntax.pdf", 7, "Note that items on the backwards", "Note that", "Note:", true},
        {docs + "latex/mdwtools/syntax.pdf", 7, "Note that items on the backwards", "A syntax diagram", "A syntax chart",
         true},
        {docs + "bibtex/base/btxdoc.pdf", 1, "2. You can now have", "several strings. For example if you\u2019ve defined",
         "many strings. For example if you\u2019ve given", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pdf + " p. " + std::to_string(c.page + 1) + ": " + c.from + " made " + c.to);
        ASSERT_TRUE(std::filesystem::exists(c.pdf)) << "texlive documentation missing";
        const std::optional<CheckedRewrite> rewritten =
            checked_word_rewrite(dir, c.pdf, c.page, c.start, c.from, c.to, "display.pdf");
        ASSERT_TRUE(rewritten);
        const int page = static_cast<int>(c.page) + 1;
        const double height = testing::page_height(testing::open_bytes(read_file(c.pdf)), c.page);
        const geom::Rect& box = rewritten->before.bbox;
        const double top = height - box.y1, bottom = height - box.y0;
        // pdftotext's words of the paragraph on the line whose words end `y1` down the page,
        // left to right; and the y1 of its last two lines.
        const auto words_of = [&](const std::string& pdf) {
            std::vector<Word> words = poppler_words(pdf, page);
            std::erase_if(words, [&](const Word& w) {
                return w.box.y0 < top - 1 || w.box.y1 > bottom + 1 || w.box.x0 < box.x0 - 8 || w.box.x1 > box.x1 + 8;
            });
            return words;
        };
        const auto line_at = [](const std::vector<Word>& words, double y1) {
            std::vector<Word> line;
            for (const Word& w : words)
                if (std::fabs(w.box.y1 - y1) < 0.5) line.push_back(w);
            std::ranges::sort(line, {}, [](const Word& w) { return w.box.x0; });
            return line;
        };
        const std::vector<Word> was_words = words_of(c.pdf), now_words = words_of(rewritten->edited);
        ASSERT_FALSE(was_words.empty());
        std::vector<double> lines;
        for (const Word& w : was_words)
            if (std::ranges::none_of(lines, [&](double y) { return std::fabs(y - w.box.y1) < 0.5; }))
                lines.push_back(w.box.y1);
        std::ranges::sort(lines);
        ASSERT_GE(lines.size(), 2u);
        const std::vector<Word> was = line_at(was_words, lines.back()), now = line_at(now_words, lines.back());
        const std::vector<Word> was_above = line_at(was_words, lines[lines.size() - 2]),
                                now_above = line_at(now_words, lines[lines.size() - 2]);
        ASSERT_FALSE(was.empty());
        ASSERT_FALSE(now.empty()) << "pdftotext reads nothing on the paragraph's last line";
        ASSERT_FALSE(now_above.empty()) << "pdftotext reads nothing on the line above it";
        EXPECT_NEAR(now_above.front().box.x0, was_above.front().box.x0, 0.05)
            << "the row above the last does not start where it did";
        if (!c.display) {
            EXPECT_NEAR(now.front().box.x0, was.front().box.x0, 0.05) << "the last row does not start where it did";
            continue;
        }
        EXPECT_NEAR((now.front().box.x0 + now.back().box.x1) / 2, (was.front().box.x0 + was.back().box.x1) / 2, 0.05)
            << "the display is not centred where it was";
        ASSERT_EQ(now.size(), was.size()) << "pdftotext reads another number of words in the display";
        for (std::size_t k = 0; k + 1 < was.size(); ++k)
            EXPECT_NEAR(now[k + 1].box.x0 - now[k].box.x1, was[k + 1].box.x0 - was[k].box.x1, 0.05)
                << "the gap between " << now[k].text << " and " << now[k + 1].text;
    }
}

// A caption set ragged with its label hanging left of its rows (caption p. 8, "Figure 10:"
// in hang format, raggedright: the rows after the first start at 204.5 where the label's
// width ends, the first ends 0.9 pt short of the third), a letter of a word changed in
// each of its rows: pdftotext -bbox reads the page's words as before but the changed one,
// every word ahead of it and on the other rows where it stood, and the words after it on
// its row at the gaps the page set (0.01 pt), qpdf finds the file sound. The white after
// the label made the first row read justified, so its rows were stretched to the third's
// end, moving "10:" and the words ahead of a change; a change in the third row narrowed
// the white after "perfumes.".
TEST_F(ParagraphOutside, ARaggedCaptionWithAHangingLabelKeepsItsRowsAndGapsWhenAWordChanges) {
    const std::string caption = "/usr/share/doc/texlive-doc/latex/caption/caption.pdf";
    ASSERT_TRUE(std::filesystem::exists(caption)) << "texlive documentation missing";
    struct Case {
        std::string_view from, to;
    };
    const Case cases[] = {
        {"pink", "pinc"},
        {"Figure", "Figura"},
        {"Duty-free shops filled", "Duty-free shops folled"},
        {"perfumes.", "porfumes."},
        {"favorite", "favorita"},
        {"many", "mony"},
    };
    const std::vector<Word> was = poppler_words(caption, 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " made " + std::string(c.to));
        const std::optional<CheckedRewrite> rewritten =
            checked_word_rewrite(dir, caption, 7, "Figure 10: White sand", c.from, c.to, "caption.pdf");
        ASSERT_TRUE(rewritten);
        ASSERT_EQ(rewritten->before.rows.size(), 4u);
        const std::vector<Word> now = poppler_words(rewritten->edited, 8);
        ASSERT_EQ(now.size(), was.size());
        const std::string old_word(c.from.substr(c.from.rfind(' ') + 1)), new_word(c.to.substr(c.to.rfind(' ') + 1));
        std::optional<std::size_t> changed;
        for (std::size_t k = 0; k < was.size(); ++k) {
            SCOPED_TRACE(was[k].text + " at " + std::to_string(was[k].box.x0) + ", " + std::to_string(was[k].box.y0));
            const bool on_its_row = changed && std::fabs(was[k].box.y0 - was[*changed].box.y0) < 0.5;
            if (!changed && was[k].text == old_word && now[k].text == new_word) {
                changed = k;
                EXPECT_NEAR(now[k].box.x0, was[k].box.x0, 0.01);
                continue;
            }
            EXPECT_EQ(now[k].text, was[k].text);
            if (on_its_row) {
                EXPECT_NEAR(now[k].box.x0 - now[k - 1].box.x1, was[k].box.x0 - was[k - 1].box.x1, 0.01);
                EXPECT_NEAR(now[k].box.y0, was[k].box.y0, 0.01);
            } else {
                EXPECT_NEAR(now[k].box.x0, was[k].box.x0, 0.01);
                EXPECT_NEAR(now[k].box.x1, was[k].box.x1, 0.01);
                EXPECT_NEAR(now[k].box.y0, was[k].box.y0, 0.01);
            }
        }
        EXPECT_TRUE(changed) << "pdftotext reads no " << new_word;
    }
}

// The notice under the title blocks of the LaTeX team's documents, set ragged in a block
// centred as wide as its widest row and ending in an address on the web alone on its row
// (amsldoc p. 1: rows ending 387.35 and 390.21, rotating p. 1: 430.19 and 433.05, every
// space 3.32-3.33 pt, 3.46 before a typewriter word), a word changed in its first row,
// in its second, or grown: pdftotext -bbox reads every word off the paragraph where it
// was (0.05 pt), the new word, rows whose right ends stay apart (one more than 2 pt short
// of the widest), every gap between two words with nothing drawn between them at a
// space's natural width (3.2-3.5 pt), and the words of the rows above the changed one in
// place; qpdf finds the file sound. The address's row showed no space, so the rows read
// as justified and were stretched to one edge, their spaces 4.05-4.92 pt.
TEST_F(ParagraphOutside, ARaggedNoticeEndingInAnAddressStaysRaggedWhenAWordChanges) {
    const std::string docs = "/usr/share/doc/texlive-doc/latex/";
    struct Case {
        std::string pdf;
        std::string_view from, to;
        std::size_t changed_row;
    };
    const Case cases[] = {
        {docs + "amsmath/amsldoc.pdf", "maintained", "kept", 0},
        {docs + "amsmath/amsldoc.pdf", "opened", "filed", 1},
        {docs + "amsmath/amsldoc.pdf", "maintained by", "maintained and looked after by", 0},
        {docs + "graphics/rotating.pdf", "maintained", "kept", 0},
        {docs + "graphics/rotating.pdf", "opened", "sent", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pdf + ": " + std::string(c.from) + " made " + std::string(c.to));
        ASSERT_TRUE(std::filesystem::exists(c.pdf)) << "texlive documentation missing";
        const std::optional<CheckedRewrite> rewritten =
            checked_word_rewrite(dir, c.pdf, 0, "This file is maintained by", c.from, c.to, "notice.pdf");
        ASSERT_TRUE(rewritten);
        ASSERT_EQ(rewritten->before.rows.size(), 3u);
        const double height = testing::page_height(testing::open_bytes(read_file(c.pdf)), 0);
        const geom::Rect box = rewritten->before.bbox;
        const auto in_paragraph = [&](const Word& w) {
            const double middle = height - (w.box.y0 + w.box.y1) / 2;
            return w.box.x0 >= box.x0 - 1 && w.box.x1 <= box.x1 + 1 && middle <= box.y1 + 1 && middle >= box.y0 - 14;
        };
        const std::vector<Word> was = poppler_words(c.pdf, 1), now = poppler_words(rewritten->edited, 1);
        std::vector<Word> was_own, own;
        for (const Word& w : was) {
            if (in_paragraph(w)) {
                was_own.push_back(w);
                continue;
            }
            SCOPED_TRACE(w.text + " at " + std::to_string(w.box.x0) + ", " + std::to_string(w.box.y0));
            EXPECT_TRUE(std::ranges::any_of(now, [&](const Word& n) {
                return n.text == w.text && std::fabs(n.box.x0 - w.box.x0) < 0.05 && std::fabs(n.box.y0 - w.box.y0) < 0.05;
            })) << "a word off the paragraph moved or is gone";
        }
        std::ranges::copy_if(now, std::back_inserter(own), in_paragraph);
        const std::string new_word(c.to.substr(c.to.rfind(' ') + 1));
        EXPECT_TRUE(std::ranges::any_of(own, [&](const Word& w) { return w.text == new_word; })) << "no " << new_word;
        // The paragraph's lines, words whose bottoms lie within half a point; the logo's
        // raised and lowered letters stand on lines of their own.
        const auto lines_of = [](const std::vector<Word>& words) {
            std::vector<std::vector<Word>> out;
            for (const Word& w : words) {
                const auto line = std::ranges::find_if(
                    out, [&](const std::vector<Word>& l) { return std::fabs(l.front().box.y1 - w.box.y1) < 0.5; });
                if (line == out.end()) out.push_back({w});
                else line->push_back(w);
            }
            for (std::vector<Word>& line : out) std::ranges::sort(line, {}, [](const Word& w) { return w.box.x0; });
            std::ranges::sort(out, {}, [](const std::vector<Word>& l) { return l.front().box.y1; });
            return out;
        };
        std::vector<std::vector<Word>> rows;
        for (std::vector<Word>& line : lines_of(own))
            if (line.size() > 1 || line.front().text.size() > 3) rows.push_back(std::move(line));
        ASSERT_GE(rows.size(), 3u);
        double widest = -INFINITY, shortest = INFINITY;
        for (std::size_t r = 0; r + 1 < rows.size(); ++r) {
            widest = std::max(widest, rows[r].back().box.x1);
            shortest = std::min(shortest, rows[r].back().box.x1);
        }
        EXPECT_GT(widest - shortest, 2.0) << "the rows end together, as justified rows do";
        for (const std::vector<Word>& row : rows)
            for (std::size_t k = 0; k + 1 < row.size(); ++k) {
                const double left = row[k].box.x1, right = row[k + 1].box.x0;
                if (std::ranges::any_of(own, [&](const Word& w) {
                        return w.box.x0 < right && w.box.x1 > left && std::fabs(w.box.y1 - row[k].box.y1) < 4;
                    }))
                    continue;  // a letter of the logo between them
                EXPECT_GT(right - left, 3.2) << row[k].text << " " << row[k + 1].text;
                EXPECT_LT(right - left, 3.5) << row[k].text << " " << row[k + 1].text;
            }
        // The rows above the changed one keep their words where they were.
        std::size_t row = 0;
        for (const std::vector<Word>& line : lines_of(was_own)) {
            if (line.size() < 2) continue;
            if (row++ >= c.changed_row) break;
            for (const Word& w : line)
                EXPECT_TRUE(std::ranges::any_of(own, [&](const Word& n) {
                    return n.text == w.text && std::fabs(n.box.x0 - w.box.x0) < 0.05 && std::fabs(n.box.y0 - w.box.y0) < 0.05;
                })) << w.text << " of a row above the change moved";
        }
    }
}

// A paragraph of two rows, its first indented (amsclass p. 28 "Provide page span
// information…" from 121.80 over "roman numeral form." from 106.86; p. 26 "Segregate the
// definitions … cus-" over "tomization, …"), a word of either row changed: pdftotext
// -bbox reads each row starting where it did (0.05 pt), the new word, and a changed last
// row's spaces at the face's width (3.3-3.5 pt, as the page's 3.35 and 3.42); qpdf finds the
// file sound. Its rows, each of one run, went to the writer that starts every row at the
// first one's start, so the last row took the indent; and the font's subset gives its
// space code the 500 it gives every glyph it left out, which was taken for its space
// (4.96 pt).
TEST_F(ParagraphOutside, TheRowUnderAnIndentedFirstRowKeepsItsStartWhenAWordChanges) {
    const std::string amsclass = "/usr/share/doc/texlive-doc/latex/amscls/amsclass.pdf";
    ASSERT_TRUE(std::filesystem::exists(amsclass)) << "texlive documentation missing";
    struct Case {
        std::uint64_t page;
        std::string_view start, from, to;
        bool last_row_changed;
    };
    const Case cases[] = {
        {27, "Provide page span", "Provide", "Give", false},
        {27, "Provide page span", "form.", "shape.", true},
        {25, "Segregate the", "Segregate", "Separate", false},
        {25, "Segregate the", "journals.", "papers.", true},
    };
    // The words of the line at `y1` (their boxes' bottoms within half a point), left to right.
    const auto line_at = [](const std::vector<Word>& words, double y1) {
        std::vector<Word> out;
        std::ranges::copy_if(words, std::back_inserter(out), [&](const Word& w) { return std::fabs(w.box.y1 - y1) < 0.5; });
        std::ranges::sort(out, {}, [](const Word& w) { return w.box.x0; });
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("p. " + std::to_string(c.page + 1) + ": " + std::string(c.from) + " made " + std::string(c.to));
        const std::optional<CheckedRewrite> rewritten =
            checked_word_rewrite(dir, amsclass, c.page, c.start, c.from, c.to, "indented.pdf");
        ASSERT_TRUE(rewritten);
        ASSERT_EQ(rewritten->before.rows.size(), 2u);
        const int page = static_cast<int>(c.page) + 1;
        const std::vector<Word> was = poppler_words(amsclass, page), now = poppler_words(rewritten->edited, page);
        const std::string first_word(c.start.substr(0, c.start.find(' ')));
        const auto first = std::ranges::find(was, first_word, &Word::text);
        ASSERT_NE(first, was.end());
        // The paragraph's second line: the next line below its first.
        double second_y1 = INFINITY;
        for (const Word& w : was)
            if (w.box.y1 > first->box.y1 + 5) second_y1 = std::min(second_y1, w.box.y1);
        for (const double y1 : {first->box.y1, second_y1}) {
            const std::vector<Word> row_was = line_at(was, y1), row_now = line_at(now, y1);
            ASSERT_FALSE(row_was.empty());
            ASSERT_FALSE(row_now.empty()) << "pdftotext reads nothing on the line at " << y1;
            EXPECT_NEAR(row_now.front().box.x0, row_was.front().box.x0, 0.05)
                << "the line at " << y1 << " starts elsewhere: " << row_now.front().text;
        }
        const std::vector<Word> last = line_at(now, second_y1);
        for (std::size_t k = 0; c.last_row_changed && k + 1 < last.size(); ++k) {
            EXPECT_GT(last[k + 1].box.x0 - last[k].box.x1, 3.3) << last[k].text << " " << last[k + 1].text;
            EXPECT_LT(last[k + 1].box.x0 - last[k].box.x1, 3.5) << last[k].text << " " << last[k + 1].text;
        }
        const std::string new_word(c.to);
        EXPECT_TRUE(std::ranges::any_of(now, [&](const Word& w) { return w.text == new_word; })) << "no " << new_word;
    }
}

// A block of lines each ended by its author (groff's HTML of the third chapter of its pic
// manual as LibreOffice prints it, made here: p. 2's program from ".PS" to ".PE", thirteen
// rows of 21-143 pt, each closed by a break, the last ".PE" alone), a word of a middle row
// made longer: pdftotext reads the page as before but the word, every row of the block on
// a line of its own, qpdf finds the file sound and no glyph of the page is covered. The
// last row's lone word gave no spaces to measure the rows by, so they read as wrapped at
// the block's widest row (199.7 pt): the rows under the change were wrapped anew, the
// ellipse's row taking "move;" from the row below it, and a row grown past 199.7 pt was
// broken under itself.
TEST_F(ParagraphOutside, ABlockOfLinesItsAuthorEndedKeepsEveryBreakWhenAWordOfItGrows) {
    const std::string html = "/usr/share/doc/groff-base/html/pic-3.html";
    ASSERT_TRUE(std::filesystem::exists(html)) << "groff's documentation missing";
    std::filesystem::copy_file(html, dir.file("pic-3.html"));
    const std::string pdf = dir.file("pic-3.pdf");
    const testing::Run made = run("cd '" + dir.file("") + "' && '" + std::string(ZT_SOURCE_DIR) + "/scripts/soffice-run' '" +
                                  dir.file("profile") + "' --expect '" + pdf + "' -- --convert-to pdf --outdir '" +
                                  dir.file("") + "' '" + dir.file("pic-3.html") + "'");
    ASSERT_EQ(made.status, 0) << made.output;
    struct Case {
        std::string_view from, to;
    };
    const Case cases[] = {
        {"circle \"circle\"", "circle \"a round circle\""},
        {"ellipse \"ellipse\"", "ellipse \"an ellipse drawn wide\""},
        {"move; \"arc\"", "move; \"an arc\""},
    };
    const auto reading = [&](const std::string& file) { return run("pdftotext -f 2 -l 2 '" + file + "' -").output; };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " made " + std::string(c.to));
        const std::optional<CheckedRewrite> rewritten = checked_word_rewrite(dir, pdf, 1, ".PS box", c.from, c.to, "block.pdf");
        ASSERT_TRUE(rewritten);
        ASSERT_EQ(rewritten->before.rows.size(), 13u);
        std::string wanted = reading(pdf);
        ASSERT_NE(wanted.find(c.from), std::string::npos);
        wanted.replace(wanted.find(c.from), c.from.size(), c.to);
        EXPECT_EQ(reading(rewritten->edited), wanted);
    }
}

// A caption or a title row of one line in one face, centred in the column of the text
// around it or over the line next to it, rewritten with a word longer or shorter, stands
// on its old middle with the gaps the page set between its words (it once kept its left
// edge, its middle moving by half the change): captions over tables and figures (xcolor
// p. 10 at the top of a page of table rows, subcaption p. 5, whose "Figure 3: Two
// animals" starts where "Figure 2: Two animals" does, listings p. 7, longtable p. 4,
// fntguide p. 8) and a title block's version line (fancyhdr p. 1). pdftotext -bbox reads
// the row's middle and each gap as before (0.05 pt).
TEST_F(ParagraphOutside, AShortCentredRowOfItsOwnKeepsItsMiddleAndItsGaps) {
    const std::string docs = "/usr/share/doc/texlive-doc/latex/";
    struct Case {
        std::string pdf;
        std::uint64_t page;
        std::string start, from, to;
    };
    const Case cases[] = {
        {docs + "xcolor/xcolor.pdf", 9, "Table 2: Package loading order", "order", "sequence"},
        {docs + "caption/subcaption.pdf", 4, "Figure 2: Two animals", "animals", "cats"},
        {docs + "caption/subcaption.pdf", 4, "Figure 3: Two animals", "Two", "Several"},
        {docs + "listings/listings.pdf", 6, "Listing 1: A floating example", "floating", "float"},
        {docs + "tools/longtable.pdf", 3, "Table 2: A floating table", "floating", "floated"},
        {docs + "base/fntguide.pdf", 7, "Table 1: Author font commands", "Author", "Writer"},
        {docs + "fancyhdr/fancyhdr.pdf", 0, "version v4.1.", "version", "release"},
        // A title whose logo sets its first word in another face than the next.
        {"/usr/share/doc/texlive-doc/etex/base/etex_man.pdf", 0, "The \u03B5-TEX manual", "manual", "handbook"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pdf + " p. " + std::to_string(c.page + 1) + ": " + c.from + " made " + c.to);
        ASSERT_TRUE(std::filesystem::exists(c.pdf)) << "texlive documentation missing";
        const std::optional<CheckedRewrite> rewritten =
            checked_word_rewrite(dir, c.pdf, c.page, c.start, c.from, c.to, "centred.pdf");
        ASSERT_TRUE(rewritten);
        ASSERT_EQ(rewritten->before.rows.size(), 1u);
        const int page = static_cast<int>(c.page) + 1;
        const double height = testing::page_height(testing::open_bytes(read_file(c.pdf)), c.page);
        const geom::Rect& box = rewritten->before.bbox;
        const double top = height - box.y1, bottom = height - box.y0, middle = (box.x0 + box.x1) / 2;
        // pdftotext's words of the row, left to right: those on its line within the
        // column-wide reach a longer text could take.
        const auto row_of = [&](const std::string& pdf) {
            std::vector<Word> words = poppler_words(pdf, page);
            std::erase_if(words, [&](const Word& w) {
                return w.box.y0 < top - 1 || w.box.y1 > bottom + 1 || std::fabs((w.box.x0 + w.box.x1) / 2 - middle) > 150;
            });
            std::ranges::sort(words, {}, [](const Word& w) { return w.box.x0; });
            return words;
        };
        const std::vector<Word> was = row_of(c.pdf), now = row_of(rewritten->edited);
        ASSERT_FALSE(was.empty());
        ASSERT_EQ(now.size(), was.size()) << "pdftotext reads another number of words in the row";
        EXPECT_NEAR((now.front().box.x0 + now.back().box.x1) / 2, (was.front().box.x0 + was.back().box.x1) / 2, 0.05)
            << "the row is not centred where it was";
        for (std::size_t k = 0; k + 1 < was.size(); ++k)
            EXPECT_NEAR(now[k + 1].box.x0 - now[k].box.x1, was[k + 1].box.x0 - was[k].box.x1, 0.05)
                << "the gap between " << now[k].text << " and " << now[k + 1].text;
    }
}

// hyperref p. 1 opens with a description list its author ended row by row: each item a
// bold label ("Manual", "Bookmark talk, slides"), 4.98 pt of white TeX does not stretch,
// then the item's text; the item "Bookmark talk, slides" runs on to a second row, its
// first justified to the column's edge at 498.40 with 4.91 pt gaps. A word changed in one
// item leaves every label's gaps and the white after it as the page set them (pdftotext
// -bbox, 0.05 pt), in the changed row as well; the justified row ends at the column's edge
// whether its words change or are kept, its spaces as wide as the page's at least when
// they change, and a kept row keeps every word where it stood.
TEST_F(ParagraphOutside, AListItemsLabelKeepsItsWhiteAndAJustifiedRowItsEdge) {
    const std::string hyperref = "/usr/share/doc/texlive-doc/latex/hyperref/hyperref.pdf";
    ASSERT_TRUE(std::filesystem::exists(hyperref)) << "texlive documentation missing";
    struct Label {
        std::string first;
        std::size_t words;  // of the label
    };
    const Label labels[] = {{"Manual", 1}, {"ChangeLog", 1}, {"Bookmark", 3}};
    struct Case {
        std::string from, to, changed_row;
    };
    const Case cases[] = {
        {"also available", "also obtainable", "Manual"},
        {"Slides for", "Slides of", "Bookmark"},
    };
    constexpr double kEdge = 498.40;  // of the justified column, as pdftotext reads the row
    for (const Case& c : cases) {
        SCOPED_TRACE("hyperref p. 1: " + c.from + " made " + c.to);
        const std::optional<CheckedRewrite> rewritten =
            checked_word_rewrite(dir, hyperref, 0, "The documentation for package", c.from, c.to, "labels.pdf");
        ASSERT_TRUE(rewritten);
        const std::vector<Word> was = poppler_words(hyperref, 1), now = poppler_words(rewritten->edited, 1);
        // The words of the row whose first word, at the list's left edge, is `first`.
        const auto row_of = [](const std::vector<Word>& words, const std::string& first) {
            const auto start = std::ranges::find_if(words, [&](const Word& w) {
                return w.text == first && std::fabs(w.box.x0 - 144.727) < 0.05;
            });
            std::vector<Word> row;
            if (start == words.end()) return row;
            for (const Word& w : words)
                if (std::fabs(w.box.y1 - start->box.y1) < 0.5 && w.box.x0 >= start->box.x0) row.push_back(w);
            std::ranges::sort(row, {}, [](const Word& w) { return w.box.x0; });
            return row;
        };
        for (const Label& label : labels) {
            SCOPED_TRACE("the row of " + label.first);
            const std::vector<Word> before = row_of(was, label.first), after = row_of(now, label.first);
            ASSERT_GT(before.size(), label.words);
            ASSERT_GT(after.size(), label.words);
            for (std::size_t k = 0; k < label.words; ++k)
                EXPECT_NEAR(after[k + 1].box.x0 - after[k].box.x1, before[k + 1].box.x0 - before[k].box.x1, 0.05)
                    << "the white after " << after[k].text;
            if (label.first != "Bookmark") continue;
            ASSERT_NEAR(before.back().box.x1, kEdge, 0.01);
            EXPECT_NEAR(after.back().box.x1, kEdge, 0.2) << "the justified row does not reach its column's edge";
            if (c.changed_row == label.first) {
                // The row's stretch goes to its spaces as far as the page stretched them
                // (4.91 pt), not to its letters first.
                for (std::size_t k = label.words; k + 1 < after.size(); ++k)
                    EXPECT_GE(after[k + 1].box.x0 - after[k].box.x1, 4.86) << "the gap after " << after[k].text;
                continue;
            }
            ASSERT_EQ(after.size(), before.size());
            for (std::size_t k = 0; k < before.size(); ++k)
                EXPECT_NEAR(after[k].box.x0, before[k].box.x0, 0.05) << "the kept row moves " << after[k].text;
        }
    }
}

// The words pdftotext reads on the line of the first word `word`, left to right, a
// formula's set higher or lower with them; none where no word reads so.
std::vector<Word> words_on_line_of(const std::vector<Word>& words, std::string_view word) {
    constexpr double kSameLine = 3;  // points between the middles of two boxes: a formula's too
    const auto found = std::ranges::find_if(words, [&](const Word& w) { return w.text == word; });
    std::vector<Word> row;
    if (found == words.end()) return row;
    for (const Word& w : words)
        if (std::fabs((w.box.y0 + w.box.y1) / 2 - (found->box.y0 + found->box.y1) / 2) < kSameLine) row.push_back(w);
    std::ranges::sort(row, {}, [](const Word& w) { return w.box.x0; });
    return row;
}

// A row its author ended, set again at its natural width with one word changed, keeps
// every gap the page set between its words: TeX set them at the face's space, 3.3176 pt
// in hyperref p. 1's LMRoman10 (333 of its em), and a run whose letters TeX kerned ("av",
// "va" of "available") was written fitted to its width on the page, its spaces with it:
// 3.29 pt (pdftotext -bbox, to a hundredth of a point); qpdf finds the file sound.
TEST_F(ParagraphOutside, ARowAtItsNaturalWidthKeepsTheFacesSpaceBesideAChangedWord) {
    const std::string hyperref = "/usr/share/doc/texlive-doc/latex/hyperref/hyperref.pdf";
    ASSERT_TRUE(std::filesystem::exists(hyperref)) << "texlive documentation missing";
    struct Case {
        std::string from, to, was, now;  // the changed word before and after
    };
    const Case cases[] = {
        {"(also available as", "(also obtainable as", "available", "obtainable"},
        {"file records the", "file keeps the", "records", "keeps"},
    };
    constexpr double kSameGap = 0.01;
    for (const Case& c : cases) {
        SCOPED_TRACE("hyperref p. 1: " + c.from + " made " + c.to);
        const std::optional<CheckedRewrite> rewritten =
            checked_word_rewrite(dir, hyperref, 0, "The documentation for package", c.from, c.to, "natural.pdf");
        ASSERT_TRUE(rewritten);
        const std::vector<Word> before = words_on_line_of(poppler_words(hyperref, 1), c.was),
                                after = words_on_line_of(poppler_words(rewritten->edited, 1), c.now);
        ASSERT_GT(before.size(), 3u);
        ASSERT_EQ(after.size(), before.size());
        EXPECT_NEAR(after.front().box.x0, before.front().box.x0, kSameGap);
        for (std::size_t k = 0; k + 1 < before.size(); ++k)
            EXPECT_NEAR(after[k + 1].box.x0 - after[k].box.x1, before[k + 1].box.x0 - before[k].box.x1, kSameGap)
                << "the gap before " << after[k + 1].text;
    }
}

// A word changed in a row of a justified paragraph leaves every row below it where TeX
// set it, where the change keeps the rows' breaks: TeX stretched each row's spaces to the
// column's edge by their space factors, and the rows set again with the writer's even
// stretch had their words up to 1.3 pt off (pgfmanual p. 229 and p. 1009 after a change in
// the first row; p. 229's rows with "outer sep=auto" 0.37 pt after one in the fourth;
// p. 373's last rows 0.02; clsguide p. 3's rows down to the one with the LaTeX logo 0.03).
// So do the rows of a paragraph that names "Na\u030Bta\u0142\u0131\u0306e", its a under a double
// acute read as the a and its combining mark: memman p. 79's URW Chancery sample, whose
// rows' words lost TeX's kerns inside them and drifted up to 0.52 pt ("dæmonic"), and
// p. 77's list of names in URW Bookman, 0.55 pt ("Wendy"). pdftotext
// reads every word of the page off the changed row where it read it before, to a hundredth
// of a point, and the paragraph on from the new word; qpdf finds the file sound.
TEST_F(ParagraphOutside, TheRowsBelowAChangedRowOfAJustifiedParagraphKeepTheirWordsInPlace) {
    const std::string clsguide = "/usr/share/doc/texlive-doc/latex/base/clsguide.pdf";
    const std::string memman = "/usr/share/doc/texlive-doc/latex/memoir/memman.pdf";
    ASSERT_TRUE(std::filesystem::exists(clsguide) && std::filesystem::exists(memman)) << "texlive documentation missing";
    struct Case {
        std::string file;
        std::uint64_t page;
        // row: a word of the changed row; read: what pdftotext reads from the new word on
        std::string_view start, from, to, row, read;
        std::string_view face = {};  // of the paragraph, where the page sets its text in several
    };
    const Case cases[] = {
        {kPgfManual, 228, "As the above example", "the above example", "the above exemple", "above",
         "the above exemple demonstrates, the standard settings for the outer sep are not always"},
        {kPgfManual, 228, "As the above example", "for instance by", "fur instance by", "instance",
         "fur instance by a factor of 5, the outer separation also gets scaled by a factor of 5, while the line width"},
        {kPgfManual, 372, "It is a long process", "a long process", "a lung process", "process",
         "a lung process from a coordinate like, say,"},
        {kPgfManual, 1008, "\u2022 at least=", "test works similarly", "test warks similarly", "similarly",
         "test warks similarly to the equals test, only it is checked whether"},
        {clsguide, 2, "Section 2.7 contains", "contains some general", "contains some genaral", "general",
         "contains some genaral advice about writing classes and packages."},
        {memman, 78, "It was a dark", "stormy night", "windy night", "stormy",
         "windy night. While all the good men were coming to the aid of the party, the quick", "URWChanceryL-MediItal"},
        {memman, 78, "\u00C5ngel\u00E5 Beatrice", "Diana", "Dina", "Diana", "Dina \u00C9rica Fran\u00E7oise Ginette", "URWChanceryL-MediItal"},
        {memman, 76, "\u00C5ngel\u00E5 Beatrice", "Claire", "Clara", "Claire", "Clara Diana \u00C9rica", "URWBookmanL-Ligh"},
    };
    constexpr double kSamePlace = 0.01;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.to));
        const std::optional<CheckedRewrite> rewritten =
            checked_word_rewrite(dir, c.file, c.page, c.start, c.from, c.to, "rows-below.pdf", c.face);
        ASSERT_TRUE(rewritten);
        const int number = static_cast<int>(c.page) + 1;
        const std::vector<Word> before = poppler_words(c.file, number), after = poppler_words(rewritten->edited, number);
        // The changed row: the paragraph's row that holds the word.
        const double height = testing::page_height(testing::open_bytes(read_file(c.file)), c.page);
        std::vector<Word> in_paragraph;
        std::ranges::copy_if(before, std::back_inserter(in_paragraph), [&](const Word& w) {
            return w.box.y0 > height - rewritten->before.bbox.y1 - 1 && w.box.y1 < height - rewritten->before.bbox.y0 + 1;
        });
        const std::vector<Word> row = words_on_line_of(in_paragraph, c.row);
        ASSERT_FALSE(row.empty());
        std::vector<std::string> moved;
        for (const Word& w : before) {
            if (std::ranges::any_of(row, [&](const Word& r) { return r.text == w.text && r.box == w.box; })) continue;
            const bool kept = std::ranges::any_of(after, [&](const Word& a) {
                return a.text == w.text && std::fabs(a.box.x0 - w.box.x0) <= kSamePlace &&
                       std::fabs(a.box.x1 - w.box.x1) <= kSamePlace && std::fabs(a.box.y0 - w.box.y0) <= kSamePlace;
            });
            if (!kept) moved.push_back(w.text);
        }
        EXPECT_EQ(moved, std::vector<std::string>{});
        EXPECT_TRUE(read_in_one_paragraph(rewritten->edited, number, c.read));
    }
}

// pgfmanual p. 109 sets the license's definitions as a description list: each item's bold
// label (LMRoman10-Bold) at the list's left edge, 63.78, its text going on beside it and
// its further rows hung at 88.686, the items 19.9 pt apart where their rows are 11.96.
// Each item reads as one paragraph with its hanging rows (pdftotext's lines), one-row
// items apart from each other, and the item's second paragraph, set 15.9 pt under its
// last row at the hanging edge, apart from it.
TEST_F(ParagraphOutside, ADescriptionListsItemsReadWholeWithTheirHangingRows) {
    ASSERT_TRUE(std::filesystem::exists(kPgfManual)) << "texlive documentation missing";
    struct Item {
        std::string start, end;
        std::size_t rows;
        double left = 63.78;
    };
    const Item items[] = {
        {"Work Any work being", "under this License.", 1},
        {"Derived Work Any work", "derived from the Work.", 1},
        {"Modification Any procedure", "translated into another language.", 3},
        {"Modify To apply", "under any applicable law.", 1},
        {"Distribution Making copies", "Network File System (nfs).", 4},
        {"Compiled Work A version", "constitutes modification of the Work.", 4},
        {"Current Maintainer A person", "\u2018Copyright Holder\u2019 under any applicable law.", 2},
        {"Base Interpreter A program", "or the whole of the Work.", 2},
        {"A Base Interpreter may depend", "implementing the \u2018TEX language\u2019.", 5, 88.686},
    };
    const cos::Document doc = testing::open_bytes(read_file(kPgfManual));
    const std::vector<Paragraph> paragraphs = paragraphs_of(doc, 108);
    for (const Item& item : items) {
        SCOPED_TRACE(item.start);
        const auto found = std::ranges::find_if(paragraphs, [&](const Paragraph& p) { return p.text.starts_with(item.start); });
        ASSERT_NE(found, paragraphs.end()) << "no paragraph starts there";
        EXPECT_TRUE(found->text.ends_with(item.end)) << found->text;
        EXPECT_EQ(found->rows.size(), item.rows) << found->text;
        EXPECT_NEAR(found->bbox.x0, item.left, 0.01);
    }
}

// A word changed in the first row of an item of the license's definitions (pgfmanual
// p. 109; lppl p. 1, the same list in CMBX10 and CMR10) sets the item's rows again: the
// bold label stays where it was in its bold face (mutool), the text after it starts where
// it did, every row after the first starts at the hanging edge (88.686; 158.675), and a
// first row that ran to the column's edge (531.50; 477.48) still does where it has rows
// under it to stretch it like the page's, or a short word they give it to take up: the
// rows of lppl's "Derived Work", "from the" over "Work.", kept "Work." on its row, where
// it had been set on the first row past the edge (491.69) as if the item were one row.
// An item of two rows is justified too, its first row flush where its one row at the edge
// read as the widest of ragged rows and came out short ("Current Maintainer": 526.58) or
// ragged with a word brought up from the row under it ("Base Interpreter": 525.59).
// The page's other words stay where pdftotext read them.
TEST_F(ParagraphOutside, AHangingItemRewrittenKeepsItsBoldLabelAndItsHangingRows) {
    const std::string lppl = "/usr/share/doc/texlive-doc/latex/base/lppl.pdf";
    ASSERT_TRUE(std::filesystem::exists(kPgfManual)) << "texlive documentation missing";
    ASSERT_TRUE(std::filesystem::exists(lppl)) << "texlive documentation missing";
    struct Case {
        std::string file;
        int page;  // from 1
        std::string start, from, to, label;
        std::size_t rows;  // of the item on the page
        double label_edge, hanging_edge, column_edge;
        bool flush;  // whether its first row still reaches the column's edge
    };
    const Case cases[] = {
        {kPgfManual, 109, "Modification Any", "procedure", "process", "Modification", 3, 63.78, 88.686, 531.50, true},
        {kPgfManual, 109, "Compiled Work", "version", "variant", "Compiled Work", 4, 63.78, 88.686, 531.50, true},
        {kPgfManual, 109, "Distribution Making", "copies", "duplicates", "Distribution", 4, 63.78, 88.686, 531.50, true},
        {kPgfManual, 109, "Current Maintainer", "persons", "people", "Current Maintainer", 2, 63.78, 88.686, 531.50, true},
        {kPgfManual, 109, "Base Interpreter", "process", "procedure", "Base Interpreter", 2, 63.78, 88.686, 531.50, true},
        {lppl, 1, "Derived Work", "applicable", "relevant", "Derived Work", 2, 133.768, 158.675, 477.476, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " p. " + std::to_string(c.page) + ": " + c.from + " made " + c.to);
        const std::vector<Word> was = poppler_words(c.file, c.page);
        const std::vector<testing::PlacedLetter> letters_was = testing::mupdf_letters(c.file, c.page);
        const auto index = static_cast<std::uint64_t>(c.page - 1);
        const std::optional<CheckedRewrite> rewritten =
            checked_word_rewrite(dir, c.file, index, c.start, c.from, c.to, "hanging_item.pdf");
        ASSERT_TRUE(rewritten);
        ASSERT_EQ(rewritten->before.rows.size(), c.rows) << rewritten->before.text;
        const double height = testing::page_height(testing::open_bytes(read_file(c.file)), index);
        const double top = height - rewritten->before.bbox.y1, foot = height - rewritten->before.bbox.y0;
        const auto inside = [&](const Word& w) { return w.box.y0 > top - 1 && w.box.y1 < foot + 1; };
        const std::vector<Word> now = poppler_words(rewritten->edited, c.page);
        // The item's lines, top to bottom (the bold label's boxes stand a little higher),
        // each its words left to right.
        std::vector<std::vector<Word>> lines;
        for (const Word& w : now) {
            if (!inside(w)) continue;
            const auto line = std::ranges::find_if(
                lines, [&](const std::vector<Word>& l) { return std::fabs(l.front().box.y1 - w.box.y1) < 1; });
            if (line == lines.end()) lines.push_back({w});
            else line->push_back(w);
        }
        ASSERT_EQ(lines.size(), c.rows);
        std::ranges::sort(lines, {}, [](const std::vector<Word>& l) { return l.front().box.y1; });
        for (std::vector<Word>& line : lines) std::ranges::sort(line, {}, [](const Word& w) { return w.box.x0; });
        const std::vector<Word>& first = lines.front();
        EXPECT_NEAR(first.front().box.x0, c.label_edge, 0.05) << "the label moved";
        for (std::size_t r = 1; r < lines.size(); ++r)
            EXPECT_NEAR(lines[r].front().box.x0, c.hanging_edge, 0.05) << "the row of " << lines[r].front().text;
        if (c.flush) {
            EXPECT_NEAR(first.back().box.x1, c.column_edge, 0.2) << "the first row does not end at the edge";
        } else {
            EXPECT_LT(first.back().box.x1, c.column_edge + 0.05) << "the first row runs past the edge";
        }
        // The label's letters, in its bold face, where the page had them, and the first
        // word after it where it was.
        const std::size_t label_words = c.label.find(' ') == std::string::npos ? 1 : 2;
        ASSERT_GT(first.size(), label_words);
        const std::string opening = c.label + " " + first[label_words].text;
        const std::vector<testing::PlacedLetter> label_was = testing::letters_of_text(letters_was, opening);
        const std::vector<testing::PlacedLetter> label_now =
            testing::letters_of_text(testing::mupdf_letters(rewritten->edited, c.page), opening);
        ASSERT_FALSE(label_was.empty());
        ASSERT_EQ(label_now.size(), label_was.size());
        // The label's letters and the first of the word after it (whose further letters
        // may take a little of the row's stretch).
        const std::size_t opening_letters = base::decode_utf8(c.label).size() - (label_words - 1) + 1;
        ASSERT_GE(label_now.size(), opening_letters);
        for (std::size_t k = 0; k < opening_letters; ++k) {
            EXPECT_NEAR(label_now[k].x0, label_was[k].x0, 0.05) << label_now[k].letter;
            EXPECT_EQ(label_now[k].font, label_was[k].font) << label_now[k].letter;
        }
        const std::string& face = label_now.front().font;
        EXPECT_TRUE(face.find("Bold") != std::string::npos || face.find("CMBX") != std::string::npos)
            << "the label is set in " << face;
        // Every word off the item as pdftotext read it on the page.
        std::vector<Word> off_was, off_now;
        std::ranges::copy_if(was, std::back_inserter(off_was), [&](const Word& w) { return !inside(w); });
        std::ranges::copy_if(now, std::back_inserter(off_now), [&](const Word& w) { return !inside(w); });
        ASSERT_EQ(off_now.size(), off_was.size());
        for (std::size_t k = 0; k < off_was.size(); ++k) {
            EXPECT_EQ(off_now[k].text, off_was[k].text);
            EXPECT_NEAR(off_now[k].box.x0, off_was[k].box.x0, 0.05) << off_was[k].text;
            EXPECT_NEAR(off_now[k].box.y0, off_was[k].box.y0, 0.05) << off_was[k].text;
        }
    }
}

// A row of its own in one face set again by the writer of one-face text keeps the white
// the page set between the words it keeps, beside the word a rewrite changes too, where
// the face has no space glyph of its own: multicol's CMBX12 headings, whose spaces TeX
// set 5.38 pt wide at 14.35 pt (0.375 of the size) and the writer took as a third of it,
// 4.73. pdftotext -bbox reads every gap of the row as the page's (0.02 pt).
TEST_F(ParagraphOutside, ARowOfOneFaceSetAgainKeepsTheGapsThePageSetBetweenItsWords) {
    const std::string multicol = "/usr/share/doc/texlive-doc/latex/tools/multicol.pdf";
    ASSERT_TRUE(std::filesystem::exists(multicol)) << "texlive documentation missing";
    struct Case {
        std::uint64_t page;
        std::string start, from, to;
    };
    const Case cases[] = {
        {0, "Preface to version 1.8", "version", "release"},
        {0, "Preface to version 1.8", "Preface", "Foreword"},
        {1, "Preface to version 1.7", "support)", "writing)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("multicol p. " + std::to_string(c.page + 1) + ": " + c.from + " made " + c.to);
        const std::optional<CheckedRewrite> rewritten =
            checked_word_rewrite(dir, multicol, c.page, c.start, c.from, c.to, "one_face_gaps.pdf");
        ASSERT_TRUE(rewritten);
        const int page = static_cast<int>(c.page) + 1;
        const double height = testing::page_height(testing::open_bytes(read_file(multicol)), c.page);
        const geom::Rect& box = rewritten->before.bbox;
        // pdftotext's words on the heading's line, left to right.
        const auto row_of = [&](const std::string& pdf) {
            std::vector<Word> row = poppler_words(pdf, page);
            std::erase_if(row, [&](const Word& w) {
                return std::fabs(w.box.y1 - (height - box.y0)) > 1.5 || w.box.x0 < box.x0 - 1;
            });
            std::ranges::sort(row, {}, [](const Word& w) { return w.box.x0; });
            return row;
        };
        const std::vector<Word> was = row_of(multicol), now = row_of(rewritten->edited);
        ASSERT_GE(was.size(), 4u);
        ASSERT_EQ(now.size(), was.size()) << "pdftotext reads another number of words on the row";
        EXPECT_NEAR(now.front().box.x0, was.front().box.x0, 0.02) << "the row does not start where it did";
        for (std::size_t k = 0; k + 1 < was.size(); ++k)
            EXPECT_NEAR(now[k + 1].box.x0 - now[k].box.x1, was[k + 1].box.x0 - was[k].box.x1, 0.02)
                << "the gap between " << now[k].text << " and " << now[k + 1].text;
    }
}

// A space between a word of running text and a word set in another face is the running
// text's space in TeX's line, with an italic word's italic correction after it: pdftex-a
// p. 10 sets "(the tfmname ↔ fontfile mapping … of the pdftex.map file). The font" in
// Pagella with "tfmname" and "fontfile" in its italic, "↔" in a symbol face and
// "pdftex.map" in a typewriter face, its spaces at the face's own width (2.76 pt; 2.90
// after an italic word). A word after them changed, the row keeps each of those gaps:
// pdftotext -bbox reads every gap between two words the row keeps side by side as the
// page's (0.05 pt; 0.1 after the sentence's end). Before, the writer took those spaces in the other face, for a face
// without a space glyph a third of its size: 3.62-3.89 pt.
TEST_F(ParagraphOutside, ASpaceBesideAWordOfAnotherFaceKeepsTheWhiteOfARowTeXDidNotStretch) {
    const std::string pdftex = "/usr/share/doc/texlive-doc/pdftex/manual/pdftex-a.pdf";
    ASSERT_TRUE(std::filesystem::exists(pdftex)) << "texlive documentation missing";
    constexpr int kPage = 10;
    // pdftotext's words on the row that opens with "(the" followed by "tfmname", left to right.
    const auto row_of = [](const std::vector<Word>& words) {
        for (const Word& opening : words) {
            if (opening.text != "(the") continue;
            std::vector<Word> row;
            for (const Word& w : words)
                if (std::fabs(w.box.y1 - opening.box.y1) < 5 && w.box.x0 >= opening.box.x0 - 0.01) row.push_back(w);
            std::ranges::sort(row, {}, [](const Word& w) { return w.box.x0; });
            if (row.size() >= 2 && row[1].text == "tfmname") return row;
        }
        return std::vector<Word>();
    };
    const std::vector<Word> was = row_of(poppler_words(pdftex, kPage));
    ASSERT_GE(was.size(), 10u);
    std::map<std::pair<std::string, std::string>, double> page_gaps;
    for (std::size_t k = 0; k + 1 < was.size(); ++k)
        page_gaps[{was[k].text, was[k + 1].text}] = was[k + 1].box.x0 - was[k].box.x1;
    for (const std::string_view to : {"usual", "main"}) {
        SCOPED_TRACE(std::string(to));
        const std::optional<CheckedRewrite> rewritten =
            checked_word_rewrite(dir, pdftex, kPage - 1, "(the tfmname", "prominent", to, "beside_faces.pdf");
        ASSERT_TRUE(rewritten);
        const std::vector<Word> now = row_of(poppler_words(rewritten->edited, kPage));
        std::string read;
        for (const Word& w : now) read += (read.empty() ? "" : " ") + w.text;
        ASSERT_EQ(read, rewritten->text) << "pdftotext reads the row otherwise";
        std::size_t kept = 0;
        for (std::size_t k = 0; k + 1 < now.size(); ++k) {
            const auto page_gap = page_gaps.find({now[k].text, now[k + 1].text});
            if (page_gap == page_gaps.end()) continue;
            ++kept;
            // The wider white after a sentence's end is the writer's measure of TeX's (0.06 pt).
            const double within = now[k].text.ends_with('.') ? 0.1 : 0.05;
            EXPECT_NEAR(now[k + 1].box.x0 - now[k].box.x1, page_gap->second, within)
                << "the white between " << now[k].text << " and " << now[k + 1].text;
        }
        EXPECT_GE(kept, 12u) << read;
    }
}

// A numbered heading whose title goes on in a second row: TeX stretched its first row to
// the column's edge (usrguide p. 2, "2 Creating document commands and environ-" in
// SFBX1440, its gaps 9.38-9.40 pt). "Creating" made "Making", a word whose "M" and "k"
// the page's subset lacks and another face draws, the row keeps the gaps TeX gave it:
// pdftotext -bbox reads each gap between the title's words as the page's (0.05 pt).
// Before, the letters of the other face kept the row from stretching and every gap took
// the face's own space, 4.73 pt.
TEST_F(ParagraphOutside, AStretchedHeadingRowKeepsItsGapsWithALetterOfAnotherFace) {
    const std::string usrguide = "/usr/share/doc/texlive-doc/latex/base/usrguide.pdf";
    ASSERT_TRUE(std::filesystem::exists(usrguide)) << "texlive documentation missing";
    constexpr int kPage = 2;
    // pdftotext's words of the row that opens with the heading's number, left to right.
    const auto row_of = [](const std::vector<Word>& words, const std::string& title) {
        for (const Word& opening : words) {
            if (opening.text != "2") continue;
            std::vector<Word> row;
            for (const Word& w : words)
                if (std::fabs(w.box.y1 - opening.box.y1) < 3 && w.box.x0 >= opening.box.x0 - 0.01) row.push_back(w);
            std::ranges::sort(row, {}, [](const Word& w) { return w.box.x0; });
            if (row.size() >= 2 && row[1].text == title) return row;
        }
        return std::vector<Word>();
    };
    const std::vector<Word> was = row_of(poppler_words(usrguide, kPage), "Creating");
    ASSERT_EQ(was.size(), 6u);
    const std::optional<CheckedRewrite> rewritten =
        checked_word_rewrite(dir, usrguide, kPage - 1, "2 Creating", "Creating", "Making", "stretched_heading.pdf");
    ASSERT_TRUE(rewritten);
    const std::vector<Word> now = row_of(poppler_words(rewritten->edited, kPage), "Making");
    ASSERT_EQ(now.size(), was.size()) << "pdftotext reads another number of words in the row";
    EXPECT_NEAR(now[1].box.x0, was[1].box.x0, 0.05) << "the title does not start where it did";
    for (std::size_t k = 1; k + 1 < was.size(); ++k)
        EXPECT_NEAR(now[k + 1].box.x0 - now[k].box.x1, was[k + 1].box.x0 - was[k].box.x1, 0.05)
            << "the gap between " << now[k].text << " and " << now[k + 1].text;
}

// pdftotext's words inside `band` (y from the page's top), in rows by their boxes' foot
// (within 4 pt: a letter of another face has a box of its own height), top down and
// left to right.
std::vector<std::vector<Word>> word_rows_in(const std::vector<Word>& words, const geom::Rect& band) {
    std::vector<Word> inside;
    for (const Word& w : words)
        if (w.box.x0 >= band.x0 && w.box.x0 <= band.x1 && w.box.y1 >= band.y0 && w.box.y1 <= band.y1)
            inside.push_back(w);
    std::ranges::sort(inside, {}, [](const Word& w) { return std::pair(w.box.y1, w.box.x0); });
    std::vector<std::vector<Word>> rows;
    for (const Word& w : inside) {
        if (rows.empty() || std::fabs(rows.back().front().box.y1 - w.box.y1) > 4) rows.emplace_back();
        rows.back().push_back(w);
    }
    for (std::vector<Word>& row : rows) std::ranges::sort(row, {}, [](const Word& w) { return w.box.x0; });
    return rows;
}

// The words of rows read as one text: one space between two words, none after a row
// that ends in a hyphen (which is dropped).
std::string rows_read(const std::vector<std::vector<Word>>& rows) {
    std::string out;
    for (const std::vector<Word>& row : rows)
        for (const Word& w : row) {
            if (!out.empty() && out.back() == '-' && &w == &row.front()) out.pop_back();
            else if (!out.empty()) out += ' ';
            out += w.text;
        }
    return out;
}

// A numbered heading too long for its row goes on in a second row, TeX setting that row
// where the title starts after the number's white (usrguide pp. 2, 17 and 18, SFBX1440;
// multicol p. 5's narrow columns, CMBX12), its first row ending in a hyphen or at the
// column's edge. It reads as one paragraph whose text is the whole title, as pdftotext
// reads the two rows; the text under it stays a paragraph of its own. Before, each
// heading read as a one-row heading and a paragraph of its second row ("ments").
TEST_F(ParagraphOutside, ANumberedHeadingBrokenOverTwoRowsReadsAsOneParagraph) {
    const std::string base = "/usr/share/doc/texlive-doc/latex/";
    ASSERT_TRUE(std::filesystem::exists(base + "base/usrguide.pdf")) << "texlive documentation missing";
    struct Case {
        std::string pdf;
        std::uint64_t page;
        std::string heading, next;
    };
    const Case cases[] = {
        {"base/usrguide.pdf", 1, "2 Creating document commands and environments", "2.1 Overview"},
        {"base/usrguide.pdf", 16, "4 Preconstructing command names (or otherwise expanding arguments)",
         "When declaring new commands"},
        {"base/usrguide.pdf", 17, "5 Expandable floating point (and other) calculations", "The LATEX3 programming layer"},
        {"tools/multicol.pdf", 4, "2.2 Not balancing the columns", "Although this package"},
        {"tools/multicol.pdf", 4, "2.3 Manually breaking columns", "Another request often voiced"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pdf + " p. " + std::to_string(c.page + 1) + ": " + c.heading);
        const std::string pdf = base + c.pdf;
        cos::Document doc = testing::open_bytes(read_file(pdf));
        const std::vector<Paragraph> paragraphs = paragraphs_of(doc, c.page);
        const std::string opening = c.heading.substr(0, c.heading.find(' ', c.heading.find(' ') + 1));
        const auto heading =
            std::ranges::find_if(paragraphs, [&](const Paragraph& p) { return p.text.starts_with(opening); });
        ASSERT_NE(heading, paragraphs.end());
        EXPECT_EQ(heading->text, c.heading);
        EXPECT_EQ(heading->rows.size(), 2u);
        ASSERT_NE(heading + 1, paragraphs.end());
        EXPECT_TRUE((heading + 1)->text.starts_with(c.next)) << (heading + 1)->text;
        const double height = testing::page_height(doc, c.page);
        const geom::Rect band{heading->bbox.x0 - 1, height - heading->bbox.y1 - 1, heading->bbox.x1 + 1,
                              height - heading->bbox.y0 + 1};
        EXPECT_EQ(rows_read(word_rows_in(poppler_words(pdf, static_cast<int>(c.page) + 1), band)), heading->text)
            << "pdftotext reads the heading's place otherwise";
    }
}

// A heading broken over two rows rewritten with a word changed keeps both rows' places:
// the number and the white after it, the second row at the title's edge on its baseline,
// and the first row's gaps as the page set them (TeX stretched or shrank that row to its
// column's edge; the middle of them, 0.05 pt), however long the new first row is; the
// words outside the heading stay as pdftotext read them. Before, the second row was read
// apart, so "environ-" made "surroundings" ran on in the first row's paragraph over the
// kept "ments"; usrguide p. 18's face, which the page shows no space of its own in,
// took the white of the first row with the number's quad in it for its space (6.74 pt
// where the page's gaps are 4.94); multicol's "2.4 Floats in a" took 11 pt gaps and
// spaced its letters out to the column's edge (the page's 3.98), and "2.5 … setting"
// set its second row 12.97 pt right of the title's edge, centred on its old middle.
// The second row, which TeX set at its natural width, takes the face's own space
// between its words as a row of the document TeX did not stretch shows it (the face has
// no space glyph, and the page may show none of it unstretched): before, a third of the
// size (3.95 pt at 11.96 pt where multicol's "to-left typesetting" shows 4.48).
TEST_F(ParagraphOutside, ABrokenHeadingRewrittenKeepsItsRowsPlacesAndThePagesGaps) {
    const std::string base = "/usr/share/doc/texlive-doc/latex/";
    ASSERT_TRUE(std::filesystem::exists(base + "base/usrguide.pdf")) << "texlive documentation missing";
    struct Case {
        std::string pdf;
        std::uint64_t page;
        std::string start, now;
        // Two words a page of the document (`shown_on`) sets one space apart in a row
        // of the heading's face and size that TeX did not stretch.
        std::string left, right;
        std::uint64_t shown_on;
    };
    const Case cases[] = {
        {"base/usrguide.pdf", 1, "2 Creating", "2 Creating document commands and surroundings", "expanding",
         "arguments)", 16},
        {"base/usrguide.pdf", 1, "2 Creating", "2 Making document commands and environments", "expanding",
         "arguments)", 16},
        {"base/usrguide.pdf", 17, "5 Expandable", "5 Expandable floating point (and other) computations", "expanding",
         "arguments)", 16},
        {"base/usrguide.pdf", 17, "5 Expandable", "5 Expandable floating point (and more) calculations", "expanding",
         "arguments)", 16},
        {"base/usrguide.pdf", 16, "4 Preconstructing", "4 Preconstructing command names (or else expanding arguments)",
         "expanding", "arguments)", 16},
        {"tools/multicol.pdf", 4, "2.2 Not", "2.2 Not balancing the last columns", "to-left", "typesetting", 4},
        // The second row opens with the end of a package's name in a bold sans face.
        {"tools/multicol.pdf", 4, "2.4 Floats", "2.4 Floats in a multicols environment", "to-left", "typesetting", 4},
        // Only the second row is set again: from the title's edge, not on its old middle.
        {"tools/multicol.pdf", 4, "2.5 Support", "2.5 Support for right-to-left setting", "to-left", "typesetting", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pdf + " p. " + std::to_string(c.page + 1) + ": " + c.now);
        const std::string pdf = base + c.pdf;
        const int page = static_cast<int>(c.page) + 1;
        cos::Document doc = testing::open_bytes(read_file(pdf));
        const std::uint64_t index = paragraph_starting(doc, c.page, c.start);
        const std::vector<Paragraph> paragraphs = paragraphs_of(doc, c.page);
        ASSERT_LT(index, paragraphs.size());
        // The heading's two rows on the page, as the title's two rows stand below its
        // first baseline.
        const double height = testing::page_height(doc, c.page);
        const geom::Rect& box = paragraphs[index].bbox;
        const double row = paragraphs[index].size * 1.3;
        const geom::Rect band{box.x0 - 1, height - box.y1 - 1, box.x1 + 1, height - box.y1 + 2 * row};
        const std::vector<Word> page_words = poppler_words(pdf, page);
        const std::vector<std::vector<Word>> was = word_rows_in(page_words, band);
        ASSERT_EQ(was.size(), 2u);
        ASSERT_GE(was[0].size(), 4u);
        std::vector<double> gaps;
        for (std::size_t k = 2; k < was[0].size(); ++k) gaps.push_back(was[0][k].box.x0 - was[0][k - 1].box.x1);
        std::ranges::sort(gaps);
        const double gap = gaps[gaps.size() / 2];
        const auto checked = rewrite_paragraph_checked(doc, c.page, index, c.now, {});
        ASSERT_TRUE(checked) << checked.error().message();
        EXPECT_FALSE(checked->covered) << covered_glyph_reason(*checked->covered);
        const std::string edited = testing::save_to(dir, doc, "broken_heading.pdf");
        EXPECT_EQ(run("qpdf --check '" + edited + "'").status, 0);
        const std::vector<Word> edited_words = poppler_words(edited, page);
        const std::vector<std::vector<Word>> now = word_rows_in(edited_words, band);
        ASSERT_EQ(now.size(), 2u) << rows_read(now);
        // Hyphens left out: a row may end in a hyphen of the word's own ("right-to-left").
        const auto unhyphenated = [](std::string text) {
            std::erase(text, '-');
            return text;
        };
        EXPECT_EQ(unhyphenated(rows_read(now)), unhyphenated(c.now)) << "pdftotext reads the heading otherwise";
        ASSERT_GE(now[0].size(), 3u);
        EXPECT_NEAR(now[0][0].box.x0, was[0][0].box.x0, 0.02) << "the number moved";
        EXPECT_NEAR(now[0][1].box.x0, was[0][1].box.x0, 0.05) << "the title does not start where it did";
        EXPECT_NEAR(now[1][0].box.x0, was[1][0].box.x0, 0.05) << "the second row does not start at the title's edge";
        EXPECT_NEAR(now[1][0].box.y1, was[1][0].box.y1, 0.05) << "the second row left its baseline";
        for (std::size_t k = 2; k < now[0].size(); ++k)
            EXPECT_NEAR(now[0][k].box.x0 - now[0][k - 1].box.x1, gap, 0.05)
                << "the gap between " << now[0][k - 1].text << " and " << now[0][k].text;
        const std::vector<Word> shown = poppler_words(base + c.pdf, static_cast<int>(c.shown_on) + 1);
        const auto pair = std::ranges::find(shown, c.left, &Word::text);
        ASSERT_TRUE(pair != shown.end() && pair + 1 != shown.end() && (pair + 1)->text == c.right);
        const double space = (pair + 1)->box.x0 - pair->box.x1;
        for (std::size_t k = 1; k < now[1].size(); ++k)
            EXPECT_NEAR(now[1][k].box.x0 - now[1][k - 1].box.x1, space, 0.05)
                << "the space between " << now[1][k - 1].text << " and " << now[1][k].text << " in the second row";
        // Every word outside the heading's rows, as pdftotext read it before.
        const auto outside = [&](const std::vector<Word>& words) {
            std::vector<Word> out;
            for (const Word& w : words)
                if (!(w.box.x0 >= band.x0 && w.box.x0 <= band.x1 && w.box.y1 >= band.y0 && w.box.y1 <= band.y1))
                    out.push_back(w);
            return out;
        };
        const std::vector<Word> kept = outside(page_words), left = outside(edited_words);
        ASSERT_EQ(left.size(), kept.size());
        for (std::size_t k = 0; k < kept.size(); ++k) {
            EXPECT_EQ(left[k].text, kept[k].text);
            EXPECT_NEAR(left[k].box.x0, kept[k].box.x0, 0.01) << kept[k].text;
            EXPECT_NEAR(left[k].box.y1, kept[k].box.y1, 0.01) << kept[k].text;
        }
    }
}

// TeX's bold faces have no space glyph, and their space is wider than a third of the size
// (CMBX12 and SFBX1200: 0.375, 4.48 pt at 11.96 pt). A section heading rewritten with a
// word changed, put in or taken out sets every space after its number as wide as the
// page sets the face's spaces in its headings, measured space by space (the quad after a
// number is no space) and at any size of the face: before, the writer took the mean
// white of the heading's spaces and its number's quad (6.73 pt) or a third of the size
// (3.94 pt). pdftotext -bbox reads each gap between the title's words as the gap between
// two words of a heading the document set in that face and size (0.02 pt), and the white
// after the number as the page's.
TEST_F(ParagraphOutside, AHeadingInAFaceWithoutASpaceGlyphTakesTheFacesOwnSpace) {
    const std::string base = "/usr/share/doc/texlive-doc/latex/base/";
    ASSERT_TRUE(std::filesystem::exists(base + "usrguide.pdf")) << "texlive documentation missing";
    struct Case {
        std::string pdf;
        std::uint64_t page;
        std::string start, from, to;
        // Two words a page of the document (`shown_on`) sets one space apart in the
        // heading's face and size.
        std::string left, right;
        std::uint64_t shown_on;
    };
    const Case cases[] = {
        {"usrguide.pdf", 1, "2.2 Describing", "types", "kinds", "Describing", "argument", 1},
        {"usrguide.pdf", 1, "2.1 Overview", "Overview", "Overview of it", "Describing", "argument", 1},
        {"clsguide.pdf", 3, "1.4 Policy", "on standard", "on the standard", "Policy", "on", 3},
        {"clsguide.pdf", 3, "2 Writing", "packages", "modules", "Writing", "classes", 3},
        {"clsguide.pdf", 4, "2.3 Is it", "package?", "bundle?", "Is", "it", 4},
        {"fntguide.pdf", 3, "2.1 Text font", "attributes", "features", "font", "attributes", 3},
        // The page sets no space in the face at this size, but its smaller headings do.
        {"clsguide.pdf", 1, "1 Introduction", "Introduction", "Short Introduction", "Writing", "classes", 3},
        // A heading TeX broke over two rows, stretching the first, now held in one: the
        // page shows no unstretched space of the face at its size, another page does.
        {"usrguide.pdf", 1, "2 Creating", "document commands", "docs", "expanding", "arguments)", 16},
        {"usrguide.pdf", 1, "2 Creating", "environments", "environs", "expanding", "arguments)", 16},
        // The run that holds the number holds the title's first words too: its mean white,
        // the quad with their spaces, is no space (before, 6.73 pt and the title's end 6.7
        // pt on).
        {"../tools/multicol.pdf", 8, "4.3 Starting", "Starting", "Beginning", "Starting", "and", 8},
        {"../tools/multicol.pdf", 8, "4.3 Starting", "the multicols", "a multicols", "Starting", "and", 8},
    };
    for (const Case& c : cases) {
        const std::string pdf = base + c.pdf;
        SCOPED_TRACE(c.pdf + " p. " + std::to_string(c.page + 1) + ": " + c.from + " made " + c.to);
        const int page = static_cast<int>(c.page) + 1;
        const std::string number = c.start.substr(0, c.start.find(' '));
        // pdftotext's words on a row from the first of two words read one after the
        // other on it to its end, left to right; none where no row reads them so.
        const auto row_of = [&](const std::vector<Word>& words, const std::string& first, const std::string& second) {
            for (const Word& opening : words) {
                if (opening.text != first) continue;
                std::vector<Word> row;
                for (const Word& w : words)
                    if (std::fabs(w.box.y1 - opening.box.y1) < 0.5 && w.box.x0 >= opening.box.x0 - 0.01)
                        row.push_back(w);
                std::ranges::sort(row, {}, [](const Word& w) { return w.box.x0; });
                if (row.size() >= 2 && row[1].text == second) return row;
            }
            return std::vector<Word>();
        };
        // The word after the heading's number.
        const auto title = [&](const std::string& text) {
            const std::size_t at = number.size() + 1;
            return text.substr(at, text.find(' ', at) - at);
        };
        const std::vector<Word> page_words = poppler_words(pdf, page);
        const std::vector<Word> reference = row_of(poppler_words(pdf, static_cast<int>(c.shown_on) + 1), c.left, c.right);
        ASSERT_GE(reference.size(), 2u);
        const double space = reference[1].box.x0 - reference[0].box.x1;
        const std::vector<Word> was = row_of(page_words, number, title(c.start));
        ASSERT_GE(was.size(), 2u);
        const std::optional<CheckedRewrite> rewritten =
            checked_word_rewrite(dir, pdf, c.page, c.start, c.from, c.to, "heading_space.pdf");
        ASSERT_TRUE(rewritten);
        const std::vector<Word> now = row_of(poppler_words(rewritten->edited, page), number, title(rewritten->text));
        ASSERT_GE(now.size(), 2u);
        std::string read;
        for (const Word& w : now) read += (read.empty() ? "" : " ") + w.text;
        ASSERT_EQ(read, rewritten->text) << "pdftotext reads the heading otherwise";
        EXPECT_NEAR(now[0].box.x0, was[0].box.x0, 0.02) << "the number moved";
        EXPECT_NEAR(now[1].box.x0 - now[0].box.x1, was[1].box.x0 - was[0].box.x1, 0.02) << "the white after the number";
        for (std::size_t k = 1; k + 1 < now.size(); ++k)
            EXPECT_NEAR(now[k + 1].box.x0 - now[k].box.x1, space, 0.02)
                << "the space between " << now[k].text << " and " << now[k + 1].text;
    }
}

// A line replaced in a face without a space glyph takes the white the face's metrics give
// its spaces, as a row TeX did not stretch shows it: Computer Modern's bold (CMBX12,
// 4.48 pt at 11.96 pt) and Latin Modern's, which keeps Computer Modern's metrics at each
// design size (LMRoman12-Bold as CMBX12). Before, a third of the size (3.95 pt). A line
// that opens with a section number keeps the white the page set after it, TeX's quad
// (multicol p. 10's "4.3", pgfmanual p. 40's "2.15"), to a fiftieth of a point: the title
// starts where it did (before, the quad was written as a space, the title 9.0 and 7.5 pt
// left of its place).
TEST_F(ParagraphOutside, AReplacedLineInATexFaceTakesTheFacesOwnSpace) {
    const std::string doc = "/usr/share/doc/texlive-doc/";
    ASSERT_TRUE(std::filesystem::exists(doc + "generic/pgf/pgfmanual.pdf")) << "texlive documentation missing";
    struct Case {
        std::string pdf;
        int page;
        std::string line, now;
        // Two words the page sets one space apart in the line's face and size.
        std::string left, right;
    };
    const Case cases[] = {
        {"latex/tools/multicol.pdf", 9, "4.3 Starting and Ending the", "4.3 Starting and Ending a", "Ending", "the"},
        {"generic/pgf/pgfmanual.pdf", 40, "2.15 Specifying Coordinates", "2.15 Specifying the Coordinates",
         "Specifying", "Coordinates"},
        {"generic/pgf/pgfmanual.pdf", 30, "Tutorials and Guidelines", "Tutorials and Good Guidelines", "Tutorials",
         "and"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pdf + " p. " + std::to_string(c.page) + ": " + c.now);
        const std::string pdf = doc + c.pdf;
        const std::vector<Word> page_words = poppler_words(pdf, c.page);
        const auto left = std::ranges::find(page_words, c.left, &Word::text);
        ASSERT_TRUE(left != page_words.end() && left + 1 != page_words.end() && (left + 1)->text == c.right);
        const double space = (left + 1)->box.x0 - left->box.x1;
        cos::Document replaced_doc = testing::open_bytes(read_file(pdf));
        const auto runs = read_text_runs(replaced_doc, c.page - 1);
        ASSERT_TRUE(runs);
        const auto line = std::ranges::find(*runs, c.line, &TextRun::text);
        ASSERT_NE(line, runs->end());
        const auto replaced =
            replace_run_text(replaced_doc, c.page - 1, static_cast<std::uint64_t>(line - runs->begin()), c.now);
        ASSERT_TRUE(replaced) << replaced.error().message();
        const std::string edited = testing::save_to(dir, replaced_doc, "tex-space-replaced.pdf");
        const testing::Run check = run("qpdf --check '" + edited + "'");
        EXPECT_EQ(check.status, 0) << check.output;
        std::vector<Word> now;
        for (const Word& w : poppler_words(edited, c.page))
            if (std::fabs(w.box.y1 - left->box.y1) < 0.5) now.push_back(w);
        std::ranges::sort(now, {}, [](const Word& w) { return w.box.x0; });
        std::string read;
        for (const Word& w : now) read += (read.empty() ? "" : " ") + w.text;
        ASSERT_TRUE(read.starts_with(c.now)) << "pdftotext reads " << read;
        const std::size_t words = static_cast<std::size_t>(std::ranges::count(c.now, ' ')) + 1;
        for (std::size_t k = 2; k < words; ++k)
            EXPECT_NEAR(now[k].box.x0 - now[k - 1].box.x1, space, 0.02)
                << "the space between " << now[k - 1].text << " and " << now[k].text;
        if (!(c.now.front() >= '0' && c.now.front() <= '9')) continue;
        std::vector<Word> was;
        for (const Word& w : page_words)
            if (std::fabs(w.box.y1 - left->box.y1) < 0.5) was.push_back(w);
        std::ranges::sort(was, {}, [](const Word& w) { return w.box.x0; });
        ASSERT_GE(was.size(), 2u);
        ASSERT_EQ(was[0].text, c.now.substr(0, c.now.find(' ')));
        EXPECT_NEAR(now[0].box.x0, was[0].box.x0, 0.02) << "the number moved";
        EXPECT_NEAR(now[1].box.x0, was[1].box.x0, 0.02) << "the white after the number";
    }
}

// pgfmanual p. 31's heading "2 Tutorial: A Picture for Karl’s Students", its last word
// replaced ("Pupils"): TeX set a kern between "T" and "u" and a wider white after the
// colon (7.17 pt, against 5.38 between its other words). The words the line keeps keep
// the page's places: pdftotext reads each where it was, to a fiftieth of a point, and the
// new word starting where the old one did. Before, "Tutorial:" came out 1.35 pt wider and
// the white after it a plain space.
TEST_F(ParagraphOutside, AReplacedHeadingKeepsTheKernsAndWhitesOfTheWordsItKeeps) {
    const std::string pdf = "/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf";
    ASSERT_TRUE(std::filesystem::exists(pdf)) << "texlive documentation missing";
    const std::string line = "2 Tutorial: A Picture for Karl’s Students", now_text = "2 Tutorial: A Picture for Karl’s Pupils";
    cos::Document doc = testing::open_bytes(read_file(pdf));
    const auto runs = read_text_runs(doc, 30);
    ASSERT_TRUE(runs);
    const auto run_at = std::ranges::find(*runs, line, &TextRun::text);
    ASSERT_NE(run_at, runs->end());
    const auto replaced = replace_run_text(doc, 30, static_cast<std::uint64_t>(run_at - runs->begin()), now_text);
    ASSERT_TRUE(replaced) << replaced.error().message();
    const std::string edited = testing::save_to(dir, doc, "kept-kerns.pdf");
    const testing::Run check = run("qpdf --check '" + edited + "'");
    EXPECT_EQ(check.status, 0) << check.output;
    // pdftotext's words of the heading's row, left to right.
    const auto heading = [&](const std::string& file) {
        std::vector<Word> words = poppler_words(file, 31);
        std::erase_if(words, [](const Word& w) { return w.box.y0 > 70; });
        std::ranges::sort(words, {}, [](const Word& w) { return w.box.x0; });
        return words;
    };
    const std::vector<Word> was = heading(pdf), now = heading(edited);
    ASSERT_EQ(was.size(), 7u);
    ASSERT_EQ(now.size(), was.size());
    EXPECT_EQ(now.back().text, "Pupils");
    for (std::size_t k = 0; k < now.size(); ++k) {
        EXPECT_NEAR(now[k].box.x0, was[k].box.x0, 0.02) << now[k].text << " starts off its place";
        if (k + 1 < now.size()) {
            EXPECT_EQ(now[k].text, was[k].text);
            EXPECT_NEAR(now[k].box.x1, was[k].box.x1, 0.02) << now[k].text << " ends off its place";
        }
    }
}

// A replaced heading whose change breaks the page's glyphs apart (a ligature, a word put
// for another) keeps the page's kerns in the words it keeps after the change, and the
// white before them: pgfmanual p. 192's "16.3 Arrow Keys: Configuring the Appearance of a
// Single Arrow Tip" with "Configuring" (its "fi" one glyph) made "Setting" or "Confi
// guring", and p. 124's "11.2 Special Syntax For Path Specifications" with "For" made
// "Of"; so too on a copy of p. 192 mutool wrote. pdftotext reads each kept word as
// wide as the page set it and the whites between them as the page's, to a fiftieth of a
// point. Before, the title went on plain from the change: "Appearance" 69.40 pt wide for
// the page's 69.77, "Arrow" 37.61 for 37.24, "Path" 28.44 for 28.07. qpdf finds the file
// sound.
TEST_F(ParagraphOutside, AReplacedHeadingKeepsTheKernsOfTheWordsAfterAChangedOne) {
    const std::string pgfmanual = "/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf";
    ASSERT_TRUE(std::filesystem::exists(pgfmanual)) << "texlive documentation missing";
    const std::string copy = dir.file("mutool-192.pdf");
    const testing::Run cleaned = run("mutool clean -gg -d '" + pgfmanual + "' '" + copy + "' 192");
    ASSERT_EQ(cleaned.status, 0) << cleaned.output;
    struct Case {
        std::string file;
        std::uint64_t page;
        std::string line, now;
        std::size_t changed;  // the word changed, counted from the number
        std::size_t more;     // how many words the change puts in for it
    };
    const std::string arrow = "16.3 Arrow Keys: Configuring the Appearance of a Single Arrow Tip";
    const Case cases[] = {
        {pgfmanual, 191, arrow, "16.3 Arrow Keys: Setting the Appearance of a Single Arrow Tip", 3, 1},
        {pgfmanual, 191, arrow, "16.3 Arrow Keys: Confi guring the Appearance of a Single Arrow Tip", 3, 2},
        {pgfmanual, 123, "11.2 Special Syntax For Path Specifications", "11.2 Special Syntax Of Path Specifications", 3, 1},
        {copy, 0, arrow, "16.3 Arrow Keys: Setting the Appearance of a Single Arrow Tip", 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + c.now);
        cos::Document doc = testing::open_bytes(read_file(c.file));
        const auto runs = read_text_runs(doc, c.page);
        ASSERT_TRUE(runs);
        // The run that opens so (a copy may read the ligature otherwise).
        const std::size_t colon = c.line.find(':');
        const std::string opening = colon == std::string::npos ? c.line : c.line.substr(0, colon + 1);
        const auto run_at = std::ranges::find_if(*runs, [&](const TextRun& r) { return r.text.starts_with(opening); });
        ASSERT_NE(run_at, runs->end());
        const double height = testing::page_height(doc, c.page);
        const geom::Rect box = run_at->bbox;
        const auto replaced = replace_run_text(doc, c.page, static_cast<std::uint64_t>(run_at - runs->begin()), c.now);
        ASSERT_TRUE(replaced) << replaced.error().message();
        const std::string edited = testing::save_to(dir, doc, "kept-tail.pdf");
        const testing::Run check = run("qpdf --check '" + edited + "'");
        EXPECT_EQ(check.status, 0) << check.output;
        const int number = static_cast<int>(c.page) + 1;
        const testing::Run drawn = run("pdftoppm -f " + std::to_string(number) + " -l " + std::to_string(number) +
                                       " -r 30 -png '" + edited + "' '" + dir.file("kept-tail") + "'");
        EXPECT_EQ(drawn.status, 0) << drawn.output;
        // pdftotext's words of the heading's row, left to right.
        const auto heading = [&](const std::string& file) {
            std::vector<Word> words = poppler_words(file, number);
            std::erase_if(words, [&](const Word& w) {
                return std::fabs((height - w.box.y1) - box.y0) > 4 || w.box.x0 < box.x0 - 1;
            });
            std::ranges::sort(words, {}, [](const Word& w) { return w.box.x0; });
            return words;
        };
        const std::vector<Word> was = heading(c.file), now = heading(edited);
        ASSERT_GT(was.size(), c.changed + 2);
        ASSERT_EQ(now.size(), was.size() + c.more - 1);
        // The words after the change, the last of the page's and of the new row together.
        for (std::size_t k = c.changed + 1; k < was.size(); ++k) {
            const Word& page = was[k];
            const Word& is = now[k + c.more - 1];
            EXPECT_EQ(is.text, page.text);
            EXPECT_NEAR(is.box.x1 - is.box.x0, page.box.x1 - page.box.x0, 0.02) << page.text << " set plain";
            const double white = page.box.x0 - was[k - 1].box.x1, kept = is.box.x0 - now[k + c.more - 2].box.x1;
            EXPECT_NEAR(kept, white, 0.02) << "the white before " << page.text;
        }
    }
}

// A word pdftotext reads on a page with the letters mutool places inside its box: each
// letter's character and where it starts along the page, left to right.
struct LetteredWord {
    Word word;
    std::vector<std::pair<std::string, double>> letters;
};

std::vector<LetteredWord> lettered_words(const std::string& pdf, int page) {
    const std::string xml = run("mutool draw -q -F stext -o - '" + pdf + "' " + std::to_string(page)).output;
    struct Letter {
        std::string c;
        double x = 0, y = 0;
    };
    std::vector<Letter> letters;
    for (std::size_t c = xml.find("<char "); c != std::string::npos; c = xml.find("<char ", c + 1)) {
        const std::string_view ch(xml.data() + c, xml.find("/>", c) - c);
        letters.push_back({testing::text_attribute(ch, "c"), testing::attribute(ch, "x"), testing::attribute(ch, "y")});
    }
    std::vector<LetteredWord> out;
    for (const Word& w : poppler_words(pdf, page)) {
        LetteredWord& lettered = out.emplace_back(LetteredWord{w, {}});
        for (const Letter& l : letters)
            if (l.x >= w.box.x0 - 0.05 && l.x < w.box.x1 - 0.01 && l.y >= w.box.y0 - 0.01 && l.y <= w.box.y1 + 0.01)
                lettered.letters.emplace_back(l.c, l.x);
        std::ranges::sort(lettered.letters, {}, [](const auto& letter) { return letter.second; });
    }
    return out;
}

// The word's letters but the spaces mutool puts at its ends.
std::vector<std::pair<std::string, double>> inked_letters(const LetteredWord& w) {
    std::vector<std::pair<std::string, double>> out;
    for (const auto& letter : w.letters)
        if (letter.first != " ") out.push_back(letter);
    return out;
}

// TeX sets kerns between the letters of a word (a TJ's numbers inside it, a move between
// two pieces of it: groff's "(gr) Tj … Td (ep)"); a rewrite of one word of a paragraph
// sets its rows again from the change on. Every word it keeps keeps those kerns: mutool
// puts each of its letters as far from its first letter as the page did (0.05 pt), so a
// word the rows leave in place has every letter where it stood, and the named word of
// each case names does (before: the run scaled as one, "ponents." with its "o" 0.4 pt
// right of where the page had it, the italic "argument" 0.28 pt wider). xyguide's abstract, a
// justified paragraph of multicol p. 2, grep's SYNOPSIS row 3 (groff's own PDF output)
// and usrguide p. 4's paragraph with its italic ⟨arg spec⟩.
TEST_F(ParagraphOutside, AWordARewriteKeepsHasTheKernsThePageSetBetweenItsLetters) {
    const std::string grep = dir.file("grep.pdf");
    const testing::Run set = run("zcat /usr/share/man/man1/grep.1.gz | groff -man -Tpdf > '" + grep + "'");
    ASSERT_EQ(set.status, 0) << "groff could not set grep's manual page: " << set.output;
    struct Case {
        std::string pdf;
        std::uint64_t page;
        std::string start, from, to;
        std::string named;  // a kerned word after the change
        double below = 0;   // how far down the page it stands, at least
        bool stays = true;  // where it was (else moved along its row)
    };
    const Case cases[] = {
        {kXyguide, 0, "XY-pic is a package", "Several styles", "Several kinds", "ponents.", 0},
        {"/usr/share/doc/texlive-doc/latex/tools/multicol.pdf", 1, "atively easy, but", "next goal", "next step",
         "something", 0},
        {grep, 0, "grep [OPTION. . .] PATTERNS [FILE. . .] grep", "PATTERN_FILE", "PATTERN_FILES", "grep", 140},
        {"/usr/share/doc/texlive-doc/latex/base/usrguide.pdf", 3, "This family of commands", "commands are",
         "commands is", "spec\u27e9,", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pdf + " p. " + std::to_string(c.page + 1) + ": " + c.from + " made " + c.to);
        ASSERT_TRUE(std::filesystem::exists(c.pdf)) << "texlive documentation missing";
        const std::optional<CheckedRewrite> rewritten =
            checked_word_rewrite(dir, c.pdf, c.page, c.start, c.from, c.to, "word_kerns.pdf");
        ASSERT_TRUE(rewritten);
        const double height = testing::page_height(testing::open_bytes(read_file(c.pdf)), c.page);
        const double top = height - rewritten->before.bbox.y1, bottom = height - rewritten->before.bbox.y0;
        const int page = static_cast<int>(c.page) + 1;
        const std::vector<LetteredWord> was = lettered_words(c.pdf, page), got = lettered_words(rewritten->edited, page);
        bool named = false;
        for (const LetteredWord& w : was) {
            if (w.word.box.y0 < top - 1 || w.word.box.y1 > bottom + 1 || w.letters.size() < 2) continue;
            if (w.letters.size() != base::decode_utf8(w.word.text).size()) continue;
            // The same word after the rewrite: on its line, the nearest one.
            const LetteredWord* now = nullptr;
            for (const LetteredWord& g : got)
                if (g.word.text == w.word.text && g.letters.size() == w.letters.size() &&
                    std::fabs(g.word.box.y1 - w.word.box.y1) < 0.05 &&
                    (!now || std::fabs(g.word.box.x0 - w.word.box.x0) < std::fabs(now->word.box.x0 - w.word.box.x0)))
                    now = &g;
            if (!now) continue;
            const double moved = now->letters.front().second - w.letters.front().second;
            for (std::size_t k = 1; k < w.letters.size(); ++k)
                EXPECT_NEAR(now->letters[k].second - moved, w.letters[k].second, 0.05)
                    << w.word.text << " at " << w.word.box.x0 << ", " << w.word.box.y1 << ": its letter "
                    << w.letters[k].first << " moved from the word's first letter";
            if (w.word.text == c.named && w.word.box.y0 >= c.below && !named) {
                named = true;
                if (c.stays) {
                    EXPECT_NEAR(moved, 0, 0.05) << c.named << " moved";
                }
            }
        }
        EXPECT_TRUE(named) << "pdftotext reads no " << c.named << " in the paragraph, before and after";
    }
}

// A word the rewrite keeps keeps the white TeX set after a ligature glyph inside it, and
// before one, as after any other glyph: clsguide p. 21's "specified" (its "fi" one glyph,
// pdfTeX's string "i\f)1(e" and the like), set again further along its row when a word
// goes in before it. mutool puts each letter of a kept word holding a ligature as far from
// the word's first letter as the page did, to 0.004 pt (before: the letters after the
// ligature 0.01 pt right of the page's).
TEST_F(ParagraphOutside, AKeptWordKeepsTheWhiteThePageSetAroundALigatureInIt) {
    const std::string clsguide = "/usr/share/doc/texlive-doc/latex/base/clsguide.pdf";
    ASSERT_TRUE(std::filesystem::exists(clsguide)) << "texlive documentation missing";
    struct Case {
        std::uint64_t page;
        std::string start, from, to, named;
    };
    const Case cases[] = {
        {20, "\u2022 Local options are those", "been explicitly", "been so explicitly", "specified"},
        {20, "\u2022 Local options are those", "Local options", "Local own options", "specified"},
    };
    // A word's letters but the white mutool may read at the end of its box.
    const auto has_ligature = [](const std::string& word) {
        return word.find("fi") != std::string::npos || word.find("ff") != std::string::npos ||
               word.find("fl") != std::string::npos;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("clsguide p. " + std::to_string(c.page + 1) + ": " + c.from + " made " + c.to);
        const std::optional<CheckedRewrite> rewritten =
            checked_word_rewrite(dir, clsguide, c.page, c.start, c.from, c.to, "ligature_kerns.pdf");
        ASSERT_TRUE(rewritten);
        const double height = testing::page_height(testing::open_bytes(read_file(clsguide)), c.page);
        const double top = height - rewritten->before.bbox.y1, bottom = height - rewritten->before.bbox.y0;
        const int page = static_cast<int>(c.page) + 1;
        const std::vector<LetteredWord> was = lettered_words(clsguide, page), got = lettered_words(rewritten->edited, page);
        bool named = false;
        for (const LetteredWord& w : was) {
            const std::vector<std::pair<std::string, double>> letters = inked_letters(w);
            if (w.word.box.y0 < top - 1 || w.word.box.y1 > bottom + 1 || !has_ligature(w.word.text) ||
                letters.size() != base::decode_utf8(w.word.text).size())
                continue;
            // The same word after the rewrite, on its row, moved along it.
            const LetteredWord* now = nullptr;
            for (const LetteredWord& g : got)
                if (g.word.text == w.word.text && inked_letters(g).size() == letters.size() &&
                    std::fabs(g.word.box.y1 - w.word.box.y1) < 0.05 &&
                    (!now || std::fabs(g.word.box.x0 - w.word.box.x0) < std::fabs(now->word.box.x0 - w.word.box.x0)))
                    now = &g;
            if (!now) continue;
            named = named || w.word.text == c.named;
            const std::vector<std::pair<std::string, double>> moved_letters = inked_letters(*now);
            const double moved = moved_letters.front().second - letters.front().second;
            for (std::size_t k = 1; k < letters.size(); ++k)
                EXPECT_NEAR(moved_letters[k].second - moved, letters[k].second, 0.004)
                    << w.word.text << " at " << w.word.box.x0 << ", " << w.word.box.y1 << ": its letter "
                    << letters[k].first << " moved from the word's first letter";
        }
        EXPECT_TRUE(named) << "pdftotext reads no " << c.named << " in the paragraph, before and after";
    }
}

// A paragraph of one face set again at its size by the one-face writer keeps the kerns TeX
// set between the letters of each word it keeps, as the styled writer does: mutool puts
// every letter of such a word where the page had it, to 0.01 pt from the word's first
// letter, and a word its row leaves in place has its first letter where it stood
// (before: multicol p. 1's heading "Preface to version 1.8" drew "version" as one string,
// its "e" and the letters after it 0.45 pt right of the page's, and usrguide p. 2's
// "argument", after a heading's number, 0.38 pt wider). groff's rows of ls's manual page,
// which set no kern inside a word, keep every letter in place too.
TEST_F(ParagraphOutside, AWordTheOneFaceWriterKeepsHasTheKernsThePageSetBetweenItsLetters) {
    const std::string ls = dir.file("ls.pdf");
    const testing::Run set = run("zcat /usr/share/man/man1/ls.1.gz | groff -man -Tpdf > '" + ls + "'");
    ASSERT_EQ(set.status, 0) << "groff could not set ls's manual page: " << set.output;
    struct Case {
        std::string pdf;
        std::uint64_t page;
        std::string start, from, to;
        std::string named;  // a kerned word the new text keeps
        bool stays = true;  // where it was (else moved along its row)
    };
    const Case cases[] = {
        {"/usr/share/doc/texlive-doc/latex/tools/multicol.pdf", 0, "Preface to version", "1.8", "8.1", "version"},
        {"/usr/share/doc/texlive-doc/latex/base/usrguide.pdf", 1, "2.2 Describing argument", "types", "type",
         "argument", false},
        {ls, 0, "print C-style escapes", "for", "of", "escapes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pdf + " p. " + std::to_string(c.page + 1) + ": " + c.from + " made " + c.to);
        ASSERT_TRUE(std::filesystem::exists(c.pdf)) << "texlive documentation missing";
        const std::optional<CheckedRewrite> rewritten =
            checked_word_rewrite(dir, c.pdf, c.page, c.start, c.from, c.to, "one_face_kerns.pdf");
        ASSERT_TRUE(rewritten);
        const double height = testing::page_height(testing::open_bytes(read_file(c.pdf)), c.page);
        const double top = height - rewritten->before.bbox.y1, bottom = height - rewritten->before.bbox.y0;
        const int page = static_cast<int>(c.page) + 1;
        const std::vector<LetteredWord> was = lettered_words(c.pdf, page), got = lettered_words(rewritten->edited, page);
        bool named = false;
        for (const LetteredWord& w : was) {
            const std::vector<std::pair<std::string, double>> letters = inked_letters(w);
            if (w.word.box.y0 < top - 1 || w.word.box.y1 > bottom + 1 || letters.size() < 2 ||
                letters.size() != base::decode_utf8(w.word.text).size())
                continue;
            // The same word after the rewrite: on its line, the nearest one.
            const LetteredWord* now = nullptr;
            for (const LetteredWord& g : got)
                if (g.word.text == w.word.text && inked_letters(g).size() == letters.size() &&
                    std::fabs(g.word.box.y1 - w.word.box.y1) < 0.05 &&
                    (!now || std::fabs(g.word.box.x0 - w.word.box.x0) < std::fabs(now->word.box.x0 - w.word.box.x0)))
                    now = &g;
            if (!now) continue;
            const std::vector<std::pair<std::string, double>> placed = inked_letters(*now);
            const double moved = placed.front().second - letters.front().second;
            for (std::size_t k = 1; k < letters.size(); ++k)
                EXPECT_NEAR(placed[k].second - moved, letters[k].second, 0.01)
                    << w.word.text << " at " << w.word.box.x0 << ", " << w.word.box.y1 << ": its letter "
                    << letters[k].first << " moved from the word's first letter";
            if (w.word.text == c.named && !named) {
                named = true;
                if (c.stays) {
                    EXPECT_NEAR(moved, 0, 0.01) << c.named << " moved";
                }
            }
        }
        EXPECT_TRUE(named) << "pdftotext reads no " << c.named << " in the paragraph, before and after";
    }
}

// A glyph as mutool's trace of a page lists it: its character, the glyph its code
// draws, and its origin in user space.
struct TracedGlyph {
    std::string text, glyph;
    double x = 0, y = 0;
};

std::vector<TracedGlyph> traced_glyphs(const std::string& pdf, int page) {
    const std::string trace = run("mutool trace '" + pdf + "' " + std::to_string(page)).output;
    const auto attribute = [](std::string_view element, std::string_view name) {
        const std::string key = " " + std::string(name) + "=\"";
        const std::size_t at = element.find(key);
        if (at == std::string_view::npos) return std::string();
        const std::size_t start = at + key.size();
        return std::string(element.substr(start, element.find('"', start) - start));
    };
    std::vector<TracedGlyph> out;
    for (std::size_t at = trace.find("<g "); at != std::string::npos; at = trace.find("<g ", at + 1)) {
        const std::string_view element = std::string_view(trace).substr(at, trace.find('>', at) - at);
        const std::string x = attribute(element, "x"), y = attribute(element, "y");
        if (x.empty() || y.empty()) continue;
        out.push_back({attribute(element, "unicode"), attribute(element, "glyph"), std::stod(x), std::stod(y)});
    }
    return out;
}

// How long the longest row of ink pdftoppm draws in a box of the page (user space) is,
// in points, rendered at four pixels a point.
double longest_ink_row(const TempDir& dir, const std::string& pdf, int page, const geom::Rect& box, double height) {
    constexpr int kPerPoint = 4;
    const std::string out = dir.file("ink");
    const auto at = [](double v) { return std::to_string(static_cast<int>(std::floor(v * kPerPoint))); };
    run("pdftoppm -gray -r 288 -singlefile -f " + std::to_string(page) + " -l " + std::to_string(page) + " -x " +
        at(box.x0) + " -y " + at(height - box.y1) + " -W " + at(box.x1 - box.x0) + " -H " + at(box.y1 - box.y0) +
        " '" + pdf + "' '" + out + "'");
    const std::string data = read_file(out + ".pgm");
    std::istringstream in(data);
    std::string magic;
    int width = 0, rows = 0, maxval = 0;
    in >> magic >> width >> rows >> maxval;
    in.get();
    const std::string pixels = data.substr(static_cast<std::size_t>(in.tellg()));
    std::filesystem::remove(out + ".pgm");
    int longest = 0;
    for (int y = 0; y < rows; ++y) {
        int first = -1, last = -1;
        for (int x = 0; x < width; ++x)
            if (static_cast<unsigned char>(pixels[static_cast<std::size_t>(y * width + x)]) < 128) {
                if (first < 0) first = x;
                last = x;
            }
        if (first >= 0) longest = std::max(longest, last - first + 1);
    }
    return static_cast<double>(longest) / kPerPoint;
}

// A row set again draws its kept letters with the page's own glyphs: groff sets the "-"
// of an option with the minus glyph of Times-Bold (code 0xAD, read as "-"), where the
// font's lowest code for "-" is its hyphen, once written in its place and scaled to the
// minus' width (grep's "-f" in the last row of its SYNOPSIS), or written at the hyphen's
// width, moving the words after it (ls's item "-A, --almost-all", one row of one face;
// the line under NAME, "ls - list directory contents", in Times-Roman alone, which the
// writer of one font sets).
// A word changed later in the row, mutool reads every glyph ahead of the change with the
// glyph name it had near its place, and pdftoppm draws the minus as long as before
// (4.5 pt, the hyphen 3.5 pt).
TEST_F(ParagraphOutside, ARowSetAgainDrawsItsKeptLettersWithThePagesOwnGlyphs) {
    const std::string grep = dir.file("grep.pdf"), ls = dir.file("ls.pdf");
    for (const std::string name : {"grep", "ls"}) {
        const testing::Run set = run("zcat /usr/share/man/man1/" + name + ".1.gz | groff -man -Tpdf > '" +
                                     dir.file(name + ".pdf") + "'");
        ASSERT_EQ(set.status, 0) << "groff could not set " << name << "'s manual page: " << set.output;
    }
    struct Case {
        std::string pdf, start, from, to;
        double baseline;
        std::size_t minus;  // the row's minus measured, the last ahead of the change
        std::size_t ahead;  // glyphs mutool reads on the row ahead of the change
    };
    const Case cases[] = {
        {grep, "grep [OPTION. . .] PATTERNS [FILE. . .] grep", "PATTERN_FILE", "PATTERN_FILES", 693.2, 0, 17},
        {ls, "-A, --almost-all", "almost-all", "almost-every", 614, 2, 5},
        {ls, "ls - list directory contents", "directory", "folder", 746, 0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pdf + ": " + c.from + " made " + c.to);
        const std::optional<CheckedRewrite> rewritten =
            checked_word_rewrite(dir, c.pdf, 0, c.start, c.from, c.to, "minus.pdf");
        ASSERT_TRUE(rewritten);
        const geom::Rect box = rewritten->before.bbox;
        const double height = testing::page_height(testing::open_bytes(read_file(c.pdf)), 0);
        const std::vector<TracedGlyph> before = traced_glyphs(c.pdf, 1), after = traced_glyphs(rewritten->edited, 1);
        const auto in_row = [&](const TracedGlyph& g) {
            return std::fabs(g.y - c.baseline) < 0.01 && g.x >= box.x0 - 0.5 && g.x <= box.x1;
        };
        std::vector<TracedGlyph> minuses;
        std::ranges::copy_if(before, std::back_inserter(minuses),
                             [&](const TracedGlyph& g) { return in_row(g) && g.text == "-" && g.glyph == "minus"; });
        ASSERT_GT(minuses.size(), c.minus) << "mutool reads too few minus glyphs in the row";
        const TracedGlyph& minus = minuses[c.minus];
        // The change starts at the first letter of its word after that minus.
        const auto change = std::ranges::find_if(before, [&](const TracedGlyph& g) {
            return in_row(g) && g.text == c.from.substr(0, 1) && g.x > minus.x;
        });
        ASSERT_NE(change, before.end());
        // Near its place: a word keeps its ends, but the letters inside grep's "grep" (its
        // "gr" a kern from "ep") take the word's scale still.
        constexpr double kNear = 0.1;
        std::size_t ahead = 0;
        for (const TracedGlyph& g : before) {
            if (!in_row(g) || g.x >= change->x - 0.01 || g.text == " ") continue;
            ++ahead;
            const bool kept = std::ranges::any_of(after, [&](const TracedGlyph& a) {
                return a.text == g.text && a.glyph == g.glyph && std::fabs(a.x - g.x) < kNear &&
                       std::fabs(a.y - g.y) < 0.01;
            });
            EXPECT_TRUE(kept) << "mutool no longer reads " << g.text << " drawn by " << g.glyph << " at " << g.x;
        }
        EXPECT_EQ(ahead, c.ahead) << "mutool reads other glyphs ahead of the change";
        // The minus' ink: from its origin to just before the glyph after it, above the baseline.
        const geom::Rect dash{minus.x - 1.5, minus.y, minus.x + 5.6, minus.y + 5};
        const double drawn = longest_ink_row(dir, c.pdf, 1, dash, height);
        EXPECT_GT(drawn, 4.0) << "pdftoppm draws the page's minus " << drawn << " pt long";
        EXPECT_NEAR(longest_ink_row(dir, rewritten->edited, 1, dash, height), drawn, 0.25);
    }
}

// find's table of the versions its options came in (p. 24, set by tbl for groff's PDF
// output): each row a cell of an option drawn with Times-Roman's minus glyph (code 0xAD,
// read as "-", where the font's lowest code for "-" is its hyphen) and a cell or two of
// version numbers. The option's cell changed ("-newerXY" made "-newerXZ"), in its own
// face or in the one a style asks for it (Times-Roman again, the page's own font), is
// written anew by the writer of table cells: mutool reads its first glyph as the minus
// where it was, the letter after it where it was (the minus 5.64 pt wide, the hyphen
// 3.33), every letter by the glyph it was drawn with, the version cells kept, and
// pdftoppm draws the minus as long as before.
TEST_F(ParagraphOutside, ATableCellWrittenAnewDrawsItsLettersWithThePagesOwnGlyphs) {
    const std::string find = dir.file("find.pdf");
    const testing::Run set = run("zcat /usr/share/man/man1/find.1.gz | groff -man -t -Tpdf > '" + find + "'");
    ASSERT_EQ(set.status, 0) << "groff could not set find's manual page: " << set.output;
    constexpr std::uint64_t kPage = 23;
    constexpr int kNumber = static_cast<int>(kPage) + 1;
    constexpr double kBaseline = 299.6;
    const std::string row = "-newerXY 4.3.3 BSD", changed = "-newerXZ 4.3.3 BSD";
    ParagraphStyle as_it_is, in_a_face;
    StyleRange face{0, 8};
    face.standard_face = StandardFace{StandardFamily::Times, false, false};
    in_a_face.ranges.push_back(face);
    const std::vector<TracedGlyph> before = traced_glyphs(find, kNumber);
    const auto on_row = [&](std::span<const TracedGlyph> glyphs) {
        std::vector<TracedGlyph> out;
        std::ranges::copy_if(glyphs, std::back_inserter(out),
                             [&](const TracedGlyph& g) { return std::fabs(g.y - kBaseline) < 0.01 && g.text != " "; });
        std::ranges::sort(out, {}, &TracedGlyph::x);
        return out;
    };
    const std::vector<TracedGlyph> was = on_row(before);
    ASSERT_GE(was.size(), 3U) << "mutool reads no row at " << kBaseline;
    ASSERT_EQ(was.front().glyph, "minus") << "the page draws the row's first glyph otherwise";
    const cos::Document original = testing::open_bytes(read_file(find));
    const double height = testing::page_height(original, kPage);
    const geom::Rect dash{was.front().x - 1.5, kBaseline, was.front().x + 5.6, kBaseline + 5};
    const double drawn = longest_ink_row(dir, find, kNumber, dash, height);
    ASSERT_GT(drawn, 4.0) << "pdftoppm draws the page's minus " << drawn << " pt long";
    for (const auto& [name, style] : {std::pair{"its own face", as_it_is}, std::pair{"a face asked", in_a_face}}) {
        SCOPED_TRACE(name);
        cos::Document doc = testing::open_bytes(read_file(find));
        const std::uint64_t index = paragraph_starting(doc, kPage, row);
        ASSERT_LT(index, paragraphs_of(doc, kPage).size()) << "no paragraph starts " << row;
        ASSERT_EQ(paragraphs_of(doc, kPage)[index].text, row);
        const auto checked = rewrite_paragraph_checked(doc, kPage, index, changed, style);
        ASSERT_TRUE(checked) << checked.error().message();
        EXPECT_FALSE(checked->covered) << covered_glyph_reason(*checked->covered);
        const std::string edited = testing::save_to(dir, doc, "find_cell.pdf");
        const testing::Run sound = run("qpdf --check '" + edited + "'");
        EXPECT_EQ(sound.status, 0) << sound.output;
        const std::vector<TracedGlyph> now = on_row(traced_glyphs(edited, kNumber));
        ASSERT_EQ(now.size(), was.size());
        // The option's letters after its minus are written anew (their kerns the writer's
        // own); the minus and the letter after it, and the version cells, stand where they
        // stood.
        constexpr double kVersions = 200;
        for (std::size_t i = 0; i < was.size(); ++i) {
            const bool the_change = was[i].text == "Y";
            EXPECT_EQ(now[i].text, the_change ? "Z" : was[i].text);
            if (!the_change) {
                EXPECT_EQ(now[i].glyph, was[i].glyph) << "mutool reads " << was[i].text << " otherwise";
            }
            if (i < 2 || was[i].x > kVersions) {
                EXPECT_NEAR(now[i].x, was[i].x, 0.05) << now[i].text << " moved";
            }
        }
        EXPECT_NEAR(longest_ink_row(dir, edited, kNumber, dash, height), drawn, 0.25);
    }
}

// The words of the text, parted at its spaces.
std::vector<std::string> words_of(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

// The contents of man-db's manual (p. 25), as groff sets them: the leader dots run
// together without spaces, ending a little before the page number set flush right, in
// the show of the title's last word or of the page number or in one of their own. Each
// entry reads as one paragraph, number, title, dots and page number; a rewrite of its
// title with a word shorter or longer passes the check of every other glyph, and
// pdftotext -bbox reads the number, the title's first word and the page number where
// they were, the dots ending where they ended and beginning a space or a dot more past
// the new title, every other word of the page where it was; qpdf finds the file sound.
TEST_F(ParagraphOutside, AContentsEntryLedByDotsWithoutSpacesKeepsItsDotsEndAndPageNumberWhenItsTitleChanges) {
    const std::string manual = ghostscript_manual(dir);
    ASSERT_FALSE(manual.empty());
    constexpr std::uint64_t kPage = 24;
    constexpr int kNumber = 25;
    struct Case {
        std::string_view start, from, to;
    };
    const Case cases[] = {
        {"1. Introduction", "Introduction", "Preface"},                // dots and page number in one show
        {"1.1.1 The concept", "concept", "idea"},                      // the page number a show of its own
        {"1.2 The manual page system", "system", "set of sections"},  // a title that grows
        {"3.5.2 Displaying non-ASCII", "terminal", "console"},
        {"2.2 Selecting a section type", "type", "kind"},  // "a" parted from "section" by letter spacing
    };
    const std::vector<Word> was = poppler_words(manual, kNumber);
    const double height = testing::page_height(testing::open_bytes(read_file(manual)), kPage);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + ": " + std::string(c.to));
        const std::optional<CheckedRewrite> rewritten =
            checked_word_rewrite(dir, manual, kPage, c.start, c.from, c.to, "contents.pdf");
        if (!rewritten) continue;
        const Paragraph& paragraph = rewritten->before;
        const std::string& text = rewritten->text;
        const std::vector<std::string> words = words_of(paragraph.text);
        ASSERT_GE(words.size(), 3u) << paragraph.text;
        const std::string& dots = words[words.size() - 2];
        const std::string& page_number = words.back();
        EXPECT_TRUE(dots.size() >= 4 && dots.find_first_not_of('.') == std::string::npos) << paragraph.text;
        EXPECT_TRUE(!page_number.empty() && page_number.find_first_not_of("0123456789") == std::string::npos)
            << paragraph.text;
        const std::vector<Word> got = poppler_words(rewritten->edited, kNumber);
        const double top = height - paragraph.bbox.y1;
        const auto row_of = [&](const std::vector<Word>& page) {
            std::vector<Word> row;
            std::ranges::copy_if(page, std::back_inserter(row), [&](const Word& w) { return std::fabs(w.box.y0 - top) < 1; });
            std::ranges::sort(row, {}, [](const Word& w) { return w.box.x0; });
            return row;
        };
        const std::vector<Word> old_row = row_of(was), new_row = row_of(got);
        std::vector<std::string> read, wanted = words_of(text);
        for (const Word& w : new_row) read.push_back(w.text);
        if (read.size() == wanted.size()) wanted[wanted.size() - 2] = read[read.size() - 2];  // as many dots as drawn
        ASSERT_EQ(read, wanted);
        const std::size_t n = new_row.size(), m = old_row.size();
        EXPECT_NEAR(new_row[0].box.x0, old_row[0].box.x0, 0.05) << "the number";
        EXPECT_NEAR(new_row[1].box.x0, old_row[1].box.x0, 0.05) << "the title's first word";
        EXPECT_NEAR(new_row[n - 1].box.x0, old_row[m - 1].box.x0, 0.05) << "the page number";
        EXPECT_NEAR(new_row[n - 2].box.x1, old_row[m - 2].box.x1, 0.05) << "the dots' end";
        for (std::size_t i = 0; i < words.size() && i < read.size() && words[i] == wanted[i]; ++i)
            EXPECT_NEAR(new_row[i].box.x0, old_row[i].box.x0, 0.05) << words[i] << ", a word before the change";
        const Word& old_dots = old_row[m - 2];
        const double pitch = (old_dots.box.x1 - old_dots.box.x0) / static_cast<double>(old_dots.text.size());
        const double white = new_row[n - 2].box.x0 - new_row[n - 3].box.x1;
        EXPECT_GT(white, 2.4) << "the dots begin a space past the title";
        EXPECT_LT(white, 2.5 + pitch + 0.1) << "the dots begin no more than a space and a dot past the title";
        for (const Word& w : was) {
            if (std::fabs(w.box.y0 - top) < 1) continue;
            EXPECT_TRUE(std::ranges::any_of(got, [&](const Word& g) {
                return g.text == w.text && std::fabs(g.box.x0 - w.box.x0) < 0.05 && std::fabs(g.box.y1 - w.box.y1) < 0.05;
            })) << "pdftotext no longer reads " << w.text << " at " << w.box.x0 << ", " << w.box.y1;
        }
    }
}


// The words pdftotext reads on a heading's row, left to right: those whose tops lie within
// 2 pt of `top` (from the page's top) from the heading's left edge on, short of `edge`.
std::vector<Word> heading_row(const std::vector<Word>& page, double top, double left,
                              double edge = std::numeric_limits<double>::infinity()) {
    std::vector<Word> row;
    std::ranges::copy_if(page, std::back_inserter(row), [&](const Word& w) {
        return std::fabs(w.box.y0 - top) < 2 && w.box.x0 >= left - 0.5 && w.box.x0 < edge;
    });
    std::ranges::sort(row, {}, [](const Word& w) { return w.box.x0; });
    return row;
}

// Rewrites the paragraph of the page that starts `start`, its `from` replaced by `to`, and
// expects the rewrite refused with a reason holding `refusal`.
void expect_word_rewrite_refused(const std::string& file, std::uint64_t page, std::string_view start,
                                 std::string_view from, std::string_view to, std::string_view refusal) {
    cos::Document doc = testing::open_bytes(read_file(file));
    const std::uint64_t index = paragraph_starting(doc, page, start);
    std::string text = paragraphs_of(doc, page).at(index).text;
    text.replace(text.find(from), from.size(), to);
    const auto refused = rewrite_paragraph_checked(doc, page, index, text, {});
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().message().find(refusal), std::string::npos) << refused.error().message();
}

// TeX's headings set their number a quad or more apart from the title, and its list
// labels ("1.") an en space: each rewritten with a word of its title changed keeps the
// white after the number (pdftotext -bbox reads the number and the title's first word
// where they were, the new word, and every other word of the page where it was), passes
// the check of every other glyph, and qpdf finds the file sound.
TEST_F(ParagraphOutside, AHeadingsTitleRewrittenStartsAsFarAfterItsNumberAsItDid) {
    const std::string tex = "/usr/share/doc/texlive-doc/latex/";
    struct Case {
        std::string file;
        std::uint64_t page;
        std::string_view start, from, to;
    };
    const Case cases[] = {
        {tex + "graphics/rotating.pdf", 1, "2.3 Other environments and commands", "commands", "macros"},
        {tex + "unicode-math/unicode-math.pdf", 3, "3.1 New commands", "commands", "macros"},
        {kEtexMan, 2, "3.2 Optimization", "Optimization", "Optimisation"},
        {tex + "booktabs/booktabs.pdf", 2, "1. Never, ever use vertical rules.", "rules", "lines"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + std::string(c.start));
        const int number = static_cast<int>(c.page) + 1;
        const std::optional<CheckedRewrite> rewritten =
            checked_word_rewrite(dir, c.file, c.page, c.start, c.from, c.to, "heading.pdf");
        if (!rewritten) continue;
        const Paragraph& paragraph = rewritten->before;
        EXPECT_EQ(paragraph.text, c.start);
        const std::vector<Word> was = poppler_words(c.file, number), got = poppler_words(rewritten->edited, number);
        const double top = testing::page_height(testing::open_bytes(read_file(c.file)), c.page) - paragraph.bbox.y1;
        const auto row_of = [&](const std::vector<Word>& page) { return heading_row(page, top, paragraph.bbox.x0); };
        const std::vector<Word> old_row = row_of(was), new_row = row_of(got);
        std::vector<std::string> read;
        for (const Word& w : new_row) read.push_back(w.text);
        ASSERT_EQ(read, words_of(rewritten->text));
        EXPECT_NEAR(new_row[0].box.x0, old_row[0].box.x0, 0.05) << "the number";
        EXPECT_NEAR(new_row[1].box.x0, old_row[1].box.x0, 0.05) << "the title's first word";
        for (const Word& w : was) {
            if (std::ranges::any_of(old_row, [&](const Word& o) { return o.box.x0 == w.box.x0 && o.box.y0 == w.box.y0; }))
                continue;
            EXPECT_TRUE(std::ranges::any_of(got, [&](const Word& g) {
                return g.text == w.text && std::fabs(g.box.x0 - w.box.x0) < 0.05 && std::fabs(g.box.y1 - w.box.y1) < 0.05;
            })) << "pdftotext no longer reads " << w.text << " at " << w.box.x0 << ", " << w.box.y1;
        }
    }
}

// A numbered heading of one row with a word of its title changed keeps the white the
// page set between the title's words, TeX's space of the heading's face, beside the
// wider white after its number (the writer once put its own space there, half as wide
// again in TeX's bold faces, which have no space glyph: 8.07 pt for 5.38): rotating p. 5,
// booktabs p. 3, xcolor p. 5 (commas in the title), grfguide p. 8 (a number of three
// parts), amsldoc p. 8 and clsguide p. 5 (a question). pdftotext -bbox reads the number
// and the title's first word where they were and each gap of the title as before
// (0.05 pt).
TEST_F(ParagraphOutside, ANumberedHeadingKeepsTheWhiteBetweenTheWordsOfItsTitle) {
    const std::string tex = "/usr/share/doc/texlive-doc/latex/";
    struct Case {
        std::string file;
        std::uint64_t page;
        std::string_view start, from, to;
    };
    const Case cases[] = {
        {tex + "graphics/rotating.pdf", 4, "5 Sideways figures and tables", "tables", "tabulars"},
        {tex + "booktabs/booktabs.pdf", 2, "2 The layout of formal tables", "formal", "proper"},
        {tex + "xcolor/xcolor.pdf", 4, "1.2 Color tints, shades, tones", "complements", "mixtures"},
        {tex + "graphics/grfguide.pdf", 7, "4.3.1 Scaling by scale factor", "factor", "ratio"},
        {tex + "amsmath/amsldoc.pdf", 7, "3.3 Split equations without alignment", "alignment", "aligning"},
        {tex + "base/clsguide.pdf", 4, "2.3 Is it a class or a package?", "class", "document class"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + std::string(c.start));
        ASSERT_TRUE(std::filesystem::exists(c.file)) << "texlive documentation missing";
        const int number = static_cast<int>(c.page) + 1;
        const std::optional<CheckedRewrite> rewritten =
            checked_word_rewrite(dir, c.file, c.page, c.start, c.from, c.to, "heading.pdf");
        ASSERT_TRUE(rewritten);
        const Paragraph& paragraph = rewritten->before;
        const double top = testing::page_height(testing::open_bytes(read_file(c.file)), c.page) - paragraph.bbox.y1;
        const std::vector<Word> old_row = heading_row(poppler_words(c.file, number), top, paragraph.bbox.x0),
                                new_row = heading_row(poppler_words(rewritten->edited, number), top, paragraph.bbox.x0);
        std::vector<std::string> read;
        for (const Word& w : new_row) read.push_back(w.text);
        ASSERT_EQ(read, words_of(rewritten->text));
        ASSERT_GE(old_row.size(), 3u);
        EXPECT_NEAR(new_row[0].box.x0, old_row[0].box.x0, 0.05) << "the number";
        EXPECT_NEAR(new_row[1].box.x0, old_row[1].box.x0, 0.05) << "the title's first word";
        // The title's gaps between words the rewrite kept, each TeX's interword space of the
        // face (after a comma too), as the page set its first.
        std::vector<std::string> kept;
        for (const Word& w : old_row) kept.push_back(w.text);
        const double page_gap = old_row[2].box.x0 - old_row[1].box.x1;
        for (std::size_t k = 2; k < new_row.size(); ++k) {
            if (std::ranges::find(kept, new_row[k].text) == kept.end() ||
                std::ranges::find(kept, new_row[k - 1].text) == kept.end())
                continue;
            EXPECT_NEAR(new_row[k].box.x0 - new_row[k - 1].box.x1, page_gap, 0.05)
                << "the gap between " << new_row[k - 1].text << " and " << new_row[k].text;
        }
    }
}

// A row set again in a face that has no space of its own (LuaTeX's Libertinus, whose
// subsets draw no space) takes the white the page gave its spaces, not a guessed third of
// the size (0.87 pt more a space here): hvfloat p. 12's caption beside its picture, whose
// rows run past the page's right edge, and a paragraph of the page's serif text, each
// with one word of its last row changed. pdftotext -bbox reads every word of that row
// where it was, within 0.4 pt (the page's kerns between letters are not kept; those after
// the change moved along by what the changed word grew), the
// caption's "maximal" whole at the page's edge (not "maxim", the rest pushed off the
// page); qpdf finds the file sound.
TEST_F(ParagraphOutside, ARowInAFaceWithoutASpaceKeepsThePagesSpacesWhenAWordChanges) {
    const std::string hvfloat = "/usr/share/doc/texlive-doc/latex/hvfloat/hvfloat.pdf";
    ASSERT_TRUE(std::filesystem::exists(hvfloat)) << "texlive documentation missing";
    struct Case {
        std::string_view start, from, to;
        std::string_view word;  // the word changed, as pdftotext reads it before
    };
    const Case cases[] = {
        {"Figure 6: Caption right beside", "macro", "macra", "macro"},
        {"With capWidth=w the caption", "a lot of", "a lut of", "lot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.to));
        cos::Document doc = testing::open_bytes(read_file(hvfloat));
        ASSERT_TRUE(rewrite_words(doc, 11, c.start, c.from, c.to));
        const std::string edited = testing::save_to(dir, doc, "spaces.pdf");
        const testing::Run check = run("qpdf --check '" + edited + "'");
        EXPECT_EQ(check.status, 0) << check.output;
        const std::vector<Word> was = poppler_words(hvfloat, 12), got = poppler_words(edited, 12);
        const auto word = std::ranges::find(was, c.word, &Word::text);
        ASSERT_NE(word, was.end());
        const auto row_of = [&](const std::vector<Word>& page) {
            std::vector<Word> row;
            std::ranges::copy_if(page, std::back_inserter(row),
                                 [&](const Word& w) { return std::fabs(w.box.y0 - word->box.y0) < 1; });
            return row;
        };
        const std::vector<Word> old_row = row_of(was), new_row = row_of(got);
        ASSERT_EQ(new_row.size(), old_row.size());
        // The words after the changed one move along by what it grew or shrank.
        double moved = 0;
        for (std::size_t i = 0; i < old_row.size(); ++i) {
            EXPECT_TRUE(old_row[i].text == c.word || new_row[i].text == old_row[i].text) << new_row[i].text;
            EXPECT_NEAR(new_row[i].box.x0, old_row[i].box.x0 + moved, 0.4) << old_row[i].text;
            if (old_row[i].text == c.word)
                moved = (new_row[i].box.x1 - new_row[i].box.x0) - (old_row[i].box.x1 - old_row[i].box.x0);
        }
    }
}

// A numbered heading of one row made longer by one word runs on along its row as far as
// its column's right edge: man-db's manual (groff's, made a PDF by Ghostscript) p. 15
// "5.1. GROFF", its number in 10-point Times-Bold and its title a 9-point piece of its
// own, and multicol's "2.1 Balancing columns" (p. 3), in the middle of three columns
// whose text ends at 376.86, a title whose new "!" the page's subset lacks. Rewritten,
// each passes the check of every other glyph and covers nothing, and qpdf finds the file
// sound; pdftotext -bbox reads the heading's words on its row, the number and the title's
// first word where they were (the white the page set after the number kept), the title at
// the top it had (its piece's own size), its end inside the column, and every other word
// of the page where it was. A title that would run past the column's edge is refused with
// that reason.
TEST_F(ParagraphOutside, AOneRowHeadingMadeLongerRunsOnToItsColumnsEdgeOrIsRefused) {
    const std::string manual = ghostscript_manual(dir);
    ASSERT_FALSE(manual.empty());
    const std::string multicol = "/usr/share/doc/texlive-doc/latex/tools/multicol.pdf";
    constexpr std::string_view kLongTitle =
        "GROFF-TROFF-NROFF-EQN-TBL-PIC-REFER-GRAP-SOELIM-GRODVI-GROTTY-GROPS-GROLJ4-GROHTML";
    struct Case {
        const std::string& file;
        std::uint64_t page;
        std::string_view start, from, to;
        double edge;  // the column's right edge
        const char* refusal;
    };
    const Case cases[] = {
        {manual, 14, "5.1. GROFF", "GROFF", "GROFF-BASED", 504.01, nullptr},
        {manual, 14, "5.1. GROFF", "GROFF", "GROFFS", 504.01, nullptr},
        {multicol, 2, "2.1 Balancing columns", "columns", "columns!", 376.86, nullptr},
        {multicol, 2, "2.1 Balancing columns", "Balancing", "Rebalancing", 376.86,
         "the heading would run past the right edge of its column at 376.9"},
        {manual, 14, "5.1. GROFF", "GROFF", kLongTitle, 504.01,
         "the heading would run past the right edge of its column at 504.0"},
        // Set above two columns, under a line the text width wide: it runs on to where the
        // right column's lines end, not the left one's (296.16).
        {multicol, 6, "4 The Implementation", "Implementation", "Implementation of the multicols environment", 538.26,
         nullptr},
        {multicol, 6, "4 The Implementation", "Implementation",
         "Implementation of the multicols environment, with its balancing", 538.26,
         "the heading would run past the right edge of its column at 538.2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + std::string(c.to));
        const int number = static_cast<int>(c.page) + 1;
        if (c.refusal) {
            expect_word_rewrite_refused(c.file, c.page, c.start, c.from, c.to, c.refusal);
            continue;
        }
        const std::optional<CheckedRewrite> rewritten =
            checked_word_rewrite(dir, c.file, c.page, c.start, c.from, c.to, "heading.pdf");
        if (!rewritten) continue;
        const Paragraph& paragraph = rewritten->before;
        ASSERT_EQ(paragraph.text, c.start);
        ASSERT_EQ(paragraph.rows.size(), 1u);
        const std::vector<Word> was = poppler_words(c.file, number), got = poppler_words(rewritten->edited, number);
        const double top = testing::page_height(testing::open_bytes(read_file(c.file)), c.page) - paragraph.bbox.y1;
        const auto row_of = [&](const std::vector<Word>& page) {
            return heading_row(page, top, paragraph.bbox.x0, c.edge);
        };
        const std::vector<Word> old_row = row_of(was), new_row = row_of(got);
        std::vector<std::string> read;
        for (const Word& w : new_row) read.push_back(w.text);
        ASSERT_EQ(read, words_of(rewritten->text));
        EXPECT_NEAR(new_row[0].box.x0, old_row[0].box.x0, 0.05) << "the number";
        EXPECT_NEAR(new_row[1].box.x0, old_row[1].box.x0, 0.05) << "the title's first word";
        EXPECT_NEAR(new_row[1].box.y0, old_row[1].box.y0, 0.05) << "the title's top";
        EXPECT_NEAR(new_row.back().box.y0, old_row.back().box.y0, 0.05) << "the title's top";
        EXPECT_LE(new_row.back().box.x1, c.edge) << "past the column's edge";
        for (const Word& w : was) {
            const auto same = [&](const Word& o) { return o.box.x0 == w.box.x0 && o.box.y0 == w.box.y0; };
            if (std::ranges::any_of(old_row, same)) continue;
            EXPECT_TRUE(std::ranges::any_of(got, [&](const Word& g) {
                return g.text == w.text && std::fabs(g.box.x0 - w.box.x0) < 0.05 &&
                       std::fabs(g.box.y1 - w.box.y1) < 0.05;
            })) << "pdftotext no longer reads " << w.text << " at " << w.box.x0 << ", " << w.box.y1;
        }
    }
}

// A running head set flush right (memman's chapter heads on verso pages, p. 42, with the
// page number far left on their line, and its section head on p. 101, alone on its line;
// dvipdfmx's manual p. 12 "CHAPTER 2. AUXILIARY FILES") made longer grows leftwards: its
// right end stays at the edge the page's lines share. Rewritten, each passes the check of
// every other glyph and covers nothing, and qpdf finds the file sound; pdftotext -bbox
// reads the head's new words on its row, its last word ending where the old one did
// (within 0.1 pt), and every other word of the page where it was; a head that opens with
// a section number keeps the white TeX set after it. A head that would run into the page
// number on its line, or past the left edge of its text, is refused with that reason.
TEST_F(ParagraphOutside, ARunningHeadSetFlushRightGrowsLeftwardsOrIsRefused) {
    const std::string memman = "/usr/share/doc/texlive-doc/latex/memoir/memman.pdf";
    const std::string dvipdfmx = "/usr/share/doc/texlive-doc/dvipdfmx/dvipdfmx.pdf";
    struct Case {
        const std::string& file;
        std::uint64_t page;
        std::string_view start, from, to;
        double left;  // where other text on the head's line, if any, ends
        const char* refusal;
        bool number = false;  // the head opens with a section number set apart from its title
    };
    const std::string long_title = [] {
        std::string title = "4.1. Styling the titling";
        for (int i = 0; i < 8; ++i) title += " and styling the titling";
        return title;
    }();
    const Case cases[] = {
        {memman, 41, "CHAPTER 1. STARTING OFF", "OFF", "OFF AGAIN", 132, nullptr},
        {memman, 100, "4.1. Styling the titling", "titling", "titles here", 0, nullptr, true},
        {memman, 100, "4.1. Styling the titling", "titling", "titlinx", 0, nullptr, true},
        {dvipdfmx, 11, "CHAPTER 2. AUXILIARY FILES", "FILES", "FILES AND FILES", 0, nullptr},
        {memman, 41, "CHAPTER 1. STARTING OFF", "OFF", "OFF STARTING OFF STARTING OFF STARTING OFF STARTING OFF", 132,
         "the row set flush right would run into \u201c4\u201d"},
        {memman, 100, "4.1. Styling the titling", "4.1. Styling the titling", long_title, 0,
         "the row set flush right would run past the left edge of its text at 89.9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + std::string(c.to));
        const int number = static_cast<int>(c.page) + 1;
        if (c.refusal) {
            expect_word_rewrite_refused(c.file, c.page, c.start, c.from, c.to, c.refusal);
            continue;
        }
        const std::optional<CheckedRewrite> rewritten =
            checked_word_rewrite(dir, c.file, c.page, c.start, c.from, c.to, "head.pdf");
        if (!rewritten) continue;
        const Paragraph& paragraph = rewritten->before;
        ASSERT_EQ(paragraph.text, c.start);
        ASSERT_EQ(paragraph.rows.size(), 1u);
        const std::vector<Word> was = poppler_words(c.file, number), got = poppler_words(rewritten->edited, number);
        const double top = testing::page_height(testing::open_bytes(read_file(c.file)), c.page) - paragraph.bbox.y1;
        const std::vector<Word> old_row = heading_row(was, top, c.left), new_row = heading_row(got, top, c.left);
        std::vector<std::string> read;
        for (const Word& w : new_row) read.push_back(w.text);
        ASSERT_EQ(read, words_of(rewritten->text));
        EXPECT_NEAR(new_row.back().box.x1, old_row.back().box.x1, 0.1) << "the head's right end";
        EXPECT_NEAR(new_row.front().box.y0, old_row.front().box.y0, 0.05) << "the head's top";
        if (rewritten->text.size() > paragraph.text.size()) {
            EXPECT_LT(new_row.front().box.x0, old_row.front().box.x0) << "grown leftwards";
        }
        if (c.number && new_row.size() > 1 && old_row.size() > 1) {
            EXPECT_NEAR(new_row[1].box.x0 - new_row[0].box.x1, old_row[1].box.x0 - old_row[0].box.x1, 0.05)
                << "the white after the number";
        }
        for (const Word& w : was) {
            const auto same = [&](const Word& o) { return o.box.x0 == w.box.x0 && o.box.y0 == w.box.y0; };
            if (std::ranges::any_of(old_row, same)) continue;
            EXPECT_TRUE(std::ranges::any_of(got, [&](const Word& g) {
                return g.text == w.text && std::fabs(g.box.x0 - w.box.x0) < 0.05 &&
                       std::fabs(g.box.y1 - w.box.y1) < 0.05;
            })) << "pdftotext no longer reads " << w.text << " at " << w.box.x0 << ", " << w.box.y1;
        }
    }
}

// A paragraph the page paints a box under part of: hvfloat p. 30's "[...]" on a grey box
// in its second row, painted after the row's first words. Rewritten with a word of that
// row changed, its words stand in front of the box, as before: pdftoppm draws the
// brackets and dots over the grey (written where the paragraph begins, the box covered
// them), pdftotext reads the new word, and every other word of the page stays in place.
TEST_F(ParagraphOutside, AWordOnABoxPaintedUnderItsRowStaysInFrontOfTheBoxWhenTheParagraphIsRewritten) {
    const std::string hvfloat = "/usr/share/doc/texlive-doc/latex/hvfloat/hvfloat.pdf";
    constexpr int kPage = 30;
    const std::optional<CheckedRewrite> rewritten =
        checked_word_rewrite(dir, hvfloat, kPage - 1, "Figure 34 on the next page", "{tiger}", "{tigers}", "box.pdf");
    ASSERT_TRUE(rewritten);
    const std::vector<Word> was = poppler_words(hvfloat, kPage), got = poppler_words(rewritten->edited, kPage);
    const auto on_the_box = [](const std::vector<Word>& words) {
        const auto found = std::ranges::find_if(words, [](const Word& w) { return w.text == "[...]"; });
        return found == words.end() ? std::optional<Word>() : *found;
    };
    const std::optional<Word> old_word = on_the_box(was), new_word = on_the_box(got);
    ASSERT_TRUE(old_word && new_word) << "pdftotext reads no \"[...]\" in the paragraph's second row";
    const auto ink = [&](const std::string& pdf, const Word& w) {
        return testing::inked_pixels_in(testing::render(dir, pdf, kPage),
                                        testing::PixelBox{w.box.x0 / 2, w.box.y0 / 2, w.box.x1 / 2, w.box.y1 / 2});
    };
    const int before = ink(hvfloat, *old_word);
    ASSERT_GT(before, 0) << "pdftoppm draws the brackets on the page";
    EXPECT_GE(ink(rewritten->edited, *new_word), before / 2) << "the grey box covers the rewritten \"[...]\"";
    EXPECT_TRUE(std::ranges::any_of(got, [](const Word& w) { return w.text == "tigers"; }));
    for (const Word& w : was) {
        if (w.box.y0 > 440 && w.box.y0 < 475) continue;  // the paragraph's two rows
        EXPECT_TRUE(std::ranges::any_of(got, [&](const Word& g) {
            return g.text == w.text && std::fabs(g.box.x0 - w.box.x0) < 0.05 && std::fabs(g.box.y1 - w.box.y1) < 0.05;
        })) << "pdftotext no longer reads " << w.text << " at " << w.box.x0 << ", " << w.box.y1;
    }
}

// Dark pixels (black letters, not a grey or coloured box) in a pdftotext box of a page
// rendered by pdftoppm at 36 dpi.
int black_pixels_in(const testing::Grey& g, const Word& w) {
    int count = 0;
    for (int y = std::max(0, int(w.box.y0 / 2)); y < std::min(g.height, int(w.box.y1 / 2) + 1); ++y)
        for (int x = std::max(0, int(w.box.x0 / 2)); x < std::min(g.width, int(w.box.x1 / 2) + 1); ++x)
            if (static_cast<unsigned char>(g.pixels[static_cast<std::size_t>(y) * g.width + x]) < 128) ++count;
    return count;
}

// A paragraph of one face the page paints a box under a later word of, between the shows
// of its two rows: a grey box, a yellow one with rounded corners (drawn by curves), a
// filled and stroked frame, a grey box drawn by a form (its box and a matrix of its own
// placing it; taken for the unit square of the current matrix, it lay clear of the
// word), each under "word" in the second row. With another word
// changed, the paragraph is written in front of the box, as its words stood: pdftoppm
// draws "word" as dark as on the page (written where the paragraph began, the box was
// painted over it), pdftotext reads the whole new text, and qpdf finds the file sound.
TEST_F(ParagraphOutside, AWordOfAParagraphOfOneFaceOnABoxPaintedUnderItIsDrawnInFrontOfTheBox) {
    const std::string first = "BT /F1 12 Tf 72 700 Td (The first row of the paragraph runs on) Tj ET\n";
    const std::string second = "BT /F1 12 Tf 72 686 Td (and the second has a word on a box.) Tj ET\n";
    struct Case {
        const char* name;
        std::string content;
        const char* from;
        const char* to;
        std::string form = {};  // the dictionary entries of a form /Fm0 drawing a grey box
    };
    const std::string form_do = "q 1 0 0 1 182 683 cm /Fm0 Do Q\n";
    const Case cases[] = {
        {"grey box", first + "0.75 g 182 683 43 13 re f 0 g\n" + second, "has", "had"},
        {"box drawn by a form", first + form_do + second, "has", "had", "/BBox [0 0 43 13]"},
        {"box drawn by a form of its own matrix", first + form_do + second, "second", "secund",
         "/BBox [0 0 21.5 6.5] /Matrix [2 0 0 2 0 0]"},
        {"rounded box",
         first + "1 1 0 rg 184 683 m 223 683 l 224.1 683 225 683.9 225 685 c 225 694 l 225 695.1 224.1 696 223 696 c "
                 "184 696 l 182.9 696 182 695.1 182 694 c 182 685 l 182 683.9 182.9 683 184 683 c h f 0 g\n" + second,
         "second", "secund"},
        {"framed box", first + "0.8 0.9 1 rg 0.5 0.5 1 RG 2 w 182 683 43 13 re B 0 g 0 G 1 w\n" + second, "runs", "went"},
    };
    const auto on_box = [](const std::vector<Word>& words) {
        return std::ranges::find_if(words, [](const Word& w) { return w.text == "word"; });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<testing::Body> bodies = testing::text_page({c.content});
        if (!c.form.empty()) {
            const std::string scale = c.form.find("Matrix") == std::string::npos ? "" : "0.5 0 0 0.5 0 0 cm ";
            bodies[2].dict.replace(bodies[2].dict.find("/Font <<"), 0, "/XObject << /Fm0 7 0 R >> ");
            bodies.push_back({"<< /Type /XObject /Subtype /Form " + c.form + " >>", scale + "0.75 g 0 0 43 13 re f"});
        }
        cos::Document doc = testing::open_pdf(bodies);
        const std::string original = testing::save_to(dir, doc, "box.pdf");
        const std::vector<Paragraph> paragraphs = paragraphs_of(doc, 0);
        ASSERT_EQ(paragraphs.size(), 1u);
        std::string text = paragraphs[0].text;
        ASSERT_NE(text.find(c.from), std::string::npos) << text;
        text.replace(text.find(c.from), std::strlen(c.from), c.to);
        const auto note = rewrite_paragraph(doc, 0, 0, text, {});
        ASSERT_TRUE(note) << note.error().message();
        const std::string edited = testing::save_to(dir, doc, "boxed.pdf");
        const testing::Run sound = run("qpdf --check '" + edited + "'");
        EXPECT_EQ(sound.status, 0) << sound.output;
        const std::vector<Word> was = poppler_words(original, 1), got = poppler_words(edited, 1);
        std::string read;
        for (const Word& w : got) read += (read.empty() ? "" : " ") + w.text;
        EXPECT_EQ(read, text);
        ASSERT_NE(on_box(was), was.end());
        ASSERT_NE(on_box(got), got.end()) << "pdftotext reads no \"word\"";
        const int before = black_pixels_in(testing::render(dir, original, 1), *on_box(was));
        ASSERT_GT(before, 4) << "pdftoppm draws \"word\" on the box";
        EXPECT_GE(black_pixels_in(testing::render(dir, edited, 1), *on_box(got)), before * 3 / 4)
            << "the box covers \"word\" (" << before << " dark pixels on the page)";
    }
}

// A row of one face the page paints boxes under, one before each of its words: colortbl
// p. 7's rainbow row "Richard of York gave battle in vain", each cell's grey ground
// painted after the word before it. Rewritten with a word changed, the row stands in
// front of the grounds, as it did: pdftoppm draws every word of it dark over its cell
// (written where the row began, the later cells' grounds covered all but its first word),
// pdftotext reads the new word, and every other word of the page stays in place.
TEST_F(ParagraphOutside, ARowOfOneFaceOnBoxesPaintedBetweenItsWordsStaysInFrontOfThemWhenAWordChanges) {
    const std::string colortbl = "/usr/share/doc/texlive-doc/latex/colortbl/colortbl.pdf";
    constexpr int kPage = 7;
    const std::pair<const char*, const char*> changes[] = {{"York", "Kent"}, {"vain", "vein"}, {"gave", "gives"}};
    const std::vector<Word> was = poppler_words(colortbl, kPage);
    const testing::Grey page = testing::render(dir, colortbl, kPage);
    const auto on_the_row = [](const Word& w) { return w.box.y0 > 180 && w.box.y1 < 195; };
    // Pixels darker than the cells' light grounds.
    const auto ink = [](const testing::Grey& g, const Word& w) {
        return testing::inked_pixels_in(g, testing::PixelBox{w.box.x0 / 2, w.box.y0 / 2, w.box.x1 / 2, w.box.y1 / 2});
    };
    for (const auto& [from, to] : changes) {
        SCOPED_TRACE(from);
        const std::optional<CheckedRewrite> rewritten =
            checked_word_rewrite(dir, colortbl, kPage - 1, "Richard of York", from, to, "rainbow.pdf");
        ASSERT_TRUE(rewritten);
        const std::vector<Word> got = poppler_words(rewritten->edited, kPage);
        const testing::Grey edited = testing::render(dir, rewritten->edited, kPage);
        std::vector<Word> row_was, row_got;
        std::ranges::copy_if(was, std::back_inserter(row_was), on_the_row);
        std::ranges::copy_if(got, std::back_inserter(row_got), on_the_row);
        ASSERT_EQ(row_got.size(), row_was.size());
        for (std::size_t i = 0; i < row_was.size(); ++i) {
            EXPECT_EQ(row_got[i].text, row_was[i].text == from ? std::string(to) : row_was[i].text);
            const int before = ink(page, row_was[i]);
            ASSERT_GT(before, 0) << "pdftoppm draws " << row_was[i].text << " on the page";
            EXPECT_GE(ink(edited, row_got[i]), before / 2)
                << "its cell's ground covers the rewritten " << row_got[i].text;
        }
        for (const Word& w : was) {
            if (on_the_row(w)) continue;
            EXPECT_TRUE(std::ranges::any_of(got, [&](const Word& g) {
                return g.text == w.text && std::fabs(g.box.x0 - w.box.x0) < 0.05 && std::fabs(g.box.y1 - w.box.y1) < 0.05;
            })) << "pdftotext no longer reads " << w.text << " at " << w.box.x0 << ", " << w.box.y1;
        }
    }
}

// Where mutool's trace of a page draws things, as places in its drawing order: the first
// glyph on the baseline at `baseline`, and the first path the page fills or strokes.
struct TracedOrder {
    std::optional<std::size_t> glyph, path;
};

TracedOrder traced_order(const std::string& pdf, int page, double baseline) {
    const std::string trace = run("mutool trace '" + pdf + "' " + std::to_string(page)).output;
    TracedOrder order;
    std::size_t place = 0;
    for (std::size_t at = trace.find('<'); at != std::string::npos; at = trace.find('<', at + 1), ++place) {
        const std::string_view element = std::string_view(trace).substr(at, trace.find('>', at) - at);
        if (!order.path && (element.starts_with("<fill_path") || element.starts_with("<stroke_path"))) order.path = place;
        const std::size_t y = element.find(" y=\"");
        if (!order.glyph && element.starts_with("<g ") && y != std::string_view::npos &&
            std::fabs(std::stod(std::string(element.substr(y + 4))) - baseline) < 0.01)
            order.glyph = place;
    }
    return order;
}

// Pixels pdftoppm draws red (a red line over black letters, not the letters over it) in a
// box of the page (user space), rendered at four pixels a point.
int red_pixels(const TempDir& dir, const std::string& pdf, int page, const geom::Rect& box, double height) {
    constexpr int kPerPoint = 4;
    const std::string out = dir.file("red");
    const auto at = [](double v) { return std::to_string(static_cast<int>(std::floor(v * kPerPoint))); };
    run("pdftoppm -r 288 -singlefile -f " + std::to_string(page) + " -l " + std::to_string(page) + " -x " + at(box.x0) +
        " -y " + at(height - box.y1) + " -W " + at(box.x1 - box.x0) + " -H " + at(box.y1 - box.y0) + " '" + pdf +
        "' '" + out + "'");
    const std::string data = read_file(out + ".ppm");
    std::filesystem::remove(out + ".ppm");
    std::istringstream in(data);
    std::string magic;
    int width = 0, rows = 0, maxval = 0;
    in >> magic >> width >> rows >> maxval;
    in.get();
    const std::string pixels = data.substr(static_cast<std::size_t>(in.tellg()));
    int count = 0;
    for (std::size_t i = 0; i + 2 < pixels.size(); i += 3)
        if (static_cast<unsigned char>(pixels[i]) > 192 && static_cast<unsigned char>(pixels[i + 1]) < 64 &&
            static_cast<unsigned char>(pixels[i + 2]) < 64)
            ++count;
    return count;
}

// A paragraph of two faces (a word of its first row in bold) that the page paints
// something on between the shows of its two rows. A frame stroked around both rows, and a
// red line struck through the first row after it is drawn, cover no glyph of the
// paragraph drawn after them: with a word of its first row changed, it is written where it
// began, so mutool's trace draws the first row before the path as on the page, and
// pdftoppm still draws the red line over the first row's letters (in front of the page,
// the letters covered it). A grey box painted under a word of the second row, or a white
// line stroked through the feet of its letters, still takes the paragraph in front of it:
// mutool draws the second row after it, and pdftoppm draws the word as dark as on the
// page. pdftotext reads the new text; qpdf finds the file sound.
TEST_F(ParagraphOutside, AParagraphOfSeveralFacesStaysWhereItBeganUnlessABoxIsPaintedUnderALaterWord) {
    const std::string first = "BT /F1 12 Tf 72 700 Td (The first row of the ) Tj /F2 12 Tf (bold) Tj /F1 12 Tf "
                              "( paragraph runs on) Tj ET\n";
    const std::string second = "BT /F1 12 Tf 72 686 Td (and the second has a word on a box.) Tj ET\n";
    constexpr double kFirst = 700, kSecond = 686;
    struct Case {
        const char* name;
        std::string between;
        const char* from;
        const char* to;
        bool in_front;
    };
    const Case cases[] = {
        {"frame", "0 0 1 RG 0.8 w 68 681 262 33 re S 0 G 1 w\n", "runs", "went", false},
        {"red line", "1 0 0 rg 72 702.6 230 1.6 re f 0 g\n", "first", "front", false},
        {"box under a later word", "0.75 g 182 683 43 13 re f 0 g\n", "row", "line", true},
        {"white line under a later word", "1 G 0.6 w 72 686.4 m 300 686.4 l S 0 G 1 w\n", "row", "line", true},
    };
    const geom::Rect struck{72, 701.6, 302, 705.2};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cos::Document doc = testing::open_pdf(testing::text_page({first + c.between + second}));
        const std::string original = testing::save_to(dir, doc, "painted.pdf");
        const std::vector<Paragraph> paragraphs = paragraphs_of(doc, 0);
        ASSERT_EQ(paragraphs.size(), 1u);
        ASSERT_EQ(paragraphs[0].rows.size(), 2u);
        std::string text = paragraphs[0].text;
        ASSERT_NE(text.find(c.from), std::string::npos) << text;
        text.replace(text.find(c.from), std::strlen(c.from), c.to);
        const auto note = rewrite_paragraph(doc, 0, 0, text, {});
        ASSERT_TRUE(note) << note.error().message();
        const std::string edited = testing::save_to(dir, doc, "repainted.pdf");
        const testing::Run sound = run("qpdf --check '" + edited + "'");
        EXPECT_EQ(sound.status, 0) << sound.output;
        std::string read;
        for (const Word& w : poppler_words(edited, 1)) read += (read.empty() ? "" : " ") + w.text;
        EXPECT_EQ(read, text);

        const TracedOrder was = traced_order(original, 1, kFirst), later = traced_order(original, 1, kSecond);
        ASSERT_TRUE(was.glyph && was.path && later.glyph);
        ASSERT_LT(*was.glyph, *was.path);
        ASSERT_LT(*was.path, *later.glyph);
        if (c.in_front) {
            const TracedOrder got = traced_order(edited, 1, kSecond);
            ASSERT_TRUE(got.glyph && got.path);
            EXPECT_GT(*got.glyph, *got.path) << "mutool draws the second row under the box";
            const std::vector<Word> on_page = poppler_words(original, 1), now = poppler_words(edited, 1);
            const auto word = [](const std::vector<Word>& words) {
                return std::ranges::find_if(words, [](const Word& w) { return w.text == "word"; });
            };
            ASSERT_NE(word(on_page), on_page.end());
            ASSERT_NE(word(now), now.end());
            const int before = black_pixels_in(testing::render(dir, original, 1), *word(on_page));
            ASSERT_GT(before, 4) << "pdftoppm draws \"word\" on the box";
            EXPECT_GE(black_pixels_in(testing::render(dir, edited, 1), *word(now)), before * 3 / 4)
                << "the box covers \"word\"";
        } else {
            const TracedOrder got = traced_order(edited, 1, kFirst);
            ASSERT_TRUE(got.glyph && got.path);
            EXPECT_LT(*got.glyph, *got.path) << "mutool draws the first row after the " << c.name;
        }
        if (std::string_view(c.name) == "red line") {
            const int before = red_pixels(dir, original, 1, struck, 792);
            ASSERT_GT(before, 1000) << "pdftoppm draws the red line";
            EXPECT_GT(red_pixels(dir, edited, 1, struck, 792), before * 95 / 100)
                << "the first row's letters cover the red line (" << before << " red pixels on the page)";
        }
    }
}

// Pixels of a box of the page (user space) that pdftoppm draws at least a quarter of the
// grey scale lighter in `after` than in `before`, rendered at two pixels a point, away from
// the boxes left out (pdftotext's, y from the page's top).
int lighter_pixels(const TempDir& dir, const std::string& before, const std::string& after, int page,
                   const geom::Rect& box, double height, std::span<const geom::Rect> left_out) {
    constexpr int kPerPoint = 2;
    const auto at = [](double v) { return std::to_string(static_cast<int>(std::floor(v * kPerPoint))); };
    const auto grey = [&](const std::string& pdf) {
        const std::string out = dir.file("lighter");
        run("pdftoppm -gray -r 144 -singlefile -f " + std::to_string(page) + " -l " + std::to_string(page) + " -x " +
            at(box.x0) + " -y " + at(height - box.y1) + " -W " + at(box.x1 - box.x0) + " -H " + at(box.y1 - box.y0) +
            " '" + pdf + "' '" + out + "'");
        const std::string data = read_file(out + ".pgm");
        std::filesystem::remove(out + ".pgm");
        std::istringstream in(data);
        std::string magic;
        int width = 0, rows = 0, maxval = 0;
        in >> magic >> width >> rows >> maxval;
        in.get();
        return std::pair{width, data.substr(static_cast<std::size_t>(in.tellg()))};
    };
    const auto [width, was] = grey(before);
    const auto [width_now, now] = grey(after);
    if (width != width_now || was.size() != now.size() || width <= 0) return -1;
    const double x0 = std::floor(box.x0 * kPerPoint) / kPerPoint, top = std::floor((height - box.y1) * kPerPoint) / kPerPoint;
    int count = 0;
    for (std::size_t i = 0; i < was.size(); ++i) {
        const double x = x0 + (static_cast<double>(i % static_cast<std::size_t>(width)) + 0.5) / kPerPoint;
        const double y = top + (static_cast<double>(i / static_cast<std::size_t>(width)) + 0.5) / kPerPoint;
        if (std::ranges::any_of(left_out, [&](const geom::Rect& r) { return x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1; }))
            continue;
        if (static_cast<unsigned char>(now[i]) - static_cast<unsigned char>(was[i]) >= 64) ++count;
    }
    return count;
}

// Where mutool's trace strokes the last white line inside the box (a line whose transform
// is set from the page's top, `height` high) and where it draws the first glyph on the
// baseline: their places in the trace's order of painting, 0 for none.
struct TraceOrder {
    std::size_t last_white_line = 0;
    std::size_t first_on_baseline = 0;
};

TraceOrder white_lines_and_row(const std::string& trace, const geom::Rect& box, double height, double baseline) {
    TraceOrder order;
    std::size_t place = 0;
    for (std::size_t at = trace.find('<'); at != std::string::npos; at = trace.find('<', at + 1), ++place) {
        const std::string_view element = std::string_view(trace).substr(at, trace.find('>', at) - at);
        if (element.starts_with("<stroke_path") && element.find(R"(colorspace="DeviceGray" color="1")") != std::string_view::npos) {
            const std::size_t transform = element.find(" transform=\"");
            if (transform == std::string_view::npos) continue;
            std::istringstream numbers{std::string(element.substr(transform + 12))};
            double a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
            numbers >> a >> b >> c >> d >> e >> f;
            if (height - f > box.y0 && height - f < box.y1 && e > box.x0 && e < box.x1) order.last_white_line = place;
        }
        const std::size_t y = element.find(" y=\"");
        if (element.starts_with("<g ") && y != std::string_view::npos && order.first_on_baseline == 0 &&
            std::fabs(std::stod(std::string(element.substr(y + 4))) - baseline) < 0.01)
            order.first_on_baseline = place;
    }
    return order;
}

// pgfmanual p. 39's second example draws a white line under each key of its code, before
// the key, through the feet of the letters of its row. With a word of its third row
// changed ("grid" to "gris"), the rows from there are set again: written where the third
// row began, the white lines of the keys after it would be painted over the new letters
// (the g of "angle=30,", the p of "\end{tikzpicture}" drawn lighter), so the paragraph
// goes in front of them. pdftoppm draws the paragraph's rows as on the page away from the
// changed word (at 144 dpi, no pixel a quarter of the grey scale lighter; 33 such without
// it), mutool's trace draws the last row's first glyph after the last white line, and
// pdftotext reads the new text; qpdf finds the file sound.
TEST_F(ParagraphOutside, WhiteLinesUnderTheKeysOfACodeExampleStayUnderItsRowsSetAgain) {
    ASSERT_TRUE(std::filesystem::exists(kPgfManual)) << "texlive documentation missing";
    cos::Document doc = testing::open_bytes(read_file(kPgfManual));
    const auto [index, before] = paragraph_holding(doc, 38, "\\filldraw[fill=green!20!white");
    const Paragraph paragraph = paragraphs_of(doc, 38).at(index);
    ASSERT_EQ(paragraph.rows.size(), 9u);
    std::string text = paragraph.text;
    ASSERT_NE(text.find(" grid "), std::string::npos);
    text.replace(text.find(" grid "), 6, " gris ");
    const auto note = rewrite_paragraph(doc, 38, index, text, {});
    ASSERT_TRUE(note) << note.error().message();
    const std::string edited = testing::save_to(dir, doc, "keys.pdf");
    const testing::Run sound = run("qpdf --check '" + edited + "'");
    EXPECT_EQ(sound.status, 0) << sound.output;
    EXPECT_NE(poppler_readings(edited, 39).find(without_white_space(text)), std::string::npos);

    const double height = testing::page_height(doc, 38);
    std::vector<geom::Rect> changed;
    for (const Word& w : poppler_words(edited, 39))
        if (w.text == "gris") changed.push_back(w.box);
    ASSERT_EQ(changed.size(), 1u);
    const geom::Rect box{paragraph.bbox.x0 - 2, paragraph.bbox.y0 - 2, paragraph.bbox.x1 + 2, paragraph.bbox.y1 + 2};
    EXPECT_EQ(lighter_pixels(dir, kPgfManual, edited, 39, box, height, changed), 0)
        << "pdftoppm draws the rows set again lighter than the page";

    // mutool's trace: the last white line stroked in the paragraph's box comes before the
    // glyphs of its last row.
    const TraceOrder order = white_lines_and_row(run("mutool trace '" + edited + "' 39").output, paragraph.bbox, height, 331.923);
    ASSERT_GT(order.last_white_line, 0u) << "mutool strokes no white line in the paragraph's box";
    ASSERT_GT(order.first_on_baseline, 0u) << "mutool draws no glyph on the last row";
    EXPECT_GT(order.first_on_baseline, order.last_white_line) << "the white lines are painted over the rows set again";
}

// pgfmanual p. 32's plain TeX example and p. 33's ConTeXt one draw a white line under
// keys whose letters all stand on the baseline ("tikz", "draw", "--"), 1.3 pt below it,
// before each key: the line crosses the white under their outlines and none of their ink.
// With the first "\draw" changed to "\drax", the rows from there are set again where that
// row began, before the white lines of the keys after it, which then paint nothing over
// them: mutool's trace draws the last row's first glyph before the last white line stroked
// in the paragraph's box (in front of the page, it would come after it). pdftoppm draws
// the paragraph as on the page away from the changed word (at 144 dpi, no pixel a quarter
// of the grey scale lighter), pdftotext reads the new text, and qpdf finds the file sound.
TEST_F(ParagraphOutside, WhiteLinesUnderKeysWithoutDescendersLeaveTheRowsSetAgainUnderThem) {
    ASSERT_TRUE(std::filesystem::exists(kPgfManual)) << "texlive documentation missing";
    struct Case {
        std::uint64_t page;
        const char* start;
        double last_baseline;
    };
    const Case cases[] = {
        {31, "%% Plain TeX file", 193.206},
        {32, "\\starttext We are working on", 657.948},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        cos::Document doc = testing::open_bytes(read_file(kPgfManual));
        const auto [index, before] = paragraph_holding(doc, c.page, c.start);
        const Paragraph paragraph = paragraphs_of(doc, c.page).at(index);
        std::string text = paragraph.text;
        ASSERT_NE(text.find("\\draw ("), std::string::npos) << text;
        text.replace(text.find("\\draw ("), 5, "\\drax");
        const auto note = rewrite_paragraph(doc, c.page, index, text, {});
        ASSERT_TRUE(note) << note.error().message();
        const std::string edited = testing::save_to(dir, doc, "keys.pdf");
        const testing::Run sound = run("qpdf --check '" + edited + "'");
        EXPECT_EQ(sound.status, 0) << sound.output;
        const int page = static_cast<int>(c.page) + 1;
        EXPECT_NE(poppler_readings(edited, page).find(without_white_space(text)), std::string::npos);

        const double height = testing::page_height(doc, c.page);
        std::vector<geom::Rect> changed;
        for (const Word& w : poppler_words(edited, page))
            if (w.text.find("drax") != std::string::npos) changed.push_back(w.box);
        ASSERT_EQ(changed.size(), 1u);
        const geom::Rect box{paragraph.bbox.x0 - 2, paragraph.bbox.y0 - 2, paragraph.bbox.x1 + 2, paragraph.bbox.y1 + 2};
        EXPECT_EQ(lighter_pixels(dir, kPgfManual, edited, page, box, height, changed), 0)
            << "pdftoppm draws the paragraph lighter than the page";

        const std::string pages = " " + std::to_string(page);
        const TraceOrder was = white_lines_and_row(run("mutool trace '" + std::string(kPgfManual) + "'" + pages).output,
                                                   paragraph.bbox, height, c.last_baseline);
        ASSERT_GT(was.last_white_line, 0u) << "mutool strokes no white line in the page's paragraph";
        const TraceOrder now = white_lines_and_row(run("mutool trace '" + edited + "'" + pages).output, paragraph.bbox,
                                                   height, c.last_baseline);
        ASSERT_GT(now.last_white_line, 0u) << "mutool strokes no white line in the paragraph's box";
        ASSERT_GT(now.first_on_baseline, 0u) << "mutool draws no glyph on the last row";
        EXPECT_LT(now.first_on_baseline, now.last_white_line) << "the paragraph is drawn in front of the page";
    }
}

// A paragraph of three rows with a ground painted under a word of its second row, the
// ground's left and right edges in the white before and after the word: a highlight drawn
// under a word shown on its own, and one under a word of a longer show. The ground is no
// pair of column rules: the paragraph reads whole, and with the word on the ground changed
// it is rewritten with the ground still painted under the new word (pdftoppm draws the
// word dark and the ground around it, pdftotext reads the whole new text, qpdf finds the
// file sound). Grounds whose edges line up from row to row (a table's coloured cells
// drawn without rules) still part their rows into cells.
TEST_F(ParagraphOutside, AGroundPaintedUnderAWordOfRunningTextLeavesItsParagraphWhole) {
    const std::string first = "BT /F1 12 Tf 72 700 Td (The first row of the paragraph runs on) Tj ET\n";
    const std::string third = "BT /F1 12 Tf 72 672 Td (and a third row ends it.) Tj ET\n";
    // "and the second has a" ends at 186.744, "marked" runs from 190.08 to 230.088.
    const std::string ground = "0.6 g 187.5 683 45 13 re f 0 g\n";
    struct Case {
        const char* name;
        std::string content;
    };
    const Case cases[] = {
        {"word shown on its own",
         first + ground +
             "BT /F1 12 Tf 72 686 Td (and the second has a) Tj ET\n"
             "BT /F1 12 Tf 190.08 686 Td (marked) Tj ET\n"
             "BT /F1 12 Tf 233.424 686 Td (word with a box under it.) Tj ET\n" +
             third},
        {"word within a show", first + ground +
                                   "BT /F1 12 Tf 72 686 Td (and the second has a marked word with a box under it.) Tj ET\n" +
                                   third},
    };
    const auto ground_pixels = [](const testing::Grey& g) {
        int count = 0;
        for (int y = int((792 - 696) / 2.0) + 1; y < int((792 - 683) / 2.0); ++y)
            for (int x = int(187.5 / 2) + 1; x < int(232.5 / 2); ++x)
                if (const auto v = static_cast<unsigned char>(g.pixels[static_cast<std::size_t>(y) * g.width + x]);
                    v > 128 && v < 192)
                    ++count;
        return count;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cos::Document doc = testing::open_pdf(testing::text_page({c.content}));
        const std::string original = testing::save_to(dir, doc, "ground.pdf");
        const std::vector<Paragraph> paragraphs = paragraphs_of(doc, 0);
        ASSERT_EQ(paragraphs.size(), 1u) << paragraphs[0].text;
        std::string text = paragraphs[0].text;
        ASSERT_NE(text.find("marked"), std::string::npos) << text;
        text.replace(text.find("marked"), 6, "marker");
        const auto note = rewrite_paragraph(doc, 0, 0, text, {});
        ASSERT_TRUE(note) << note.error().message();
        const std::string edited = testing::save_to(dir, doc, "grounded.pdf");
        const testing::Run sound = run("qpdf --check '" + edited + "'");
        EXPECT_EQ(sound.status, 0) << sound.output;
        const std::vector<Word> got = poppler_words(edited, 1);
        std::string read;
        for (const Word& w : got) read += (read.empty() ? "" : " ") + w.text;
        EXPECT_EQ(read, text);
        const auto marker = std::ranges::find_if(got, [](const Word& w) { return w.text == "marker"; });
        ASSERT_NE(marker, got.end()) << "pdftotext reads no \"marker\"";
        EXPECT_GT(marker->box.x0, 187.5);
        EXPECT_LT(marker->box.x1, 232.5);
        const testing::Grey page = testing::render(dir, original, 1), rewritten = testing::render(dir, edited, 1);
        EXPECT_GT(black_pixels_in(rewritten, *marker), 4) << "pdftoppm draws no \"marker\" over the ground";
        ASSERT_GT(ground_pixels(page), 20);
        EXPECT_GE(ground_pixels(rewritten), ground_pixels(page) * 3 / 4) << "the ground is gone from under the word";
    }
    // Two rows of three coloured cells, each cell's ground meeting the next one's.
    std::string cells;
    for (const double y : {700.0, 684.0})
        for (const auto& [x, word] : {std::pair{72.0, "Alpha"}, {132.0, "Beta"}, {192.0, "Gamma"}})
            cells += "0.85 g " + std::to_string(x) + " " + std::to_string(y - 4) + " 60 16 re f 0 g BT /F1 12 Tf " +
                     std::to_string(x + 4) + " " + std::to_string(y) + " Td (" + word + ") Tj ET\n";
    cos::Document table = testing::open_pdf(testing::text_page({cells}));
    std::vector<std::string> read;
    for (const Paragraph& p : paragraphs_of(table, 0)) read.push_back(p.text);
    EXPECT_EQ(read, (std::vector<std::string>{"Alpha", "Beta", "Gamma", "Alpha", "Beta", "Gamma"}));
}

// A justified paragraph in a face without a space of its own (multicol's CMR10 subsets
// draw none) set again takes the white its face's space has, not the white of a row
// stretched to the column's edge: multicol p. 2, the middle column's "directions within
// the columns…", whose last row of three single-word pieces shows no space in its face and
// whose row above, "low a single column, i.e., using", is stretched to 5.4 pt a space
// (the face's natural space is 3.3). Rewritten with a word of the same length changed, or
// one shorter, it keeps its six rows: pdftotext -bbox reads its words in order on the
// rows it had (a piece in another face a little off its row's line), the last on its last
// row, nothing on a row below it; the page passes the check of every other glyph, and
// qpdf finds the file sound.
TEST_F(ParagraphOutside, AJustifiedParagraphInAFaceWithoutASpaceKeepsItsRowsWhenAWordChanges) {
    const std::string multicol = "/usr/share/doc/texlive-doc/latex/tools/multicol.pdf";
    constexpr std::string_view kStart = "directions within the columns.";
    struct Case {
        std::string_view from, to;
    };
    const Case cases[] = {{"in full", "in fall"}, {"redefined", "changed"}, {"a single", "a lone"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.to));
        const std::optional<CheckedRewrite> rewritten =
            checked_word_rewrite(dir, multicol, 1, kStart, c.from, c.to, "justified.pdf");
        ASSERT_TRUE(rewritten) << "no paragraph of p. 2 starts " << kStart;
        const Paragraph& paragraph = rewritten->before;
        ASSERT_EQ(paragraph.rows.size(), 6u);
        const double height = testing::page_height(testing::open_bytes(read_file(multicol)), 1);
        const double top = height - paragraph.bbox.y1, bottom = height - paragraph.bbox.y0;
        constexpr double kBelow = 7;  // into a seventh row, short of the heading under the column
        const auto in_column = [&](const std::vector<Word>& page, double lowest) {
            std::vector<Word> out;
            std::ranges::copy_if(page, std::back_inserter(out), [&](const Word& w) {
                return w.box.x0 > paragraph.bbox.x0 - 1 && w.box.x1 < paragraph.bbox.x1 + 1 && w.box.y1 > top &&
                       w.box.y0 < lowest;
            });
            return out;
        };
        const std::vector<Word> was = in_column(poppler_words(multicol, 2), bottom);
        const std::vector<Word> got = in_column(poppler_words(rewritten->edited, 2), bottom + kBelow);
        std::vector<double> rows;
        for (const Word& w : was)
            if (rows.empty() || std::fabs(rows.back() - w.box.y1) > 1) rows.push_back(w.box.y1);
        ASSERT_EQ(rows.size(), 6u);
        std::string read, wanted;
        for (std::size_t i = 0; i < got.size(); ++i) {
            const Word& w = got[i];
            EXPECT_TRUE(std::ranges::any_of(rows, [&](double y) { return std::fabs(y - w.box.y1) < 1; }))
                << w.text << " on a row at " << w.box.y1;
            const bool row_end = i + 1 == got.size() || std::fabs(got[i + 1].box.y1 - w.box.y1) > 1;
            read += row_end && w.text.ends_with('-') ? w.text.substr(0, w.text.size() - 1) : w.text;
        }
        std::ranges::copy_if(rewritten->text, std::back_inserter(wanted), [](char ch) { return ch != ' '; });
        EXPECT_EQ(read, wanted);
        ASSERT_FALSE(got.empty());
        EXPECT_NEAR(got.back().box.y1, rows.back(), 1) << got.back().text << " off the paragraph's last row";
    }
}

// A justified paragraph in a face without a space glyph, a word of its first row changed:
// its last row, which TeX set at the face's natural space, keeps its words where
// pdftotext read them on the page, to a ten-thousandth of a point. Those pages show that
// space exactly, 333 of TeX's em between the words of rows TeX did not stretch; the space
// told by the gaps after sentences' ends alone is a few ten-thousandths narrower (3.31725
// pt for 3.31756) and moved pgfmanual p. 115's "permission." 0.0003 pt and p. 200's "tip:"
// 0.012 pt towards the row's start. In clsguide p. 3's last row (a logo in it) and
// pgfmanual p. 400's (a typewriter word) only the last word is held so: "style." stood
// 0.02 pt and "TikZ:" 0.07 pt short.
TEST_F(ParagraphOutside, AKeptLastRowTakesTheSpaceThePageShowsBetweenItsWords) {
    const std::string pgfmanual = "/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf";
    const std::string clsguide = "/usr/share/doc/texlive-doc/latex/base/clsguide.pdf";
    ASSERT_TRUE(std::filesystem::exists(pgfmanual)) << "texlive documentation missing";
    ASSERT_TRUE(std::filesystem::exists(clsguide)) << "texlive documentation missing";
    struct Case {
        std::string file;
        std::uint64_t page;  // from 0
        std::string start, from, to;
        std::string before, last;  // the last row's last two words
        bool whole;                // every word of the row in place, not its last alone
    };
    const Case cases[] = {
        {pgfmanual, 114, "A. Use in the Title", "Title Page", "Titel Page", "gives", "permission.", true},
        {clsguide, 2, "Section 2.7 contains", "contains some general", "containss some general", "TEX", "style.", false},
        {pgfmanual, 199, "TikZ resets the line cap", "resets", "resetss", "arrow", "tip:", true},
        {pgfmanual, 399, "This :shift attribute", ":shift attribute", ":shiftt attribute", "in", "TikZ:", false},
    };
    constexpr double kInPlace = 1e-4;  // pt, as pdftotext -bbox reads a place
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " p. " + std::to_string(c.page + 1) + ": " + c.to);
        const std::optional<CheckedRewrite> rewritten =
            checked_word_rewrite(dir, c.file, c.page, c.start, c.from, c.to, "last-row.pdf");
        ASSERT_TRUE(rewritten);
        const int page = static_cast<int>(c.page) + 1;
        const std::vector<Word> was = poppler_words(c.file, page), now = poppler_words(rewritten->edited, page);
        // The words of the row that ends with `before` and `last`, left to right (their
        // tops, as pdftotext reads them: a raised letter of a logo stands apart).
        const auto last_row = [&](const std::vector<Word>& words) {
            std::vector<Word> row;
            for (std::size_t k = 0; k + 1 < words.size(); ++k)
                if (words[k].text == c.before && words[k + 1].text == c.last &&
                    std::fabs(words[k].box.y0 - words[k + 1].box.y0) < 0.5) {
                    for (const Word& w : words)
                        if (std::fabs(w.box.y0 - words[k].box.y0) < 0.5 && w.box.x0 <= words[k + 1].box.x0)
                            row.push_back(w);
                    break;
                }
            std::ranges::sort(row, {}, [](const Word& w) { return w.box.x0; });
            return row;
        };
        const std::vector<Word> before = last_row(was), after = last_row(now);
        ASSERT_GE(before.size(), 2U);
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t k = c.whole ? 0 : before.size() - 1; k < before.size(); ++k) {
            EXPECT_EQ(after[k].text, before[k].text);
            EXPECT_NEAR(after[k].box.x0, before[k].box.x0, kInPlace) << "the kept last row moves " << after[k].text;
        }
    }
}

// A letter's two scripts TeX sets one over the other at the letter's end (a superscript
// raised higher than a lone one, a subscript drawn back under it) read with the letter
// on its row: pgfplotstable p. 3's table head reads e(n)1 and e(n−1)1, not a lone e beside
// "(n) 1", pgfplots p. 525's pairs of coordinates read whole in their paragraph, not
// parted at each A(i)x, pgfmanual p. 282's cn3 in the c's size, mathtools p. 33's isotope
// with its C's two scripts. A row of code as long as other rows of code is no margin for a
// note beside it (the "= (B" after pgfplots p. 525's "B(i)"), and a display's number beside
// its formula no first row of the full row under it (testmath p. 3's "(8)" over "Let").
TEST_F(ParagraphOutside, ALettersStackedScriptsReadWithIt) {
    const std::string tex = "/usr/share/doc/texlive-doc/latex/";
    struct Case {
        std::string file;
        std::uint64_t page;  // counted from 0
        std::vector<std::string> read;
        std::optional<double> size = std::nullopt;  // of the first
    };
    const Case cases[] = {
        {tex + "pgfplots/pgfplotstable.pdf", 2, {"e(n)1", "e(n\u22121)1"}},
        {tex + "pgfplots/pgfplots.pdf", 524,
         {"On input, it accepts pairs of coordinates, A(i) = (A(i)x , A(i)y , A(i)z ) and B(i) = (B(1)x , B(2)y , "
          "B(3)z ), for i = 1, . . . , N (i.e. it requires a total of six coordinates, perhaps plus additional color "
          "data)."}},
        {kPgfManual, 281, {"cn3"}, 9.963},
        {tex + "mathtools/mathtools.pdf", 32, {"12C5+2", "2C5+2"}},
        {tex + "amsmath/testmath.pdf", 2, {"(8)", "b(\u03bb)ii = \u03bbi, b(\u03bb)ij = bij, i \u0338= j."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " page " + std::to_string(c.page + 1));
        const cos::Document doc = testing::open_bytes(read_file(c.file));
        const std::vector<Paragraph> paragraphs = paragraphs_of(doc, c.page);
        for (const std::string& text : c.read) {
            const auto found = std::ranges::find(paragraphs, text, &Paragraph::text);
            ASSERT_NE(found, paragraphs.end()) << "no paragraph reads " << text;
            if (c.size && text == c.read.front()) {
                EXPECT_NEAR(found->size, *c.size, 0.001) << text;
            }
        }
    }
}

// A rewrite keeps a letter's stacked scripts where the page set them: the second drawn
// back at the letter's end under the first, both at their height and in their size, when
// a word before them moves the row on (pgfplots p. 525's "accepts" made "receives" sets
// the row again, its words up to 3.4 pt further left) or the letter changes (pgfmanual's
// c made a wider d),
// and from the letter's end when a script changes: pgfplots' (3) made (10) still starts
// 0.5 pt right of the B's end, the italic's slant, its z at the B's end; pgfplotstable's
// (n) made (m) keeps its 1 under it, its (n−1)'s 1 made 2 stands under the (n−1) and the
// cell's e(n−1) where it was. pdftotext -bbox reads each script where the page had it from
// its letter within 0.05 pt, pdftoppm draws it there, and qpdf finds the file sound.
TEST_F(ParagraphOutside, ARewriteKeepsALettersStackedScriptsOneOverTheOther) {
    const std::string tex = "/usr/share/doc/texlive-doc/latex/";
    // A letter's word and its two scripts' as pdftotext reads them, before and after the
    // rewrite; the letter found nearest to where the page has it (pdftotext's x0, y0).
    struct Stack {
        std::string letter, first, second;
        double x, y;
        std::string new_letter = "", new_first = "", new_second = "";
    };
    struct Case {
        std::string file;
        int page;
        std::string start, from, to;
        std::vector<Stack> stacks;
    };
    const Case cases[] = {
        {tex + "pgfplots/pgfplots.pdf", 525, "On input", "accepts", "receives",
         {{"(A", "(i)", "x", 310.7, 431.7}, {"(B", "(1)", "x", 439.0, 431.7}}},
        {tex + "pgfplots/pgfplots.pdf", 525, "On input", "B(3)z", "B(10)z",
         {{"(A", "(i)", "x", 310.7, 431.7}, {"B", "(3)", "z", 489.2, 431.7, "B", "(10)"}}},
        {kPgfManual, 282, "cn3", "cn3", "dn3", {{"c", "n", "3", 164.8, 511.6, "d"}}},
        {tex + "pgfplots/pgfplotstable.pdf", 3, "e(n)1", "e(n)1", "e(m)1",
         {{"e", "(n)", "1", 346.4, 593.5, "e", "(m)"}, {"e", "(n\u22121)", "1", 342.0, 604.2}}},
        {tex + "pgfplots/pgfplotstable.pdf", 3, "e(n\u22121)1", "e(n\u22121)1", "e(n\u22121)2",
         {{"e", "(n)", "1", 346.4, 593.5}, {"e", "(n\u22121)", "1", 342.0, 604.2, "e", "(n\u22121)", "2"}}},
    };
    const auto nearest = [](const std::vector<Word>& words, const std::string& text, double x, double y) {
        const Word* best = nullptr;
        for (const Word& w : words)
            if (w.text == text && (!best || std::hypot(w.box.x0 - x, w.box.y0 - y) <
                                                std::hypot(best->box.x0 - x, best->box.y0 - y)))
                best = &w;
        return best;
    };
    // The letter's word and its scripts', each script the one of its text nearest the
    // letter's end.
    struct Found {
        const Word *letter = nullptr, *first = nullptr, *second = nullptr;
    };
    const auto find = [&](const std::vector<Word>& words, const std::string& letter, const std::string& first,
                          const std::string& second, double x, double y) {
        Found f;
        f.letter = nearest(words, letter, x, y);
        if (!f.letter) return f;
        f.first = nearest(words, first, f.letter->box.x1, f.letter->box.y0);
        f.second = nearest(words, second, f.letter->box.x1, f.letter->box.y0);
        return f;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " page " + std::to_string(c.page) + ": " + c.to);
        cos::Document doc = testing::open_bytes(read_file(c.file));
        ASSERT_TRUE(rewrite_words(doc, static_cast<std::uint64_t>(c.page - 1), c.start, c.from, c.to));
        const std::string edited = testing::save_to(dir, doc, "stacked.pdf");
        const testing::Run check = run("qpdf --check '" + edited + "'");
        EXPECT_EQ(check.status, 0) << check.output;
        const std::vector<Word> was = poppler_words(c.file, c.page), now = poppler_words(edited, c.page);
        const testing::Grey drawn = testing::render(dir, edited, c.page);
        for (const Stack& s : c.stacks) {
            SCOPED_TRACE(s.letter + s.first + s.second);
            const Found a = find(was, s.letter, s.first, s.second, s.x, s.y);
            ASSERT_TRUE(a.letter && a.first && a.second);
            const Found b = find(now, s.new_letter.empty() ? s.letter : s.new_letter,
                                 s.new_first.empty() ? s.first : s.new_first,
                                 s.new_second.empty() ? s.second : s.new_second, a.letter->box.x0, a.letter->box.y0);
            ASSERT_TRUE(b.letter && b.first && b.second) << "pdftotext reads no letter with its scripts";
            for (const auto& [old_script, new_script, kept] :
                 {std::tuple{a.first, b.first, s.new_first.empty()}, std::tuple{a.second, b.second, s.new_second.empty()}}) {
                SCOPED_TRACE(new_script->text);
                EXPECT_NEAR(new_script->box.x0 - b.letter->box.x1, old_script->box.x0 - a.letter->box.x1, 0.05)
                    << "the script starts elsewhere from its letter's end";
                const double old_middle = (old_script->box.y0 + old_script->box.y1) / 2 - a.letter->box.y1;
                const double new_middle = (new_script->box.y0 + new_script->box.y1) / 2 - b.letter->box.y1;
                if (kept) {
                    EXPECT_NEAR(new_script->box.y0 - b.letter->box.y0, old_script->box.y0 - a.letter->box.y0, 0.05);
                    EXPECT_NEAR(new_script->box.y1 - b.letter->box.y1, old_script->box.y1 - a.letter->box.y1, 0.05);
                } else {
                    EXPECT_NEAR(new_middle, old_middle, 0.5) << "the new script stands at another height";
                }
                // Top-down boxes at pdftoppm's 2 pt a pixel.
                const testing::PixelBox pixels{new_script->box.x0 / 2, new_script->box.y0 / 2, new_script->box.x1 / 2,
                                               new_script->box.y1 / 2};
                EXPECT_GT(testing::inked_pixels_in(drawn, pixels), 0) << "pdftoppm draws no script there";
            }
        }
    }
}

}  // namespace
}  // namespace zantorel::edit

// Page text runs and run replacement checked with outside tools: the lines both
// extractors find, and after a replacement qpdf, Ghostscript, both renderers, both
// extractors and pdffonts on a LibreOffice Writer file (TrueType subsets, a CJK line,
// and a Type0 line added to it), pdfTeX's Type 1 subsets and hand-made pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <utility>

#include "outside_fixture.hpp"
#include "text_fixture.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/content/page.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/edit/bidi.hpp"
#include "zantorel/edit/lib.hpp"
#include "zantorel/edit/text_rises.hpp"
#include "zantorel/fonts/admission.hpp"
#include "zantorel/fonts/shaping.hpp"
#include "zantorel/fonts/type0.hpp"

namespace zantorel::edit {
namespace {

using testing::agreement;
using testing::Agreement;
using testing::font_lines;
using testing::Line;
using testing::mupdf_lines;
using testing::page_height;
using testing::poppler_lines;
using testing::read_file;
using testing::run;
using testing::squeezed;
using testing::TempDir;
using testing::without_spaces;

constexpr const char* kXyguide = "/usr/share/doc/texlive-doc/generic/xypic/xyguide.pdf";
constexpr const char* kPgfManual = "/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf";
constexpr const char* kBtxdoc = "/usr/share/doc/texlive-doc/bibtex/base/btxdoc.pdf";
constexpr const char* kLtnews = "/usr/share/doc/texlive-doc/latex/base/ltnews.pdf";
const std::string kWriter = std::string(ZT_TEST_DIR) + "/data/writer.pdf";

class TextOutside : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing::tools_present() || !testing::has_tool("gs")) GTEST_SKIP() << "qpdf, poppler-utils, mupdf-tools or gs missing";
    }
    TempDir dir;
};

TEST_F(TextOutside, RunsAreTheLinesBothExtractorsFind) {
    struct Case {
        std::string file;
        int page;
        double share;  // of the runs found in the extractors' lines
    };
    // On pdfTeX's pages the runs the extractors read otherwise are those of glyphs
    // without width (arrow heads) and of codes the font's own encoding gives a text
    // that its PDF encoding does not (the fi ligature, curly quotes).
    for (const Case& c : {Case{kWriter, 1, 1.0}, Case{kXyguide, 1, 0.9}, Case{kXyguide, 5, 0.9},
                          Case{kPgfManual, 100, 0.95}, Case{kPgfManual, 748, 0.9}}) {
        if (!std::filesystem::exists(c.file)) continue;
        const cos::Document doc = testing::open_bytes(read_file(c.file));
        auto runs = read_text_runs(doc, static_cast<std::uint64_t>(c.page - 1));
        ASSERT_TRUE(runs);
        const double height = page_height(doc, c.page - 1);
        const Agreement mupdf = agreement(mupdf_lines(c.file, c.page, height), *runs);
        const Agreement poppler = agreement(poppler_lines(c.file, c.page, height), *runs);
        for (const Agreement& a : {mupdf, poppler}) {
            EXPECT_GE(a.found, std::size_t(std::ceil(c.share * double(a.runs)))) << c.file << " page " << c.page;
            for (const std::string& text : a.misplaced) ADD_FAILURE() << c.file << " page " << c.page << ": " << text;
        }
    }
}

// The lowered Y of XY-pic and E of TeX on xyguide's first page are read with the line
// they sit in, each with its drop below the line's baseline as mutool places the letter,
// and with the kerns that set it closer to the letters on either side (from where the
// one before ends to where the next starts, as mutool places them).
TEST(TextRises, TeXLogosLoweredLettersReadWithTheirDrops) {
    ASSERT_TRUE(std::filesystem::exists(kXyguide)) << kXyguide;
    const cos::Document doc = testing::open_bytes(read_file(kXyguide));
    auto runs = read_text_runs(doc, 0);
    auto rises = read_text_rises(doc, 0);
    ASSERT_TRUE(runs && rises);
    ASSERT_EQ(rises->size(), runs->size());
    const std::string xml = zantorel::testing::run_tool(std::string("mutool draw -q -F stext -o - '") + kXyguide + "' 1").output;
    const double height = page_height(doc, 0);
    struct Placed {
        double x = 0, y = 0, right = 0;
    };
    // The letters mutool reads as the first "<first><second>" on the run's baseline and
    // within its extent, and the letter after them.
    const auto mutool_letters = [&](std::string_view first, std::string_view second,
                                    const TextRun& on) -> std::optional<std::array<Placed, 3>> {
        std::vector<Placed> seen;
        for (std::size_t c = xml.find("<char "); c != std::string::npos; c = xml.find("<char ", c + 1)) {
            const std::string_view ch(xml.data() + c, xml.find("/>", c) - c);
            const std::string letter = testing::text_attribute(ch, "c");
            const std::string quad = testing::text_attribute(ch, "quad");
            const Placed placed{testing::attribute(ch, "x"), testing::attribute(ch, "y"),
                                std::strtod(quad.c_str() + quad.find(' ', quad.find(' ') + 1), nullptr)};
            if (seen.size() == 2) return std::array<Placed, 3>{seen[0], seen[1], placed};
            if (seen.size() == 1) seen = letter == second ? std::vector{seen[0], placed} : std::vector<Placed>{};
            const bool on_run =
                placed.x >= on.bbox.x0 - 0.5 && placed.x <= on.bbox.x1 && std::abs(height - placed.y - on.baseline) < 0.1;
            if (seen.empty() && letter == first && on_run) seen.push_back(placed);
        }
        return std::nullopt;
    };
    const std::vector<std::tuple<std::string, std::string, std::string, std::size_t>> logos{
        {"XY-pic is a package", "X", "Y", 1}, {"using Knuth", "T", "E", std::string("using Knuth\u2019s TE").size() - 1}};
    for (const auto& [line, first, second, at] : logos) {
        SCOPED_TRACE(line);
        const auto found = std::ranges::find_if(*runs, [&](const TextRun& r) { return r.text.starts_with(line); });
        ASSERT_NE(found, runs->end());
        const std::vector<TextRise>& own = (*rises)[static_cast<std::size_t>(found - runs->begin())];
        const auto lowered = std::ranges::find_if(own, [&](const TextRise& r) { return r.start == at; });
        ASSERT_NE(lowered, own.end()) << "no stretch off the baseline at byte " << at;
        EXPECT_EQ(lowered->end, at + 1);
        const auto letters = mutool_letters(first, second, *found);
        ASSERT_TRUE(letters);
        const auto& [before, low, after] = *letters;
        EXPECT_GT(low.y - before.y, 1.0);
        EXPECT_NEAR(lowered->rise, before.y - low.y, 0.05);
        EXPECT_LT(low.x - before.right, -0.5);
        EXPECT_NEAR(lowered->kern_before, low.x - before.right, 0.05);
        // The letter after it back on the baseline, or on one a little off it of its own.
        const auto next = std::next(lowered);
        const double kern_after = next != own.end() && next->start == lowered->end ? next->kern_before : lowered->kern_after;
        EXPECT_NEAR(kern_after, after.x - low.right, 0.05);
    }
}

enum class Written { Own, Standard, System, Type3 };

struct Replacement {
    std::string name;
    std::string text;
    Written font = Written::Own;
};

std::optional<TextRun> run_reading(const std::vector<TextRun>& runs, std::string_view text) {
    for (const TextRun& run : runs)
        if (squeezed(run.text) == squeezed(text)) return run;
    return std::nullopt;
}

// The runs later on the baseline of a run in its text object: the replacement moves them.
void add_later_runs(const std::vector<TextRun>& runs, const TextRun& of, double height,
                    std::vector<testing::PixelBox>& boxes) {
    for (const TextRun& run : runs)
        if (run.text_object == of.text_object && std::fabs(run.baseline - of.baseline) < 0.5 && run.origin_x > of.origin_x)
            boxes.push_back(testing::pixel_box(run.bbox, height));
}

class RunReplacement : public TextOutside {
protected:
    // Replaces the run of the page that reads `old_text` and checks the result with
    // every outside tool.
    void check(const std::string& source, std::uint64_t page, std::string_view old_text, const Replacement& r) {
        SCOPED_TRACE(r.name);
        cos::Document doc = testing::open_bytes(source);
        const auto before = read_text_runs(doc, page);
        ASSERT_TRUE(before);
        const auto old = std::ranges::find_if(*before, [&](const TextRun& run) { return squeezed(run.text) == old_text; });
        ASSERT_NE(old, before->end()) << old_text;
        const cos::Dictionary page_before = content::page_at(doc, page)->dict;
        const auto pieces_before = page_content_pieces(doc, page_before);

        auto note = replace_run_text(doc, page, static_cast<std::uint64_t>(old - before->begin()), r.text);
        ASSERT_TRUE(note) << note.error().message();
        EXPECT_EQ(note->has_value(), r.font != Written::Own);
        if (r.font == Written::Type3) {
            EXPECT_TRUE(note->value().ends_with(" Type3")) << **note;
        }

        // Streams whose bytes did not change keep their objects; the page's own
        // font keeps the Resources as they were.
        const cos::Dictionary page_after = content::page_at(doc, page)->dict;
        const auto pieces_after = page_content_pieces(doc, page_after);
        ASSERT_EQ(pieces_after.size(), pieces_before.size());
        for (std::size_t i = 0; i < pieces_after.size(); ++i) {
            if (pieces_after[i].data == pieces_before[i].data) {
                EXPECT_EQ(pieces_after[i].entry, pieces_before[i].entry) << i;
            }
        }
        if (r.font == Written::Own) {
            EXPECT_EQ(*page_after.get("Resources"), *page_before.get("Resources"));
        }

        auto bytes = cos::write_full(doc, cos::SaveOptions{});
        ASSERT_TRUE(bytes);
        const std::string original = dir.write("original.pdf", source);
        const std::string edited = dir.write("edited.pdf", std::string(bytes->begin(), bytes->end()));
        EXPECT_EQ(run("qpdf --check '" + edited + "'").status, 0);
        const std::string only = std::to_string(page + 1);
        const testing::Run gs = run("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=nullpage -dFirstPage=" + only +
                                    " -dLastPage=" + only + " '" + edited + "'");
        EXPECT_EQ(gs.status, 0);
        EXPECT_EQ(gs.output, "");

        const cos::Document reread = testing::open_bytes(read_file(edited));
        const auto after = read_text_runs(reread, page);
        ASSERT_TRUE(after);
        const std::optional<TextRun> fresh = run_reading(*after, r.text);
        ASSERT_TRUE(fresh) << "no run reads the new text";
        const double height = page_height(doc, page);
        std::vector<testing::PixelBox> changed{testing::pixel_box(old->bbox, height), testing::pixel_box(fresh->bbox, height)};
        add_later_runs(*before, *old, height, changed);
        add_later_runs(*after, *fresh, height, changed);
        const int number = static_cast<int>(page) + 1;
        for (const std::string tool : {"pdftoppm", "mutool"}) {
            const testing::Grey a = testing::render(dir, original, number, tool), b = testing::render(dir, edited, number, tool);
            EXPECT_EQ(testing::differing_outside_boxes(a, b, changed), 0) << tool;
            EXPECT_GT(testing::inked_pixels_in(b, testing::pixel_box(fresh->bbox, height)), 0) << tool;
        }

        // Poppler reads right-to-left text in reading order; MuPDF in the order it is
        // drawn, which for text stored in visual order is the visual order.
        const std::string wanted = without_spaces(r.text);
        const std::string pages = " -f " + std::to_string(number) + " -l " + std::to_string(number) + " ";
        EXPECT_NE(without_spaces(run("pdftotext" + pages + "'" + edited + "' -").output).find(wanted), std::string::npos);
        EXPECT_NE(without_spaces(run("mutool draw -q -F txt -o - '" + edited + "' " + std::to_string(number)).output)
                      .find(without_spaces(visual_order_text(r.text))),
                  std::string::npos);

        std::multiset<std::string> added = font_lines(edited, number);
        for (const std::string& line : font_lines(original, number))
            if (auto it = added.find(line); it != added.end()) added.erase(it);
        switch (r.font) {
            case Written::Own: EXPECT_TRUE(added.empty()) << *added.begin(); break;
            case Written::Standard:
                EXPECT_EQ(added, (std::multiset<std::string>{**note + "|Type 1|no |no "}));
                break;
            case Written::System: {
                // One subset, with its Unicode map, of the Computer Modern face the system
                // has for the ř (the page is set in Computer Modern's roman).
                EXPECT_EQ(**note, "CMUSerif-Roman");
                ASSERT_EQ(added.size(), 1u);
                const std::string& line = *added.begin();
                EXPECT_EQ(line.find('+'), 6u) << line;
                EXPECT_EQ(line.substr(7), **note + "|CID TrueType|yes|yes") << line;
                break;
            }
            case Written::Type3:
                // pdffonts cannot look into a font dictionary that is not an object of
                // its own, so it shows no Unicode map for the fallback fonts; the two
                // extractors reading the text show theirs.
                ASSERT_FALSE(added.empty());
                for (const std::string& line : added) EXPECT_TRUE(line.starts_with("[none]|Type 3|yes|")) << line;
                break;
        }
    }
};

// The words pdftotext reads on the row of `first` from its start on, left to right.
std::vector<testing::Word> row_from(const std::vector<testing::Word>& words, const testing::Word& first) {
    std::vector<testing::Word> out;
    const double middle = (first.box.y0 + first.box.y1) / 2;
    for (const testing::Word& w : words)
        if (std::fabs((w.box.y0 + w.box.y1) / 2 - middle) < 2 && w.box.x0 >= first.box.x0 - 0.5) out.push_back(w);
    std::ranges::sort(out, {}, [](const testing::Word& w) { return w.box.x0; });
    return out;
}

// The same from the first word reading `first`; none where no word does.
std::vector<testing::Word> row_from(const std::vector<testing::Word>& words, const std::string& first) {
    const auto start = std::ranges::find(words, first, &testing::Word::text);
    if (start == words.end()) return {};
    return row_from(words, *start);
}

TEST_F(RunReplacement, WriterLines) {
    const std::string writer = read_file(kWriter);
    check(writer, 0, "The quarterly report is attached to this letter.", {"own font", "The report is attached.", Written::Own});
    check(writer, 0, "The quarterly report is attached to this letter.", {"e acute missing", "The caf\u00E9 report.", Written::Standard});
    check(writer, 0, "Prices rose by 12 percent in the second quarter.", {"euro", "Prices rose by 12 \u20AC.", Written::Standard});
    check(writer, 0, "\u65E5\u672C\u8A9E\u306E\u884C\u3067\u3059\u3002",
          {"CJK in its own subset", "\u884C\u3067\u3059\u3002\u65E5\u672C\u8A9E", Written::Own});
    if (builtin_fallback_faces().japanese.empty() || !builtin_fallback_faces().hebrew) return;
    check(writer, 0, "With kind regards from the reviewing team.", {"Greek", "\u03B1\u03B2\u03B3 \u03B4\u03B5\u03B6", Written::Type3});
    check(writer, 0, "\u65E5\u672C\u8A9E\u306E\u884C\u3067\u3059\u3002", {"Japanese", "\u65B0\u3057\u3044\u884C", Written::Type3});
    check(writer, 0, "Summary of the results", {"Hebrew", "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD", Written::Type3});

    cos::Document doc = testing::open_bytes(writer);
    EXPECT_EQ(replace_run_text(doc, 0, 1, "\u05E9\u05B8\u05DC\u05D5\u05B9\u05DD").error().message(),
              "Hebrew points (niqqud) can't be written into a PDF yet; type the text without them");
    EXPECT_TRUE(doc.iter_changes().empty());
}

TEST_F(RunReplacement, TeXSubsets) {
    ASSERT_TRUE(std::filesystem::exists(kXyguide) && std::filesystem::exists(kPgfManual) &&
                std::filesystem::exists(kBtxdoc))
        << "texlive documentation missing";
    // pdfTeX's Type 1 subsets.
    const std::string xyguide = read_file(kXyguide);
    const char* line = "XY-pic is a package for typesetting graphs and diagrams";
    check(xyguide, 0, line, {"own font", "XY-pic is a package for graphs", Written::Own});
    check(xyguide, 0, line, {"e acute missing", "XY-pic is a caf\u00E9 for graphs", Written::Standard});
    // LuaTeX's composite CFF subsets with two-byte codes.
    const std::string manual = read_file(kPgfManual);
    check(manual, 99, "gray color of \u201CBraunkohle\u201D is larger than the area taken up by the green color of "
                      "\u201CKernenergie\u201D",
          {"own composite font", "the area taken up by the gray color is larger", Written::Own});
    // A subset without /Encoding whose program has no Q, Z or space glyph, though its
    // widths cover their codes: the letters it lacks take a standard font, and its
    // own words are spaced by moves rather than a code that draws nothing.
    const std::string btxdoc = read_file(kBtxdoc);
    const char* report = "report typos, omissions, inaccuracies, and especially unclear explanations to";
    check(btxdoc, 0, report, {"letters the subset lacks", "Quixotic Zebras jumped over 42 lazy wolves", Written::Standard});
    check(btxdoc, 0, report, {"no space glyph", "report typos and unclear explanations", Written::Own});
    // A Latin letter no standard font shows: the line in the system's serif face, as
    // the page is set in a serif one, rather than in the sans fallback glyphs.
    check(btxdoc, 0, report,
          {"a Latin letter beyond the standard fonts",
           "report typos, omissions, inaccuracies, and Dvo\u0159\u00E1k's unclear explanations to", Written::System});
    check(btxdoc, 0, "Oren Patashnik", {"a name with a caron", "Anton\u00EDn Dvo\u0159\u00E1k", Written::System});
}


// A line replaced by a longer text keeps to its room, as pdftotext -bbox reads the
// result: it runs on to the column's right edge when nothing follows on its row, it is
// squeezed to end at that edge, or where the old text ended when a word follows, and
// it is refused when it would need squeezing to less than 85 % of its width.
TEST_F(RunReplacement, ALongerTextKeepsToItsLinesRoom) {
    ASSERT_TRUE(std::filesystem::exists(kBtxdoc)) << kBtxdoc;
    const std::string btxdoc = read_file(kBtxdoc);
    const std::vector<testing::Word> original = testing::poppler_words(kBtxdoc, 1);
    double column = 0;  // the right edge of the text column
    for (const testing::Word& w : original) column = std::max(column, w.box.x1);
    ASSERT_NEAR(column, 478.48, 0.05);
    const auto words_of = [](std::string_view text) {
        std::vector<std::string> out;
        std::istringstream in{std::string(text)};
        for (std::string word; in >> word;) out.push_back(word);
        return out;
    };
    enum class Room { Column, NextWord };
    struct Case {
        Replacement replacement;
        std::string old_text;
        Room room = Room::Column;
        bool squeezed = false;
    };
    const char* report = "report typos, omissions, inaccuracies, and especially unclear explanations to";
    for (const Case& c :
         {Case{{"same face, runs on", "ments are wanted and welcome, and gladly read.]", Written::Own},
               "ments are wanted and welcome.]"},
          Case{{"borrowed face, runs on", "Anton\u00EDn Dvo\u0159\u00E1k", Written::System}, "Oren Patashnik"},
          Case{{"borrowed face, squeezed to the column's edge",
                "report typos, omissions, inaccuracies, and Dvo\u0159\u00E1k's especially unclear explanations to",
                Written::System},
               report, Room::Column, true},
          Case{{"same face, squeezed before the next word", "biblio@tugs.org", Written::Own}, "biblio@tug.org",
               Room::NextWord, true}}) {
        check(btxdoc, 0, c.old_text, c.replacement);
        if (HasFatalFailure()) return;
        const std::vector<std::string> old_words = words_of(c.old_text), new_words = words_of(c.replacement.text);
        const auto first = std::ranges::find(original, old_words.front(), &testing::Word::text);
        ASSERT_NE(first, original.end()) << old_words.front();
        const std::vector<testing::Word> before = row_from(original, *first);
        const std::vector<testing::Word> after = row_from(testing::poppler_words(dir.file("edited.pdf"), 1), *first);
        ASSERT_GE(before.size(), old_words.size());
        ASSERT_GE(after.size(), new_words.size());
        const testing::Word& old_last = before[old_words.size() - 1];
        const testing::Word& new_last = after[new_words.size() - 1];
        EXPECT_EQ(new_last.text, new_words.back());
        const double edge = c.room == Room::Column ? column : old_last.box.x1;
        EXPECT_LE(new_last.box.x1, edge + 0.3);
        if (c.squeezed) {
            EXPECT_GE(new_last.box.x1, edge - 0.5) << "squeezed more than the room asks";
        } else {
            EXPECT_GT(new_last.box.x1, old_last.box.x1 + 1) << "squeezed into the old width";
            // Not narrower than it was (written without TeX's kerns, it may be wider).
            if (new_words.front() == old_words.front()) {
                EXPECT_GE(after.front().box.x1 - after.front().box.x0, first->box.x1 - first->box.x0 - 0.05);
            }
        }
        if (c.room == Room::NextWord) {
            ASSERT_GT(before.size(), old_words.size());
            ASSERT_GT(after.size(), new_words.size());
            EXPECT_EQ(after[new_words.size()].text, before[old_words.size()].text);
            EXPECT_NEAR(after[new_words.size()].box.x0, before[old_words.size()].box.x0, 0.05);
        }
    }

    // Too long for the room even squeezed: refused, the page's content as it was.
    for (const auto& [old_text, text] :
         {std::pair<std::string, std::string>{"biblio@tug.org", "biblio-list@tug.org"},
          {report, std::string(report) + " Anton\u00EDn Dvo\u0159\u00E1k"}}) {
        SCOPED_TRACE(text);
        cos::Document doc = testing::open_bytes(btxdoc);
        const auto runs = read_text_runs(doc, 0);
        ASSERT_TRUE(runs);
        const auto old = std::ranges::find_if(*runs, [&](const TextRun& r) { return squeezed(r.text) == old_text; });
        ASSERT_NE(old, runs->end());
        const cos::Dictionary page_before = content::page_at(doc, 0)->dict;
        auto refused = replace_run_text(doc, 0, static_cast<std::uint64_t>(old - runs->begin()), text);
        ASSERT_FALSE(refused);
        EXPECT_TRUE(refused.error().message().ends_with(" pt wider than its line has room for; rewrite the paragraph instead"))
            << refused.error().message();
        EXPECT_EQ(content::page_at(doc, 0)->dict, page_before);
    }
}

// The contents of ltnews set each issue's page number after a move of some 15 em at the
// head of its TJ: a new number takes the old one's place, as pdftotext -bbox reads it,
// rather than the pen's before the move, over the issue's year.
TEST_F(RunReplacement, APageNumberAfterALongMoveTakesItsPlace) {
    ASSERT_TRUE(std::filesystem::exists(kLtnews)) << kLtnews;
    check(read_file(kLtnews), 0, "5", {"page number", "6", Written::Own});
    if (HasFatalFailure()) return;
    // The word after the first "1994" on its row.
    const auto after_the_year = [](const std::vector<testing::Word>& words) -> std::optional<testing::Word> {
        const auto year = std::ranges::find(words, std::string("1994"), &testing::Word::text);
        if (year == words.end()) return std::nullopt;
        std::optional<testing::Word> next;
        for (const testing::Word& w : words)
            if (std::fabs(w.box.y1 - year->box.y1) < 1 && w.box.x0 > year->box.x1 && (!next || w.box.x0 < next->box.x0))
                next = w;
        return next;
    };
    const auto old = after_the_year(testing::poppler_words(kLtnews, 1));
    const auto fresh = after_the_year(testing::poppler_words(dir.file("edited.pdf"), 1));
    ASSERT_TRUE(old && fresh);
    EXPECT_EQ(old->text, "5");
    EXPECT_EQ(fresh->text, "6");
    EXPECT_NEAR(fresh->box.x0, old->box.x0, 0.05);
    EXPECT_GT(old->box.x0, 250);
}

// pgfmanual's part page and its contents (LuaTeX: each row a TJ of two-byte codes with
// TeX's kerns): a heading or an entry written again keeps the page's kerns and whites
// between the words it keeps, as pdftotext -bbox reads them. Written without them, the
// part's title "Tutorials and Guidelines" drew 1.94 pt wider (the kern between its "T"
// and "u"), the part's entry set its page number after the title, and an entry's page
// number, drawn after the white by a show of its own, read as a line apart. amsclass's
// rows, set with a letter spacing, keep their words in place too: the spacing is set once
// after each glyph, and each glyph is drawn by the page's own code for it.
TEST_F(RunReplacement, AHeadingOrContentsEntryKeepsTheKernsAndWhitesOfTheWordsItKeeps) {
    constexpr const char* kAmsclass = "/usr/share/doc/texlive-doc/latex/amscls/amsclass.pdf";
    ASSERT_TRUE(std::filesystem::exists(kPgfManual) && std::filesystem::exists(kAmsclass)) << "texlive documentation missing";
    struct Case {
        const char* file;
        std::uint64_t page;
        std::string first;  // the row's first word kept, which no row above it on the page has
        std::string old_text, text;
        std::size_t kept;   // words drawn where they were, and the next one starting where its old one did
    };
    const std::string part = "I Tutorials and Guidelines 30", karl = "2 Tutorial: A Picture for Karl\u2019s Students 31";
    // amsclass (distilled: a letter spacing set for each row, and its ‘ drawn by a code of
    // its own, narrower than that of the font's quote).
    const std::string issue =
        "to an \u2018issue table of contents\u2019 when multiple articles are being processed for a";
    for (const Case& c : {Case{kPgfManual, 29, "Tutorials", "Tutorials and Guidelines", "Tutorials and Guidelines", 3},
                          Case{kPgfManual, 29, "Tutorials", "Tutorials and Guidelines", "Tutorials and Guides", 2},
                          Case{kPgfManual, 2, "I", part, part, 5}, Case{kPgfManual, 2, "2", karl, karl, 8},
                          Case{kAmsclass, 24, "IMPLEMENTATION", "2. IMPLEMENTATION", "2. IMPLEMENTATION", 1},
                          Case{kAmsclass, 24, "\u2018issue", issue, issue, 12}}) {
        SCOPED_TRACE(c.text);
        cos::Document doc = testing::open_bytes(read_file(c.file));
        const auto runs = read_text_runs(doc, c.page);
        ASSERT_TRUE(runs);
        const auto old = std::ranges::find_if(*runs, [&](const TextRun& r) { return squeezed(r.text) == c.old_text; });
        ASSERT_NE(old, runs->end());
        auto note = replace_run_text(doc, c.page, static_cast<std::uint64_t>(old - runs->begin()), c.text);
        ASSERT_TRUE(note) << note.error().message();
        EXPECT_FALSE(*note) << "written in its own font";
        const std::string edited = testing::save_to(dir, doc, "edited.pdf");
        EXPECT_EQ(run("qpdf --check '" + edited + "'").status, 0);
        const int number = static_cast<int>(c.page) + 1;
        const std::string pages = " -f " + std::to_string(number) + " -l " + std::to_string(number) + " ";
        // Read in the order it is drawn, as one line of the page's reading.
        EXPECT_NE(squeezed(run("pdftotext -raw" + pages + "'" + edited + "' -").output).find(c.text), std::string::npos);
        const auto reread = read_text_runs(testing::open_bytes(read_file(edited)), c.page);
        ASSERT_TRUE(reread);
        EXPECT_TRUE(run_reading(*reread, c.text)) << "no run reads the new text";
        // The same text draws the page as it was.
        if (c.text == c.old_text) {
            EXPECT_EQ(testing::differing_outside_boxes(testing::render(dir, edited, number),
                                                       testing::render(dir, c.file, number), {}),
                      0);
        }
        const std::vector<testing::Word> before = row_from(testing::poppler_words(c.file, number), c.first);
        const std::vector<testing::Word> after = row_from(testing::poppler_words(edited, number), c.first);
        ASSERT_GE(before.size(), c.kept);
        ASSERT_GE(after.size(), c.kept);
        for (std::size_t i = 0; i < c.kept; ++i) {
            SCOPED_TRACE(before[i].text);
            EXPECT_EQ(after[i].text, before[i].text);
            EXPECT_NEAR(after[i].box.x0, before[i].box.x0, 0.02);
            EXPECT_NEAR(after[i].box.x1, before[i].box.x1, 0.02);
        }
        if (c.kept < before.size() && c.kept < after.size()) {
            EXPECT_NEAR(after[c.kept].box.x0, before[c.kept].box.x0, 0.02) << after[c.kept].text;
        }
    }
}

// A contents entry whose title a replacement changes keeps its page number where TeX set
// it, flush at the page's right edge, and its leaders filled to the number on the grid the
// page's other entries share, as a rewrite of the entry sets it. pgfmanual p. 3 draws each
// entry in one show (its part's "I Tutorials and Guidelines 30", a number a gutter after
// the title); memman p. 11 draws the title apart from the leaders and number. Before,
// the number came right after the new title: "30" at 208.76 pt in place of 518.03 pt.
TEST_F(RunReplacement, AContentsEntryWithANewTitleKeepsItsPageNumberAndLeadersInPlace) {
    constexpr const char* kMemman = "/usr/share/doc/texlive-doc/latex/memoir/memman.pdf";
    ASSERT_TRUE(std::filesystem::exists(kPgfManual) && std::filesystem::exists(kMemman)) << "texlive documentation missing";
    const auto dots_of = [](const std::vector<testing::Word>& row) {
        std::vector<double> out;
        for (const testing::Word& w : row)
            if (w.text == ".") out.push_back(w.box.x0);
        return out;
    };
    struct Case {
        const char* file;
        std::uint64_t page;
        std::string old_text, text;  // the run's text, or how it opens where its leaders go on
        std::string words;           // the row's words but its leaders, as pdftotext reads them after
    };
    for (const Case& c :
         {Case{kPgfManual, 2, "I Tutorials and Guidelines 30", "I Tutorials and Advice 30", "I Tutorials and Advice 30"},
          Case{kPgfManual, 2, "2 Tutorial: A Picture for Karl\u2019s Students 31",
               "2 Tutorial: A Picture for Karl\u2019s Pupils 31", "2 Tutorial: A Picture for Karl\u2019s Pupils 31"},
          Case{kPgfManual, 2, "1.2 Comparison with Other Graphics Packages . . .",
               "1.2 Comparison with Graphics Packages . . . . . 28", "1.2 Comparison with Graphics Packages 28"},
          Case{kMemman, 10, "6.6 Lower level headings", "6.6 Lower headings", "6.6 Lower headings 94"},
          Case{kMemman, 10, "6.6 Lower level headings", "6.6 Lower level headings and more",
               "6.6 Lower level headings and more 94"}}) {
        SCOPED_TRACE(c.text);
        cos::Document doc = testing::open_bytes(read_file(c.file));
        const auto runs = read_text_runs(doc, c.page);
        ASSERT_TRUE(runs);
        const auto old = std::ranges::find_if(*runs, [&](const TextRun& r) {
            const std::string text = squeezed(r.text);
            return text == c.old_text || (c.old_text.ends_with(". .") && text.starts_with(c.old_text));
        });
        ASSERT_NE(old, runs->end());
        auto note = replace_run_text(doc, c.page, static_cast<std::uint64_t>(old - runs->begin()), c.text);
        ASSERT_TRUE(note) << note.error().message();
        EXPECT_FALSE(*note) << "written in its own font";
        const std::string edited = testing::save_to(dir, doc, "edited.pdf");
        EXPECT_EQ(run("qpdf --check '" + edited + "'").status, 0);
        const int number = static_cast<int>(c.page) + 1;
        const std::string first = c.text.substr(0, c.text.find(' '));
        const std::vector<testing::Word> before = row_from(testing::poppler_words(c.file, number), first);
        const std::vector<testing::Word> after = row_from(testing::poppler_words(edited, number), first);
        ASSERT_GE(before.size(), 2u);
        ASSERT_GE(after.size(), 2u);
        std::string words;
        for (const testing::Word& w : after)
            if (w.text != ".") words += (words.empty() ? "" : " ") + w.text;
        EXPECT_EQ(words, c.words);
        // The page number where it stood.
        EXPECT_EQ(after.back().text, before.back().text);
        EXPECT_NEAR(after.back().box.x0, before.back().box.x0, 0.05);
        EXPECT_NEAR(after.back().box.x1, before.back().box.x1, 0.05);
        // The leaders on the row's old grid, ending where they ended, none missing after
        // the title.
        const std::vector<double> old_dots = dots_of(before), new_dots = dots_of(after);
        ASSERT_EQ(old_dots.empty(), new_dots.empty());
        if (old_dots.size() >= 2) {
            const double pitch = old_dots[1] - old_dots[0];
            EXPECT_NEAR(new_dots.back(), old_dots.back(), 0.05);
            for (std::size_t i = 1; i < new_dots.size(); ++i) EXPECT_NEAR(new_dots[i] - new_dots[i - 1], pitch, 0.05);
            const auto title_end = std::ranges::find(after, ".", &testing::Word::text) - 1;
            EXPECT_GT(new_dots.front(), title_end->box.x1);
            EXPECT_LT(new_dots.front() - title_end->box.x1, 2 * pitch) << "a dot's place left empty";
        }
        // The render differs from the page's only left of the page number, on the row.
        const testing::PixelBox row{before.front().box.x0 / 2, std::min(before.front().box.y0, after.front().box.y0) / 2,
                                    (before.back().box.x0 - 1) / 2,
                                    std::max(before.front().box.y1, after.front().box.y1) / 2};
        EXPECT_EQ(testing::differing_outside_boxes(testing::render(dir, edited, number),
                                                   testing::render(dir, c.file, number), {row}),
                  0);
    }
}

// A hand-made page rewritten by qpdf: three content streams, the second ASCIIHex
// encoded, with ' and ", a Tf inside q and Q, an ActualText span, a faux-bold copy
// and two runs on one baseline of one text object; and a vertical and a chained CMap.
std::string hand_made(const TempDir& dir) {
    const std::string a = "BT /F1 12 Tf 14 TL 72 734 Td (First line by quote) ' (Second line) ' ET";
    const std::string b = "BT /F1 12 Tf q /F1 8 Tf Q 14 TL 72 680 Td 1 0.5 (Spaced by double quote) \" ET";
    std::string hex;
    for (unsigned char ch : b) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", ch);
        hex += pair;
    }
    const std::string c =
        "/Span <</ActualText (Actual words)>> BDC BT /F1 12 Tf 72 620 Td (Act) Tj (ual words) Tj ET EMC "
        "BT /F1 12 Tf 72 590 Td (Bold face) Tj ET BT /F1 12 Tf 72.4 590 Td (Bold face) Tj ET "
        "BT /F1 12 Tf 72 560 Td (Left part) Tj [-4000] TJ (right part) Tj ET";
    const std::string pdf = testing::assemble_pdf(
        {{"<< /Type /Catalog /Pages 2 0 R >>"},
         {"<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
         {"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents [4 0 R 5 0 R 6 0 R] "
          "/Resources << /Font << /F1 7 0 R /V1 8 0 R /V2 9 0 R >> >> >>"},
         {"<< >>", a},
         {"<< /Filter /ASCIIHexDecode >>", hex + ">"},
         {"<< >>", c},
         {testing::kHelvetica},
         {"<< /Type /Font /Subtype /Type0 /BaseFont /Vertical /Encoding /Identity-V >>"},
         {"<< /Type /Font /Subtype /Type0 /BaseFont /Chained /Encoding 10 0 R >>"},
         {"<< /Type /CMap /UseCMap 11 0 R >>", "/CIDInit /ProcSet findresource begin"},
         {"<< /Type /CMap >>", "/WMode 1 def"}});
    const std::string hand = dir.write("hand.pdf", pdf);
    run("qpdf --qdf --object-streams=disable --stream-data=preserve --normalize-content=n '" + hand + "' '" + dir.file("qdf.pdf") + "'");
    return read_file(dir.file("qdf.pdf"));
}

TEST_F(RunReplacement, QuotesActualTextFauxBoldAndLaterRuns) {
    const std::string page = hand_made(dir);
    EXPECT_NE(page.find("/ASCIIHexDecode"), std::string::npos);
    check(page, 0, "Second line", {"single quote", "Second quoted line", Written::Own});
    check(page, 0, "Spaced by double quote", {"double quote", "Double quoted", Written::Own});
    check(page, 0, "First line by quote", {"euro", "First line, 5 \u20AC", Written::Own});
    check(page, 0, "Actual words", {"ActualText", "New words", Written::Own});
    check(page, 0, "Bold face", {"faux bold", "Plain face", Written::Own});
    check(page, 0, "Left part", {"later runs move", "L", Written::Own});
    if (!builtin_fallback_faces().japanese.empty())
        check(page, 0, "Left part", {"Greek", "\u03B1\u03B2\u03B3", Written::Type3});

    // The copy drawn over the run went with it; the quotes kept their line moves.
    cos::Document doc = testing::open_bytes(page);
    auto runs = read_text_runs(doc, 0);
    ASSERT_TRUE(runs);
    const auto bold = std::ranges::find_if(*runs, [](const TextRun& r) { return r.text == "Bold face"; });
    ASSERT_TRUE(replace_run_text(doc, 0, static_cast<std::uint64_t>(bold - runs->begin()), "Plain"));
    ASSERT_TRUE(replace_run_text(doc, 0, 0, "One"));
    auto after = read_text_runs(doc, 0);
    ASSERT_TRUE(after);
    EXPECT_EQ(std::ranges::count_if(*after, [](const TextRun& r) { return r.text.starts_with("Bold"); }), 0);
    const auto second = std::ranges::find_if(*after, [](const TextRun& r) { return r.text == "Second line"; });
    ASSERT_NE(second, after->end());
    EXPECT_EQ(second->baseline, 706);

    // The writing mode of the two composite fonts after qpdf's rewrite.
    const cos::Dictionary fonts = testing::page_fonts(doc);
    EXPECT_EQ(font_is_vertical(doc, *doc.resolved_dictionary(*fonts.get("V1"))), true);
    EXPECT_EQ(font_is_vertical(doc, *doc.resolved_dictionary(*fonts.get("V2"))), true);
    EXPECT_EQ(font_is_vertical(doc, *doc.resolved_dictionary(*fonts.get("F1"))), false);
}

TEST_F(RunReplacement, AType0Line) {
    // A copy of the Writer file with a line in a composite font of BIZ UDPGothic.
    if (builtin_fallback_faces().japanese.empty()) GTEST_SKIP() << "the built-in Japanese face is missing";
    const base::SharedBytes& face = builtin_fallback_faces().japanese.front().face.bytes;
    cos::Document doc = testing::open_bytes(read_file(kWriter));
    const std::string line = "\u7E26\u66F8\u304D\u306E\u8A66\u9A13";
    auto row = fonts::shape_text_row(face.view(), line);
    ASSERT_TRUE(row) << row.error();
    const content::PageRef first = *content::page_at(doc, 0);
    cos::Dictionary resources = *doc.resolved_dictionary(*first.dict.get("Resources"));
    cos::Dictionary fonts = *doc.resolved_dictionary(*resources.get("Font"));
    auto resource = fonts::embed_type0_font(doc, fonts, face.view(), "BIZ UDPGothic", fonts::shaped_row_mappings(*row));
    ASSERT_TRUE(resource) << resource.error();
    resources.set("Font", cos::Object::from_dictionary(std::move(fonts)));
    const std::string drawn = "q 0 g " + fonts::shaped_row_content(*resource, *row, 12, 72, 520) + "Q\n";
    const cos::ObjectId added = *doc.add_object(cos::Object::stream(cos::Stream::make(cos::Dictionary(), drawn)));
    cos::Array contents{*first.dict.get("Contents"), cos::Object::reference(added)};
    ASSERT_TRUE(update_dictionary_object(doc, first.id, [&](cos::Dictionary& page) {
        page.set("Contents", cos::Object::array(std::move(contents)));
        page.set("Resources", cos::Object::from_dictionary(std::move(resources)));
    }));
    auto bytes = cos::write_full(doc, cos::SaveOptions{});
    ASSERT_TRUE(bytes);
    const std::string source(bytes->begin(), bytes->end());
    EXPECT_NE(run("pdffonts '" + dir.write("type0.pdf", source) + "'").output.find("CID TrueType"), std::string::npos);
    check(source, 0, line, {"own composite font", "\u8A66\u9A13\u306E\u7E26\u66F8\u304D", Written::Own});
    check(source, 0, line, {"characters the font was not given", "\u65B0\u3057\u3044", Written::Type3});
}

}  // namespace
}  // namespace zantorel::edit

// Addressing, threads, updates and edits of existing comments.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "annot_fixture.hpp"
#include "zantorel/annot/addressing.hpp"
#include "zantorel/annot/edits.hpp"
#include "zantorel/annot/readers.hpp"
#include "zantorel/annot/redraw.hpp"
#include "zantorel/annot/threads.hpp"
#include "zantorel/annot/updates.hpp"
#include "zantorel/fonts/standard_text.hpp"

namespace zantorel::annot {
namespace {

using testing::dict;
using testing::document_of;
using testing::parse;

const CommentMeta kMeta{"nm-1", std::string("D:20240105102233Z")};

// Catalog 1, Pages 2, one page 3 whose Annots holds the given entries; the further
// objects are 4, 5, ...
cos::Document page_with(const std::string& annots, const std::vector<std::string>& objects) {
    std::vector<std::string> all = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots " + annots + " >>"};
    all.insert(all.end(), objects.begin(), objects.end());
    return document_of(all);
}

cos::Array annots_of(const cos::Document& doc) { return page_annots(doc, 3); }

std::vector<std::uint32_t> numbers(const cos::Array& annots) {
    std::vector<std::uint32_t> out;
    for (const cos::Object& o : annots) out.push_back(o.as_reference() ? o.as_reference()->number : 0);
    return out;
}

std::vector<double> numbers_of(const cos::Dictionary& d, std::string_view key) {
    return read_number_list(*d.get_array(key)).value_or(std::vector<double>{});
}

std::string text_of(const cos::Dictionary& d, std::string_view key) {
    const cos::PdfString* s = d.get(key) ? d.get(key)->as_string() : nullptr;
    return s ? cos::decode_text_string(s->view()) : std::string("<none>");
}

TEST(LocateComment, PositionsCountEveryEntryAndInlineCommentsBecomeObjects) {
    cos::Document doc = page_with("[4 0 R << /Type /Annot /Subtype /Square /Rect [0 0 10 10] >>]",
                                  {"<< /Subtype /Link /Rect [0 0 5 5] >>"});
    // Reading leaves the inline comment where it is.
    const auto square = read_comment(doc, 0, 1);
    ASSERT_TRUE(square);
    EXPECT_EQ(square->subtype, "Square");
    EXPECT_FALSE(annots_of(doc)[1].as_reference());

    const auto located = locate_comment(doc, 0, 1);
    ASSERT_TRUE(located);
    EXPECT_EQ(located->page, (cos::ObjectId{3, 0}));
    ASSERT_EQ(annots_of(doc)[1].as_reference(), located->comment);
    const auto again = locate_comment(doc, 0, 1);
    EXPECT_EQ(again, located);

    EXPECT_EQ(locate_comment(doc, 0, 2).error().message(), "there is no comment 2 on page 1");
    EXPECT_EQ(locate_comment(doc, 1, 0).error().message(), "page 2 does not exist");
}

TEST(ReadComment, FieldsFollowTheDictionary) {
    struct Case {
        std::string what;
        std::string annot;
        std::function<void(const Comment&)> check;
    };
    const Case cases[] = {
        {"a text box takes its colour from DA",
         "<< /Subtype /FreeText /Rect [0 0 9 9] /C [1 0 0] /DA (0 0 1 rg /Helv 12 Tf) >>",
         [](const Comment& c) { EXPECT_EQ(c.colour, (Rgb{0, 0, 1})); }},
        {"four numbers in C are no colour, in IC they are CMYK",
         "<< /Subtype /Square /Rect [0 0 9 9] /C [0 0 0 1] /IC [0 0 0 1] >>",
         [](const Comment& c) {
             EXPECT_FALSE(c.colour);
             EXPECT_EQ(c.fill, (Rgb{0, 0, 0}));
             EXPECT_TRUE(c.fillable);
             EXPECT_EQ(c.width, 1.0);
         }},
        {"IC is clamped", "<< /Subtype /Circle /Rect [0 0 9 9] /IC [2 -1 0.5] >>",
         [](const Comment& c) { EXPECT_EQ(c.fill, (Rgb{1, 0, 0.5})); }},
        {"IC too large or of two numbers", "<< /Subtype /Circle /Rect [0 0 9 9] /IC [10000000 0 0] >>",
         [](const Comment& c) { EXPECT_FALSE(c.fill); }},
        {"CA and BS are reported as stored", "<< /Subtype /Line /Rect [0 0 9 9] /CA 1.5 /BS << /W -2 >> >>",
         [](const Comment& c) {
             EXPECT_EQ(c.opacity, 1.5);
             EXPECT_EQ(c.width, -2.0);
             EXPECT_EQ(c.line_endings, (std::vector<LineEnding>{LineEnding::None, LineEnding::None}));
         }},
        {"unknown endings", "<< /Subtype /Line /Rect [0 0 9 9] /LE [/OpenArrow /Bogus] >>",
         [](const Comment& c) { EXPECT_FALSE(c.line_endings); }},
        {"a callout without LE", "<< /Subtype /FreeText /Rect [0 0 9 9] /CL [1 2 3 4] >>",
         [](const Comment& c) { EXPECT_EQ(c.line_endings, (std::vector<LineEnding>{LineEnding::None})); }},
        {"note icons", "<< /Subtype /Text /Rect [0 0 9 9] /Name /Star >>",
         [](const Comment& c) { EXPECT_EQ(c.icon, NoteIcon::Note); }},
        {"a locked flag by reference and as a real", "<< /Subtype /Square /Rect [0 0 9 9] /F 5 0 R >>",
         [](const Comment& c) { EXPECT_TRUE(c.locked); }},
    };
    for (const Case& c : cases) {
        cos::Document doc = page_with("[4 0 R]", {c.annot, "132"});
        const auto comment = read_comment(doc, 0, 0);
        ASSERT_TRUE(comment) << c.what;
        SCOPED_TRACE(c.what);
        c.check(*comment);
    }
}

TEST(Threads, RepliesStatesAndDeletion) {
    cos::Document doc =
        page_with("[4 0 R 5 0 R]", {"<< /Subtype /Link /Rect [0 0 5 5] >>",
                                    "<< /Type /Annot /Subtype /Square /Rect 6 0 R /C [1 0 0] /NM (parent) >>",
                                    "[10 10 50 50]"});
    const auto reply = add_reply(doc, 0, 1, "Réponse", "Ann", kMeta);
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, 2u);
    const cos::Dictionary r = dictionary_of(doc, annots_of(doc)[2].as_reference()->number);
    EXPECT_EQ(r.get("Rect")->as_reference(), (cos::ObjectId{6, 0}));  // the parent's reference, copied
    EXPECT_EQ(r.get_reference("IRT"), (cos::ObjectId{5, 0}));
    EXPECT_EQ(r.get_integer("F"), 28);
    EXPECT_EQ(r.get_name("Name"), "Comment");
    EXPECT_TRUE(r.get("C"));
    EXPECT_EQ(r.get("Contents")->as_string()->bytes.substr(0, 2), "\xFE\xFF");
    EXPECT_EQ(text_of(r, "M"), "D:20240105102233Z");
    EXPECT_EQ(text_of(r, "NM"), "nm-1");

    const auto state = set_review_state(doc, 0, 1, ReviewState::Accepted, "", CommentMeta{});
    ASSERT_TRUE(state);
    const cos::Dictionary s = dictionary_of(doc, annots_of(doc)[*state].as_reference()->number);
    EXPECT_EQ(text_of(s, "Contents"), "Accepted set by unknown");
    EXPECT_FALSE(s.get("T"));
    EXPECT_FALSE(s.get("M"));
    EXPECT_FALSE(s.get("NM"));
    EXPECT_EQ(text_of(s, "State"), "Accepted");
    EXPECT_EQ(text_of(s, "StateModel"), "Review");
    EXPECT_EQ(text_of(s, "Subj"), "Status");

    // A reply to the reply; then the whole thread goes, the link stays.
    ASSERT_TRUE(add_reply(doc, 0, 2, "again", "Bo", kMeta));
    EXPECT_EQ(annots_of(doc).size(), 5u);
    ASSERT_TRUE(delete_comments(doc, 0, 1));
    EXPECT_EQ(numbers(annots_of(doc)), (std::vector<std::uint32_t>{4}));
}

TEST(Threads, DeletionFindsRepliesListedBeforeTheirParentAndPopups) {
    cos::Document doc = page_with("[6 0 R 4 0 R 7 0 R 5 0 R 8 0 R]",
                                  {"<< /Subtype /Text /Rect [0 0 9 9] /Popup 5 0 R >>",
                                   "<< /Subtype /Popup /Rect [0 0 9 9] /Parent 4 0 R >>",
                                   "<< /Subtype /Text /Rect [0 0 9 9] /IRT 7 0 R >>",  // reply to the reply, first
                                   "<< /Subtype /Text /Rect [0 0 9 9] /IRT 4 0 R >>",
                                   "<< /Subtype /Circle /Rect [0 0 9 9] >>"});
    ASSERT_TRUE(delete_comments(doc, 0, 1));
    EXPECT_EQ(numbers(annots_of(doc)), (std::vector<std::uint32_t>{8}));

    // A locked comment stays, and so do its replies; deleting a reply leaves its parent.
    cos::Document locked = page_with("[4 0 R 5 0 R]", {"<< /Subtype /Square /Rect [0 0 9 9] /F 132 >>",
                                                       "<< /Subtype /Text /Rect [0 0 9 9] /IRT 4 0 R >>"});
    EXPECT_EQ(delete_comments(locked, 0, 0).error().message(), "the comment is locked");
    EXPECT_EQ(annots_of(locked).size(), 2u);
    ASSERT_TRUE(delete_comments(locked, 0, 1));
    EXPECT_EQ(numbers(annots_of(locked)), (std::vector<std::uint32_t>{4}));
    EXPECT_EQ(delete_comments(locked, 0, 7).error().kind(), AnnotError::Kind::NoComment);
}

TEST(Updates, WriteKeysInOneStore) {
    cos::Document doc = page_with("[4 0 R 6 0 R]", {"<< /Subtype /FreeText /Rect [0 0 100 50] /DA (/TiRo 14 Tf 0 g) >>",
                                                    "12", "<< /Subtype /Highlight /Rect [0 0 100 50] /QuadPoints [0 0 1 1 2 2 3 3] /L [1 2 3 4 5 6] >>"});
    ASSERT_TRUE(write_style(doc, {4, 0}, StyleChange{Rgb{1, 0, 0}, 0.4, -2, std::nullopt}, true, kMeta));
    const cos::Dictionary t = dictionary_of(doc, 4);
    EXPECT_EQ(t.get("DA")->as_string()->bytes, "1 0 0 rg /Helv 14 Tf");
    EXPECT_FALSE(t.get("C"));
    EXPECT_EQ(t.get("CA")->as_f64(), 0.4);
    EXPECT_EQ(t.get_dictionary("BS")->get("W")->as_f64(), 0.0);
    EXPECT_TRUE(t.get("RC"));
    ASSERT_TRUE(write_style(doc, {4, 0}, StyleChange{std::nullopt, 1.7, std::nullopt, std::nullopt}, true, kMeta));
    EXPECT_FALSE(dictionary_of(doc, 4).get("CA"));

    ASSERT_TRUE(shift_comment(doc, {6, 0}, 10, -5, kMeta));
    const cos::Dictionary h = dictionary_of(doc, 6);
    EXPECT_EQ(numbers_of(h, "Rect"), (std::vector<double>{10, -5, 110, 45}));
    EXPECT_EQ(numbers_of(h, "QuadPoints"), (std::vector<double>{10, -5, 11, -4, 12, -3, 13, -2}));
    EXPECT_EQ(numbers_of(h, "L"), (std::vector<double>{11, -3, 13, -1, 5, 6}));

    const auto not_dict = write_flags(doc, {5, 0}, 4);
    EXPECT_EQ(not_dict.error().message(), "object 5 0 R is not a dictionary");
    ASSERT_TRUE(write_annots_key(doc, {3, 0}, {}));
    EXPECT_FALSE(dictionary_of(doc, 3).contains_key("Annots"));

    cos::Dictionary line = dict("<< /Subtype /Line /L [100 100 200 100] /LE [/None /OpenArrow] /Rect [100 100 200 100] >>");
    widen_for_line_endings(line);
    EXPECT_EQ(read_number_list(*line.get_array("Rect")), (std::vector<double>{89.5, 89.5, 210.5, 110.5}));
}

TEST(Updates, AnnotsBehindAReferenceIsReplacedInPlace) {
    cos::Document doc = document_of({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] >>",
                                     "<< /Type /Page /Annots 4 0 R >>", "[]"});
    ASSERT_TRUE(write_page_annots(doc, {3, 0}, {}));
    EXPECT_TRUE(doc.get_object(4)->as_array());
    EXPECT_TRUE(dictionary_of(doc, 3).get_reference("Annots"));
}

TEST(Edits, MoveResizeFillAndProperties) {
    cos::Document doc = page_with(
        "[4 0 R 6 0 R 7 0 R 8 0 R 9 0 R]",
        {"<< /Type /Annot /Subtype /Highlight /Rect [0 0 100 50] /QuadPoints [0 50 100 50 0 0 100 0] /Popup 5 0 R >>",
         "<< /Subtype /Popup /Rect [0 0 10 10] >>",
         "<< /Type /Annot /Subtype /Ink /Rect [0 0 100 100] /InkList [[10 10 90 90]] /C [0 0 1] >>",
         "<< /Type /Annot /Subtype /FreeText /Rect [-0.5 -0.5 100 100] /CL [10 10 60 60 100 80] /DA (0 g /Helv 12 Tf) "
         "/Contents (x) >>",
         "<< /Type /Annot /Subtype /Circle /Rect [0 0 50 50] /C [1 0 0] >>",
         "<< /Type /Annot /Subtype /Line /Rect [0 0 50 50] /L [0 0 50 50] /C [1 0 0] >>"});
    EXPECT_EQ(move_comment(doc, 0, 99, INFINITY, 0, kMeta).error().message(), "invalid offset");
    ASSERT_TRUE(move_comment(doc, 0, 0, 10, -5, kMeta));
    EXPECT_EQ(numbers_of(dictionary_of(doc, 5), "Rect"), (std::vector<double>{10, -5, 20, 5}));
    EXPECT_FALSE(dictionary_of(doc, 5).get("M"));
    EXPECT_FALSE(dictionary_of(doc, 4).get("AP"));  // moving redraws nothing

    ASSERT_TRUE(resize_comment(doc, 0, 1, Rect{0, 0, 200, 100}, kMeta));
    const cos::Dictionary ink = dictionary_of(doc, 6);
    EXPECT_EQ(numbers_of(ink, "Rect"), (std::vector<double>{0, 0, 200, 100}));
    const cos::Array* stroke = ink.get_array("InkList")->front().as_array();
    EXPECT_EQ(read_number_list(*stroke), (std::vector<double>{10, 10, 190, 90}));
    EXPECT_TRUE(ink.get("AP"));

    ASSERT_TRUE(resize_comment(doc, 0, 2, Rect{100, 50, 200, 100}, kMeta));
    const cos::Dictionary callout = dictionary_of(doc, 7);
    EXPECT_EQ(numbers_of(callout, "CL"), (std::vector<double>{10, 10, 60, 60, 100, 75}));
    EXPECT_EQ(numbers_of(callout, "Rect"), (std::vector<double>{-0.5, -0.5, 200, 100}));
    ASSERT_TRUE(resize_comment(doc, 0, 2, Rect{40, 20, 120, 50}, kMeta));
    EXPECT_EQ(numbers_of(dictionary_of(doc, 7), "CL"), (std::vector<double>{10, 10, 60, 60, 80, 50}));
    EXPECT_EQ(resize_comment(doc, 0, 3, Rect{0, 0, 0.5, 10}, kMeta).error().message(), "invalid rectangle (too small)");
    EXPECT_EQ(resize_comment(doc, 0, 4, Rect{0, 0, 50, 10}, kMeta).error().message(), "Line comments can't be resized");

    ASSERT_TRUE(set_fill(doc, 0, 3, Rgb{2, 0, 0}, kMeta));
    EXPECT_EQ(numbers_of(dictionary_of(doc, 8), "IC"), (std::vector<double>{1, 0, 0}));
    EXPECT_EQ(set_fill(doc, 0, 4, Rgb{0, 0, 0}, kMeta).error().message(),
              "only rectangles, ovals and polygons can be filled");
    EXPECT_EQ(set_fill(doc, 0, 3, Rgb{1e7, 0, 0}, kMeta).error().message(), "invalid fill colour");

    EXPECT_EQ(set_comment_properties(doc, 0, 0, std::nullopt, std::nullopt, NoteIcon::Key, kMeta).error().message(),
              "only sticky notes have an icon");
    ASSERT_TRUE(set_comment_properties(doc, 0, 0, std::nullopt, std::string("Topic"), std::nullopt, kMeta));
    EXPECT_EQ(text_of(dictionary_of(doc, 4), "Subj"), "Topic");
    EXPECT_TRUE(orient_picture_stamp(doc, 0, 99, 45));
    EXPECT_EQ(orient_picture_stamp(doc, 0, 3, 90).error().message(), "only a picture stamp can be oriented");
}

TEST(Edits, MarksLocksAndText) {
    cos::Document doc = page_with("[4 0 R 5 0 R 6 0 R]",
                                  {"<< /Type /Annot /Subtype /Highlight /Rect [0 0 100 50] /F 4 /RC (x) "
                                   "/QuadPoints [0 50 100 50 0 0 100 0] >>",
                                   "<< /Type /Annot /Subtype /FreeText /Rect [0 100 200 150] /BS << /W 1 >> "
                                   "/DA (0 g /Helv 12 Tf) >>",
                                   "<< /Subtype /Popup /Rect [0 0 9 9] >>"});
    for (bool marked : {true, true, false}) ASSERT_TRUE(mark_comment(doc, 0, 0, marked, "", kMeta));
    const cos::Dictionary last = dictionary_of(doc, annots_of(doc).back().as_reference()->number);
    EXPECT_EQ(text_of(last, "Contents"), "Unmarked set by unknown");
    EXPECT_EQ(text_of(last, "StateModel"), "Marked");
    EXPECT_EQ(last.get_integer("F"), 30);
    EXPECT_EQ(mark_comment(doc, 0, 2, true, "", kMeta).error().message(), "pop-ups can't be marked");

    ASSERT_TRUE(set_comment_text(doc, 0, 0, "new", kMeta));
    EXPECT_FALSE(dictionary_of(doc, 4).get("RC"));
    EXPECT_EQ(numbers_of(dictionary_of(doc, 4), "Rect"), (std::vector<double>{0, 0, 100, 50}));

    // Three lines at 12 points in a box 200 wide with a 1-point border: 6 + 2 + 43.2 high.
    ASSERT_TRUE(set_comment_text(doc, 0, 1, "one\ntwo\nthree", kMeta));
    const std::vector<double> box = numbers_of(dictionary_of(doc, 5), "Rect");
    ASSERT_EQ(box.size(), 4u);
    EXPECT_DOUBLE_EQ(box[2] - box[0], 200);
    EXPECT_NEAR(box[3] - box[1], 51.2, 1e-9);
    EXPECT_DOUBLE_EQ(box[3], 150);

    ASSERT_TRUE(set_comment_locked(doc, 0, 0, true));
    EXPECT_EQ(dictionary_of(doc, 4).get_integer("F"), 132);
    ASSERT_TRUE(set_comment_locked(doc, 0, 0, true));
    EXPECT_EQ(dictionary_of(doc, 4).get_integer("F"), 132);
    // Locked: the text stays; replies and marks are still allowed.
    EXPECT_EQ(set_comment_text(doc, 0, 0, "changed", kMeta).error().message(), "the comment is locked");
    EXPECT_EQ(text_of(dictionary_of(doc, 4), "Contents"), "new");
    EXPECT_TRUE(add_reply(doc, 0, 0, "still", "", kMeta));
    EXPECT_TRUE(mark_comment(doc, 0, 0, true, "", kMeta));
    ASSERT_TRUE(set_comment_locked(doc, 0, 0, false));
    EXPECT_EQ(dictionary_of(doc, 4).get_integer("F"), 4);
}

TEST(Restyle, EndingsMustFitTheComment) {
    cos::Document doc = page_with("[4 0 R 5 0 R 6 0 R 7 0 R 8 0 R]",
                                  {"<< /Type /Annot /Subtype /Line /Rect [0 0 100 100] /L [10 10 90 90] /C [1 0 0] >>",
                                   "<< /Type /Annot /Subtype /FreeText /IT /FreeTextCallout /Rect [0 0 100 100] /RD [30 30 0 0] /CL [0 0 10 10 30 50] "
                                   "/DA (0 g /Helv 12 Tf) >>",
                                   "<< /Type /Annot /Subtype /Square /Rect [0 0 100 100] /C [1 0 0] >>",
                                   "<< /Type /Annot /Subtype /Sound /Rect [0 0 100 100] >>",
                                   "<< /Type /Annot /Subtype /Square /Rect [0 0 100 100] /F 128 >>"});
    using E = std::vector<LineEnding>;
    const std::string none = "this comment has no line endings to change";
    EXPECT_TRUE(restyle_comment(doc, 0, 0, StyleChange{{}, {}, {}, E{LineEnding::None, LineEnding::OpenArrow}}, kMeta));
    EXPECT_GT(numbers_of(dictionary_of(doc, 4), "Rect")[2], 100);  // grown for the arrow
    EXPECT_EQ(restyle_comment(doc, 0, 0, StyleChange{{}, {}, {}, E{LineEnding::None}}, kMeta).error().message(), none);
    const auto callout = restyle_comment(doc, 0, 1, StyleChange{Rgb{1, 0, 0}, {}, {}, E{LineEnding::Circle}}, kMeta);
    EXPECT_TRUE(callout) << callout.error().message();
    EXPECT_EQ(dictionary_of(doc, 5).get("DA")->as_string()->bytes, "1 0 0 rg /Helv 12 Tf");
    EXPECT_EQ(restyle_comment(doc, 0, 2, StyleChange{{}, {}, {}, E{}}, kMeta).error().message(), none);
    EXPECT_TRUE(restyle_comment(doc, 0, 2, StyleChange{{}, 2.5, {}, {}}, kMeta));
    EXPECT_FALSE(dictionary_of(doc, 6).get("CA"));
    EXPECT_EQ(restyle_comment(doc, 0, 2, StyleChange{{}, NAN, {}, {}}, kMeta).error().message(), "invalid style");
    EXPECT_EQ(restyle_comment(doc, 0, 3, StyleChange{{}, NAN, {}, {}}, kMeta).error().message(),
              "Sound comments can't be restyled yet (their appearance can't be regenerated)");
    EXPECT_EQ(restyle_comment(doc, 0, 4, StyleChange{}, kMeta).error().message(), "the comment is locked");
}

TEST(Redraw, ForeignTextIsProtectedUnlessTheAppearanceIsOurs) {
    cos::Document doc = page_with("[4 0 R 5 0 R]",
                                  {"<< /Type /Annot /Subtype /FreeText /Rect [0 0 100 50] /AP << /N 6 0 R >> "
                                   "/DA (0 g /Helv 12 Tf) /Contents <FEFF03A9> >>",
                                   "<< /Type /Annot /Subtype /FreeText /Rect [0 0 100 50] /DA (0 g /Helv 12 Tf) "
                                   "/Contents <FEFF03A9> >>",
                                   "<< /Subtype /Form /BBox [0 0 1 1] >>"});
    const auto refused = regenerate_appearance(doc, {4, 0});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(),
              "Zantorel can't redraw this comment: the standard fonts can't draw \"\u03A9\" (U+03A9) in the comment's "
              "text, which would then show as ? (the comment was left as it is)");
    ASSERT_TRUE(regenerate_appearance(doc, {5, 0}));
    EXPECT_EQ(fonts::recorded_undrawn_char(dictionary_of(doc, 5)), U'\u03A9');
    ASSERT_TRUE(regenerate_appearance(doc, {5, 0}));  // now ours: it may be redrawn
    EXPECT_EQ(redraw_refusal("x", 0x85).find("\\u{85}") != std::string::npos, true);
}

TEST(Redraw, GeneratedAppearancesAreCachedForTheDisplay) {
    cos::Document doc = page_with("[4 0 R 5 0 R]", {"<< /Type /Annot /Subtype /Square /Rect [0 0 50 50] /C [1 0 0] >>",
                                                    "<< /Subtype /Link /Rect [0 0 5 5] >>"});
    AppearanceCache cache;
    const auto copy = with_generated_appearances(doc, cache);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(dictionary_of(*copy, 4).get("AP"));
    EXPECT_FALSE(dictionary_of(doc, 4).get("AP"));
    EXPECT_EQ(cache.misses, 1u);
    ASSERT_TRUE(with_generated_appearances(doc, cache));
    EXPECT_EQ(cache.hits, 1u);
    EXPECT_EQ(cache.misses, 1u);
    EXPECT_FALSE(with_generated_appearances(*copy, cache));  // nothing needs one any more
}

TEST(Eraser, CutsStrokesAndDeletesEmptyDrawings) {
    auto drawing = [](std::string extra) {
        return page_with("[4 0 R 5 0 R]", {"<< /Type /Annot /Subtype /Ink /Rect [0 0 100 10] /InkList [[0 0 100 0]] "
                                           "/C [0 0 1] " + extra + ">>",
                                           "<< /Type /Annot /Subtype /Square /Rect [0 0 9 9] >>"});
    };
    cos::Document doc = drawing("");
    const auto erased = erase_ink(doc, 0, 0, {{50, 0}}, 10, kMeta);
    ASSERT_TRUE(erased);
    EXPECT_TRUE(*erased);
    const cos::Dictionary ink = dictionary_of(doc, 4);
    const cos::Array& strokes = *ink.get_array("InkList");
    ASSERT_EQ(strokes.size(), 2u);
    EXPECT_EQ(read_number_list(*strokes[0].as_array())->back(), 0);
    EXPECT_DOUBLE_EQ(read_number_list(*strokes[0].as_array())->at(14), 35);  // the eighth sample of the left half
    EXPECT_DOUBLE_EQ(read_number_list(*strokes[1].as_array())->front(), 65);
    EXPECT_EQ(numbers_of(ink, "Rect"), (std::vector<double>{-1.5, -1.5, 101.5, 1.5}));

    cos::Document missed = drawing("/BS << /W 3 >>");
    EXPECT_EQ(erase_ink(missed, 0, 0, {{50, 30}}, 10, kMeta), false);
    EXPECT_EQ(read_number_list(*dictionary_of(missed, 4).get_array("InkList")->front().as_array())->size(), 4u);
    EXPECT_EQ(erase_ink(missed, 0, 0, {{0, 0}, {100, 0}}, 10, kMeta), true);
    EXPECT_EQ(numbers(annots_of(missed)), (std::vector<std::uint32_t>{5}));

    for (double radius : {0.0, -1.0, double(INFINITY)})
        EXPECT_EQ(erase_ink(doc, 0, 0, {{0, 0}}, radius, kMeta).error().message(), "invalid eraser path");
    EXPECT_EQ(erase_ink(doc, 0, 0, {}, 1, kMeta).error().message(), "invalid eraser path");
    EXPECT_EQ(erase_ink(doc, 0, 1, {{0, 0}}, 1, kMeta).error().message(), "only drawings can be erased");
}

TEST(Eraser, LongSegmentsAreSampledWithinBounds) {
    // One segment of 100,000 points at radius 0.01: 2,000 samples, not 20,000,000.
    cos::Document doc = page_with("[4 0 R]", {"<< /Type /Annot /Subtype /Ink /Rect [0 0 100000 10] "
                                              "/InkList [[0 0 100000 0]] /C [0 0 1] >>"});
    ASSERT_EQ(erase_ink(doc, 0, 0, {{50000, 0}}, 0.01, kMeta), true);
    std::size_t numbers_left = 0;
    const cos::Dictionary erased = dictionary_of(doc, 4);
    for (const cos::Object& stroke : *erased.get_array("InkList")) numbers_left += stroke.as_array()->size();
    EXPECT_LE(numbers_left, 2 * 2001u);
    // More than 4,000,000 samples in one call are refused before anything changes.
    std::string strokes;
    for (int i = 0; i < 2001; ++i) strokes += "[0 0 100000 0] ";
    cos::Document large = page_with("[4 0 R]", {"<< /Type /Annot /Subtype /Ink /Rect [0 0 100000 10] /InkList [" +
                                                strokes + "] /C [0 0 1] >>"});
    EXPECT_EQ(erase_ink(large, 0, 0, {{5, 5}}, 0.01, kMeta).error().message(), "the drawing is too large to erase");
}

}  // namespace
}  // namespace zantorel::annot

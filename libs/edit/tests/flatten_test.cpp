// Flattening comments and form fields: what is drawn and how, what leaves the pages
// with it, what stays, the refusal before anything changes, the field tree, and the
// written files read by qpdf, pdftoppm and pdftotext.
#include <gtest/gtest.h>

#include "edit_fixture.hpp"
#include "outside_fixture.hpp"
#include "zantorel/edit/flatten.hpp"
#include "zantorel/edit/lib.hpp"
#include "zantorel/edit/marked.hpp"
#include "zantorel/edit/text_runs.hpp"

namespace zantorel::edit {
namespace {

using testing::Body;
using testing::open_pdf;

// An appearance stream of the given box drawing a filled rectangle over it.
Body appearance(const std::string& bbox = "0 0 200 50", const std::string& more = "") {
    return {"<< /Type /XObject /Subtype /Form /BBox [" + bbox + "] " + more + " >>", std::string("0 0 1 rg 0 0 200 50 re f")};
}

cos::Dictionary page_dict(const cos::Document& doc, std::uint64_t page = 0) { return page_entry_at(doc, page)->dict; }

std::string contents_text(const cos::Document& doc, std::uint64_t page = 0) {
    std::string out;
    for (const ContentPiece& piece : page_content_pieces(doc, page_dict(doc, page)))
        out += std::string(base::as_chars(base::ByteView(piece.data)));
    return out;
}

std::size_t annots_count(const cos::Document& doc, std::uint64_t page = 0) {
    const cos::Dictionary dict = page_dict(doc, page);
    const cos::Object* value = dict.get("Annots");
    if (!value) return 0;
    const cos::ObjectRef array = doc.resolve(*value);
    return array && array->as_array() ? array->as_array()->size() : 0;
}

std::uint64_t flattened(cos::Document& doc, FlattenComments comments, bool fields) {
    const std::vector<std::uint64_t> pages = all_page_indices(doc);
    auto done = flatten_annotations(doc, pages, comments, fields);
    EXPECT_TRUE(done.has_value()) << (done ? "" : done.error().message());
    return done ? *done : 0;
}

// Page 3; annotations from object 4 on, as given; appearances and others after them.
cos::Document page_of(const std::string& page_extra, std::vector<Body> objects) {
    std::vector<Body> bodies{{"<< /Type /Catalog /Pages 2 0 R >>"},
                             {"<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                             {"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + page_extra + " >>"}};
    for (Body& b : objects) bodies.push_back(std::move(b));
    return open_pdf(bodies);
}

TEST(Flatten, ACommentIsDrawnAndLeavesWithItsRepliesAndPopup) {
    // 4 square (drawn), 5 its pop-up, 6 a reply to it, 7 a reply to the reply that comes
    // later, 8 a reply to 9 that comes before 9, 9 a reply to 6, 10 a link, 11 the
    // appearance.
    cos::Document doc = page_of("/Annots [4 0 R 5 0 R 6 0 R 7 0 R 8 0 R 9 0 R 10 0 R]",
                                {{"<< /Type /Annot /Subtype /Square /Rect [100 200 300 250] /AP << /N 11 0 R >> "
                                  "/Popup 5 0 R >>"},
                                 {"<< /Type /Annot /Subtype /Popup /Parent 4 0 R /Rect [0 0 1 1] >>"},
                                 {"<< /Type /Annot /Subtype /Text /IRT 4 0 R /F 2 /Rect [0 0 1 1] >>"},
                                 {"<< /Type /Annot /Subtype /Text /IRT 6 0 R /F 2 /Rect [0 0 1 1] >>"},
                                 {"<< /Type /Annot /Subtype /Text /IRT 9 0 R /F 2 /Rect [0 0 1 1] >>"},
                                 {"<< /Type /Annot /Subtype /Text /IRT 6 0 R /F 2 /Rect [0 0 1 1] >>"},
                                 {"<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] >>"},
                                 appearance()});
    EXPECT_EQ(flattened(doc, FlattenComments::All, false), 1u);
    EXPECT_NE(contents_text(doc).find("q 1 0 0 1 100 200 cm /ZTFl0 Do Q\n"), std::string::npos) << contents_text(doc);
    // Left: 8 (its parent reply came later) and the link.
    const cos::Dictionary page = page_dict(doc);
    const cos::Array& left = *page.get("Annots")->as_array();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].as_reference(), (cos::ObjectId{8, 0}));
    EXPECT_EQ(left[1].as_reference(), (cos::ObjectId{10, 0}));
    const cos::Dictionary xobjects = *doc.resolved_dictionary(*doc.resolved_dictionary(*page_dict(doc).get("Resources"))->get("XObject"));
    EXPECT_EQ(xobjects.get("ZTFl0")->as_reference(), (cos::ObjectId{11, 0}));
    // The drawing stream is marked, in front of the page's (empty) content.
    const cos::Array& contents = *page.get("Contents")->as_array();
    EXPECT_EQ(stream_mark(doc, contents.back()), std::optional<std::string>("Flattened"));

    // Flattening again draws nothing and adds no stream.
    const std::size_t streams = contents.size();
    EXPECT_EQ(flattened(doc, FlattenComments::All, true), 0u);
    EXPECT_EQ(page_dict(doc).get("Contents")->as_array()->size(), streams);
}

TEST(Flatten, LandingOfTheAppearanceOnItsRectangle) {
    struct Case {
        const char* what;
        std::string bbox, more, line;
    };
    const Case cases[] = {
        {"plain", "0 0 200 50", "", "q 1 0 0 1 100 200 cm /ZTFl0 Do Q\n"},
        {"scaled box", "0 0 400 25", "", "q 0.5 0 0 2 100 200 cm /ZTFl0 Do Q\n"},
        // A quarter turn: the turned box is 50 wide and 200 high.
        {"turned", "0 0 200 50", "/Matrix [0 1 -1 0 0 0]", "q 4 0 0 0.25 300 200 cm /ZTFl0 Do Q\n"},
    };
    for (const Case& c : cases) {
        cos::Document doc = page_of("/Annots [4 0 R]", {{"<< /Subtype /Circle /Rect [300 250 100 200] /AP << /N 5 0 R >> >>"},
                                                        appearance(c.bbox, c.more)});
        EXPECT_EQ(flattened(doc, FlattenComments::All, false), 1u) << c.what;
        EXPECT_NE(contents_text(doc).find(c.line), std::string::npos) << c.what << ": " << contents_text(doc);
        EXPECT_FALSE(page_dict(doc).contains_key("Annots")) << c.what;  // a direct array that empties goes
    }
}

TEST(Flatten, WhatStaysOnThePage) {
    // 4 hidden comment with 5 its pop-up, 6 no-view, 7 print-only (flattened), 8 a
    // widget (fields not chosen), 9 a comment with a degenerate box; 10, whose
    // appearance state is missing, is given a generated appearance and drawn.
    cos::Document doc = page_of(
        "/Annots [4 0 R 5 0 R 6 0 R 7 0 R 8 0 R 9 0 R 10 0 R]",
        {{"<< /Subtype /Square /F 2 /Rect [0 0 10 10] /AP << /N 11 0 R >> /Popup 5 0 R >>"},
         {"<< /Subtype /Popup /Parent 4 0 R /Rect [0 0 1 1] >>"},
         {"<< /Subtype /Square /F 32.0 /Rect [0 0 10 10] /AP << /N 11 0 R >> >>"},
         {"<< /Subtype /Square /F 4 /Rect [0 0 10 10] /AP << /N 11 0 R >> >>"},
         {"<< /Subtype /Widget /FT /Tx /Rect [0 0 10 10] /AP << /N 11 0 R >> >>"},
         {"<< /Subtype /Square /Rect [0 0 10 10] /AP << /N 12 0 R >> >>"},
         {"<< /Subtype /Square /Rect [0 0 10 10] /AS /On /AP << /N << /Off 11 0 R >> >> >>"},
         appearance(),
         appearance("0 0 0 50")});
    EXPECT_EQ(flattened(doc, FlattenComments::All, false), 2u);
    EXPECT_EQ(annots_count(doc), 5u);

    // Fill & Sign only: the widget, the link and the ordinary comment stay.
    cos::Document marks = page_of("/Annots [4 0 R 5 0 R 6 0 R]",
                                  {{"<< /Subtype /FreeText /ZTFillSign true /Rect [0 0 10 10] /AP << /N 7 0 R >> >>"},
                                   {"<< /Subtype /Widget /FT /Tx /Rect [0 0 10 10] >>"},
                                   {"<< /Subtype /Square /Rect [0 0 10 10] /AP << /N 7 0 R >> >>"},
                                   appearance()});
    auto done = flatten_fill_sign(marks, all_page_indices(marks));
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(*done, 1u);
    EXPECT_EQ(annots_count(marks), 2u);
}

TEST(Flatten, AnnotsHeldApartAndInheritedResources) {
    // Two pages share the indirect Annots 6; page 4 has its own indirect Annots 7.
    // Resources are inherited from the tree and already hold ZTFl0.
    std::vector<Body> bodies{
        {"<< /Type /Catalog /Pages 2 0 R >>"},
        {"<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /Resources << /XObject << /ZTFl0 10 0 R >> >> >>"},
        {"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots 6 0 R >>"},
        {"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots 6 0 R >>"},
        {"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots 7 0 R >>"},
        {"[8 0 R]"},
        {"[9 0 R]"},
        {"<< /Subtype /Square /Rect [0 0 10 10] /AP << /N 10 0 R >> >>"},
        {"<< /Subtype /Square /Rect [0 0 10 10] /AP << /N 10 0 R >> >>"},
        appearance()};
    cos::Document doc = open_pdf(bodies);
    // The shared comment is drawn on both pages, as readers show it on both.
    EXPECT_EQ(flattened(doc, FlattenComments::All, false), 3u);
    // The shared array was not emptied under the second page: the first page lost its
    // own (direct, empty) list; the second, the array's last user, empties it in place.
    EXPECT_FALSE(page_dict(doc, 0).contains_key("Annots"));
    EXPECT_EQ(page_dict(doc, 1).get("Annots")->as_reference(), std::optional<cos::ObjectId>(cos::ObjectId{6, 0}));
    EXPECT_TRUE(doc.get_object(6)->as_array()->empty());
    EXPECT_EQ(page_dict(doc, 2).get("Annots")->as_reference(), std::optional<cos::ObjectId>(cos::ObjectId{7, 0}));
    EXPECT_TRUE(doc.get_object(7)->as_array()->empty());
    // Own resources with the next free name.
    const cos::ObjectRef page = doc.get_object(3);
    const cos::Dictionary* own = page->as_dictionary()->get("Resources")->as_dictionary();
    ASSERT_TRUE(own);
    EXPECT_TRUE(own->get("XObject")->as_dictionary()->contains_key("ZTFl1"));
    EXPECT_NE(contents_text(doc, 0).find("/ZTFl1 Do"), std::string::npos);
}

TEST(Flatten, AnAppearanceWithoutSubtypeIsMadeAForm) {
    cos::Document doc = page_of("/Annots [4 0 R]", {{"<< /Subtype /Square /Rect [0 0 10 10] /AP << /N 5 0 R >> >>"},
                                                    {"<< /BBox [0 0 10 10] >>", std::string("0 g 0 0 10 10 re f")}});
    EXPECT_EQ(flattened(doc, FlattenComments::All, false), 1u);
    EXPECT_EQ(doc.get_object(5)->as_stream()->dict.get_name("Subtype"), std::optional<std::string_view>("Form"));
}

TEST(Flatten, RefusalsComeBeforeAnyChange) {
    struct Case {
        const char* what;
        std::string annotation;
        std::string message;
    };
    const std::string tail = "), which its font can't draw, and flattening would make that permanent (nothing was "
                             "flattened); change or remove that text first";
    const Case cases[] = {
        {"recorded on a comment", "<< /Subtype /Square /Rect [0 0 9 9] /AP << /N 6 0 R >> /ZTUndrawn <FEFF20AC> >>",
         "can't flatten a comment on page 2: it shows ? in place of \"\xE2\x82\xAC\" (U+20AC" + tail},
        {"recorded on a widget", "<< /Subtype /Widget /Rect [0 0 9 9] /ZTUndrawn <FEFF0301> >>",
         "can't flatten a form field on page 2: it shows ? in place of \"\\u{301}\" (U+0301" + tail},
        {"text the generated look can't draw", "<< /Subtype /FreeText /Rect [0 0 99 99] /DA (/Helv 12 Tf) "
                                               "/Contents <FEFFD83DDE00> >>",
         "can't flatten a comment on page 2: it shows ? in place of \"\xF0\x9F\x98\x80\" (U+1F600" + tail},
    };
    for (const Case& c : cases) {
        // Page 1 has a comment that could be flattened; page 2 the refused one.
        std::vector<Body> bodies{
            {"<< /Type /Catalog /Pages 2 0 R >>"},
            {"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
            {"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [5 0 R] >>"},
            {"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [7 0 R] >>"},
            {"<< /Subtype /Square /Rect [0 0 9 9] /AP << /N 6 0 R >> >>"},
            appearance(),
            {c.annotation}};
        cos::Document doc = open_pdf(bodies);
        const std::string before = testing::saved(doc);
        auto done = flatten_document(doc, all_page_indices(doc), true, true);
        ASSERT_FALSE(done.has_value()) << c.what;
        EXPECT_EQ(done.error().message(), c.message) << c.what;
        EXPECT_EQ(testing::saved(doc), before) << c.what;
    }
    cos::Document doc = page_of("", {});
    const std::uint64_t past[] = {0, 3};
    EXPECT_EQ(flatten_document(doc, past, true, true).error().message(), "page 4 does not exist");
}

TEST(Flatten, EscapedCharacters) {
    const std::pair<char32_t, std::string> cases[] = {
        {U'a', "a"},       {U'\\', "\\\\"},   {U'"', "\\\""},        {U'\'', "\\'"},
        {U'\t', "\\t"},    {U'\n', "\\n"},    {U'\r', "\\r"},        {U'\0', "\\0"},
        {0x7F, "\\u{7f}"}, {0x200B, "\\u{200b}"}, {0x20AC, "\xE2\x82\xAC"}, {0x0301, "\\u{301}"},
        {U' ', " "},       {0xA0, "\\u{a0}"},
    };
    for (const auto& [c, want] : cases) EXPECT_EQ(escaped_char(c), want) << static_cast<unsigned>(c);
}

// Fields 20 (terminal, widget 4 on the page), 21 (parent of widgets 5 and 6, 6 on
// page 2), 22 (terminal on no page); widget 4 has no appearance.
std::vector<Body> form_bodies(bool two_pages) {
    return {{"<< /Type /Catalog /Pages 2 0 R /AcroForm 7 0 R >>"},
            {two_pages ? "<< /Type /Pages /Kids [3 0 R 10 0 R] /Count 2 >>" : "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
            {"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R 5 0 R] >>"},
            {"<< /Subtype /Widget /FT /Tx /T (a) /Rect [0 0 10 10] >>"},
            {"<< /Subtype /Widget /Parent 9 0 R /Rect [0 0 10 10] /AP << /N 8 0 R >> >>"},
            {"<< /Subtype /Widget /Parent 9 0 R /Rect [0 0 10 10] /AP << /N 8 0 R >> >>"},
            {"<< /Fields [4 0 R 9 0 R 11 0 R] >>"},
            appearance(),
            {"<< /FT /Tx /T (b) /Kids [5 0 R 6 0 R] >>"},
            {"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [6 0 R] >>"},
            {"<< /FT /Tx /T (c) >>"}};
}

std::vector<std::uint32_t> field_numbers(const cos::Document& doc) {
    std::vector<std::uint32_t> out;
    for (const cos::Object& f : *doc.get_object(7)->as_dictionary()->get("Fields")->as_array())
        out.push_back(f.as_reference()->number);
    return out;
}

TEST(Flatten, TheFieldTreeLosesRemovedWidgets) {
    // All pages: every terminal field without a widget on a page goes, also c.
    cos::Document all = open_pdf(form_bodies(true));
    EXPECT_EQ(flattened(all, FlattenComments::None, true), 2u);  // a is removed undrawn
    EXPECT_TRUE(field_numbers(all).empty());

    // Page 1 alone: a goes, b keeps its kid 6 on page 2, c stays.
    cos::Document some = open_pdf(form_bodies(true));
    const std::uint64_t first[] = {0};
    ASSERT_TRUE(flatten_document(some, first, false, true).has_value());
    EXPECT_EQ(field_numbers(some), (std::vector<std::uint32_t>{9, 11}));
    EXPECT_EQ(some.get_object(9)->as_dictionary()->get("Kids")->as_array()->size(), 1u);

    // Comments only leave the tree as it is.
    cos::Document comments = open_pdf(form_bodies(false));
    EXPECT_EQ(flattened(comments, FlattenComments::All, false), 0u);
    EXPECT_EQ(field_numbers(comments).size(), 3u);

    // A document without pages loses every terminal field.
    std::vector<Body> empty = form_bodies(false);
    empty[1] = {"<< /Type /Pages /Kids [] /Count 0 >>"};
    cos::Document none = open_pdf(empty);
    EXPECT_EQ(flattened(none, FlattenComments::None, true), 0u);
    EXPECT_TRUE(field_numbers(none).empty());
}

// The written file: qpdf finds nothing wrong and no annotation left, pdftoppm draws
// the page as it drew it with the annotations, and pdftotext reads the field's value.
TEST(Flatten, OutsideToolsSeeThePageUnchanged) {
    for (const char* tool : {"qpdf", "pdftoppm", "pdftotext"}) ASSERT_TRUE(testing::has_tool(tool)) << tool;
    testing::TempDir dir;
    cos::Document doc = page_of(
        "/Resources << /Font << /Helv 8 0 R >> >> /Annots [4 0 R 5 0 R]",
        {{"<< /Type /Annot /Subtype /Square /Rect [100 500 300 600] /AP << /N 6 0 R >> >>"},
         {"<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Ostrel Varnell) /Rect [100 300 400 330] "
          "/AP << /N 7 0 R >> >>"},
         {"<< /Type /XObject /Subtype /Form /BBox [0 0 200 100] >>", std::string("1 0 0 rg 0 0 200 100 re f")},
         {"<< /Type /XObject /Subtype /Form /BBox [0 0 300 30] /Resources << /Font << /Helv 8 0 R >> >> >>",
          std::string("/Tx BMC BT /Helv 14 Tf 2 8 Td (Ostrel Varnell) Tj ET EMC")},
         {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"}});
    const std::string before_path = testing::save_to(dir, doc, "before.pdf");
    EXPECT_EQ(flattened(doc, FlattenComments::All, true), 2u);
    const std::string after_path = testing::save_to(dir, doc, "after.pdf");
    const testing::Run checked = testing::run("qpdf --check '" + after_path + "'");
    EXPECT_EQ(checked.status, 0) << checked.output;
    const std::string json = testing::run("qpdf --json --json-key=qpdf '" + after_path + "'").output;
    EXPECT_EQ(json.find("/Annots"), std::string::npos) << json;
    EXPECT_NE(json.find("ZTFl1"), std::string::npos) << json;
    const testing::Grey before = testing::render(dir, before_path, 1);
    const testing::Grey after = testing::render(dir, after_path, 1);
    EXPECT_EQ(testing::differing_outside(before, after, 0, 0, 0, 0), 0);
    EXPECT_GT(testing::dark_pixels(after), 100);
    EXPECT_NE(testing::run("pdftotext '" + after_path + "' -").output.find("Ostrel Varnell"), std::string::npos);
}

}  // namespace
}  // namespace zantorel::edit

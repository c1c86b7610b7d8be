// Creating comments, the comment list, the replace-text marks and links.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "annot_fixture.hpp"
#include "zantorel/annot/addressing.hpp"
#include "zantorel/annot/create.hpp"
#include "zantorel/annot/edits.hpp"
#include "zantorel/annot/link_listing.hpp"
#include "zantorel/annot/links.hpp"
#include "zantorel/annot/list.hpp"
#include "zantorel/annot/readers.hpp"

namespace zantorel::annot {
namespace {

using testing::document_of;
using K = CommentKind;

const CommentMeta kMeta{"nm-1", std::string("D:20240105102233Z")};

cos::Document two_pages(const std::string& annots = "[]", const std::vector<std::string>& objects = {}) {
    std::vector<std::string> all = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots " + annots + " >>",
                                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Rotate 90 >>"};
    all.insert(all.end(), objects.begin(), objects.end());
    return document_of(all);
}

NewComment request(CommentKind kind, std::size_t page = 0) {
    return NewComment{CommentStyle::for_kind(kind), "", "Ann", std::move(kind), page};
}

cos::Dictionary created(cos::Document& doc, std::size_t page, std::size_t position) {
    return dictionary_of(doc, page_annots(doc, page == 0 ? 3 : 4)[position].as_reference()->number);
}

std::vector<double> numbers_of(const cos::Dictionary& d, std::string_view key) {
    return read_number_list(*d.get_array(key)).value_or(std::vector<double>{});
}

TEST(CreateAnnotation, RefusalsChangeNothing) {
    struct Case {
        std::string what;
        NewComment request;
        std::string message;
    };
    NewComment bad_style = request(K::Rectangle{{0, 0, 50, 50}});
    bad_style.style.colour.r = 1e7;
    NewComment missing_page = bad_style;
    missing_page.page = 5;
    const Case cases[] = {
        {"a colour channel too large", bad_style, "invalid style"},
        {"the page comes first", missing_page, "page 6 does not exist"},
        {"a thin rectangle", request(K::Rectangle{{0, 0, 0.5, 100}}), "invalid rectangle (too small)"},
        {"an empty picture", request(K::Picture{false, {0, 0, 0, 100}, {9, 0}, {1, 1}, "p"}), "invalid rectangle (empty)"},
        {"a short line", request(K::Line{LineEnding::None, LineEnding::None, {0, 0}, {0.6, 0.6}}),
         "invalid line (too short)"},
        {"a flat polygon", request(K::Polygon{false, {{0, 0}, {5, 0}, {10, 0}}}), "invalid polygon (it needs three points)"},
        {"empty strokes", request(K::Pencil{{{}, {}}}), "invalid drawing (no points)"},
        {"a far point", request(K::Pencil{{{{1e8, 0}}}}), "invalid drawing (no points)"},
        {"no quadrilaterals", request(K::TextMarkup{MarkupKind::Highlight, {}}), "invalid text area (no quadrilaterals)"},
        {"a position not finite", request(K::Note{NoteIcon::Note, {NAN, 0}}), "invalid position"},
        {"a file without name", request(K::FileAttachment{FileIcon::Tag, {10, 10}, "   ", {}}),
         "the attached file needs a name"},
        {"a callout box too small", request(K::Callout{LineEnding::None, {0, 0, 0.5, 10}, {0, 0}, {0, 0}, 12}),
         "invalid callout"},
    };
    for (const Case& c : cases) {
        cos::Document doc = two_pages();
        const auto made = create_annotation(doc, c.request, kMeta);
        ASSERT_FALSE(made) << c.what;
        EXPECT_EQ(made.error().message(), c.message) << c.what;
        EXPECT_TRUE(page_annots(doc, 3).empty()) << c.what;
    }
    cos::Document doc = two_pages();
    NewComment redact = request(K::Redact{OverlayTextStyle{}, {{0, 10, 10, 10, 0, 0, 10, 0}}, "\u03A9mega"});
    EXPECT_EQ(create_annotation(doc, redact, kMeta).error().kind(), AnnotError::Kind::Undrawable);
}

TEST(CreateAnnotation, KeysOfTheKinds) {
    cos::Document doc = two_pages("[5 0 R]", {"<< /Subtype /Link /Rect [0 0 5 5] >>"});
    const auto note = create_annotation(doc, request(K::Note{NoteIcon::Help, {100, 700}}), kMeta);
    ASSERT_EQ(note, 1u);
    const cos::Dictionary n = created(doc, 0, 1);
    EXPECT_EQ(numbers_of(n, "Rect"), (std::vector<double>{100, 680, 120, 700}));
    EXPECT_EQ(n.get_integer("F"), 28);
    EXPECT_EQ(n.get_name("Name"), "Help");
    const cos::Dictionary popup = created(doc, 0, 2);
    EXPECT_EQ(numbers_of(popup, "Rect"), (std::vector<double>{130, 580, 330, 700}));
    EXPECT_EQ(popup.get_reference("Parent"), page_annots(doc, 3)[1].as_reference());
    EXPECT_EQ(n.get_reference("Popup"), page_annots(doc, 3)[2].as_reference());
    EXPECT_TRUE(n.get("AP"));
    EXPECT_EQ(n.get("M")->as_string()->bytes, "D:20240105102233Z");

    // Positions n and n + 1 after a note's pop-up.
    EXPECT_EQ(create_annotation(doc, request(K::Rectangle{{0, 0, 50, 50}}), kMeta), 3u);
    NewComment arrow = request(K::Line{LineEnding::None, LineEnding::OpenArrow, {0, 0}, {1, 0}});
    arrow.style.opacity = 0.5;
    arrow.style.width = -3;
    EXPECT_EQ(create_annotation(doc, arrow, kMeta), 4u);
    const cos::Dictionary a = created(doc, 0, 4);
    EXPECT_EQ(cos::decode_text_string(a.get("Subj")->as_string()->view()), "Arrow");
    EXPECT_EQ(a.get("CA")->as_f64(), 0.5);
    EXPECT_EQ(a.get_dictionary("BS")->get("W")->as_f64(), 0.0);
    EXPECT_EQ(numbers_of(a, "Rect"), (std::vector<double>{-7, -7, 8, 7}));  // grown by 1 + 6 for the ending

    NewComment box = request(K::TextBox{1000, {0, 0, 100, 50}});
    box.contents = "hi";
    ASSERT_TRUE(create_annotation(doc, box, kMeta));
    EXPECT_EQ(created(doc, 0, 5).get("DA")->as_string()->bytes, "0 0 0 rg /Helv 400 Tf");
    EXPECT_TRUE(created(doc, 0, 5).get("RC"));

    NewComment file = request(K::FileAttachment{FileIcon::Paperclip, {10, 10}, " notes.txt ", base::ByteVec{'a', 'b'}});
    ASSERT_TRUE(create_annotation(doc, file, kMeta));
    const cos::Dictionary f = created(doc, 0, 6);
    EXPECT_EQ(cos::decode_text_string(f.get("Contents")->as_string()->view()), "notes.txt");
    const cos::Dictionary spec = dictionary_of(doc, f.get_reference("FS")->number);
    EXPECT_EQ(spec.get("UF")->as_string()->bytes, "notes.txt");

    NewComment redact = request(K::Redact{OverlayTextStyle{}, {{0, 10, 10, 10, 0, 0, 10, 0}}, ""});
    ASSERT_TRUE(create_annotation(doc, redact, kMeta));
    EXPECT_FALSE(created(doc, 0, 7).get("DA"));
    EXPECT_FALSE(created(doc, 0, 7).get("OverlayText"));
    EXPECT_EQ(numbers_of(created(doc, 0, 7), "IC"), (std::vector<double>{0, 0, 0}));
    // "No colour": no IC at all, so applying paints nothing (an IC of black would paint black).
    NewComment unfilled = redact;
    unfilled.style.fill.reset();
    ASSERT_TRUE(create_annotation(doc, unfilled, kMeta));
    EXPECT_FALSE(created(doc, 0, 8).get("IC"));

    // A stamp on the turned page records the turn.
    ASSERT_TRUE(create_annotation(doc, request(K::Stamp{StampKind::Draft, {0, 0, 100, 30}, std::nullopt}, 1), kMeta));
    EXPECT_EQ(created(doc, 1, 0).get_integer("ZTStampRotate"), 90);
    EXPECT_TRUE(created(doc, 1, 0).get("ZTStamp")->as_bool());

    // A typed signature's outline, given on the page, is kept as fractions of its rectangle.
    ASSERT_TRUE(create_annotation(
        doc, request(K::TypedSignature{{100, 200, 300, 232}, {{{100, 200}, {300, 200}, {200, 232}}, {{1, 1}, {2, 2}}}}),
        kMeta));
    const cos::Dictionary typed = created(doc, 0, 9);
    const cos::Array* outline = typed.get_array("ZTOutline");
    ASSERT_TRUE(outline);
    ASSERT_EQ(outline->size(), 1u) << "paths of two points are left out";
    EXPECT_EQ(read_number_list(*(*outline)[0].as_array()), (std::vector<double>{0, 0, 1, 0, 0.5, 1}));
}

TEST(ReplaceText, StrikeOutAndCaretAreOneGroup) {
    cos::Document doc = two_pages();
    const Quad quad{100, 712, 200, 712, 100, 700, 200, 700};
    const Rect caret = caret_rect_after(quad);
    EXPECT_NEAR(caret.x0, 196.4, 1e-9);
    EXPECT_NEAR(caret.y0, 695.68, 1e-9);
    EXPECT_NEAR(caret.x1, 203.6, 1e-9);
    EXPECT_NEAR(caret.y1, 702.88, 1e-9);
    EXPECT_NEAR(caret_rect_after(Quad{0, 50, 10, 50, 0, 0, 10, 0}).width(), 24, 1e-9);

    const CommentStyle strike = CommentStyle::for_kind(K::TextMarkup{MarkupKind::StrikeOut, {}});
    const CommentStyle caret_style = CommentStyle::for_kind(K::Caret{});
    EXPECT_EQ(replace_text(doc, 0, {}, "x", "", strike, caret_style, kMeta).error().message(),
              "select the text to replace first");
    ASSERT_EQ(replace_text(doc, 0, {quad}, "new", "Ann", strike, caret_style, kMeta), 0u);
    const cos::Dictionary s = created(doc, 0, 0), c = created(doc, 0, 1);
    EXPECT_EQ(s.get_name("IT"), "StrikeOutTextEdit");
    EXPECT_EQ(cos::decode_text_string(s.get("Subj")->as_string()->view()), "Strikethrough");
    EXPECT_EQ(c.get_reference("IRT"), page_annots(doc, 3)[0].as_reference());
    EXPECT_EQ(c.get_name("RT"), "Group");
    EXPECT_EQ(cos::decode_text_string(c.get("Subj")->as_string()->view()), "Replace Text");
}

TEST(ListComments, ReadingOrderAndFields) {
    cos::Document doc = two_pages(
        "[5 0 R 6 0 R 7 0 R 8 0 R << /Subtype /Square /Rect [0 0 10 700] /F 132 >>]",
        {"<< /Subtype /Link /Rect [0 0 5 5] >>",
         "<< /Subtype /Highlight /Rect [0 400 10 500] /C [0 0 0 1] /QuadPoints [0 1 2 3 4 5 6 7 8 9 10 11] "
         "/Contents (a\\r\\nb\\rc) /IRT 8 0 R >>",
         "<< /Subtype /Popup /Rect [0 0 5 5] >>",
         "<< /Subtype /FreeText /Rect [0 600 10 700] /C [1 0 0] /DA (0 0 1 rg /Helv 12 Tf) /NM (top) /T (Ann) >>"});
    const std::vector<CommentListEntry> list = list_comments(doc);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].index, 3u);  // top 700, stored before the inline square of the same top
    EXPECT_EQ(list[1].index, 4u);
    EXPECT_FALSE(list[1].id);
    EXPECT_TRUE(list[1].locked);
    EXPECT_EQ(list[2].index, 1u);
    EXPECT_EQ(list[0].colour, (std::array<float, 3>{0, 0, 1}));
    EXPECT_EQ(list[0].author, "Ann");
    EXPECT_FALSE(list[2].colour);
    EXPECT_EQ(list[2].quad_points.size(), 1u);
    EXPECT_EQ(list[2].contents, "a\nb\nc");
    EXPECT_EQ(list[2].in_reply_to, "top");
    EXPECT_TRUE(list_comments(document_of({"<< /Type /Catalog >>"})).empty());
}

TEST(Links, CreateEditListRemove) {
    cos::Document doc = two_pages();
    EXPECT_EQ(create_link(doc, 0, {0, 0, 1.5, 40}, LinkTarget::Web{"x"}, {}).error().message(),
              "the link area is too small or too large");
    EXPECT_EQ(create_link(doc, 0, {0, 0, INFINITY, 40}, LinkTarget::Web{"x"}, {}).error().message(),
              "the link area must have finite coordinates");
    EXPECT_EQ(create_link(doc, 0, {0, 0, 9, 9}, LinkTarget::Web{"   "}, {}).error().message(), "type the web address first");
    EXPECT_EQ(create_link(doc, 0, {0, 0, 9, 9}, LinkTarget::Other{"x"}, {}).error().message(),
              "choose a page or a web address");
    LinkStyle style;
    style.border = true;
    style.width = 20;
    style.dashed = true;
    style.underline = true;
    ASSERT_EQ(create_link(doc, 0, {300, 500, 100, 480}, LinkTarget::Page{1}, style), 0u);
    ASSERT_EQ(create_link(doc, 0, {0, 0, 2, 2}, LinkTarget::Web{" https://example.org "}, {}), 1u);
    const cos::Dictionary first = created(doc, 0, 0);
    EXPECT_EQ(numbers_of(first, "Rect"), (std::vector<double>{100, 480, 300, 500}));
    EXPECT_EQ(first.get_dictionary("BS")->get("W")->as_f64(), 12.0);
    EXPECT_EQ(first.get_dictionary("BS")->get_name("S"), "D");

    std::vector<LinkInfo> links = list_links(doc);
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].target, LinkTarget{LinkTarget::Page{1}});
    EXPECT_EQ(links[0].style.width, 12.0);
    EXPECT_TRUE(links[0].style.dashed);
    EXPECT_EQ(links[1].target, LinkTarget{LinkTarget::Web{"https://example.org"}});
    EXPECT_FALSE(links[1].style.border);
    EXPECT_EQ(links[1].style.width, 1.0);

    ASSERT_TRUE(edit_link(doc, 0, 0, std::nullopt, LinkTarget::Web{"mailto:a@b.org"}, std::nullopt));
    EXPECT_FALSE(created(doc, 0, 0).get("Dest"));
    EXPECT_TRUE(created(doc, 0, 0).get("BS"));
    ASSERT_TRUE(remove_link(doc, 0, 1));
    EXPECT_EQ(list_links(doc).size(), 1u);
    EXPECT_EQ(remove_links(doc, std::vector<std::size_t>{1, 7}), 0u);
    EXPECT_EQ(remove_links(doc, std::nullopt), 1u);
}

// The walk that lists the links tells a later reader of the same annotations which are no
// widgets (links, other comments and objects that are no dictionary, never a widget)
// and hands it the widgets it loaded.
TEST(Links, TheListingNotesTheAnnotationsThatAreNoWidgets) {
    const cos::Document doc = two_pages("[5 0 R 6 0 R 7 0 R 8 0 R << /Subtype /Link /Rect [0 0 9 9] >>]",
                                        {"<< /Subtype /Link /Rect [0 0 9 9] /Dest [4 0 R /XYZ 0 0 0] >>",
                                         "<< /Subtype /Widget /FT /Tx /T (a) /Rect [0 0 9 9] >>",
                                         "<< /Subtype /Text /Rect [0 0 9 9] >>", "3"});
    std::vector<bool> not_widgets(3, false);
    std::unordered_map<std::uint32_t, cos::ObjectRef> widgets;
    const std::vector<LinkInfo> links = list_links(doc, not_widgets, &widgets);
    EXPECT_EQ(links, list_links(doc));
    EXPECT_EQ(links.size(), 2u);
    EXPECT_EQ(not_widgets, (std::vector<bool>{false, false, false, false, false, true, false, true, true}));
    // The widget it loaded is kept for that reader, as the document holds it.
    ASSERT_EQ(widgets.size(), 1u);
    EXPECT_EQ(*widgets.at(6), *doc.get_object(6));
}

// A long document is walked by several threads; the listing is still the one of a walk
// from the first page: every link in page order with its place and target, and every
// annotation that is no widget noted.
TEST(Links, ALongDocumentIsListedInPageOrder) {
    constexpr std::uint32_t kPages = 200;
    constexpr std::uint32_t kFirstAnnot = 3 + kPages;
    std::string kids;
    for (std::uint32_t p = 0; p < kPages; ++p) kids += std::to_string(3 + p) + " 0 R ";
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                        "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>"};
    auto link = [](std::uint32_t p) { return kFirstAnnot + 3 * p; };
    for (std::uint32_t p = 0; p < kPages; ++p) {
        std::string annots = std::to_string(link(p)) + " 0 R " + std::to_string(link(p) + 1) + " 0 R " +
                             std::to_string(link(p) + 2) + " 0 R";
        // Every seventh page has a link written in its list, with no object of its own.
        if (p % 7 == 0) annots += " << /Subtype /Link /Rect [1 1 5 5] /A << /URI (https://example.org) /S /URI >> >>";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + annots + "] >>");
    }
    for (std::uint32_t p = 0; p < kPages; ++p) {
        objects.push_back("<< /Subtype /Link /Rect [0 0 9 9] /Dest [" + std::to_string(3 + (p + 1) % kPages) +
                          " 0 R /XYZ 0 0 0] >>");
        objects.push_back("<< /Subtype /Widget /FT /Tx /T (f" + std::to_string(p) + ") /Rect [0 0 9 9] >>");
        objects.push_back("<< /Subtype /Text /Rect [0 0 9 9] >>");
    }
    const cos::Document doc = document_of(objects);

    std::vector<bool> not_widgets;
    const std::vector<LinkInfo> links = list_links(doc, not_widgets);
    std::vector<std::tuple<std::size_t, std::size_t, std::optional<cos::ObjectId>, LinkTarget>> expected, listed;
    for (std::uint32_t p = 0; p < kPages; ++p) {
        expected.emplace_back(p, 0, cos::ObjectId{link(p), 0}, LinkTarget::Page{(p + 1) % kPages});
        if (p % 7 == 0) expected.emplace_back(p, 3, std::nullopt, LinkTarget::Web{"https://example.org"});
    }
    for (const LinkInfo& l : links) listed.emplace_back(l.page, l.index, l.id, l.target);
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(links, list_links(doc));
    ASSERT_EQ(not_widgets.size(), std::size_t{link(kPages - 1) + 3});
    for (std::uint32_t p = 0; p < kPages; ++p) {
        EXPECT_TRUE(not_widgets[link(p)]) << p;
        EXPECT_FALSE(not_widgets[link(p) + 1]) << p;
        EXPECT_TRUE(not_widgets[link(p) + 2]) << p;
    }
}

TEST(Links, TargetsAsListed) {
    cos::Document doc = two_pages(
        "[5 0 R 6 0 R 7 0 R 8 0 R << /Subtype /Link /Rect [0 0 9 9] /Border [0 0 2] >>]",
        {"<< /Subtype /Link /Rect [0 0 9 9] /Dest [4 0 R /XYZ 0 0 0] /BS << /W 0 >> >>",
         "<< /Subtype /Link /Rect [0 0 9 9] /Dest /Chapter1 >>",
         "<< /Subtype /Link /Rect [0 0 9 9] /A << /S /Launch /F (x.exe) >> /H /P >>",
         "<< /Subtype /Link /Rect [0 0 9 9] /A << /S /GoTo /D [1] >> >>"});
    const std::vector<LinkInfo> links = list_links(doc);
    ASSERT_EQ(links.size(), 5u);
    EXPECT_EQ(links[0].target, LinkTarget{LinkTarget::Page{1}});
    EXPECT_FALSE(links[0].style.border);
    EXPECT_EQ(links[0].style.width, 1.0);
    EXPECT_EQ(links[1].target, LinkTarget{LinkTarget::Other{"named destination"}});
    EXPECT_EQ(links[2].target, LinkTarget{LinkTarget::Other{"Launch"}});
    EXPECT_EQ(links[2].style.highlight, LinkHighlight::Inset);
    EXPECT_EQ(links[3].target, LinkTarget{LinkTarget::Page{1}});
    EXPECT_TRUE(links[4].style.border);
    EXPECT_EQ(links[4].style.width, 2.0);
    EXPECT_FALSE(links[4].id);
    EXPECT_EQ(edit_link(doc, 0, 4, std::nullopt, std::nullopt, LinkStyle{}).error().message(),
              "an inline link can't be edited");
    cos::Document made = two_pages();
    const std::vector<FoundAddress> found = {{{{0, 0, 50, 10}, {0, 20, 50, 30}}, 0, "http://www.example.org"}};
    EXPECT_EQ(create_web_links(made, found, LinkStyle{}), 2u);
}

TEST(WebAddresses, FoundInText) {
    struct Case {
        std::u32string text;
        std::vector<std::string> addresses;
    };
    const Case cases[] = {
        {U"See www.example.org.", {"http://www.example.org"}},
        {U"WWW.Example.ORG/Path", {"http://WWW.Example.ORG/Path"}},
        {U"(https://example.org/a?b=c)", {"https://example.org/a?b=c"}},
        {U"go http://example.org,;.. now", {"http://example.org"}},
        {U"xwww.example.org", {}},
        {U"http://localhost", {}},
        {U"www.ab", {}},
        {U"Mail me at ann@example.org.", {"mailto:ann@example.org"}},
        {U".ann@example.org", {}},
        {U"ann.@example.org a..b@example.org ann@example ann@example.c ann@-example.org", {}},
        {U"ann@example.org_ ann@example.org@", {}},
        {std::u32string(64, U'a') + U"@example.org", {"mailto:" + std::string(64, 'a') + "@example.org"}},
        {std::u32string(65, U'a') + U"@example.org", {}},
        {U"", {}},
        {U"www.example.org www.example.org", {"http://www.example.org", "http://www.example.org"}},
        {U"\u00E9www.example.org", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> found;
        for (const AddressMatch& m : find_web_addresses(c.text)) found.push_back(m.address);
        EXPECT_EQ(found, c.addresses);
    }
    const auto m = find_web_addresses(U"at www.x.org.");
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].start, 3u);
    EXPECT_EQ(m[0].end, 12u);
}

}  // namespace
}  // namespace zantorel::annot

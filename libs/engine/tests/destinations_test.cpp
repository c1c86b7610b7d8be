#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "engine_fixture.hpp"
#include "zantorel/annot/links.hpp"

namespace zantorel::engine {
namespace {

using namespace testing;
using View = render::DestinationView;

// Three pages whose named destinations live in both places a document keeps them: the
// catalog's Dests dictionary and the Names Dests tree (two leaves, one reached again
// through a Kids loop), with string and name keys, a /D wrapper, a name that stands for
// another name in a loop, and links and an outline item that use them.
base::SharedBytes named_destinations_pdf() {
    return make_pdf({
        "<< /Type /Catalog /Pages 2 0 R /Dests 6 0 R /Names << /Dests 7 0 R >> /Outlines 10 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [12 0 R 13 0 R 14 0 R 15 0 R 16 0 R 17 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
        "<< /old [4 0 R /FitH 700] /wrapped << /D [5 0 R /XYZ 10 20 1.5] >> /shadowed [3 0 R /Fit] >>",
        "<< /Kids [8 0 R 9 0 R] >>",
        "<< /Limits [(a) (m)] /Names [(chapter) [5 0 R /Fit] (loopA) (loopB) (loopB) (loopA)] >>",
        "<< /Limits [(n) (z)] /Names [/namekey [4 0 R /XYZ null 300 0] (shadowed) [4 0 R /FitV 5] (self) 7 0 R] "
        "/Kids [7 0 R] >>",
        "<< /Type /Outlines /First 11 0 R /Last 11 0 R /Count 1 >>",
        "<< /Title (Chapter) /Parent 10 0 R /Dest (chapter) >>",
        "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /Dest (old) >>",
        "<< /Type /Annot /Subtype /Link /Rect [10 0 20 10] /A << /S /GoTo /D /namekey >> >>",
        "<< /Type /Annot /Subtype /Link /Rect [20 0 30 10] /A << /S /GoToR /F (b.pdf) /D (intro) /NewWindow true >> >>",
        "<< /Type /Annot /Subtype /Link /Rect [30 0 40 10] /A << /S /Launch /F (sub/c.PDF) >> >>",
        "<< /Type /Annot /Subtype /Link /Rect [40 0 50 10] /A << /S /URI /URI (https://example.com) >> >>",
        "<< /Type /Annot /Subtype /Link /Rect [50 0 60 10] /A << /S /Launch /F (run.exe) >> >>",
    });
}

TEST(NamedDestinationTest, LinksAndOutlineItemsCarryTheirTargets) {
    Engine engine;
    auto id = engine.open(OpenRequest::file_bytes("names.pdf", std::nullopt, named_destinations_pdf(), std::nullopt));
    ASSERT_TRUE(id) << id.error().message();
    const OpenDocument& doc = *engine.document(*id);

    ASSERT_EQ(doc.summary().outline.size(), 1u);
    EXPECT_EQ(doc.summary().outline[0].page, std::optional<std::uint64_t>(2));

    const std::vector<LinkRecord>& links = doc.links();
    ASSERT_EQ(links.size(), 6u);
    for (const LinkRecord& link : links) EXPECT_EQ(link.page, 0u);
    EXPECT_EQ(links[0].target.page, std::optional<std::uint64_t>(1));
    EXPECT_EQ(links[0].target.view, View{View::FitH{700.0f}});
    EXPECT_EQ(links[0].rect.x1, 10.0);
    EXPECT_EQ(links[1].target.page, std::optional<std::uint64_t>(1));
    EXPECT_EQ(links[1].target.view, (View{View::Xyz{std::nullopt, 300.0f, std::nullopt}}));

    ASSERT_TRUE(links[2].target.file);
    EXPECT_EQ(links[2].target.file->file, "b.pdf");
    EXPECT_EQ(links[2].target.file->destination, LinkDestination{LinkDestination::Named{"intro"}});
    EXPECT_EQ(links[2].target.file->new_window, true);
    EXPECT_FALSE(links[2].target.page);

    ASSERT_TRUE(links[3].target.file);  // a launch of a PDF file is a link to it
    EXPECT_EQ(links[3].target.file->file, "sub/c.PDF");
    EXPECT_EQ(links[3].target.file->destination, LinkDestination{});

    EXPECT_EQ(links[4].target.uri, std::optional<std::string>("https://example.com"));
    EXPECT_FALSE(links[4].target.file);

    // Launching a program is nothing the document may ask for.
    EXPECT_FALSE(links[5].target.file);
    EXPECT_FALSE(links[5].target.uri);
    EXPECT_FALSE(links[5].target.page);

    // Where the comment layer says they go, beside where a click goes.
    using Listed = annot::LinkTarget;
    EXPECT_EQ(links[0].destination, Listed{Listed::Other{"named destination"}});
    EXPECT_EQ(links[2].destination, Listed{Listed::Other{"GoToR"}});
    EXPECT_EQ(links[3].destination, Listed{Listed::Other{"Launch"}});
    EXPECT_EQ(links[4].destination, Listed{Listed::Web{"https://example.com"}});

    ASSERT_TRUE(have_tool("qpdf"));
    TempDir dir;
    const CommandResult check = qpdf_check(dir, named_destinations_pdf());
    EXPECT_EQ(check.status, 0) << "the fixture itself must be sound: " << check.output;
}

// A long document has tens of thousands of link records: each is kept small, with its
// rare parts out of line, and hands back what it was given, copies included.
TEST(LinkRecordTest, CompactRecordsKeepEveryTarget) {
    static_assert(sizeof(LinkRecord) <= 128, "a link record grew");
    using Listed = annot::LinkTarget;
    const std::vector<Listed> listed{Listed::Page{0},
                                     Listed::Page{44622},
                                     Listed::Web{"https://example.org/a/rather/long/address?with=query"},
                                     Listed::Web{""},
                                     Listed::Other{"named destination"},
                                     Listed::Other{"no action"},
                                     Listed::Other{"Launch"},
                                     Listed::Other{""}};
    for (const Listed& target : listed) {
        LinkRecord record;
        record.destination = target;
        const LinkRecord copy = record;
        record.destination = Listed{Listed::Page{7}};
        ASSERT_TRUE(copy.destination);
        EXPECT_EQ(*copy.destination, target);
        EXPECT_EQ(copy.destination, target);
        EXPECT_EQ(copy.destination.value_or(Listed::Page{9}), target);
        for (const Listed& other : listed)
            if (!(other == target)) { EXPECT_FALSE(copy.destination == other); }
    }
    const LinkRecord blank;
    EXPECT_FALSE(blank.destination);
    EXPECT_EQ(blank.destination.value_or(Listed::Page{3}), Listed{Listed::Page{3}});
    EXPECT_FALSE(blank.destination == Listed{});

    LinkRecord to_file;
    to_file.target.uri = "https://example.org/";
    to_file.target.file = FileLinkTarget{"other.pdf", LinkDestination{LinkDestination::Named{"intro"}}, true};
    LinkRecord copy = to_file;
    copy.target.uri = "mailto:someone@example.org";
    copy.target.file->file = "third.pdf";
    EXPECT_EQ(to_file.target.uri, "https://example.org/");
    EXPECT_EQ(to_file.target.file->file, "other.pdf");
    EXPECT_EQ(copy.target.file->destination, LinkDestination{LinkDestination::Named{"intro"}});
    EXPECT_EQ(copy.target.file->new_window, true);
    copy = to_file;
    EXPECT_EQ(copy.target.file->file, "other.pdf");
    copy.target.uri = std::nullopt;
    copy.target.file.reset();
    EXPECT_FALSE(copy.target.uri);
    EXPECT_FALSE(copy.target.file);
    EXPECT_EQ(copy.target.uri.value_or("none"), "none");
    EXPECT_TRUE(to_file.target.file);
}

// The record's small parts give back each value as it went in: every kind of view with
// each of its numbers given or not, ids at the ends of their ranges, pages too large to
// keep inline, copies and moves of targets kept out of line.
TEST(LinkRecordTest, PackedPartsGiveBackWhatTheyHold) {
    const std::vector<std::optional<View>> views{
        std::nullopt,
        View{},
        View{View::Fit{}},
        View{View::Xyz{}},
        View{View::Xyz{12.25f, std::nullopt, 0.1f}},
        View{View::Xyz{std::nullopt, -300.5f, std::nullopt}},
        View{View::Xyz{1e-30f, 3e38f, -0.0f}},
        View{View::FitH{}},
        View{View::FitH{700.75f}},
        View{View::FitV{}},
        View{View::FitV{0.0f}},
        View{View::FitR{1.5f, -2.5f, 3.25f, 1e7f}},
        View{View::FitR{}},
    };
    for (const std::optional<View>& view : views) {
        const PackedView packed = view;
        EXPECT_EQ(packed.get(), view);
        EXPECT_EQ(packed.has_value(), view.has_value());
        for (const std::optional<View>& other : views)
            if (other != view) { EXPECT_FALSE(packed == other); }
        if (view) {
            const View taken = *packed;
            EXPECT_EQ(taken.value.index(), view->value.index());
            EXPECT_EQ(packed.value_or(View{View::Fit{}}), *view);
        }
    }

    for (const std::optional<cos::ObjectId>& id :
         {std::optional<cos::ObjectId>{}, std::optional<cos::ObjectId>{cos::ObjectId{0, 0}},
          std::optional<cos::ObjectId>{cos::ObjectId{0xFFFFFFFFu, 0xFFFF}}, std::optional<cos::ObjectId>{cos::ObjectId{12, 3}}}) {
        const PackedObjectId packed = id;
        EXPECT_EQ(packed.get(), id);
        EXPECT_EQ(std::optional<cos::ObjectId>(packed), id);
        EXPECT_EQ(bool(packed), id.has_value());
    }

    using Listed = annot::LinkTarget;
    const std::vector<Listed> listed{Listed::Page{0}, Listed::Page{(std::size_t(1) << 62) - 1},
                                     Listed::Page{std::size_t(1) << 62}, Listed::Page{~std::size_t{0}},
                                     Listed::Other{"JavaScript"}, Listed::Web{"mailto:a@b.org"}};
    for (const Listed& target : listed) {
        ListedDestination held = target;
        EXPECT_EQ(*held, target);
        ListedDestination copy = held;
        ListedDestination moved = std::move(held);
        EXPECT_FALSE(held);  // NOLINT: a moved-from destination holds nothing
        EXPECT_EQ(*moved, target);
        EXPECT_EQ(copy, moved);
        const ListedDestination& same = copy;
        copy = same;
        EXPECT_EQ(*copy, target);
        copy = ListedDestination(Listed{Listed::Other{"no action"}});
        EXPECT_EQ(*copy, Listed{Listed::Other{"no action"}});
        copy = moved;
        EXPECT_EQ(*copy, target);
    }

    annot::LinkStyle red;
    red.colour = annot::Rgb{0.123456789012, 0.1, 0.7};
    red.width = 0.333333333333;
    red.highlight = annot::LinkHighlight::Outline;
    red.dashed = true;
    for (const annot::LinkStyle& style : {annot::LinkStyle{}, red}) {
        const SharedLinkStyle shared = style;
        EXPECT_EQ(shared.get(), style);
        const annot::LinkStyle& read = shared;
        EXPECT_EQ(read.width, style.width);
    }
    EXPECT_FALSE(SharedLinkStyle(red) == SharedLinkStyle{});
}

// A page of links that all look different, pages without links between pages with
// them, a link stored inside Annots and every kind of target: the joined records hold
// what the comment layer lists, and the reader's targets beside them.
base::SharedBytes many_links_pdf(std::size_t link_count) {
    std::vector<std::string> bodies{"<< /Type /Catalog /Pages 2 0 R >>",
                                    "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R 8 0 R] /Count 6 >>"};
    const std::size_t first_link = 9;
    std::string annots;
    for (std::size_t k = 0; k < link_count; ++k) annots += std::to_string(first_link + k) + " 0 R ";
    const std::string direct = "<< /Type /Annot /Subtype /Link /Rect [1 2 3 4] /A << /S /URI /URI (https://inside.org) >> >>";
    bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + annots + "] >>");
    bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
    bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + direct + "] >>");
    bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [] >>");
    bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
    bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + std::to_string(first_link) + " 0 R] >>");
    const std::array<std::string, 8> actions{
        "/Dest [8 0 R /XYZ null 300 0]",
        "/Dest [8 0 R /FitR 1.5 2.5 3.5 4.5]",
        "/Dest [6 0 R /FitH 700.25]",
        "/Dest [6 0 R /FitV 5]",
        "/Dest [3 0 R /Fit]",
        "/A << /S /URI /URI (https://example.org/k) >>",
        "/A << /S /GoToR /F (b.pdf) /D [0 /Fit] >>",
        "/A << /S /JavaScript /JS (app.alert\\(1\\)) >>",
    };
    for (std::size_t k = 0; k < link_count; ++k) {
        const std::string x = std::to_string(10.123456789 + double(k));
        const std::string colour = std::to_string(double(k % 97) / 97.0) + " 0.333333333 " + std::to_string(1.0 - double(k) / 1000.0);
        bodies.push_back("<< /Type /Annot /Subtype /Link /Rect [" + x + " 20.2 " + x + "1 30.7] /C [" + colour +
                         "] /Border [0 0 " + std::to_string(k % 3) + "] " + actions[k % actions.size()] + " >>");
    }
    return make_pdf(bodies);
}

// A link that switches layers keeps its switches in its record, in the action's order,
// with the action's rule for radio groups; a copy of the record keeps them too.
TEST(LinkRecordTest, LayerSwitchesAreKeptInTheRecord) {
    const base::SharedBytes bytes = make_pdf(
        {"<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [4 0 R 5 0 R] /D << /OFF [5 0 R] >> >> >>",
         "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [6 0 R 7 0 R] >>",
         "<< /Type /OCG /Name (A) >>", "<< /Type /OCG /Name (B) >>",
         "<< /Type /Annot /Subtype /Link /Rect [72 700 172 720] "
         "/A << /S /SetOCGState /State [/OFF 4 0 R /Toggle 5 0 R /ON 4 0 R] /PreserveRB false >> >>",
         "<< /Type /Annot /Subtype /Link /Rect [72 600 172 620] /A << /S /SetOCGState /State [/Toggle 5 0 R] >> >>"});
    Engine engine;
    auto id = engine.open(OpenRequest::file_bytes("layers.pdf", std::nullopt, bytes, std::nullopt));
    ASSERT_TRUE(id) << id.error().message();
    const std::vector<LinkRecord>& links = engine.document(*id)->links();
    ASSERT_EQ(links.size(), 2u);
    using Action = LayerStateChange::Action;
    const LayerLinkTarget first{{{Action::Off, cos::ObjectId{4, 0}},
                                 {Action::Toggle, cos::ObjectId{5, 0}},
                                 {Action::On, cos::ObjectId{4, 0}}},
                                false};
    const LayerLinkTarget second{{{Action::Toggle, cos::ObjectId{5, 0}}}, true};
    for (const auto& [link, expected] : {std::pair{&links[0], &first}, std::pair{&links[1], &second}}) {
        const LinkRecord copy = *link;
        ASSERT_TRUE(copy.target.layers);
        EXPECT_EQ(*copy.target.layers, *expected);
        EXPECT_FALSE(copy.target.page || copy.target.uri || copy.target.file);
    }
}

TEST(LinkRecordTest, ManyLinksKeepTheirValues) {
    const std::size_t count = 300;
    const base::SharedBytes bytes = many_links_pdf(count);
    Engine engine;
    auto id = engine.open(OpenRequest::file_bytes("links.pdf", std::nullopt, bytes, std::nullopt));
    ASSERT_TRUE(id) << id.error().message();
    const std::vector<LinkRecord>& links = engine.document(*id)->links();
    auto tree = cos::Document::open(bytes, std::nullopt);
    ASSERT_TRUE(tree);
    const std::vector<annot::LinkInfo> listed = annot::list_links(*tree);
    ASSERT_EQ(links.size(), count + 2);
    ASSERT_EQ(listed.size(), links.size());
    std::set<std::tuple<double, double, double, double>> colours;
    for (std::size_t i = 0; i < links.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(links[i].page, listed[i].page);
        EXPECT_EQ(links[i].index, listed[i].index);
        EXPECT_EQ(links[i].id.get(), listed[i].id);
        EXPECT_EQ(links[i].rect, listed[i].rect);
        EXPECT_EQ(links[i].destination, listed[i].target);
        EXPECT_EQ(links[i].style.get(), listed[i].style);
        const annot::Rgb c = links[i].style->colour;
        colours.emplace(c.r, c.g, c.b, links[i].style->width);
    }
    EXPECT_GT(colours.size(), 64u) << "more looks than the join keeps shared";
    for (const LinkRecord& link : links) EXPECT_TRUE(link.page == 0 || link.page == 2 || link.page == 5);

    // The reader's targets beside them, by kind of action.
    const std::array<std::pair<std::optional<std::uint32_t>, std::optional<View>>, 5> pages_and_views{{
        {5, View{View::Xyz{std::nullopt, 300.0f, std::nullopt}}},
        {5, View{View::FitR{1.5f, 2.5f, 3.5f, 4.5f}}},
        {3, View{View::FitH{700.25f}}},
        {3, View{View::FitV{5.0f}}},
        {0, View{View::Fit{}}},
    }};
    for (std::size_t k = 0; k < count; ++k) {
        SCOPED_TRACE(k);
        const LinkTarget& target = links[k].target;
        if (k % 8 < pages_and_views.size()) {
            EXPECT_EQ(target.page, pages_and_views[k % 8].first);
            EXPECT_EQ(target.view, pages_and_views[k % 8].second);
        } else {
            EXPECT_FALSE(target.page);
            EXPECT_FALSE(target.view);
        }
        EXPECT_EQ(target.uri == std::string("https://example.org/k"), k % 8 == 5);
        EXPECT_EQ(bool(target.file), k % 8 == 6);
    }
    const LinkRecord& inside = links[count];
    EXPECT_EQ(inside.page, 2u);
    EXPECT_FALSE(inside.id);
    EXPECT_EQ(inside.target.uri, "https://inside.org");
    EXPECT_EQ(links[count + 1].page, 5u);
    EXPECT_EQ(links[count + 1].target.page, links[0].target.page);
}

}  // namespace
}  // namespace zantorel::engine

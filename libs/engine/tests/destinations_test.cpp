#include <gtest/gtest.h>

#include "engine_fixture.hpp"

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

    if (!have_tool("qpdf")) return;
    TempDir dir;
    const CommandResult check = qpdf_check(dir, named_destinations_pdf());
    EXPECT_EQ(check.status, 0) << "the fixture itself must be sound: " << check.output;
}

// A long document has tens of thousands of link records: each is kept small, with its
// rare parts out of line, and hands back what it was given, copies included.
TEST(LinkRecordTest, CompactRecordsKeepEveryTarget) {
    static_assert(sizeof(LinkRecord) <= 184, "a link record grew");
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
            if (!(other == target)) EXPECT_FALSE(copy.destination == other);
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

}  // namespace
}  // namespace zantorel::engine

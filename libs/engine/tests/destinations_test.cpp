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

TEST(NamedDestinationTest, NamesResolveToAPageAndViewFromEitherPlace) {
    Engine engine;
    auto id = engine.open(OpenRequest::file_bytes("names.pdf", std::nullopt, named_destinations_pdf(), std::nullopt));
    ASSERT_TRUE(id) << id.error().message();
    const OpenDocument& doc = *engine.document(*id);
    struct Case {
        std::string name;
        std::optional<render::Destination> expected;
    };
    const std::vector<Case> cases = {
        {"old", render::Destination{1, {View::FitH{700.0f}}}},             // catalog Dests
        {"wrapped", render::Destination{2, {View::Xyz{10.0f, 20.0f, 1.5f}}}},  // a /D dictionary
        {"chapter", render::Destination{2, {View::Fit{}}}},                // tree, string key
        {"namekey", render::Destination{1, {View::Xyz{std::nullopt, 300.0f, std::nullopt}}}},  // name key
        {"shadowed", render::Destination{1, {View::FitV{5.0f}}}},          // the tree before Dests
        {"loopA", std::nullopt},                                           // names naming each other
        {"self", std::nullopt},                                            // a tree node, no page
        {"missing", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(doc.named_destination(c.name), c.expected) << c.name;

    if (!have_tool("qpdf")) return;
    TempDir dir;
    const CommandResult check = qpdf_check(dir, named_destinations_pdf());
    EXPECT_EQ(check.status, 0) << "the fixture itself must be sound: " << check.output;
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
}

}  // namespace
}  // namespace zantorel::engine

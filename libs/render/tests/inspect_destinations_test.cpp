// Destinations, named destinations and the page index of the inspection context.
#include "inspect_fixture.hpp"

using namespace zt_inspect_test;

namespace {

using V = DestinationView;

class Destinations : public ::testing::TestWithParam<SourceKind> {};

// Objects: 1 catalog, 2 pages, 3..4 pages, 5 the destination under test.
std::optional<Destination> resolve_in(SourceKind kind, const std::string& dest, const std::string& catalog_extra = "",
                                      const std::vector<std::string>& more = {}) {
    auto bodies = document_bodies(2, catalog_extra);
    bodies.push_back(dest);
    for (const auto& m : more) bodies.push_back(m);
    auto source = open_source(kind, make_pdf(bodies));
    if (!source) return std::nullopt;
    InspectContext ctx(*source);
    return ctx.resolve_destination(make_sobject(ObjectId{5, 0}), 0);
}

TEST_P(Destinations, ExplicitArrays) {
    struct Case {
        const char* array;
        std::optional<Destination> expected;
    };
    const Case cases[] = {
        {"[3 0 R /XYZ 72 720 0]", Destination{0, {V::Xyz{72.0f, 720.0f, std::nullopt}}}},
        {"[4 0 R /XYZ null null 1.5]", Destination{1, {V::Xyz{std::nullopt, std::nullopt, 1.5f}}}},
        {"[5 /Fit]", Destination{5, {V::Fit{}}}},  // an integer page is taken as it is
        {"[-1 /Fit]", std::nullopt},
        {"[3 0 R /FitR 100 700 50 600]", Destination{0, {V::FitR{50, 600, 100, 700}}}},
        {"[3 0 R /FitR 50 600]", Destination{0, {V::PageOnly{}}}},
        {"[3 0 R /FitBH]", Destination{0, {V::FitH{std::nullopt}}}},
        {"[3 0 R /FitBV 30]", Destination{0, {V::FitV{30.0f}}}},
        {"[3 0 R /FitB]", Destination{0, {V::Fit{}}}},
        {"[3 0 R]", Destination{0, {V::PageOnly{}}}},
        {"[3 0 R /Bogus 1 2]", Destination{0, {V::PageOnly{}}}},
        {"[9 0 R /Fit]", std::nullopt},  // not a page
        {"[]", std::nullopt},
        {"<< /D [4 0 R /FitH 500] >>", Destination{1, {V::FitH{500.0f}}}},
        {"<< /S /GoTo >>", std::nullopt},
        {"42", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(resolve_in(GetParam(), c.array), c.expected) << c.array;
}

TEST_P(Destinations, NamedDestinations) {
    // A name tree with a kid, a duplicate (the node's own entry wins), and a UTF-16 key.
    const std::string names =
        "/Names << /Dests 6 0 R >> /Dests << /OldStyle [4 0 R /Fit] /Loop 8 0 R >>";
    const std::vector<std::string> more = {
        "<< /Names [(first) [3 0 R /Fit] <FEFF0041> [4 0 R /Fit]] /Kids [7 0 R 6 0 R] >>",  // 6: root, kid cycle
        "<< /Names [(first) [4 0 R /Fit] (second) [4 0 R /XYZ 1 2 3]] >>",                // 7
        "<< /D /Loop >>",                                                                 // 8
    };
    auto check = [&](const std::string& dest, std::optional<Destination> expected) {
        EXPECT_EQ(resolve_in(GetParam(), dest, names, more), expected) << dest;
    };
    check("(first)", Destination{0, {V::Fit{}}});
    check("(second)", Destination{1, {V::Xyz{1.0f, 2.0f, 3.0f}}});
    check("<FEFF0041>", Destination{1, {V::Fit{}}});
    check("(A)", std::nullopt);               // the same text under other bytes is another key
    check("/OldStyle", Destination{1, {V::Fit{}}});  // the catalog's /Dests dictionary
    check("/Loop", std::nullopt);             // leads back to itself: depth limit
    check("(missing)", std::nullopt);
}

TEST_P(Destinations, DeepNameTreeStopsAtDepth32) {
    // 40 nested levels; level k holds the name (nk).
    auto bodies = document_bodies(1, "/Names << /Dests 4 0 R >>");
    for (int k = 0; k < 40; ++k) {
        std::string body = "<< /Names [(n" + std::to_string(k) + ") [3 0 R /Fit]]";
        if (k + 1 < 40) body += " /Kids [" + std::to_string(5 + k) + " 0 R]";
        bodies.push_back(body + " >>");
    }
    auto source = open_source(GetParam(), make_pdf(bodies));
    ASSERT_TRUE(source);
    InspectContext ctx(*source);
    EXPECT_TRUE(ctx.named_destinations().contains("n32"));
    EXPECT_FALSE(ctx.named_destinations().contains("n33"));
    EXPECT_EQ(ctx.named_destinations().size(), 33u);
}

INSTANTIATE_TEST_SUITE_P(BothSources, Destinations, ::testing::Values(SourceKind::Converted, SourceKind::Reader),
                         [](const auto& info) { return std::string(kind_name(info.param)); });

TEST(PageIndex, ReferencesIntegersAndNothingElse) {
    auto source = open_source(SourceKind::Converted, make_pdf(document_bodies(2)));
    ASSERT_TRUE(source);
    InspectContext ctx(*source);
    EXPECT_EQ(ctx.page_index(make_sobject(ObjectId{4, 0}).get()), 1u);
    EXPECT_EQ(ctx.page_index(make_sobject(ObjectId{4, 1}).get()), std::nullopt);
    EXPECT_EQ(ctx.page_index(make_sobject(std::int64_t{7}).get()), 7u);
    EXPECT_EQ(ctx.page_index(make_sobject(std::int64_t{-1}).get()), std::nullopt);
    EXPECT_EQ(ctx.page_index(make_sobject(3.0f).get()), std::nullopt);
}

}  // namespace

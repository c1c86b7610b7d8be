#include <gtest/gtest.h>

#include "fixture.hpp"
#include "zantorel/optimize/cleanup.hpp"

namespace zantorel::optimize {
namespace {

using testing::PdfText;
using testing::ref;

bool go_on(const OptimizeProgress&) { return true; }

// Two pages; page 1 (object 3) holds /Im1 (image, 6) and /Fm1 (Form, 7) in its own
// Resources, page 2 (object 4) draws with `content2`; page 1 draws with `content1`.
struct TwoPages {
    PdfText pdf;
    TwoPages(const std::string& content1, const std::string& content2, const std::string& image_extra = "",
             const std::string& image_data = "abc") {
        pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
        pdf.add("<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
        pdf.add("<< /Type /Page /Parent 2 0 R /Contents 5 0 R /Resources << /XObject << /Im1 6 0 R /Fm1 7 0 R "
                "/Ps 9 0 R /Gone 99 0 R >> >> >>");
        pdf.add("<< /Type /Page /Parent 2 0 R /Contents 8 0 R >>");
        pdf.add(PdfText::stream("", content1));
        pdf.add(PdfText::stream("/Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 " +
                                    image_extra,
                                image_data));
        pdf.add(PdfText::stream("/Subtype /Form /BBox [0 0 1 1]", ""));
        pdf.add(PdfText::stream("", content2));
        pdf.add(PdfText::stream("/Subtype /PS", ""));
    }

    std::pair<std::uint64_t, cos::Document> run() {
        auto doc = pdf.open();
        auto removed = remove_unused_xobjects(doc, {{3, 0}, {4, 0}}, go_on);
        EXPECT_TRUE(removed);
        return {removed.value_or(99), std::move(doc)};
    }
};

const cos::Dictionary& page_xobjects(const cos::Document& doc) {
    return *doc.get_object(3)->as_dictionary()->get_dictionary("Resources")->get_dictionary("XObject");
}

TEST(UnusedXObjects, EntriesNoStreamNamesAreRemoved) {
    struct Case {
        const char* content1;
        const char* content2;
        std::uint64_t removed;
    } cases[] = {
        {"", "", 2},                       // image and Form both unused; /Ps and the broken entry stay
        {"/Im1 Do", "", 1},                // the Form goes
        {"", "/Im1 Do /Fm1 Do", 0},        // names are looked for in every stream
        {"/Im#31 Do /Fm1 Do", "", 0},      // an escaped character counts
        {"/Im1x Do /Fm Do", "", 2},        // longer or shorter names are other names
    };
    for (const auto& c : cases) {
        auto [removed, doc] = TwoPages(c.content1, c.content2).run();
        EXPECT_EQ(removed, c.removed) << c.content1 << " | " << c.content2;
        const auto& xobjects = page_xobjects(doc);
        EXPECT_TRUE(xobjects.contains_key("Ps") && xobjects.contains_key("Gone"));
        EXPECT_TRUE(doc.get_object(6)->as_stream() && doc.get_object(7)->as_stream());  // objects remain
    }
}

TEST(UnusedXObjects, StreamsThatCannotBeReadMakeItGiveUp) {
    for (const char* extra : {"/F (outside.dat)", "/Filter /FlateDecode", "/Filter /Crypt",
                              "/Filter /FlateDecode /DecodeParms << /Predictor /None >>"}) {
        auto [removed, doc] = TwoPages("", "", extra).run();
        EXPECT_EQ(removed, 0u) << extra;
        EXPECT_TRUE(page_xobjects(doc).contains_key("Im1")) << extra;
    }
    // A JPEG image that is only an image is skipped, not a reason to give up.
    auto [removed, doc] = TwoPages("", "", "/Filter /DCTDecode").run();
    EXPECT_EQ(removed, 2u);
}

TEST(UnusedXObjects, SharedAndInheritedResourcesAreLeftAlone) {
    PdfText pdf;
    pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
    pdf.add("<< /Type /Pages /Kids [3 0 R 4 0 R 7 0 R] /Count 3 /Resources << /XObject << /In 6 0 R >> >> >>");
    pdf.add("<< /Type /Page /Parent 2 0 R /Contents 8 0 R /Resources 5 0 R >>");
    pdf.add("<< /Type /Page /Parent 2 0 R /Contents 8 0 R /Resources 5 0 R >>");
    pdf.add("<< /XObject << /Im 6 0 R >> >>");
    pdf.add(PdfText::stream("/Subtype /Image /Width 1 /Height 1", "a"));
    pdf.add("<< /Type /Page /Parent 2 0 R /Contents 8 0 R >>");
    pdf.add(PdfText::stream("", ""));
    auto doc = pdf.open();
    auto removed = remove_unused_xobjects(doc, {{3, 0}, {4, 0}, {7, 0}}, go_on);
    ASSERT_TRUE(removed);
    EXPECT_EQ(*removed, 0u);
    EXPECT_FALSE(doc.is_modified());
}

// One page (3) with links and an outline; the named destination "There" exists in the
// name tree and "Here" in the catalog's Dests.
struct Linked {
    PdfText pdf;
    explicit Linked(const std::vector<std::string>& links, const std::string& names_extra = "") {
        pdf.add("<< /Type /Catalog /Pages 2 0 R /Outlines 5 0 R /Names << /Dests 8 0 R >> /Dests 9 0 R >>");
        pdf.add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        pdf.reserve();
        pdf.add(PdfText::stream("", ""));
        pdf.add("<< /First 6 0 R >>");
        pdf.add("<< /Title (Lost) /Dest [40 0 R /Fit] /Next 7 0 R /First 7 0 R >>");
        pdf.add("<< /Title (Fine) /Dest [3 0 R /Fit] /Next 6 0 R >>");
        pdf.add("<< /Names [(Alpha) [3 0 R /Fit] (There) [3 0 R /Fit] (Zeta) [3 0 R /Fit] " + names_extra + "] >>");
        pdf.add("<< /Here [3 0 R /Fit] /Unused [3 0 R /Fit] >>");
        std::string annots;
        for (const auto& link : links) annots += ref(pdf.add("<< /Subtype /Link " + link + " >>")) + " ";
        pdf.set(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Annots [" + annots + "] >>");
    }
};

TEST(Links, BrokenLinksAndBookmarksLoseTheirDestination) {
    struct Case {
        const char* link;
        bool kept;
    } cases[] = {
        {"/Dest [3 0 R /Fit]", true},
        {"/Dest [3 1 R /Fit]", false},
        {"/Dest [4 0 R /Fit]", false},
        {"/Dest [0 /Fit]", true},
        {"/Dest [1 /Fit]", false},
        {"/Dest []", false},
        {"/A << /S /URI /URI (http://example.com) >>", true},
        {"/A << /S /GoToR /F (other.pdf) /D [0 /Fit] >>", true},
        {"/A << /S /GoTo >>", true},
        {"", true},
        {"/Dest /Nowhere", false},
        {"/Dest (There)", true},
        {"/Dest /Here", true},
        {"/A << /S /GoTo /D (Gone) >>", false},
    };
    for (const auto& c : cases) {
        auto doc = Linked({c.link}).pdf.open();
        auto removed = remove_broken_links(doc, {{3, 0}});
        ASSERT_TRUE(removed) << c.link;
        EXPECT_EQ(removed->links, c.kept ? 0u : 1u) << c.link;
        EXPECT_EQ(removed->bookmarks, 1u);
        EXPECT_EQ(doc.get_object(3)->as_dictionary()->get_array("Annots")->size(), c.kept ? 1u : 0u) << c.link;
        const auto* lost = doc.get_object(6)->as_dictionary();
        EXPECT_FALSE(lost->contains_key("Dest"));
        EXPECT_TRUE(lost->contains_key("Title") && lost->contains_key("Next"));
        EXPECT_TRUE(doc.get_object(7)->as_dictionary()->contains_key("Dest"));
    }
}

TEST(Links, NamedDestinationsNothingRefersToAreDropped) {
    auto doc = Linked({"/Dest (There)", "/A << /S /GoToR /F (x.pdf) /D /Here >>"}).pdf.open();
    auto removed = remove_unreferenced_named_destinations(doc);
    ASSERT_TRUE(removed);
    EXPECT_EQ(*removed, 3u);  // Alpha and Zeta from the tree, Unused from Dests
    const auto* names = doc.get_object(1)->as_dictionary()->get_dictionary("Names");
    const auto tree_id = names->get_reference("Dests");
    ASSERT_TRUE(tree_id);
    EXPECT_NE(tree_id->number, 8u);
    const auto entries = read_name_tree(doc, cos::Object::reference(*tree_id));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "There");
    const auto* dests = doc.get_object(9)->as_dictionary();
    EXPECT_TRUE(dests->contains_key("Here"));
    EXPECT_FALSE(dests->contains_key("Unused"));

    // Everything referenced: nothing changes and no object is added.
    auto all = Linked({"/Dest (Alpha)", "/Dest (There)", "/Dest (Zeta)", "/Dest /Here", "/Dest /Unused"}).pdf.open();
    const auto before = all.next_object_number();
    removed = remove_unreferenced_named_destinations(all);
    ASSERT_TRUE(removed);
    EXPECT_EQ(*removed, 0u);
    EXPECT_EQ(all.next_object_number(), before);
}

}  // namespace
}  // namespace zantorel::optimize

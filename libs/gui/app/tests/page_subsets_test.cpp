#include <gtest/gtest.h>

#include "edits_fixture.hpp"
#include "zantorel/gui/app/edits/page_subsets.hpp"

namespace zantorel::gui::app {

using namespace edits;
namespace {

using testing::EditsTest;
using Pages = std::vector<std::uint64_t>;

TEST(PageSubsets, ChosenPages) {
    const std::vector<std::size_t> current = {4};
    struct Case {
        const char* what;
        PageChoice choice;
        Pages pages;
    };
    const std::vector<Case> cases = {
        {"all", AllPages{}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"the selection, or the current page", SelectedPages{}, {4}},
        {"from 0 counts as from 1", PagesFromTo{0, 3}, {0, 1, 2}},
        {"a to past the end stops there", PagesFromTo{8, 20}, {7, 8, 9}},
        {"a from after the to gives nothing", PagesFromTo{5, 2}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(chosen_pages(c.choice, 10, current), c.pages) << c.what;
}

TEST(PageSubsets, CommentSummaryNames) {
    EXPECT_EQ(comment_summary_name("Minutes.final.pdf"), "Summary of comments on Minutes.final.pdf");
    EXPECT_EQ(comment_summary_name("Notes.PDF"), "Summary of comments on Notes.pdf");
    EXPECT_EQ(comment_summary_name(""), "Summary of comments on .pdf");
}

// The narrowed set reaches the engine as one edit: its label tells one page from several.
TEST_F(EditsTest, RotatePagesNarrowsTheChoice) {
    // Pages 1-3 portrait, page 4 landscape, page 5 square.
    const auto bytes = engine::testing::make_pdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R] /Count 5 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 792 612] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 500 500] >>",
    });
    struct Case {
        RotateChoice choice;
        std::string toast;
        std::vector<int> rotations;  // of the five pages afterwards
    };
    using engine::PageOrientation;
    using engine::PageParity;
    const std::vector<int> none{0, 0, 0, 0, 0};
    const std::vector<Case> cases = {
        {{90, PagesFromTo{2, 4}, PageParity::OddNumbers, PageOrientation::Any}, "", {0, 0, 90, 0, 0}},
        {{90, PagesFromTo{2, 4}, PageParity::EvenNumbers, PageOrientation::Any}, "", {0, 90, 0, 90, 0}},
        {{90, PagesFromTo{1, 3}, PageParity::All, PageOrientation::Landscape}, "No pages match those choices", none},
        {{90, PagesFromTo{5, 5}, PageParity::All, PageOrientation::Landscape}, "No pages match those choices", none},
        {{90, PagesFromTo{5, 5}, PageParity::All, PageOrientation::Portrait}, "", {0, 0, 0, 0, 90}},
        {{180, PagesFromTo{5, 2}, PageParity::All, PageOrientation::Any}, "No pages match those choices", none},
    };
    for (const Case& c : cases) {
        const engine::DocId id = open("a.pdf", bytes);  // each case on a fresh copy, in its own tab
        app.toast.reset();
        rotate_page_subset(app, c.choice);
        EXPECT_EQ(toast(), c.toast);
        std::vector<int> rotations;
        for (const auto& page : app.engine.document(id)->summary().pages) rotations.push_back(page.rotation);
        EXPECT_EQ(rotations, c.rotations) << c.toast;
    }
}

// The summary of a document's comments opens as a new document in a tab of its own.
TEST_F(EditsTest, CommentSummaryOpensInANewTab) {
    open("Minutes.pdf", testing::text_pdf(1));
    summarize_comments(app, engine::CommentSort::Page);
    finish_all_jobs(app);
    ASSERT_EQ(app.tabs.size(), 2u);
    const engine::OpenDocument* summary = app.engine.document(app.tabs[1].doc_id);
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->name(), edits::comment_summary_name("Minutes.pdf"));
    EXPECT_GE(summary->summary().page_count(), 1u);
    EXPECT_EQ(app.active_tab, std::optional<std::size_t>(1));
}

}  // namespace
}  // namespace zantorel::gui::app

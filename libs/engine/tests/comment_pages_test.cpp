// Comment and link edits on a file whose page tree counts other pages than the layout
// the user sees are refused before anything changes; a batch that adds pages and then
// comments on them goes through.
#include <gtest/gtest.h>

#include <algorithm>

#include "comment_checks.hpp"

namespace zantorel::engine {
namespace {

using namespace testing;
using K = annot::CommentKind;

// Three pages; the first holds a square and a link.
base::SharedBytes three_pages_with_comments() {
    return make_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [6 0 R 7 0 R] >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                     "<< /Type /Annot /Subtype /Square /Rect [300 300 400 400] /C [1 0 0] /NM (sq) >>",
                     "<< /Type /Annot /Subtype /Link /Rect [100 100 200 120] /A << /S /URI /URI (http://a.org) >> >>"});
}

annot::NewComment note_on(std::uint64_t page) {
    return annot::NewComment{annot::CommentStyle::for_kind(K::Note{}), "note", "Ann", K::Note{annot::NoteIcon::Key, {50, 600}},
                             page};
}

TEST(CommentPages, EditsAreRefusedWhenThePageTreeAndTheShownPagesDisagree) {
    Engine engine;
    const DocId id = open_with_clock(engine, three_pages_with_comments(), "three.pdf");
    const OpenDocument& doc = *engine.document(id);
    const AnnotRef square = ref_of(doc.summary().comments.at(0));
    const AnnotRef link = ref_of(doc.links().at(0));
    const base::SharedBytes before = *engine.save_bytes(id, SaveMode::Incremental);
    // The page layout read this file as two pages (as on a damaged file read two ways).
    state_of(engine, id).summary.pages.pop_back();
    const std::vector<Edit> refused = {
        edits::AddComment{note_on(0)},
        edits::EditComment{0, square, "text"},
        edits::MoveComment{0, square, 5, 5},
        edits::DeleteComment{0, square},
        edits::ReplaceText{0, {{100, 712, 200, 712, 100, 700, 200, 700}}, "new", "Ann"},
        edits::AddLink{0, Rect{10, 10, 60, 30}, annot::LinkTarget::Page{1}, annot::LinkStyle{}},
        edits::SetLinkProperties{0, link, std::nullopt, annot::LinkTarget{annot::LinkTarget::Page{1}}, std::nullopt},
        edits::DeleteLink{0, link},
        edits::RemoveAllLinks{std::nullopt},
        edits::CreateLinksFromText{{annot::FoundAddress{{Rect{10, 10, 60, 30}}, 0, "http://b.org"}}, {}},
        edits::Batch{"two", {edits::SetDocumentInfo{"Title", "x"}, edits::AddComment{note_on(1)}}},
    };
    for (const Edit& edit : refused) {
        SCOPED_TRACE(edit.label().text);
        auto applied = engine.apply_edit(id, edit);
        ASSERT_FALSE(applied);
        EXPECT_EQ(applied.error().kind(), EngineError::Kind::Annot);
        EXPECT_EQ(applied.error().message(),
                  "the page tree of this document holds 3 pages but 2 are shown; the change was refused so that it "
                  "cannot land on a page you did not see");
    }
    EXPECT_TRUE(doc.editor()->undo.empty());
    EXPECT_TRUE(std::ranges::equal(engine.save_bytes(id, SaveMode::Incremental)->view(), before.view()));
    // Edits that address no page still go through.
    EXPECT_TRUE(engine.apply_edit(id, edits::SetDocumentInfo{"Title", "x"}));
}

TEST(CommentPages, ABatchCommentsOnThePageItAdds) {
    Engine engine;
    const DocId id = open_with_clock(engine, three_pages_with_comments(), "three.pdf");
    auto applied = engine.apply_edit(
        id, edits::Batch{"page and note", {edits::InsertBlankPage{3}, edits::AddComment{note_on(3)},
                                           edits::AddLink{3, Rect{10, 10, 60, 30}, annot::LinkTarget::Page{0}, {}}}});
    ASSERT_TRUE(applied) << applied.error().message();
    const OpenDocument& doc = *engine.document(id);
    EXPECT_EQ(doc.summary().page_count(), 4u);
    ASSERT_EQ(doc.summary().comments.size(), 2u);
    EXPECT_EQ(doc.summary().comments[1].page, 3u);
    EXPECT_EQ(doc.links().back().page, 3u);
    ASSERT_TRUE(engine.apply_edit(id, edits::MovePages{{3}, 0}));
    EXPECT_EQ(engine.document(id)->links().front().page, 0u) << "the moved page's link comes first";
    EXPECT_TRUE(std::ranges::is_sorted(engine.document(id)->links(), {}, &LinkRecord::page));
}

// A batch reads the page tree once for the comments it adds in a row; a page added
// between two of them is seen by the second, which lands on the page it names.
TEST(CommentPages, CommentsOfABatchFollowAPageAddedBetweenThem) {
    Engine engine;
    const DocId id = open_with_clock(engine, three_pages_with_comments(), "three.pdf");
    auto applied = engine.apply_edit(
        id, edits::Batch{"notes around a page", {edits::AddComment{note_on(2)}, edits::AddComment{note_on(1)},
                                                 edits::InsertBlankPage{0}, edits::AddComment{note_on(3)}}});
    ASSERT_TRUE(applied) << applied.error().message();
    const OpenDocument& doc = *engine.document(id);
    EXPECT_EQ(doc.summary().page_count(), 4u);
    std::vector<std::uint64_t> pages;
    for (const auto& comment : doc.summary().comments)
        if (comment.subtype == "Text") pages.push_back(comment.page);
    std::ranges::sort(pages);
    EXPECT_EQ(pages, (std::vector<std::uint64_t>{2, 3, 3})) << "the last note is on the third page of before";
}

}  // namespace
}  // namespace zantorel::engine

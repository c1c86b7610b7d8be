// The added-item arms and the decoration removal: each edit lands in the document's
// lists, its undo label is the edit's, a refusal leaves the document as it was,
// and the preview draws the page without the item.
#include <gtest/gtest.h>

#include "engine_fixture.hpp"
#include "zantorel/engine/command_catalog.hpp"

namespace zantorel::engine {
namespace {

using namespace testing;

// Two pages, the second with a watermark stream of this program's making.
base::SharedBytes two_pages() {
    return make_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                     "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 612 792] >>",
                     "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>",
                     "<< /Type /Page /Parent 2 0 R /Contents [5 0 R 6 0 R] >>",
                     "<< /Length 24 >>\nstream\n0 0 0 rg 0 0 50 50 re f\nendstream",
                     "<< /ZTMark /Watermark /Length 0 >>\nstream\n\nendstream"});
}

struct Opened {
    Engine engine;
    DocId id;
    explicit Opened(const base::SharedBytes& bytes) {
        auto opened = engine.open(OpenRequest::file_bytes("doc.pdf", std::nullopt, bytes, std::nullopt));
        EXPECT_TRUE(opened) << (opened ? "" : opened.error().message());
        if (opened) id = *opened;
    }
    const OpenDocument& doc() const { return *engine.document(id); }
};

AddedText text(std::string t) {
    AddedText a;
    a.text = std::move(t);
    a.rect = {72, 600, 300, 700};
    return a;
}

TEST(AddedItemArms, AddEditArrangeDeleteThroughTheEngine) {
    Opened o(two_pages());
    ASSERT_TRUE(o.engine.apply_edit(o.id, edits::AddTextItem{0, text("first")}));
    EXPECT_EQ(*o.doc().last_undo_label(), "Add text");
    ASSERT_TRUE(o.engine.apply_edit(o.id, edits::AddTextItem{0, text("second")}));
    ASSERT_EQ(o.doc().added_items().items.size(), 2u);
    EXPECT_EQ(o.doc().added_items().items[1].item.text()->text, "second");

    AddedText bold = text("edited");
    bold.bold = true;
    bold.family = edit::StandardFamily::Times;
    ASSERT_TRUE(o.engine.apply_edit(o.id, edits::EditAddedItem{0, 0, bold}));
    EXPECT_EQ(o.doc().added_items().items[0].item, AddedItem(bold).with_rect({72, 700 - 14.4, 300, 700}));

    ASSERT_TRUE(o.engine.apply_edit(o.id, edits::ArrangeAddedItem{0, 1, true}));
    EXPECT_TRUE(o.doc().added_items().items[0].behind);
    EXPECT_EQ(o.doc().added_items().items[0].item.text()->text, "second");

    ASSERT_TRUE(o.engine.apply_edit(o.id, edits::DeleteAddedItem{0, 0}));
    ASSERT_EQ(o.doc().added_items().items.size(), 1u);
    EXPECT_EQ(*o.doc().last_undo_label(), "Delete content");

    // Refusals: the library's message as a page-edit error, nothing recorded.
    const std::size_t steps = o.doc().editor()->undo.size();
    auto missing = o.engine.apply_edit(o.id, edits::DeleteAddedItem{0, 5});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), EngineError::Kind::PageEdit);
    EXPECT_EQ(missing.error().message(), "page 1 has no added item 6");
    EXPECT_EQ(o.engine.apply_edit(o.id, edits::AddTextItem{0, text("   ")}).error().message(), "type some text first");
    EXPECT_EQ(o.doc().editor()->undo.size(), steps);

    ASSERT_TRUE(o.engine.undo(o.id));
    EXPECT_EQ(o.doc().added_items().items.size(), 2u);
}

TEST(AddedItemArms, DecorationsTheMarkAvailabilityAndTheirRemoval) {
    Opened o(two_pages());
    EXPECT_EQ(o.doc().added_items().decorations, (std::vector<DecorationKind>{DecorationKind::Watermark}));
    const auto available = [&](MarkKind kind) {
        return is_available(Availability::mark_of(kind), &o.doc());
    };
    EXPECT_TRUE(available(MarkKind::Watermark));
    EXPECT_FALSE(available(MarkKind::Background));
    EXPECT_EQ(o.engine.apply_edit(o.id, edits::RemovePageDecoration{DecorationKind::Background}).error().message(),
              "there is nothing to remove");
    ASSERT_TRUE(o.engine.apply_edit(o.id, edits::RemovePageDecoration{DecorationKind::Watermark}));
    EXPECT_TRUE(o.doc().added_items().decorations.empty());
    EXPECT_FALSE(available(MarkKind::Watermark));
    EXPECT_EQ(*o.doc().last_undo_label(), "Remove watermark");
}

TEST(AddedItemArms, RefusedWhenThePageTreeAndTheShownPagesDisagree) {
    Opened o(two_pages());
    state_of(o.engine, o.id).summary.pages.pop_back();
    auto refused = o.engine.apply_edit(o.id, edits::AddTextItem{0, text("x")});
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().message().find("the page change was refused"), std::string::npos);
}

TEST(AddedItemArms, ThePreviewDrawsThePageWithoutTheItem) {
    Opened o(two_pages());
    EXPECT_EQ(o.doc().preview_added_item(0, 0).error(), "page 1 has no added item 1");
    ASSERT_TRUE(o.engine.apply_edit(o.id, edits::AddTextItem{0, text("moving")}));
    auto preview = o.doc().preview_added_item(0, 0);
    ASSERT_TRUE(preview) << preview.error();
    auto reread = cos::Document::open(preview->bytes, std::nullopt);
    ASSERT_TRUE(reread);
    EXPECT_TRUE(edit::list_added_items(*reread).empty());
    EXPECT_EQ(o.doc().added_items().items.size(), 1u);  // the open document keeps it
    EXPECT_EQ(preview->pages, o.doc().summary().pages);
}

}  // namespace
}  // namespace zantorel::engine

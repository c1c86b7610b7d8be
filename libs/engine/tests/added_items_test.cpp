// The added-item arms and the decoration removal: each edit lands in the document's
// lists, its undo label is the edit's, a refusal leaves the document as it was,
// and the preview draws the page without the item.
#include <gtest/gtest.h>

#include "engine_fixture.hpp"
#include "tree_reading.hpp"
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

using Opened = OpenedEngine;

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

// A picture from a file lands centred (a large one shrunk to 80% of the page) as one
// undo step; replacing it keeps its place and takes the new picture.
TEST(AddedItemArms, PicturesFromFilesAreAddedAndReplaced) {
    if (!have_tool("convert")) GTEST_SKIP();
    TempDir dir;
    run_command("convert -size 100x50 xc:red " + dir.file("a.png").string());
    run_command("convert -size 2000x1000 xc:blue " + dir.file("b.jpg").string());
    Opened o(two_pages());
    const std::size_t steps = o.doc().editor()->undo.size();
    ASSERT_TRUE(o.engine.apply_edit(o.id, edits::AddImageItem{0, "a.png", read_bytes(dir.file("a.png")), std::nullopt}));
    EXPECT_EQ(o.doc().editor()->undo.size(), steps + 1);
    ASSERT_EQ(o.doc().added_items().items.size(), 1u);
    EXPECT_EQ(o.doc().added_items().items[0].item.rect(), (Rect{256, 371, 356, 421}));
    ASSERT_TRUE(o.engine.apply_edit(o.id, edits::ReplaceAddedImage{0, 0, "b.jpg", read_bytes(dir.file("b.jpg"))}));
    EXPECT_EQ(o.doc().added_items().items[0].item.rect(), (Rect{256, 371, 356, 421}));
    ASSERT_TRUE(o.engine.apply_edit(o.id, edits::AddImageItem{1, "b.jpg", read_bytes(dir.file("b.jpg")), std::nullopt}));
    const Rect big = o.doc().added_items().items[1].item.rect();
    EXPECT_NEAR(big.x1 - big.x0, 0.8 * 612, 1e-9);
    const auto refused =
        o.engine.apply_edit(o.id, edits::AddImageItem{0, "c.png", base::SharedBytes::copy_of(std::string_view("\x89PNG\r\n\x1A\nxx")), std::nullopt});
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().message().starts_with("c.png: ")) << refused.error().message();
    EXPECT_EQ(o.doc().added_items().items.size(), 2u);
}

// A picture is added on the edit job, as the window does: the job also reads what the
// change of content needs (the bytes written, the added items), so the frame that
// takes it writes and reads nothing, also after an earlier change of page content
// left the page layout out of date; the document then shows what a full read shows.
TEST(AddedItemArms, PicturesAddedOnTheEditJobAreReadAgainOnTheJob) {
    ASSERT_TRUE(have_tool("convert"));
    TempDir dir;
    run_command("convert -size 100x50 xc:red " + dir.file("a.png").string());
    Opened o(two_pages());
    const auto add_on_a_job = [&](std::uint64_t page) {
        auto job = o.engine.apply_edit_job(o.id, edits::AddImageItem{page, "a.png", read_bytes(dir.file("a.png")), std::nullopt});
        ASSERT_TRUE(job) << job.error().message();
        ASSERT_TRUE(*job) << "a picture is added on a job";
        JobResult result = run_job(std::move(**job));
        ASSERT_TRUE(result.outcome);
        const auto* read = std::get_if<ReadLayout>(&*result.outcome);
        ASSERT_TRUE(read && read->reading);
        EXPECT_TRUE(read->reading->content) << "the job read the changed content";
        ASSERT_TRUE(o.engine.finish_edit(std::move(result)));
    };
    const auto listed = [&] {
        std::vector<std::pair<std::uint64_t, Rect>> out;
        for (const ListedAddedItem& item : o.doc().added_items().items) out.emplace_back(item.page, item.item.rect());
        return out;
    };
    const auto expect_as_a_full_read = [&] {
        const auto kept = listed();
        const std::size_t size = o.doc().bytes().size();
        ASSERT_TRUE(state_of(o.engine, o.id).refresh());
        EXPECT_EQ(kept, listed());
        EXPECT_EQ(size, o.doc().bytes().size());
    };

    add_on_a_job(1);
    EXPECT_EQ(o.doc().added_items().items.size(), 1u);
    expect_as_a_full_read();

    // Text added at once leaves the layout out of date; the next picture's job still
    // reads the content itself.
    ASSERT_TRUE(o.engine.apply_edit(o.id, edits::AddTextItem{0, text("first")}));
    ASSERT_TRUE(o.doc().layout_stale());
    add_on_a_job(0);
    EXPECT_EQ(o.doc().added_items().items.size(), 3u);
    expect_as_a_full_read();
    ASSERT_TRUE(o.engine.undo(o.id));
    EXPECT_EQ(o.doc().added_items().items.size(), 2u);
}

// A signed page with a square comment that has no appearance of its own: the display
// draws a copy with one made for it.
base::SharedBytes signed_page_with_a_bare_comment() {
    return make_pdf({"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] /SigFlags 3 >> >>",
                     "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R 6 0 R] >>",
                     "<< /FT /Sig /T (Signature1) /V 5 0 R /Type /Annot /Subtype /Widget /Rect [0 0 0 0] /P 3 0 R >>",
                     "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached "
                     "/ByteRange [0 10 20 30] /Contents <0000> >>",
                     "<< /Type /Annot /Subtype /Square /Rect [100 100 200 200] /C [1 0 0] /P 3 0 R >>"});
}

// The job of a picture also checks the signatures again, makes the display copy and
// starts the workers on it; the frame that takes it swaps them in, and the document
// then draws and reports what a full read gives.
TEST(AddedItemArms, APictureJobPreparesWhatTheDocumentDrawsAndItsSignatureVerdicts) {
    ASSERT_TRUE(have_tool("convert"));
    TempDir dir;
    run_command("convert -size 100x50 xc:red " + dir.file("a.png").string());
    Opened o(signed_page_with_a_bare_comment());
    ASSERT_EQ(o.doc().signature_reports()->size(), 1u);
    ASSERT_NE(o.doc().render_bytes().view().data(), o.doc().bytes().view().data()) << "drawn from a display copy";

    auto job = o.engine.apply_edit_job(o.id, edits::AddImageItem{0, "a.png", read_bytes(dir.file("a.png")), std::nullopt});
    ASSERT_TRUE(job) << job.error().message();
    ASSERT_TRUE(*job);
    JobResult result = run_job(std::move(**job));
    ASSERT_TRUE(result.outcome);
    const auto* read = std::get_if<ReadLayout>(&*result.outcome);
    ASSERT_TRUE(read && read->reading && read->reading->content);
    const ContentReading& content = *read->reading->content;
    ASSERT_TRUE(content.signature_reports);
    EXPECT_EQ(content.signature_reports->size(), 1u);
    EXPECT_TRUE(content.draws_display_copy);
    ASSERT_TRUE(content.render);
    const render::RenderPool* workers = content.render.get();
    // The square's appearance made at the opening went along with the job.
    EXPECT_EQ(content.comment_cache.entries.size(), 1u);
    EXPECT_EQ(content.comment_cache.hits, 1u);
    const std::uint64_t lookups = content.comment_cache.misses + content.comment_cache.hits;
    ASSERT_TRUE(o.engine.finish_edit(std::move(result)));

    const DocumentState& state = state_of(o.engine, o.id);
    EXPECT_EQ(o.doc().render(), workers) << "the job's workers draw the document";
    EXPECT_EQ(state.editor->comment_cache.misses + state.editor->comment_cache.hits, lookups)
        << "the frame made no display copy";
    ASSERT_EQ(o.doc().added_items().items.size(), 1u);
    const std::string drawn(base::as_chars(o.doc().render_bytes().view()));
    const std::vector<SignatureReport> verdicts = *o.doc().signature_reports();

    ASSERT_TRUE(state_of(o.engine, o.id).refresh());
    EXPECT_TRUE(state.draws_display_copy);
    EXPECT_EQ(drawn, std::string(base::as_chars(o.doc().render_bytes().view())));
    const std::vector<SignatureReport>& full = *o.doc().signature_reports();
    ASSERT_EQ(verdicts.size(), full.size());
    for (std::size_t i = 0; i < full.size(); ++i) {
        EXPECT_EQ(verdicts[i].field_name, full[i].field_name);
        EXPECT_EQ(verdicts[i].has_signature, full[i].has_signature);
        EXPECT_EQ(verdicts[i].status, full[i].status);
        EXPECT_EQ(verdicts[i].messages.size(), full[i].messages.size());
    }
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

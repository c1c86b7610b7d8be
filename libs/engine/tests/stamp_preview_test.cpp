// What dragging a placed signature picture shows: its pixels, turn and opacity and the
// document saved without it; nothing for other annotations, and the open document
// unchanged.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine_fixture.hpp"
#include "zantorel/create/image_codec.hpp"
#include "zantorel/annot/addressing.hpp"
#include "zantorel/engine/stamp_preview.hpp"

namespace zantorel::engine {
namespace {

using testing::OpenedEngine;

base::ByteVec red_png(std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint8_t> px(std::size_t{w} * h * 4);
    for (std::size_t i = 0; i < px.size(); i += 4) px[i] = 200, px[i + 3] = 255;
    return create::image_codec::encode_png({w, h, std::move(px)}, 1 << 20).value();
}

std::size_t annotations_on_page(const cos::Document& tree, std::uint64_t page) {
    return annot::page_annots(tree, annot::page_id(tree, page)->number).size();
}

TEST(StampPreview, ASignaturePictureWithoutItsStamp) {
    OpenedEngine o(testing::simple_pdf());
    auto loaded = load_signature_image(red_png(60, 20));
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(o.engine.apply_edit(o.id, *loaded->placement_edit(0, 0, {100, 100}, false, "Ann")));
    NewComment approved;
    approved.kind = annot::CommentKind::Stamp{annot::StampKind::Approved, Rect{300, 300, 400, 340}, std::nullopt};
    approved.style = annot::CommentStyle::for_kind(approved.kind);
    ASSERT_TRUE(o.engine.apply_edit(o.id, edits::AddComment{approved}));
    const std::uint64_t revision = o.doc().revision();
    ASSERT_EQ(annotations_on_page(o.doc().editor()->document, 0), 2u);

    auto preview = stamp_preview(o.doc(), 0, 0);
    ASSERT_TRUE(preview) << preview.error();
    ASSERT_TRUE(*preview);
    const StampPreview& p = **preview;
    EXPECT_EQ(p.picture.size(), (std::pair<std::uint32_t, std::uint32_t>{60, 20}));
    ASSERT_EQ(p.picture.rgba().size(), 60u * 20 * 4);
    EXPECT_NEAR(p.picture.rgba().data()[0], 200, 2);
    EXPECT_EQ(p.rotation, 0);
    EXPECT_FLOAT_EQ(p.opacity, 1);
    auto copy = cos::Document::open(p.stamp_free.bytes, std::nullopt);
    ASSERT_TRUE(copy);
    EXPECT_EQ(annotations_on_page(*copy, 0), 1u) << "the copy has only the other stamp";
    EXPECT_EQ(annotations_on_page(o.doc().editor()->document, 0), 2u) << "the open document keeps both";
    EXPECT_EQ(o.doc().revision(), revision);
    EXPECT_EQ(p.stamp_free.pages, o.doc().summary().pages);

    auto approved_preview = stamp_preview(o.doc(), 0, 1);
    ASSERT_TRUE(approved_preview);
    EXPECT_FALSE(*approved_preview) << "a stamp that holds no signature picture has no preview";
    EXPECT_FALSE(stamp_preview(o.doc(), 0, 7).value());
    EXPECT_FALSE(stamp_preview(o.doc(), 3, 0).value());

    // The pool draws the copy.
    render::RenderPool pool = p.render_pool();
    pool.submit({render::RasterRequest{0, 1000, std::nullopt, 1.0f}});
    std::optional<render::RenderOutput> out;
    for (int i = 0; i < 500 && !out; ++i) {
        out = pool.poll();
        if (!out) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(out);
}

// A page whose one annotation is a signature stamp over a picture stream of the given
// dictionary (no pixels: nothing here decodes them).
base::SharedBytes stamp_over(const std::string& stamp_extra, const std::string& picture) {
    return testing::make_pdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>",
        "<< /Type /Annot /Subtype /Stamp /Rect [100 100 250 132] /Name /ZTCustomSignature /ZTPicture 5 0 R " +
            stamp_extra + " >>",
        picture,
    });
}

std::string image_stream(const std::string& size) {
    return "<< /Type /XObject /Subtype /Image " + size +
           " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Length 0 >>\nstream\n\nendstream";
}

TEST(StampPreview, ThePictureSizeIsCheckedFromItsDictionaryFirst) {
    const std::string too_large =
        "This signature image is larger than 4 megapixels (or 4096 pixels per side), so it can't be previewed.";
    const struct {
        const char* size;
        bool accepted;
    } rows[] = {{"/Width 4096 /Height 1024", true}, {"/Width 4097 /Height 1", false},
                {"/Width 2049 /Height 2048", false}, {"/Height 20", false}, {"/Width 0 /Height 5", false}};
    for (const auto& row : rows) {
        OpenedEngine o(stamp_over("/ZTPictureImage true", image_stream(row.size)));
        auto work = stamp_preview_work(o.doc(), 0, 0);
        if (row.accepted) {
            ASSERT_TRUE(work) << row.size << ": " << work.error();
            EXPECT_TRUE(*work) << row.size;
        } else {
            ASSERT_FALSE(work) << row.size;
            EXPECT_EQ(work.error(), too_large) << row.size;
        }
    }
    OpenedEngine damaged(stamp_over("/ZTPictureImage true", "<< /Width 10 /Height 10 >>"));
    auto refused = stamp_preview_work(damaged.doc(), 0, 0);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "the signature image is damaged");
}

TEST(StampPreview, OnlyStampsMarkedAsPicturesAreLifted) {
    for (const char* marker : {"", "/ZTPictureImage false", "/ZTPictureImage 1"}) {
        OpenedEngine o(stamp_over(marker, image_stream("/Width 10 /Height 10")));
        auto work = stamp_preview_work(o.doc(), 0, 0);
        ASSERT_TRUE(work) << marker;
        EXPECT_FALSE(*work) << "lifted with '" << marker << "'";
    }
}

}  // namespace
}  // namespace zantorel::engine

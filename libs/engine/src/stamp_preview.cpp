#include "zantorel/engine/stamp_preview.hpp"

#include <algorithm>
#include <cmath>

#include "zantorel/annot/addressing.hpp"
#include "zantorel/annot/threads.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/engine/error.hpp"

namespace zantorel::engine {

namespace {

// The names a Fill & Sign picture stamp is written with.
bool signature_picture_name(std::optional<std::string_view> name) {
    return name == "ZTCustomSignature" || name == "ZTCustomInitials";
}

float opacity_of(const cos::Document& tree, const cos::Dictionary& stamp) {
    const cos::Object* ca = stamp.get("CA");
    if (!ca) return 1;
    const std::optional<double> value = tree.resolve(*ca)->as_f64();
    if (!value || !std::isfinite(*value)) return 1;
    return static_cast<float>(std::clamp(*value, 0.0, 1.0));
}

// Within the limits of a signature picture's preview: 1 to 4096 pixels a side, 4
// megapixels in all.
bool previewable_size(std::uint32_t width, std::uint32_t height) {
    return width >= 1 && height >= 1 && width <= kSignatureKeptSide && height <= kSignatureKeptSide &&
           std::uint64_t{width} * height <= kSignatureKeptPixels;
}

std::expected<StampPreview, std::string> build_unguarded(StampPreviewWork work) {
    auto pixels = picture_pixels(work.picture);
    if (!pixels) return std::unexpected(std::string("the signature image is damaged"));
    if (auto removed = annot::delete_comments(work.tree, work.page, work.annotation); !removed)
        return std::unexpected(removed.error().message());
    auto saved = work.tree.save(cos::SaveOptions::defaults());
    if (!saved) return std::unexpected(std::string("the document can't be read"));
    const std::uint32_t w = pixels->width, h = pixels->height;
    SignatureImage picture({}, base::SharedBytes(std::move(pixels->rgba)), w, h);
    return StampPreview{std::move(picture), work.rotation, work.opacity,
                        RenderSnapshot{std::move(work.pages), base::SharedBytes(std::move(*saved)), std::move(work.params)}};
}

}  // namespace

render::RenderPool StampPreview::render_pool() const { return render::RenderPool(stamp_free.bytes, 1, stamp_free.params); }

std::expected<std::optional<StampPreviewWork>, std::string> stamp_preview_work(const OpenDocument& document,
                                                                               std::uint64_t page,
                                                                               std::uint64_t annotation) {
    if (!document.editor()) return std::unexpected(std::string("the document can't be read"));
    const cos::Document& tree = document.editor()->document;
    const auto page_object = annot::page_id(tree, page);
    if (!page_object) return std::optional<StampPreviewWork>();
    const cos::Array annots = annot::page_annots(tree, page_object->number);
    if (annotation >= annots.size()) return std::optional<StampPreviewWork>();
    const std::optional<cos::Dictionary> stamp = tree.resolved_dictionary(annots[annotation]);
    if (!stamp || stamp->get_name("Subtype") != "Stamp" || !signature_picture_name(stamp->get_name("Name")))
        return std::optional<StampPreviewWork>();
    const std::optional<cos::ObjectId> image = stamp->get_reference("ZTPicture");
    const cos::Object* from_image = stamp->get("ZTPictureImage");
    if (!image || !from_image || tree.resolve(*from_image)->as_bool() != std::optional<bool>(true))
        return std::optional<StampPreviewWork>();
    auto picture = picture_source(tree, *image);
    if (!picture) return std::unexpected(std::string("the signature image is damaged"));
    // The size the dictionary gives is checked before any pixel is decoded.
    if (!previewable_size(picture->width, picture->height))
        return std::unexpected(SignatureImageError(SignatureImageError::Kind::TooLargeToPreview).message());
    StampPreviewWork work{tree, page, annotation, std::move(*picture), stamp->get_integer("ZTPictureRotate").value_or(0),
                          opacity_of(tree, *stamp), document.summary().pages, document.render_params()};
    return std::optional<StampPreviewWork>(std::move(work));
}

std::expected<StampPreview, std::string> build_stamp_preview(StampPreviewWork work) {
    // A crash in the decoders or the writer becomes the message.
    auto guarded = run_guarded([&] { return build_unguarded(std::move(work)); });
    if (guarded.crashed()) return std::unexpected(guarded.crash_message());
    return std::move(guarded.result());
}

std::expected<std::optional<StampPreview>, std::string> stamp_preview(const OpenDocument& document, std::uint64_t page,
                                                                      std::uint64_t annotation) {
    auto work = stamp_preview_work(document, page, annotation);
    if (!work) return std::unexpected(work.error());
    if (!*work) return std::optional<StampPreview>();
    auto built = build_stamp_preview(std::move(**work));
    if (!built) return std::unexpected(built.error());
    return std::optional<StampPreview>(std::move(*built));
}

}  // namespace zantorel::engine

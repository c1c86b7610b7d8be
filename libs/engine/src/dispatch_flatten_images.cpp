// The arms of page images and flattening: one listed image moved, turned, flipped,
// replaced by a picture file or deleted; and comments, form fields or the Fill & Sign
// marks drawn into the pages. Both run on the edit's working copy.
#include <algorithm>

#include "creating.hpp"
#include "dispatch.hpp"
#include "zantorel/edit/flatten.hpp"
#include "zantorel/edit/images.hpp"
#include "zantorel/forms/appearance.hpp"
#include "zantorel/forms/model.hpp"

namespace zantorel::engine {

namespace {

EngineError page_edit_error(const edit::EditError& error) { return EngineError(EngineError::Kind::PageEdit, error.message()); }

template <class T>
DispatchResult edited(const edit::EditResult<T>& result) {
    if (!result) return std::unexpected(page_edit_error(result.error()));
    return {};
}

// The matrix a move, turn or flip asks for, from the object's listed geometry.
geom::Matrix operation_matrix(const edit::ImagePlacement& placement, const ImageOperation& operation) {
    const geom::Rect& shown = placement.visible ? *placement.visible : placement.bounds;
    switch (operation.kind) {
        case ImageOperation::Kind::Move:
            return edit::rect_to_rect_matrix(placement.bounds, geom::Rect::from_corners(operation.rect.x0, operation.rect.y0,
                                                                                        operation.rect.x1, operation.rect.y1));
        case ImageOperation::Kind::Rotate: return edit::quarter_turn_flip_matrix(shown, operation.quarter_turns, false, false);
        case ImageOperation::Kind::Flip:
            return edit::quarter_turn_flip_matrix(shown, 0, operation.horizontal, !operation.horizontal);
        default: return geom::Matrix::identity();
    }
}

// A widget whose own dictionary has no usable normal appearance.
bool lacks_appearance(const cos::Document& document, const forms::FieldWidget& widget) {
    const cos::ObjectRef stored = document.get_object(widget.id.number);
    const cos::Dictionary* dict = stored ? stored->as_dictionary() : nullptr;
    return dict && !edit::normal_appearance_id(document, *dict);
}

// Flattening draws widgets through their normal appearances and would drop the ones
// without: those are built first (all of them when the form asks readers to build its
// appearances). A field that cannot be built is left to be removed undrawn.
void build_missing_field_appearances(cos::Document& document) {
    const bool rebuild_all = forms::need_appearances(document);
    if (rebuild_all && forms::rebuild_all_field_appearances(document)) return;
    for (const forms::FormField& field : forms::read_form_fields(document)) {
        const bool wanted = rebuild_all || std::ranges::any_of(field.widgets, [&](const forms::FieldWidget& w) {
                                return !w.hidden && lacks_appearance(document, w);
                            });
        if (wanted) (void)forms::rebuild_field_appearances(document, field.name);
    }
}

}  // namespace

DispatchResult edit_page_image(cos::Document& document, const edits::EditImage& e) {
    using Kind = ImageOperation::Kind;
    const ImageOperation& operation = e.operation;
    if (operation.kind == Kind::Delete) return edited(edit::edit_image(document, e.page, e.image, edit::ImageEdit::remove()));
    if (operation.kind == Kind::Replace) {
        auto image = image_from_file(document, operation.file_name, operation.bytes);
        if (!image) return std::unexpected(image.error());
        return edited(edit::edit_image(document, e.page, e.image, edit::ImageEdit::replace_with(image->id)));
    }
    auto placements = edit::list_page_images(document, e.page);
    if (!placements) return std::unexpected(page_edit_error(placements.error()));
    if (e.image >= placements->size())
        return std::unexpected(EngineError(EngineError::Kind::PageEdit, "page " + std::to_string(e.page + 1) +
                                                                            " has no image " + std::to_string(e.image + 1)));
    const geom::Matrix t = operation_matrix((*placements)[e.image], operation);
    return edited(edit::edit_image(document, e.page, e.image, edit::ImageEdit::transform_by(t)));
}

DispatchResult flatten_pages(cos::Document& document, const edits::Flatten& e) {
    if (e.fields) build_missing_field_appearances(document);
    return edited(edit::flatten_document(document, edit::all_page_indices(document), e.comments, e.fields));
}

DispatchResult flatten_fill_sign_marks(cos::Document& document) {
    return edited(edit::flatten_fill_sign(document, edit::all_page_indices(document)));
}

}  // namespace zantorel::engine

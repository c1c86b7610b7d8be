// The arms of page content: the user's added text and image items, page decorations
// added, replaced and removed, new text for a line, rewritten paragraphs, a font
// file loaded into a page, group moves of page objects, the edits of one page image
// and flattening, each one call of the edit library on the working copy.
// Page content operations the edit library does not offer yet answer "not
// available yet".
#include <numeric>

#include "creating.hpp"
#include "dispatch.hpp"
#include "services.hpp"
#include "zantorel/content/page.hpp"
#include "zantorel/edit/added.hpp"
#include "zantorel/edit/decorations.hpp"
#include "zantorel/edit/flatten.hpp"
#include "zantorel/edit/group_move.hpp"
#include "zantorel/edit/images.hpp"
#include "zantorel/edit/kept_glyphs.hpp"
#include "zantorel/edit/marked.hpp"
#include "zantorel/edit/paragraph_rewrite.hpp"
#include "zantorel/edit/text_runs.hpp"
#include "zantorel/ocr/text_layer.hpp"

namespace zantorel::engine {

namespace {

EngineError page_edit_error(const edit::EditError& error) { return EngineError(EngineError::Kind::PageEdit, error.message()); }

template <class T>
DispatchResult edited(const edit::EditResult<T>& result) {
    if (!result) return std::unexpected(page_edit_error(result.error()));
    return {};
}

DispatchResult remove_decorations(cos::Document& document, DecorationKind kind) {
    std::vector<std::uint64_t> pages(content::list_pages(document).size());
    std::iota(pages.begin(), pages.end(), std::uint64_t{0});
    auto removed = edit::remove_decorations(document, pages, kind);
    if (!removed) return std::unexpected(page_edit_error(removed.error()));
    if (*removed == 0) return std::unexpected(EngineError(EngineError::Kind::PageEdit, "there is nothing to remove"));
    return {};
}

// The settings of a watermark or background with the file's artwork put into the
// document first, when the request carries a file.
template <class Settings>
std::expected<Settings, EngineError> with_file_artwork(cos::Document& document, Settings settings,
                                                       const std::optional<ArtworkFile>& file) {
    if (!file) return settings;
    auto artwork = artwork_from_file(document, *file);
    if (!artwork) return std::unexpected(artwork.error());
    settings.artwork = edit::PageArtwork{artwork->id, artwork->width, artwork->height, !artwork->from_image};
    return settings;
}

DispatchResult set_watermark(cos::Document& document, const edits::SetWatermark& e) {
    auto settings = with_file_artwork(document, e.settings, e.artwork);
    if (!settings) return std::unexpected(settings.error());
    return edited(edit::apply_watermark(document, e.pages, *settings, e.update));
}

DispatchResult set_background(cos::Document& document, const edits::SetBackground& e) {
    auto settings = with_file_artwork(document, e.settings, e.artwork);
    if (!settings) return std::unexpected(settings.error());
    return edited(edit::apply_background(document, e.pages, *settings, e.update));
}

DispatchResult set_header_footer(cos::Document& document, const edits::SetHeaderFooter& e, const Today& today) {
    const edit::CalendarDate date{today.year, today.month, today.day};
    return edited(edit::apply_header_footer(document, e.pages, e.settings, e.update, date));
}

// The image centred on the page, shrunk to at most 80% of either side, never enlarged.
Rect centred_rect(const cos::Document& document, std::uint64_t page, double w, double h) {
    const std::optional<content::PageRef> ref = content::page_at(document, page);
    if (!ref || !(w > 0) || !(h > 0)) return Rect{};
    const content::Size size = content::page_display_size(ref->dict, document);
    double s = std::min(0.8 * size.width / w, 0.8 * size.height / h);
    if (s >= 1) s = 1;
    return Rect{(size.width - s * w) / 2, (size.height - s * h) / 2, (size.width + s * w) / 2, (size.height + s * h) / 2};
}

DispatchResult add_image_item(cos::Document& document, const edits::AddImageItem& e) {
    auto image = image_from_file(document, e.file_name, e.image);
    if (!image) return std::unexpected(image.error());
    const Rect rect = e.rect ? *e.rect : centred_rect(document, e.page, image->width, image->height);
    return edited(edit::add_added_item(document, e.page, edit::AddedImage::make(rect, image->id)));
}

DispatchResult replace_added_image(cos::Document& document, const edits::ReplaceAddedImage& e) {
    const std::vector<edit::ListedAddedItem> items = edit::items_on_page(edit::list_added_items(document), e.page);
    if (e.item >= items.size() || !items[e.item].item.image())
        return std::unexpected(EngineError(EngineError::Kind::PageEdit, "that item is not an image"));
    auto image = image_from_file(document, e.file_name, e.image);
    if (!image) return std::unexpected(image.error());
    edit::AddedImage params = *items[e.item].item.image();
    params.image = image->id;
    return edited(edit::update_added_item(document, e.page, e.item, params));
}

// The engine numbers the kinds of a move as text 0, image 1, Form artwork 2, added item 3.
DispatchResult move_objects(cos::Document& document, const edits::MoveObjects& e) {
    std::vector<edit::ObjectRef> selection;
    selection.reserve(e.objects.size());
    for (const PageObjectRef& ref : e.objects) {
        switch (ref.kind) {
            case 0: selection.push_back({ref.index, edit::PageObjectKind::Text}); break;
            case 1:
            case 2: selection.push_back({ref.index, edit::PageObjectKind::Image}); break;
            case 3: selection.push_back({ref.index, edit::PageObjectKind::Added}); break;
            default:
                return std::unexpected(EngineError(EngineError::Kind::PageEdit,
                                                   "a selected object no longer exists; select the objects again"));
        }
    }
    return edited(edit::move_objects(document, e.page, selection, e.dx, e.dy));
}

// The recognised words as the page's invisible text layer: the decoration "OCR", which
// brings the font ZTHelv the block draws with.
DispatchResult add_text_layer(cos::Document& document, const edits::RecognizeText& e) {
    const std::string block = ocr::write_ocr_text(e.words);
    return edited(edit::add_page_decoration(document, e.page, "OCR", base::as_bytes(block)));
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

DispatchResult edit_page_image(cos::Document& document, const edits::EditImage& e) {
    using Kind = ImageOperation::Kind;
    const ImageOperation& operation = e.operation;
    auto placements = edit::list_page_images(document, e.page);
    if (!placements) return std::unexpected(page_edit_error(placements.error()));
    if (e.image >= placements->size())
        return std::unexpected(EngineError(EngineError::Kind::PageEdit, "page " + std::to_string(e.page + 1) +
                                                                            " has no image " + std::to_string(e.image + 1)));
    const edit::ImagePlacement& placement = (*placements)[e.image];
    if (operation.kind == Kind::Delete) return edited(edit::edit_image(document, e.page, e.image, edit::ImageEdit::remove()));
    if (operation.kind == Kind::Replace) {
        // Artwork is refused before the picture file is read.
        if (placement.form_artwork)
            return edited(edit::edit_image(document, e.page, e.image,
                                           edit::ImageEdit::replace_with(placement.object.value_or(cos::ObjectId{}))));
        auto image = image_from_file(document, operation.file_name, operation.bytes);
        if (!image) return std::unexpected(image.error());
        return edited(edit::edit_image(document, e.page, e.image, edit::ImageEdit::replace_with(image->id)));
    }
    const geom::Matrix t = operation_matrix(placement, operation);
    return edited(edit::edit_image(document, e.page, e.image, edit::ImageEdit::transform_by(t)));
}

// A paragraph rewritten only when the rest of its page stays as it was: every glyph of
// other text drawn where it was, once, and none of it covered by the new paragraph.
template <class ParagraphEdit>
DispatchResult rewrite_paragraph(cos::Document& document, const ParagraphEdit& e) {
    auto checked = edit::rewrite_paragraph_checked(document, e.page, e.paragraph, e.text, e.style);
    if (!checked) return std::unexpected(page_edit_error(checked.error()));
    if (checked->covered)
        return std::unexpected(EngineError(EngineError::Kind::PageEdit, edit::covered_glyph_reason(*checked->covered)));
    return {};
}

DispatchResult flatten_pages(cos::Document& document, const edits::Flatten& e) {
    if (e.fields) edit::build_missing_field_appearances(document);
    return edited(edit::flatten_document(document, edit::all_page_indices(document), e.comments, e.fields));
}

DispatchResult flatten_fill_sign_marks(cos::Document& document) {
    return edited(edit::flatten_fill_sign(document, edit::all_page_indices(document)));
}

}  // namespace

PageAdditions services::collect_added_items(const cos::Document& document) {
    return edit::collect_added_items(document);
}

bool addresses_page_content(const Edit& edit) {
    using namespace edits;
    return edit.get_if<AddTextItem>() || edit.get_if<AddImageItem>() || edit.get_if<EditAddedItem>() ||
           edit.get_if<ArrangeAddedItem>() || edit.get_if<DeleteAddedItem>() || edit.get_if<ReplaceAddedImage>() ||
           edit.get_if<RemovePageDecoration>() || edit.get_if<ReplaceRunText>() || edit.get_if<MoveObjects>() ||
           edit.get_if<SetHeaderFooter>() || edit.get_if<SetWatermark>() || edit.get_if<SetBackground>() ||
           edit.get_if<EditParagraph>() || edit.get_if<EditStyledText>() || edit.get_if<LoadDocumentFont>() ||
           edit.get_if<RecognizeText>() || edit.get_if<EditImage>() || edit.get_if<Flatten>() ||
           edit.get_if<FlattenFillSign>();
}

DispatchResult dispatch_page_edit(cos::Document& document, const Edit& edit, EditContext& context) {
    using namespace edits;
    if (const auto* e = edit.get_if<SetHeaderFooter>()) return set_header_footer(document, *e, context.today);
    if (const auto* e = edit.get_if<SetWatermark>()) return set_watermark(document, *e);
    if (const auto* e = edit.get_if<SetBackground>()) return set_background(document, *e);
    if (const auto* e = edit.get_if<AddTextItem>()) return edited(edit::add_added_item(document, e->page, e->params));
    if (const auto* e = edit.get_if<EditAddedItem>())
        return edited(edit::update_added_item(document, e->page, e->item, e->params));
    if (const auto* e = edit.get_if<ArrangeAddedItem>())
        return edited(edit::set_added_item_behind(document, e->page, e->item, e->to_back));
    if (const auto* e = edit.get_if<DeleteAddedItem>()) return edited(edit::delete_added_item(document, e->page, e->item));
    if (const auto* e = edit.get_if<AddImageItem>()) return add_image_item(document, *e);
    if (const auto* e = edit.get_if<ReplaceAddedImage>()) return replace_added_image(document, *e);
    if (const auto* e = edit.get_if<RemovePageDecoration>()) return remove_decorations(document, e->which);
    if (const auto* e = edit.get_if<ReplaceRunText>()) return edited(edit::replace_run_text(document, e->page, e->run, e->text));
    if (const auto* e = edit.get_if<MoveObjects>()) return move_objects(document, *e);
    if (const auto* e = edit.get_if<EditParagraph>()) return rewrite_paragraph(document, *e);
    if (const auto* e = edit.get_if<EditStyledText>()) return rewrite_paragraph(document, *e);
    if (const auto* e = edit.get_if<LoadDocumentFont>())
        return edited(edit::load_document_font(document, e->page, e->font.view()));
    if (const auto* e = edit.get_if<RecognizeText>()) return add_text_layer(document, *e);
    if (const auto* e = edit.get_if<EditImage>()) return edit_page_image(document, *e);
    if (const auto* e = edit.get_if<Flatten>()) return flatten_pages(document, *e);
    if (edit.get_if<FlattenFillSign>()) return flatten_fill_sign_marks(document);
    return std::unexpected(EngineError::not_available(edit.label().text));
}

}  // namespace zantorel::engine

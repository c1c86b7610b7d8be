#include "zantorel/gui/fill_sign/placing.hpp"

#include <algorithm>

#include "zantorel/base/utf8.hpp"
#include "zantorel/engine/signature_image.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/render/picture.hpp"

namespace zantorel::gui::fill_sign {

namespace {

// The text box hangs from 0.6 x the size above the click, so that its first line sits on it.
constexpr double kAnchorRise = 0.6;
constexpr double kSignatureHeight = 32, kInitialsHeight = 24, kSignatureWidth = 150;

FillSignClick add(engine::Edit edit) { return {FillSignClick::Kind::Add, std::move(edit), {}}; }

FillSignClick refused(std::string text) { return {FillSignClick::Kind::Refused, std::nullopt, std::move(text)}; }

std::optional<engine::Edit> typed_signature_edit(const std::string& text, bool initials, std::size_t page,
                                                 std::int32_t rotation, double x, double y, const std::string& author) {
    const std::optional<fonts::OutlinePaths> outline = engine::typed_signature_outline(text);
    if (!outline) return std::nullopt;
    const geom::Rect box = outline->bounds();
    const double height = std::min(initials ? kInitialsHeight : kSignatureHeight,
                                   std::max(box.y1 - box.y0, 0.1) * kSignatureWidth / std::max(box.x1 - box.x0, 0.01));
    std::optional<engine::NewComment> comment = engine::typed_signature_strokes(text, height, rotation, {x, y});
    if (!comment) return std::nullopt;
    comment->page = page;
    comment->author = author;
    return engine::edits::AddComment{std::move(*comment)};
}

std::optional<annot::SignMark> mark_of(FillTool tool) {
    switch (tool) {
        case FillTool::Check: return annot::SignMark::Check;
        case FillTool::Cross: return annot::SignMark::Cross;
        case FillTool::Dot: return annot::SignMark::Dot;
        case FillTool::Line: return annot::SignMark::Line;
        default: return std::nullopt;
    }
}

}  // namespace

engine::Edit fill_mark_edit(annot::SignMark mark, std::size_t page, double x, double y, const std::string& author) {
    const double half_width = mark == annot::SignMark::Line ? 18 : 6;
    const double half_height = mark == annot::SignMark::Line ? 2 : 6;
    engine::NewComment comment;
    comment.page = page;
    comment.kind = annot::CommentKind::FillSignMark{
        mark, engine::Rect{x - half_width, y - half_height, x + half_width, y + half_height}};
    comment.author = author;
    comment.style = annot::CommentStyle::for_kind(comment.kind);
    return engine::edits::AddComment{std::move(comment)};
}

std::optional<engine::Edit> saved_signature_edit(const settings::SavedSig& saved, bool initials, std::size_t page,
                                                 std::int32_t rotation, double x, double y, const std::string& author) {
    if (const auto* typed = std::get_if<settings::Typed>(&saved))
        return typed_signature_edit(typed->text, initials, page, rotation, x, y, author);
    if (const auto* drawn = std::get_if<settings::Drawn>(&saved)) {
        std::optional<engine::NewComment> comment = engine::drawn_signature_strokes(drawn->strokes, rotation, {x, y});
        if (!comment) return std::nullopt;
        comment->page = page;
        comment->author = author;
        return engine::edits::AddComment{std::move(*comment)};
    }
    const auto& picture = std::get<settings::SignatureImage>(saved);
    const std::optional<render::PictureSize> size = render::picture_size(picture.png.view());
    if (!size || size->width <= 0 || size->height <= 0) return std::nullopt;
    const engine::SignatureImage image(picture.png, {}, static_cast<std::uint32_t>(size->width),
                                       static_cast<std::uint32_t>(size->height));
    return image.placement_edit(rotation, page, {x, y}, initials, author);
}

FillSignClick place_item(FillTool tool, std::size_t page, std::int32_t rotation, double x, double y,
                         const PlacingInputs& inputs, edits::TypedInput& input) {
    if (const std::optional<annot::SignMark> mark = mark_of(tool))
        return add(fill_mark_edit(*mark, page, x, y, inputs.author));
    const double size = inputs.size;
    switch (tool) {
        case FillTool::Date:
            if (!inputs.today) return refused(inputs.today.error());
            return add(edits::fill_sign_text_edit(*inputs.today, page, x, y + kAnchorRise * size, size, inputs.author));
        case FillTool::Signature:
        case FillTool::Initials: {
            const bool initials = tool == FillTool::Initials;
            const std::optional<settings::SavedSig>* saved = initials ? inputs.initials : inputs.signature;
            if (!saved || !*saved)
                return {initials ? FillSignClick::Kind::NeedInitials : FillSignClick::Kind::NeedSignature, std::nullopt, {}};
            std::optional<engine::Edit> edit = saved_signature_edit(**saved, initials, page, rotation, x, y, inputs.author);
            if (!edit) return {};
            return {FillSignClick::Kind::AddAndSelect, std::move(edit), {}};
        }
        default: break;
    }
    std::optional<edits::FillSignText> old = std::move(input.fill_sign_text);
    input.fill_sign_text = edits::FillSignText{{}, page, x, y + kAnchorRise * size, size, true};
    if (!old) return {};
    const std::string_view text = base::trim_white_space(old->text);
    if (text.empty()) return {};
    return add(edits::fill_sign_text_edit(text, old->page, old->x, old->y, old->size, inputs.author));
}

}  // namespace zantorel::gui::fill_sign

#include "zantorel/gui/fill_sign/placing.hpp"

#include "zantorel/base/utf8.hpp"
#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::fill_sign {

namespace {

// The text box hangs from 0.6 x the size above the click, so that its first line sits on it.
constexpr double kAnchorRise = 0.6;

FillSignClick add(engine::Edit edit) { return {FillSignClick::Kind::Add, std::move(edit), {}}; }

FillSignClick refused(std::string_view english) {
    return {FillSignClick::Kind::Refused, std::nullopt, i18n::tr_string(english)};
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

FillSignClick place_item(FillTool tool, std::size_t page, double x, double y, double size, const std::string& author,
                         bool signature_saved, bool initials_saved, edits::TypedInput& input) {
    if (const std::optional<annot::SignMark> mark = mark_of(tool)) return add(fill_mark_edit(*mark, page, x, y, author));
    switch (tool) {
        case FillTool::Date: return refused("Placing today's date is not available yet");
        case FillTool::Signature:
            if (!signature_saved) return {FillSignClick::Kind::NeedSignature, std::nullopt, {}};
            return refused("Placing a saved signature is not available yet");
        case FillTool::Initials:
            if (!initials_saved) return {FillSignClick::Kind::NeedInitials, std::nullopt, {}};
            return refused("Placing saved initials is not available yet");
        default: break;
    }
    std::optional<edits::FillSignText> old = std::move(input.fill_sign_text);
    input.fill_sign_text = edits::FillSignText{{}, page, x, y + kAnchorRise * size, size, true};
    if (!old) return {};
    const std::string_view text = base::trim_white_space(old->text);
    if (text.empty()) return {};
    return add(edits::fill_sign_text_edit(text, old->page, old->x, old->y, old->size, author));
}

}  // namespace zantorel::gui::fill_sign

#include "zantorel/gui/fill_sign/creator.hpp"

#include <algorithm>

#include "zantorel/base/gcc_diagnostics.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/gui/widgets/text.hpp"

namespace zantorel::gui::fill_sign {

namespace {

bool has_long_stroke(const settings::Strokes& strokes) {
    return std::ranges::any_of(strokes, [](const auto& stroke) { return stroke.size() >= 2; });
}

}  // namespace

FillSignDraft FillSignDraft::from_name(bool initials, std::string_view name) {
    FillSignDraft draft;
    draft.for_initials = initials;
    if (!initials) {
        draft.text = std::string(base::trim_white_space(name));
        return draft;
    }
    bool in_word = false;
    for (std::size_t i = 0; i < name.size();) {
        const base::Utf8Char ch = base::decode_utf8(name, i);
        const bool space = ch.valid && base::is_white_space(ch.c);
        if (!space && !in_word) draft.text += name.substr(i, ch.length);
        in_word = !space;
        i += ch.length;
    }
    return draft;
}

FillSignDraft FillSignDraft::from_saved(bool initials, const settings::SavedSig& saved) {
    FillSignDraft draft;
    draft.for_initials = initials;
    draft.changing = true;
    if (const auto* typed = std::get_if<settings::Typed>(&saved)) {
        draft.text = typed->text;
    } else if (const auto* drawn = std::get_if<settings::Drawn>(&saved)) {
        draft.strokes = drawn->strokes;
        draft.draw_tab = true;
    } else if (const auto* image = std::get_if<settings::SignatureImage>(&saved)) {
        // The saved bytes stay as they are; only the pixels are decoded for the preview.
        if (auto decoded = engine::decode_signature_image(image->png.view()))
            draft.picture = engine::SignatureImage(image->png, decoded->rgba, decoded->width, decoded->height);
        draft.image_tab = true;
    }
    return draft;
}

CreatorTab FillSignDraft::tab() const noexcept {
    if (scan_tab) return CreatorTab::Scan;
    if (image_tab) return CreatorTab::Image;
    if (draw_tab) return CreatorTab::Draw;
    return CreatorTab::Type;
}

bool FillSignDraft::is_ready() const {
    switch (tab()) {
        case CreatorTab::Scan: return scan_ready(scan, picture.has_value());
        case CreatorTab::Image: return picture.has_value();
        case CreatorTab::Draw: return has_long_stroke(strokes);
        case CreatorTab::Type: {
            const std::string_view t = base::trim_white_space(text);
            return !t.empty() && char_count(t) <= kTypedSignatureLimit;
        }
    }
    return false;
}

// GCC 12 follows each signature built here into the variant's other alternatives
// and says their vectors may be used uninitialized.
ZT_GCC_MAYBE_UNINITIALIZED_OFF
std::optional<settings::SavedSig> FillSignDraft::to_saved() const {
    switch (tab()) {
        case CreatorTab::Scan:
            if (!is_ready()) return std::nullopt;
            return settings::SavedSig(settings::SignatureImage{picture->png()});
        case CreatorTab::Image:
            if (!picture) return std::nullopt;
            return settings::SavedSig(settings::SignatureImage{picture->png()});
        case CreatorTab::Draw: return settings::SavedSig(settings::Drawn{strokes});
        case CreatorTab::Type: return settings::SavedSig(settings::Typed{std::string(base::trim_white_space(text))});
    }
    return std::nullopt;
}
ZT_GCC_MAYBE_UNINITIALIZED_ON

void FillSignDraft::show_tab(CreatorTab shown) {
    switch (shown) {
        case CreatorTab::Type: draw_tab = image_tab = scan_tab = false; break;
        case CreatorTab::Draw:
            draw_tab = true;
            image_tab = scan_tab = false;
            break;
        case CreatorTab::Image:
            image_tab = true;
            scan_tab = false;
            break;
        case CreatorTab::Scan:
            scan_tab = true;
            image_tab = false;
            break;
    }
}

void FillSignDraft::clear() {
    strokes.clear();
    text.clear();
    picture.reset();
    if (tab() == CreatorTab::Scan) scan = PhotoScan{};
}

}  // namespace zantorel::gui::fill_sign

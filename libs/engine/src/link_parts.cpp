#include "zantorel/engine/link_parts.hpp"

#include <type_traits>
#include <variant>

namespace zantorel::engine {

namespace {

using View = render::DestinationView;

template <class T>
constexpr std::uint8_t kind_of() {
    return []<std::size_t... I>(std::index_sequence<I...>) {
        std::uint8_t kind = 0;
        ((std::is_same_v<T, std::variant_alternative_t<I, View::Value>> ? (kind = I + 1) : 0), ...);
        return kind;
    }(std::make_index_sequence<std::variant_size_v<View::Value>>{});
}

}  // namespace

void PackedView::put(std::size_t slot, const std::optional<float>& number) noexcept {
    if (!number) return;
    numbers_[slot] = *number;
    given_ |= std::uint8_t(1u << slot);
}

std::optional<float> PackedView::taken(std::size_t slot) const noexcept {
    if (!(given_ & (1u << slot))) return std::nullopt;
    return numbers_[slot];
}

PackedView::PackedView(const View& view) noexcept {
    kind_ = std::uint8_t(view.value.index() + 1);
    if (const auto* xyz = std::get_if<View::Xyz>(&view.value)) {
        put(0, xyz->left);
        put(1, xyz->top);
        put(2, xyz->zoom);
    } else if (const auto* fit_h = std::get_if<View::FitH>(&view.value)) {
        put(0, fit_h->top);
    } else if (const auto* fit_v = std::get_if<View::FitV>(&view.value)) {
        put(0, fit_v->left);
    } else if (const auto* fit_r = std::get_if<View::FitR>(&view.value)) {
        put(0, fit_r->left);
        put(1, fit_r->bottom);
        put(2, fit_r->right);
        put(3, fit_r->top);
    }
}

View PackedView::operator*() const noexcept {
    switch (kind_) {
        case kind_of<View::Xyz>(): return View{View::Xyz{taken(0), taken(1), taken(2)}};
        case kind_of<View::Fit>(): return View{View::Fit{}};
        case kind_of<View::FitH>(): return View{View::FitH{taken(0)}};
        case kind_of<View::FitV>(): return View{View::FitV{taken(0)}};
        case kind_of<View::FitR>(): return View{View::FitR{numbers_[0], numbers_[1], numbers_[2], numbers_[3]}};
        default: return View{View::PageOnly{}};
    }
}

SharedLinkStyle::SharedLinkStyle(const annot::LinkStyle& style) {
    if (!(style == annot::LinkStyle{})) style_ = std::make_shared<const annot::LinkStyle>(style);
}

SharedLinkStyle::SharedLinkStyle(std::shared_ptr<const annot::LinkStyle> style) noexcept : style_(std::move(style)) {}

const annot::LinkStyle& SharedLinkStyle::get() const noexcept {
    static const annot::LinkStyle kDefault{};
    return style_ ? *style_ : kDefault;
}

}  // namespace zantorel::engine

#include "zantorel/gui/a11y/alt_text.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

namespace zantorel::gui::a11y {

namespace {

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view space = " \t\r\n\f\v";
    const std::size_t first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

std::uint32_t saturated(double value) {
    if (!(value > 0)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<std::uint32_t>::max()))
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(value);
}

}  // namespace

AltTextDialogState alt_text_state(engine::DocId doc, std::uint64_t revision, std::vector<FigureInfo> figures) {
    AltTextDialogState state;
    state.document = doc;
    state.revision = revision;
    for (const FigureInfo& figure : figures) state.texts.push_back(figure.alt.value_or(""));
    state.decorative.assign(figures.size(), false);
    state.figures = std::move(figures);
    return state;
}

std::optional<engine::Edit> alt_text_edits(const AltTextDialogState& state) {
    std::vector<engine::Edit> edits;
    for (std::size_t i = 0; i < state.figures.size() && i < state.texts.size(); ++i) {
        const std::uint32_t element = state.figures[i].id.number;
        if (i < state.decorative.size() && state.decorative[i]) {
            edits.emplace_back(engine::edits::MarkDecorative{element});
            continue;
        }
        const std::optional<std::string>& alt = state.figures[i].alt;
        const std::string_view stored = alt ? trimmed(*alt) : std::string_view();
        if (trimmed(state.texts[i]) != stored) edits.emplace_back(engine::edits::SetAltText{element, state.texts[i]});
    }
    if (edits.empty()) return std::nullopt;
    return engine::Edit(engine::edits::Batch{"Set alternate text", std::move(edits)});
}

PreviewTile preview_tile(const geom::Rect& view_rect, double pixels_per_point) {
    const double x = std::min(view_rect.x0, view_rect.x1), y = std::min(view_rect.y0, view_rect.y1);
    const double w = std::max(std::abs(view_rect.x1 - view_rect.x0), 1.0);
    const double h = std::max(std::abs(view_rect.y1 - view_rect.y0), 1.0);
    const double p = std::max(pixels_per_point, 1.0);
    const double s = std::clamp(std::min(p * 220 / h, p * 380 / w), 0.05, 32.0);
    PreviewTile tile;
    tile.scale = s;
    tile.left = saturated(std::floor(x * s));
    tile.top = saturated(std::floor(y * s));
    tile.width = std::max<std::uint32_t>(saturated(std::ceil(w * s)), 1);
    tile.height = std::max<std::uint32_t>(saturated(std::ceil(h * s)), 1);
    return tile;
}

}  // namespace zantorel::gui::a11y

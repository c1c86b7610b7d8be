#include <algorithm>
#include <cmath>

#include <imgui.h>
#include <imgui_internal.h>

#include "zantorel/gui/input/types.hpp"

namespace zantorel::gui {

Color32 Color32::scaled_alpha(float factor) const {
    factor = std::clamp(factor, 0.0f, 1.0f);
    auto s = [factor](std::uint8_t c) { return static_cast<std::uint8_t>(std::lround(c * factor)); };
    return {s(r), s(g), s(b), s(a)};
}

WidgetId id_of(std::string_view text) { return ImHashStr(text.data(), text.size(), 0); }

WidgetId salted(WidgetId parent, std::string_view child) { return ImHashStr(child.data(), child.size(), parent); }

WidgetId salted(WidgetId parent, std::uint64_t child) { return ImHashData(&child, sizeof child, parent); }

WidgetId salted(WidgetId parent, std::string_view first, std::string_view second) {
    return salted(salted(parent, first), second);
}

WidgetId salted(WidgetId parent, std::string_view first, std::uint64_t second) {
    return salted(salted(parent, first), second);
}

WidgetId salted(WidgetId parent, std::string_view first, std::span<const std::uint32_t> index_path) {
    WidgetId id = salted(parent, first);
    // The path's length goes in first, so that [1] and [1, 0] differ from [1] and [] salted twice.
    std::uint64_t length = index_path.size();
    id = ImHashData(&length, sizeof length, id);
    return index_path.empty() ? id : ImHashData(index_path.data(), index_path.size_bytes(), id);
}

}  // namespace zantorel::gui

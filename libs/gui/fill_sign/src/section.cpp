#include "zantorel/gui/fill_sign/section.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include <imgui.h>

#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/theme/response.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/widgets/icons.hpp"

namespace zantorel::gui::fill_sign {

namespace {

using i18n::fill_placeholders;
using i18n::tr;

struct SectionEntry {
    std::string_view word;  // "signature" or "initials"
    std::string_view place;
    std::string_view change;
    std::string_view remove;
};

constexpr SectionEntry kEntries[] = {
    {i18n::tr_noop("signature"), "sign.fill.signature", "sign.fill.signature.change", "sign.fill.signature.remove"},
    {i18n::tr_noop("initials"), "sign.fill.initials", "sign.fill.initials.change", "sign.fill.initials.remove"},
};

std::string with_what(std::string_view english, std::string_view what) {
    return fill_placeholders(tr(english), {{"what", what}});
}

void tooltip_if_due(Context& ui, const Response& response, const std::string& text) {
    if (response.hovered && tooltip_due(ui)) ImGui::SetTooltip("%s", text.c_str());
}

// The card of a saved graphic with its change and remove buttons; the command chosen.
std::optional<std::string_view> saved_card(Context& ui, const SectionEntry& entry, std::string_view what,
                                           const settings::SavedSig& saved, const ThemePalette& palette) {
    std::optional<std::string_view> chosen;
    const float width = std::max(ImGui::GetContentRegionAvail().x - 68.0f, 140.0f);
    const Response card = allocate(ui, {width, 52}, Sense::Click, scoped_id("saved-card", entry.word));
    ImDrawList* list = ImGui::GetWindowDrawList();
    const Color32 outline = colour(palette, card.hovered ? Swatch::Accent : Swatch::Border);
    list->AddRectFilled(ImVec2(card.rect.min.x, card.rect.min.y), ImVec2(card.rect.max.x, card.rect.max.y),
                        IM_COL32(255, 255, 255, 255), 4.0f);
    list->AddRect(ImVec2(card.rect.min.x, card.rect.min.y), ImVec2(card.rect.max.x, card.rect.max.y),
                  IM_COL32(outline.r, outline.g, outline.b, outline.a), 4.0f, 0, 1.0f);
    const Rect inner{{card.rect.min.x + 8, card.rect.min.y + 8}, {card.rect.max.x - 8, card.rect.max.y - 8}};
    paint_saved_signature(ui, inner, saved, "saved-" + std::string(entry.word));
    hand_cursor_on_hover(card);
    report_widget(ui, card, WidgetRole::Button, with_what("Use {what}", what));
    tooltip_if_due(ui, card, with_what("Place saved {what}", what));
    if (card.clicked) chosen = entry.place;
    ImGui::SameLine();
    if (icon_button(ui, "pencil", 26, false, with_what("Change {what}", what)).clicked) chosen = entry.change;
    ImGui::SameLine();
    if (icon_button(ui, "x", 26, false, with_what("Remove saved {what}", what)).clicked) chosen = entry.remove;
    ImGui::Dummy(ImVec2(0, 4));
    return chosen;
}

}  // namespace

std::vector<std::vector<Vec2>> fit_strokes(const settings::Strokes& strokes, Rect rect) {
    const auto finite = [](const settings::Point& p) { return std::isfinite(p[0]) && std::isfinite(p[1]); };
    float min_x = std::numeric_limits<float>::infinity(), min_y = min_x;
    float max_x = -min_x, max_y = -min_x;
    bool any = false;
    for (const auto& stroke : strokes)
        for (const settings::Point& p : stroke) {
            if (!finite(p)) continue;
            any = true;
            min_x = std::min(min_x, p[0]), max_x = std::max(max_x, p[0]);
            min_y = std::min(min_y, p[1]), max_y = std::max(max_y, p[1]);
        }
    if (!any) return {};
    const double box_w = double(max_x) - min_x, box_h = double(max_y) - min_y;
    const double scale = std::min(double(rect.height()) / std::max(box_h, 0.01), double(rect.width()) / std::max(box_w, 0.01));
    const double cx = (double(min_x) + max_x) / 2, cy = (double(min_y) + max_y) / 2;
    const double rx = (double(rect.min.x) + rect.max.x) / 2, ry = (double(rect.min.y) + rect.max.y) / 2;
    std::vector<std::vector<Vec2>> out;
    for (const auto& stroke : strokes) {
        std::vector<Vec2> line;
        for (const settings::Point& p : stroke)
            if (finite(p)) line.push_back({float(rx + (p[0] - cx) * scale), float(ry + (cy - p[1]) * scale)});
        if (!line.empty()) out.push_back(std::move(line));
    }
    return out;
}

std::optional<std::string> fill_sign_section(Context& ui, const std::optional<settings::SavedSig>& signature,
                                             const std::optional<settings::SavedSig>& initials,
                                             const ThemePalette& palette) {
    std::optional<std::string_view> chosen;
    const float width = std::clamp(ImGui::GetContentRegionAvail().x, 240.0f, 248.0f);
    ImGui::BeginGroup();
    ImGui::PushItemWidth(width);
    const std::optional<settings::SavedSig>* saved[] = {&signature, &initials};
    for (std::size_t i = 0; i < std::size(kEntries); ++i) {
        const SectionEntry& entry = kEntries[i];
        const std::string what(tr(entry.word));
        ImGui::PushID(int(i));
        if (*saved[i]) {
            if (auto c = saved_card(ui, entry, what, **saved[i], palette)) chosen = c;
        } else if (icon_label_button(ui, "plus", with_what("Add {what}", what), 30).clicked) {
            chosen = entry.place;
        }
        ImGui::PopID();
    }
    ImGui::PopItemWidth();
    ImGui::EndGroup();
    if (!chosen) return std::nullopt;
    return std::string(*chosen);
}

}  // namespace zantorel::gui::fill_sign

#include "zantorel/gui/widgets/colour_picker.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <imgui.h>

#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/theme/response.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"

namespace zantorel::gui {

namespace {

constexpr std::array<NamedColour, 10> kPresets{{
    {i18n::tr_noop("Yellow"), {1.0, 0.94, 0.0}},
    {i18n::tr_noop("Orange"), {1.0, 0.54, 0.0}},
    {i18n::tr_noop("Red"), {0.89, 0.13, 0.13}},
    {i18n::tr_noop("Pink"), {1.0, 0.37, 0.64}},
    {i18n::tr_noop("Purple"), {0.54, 0.25, 0.82}},
    {i18n::tr_noop("Blue"), {0.0, 0.47, 0.84}},
    {i18n::tr_noop("Light blue"), {0.36, 0.75, 0.98}},
    {i18n::tr_noop("Green"), {0.18, 0.62, 0.36}},
    {i18n::tr_noop("Gray"), {0.5, 0.5, 0.5}},
    {i18n::tr_noop("Black"), {0.0, 0.0, 0.0}},
}};

constexpr float kSwatch = 22;
constexpr float kDisc = 9;
constexpr Color32 kSelectionBlue = Color32::rgb(20, 115, 230);
constexpr Color32 kDiscEdge{0, 0, 0, 40};

int channel_byte(double c) { return static_cast<int>(std::lround(std::clamp(c, 0.0, 1.0) * 255)); }

WidgetId recent_id() { return id_of("zantorel-recent-custom-colours"); }

Color32 opaque(const RgbColour& c) {
    return Color32::rgb(static_cast<std::uint8_t>(channel_byte(c[0])), static_cast<std::uint8_t>(channel_byte(c[1])),
                        static_cast<std::uint8_t>(channel_byte(c[2])));
}

void tooltip(const Response& r, std::string_view text) {
    if (!r.hovered || text.empty()) return;
    ImGui::BeginTooltip();
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::EndTooltip();
}

// A 22 × 22 button with a disc in the colour; the blue ring while selected or hovered.
bool round_swatch(Context& ui, const char* id, const RgbColour& colour, bool selected, std::string_view tip) {
    const Response r = allocate(ui, {kSwatch, kSwatch}, Sense::Click, scoped_id(id));
    ImDrawList* painter = ImGui::GetWindowDrawList();
    const ImVec2 centre((r.rect.min.x + r.rect.max.x) / 2, (r.rect.min.y + r.rect.max.y) / 2);
    painter->AddCircleFilled(centre, kDisc, to_toolkit(opaque(colour)), 24);
    painter->AddCircle(centre, kDisc, to_toolkit(kDiscEdge), 24, 1);
    if (selected || r.hovered) painter->AddCircle(centre, 11, to_toolkit(kSelectionBlue), 24, 1.5f);
    report_widget(ui, r, WidgetRole::Button, tip, selected);
    tooltip(r, tip);
    return r.clicked;
}

// The "Other colour…" button: a ring with a plus sign.
bool other_colour_button(Context& ui, bool open) {
    const std::string tip(i18n::tr("Other colour\u2026"));
    const Response r = allocate(ui, {kSwatch, kSwatch}, Sense::Click, scoped_id("other-colour-button"));
    ImDrawList* painter = ImGui::GetWindowDrawList();
    const ImVec2 c((r.rect.min.x + r.rect.max.x) / 2, (r.rect.min.y + r.rect.max.y) / 2);
    const ImU32 ink = ImGui::GetColorU32(ImGuiCol_Text);
    painter->AddCircle(c, kDisc, ink, 24, 1);
    painter->AddLine(ImVec2(c.x - 4.5f, c.y), ImVec2(c.x + 4.5f, c.y), ink, 1.5f);
    painter->AddLine(ImVec2(c.x, c.y - 4.5f), ImVec2(c.x, c.y + 4.5f), ink, 1.5f);
    if (open || r.hovered) painter->AddCircle(c, 11, to_toolkit(kSelectionBlue), 24, 1.5f);
    report_widget(ui, r, WidgetRole::Button, tip, open);
    tooltip(r, tip);
    return r.clicked;
}

bool equals(const std::optional<RgbColour>& current, const RgbColour& c) { return current && same_colour(*current, c); }

}  // namespace

std::span<const NamedColour> preset_colours() { return kPresets; }

bool same_colour(const RgbColour& a, const RgbColour& b) {
    for (std::size_t i = 0; i < 3; ++i)
        if (!(std::abs(a[i] - b[i]) < 0.02)) return false;
    return true;
}

std::string hex_colour(const RgbColour& c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", channel_byte(c[0]), channel_byte(c[1]), channel_byte(c[2]));
    return text;
}

void remember_colour(std::vector<RgbColour>& recent, const RgbColour& colour) {
    if (!std::ranges::all_of(colour, [](double c) { return std::isfinite(c); })) return;
    if (std::ranges::any_of(kPresets, [&](const NamedColour& p) { return same_colour(p.colour, colour); })) return;
    RgbColour clamped = colour;
    for (double& c : clamped) c = std::clamp(c, 0.0, 1.0);
    std::erase_if(recent, [&](const RgbColour& c) { return same_colour(c, clamped); });
    recent.insert(recent.begin(), clamped);
    if (recent.size() > kRecentColourLimit) recent.resize(kRecentColourLimit);
}

std::vector<RgbColour> recent_custom_colours(Context& ui) {
    return ui.memory().get<std::vector<RgbColour>>(recent_id()).value_or(std::vector<RgbColour>{});
}

void remember_custom_colour(Context& ui, const RgbColour& colour) {
    std::vector<RgbColour>& recent = ui.memory().get_or_insert_default<std::vector<RgbColour>>(recent_id());
    remember_colour(recent, colour);
}

std::optional<RgbColour> custom_colour_picker(Context& ui, std::optional<RgbColour> current) {
    const WidgetId picker = scoped_id("other-colour");
    const WidgetId value_id = salted(picker, "value");
    bool open = ui.memory().get<bool>(picker).value_or(false);
    std::optional<RgbColour> picked;
    ImGui::PushID("other-colour");
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6, 6));
    ImGui::PushID("swatches");
    for (std::size_t i = 0; i < kPresets.size(); ++i) {
        if (i == 5) {
            ImGui::SameLine();
            if (other_colour_button(ui, open)) {
                open = !open;
                const RgbColour start = current.value_or(RgbColour{0, 0, 0});
                std::array<float, 3> working{};
                for (std::size_t k = 0; k < 3; ++k) working[k] = static_cast<float>(channel_byte(start[k])) / 255.0f;
                ui.memory().insert(value_id, working);
            }
        } else if (i != 0) {
            ImGui::SameLine();
        }
        const std::string name(i18n::tr(kPresets[i].name));
        if (round_swatch(ui, kPresets[i].name.data(), kPresets[i].colour, equals(current, kPresets[i].colour), name))
            picked = kPresets[i].colour;
    }
    ImGui::PopID();
    const std::vector<RgbColour> recent = recent_custom_colours(ui);
    if (!recent.empty()) {
        const std::string_view label = i18n::tr("Recent colours");
        ImGui::TextUnformatted(label.data(), label.data() + label.size());
        for (std::size_t i = 0; i < recent.size(); ++i) {
            if (i != 0) ImGui::SameLine();
            const std::string id = "recent-" + std::to_string(i);
            if (round_swatch(ui, id.c_str(), recent[i], equals(current, recent[i]), hex_colour(recent[i])))
                picked = recent[i];
        }
    }
    ImGui::PopStyleVar();
    if (open && !picked) {
        std::array<float, 3> working = ui.memory().get<std::array<float, 3>>(value_id).value_or(std::array<float, 3>{});
        ImGui::ColorPicker3("##editor", working.data(), ImGuiColorEditFlags_NoAlpha | ImGuiColorEditFlags_NoSidePreview);
        ui.memory().insert(value_id, working);
        const std::string apply(i18n::tr("Apply"));
        if (ImGui::Button(apply.c_str())) {
            RgbColour chosen{};
            for (std::size_t k = 0; k < 3; ++k) chosen[k] = std::round(working[k] * 255.0) / 255.0;
            picked = chosen;
            remember_custom_colour(ui, chosen);
        }
    }
    ImGui::PopID();
    if (picked) open = false;
    ui.memory().insert(picker, open);
    return picked;
}

std::optional<RgbColour> colour_picker_button(Context& ui, std::string_view name, std::optional<RgbColour> shown) {
    const std::string id(name);
    ImGui::PushID(id.c_str());
    const RgbColour c = shown.value_or(RgbColour{1, 1, 1});
    const ImVec4 swatch(static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]), shown ? 1.0f : 0.0f);
    if (ImGui::ColorButton("##swatch", swatch, ImGuiColorEditFlags_NoTooltip)) ImGui::OpenPopup("colour-picker");
    report_widget(ui, last_item_response(), WidgetRole::Button, name);
    std::optional<RgbColour> picked;
    if (ImGui::BeginPopup("colour-picker")) {
        picked = custom_colour_picker(ui, shown);
        if (picked) ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }
    ImGui::PopID();
    return picked;
}

}  // namespace zantorel::gui

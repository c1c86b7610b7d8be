// The side rail of an open document: a button per side panel (with a dot where the
// document has something in that panel), and the page controls at its foot.
#include <imgui.h>

#include "bars.hpp"
#include "zantorel/gui/widgets/icons.hpp"

namespace zantorel::gui::chrome {

void side_rail(Context& ctx, Rect& area, const ChromeView& view, ChromeActions& actions) {
    const canvas::DocumentTab* tab = view.active();
    const engine::OpenDocument* doc = view.active_document();
    if (!tab || !doc || !view.dock) return;
    const ThemePalette p = palette_or_light(ctx);
    const Rect rail{area.min, {area.min.x + kRailWidth, area.max.y}};
    area.min.x = rail.max.x;
    RailContents contents;
    contents.comments = !doc->summary().comments.empty();
    contents.bookmarks = !doc->summary().outline.empty();
    contents.fields = doc->form_fields() && !doc->form_fields()->empty();
    contents.layers = !doc->summary().layers.empty();
    contents.signed_field = doc->is_signed();
    contents.checker_results = view.checker_results_for == tab->doc_id;
    bar_window("rail", rail, col(p, Swatch::Panel), ImVec2(6, 8), [&] {
        ImGui::GetWindowDrawList()->AddLine(ImVec2(rail.max.x - 0.5f, rail.min.y), ImVec2(rail.max.x - 0.5f, rail.max.y),
                                            to_toolkit(col(p, Swatch::Separator)));
        float y = rail.min.y + 8;
        for (const RailButton& b : kRailButtons) {
            if (!rail_button_shown(b.panel, contents)) continue;
            const bool selected = rail_button_selected(*view.dock, b.panel, view.inspector_shown);
            ImGui::SetCursorScreenPos(ImVec2(rail.min.x + 7, y));
            ImGui::PushID(static_cast<int>(b.panel));
            const Response r = icon_button(ctx, b.icon, 34, selected, tr(b.label));
            ImGui::PopID();
            const bool dot = rail_dot(b.panel, contents, view.dock->docking_right == b.panel);
            if (!selected && dot && r.visible)
                ImGui::GetWindowDrawList()->AddCircleFilled(ImVec2(r.rect.max.x - 8, r.rect.min.y + 8), 3,
                                                            to_toolkit(col(p, Swatch::Accent)));
            if (r.clicked) actions.push_back(ToggleRailPanel{b.panel, selected});
            y += 34 + 4;
        }
        rail_page_controls(ctx, *tab, *doc, rail, p, actions);
    });
}

}  // namespace zantorel::gui::chrome

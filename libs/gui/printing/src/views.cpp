// The print dialog drawn with the toolkit.
#include "zantorel/gui/printing/views.hpp"

#include <imgui.h>

#include <algorithm>
#include <string>

#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/theme/response.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/button_rows.hpp"
#include "zantorel/gui/widgets/dialog_controls.hpp"
#include "zantorel/gui/widgets/shared_controls.hpp"
#include "zantorel/gui/widgets/text.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"
#include "zantorel/gui/widgets/themed_choices.hpp"

namespace zantorel::gui::printing {

namespace {

std::string tr_text(std::string_view english) { return std::string(i18n::tr_string(english)); }

void coloured_wrapped(Context& ctx, std::string_view text, Swatch swatch) {
    ImGui::PushStyleColor(ImGuiCol_Text, to_toolkit_vec4(colour(palette_or_light(ctx), swatch)));
    ImGui::PushTextWrapPos(0);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    // A text has no toolkit id of its own: each is described under one made from it.
    Response shown = last_item_response();
    shown.id = ImGui::GetID(text.data(), text.data() + text.size());
    report_widget(ctx, shown, WidgetRole::Label, text);
}

void heading(Context& ctx, std::string_view english) { coloured_wrapped(ctx, tr_text(english), Swatch::TextMuted); }

void label(Context& ctx, std::string_view text) {
    ImGui::AlignTextToFramePadding();
    toolkit_label(ctx, text);
}

void space(float points) { ImGui::Dummy(ImVec2(0, points)); }

bool checkbox(Context& ctx, std::string_view english, bool& value) {
    const std::string shown = tr_text(english);
    const bool changed = themed_checkbox(ctx, shown.c_str(), value);
    report_last_item(ctx, WidgetRole::Checkbox, shown, true, value);
    return changed;
}

// A combo box over (value, English label) items of an enumeration.
template <class E>
void enum_combo(Context& ctx, std::string_view id, E& value, std::span<const Choice> choices, float width) {
    auto raw = static_cast<std::uint8_t>(value);
    choice_combo(ctx, id, raw, choices, width);
    value = static_cast<E>(raw);
}

// A combo box whose items the caller lists: (label, chosen) pairs; returns the index chosen.
std::optional<std::size_t> list_combo(Context& ctx, std::string_view id, const std::string& shown,
                                      const std::vector<std::pair<std::string, bool>>& items, float width,
                                      const std::vector<bool>* enabled = nullptr) {
    const std::string toolkit_id = "##" + std::string(id);
    ImGui::SetNextItemWidth(width);
    const bool open = ImGui::BeginCombo(toolkit_id.c_str(), shown.c_str());
    if (!open) {
        report_widget(ctx, last_item_response(), WidgetRole::ComboBox, id);
        return std::nullopt;
    }
    std::optional<std::size_t> chosen;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const bool on = !enabled || (*enabled)[i];
        ImGui::PushID(static_cast<int>(i));
        ImGui::BeginDisabled(!on);
        if (ImGui::Selectable(items[i].first.c_str(), items[i].second) && on) chosen = i;
        ImGui::EndDisabled();
        report_widget(ctx, last_item_response(on), WidgetRole::SelectableLabel, items[i].first, items[i].second);
        ImGui::PopID();
    }
    ImGui::EndCombo();
    return chosen;
}

bool small_button(Context& ctx, std::string_view text, bool enabled, std::string_view hover = {}) {
    const std::string shown(text);
    ImGui::BeginDisabled(!enabled);
    const bool clicked = ImGui::Button(shown.c_str());
    ImGui::EndDisabled();
    if (!hover.empty() && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
        const std::string tip(hover);
        ImGui::SetTooltip("%s", tip.c_str());
    }
    report_last_item(ctx, WidgetRole::Button, shown, enabled);
    return clicked && enabled;
}

}  // namespace

// --- printer rows ---------------------------------------------------------------------------

void printer_row(Context& ctx, PrintDialogState& state, PrintDialogAnswer& answer) {
    const std::vector<PrinterItem> list = printer_list(state);
    std::vector<std::pair<std::string, bool>> items;
    std::vector<bool> enabled;
    for (const PrinterItem& item : list) {
        items.emplace_back(item.label, item.enabled && item.printer == state.printer);
        enabled.push_back(item.enabled);
    }
    if (const auto chosen = list_combo(ctx, "printer", printer_shown(state), items, 260, &enabled))
        state.printer = list[*chosen].printer;
    ImGui::SameLine();
    const bool can_open = state.printer && !is_browser(state.printer);
    if (small_button(ctx, i18n::tr("Properties\u2026"), can_open,
                     i18n::tr("Opens the printer driver's preferences. They are saved for every print from this "
                              "computer; the copies, two-sided, grayscale and paper chosen here still apply.")))
        answer.open_preferences = true;
}

void printer_grid(Context& ctx, PrintDialogState& state, PrintDialogAnswer& answer) {
    const bool browser = is_browser(state.printer);
    label(ctx, i18n::tr("Printer:"));
    ImGui::TableNextColumn();
    const std::optional<std::string> before = state.printer;
    printer_row(ctx, state, answer);
    note_printer_change(state, before);
    ImGui::TableNextColumn();

    label(ctx, i18n::tr("Copies:"));
    ImGui::TableNextColumn();
    ImGui::BeginDisabled(browser);
    chrome::print_copies_row(ctx, state.copies, state.collate, state.grayscale);
    ImGui::EndDisabled();
    ImGui::TableNextColumn();

    label(ctx, i18n::tr("Two-sided:"));
    ImGui::TableNextColumn();
    auto duplex = static_cast<std::uint8_t>(state.two_sided);
    duplex_choice(ctx, !browser, duplex);
    state.two_sided = static_cast<TwoSided>(duplex);
    ImGui::TableNextColumn();

    label(ctx, i18n::tr("Paper:"));
    ImGui::TableNextColumn();
    std::vector<std::pair<std::string, bool>> papers;
    for (std::size_t i = 0; i < print::PAPER_SIZES.size(); ++i)
        papers.emplace_back(std::string(print::PAPER_SIZES[i].name), i == state.paper);
    if (const auto chosen = list_combo(ctx, "paper", std::string(paper_name(state.paper)), papers, 260))
        state.paper = *chosen;
    ImGui::TableNextColumn();
}

void driver_option_rows(Context& ctx, std::span<const DriverOption> options,
                        std::map<std::string, std::string>& overrides) {
    for (const DriverOption& option : options) {
        ImGui::TableNextColumn();
        label(ctx, option.label);
        ImGui::TableNextColumn();
        const std::string_view value = driver_value(option, overrides);
        std::vector<std::pair<std::string, bool>> items;
        for (const auto& [key, text] : option.choices) items.emplace_back(text, key == value);
        const std::string id = "driver-option-" + option.key;
        if (const auto chosen = list_combo(ctx, id, driver_value_label(option, overrides), items, 200))
            set_driver_value(overrides, option, option.choices[*chosen].first);
    }
}

void driver_option_groups(Context& ctx, std::span<const DriverOption> options,
                          std::map<std::string, std::string>& overrides) {
    const std::vector<DriverRun> runs = driver_option_runs(options);
    for (std::size_t n = 0; n < runs.size(); ++n) {
        const DriverRun& run = runs[n];
        if (!run.group.empty()) {
            space(4);
            coloured_wrapped(ctx, run.group, Swatch::TextSecondary);
        }
        const std::string id = "driver-group" + std::to_string(n);
        ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(5, 2));
        if (ImGui::BeginTable(id.c_str(), 2)) {
            driver_option_rows(ctx, options.subspan(run.first, run.count), overrides);
            ImGui::EndTable();
        }
        ImGui::PopStyleVar();
    }
}

namespace {

// The scroll area of the driver options: as tall as its groups' titles and rows, at
// least 64 and at most 240 points (beyond that it scrolls).
float driver_options_height(std::span<const DriverOption> options) {
    const ImGuiStyle& style = ImGui::GetStyle();
    float height = 0;
    for (const DriverRun& run : driver_option_runs(options)) {
        if (!run.group.empty()) height += 4 + style.ItemSpacing.y + ImGui::GetTextLineHeight() + style.ItemSpacing.y;
        height += static_cast<float>(run.count) * (ImGui::GetFrameHeight() + 2 * 2) + style.ItemSpacing.y;
    }
    return std::clamp(height + style.ItemSpacing.y, 64.0f, 240.0f);
}

}  // namespace

void printer_properties_panel(Context& ctx, PrintDialogState& state) {
    if (!state.printer_properties) return;
    const ThemePalette p = palette_or_light(ctx);
    ImGui::PushStyleColor(ImGuiCol_ChildBg, to_toolkit_vec4(colour(p, Swatch::Panel)));
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 10);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(6, 6));
    // A child window of height 0 would take the rest of the dialog: the panel is as tall
    // as its header and its body.
    const auto& shown = state.printer_properties->options;
    const ImGuiStyle& style = ImGui::GetStyle();
    const float body = shown.empty() ? ImGui::GetTextLineHeight() : driver_options_height(shown);
    const float height = 2 * 6 + ImGui::GetFrameHeight() + style.ItemSpacing.y + body;
    if (ImGui::BeginChild("printer-properties", ImVec2(0, height), true, ImGuiWindowFlags_AlwaysUseWindowPadding)) {
        const FontId font = semibold_font(13);
        const std::string title = tr_text("Printer properties");
        // In the middle of the buttons' height beside it.
        const Vec2 size = measure(ctx, font, title);
        const float row = std::max(size.y, ImGui::GetFrameHeight());
        const Response r = allocate(ctx, {size.x, row}, Sense::Hover, scoped_id("panel-heading", title));
        if (r.visible)
            paint_text(ctx, ImGui::GetWindowDrawList(), r.rect.min + Vec2{0, (row - size.y) / 2}, font,
                       colour(p, Swatch::Text), title);
        report_widget(ctx, r, WidgetRole::Label, title);
        ImGui::SameLine();
        chrome::printer_properties_buttons(ctx, state.properties_open, state.driver_overrides);
        const auto& options = state.printer_properties->options;
        if (options.empty()) {
            coloured_wrapped(ctx, tr_text("This printer offers no settings of its own."), Swatch::TextSecondary);
        } else if (ImGui::BeginChild("driver-options", ImVec2(0, driver_options_height(options)), false)) {
            driver_option_groups(ctx, options, state.driver_overrides);
            ImGui::EndChild();
        } else {
            ImGui::EndChild();
        }
    }
    ImGui::EndChild();
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor();
}

// --- the left column --------------------------------------------------------------------------

void poster_options_ui(Context& ctx, double& tile_scale, double& overlap, bool& cut_marks) {
    label(ctx, i18n::tr("Tile scale:"));
    ImGui::SameLine();
    ImGui::SetNextItemWidth(80);
    ImGui::DragScalar("##tile-scale", ImGuiDataType_Double, &tile_scale, 1.0f, nullptr, nullptr, "%.0f %%");
    clamp_poster(tile_scale, overlap);
    report_last_item(ctx, WidgetRole::Slider, "tile-scale", true, std::nullopt, tile_scale);
    ImGui::SameLine();
    label(ctx, i18n::tr("Overlap:"));
    ImGui::SameLine();
    ImGui::SetNextItemWidth(80);
    ImGui::DragScalar("##overlap", ImGuiDataType_Double, &overlap, 0.5f, nullptr, nullptr, "%.0f pt");
    clamp_poster(tile_scale, overlap);
    report_last_item(ctx, WidgetRole::Slider, "overlap", true, std::nullopt, overlap);
    ImGui::SameLine();
    checkbox(ctx, "Cut marks", cut_marks);
}

namespace {

void pages_per_sheet_row(Context& ctx, std::uint32_t& pages_per_sheet, PageOrder& order) {
    label(ctx, i18n::tr("Pages per sheet:"));
    ImGui::SameLine();
    constexpr std::uint32_t kCounts[] = {2, 4, 6, 9, 16};
    std::vector<std::pair<std::string, bool>> items;
    for (std::uint32_t n : kCounts) items.emplace_back(std::to_string(n), n == pages_per_sheet);
    const bool known = std::ranges::find(kCounts, pages_per_sheet) != std::end(kCounts);
    if (const auto chosen = list_combo(ctx, "per-sheet", known ? std::to_string(pages_per_sheet) : "", items, 60))
        pages_per_sheet = kCounts[*chosen];
    ImGui::SameLine();
    label(ctx, i18n::tr("Page order:"));
    ImGui::SameLine();
    static constexpr Choice kOrders[] = {{0, i18n::tr_noop("Horizontal")},
                                         {1, i18n::tr_noop("Horizontal reversed")},
                                         {2, i18n::tr_noop("Vertical")},
                                         {3, i18n::tr_noop("Vertical reversed")},
                                         {4, i18n::tr_noop("Cut and stack")}};
    enum_combo(ctx, "order", order, kOrders, 150);
}

void multiple_options_row(Context& ctx, bool& page_border, bool& auto_rotate) {
    checkbox(ctx, "Print page border", page_border);
    ImGui::SameLine();
    checkbox(ctx, "Auto-rotate pages", auto_rotate);
}

void booklet_row(Context& ctx, BookletSubset& subset, BookletBinding& binding) {
    label(ctx, i18n::tr("Booklet subset:"));
    ImGui::SameLine();
    static constexpr Choice kSubsets[] = {
        {0, i18n::tr_noop("Both sides")}, {1, i18n::tr_noop("Front side only")}, {2, i18n::tr_noop("Back side only")}};
    enum_combo(ctx, "booklet", subset, kSubsets, 130);
    ImGui::SameLine();
    label(ctx, i18n::tr("Binding:"));
    ImGui::SameLine();
    static constexpr Choice kBindings[] = {{0, i18n::tr_noop("Left")}, {1, i18n::tr_noop("Right")}};
    enum_combo(ctx, "binding", binding, kBindings, 80);
}

void orientation_row(Context& ctx, PrintOrientation& orientation) {
    label(ctx, i18n::tr("Orientation:"));
    constexpr std::pair<PrintOrientation, std::string_view> kChoices[] = {
        {PrintOrientation::Auto, i18n::tr_noop("Auto portrait/landscape")}, {PrintOrientation::Portrait, i18n::tr_noop("Portrait")},
        {PrintOrientation::Landscape, i18n::tr_noop("Landscape")}};
    for (const auto& [value, text] : kChoices) {
        ImGui::SameLine();
        if (radio_button(ctx, i18n::tr(text), orientation == value)) orientation = value;
    }
}

}  // namespace

void print_left_column(Context& ctx, PrintDialogState& state, std::span<const content::Size> page_sizes,
                       PrintDialogAnswer& answer) {
    ImGui::Dummy(ImVec2(470, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(5, 4));
    if (ImGui::BeginTable("print-top", 2, ImGuiTableFlags_SizingFixedFit)) {
        ImGui::TableNextColumn();
        printer_grid(ctx, state, answer);
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
    for (const std::string& note : printer_notes(state)) coloured_wrapped(ctx, note, Swatch::TextSecondary);
    if (state.properties_open) printer_properties_panel(ctx, state);
    if (state.current_page < page_sizes.size())
        chrome::pdf_page_row(ctx, {state.paper, state.mode, state.scaling, state.orientation, state.sheet}, page_sizes,
                             state.current_page, state.units);

    space(6);
    heading(ctx, "Pages to Print");
    auto scope = static_cast<std::uint8_t>(state.pages == PagesChoice::Selected ? 255 : static_cast<int>(state.pages));
    print_scope_row(ctx, scope, state.range_text, page_sizes.size());
    if (scope != 255) state.pages = static_cast<PagesChoice>(scope);
    if (!state.selected_pages.empty()) {
        const std::string text = tr_text("Selected pages") + " (" + std::to_string(state.selected_pages.size()) + ")";
        if (radio_button(ctx, text, state.pages == PagesChoice::Selected)) state.pages = PagesChoice::Selected;
    }
    auto subset = static_cast<std::uint8_t>(state.subset);
    print_subset_row(ctx, subset, state.reverse);
    state.subset = static_cast<PageSubset>(subset);

    space(6);
    heading(ctx, "Page Sizing & Handling");
    chrome::sizing_mode_selector(ctx, state.mode, state.sheet);
    space(4);
    switch (state.mode) {
        case SizingMode::Size:
            chrome::size_mode_scaling(ctx, state.scaling);
            chrome::custom_scale_row(ctx, state.scaling, state.custom_scale);
            break;
        case SizingMode::Poster: poster_options_ui(ctx, state.tile_scale, state.overlap, state.cut_marks); break;
        case SizingMode::Multiple:
            pages_per_sheet_row(ctx, state.pages_per_sheet, state.page_order);
            multiple_options_row(ctx, state.page_border, state.auto_rotate);
            if (state.page_order == PageOrder::CutAndStack)
                coloured_wrapped(ctx,
                                 tr_text("Print single-sided. Keep the sheets in order, cut at the marks, then stack "
                                         "the piles left to right, top to bottom."),
                                 Swatch::Text);
            break;
        case SizingMode::Booklet: booklet_row(ctx, state.booklet_subset, state.binding); break;
    }
    space(6);
    orientation_row(ctx, state.orientation);
    space(6);
    heading(ctx, "Comments & Forms");
    static constexpr Choice kContent[] = {{0, i18n::tr_noop("Document")},
                                          {1, i18n::tr_noop("Document and markups")},
                                          {2, i18n::tr_noop("Document and stamps")},
                                          {3, i18n::tr_noop("Form fields only")}};
    enum_combo(ctx, "content", state.content, kContent, 220);
}

// --- the preview ------------------------------------------------------------------------------

void sheet_pager(Context& ctx, std::size_t sheet_count, std::size_t& sheet) {
    if (small_button(ctx, "\u2039", sheet > 0, i18n::tr("Previous sheet"))) --sheet;
    ImGui::SameLine();
    label(ctx, pager_label(sheet, sheet_count));
    ImGui::SameLine();
    if (small_button(ctx, "\u203a", sheet + 1 < sheet_count, i18n::tr("Next sheet"))) ++sheet;
}

void print_preview(Context& ctx, PrintDialogState& state, const PrintPlan& plan,
                   std::span<const content::Size> page_sizes, const PreviewTextures* textures) {
    const ThemePalette p = palette_or_light(ctx);
    const Response area = allocate(ctx, {kPreviewWidth, kPreviewHeight}, Sense::Hover, scoped_id("print-preview"));
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->AddRectFilled(to_toolkit(area.rect.min), to_toolkit(area.rect.max), to_toolkit(colour(p, Swatch::Surface)), 6);
    const bool valid = state.sheet < plan.sheets.size();
    if (plan.error) {
        const Rect inner = area.rect.expanded(-16);
        const std::string text = tr_text(*plan.error);
        ImGui::PushClipRect(to_toolkit(inner.min), to_toolkit(inner.max), true);
        list->AddText(nullptr, 0, to_toolkit(inner.min), to_toolkit(colour(p, Swatch::TextSecondary)), text.c_str(),
                      nullptr, inner.width());
        ImGui::PopClipRect();
        report_widget(ctx, area, WidgetRole::Label, text);
    } else if (valid) {
        const print::PrintSheet& sheet = plan.sheets[state.sheet];
        const PreviewGeometry g = preview_geometry(sheet, area.rect, page_sizes);
        list->AddRectFilled(to_toolkit(g.sheet.min), to_toolkit(g.sheet.max), IM_COL32_WHITE);
        list->AddRect(to_toolkit(g.sheet.min), to_toolkit(g.sheet.max), to_toolkit(colour(p, Swatch::Border)), 0, 0, 1);
        list->PushClipRect(to_toolkit(g.sheet.min), to_toolkit(g.sheet.max), true);
        const auto tint = preview_tint(state.grayscale);
        for (const PreviewQuad& q : g.quads) {
            const std::optional<std::uint64_t> texture = textures ? textures->texture(q.page) : std::nullopt;
            if (texture) {
                const ImTextureID id = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(*texture));
                list->AddImageQuad(id, to_toolkit(q.corners[0]), to_toolkit(q.corners[1]), to_toolkit(q.corners[2]),
                                   to_toolkit(q.corners[3]), to_toolkit(q.uv[0]), to_toolkit(q.uv[1]),
                                   to_toolkit(q.uv[2]), to_toolkit(q.uv[3]), IM_COL32(tint[0], tint[1], tint[2], 255));
            } else {
                list->AddQuadFilled(to_toolkit(q.corners[0]), to_toolkit(q.corners[1]), to_toolkit(q.corners[2]),
                                    to_toolkit(q.corners[3]), IM_COL32(245, 245, 245, 255));
                list->AddQuad(to_toolkit(q.corners[0]), to_toolkit(q.corners[1]), to_toolkit(q.corners[2]),
                              to_toolkit(q.corners[3]), IM_COL32(180, 180, 180, 255), 0.5f);
                const std::string number = std::to_string(q.page + 1);
                const FontId font{11, "proportional"};
                const Vec2 size = measure(ctx, font, number);
                paint_text(ctx, list, q.centre - size * 0.5f, font, Color32{120, 120, 120, 255}, number);
            }
        }
        for (const auto& b : g.borders)
            list->AddQuad(to_toolkit(b[0]), to_toolkit(b[1]), to_toolkit(b[2]), to_toolkit(b[3]), IM_COL32_BLACK, 0.6f);
        for (const PreviewLine& m : g.cut_marks)
            list->AddLine(to_toolkit(m.from), to_toolkit(m.to), IM_COL32_BLACK, 0.6f);
        list->PopClipRect();
        report_widget(ctx, area, WidgetRole::Label, "print-preview");
    }
    sheet_pager(ctx, plan.sheets.size(), state.sheet);
    if (valid) {
        const print::PrintSheet& sheet = plan.sheets[state.sheet];
        coloured_wrapped(ctx, sheet_size_text(sheet, state.units), Swatch::TextSecondary);
        if (state.mode == SizingMode::Size && !sheet.placements.empty()) {
            const double percent = placement_scale_percent(sheet.placements.front());
            toolkit_label(ctx, pdf_scale_text(percent));
            coloured_wrapped(ctx, tr_text("Printer paper and scaling may differ. Check driver settings."),
                             Swatch::TextSecondary);
            if (std::abs(percent - 100) > 0.01)
                coloured_wrapped(ctx, tr_text("Drawing scale changes. Use Actual size for full-scale plans."),
                                 Swatch::TextSecondary);
        }
    }
}

// --- the body ---------------------------------------------------------------------------------

PrintDialogAnswer print_dialog_body(Context& ctx, PrintDialogState& state, const PrintDialogInput& input) {
    PrintDialogAnswer answer;
    ImGui::Dummy(ImVec2(820, 0));
    const FontId font = semibold_font(18);
    const std::string title = tr_text("Print");
    const Response r = allocate(ctx, measure(ctx, font, title), Sense::Hover, scoped_id("dialog-heading", title));
    if (r.visible)
        paint_text(ctx, ImGui::GetWindowDrawList(), r.rect.min, font, colour(palette_or_light(ctx), Swatch::Text), title);
    report_widget(ctx, r, WidgetRole::Label, title);
    space(8);
    static const PrintPlan kNoPlan;
    const PrintPlan& plan = input.plan ? *input.plan : kNoPlan;
    cap_sheet(state, plan.sheets.size());
    if (ImGui::BeginTable("print-columns", 2, ImGuiTableFlags_SizingFixedFit)) {
        ImGui::TableNextColumn();
        print_left_column(ctx, state, input.page_sizes, answer);
        ImGui::TableNextColumn();
        ImGui::Dummy(ImVec2(320, 0));
        print_preview(ctx, state, plan, input.page_sizes, input.textures);
        ImGui::EndTable();
    }
    space(12);
    const RowClicks clicks = button_row(ctx, print_primary_label(state.printer.has_value()), !input.busy);
    answer.print = clicks.primary;
    answer.cancel = clicks.cancel;
    return answer;
}

}  // namespace zantorel::gui::printing

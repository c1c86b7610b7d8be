#include "zantorel/gui/marks/marks_view.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/widgets/shared_controls.hpp"
#include "zantorel/gui/widgets/text.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"
#include "zantorel/gui/widgets/themed_choices.hpp"

namespace zantorel::gui::marks {

namespace {

constexpr Color32 kPlaceholderGrey = Color32::rgb(160, 160, 160);


ImU32 packed(Color32 c) { return IM_COL32(c.r, c.g, c.b, c.a); }

void space(float points) { ImGui::Dummy(ImVec2(0, std::max(0.0f, points - ImGui::GetStyle().ItemSpacing.y))); }

void label(Context& ctx, std::string_view shown) {
    const std::string text(shown);
    ctx.note_text(text);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(text.c_str());
    Response r = last_item_response();
    r.id = ImGui::GetID(text.c_str());  // a text has no id of its own
    report_widget(ctx, r, WidgetRole::Label, text);
}

void heading(Context& ctx, std::string_view text, float size) {
    const ThemePalette p = palette_or_light(ctx);
    const FontId font = semibold_font(size);
    const Vec2 extent = measure(ctx, font, text);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(extent.x, extent.y));
    paint_text(ctx, ImGui::GetWindowDrawList(), {at.x, at.y}, font, colour(p, Swatch::Text), text);
    Response r = last_item_response();
    r.id = ImGui::GetID(text.data(), text.data() + text.size());
    report_widget(ctx, r, WidgetRole::Label, text);
}

bool radio(Context& ctx, std::string_view shown, bool active, bool enabled = true) {
    const std::string text(shown);
    ImGui::BeginDisabled(!enabled);
    const bool clicked = themed_radio(ctx, text.c_str(), active);
    ImGui::EndDisabled();
    report_widget(ctx, last_item_response(enabled), WidgetRole::RadioButton, text, active);
    return clicked && enabled;
}

void checkbox(Context& ctx, std::string_view shown, bool& value, bool enabled = true) {
    const std::string text(shown);
    ImGui::BeginDisabled(!enabled);
    themed_checkbox(ctx, text.c_str(), value);
    ImGui::EndDisabled();
    report_widget(ctx, last_item_response(enabled), WidgetRole::Checkbox, text, value);
}

void drag_double(Context& ctx, const std::string& id, double& value, double min, double max, float speed,
                 const char* format, bool enabled = true, float width = 70) {
    ImGui::BeginDisabled(!enabled);
    ImGui::SetNextItemWidth(width);
    ImGui::DragScalar(("##" + id).c_str(), ImGuiDataType_Double, &value, speed, &min, &max, format,
                      ImGuiSliderFlags_AlwaysClamp);
    ImGui::EndDisabled();
    if (!std::isfinite(value)) value = min;
    value = std::clamp(value, min, max);
    report_widget(ctx, last_item_response(enabled), WidgetRole::Slider, id, std::nullopt, value);
}

void drag_u64(Context& ctx, const std::string& id, std::uint64_t& value, std::uint64_t min, std::uint64_t max) {
    ImGui::SetNextItemWidth(80);
    ImGui::DragScalar(("##" + id).c_str(), ImGuiDataType_U64, &value, 0.25f, &min, &max, "%llu",
                      ImGuiSliderFlags_AlwaysClamp);
    value = std::clamp(value, min, max);
    report_widget(ctx, last_item_response(), WidgetRole::Slider, id, std::nullopt, static_cast<double>(value));
}

// A slider in percent over a fraction.
void percent_slider(Context& ctx, const std::string& id, double& fraction, int min, int max) {
    int percent = static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * 100));
    ImGui::SetNextItemWidth(200);
    if (ImGui::SliderInt(("##" + id).c_str(), &percent, min, max, "%d%%", ImGuiSliderFlags_AlwaysClamp))
        fraction = std::clamp(percent, min, max) / 100.0;
    report_widget(ctx, last_item_response(), WidgetRole::Slider, id, std::nullopt, percent);
}

void colour_button(Context& ctx, const std::string& id, MarkColour& c, bool enabled = true) {
    float rgb[3] = {static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2])};
    ImGui::BeginDisabled(!enabled);
    if (ImGui::ColorEdit3(("##" + id).c_str(), rgb, ImGuiColorEditFlags_NoInputs)) c = {rgb[0], rgb[1], rgb[2]};
    ImGui::EndDisabled();
    report_widget(ctx, last_item_response(enabled), WidgetRole::Button, id);
}

// A text box; true while it has the keyboard focus.
bool text_box(Context& ctx, const std::string& id, std::string& text, ImVec2 size, std::string_view hint = {},
              bool enabled = true) {
    ImGui::BeginDisabled(!enabled);
    const std::string hint_text(hint);
    if (hint.empty())
        ImGui::InputTextMultiline(("##" + id).c_str(), text.data(), text.capacity() + 1, size,
                                  ImGuiInputTextFlags_CallbackResize, resize_string_callback, &text);
    else {
        ImGui::SetNextItemWidth(size.x);
        ImGui::InputTextWithHint(("##" + id).c_str(), hint_text.c_str(), text.data(), text.capacity() + 1,
                                 ImGuiInputTextFlags_CallbackResize, resize_string_callback, &text);
    }
    ImGui::EndDisabled();
    const bool focused = ImGui::IsItemActive() || ImGui::IsItemFocused();
    report_text_field(ctx, ImGui::GetItemID(), enabled, text, hint, false);
    return focused;
}

template <std::size_t N>
void format_combo(Context& ctx, const char* id, std::size_t& chosen, const std::array<std::string_view, N>& entries) {
    chosen = std::min(chosen, N - 1);
    const std::string shown(entries[chosen]);
    ImGui::SetNextItemWidth(150);
    if (ImGui::BeginCombo(id, shown.c_str())) {
        for (std::size_t i = 0; i < N; ++i) {
            const std::string entry(entries[i]);
            if (ImGui::Selectable(entry.c_str(), i == chosen)) chosen = i;
            report_widget(ctx, last_item_response(), WidgetRole::SelectableLabel, entry, i == chosen);
        }
        ImGui::EndCombo();
    } else {
        report_widget(ctx, last_item_response(), WidgetRole::ComboBox, id + 2);
    }
}

// --- the three forms -----------------------------------------------------------------------------

void margin_drag(Context& ctx, std::string_view name, const std::string& id, double& points, const MarginUnit& unit) {
    ImGui::SameLine();
    label(ctx, i18n::tr(name));
    ImGui::SameLine();
    double shown = points * unit.per_point;
    const std::string format = "%." + std::to_string(unit.decimals) + "f";
    const double before = shown;
    drag_double(ctx, id, shown, 0, kMaxMargin * unit.per_point, unit.drag_speed, format.c_str(), true, 60);
    if (shown != before) points = std::clamp(shown / unit.per_point, 0.0, kMaxMargin);
}

void header_footer_form(Context& ctx, MarksDialog& d, settings::Unit units) {
    HeaderFooterMark& hf = d.header_footer;
    label(ctx, i18n::tr("Font: Helvetica"));
    ImGui::SameLine();
    label(ctx, i18n::tr("Size"));
    ImGui::SameLine();
    drag_double(ctx, "hf-size", hf.font_size, 4, 72, 0.5f, "%.1f");
    ImGui::SameLine();
    checkbox(ctx, i18n::tr("Underline"), hf.underline);
    ImGui::SameLine();
    colour_button(ctx, "hf-colour", hf.color);
    ImGui::SameLine(0, 16);
    const MarginUnit unit = margin_unit(units);
    label(ctx, std::string(i18n::tr("Margins")) + " (" + std::string(unit.abbreviation) + ")");
    margin_drag(ctx, "Top", "hf-top", hf.margin_top, unit);
    margin_drag(ctx, "Bottom", "hf-bottom", hf.margin_bottom, unit);
    margin_drag(ctx, "Left", "hf-left", hf.margin_left, unit);
    margin_drag(ctx, "Right", "hf-right", hf.margin_right, unit);
    space(8);
    static constexpr std::array<std::string_view, kMarkBoxes> kBoxLabels{
        "Left Header Text", "Center Header Text", "Right Header Text",
        "Left Footer Text", "Center Footer Text", "Right Footer Text"};
    if (ImGui::BeginTable("hf-boxes", 3, ImGuiTableFlags_SizingFixedFit)) {
        for (std::size_t row = 0; row < 2; ++row) {
            ImGui::TableNextRow();
            for (std::size_t col = 0; col < 3; ++col) {
                ImGui::TableNextColumn();
                label(ctx, i18n::tr(kBoxLabels[row * 3 + col]));
            }
            ImGui::TableNextRow();
            for (std::size_t col = 0; col < 3; ++col) {
                ImGui::TableNextColumn();
                const std::size_t box = row * 3 + col;
                if (text_box(ctx, "hf-box" + std::to_string(box), hf.texts[box], ImVec2(220, 40))) d.active_box = box;
            }
        }
        ImGui::EndTable();
    }
    format_combo(ctx, "##hf-page-format", d.page_format, kPageNumberFormats);
    ImGui::SameLine();
    if (action_button(ctx, i18n::tr("Insert Page Number"), false).clicked) insert_page_number(d);
    ImGui::SameLine(0, 12);
    format_combo(ctx, "##hf-date-format", d.date_format, kDateFormats);
    ImGui::SameLine();
    if (action_button(ctx, i18n::tr("Insert Date"), false).clicked) insert_date(d);
    ImGui::SameLine(0, 12);
    label(ctx, i18n::tr("Start page number"));
    ImGui::SameLine();
    std::uint64_t start = hf.start_number;
    drag_u64(ctx, "hf-start", start, 1, 999999);
    hf.start_number = static_cast<std::uint32_t>(start);
}

void file_rows(Context& ctx, MarksDialog& d, double& scale, MarksAnswer& answer) {
    if (action_button(ctx, i18n::tr("Browse…"), false).clicked) answer.browse = true;
    ImGui::SameLine();
    label(ctx, d.file ? std::string_view(d.file->name) : i18n::tr("No file chosen"));
    if (d.file && file_is_pdf(*d.file)) {
        ImGui::SameLine();
        label(ctx, i18n::tr("Page number"));
        ImGui::SameLine();
        drag_u64(ctx, "mark-file-page", d.file_page, 1, 9999);
    }
    label(ctx, i18n::tr("Scale relative to target page"));
    ImGui::SameLine();
    percent_slider(ctx, "mark-scale", scale, 5, 100);
}

void watermark_form(Context& ctx, MarksDialog& d, MarksAnswer& answer) {
    WatermarkMark& wm = d.watermark;
    label(ctx, i18n::tr("Source"));
    ImGui::SameLine();
    if (radio(ctx, i18n::tr("Text"), !d.source_is_file)) d.source_is_file = false;
    ImGui::SameLine();
    if (radio(ctx, i18n::tr("File"), d.source_is_file)) d.source_is_file = true;
    if (d.source_is_file) file_rows(ctx, d, wm.scale, answer);
    const bool text_source = !d.source_is_file;
    label(ctx, i18n::tr("Text"));
    ImGui::SameLine();
    text_box(ctx, "wm-text", wm.text, ImVec2(320, 0), "CONFIDENTIAL", text_source);
    checkbox(ctx, i18n::tr("Fit to page"), d.fit_to_page, text_source);
    ImGui::SameLine();
    label(ctx, i18n::tr("Size"));
    ImGui::SameLine();
    ready_watermark_size(d);
    drag_double(ctx, "wm-size", wm.font_size, 6, 300, 0.5f, "%.1f", !d.fit_to_page);
    ImGui::SameLine();
    colour_button(ctx, "wm-colour", wm.color);
    label(ctx, i18n::tr("Rotation"));
    for (double angle : {-45.0, 0.0, 45.0}) {
        ImGui::SameLine();
        const std::string text = angle == 0 ? std::string(i18n::tr("None")) : std::to_string(static_cast<int>(angle)) + "°";
        const bool selected = wm.rotation == angle;
        const ImVec2 size(ImGui::CalcTextSize(text.c_str()).x + 12, ImGui::GetFrameHeight());
        if (ImGui::Selectable(("" + text + "##wm-rot").c_str(), selected, 0, size)) wm.rotation = angle;
        report_widget(ctx, last_item_response(), WidgetRole::SelectableLabel, text, selected);
    }
    ImGui::SameLine();
    drag_double(ctx, "wm-rotation", wm.rotation, -180, 180, 0.5f, "%.0f°");
    label(ctx, i18n::tr("Opacity"));
    ImGui::SameLine();
    percent_slider(ctx, "wm-opacity", wm.opacity, 0, 100);
    label(ctx, i18n::tr("Location"));
    ImGui::SameLine();
    if (radio(ctx, i18n::tr("Appear behind page"), wm.behind)) wm.behind = true;
    ImGui::SameLine();
    if (radio(ctx, i18n::tr("Appear on top of page"), !wm.behind)) wm.behind = false;
    label(ctx, i18n::tr("Offset from centre"));
    ImGui::SameLine();
    label(ctx, i18n::tr("Horizontal"));
    ImGui::SameLine();
    drag_double(ctx, "wm-offset-x", wm.offset_x, -20000, 20000, 0.5f, "%.1f pt", true, 90);
    ImGui::SameLine();
    label(ctx, i18n::tr("Vertical"));
    ImGui::SameLine();
    drag_double(ctx, "wm-offset-y", wm.offset_y, -20000, 20000, 0.5f, "%.1f pt", true, 90);
}

void background_form(Context& ctx, MarksDialog& d, MarksAnswer& answer) {
    BackgroundMark& bg = d.background;
    if (radio(ctx, i18n::tr("From colour"), !d.source_is_file)) d.source_is_file = false;
    ImGui::SameLine();
    colour_button(ctx, "bg-colour", bg.color, !d.source_is_file);
    ImGui::SameLine(0, 12);
    if (radio(ctx, i18n::tr("File"), d.source_is_file)) d.source_is_file = true;
    if (d.source_is_file) file_rows(ctx, d, bg.scale, answer);
    label(ctx, i18n::tr("Opacity"));
    ImGui::SameLine();
    percent_slider(ctx, "bg-opacity", bg.opacity, 0, 100);
}

std::string_view title_of(MarkKind kind) {
    switch (kind) {
        case MarkKind::Watermark: return "{verb} Watermark";
        case MarkKind::Background: return "{verb} Background";
        case MarkKind::HeaderFooter: break;
    }
    return "{verb} Header and Footer";
}

// --- the mock-up ---------------------------------------------------------------------------------

struct Painter {
    Context& ctx;
    ImDrawList* list;
    ImVec2 origin;  // top-left of the 210-point square

    void text(ImVec2 at, float size, Color32 c, std::string_view text) const {
        paint_text(ctx, list, {at.x, at.y}, FontId{size, "proportional"}, c, text);
    }
    Vec2 extent(float size, std::string_view text) const { return measure(ctx, FontId{size, "proportional"}, text); }
    void centred_text(ImVec2 centre, float size, Color32 c, std::string_view t) const {
        const Vec2 e = extent(size, t);
        text(ImVec2(centre.x - e.x / 2, centre.y - e.y / 2), size, c, t);
    }
};

Color32 opaque(const MarkColour& c) {
    const auto rgba = preview_colour(c, 1.0);
    return Color32{rgba[0], rgba[1], rgba[2], rgba[3]};
}
Color32 premultiplied(const MarkColour& c, double opacity) {
    const auto rgba = preview_colour(c, opacity);
    return Color32{rgba[0], rgba[1], rgba[2], rgba[3]};
}

void paint_header_footer(const Painter& p, const ImVec2 tl, const ImVec2 br, const PreviewPage& page,
                         const HeaderFooterMark& hf) {
    const float size = preview_text_size(hf.font_size, page.scale);
    const Color32 c = opaque(hf.color);
    const float cx = (tl.x + br.x) / 2;
    for (std::size_t box = 0; box < kMarkBoxes; ++box) {
        const std::optional<std::string> shown = preview_mark_text(hf.texts[box]);
        if (!shown) continue;
        const bool header = box < 3;
        const float line = header ? tl.y + static_cast<float>(hf.margin_top) * page.scale
                                  : br.y - static_cast<float>(hf.margin_bottom) * page.scale;
        const Vec2 e = p.extent(size, *shown);
        float x = cx - e.x / 2;
        if (box % 3 == 0) x = tl.x + static_cast<float>(hf.margin_left) * page.scale;
        if (box % 3 == 2) x = br.x - static_cast<float>(hf.margin_right) * page.scale - e.x;
        p.text(ImVec2(x, line - e.y / 2), size, c, *shown);
    }
}

// The text drawn level with its top-left corner at centre − half size, then its new
// vertices turned about the centre, which puts the start corner where
// `rotated_text_origin` says.
void paint_turned_text(const Painter& p, ImVec2 centre, float size, Color32 c, std::string_view text, double degrees) {
    const Vec2 e = p.extent(size, text);
    const int first = p.list->VtxBuffer.Size;
    p.text(ImVec2(centre.x - e.x / 2, centre.y - e.y / 2), size, c, text);
    const double a = -degrees * 3.14159265358979323846 / 180;
    const float cs = static_cast<float>(std::cos(a)), sn = static_cast<float>(std::sin(a));
    for (int i = first; i < p.list->VtxBuffer.Size; ++i) {
        ImVec2& v = p.list->VtxBuffer[i].pos;
        const float dx = v.x - centre.x, dy = v.y - centre.y;
        v = ImVec2(centre.x + cs * dx - sn * dy, centre.y + sn * dx + cs * dy);
    }
}

void paint_watermark(const Painter& p, const ImVec2 tl, const ImVec2 br, const PreviewPage& page,
                     const MarksPreviewSnapshot& s) {
    const WatermarkMark& wm = s.watermark;
    const ImVec2 centre((tl.x + br.x) / 2 + static_cast<float>(wm.offset_x) * page.scale,
                        (tl.y + br.y) / 2 - static_cast<float>(wm.offset_y) * page.scale);
    if (s.file_name) {
        const float r = static_cast<float>(wm.scale) * std::min(page.width, page.height) / 2;
        p.list->AddRect(ImVec2(centre.x - r, centre.y - r), ImVec2(centre.x + r, centre.y + r), packed(kPlaceholderGrey),
                        0, 0, 1);
        p.centred_text(centre, 10, kPlaceholderGrey, *s.file_name);
        return;
    }
    const std::string text = preview_watermark_text(wm.text);
    const float size = wm.font_size == 0 ? fitted_watermark_size(std::hypot(page.width, page.height), text.size())
                                         : preview_text_size(wm.font_size, page.scale);
    paint_turned_text(p, centre, size, premultiplied(wm.color, wm.opacity), text, wm.rotation);
}

void paint_background(const Painter& p, const ImVec2 tl, const ImVec2 br, const MarksPreviewSnapshot& s) {
    if (s.file_name) {
        p.list->AddRect(ImVec2(tl.x + 6, tl.y + 6), ImVec2(br.x - 6, br.y - 6), packed(kPlaceholderGrey), 0, 0, 1);
        p.centred_text(ImVec2((tl.x + br.x) / 2, (tl.y + br.y) / 2), 10, kPlaceholderGrey, *s.file_name);
        return;
    }
    p.list->AddRectFilled(tl, br, packed(premultiplied(s.background.color, s.background.opacity)));
}

}  // namespace

void draw_marks_preview(Context& ctx, const ThemePalette& palette, double page_width, double page_height,
                        const MarksPreviewSnapshot& s) {
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(kPreviewArea, kPreviewArea));
    const PreviewPage page = preview_page(page_width, page_height);
    const Painter p{ctx, ImGui::GetWindowDrawList(), origin};
    const ImVec2 tl(origin.x + page.x, origin.y + page.y);
    const ImVec2 br(tl.x + page.width, tl.y + page.height);
    p.list->AddRectFilled(tl, br, IM_COL32_WHITE);
    p.list->AddRect(tl, br, packed(colour(palette, Swatch::Border)), 0, 0, 1);
    switch (s.kind) {
        case MarkKind::HeaderFooter: paint_header_footer(p, tl, br, page, s.header_footer); break;
        case MarkKind::Watermark: paint_watermark(p, tl, br, page, s); break;
        case MarkKind::Background: paint_background(p, tl, br, s); break;
    }
    report_widget(ctx, last_item_response(), WidgetRole::Other, "marks-preview");
}

void marks_preview_caption(Context& ctx, std::uint64_t current_page, std::uint64_t page_count,
                           const ThemePalette& palette, const PageRangeChoice& range, bool update) {
    const std::size_t listed = page_range_list(range, page_count).size();
    ImGui::BeginGroup();
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(packed(colour(palette, Swatch::TextMuted))));
    for (const std::string& line : marks_caption_lines(current_page, page_count, listed, update)) label(ctx, line);
    ImGui::PopStyleColor();
    ImGui::EndGroup();
}

MarksAnswer marks_dialog_ui(Context& ctx, MarksDialog& d, MarkKind kind, const MarksDocument* document,
                            settings::Unit units) {
    MarksAnswer answer;
    if (!document) {
        answer.close = true;
        return answer;
    }
    note_page_count(d, document->page_count);
    const ThemePalette palette = palette_or_light(ctx);
    const std::string verb(i18n::tr(d.update ? "Update" : "Add"));
    heading(ctx, i18n::fill_placeholders(i18n::tr(title_of(kind)), {{"verb", verb}}), 18);
    space(8);
    switch (kind) {
        case MarkKind::HeaderFooter: header_footer_form(ctx, d, units); break;
        case MarkKind::Watermark: watermark_form(ctx, d, answer); break;
        case MarkKind::Background: background_form(ctx, d, answer); break;
    }
    space(8);
    heading(ctx, i18n::tr("Page Range Options"), 12.5f);
    page_range_row(ctx, d.range, document->page_count);
    space(8);
    draw_marks_preview(ctx, palette, document->page_size[0], document->page_size[1],
                       marks_preview_snapshot(d, kind, document->current_page, document->page_count));
    ImGui::SameLine();
    marks_preview_caption(ctx, document->current_page, document->page_count, palette, d.range, d.update);
    space(10);
    const bool ok_allowed = marks_ok_allowed(d, kind, document->page_count);
    if (action_button(ctx, i18n::tr("OK"), true, ok_allowed).clicked && ok_allowed) answer.apply = answer.close = true;
    ImGui::SameLine();
    if (action_button(ctx, i18n::tr("Cancel"), false).clicked) answer.close = true;
    return answer;
}

}  // namespace zantorel::gui::marks

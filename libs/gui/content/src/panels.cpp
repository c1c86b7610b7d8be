#include "zantorel/gui/content/panels.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "zantorel/base/utf8.hpp"
#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::content_ui {

engine::AddedImage turned(const engine::AddedImage& image, bool counter_clockwise) {
    engine::AddedImage out = image;
    out.quarter_turns = static_cast<std::uint8_t>((image.quarter_turns + (counter_clockwise ? 1 : 3)) % 4);
    const engine::Rect& r = image.rect;
    const double cx = (r.x0 + r.x1) / 2, cy = (r.y0 + r.y1) / 2;
    const double hw = (r.x1 - r.x0) / 2, hh = (r.y1 - r.y0) / 2;
    out.rect = engine::Rect{cx - hh, cy - hw, cx + hh, cy + hw};
    return out;
}

engine::AddedImage flipped(const engine::AddedImage& image, bool horizontal) {
    engine::AddedImage out = image;
    (horizontal ? out.flip_h : out.flip_v) = !(horizontal ? image.flip_h : image.flip_v);
    return out;
}

std::array<double, 4> crop_fields(const engine::AddedImage& image) {
    std::array<double, 4> fields{};
    for (std::size_t i = 0; i < fields.size(); ++i) fields[i] = std::round(image.crop[i] * 100);
    return fields;
}

double clamp_crop_field(double percent) { return std::isfinite(percent) ? std::clamp(percent, 0.0, 45.0) : 0.0; }

std::optional<engine::AddedImage> committed_crop(const engine::AddedImage& image, const std::array<double, 4>& fields) {
    engine::AddedImage out = image;
    for (std::size_t i = 0; i < fields.size(); ++i) out.crop[i] = clamp_crop_field(fields[i]) / 100;
    if (out.crop == image.crop) return std::nullopt;
    return out;
}

std::optional<engine::AddedText> format_answer(const engine::AddedText& input, const engine::AddedText& edited) {
    if (edited == input) return std::nullopt;
    return edited;
}

std::string size_label(double size) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g pt", size);
    return text;
}

std::string code_point_text(char32_t c) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    return code;
}

std::string undrawable_report_message(const engine::UndrawnNotice& report) {
    // Only a field whose form asks viewers to draw it again is redrawn by them; any
    // other field keeps the appearance written here, so it gets the other wording.
    const bool redrawn_field = report.field_name.has_value() && report.need_appearances;
    const std::string_view wording =
        redrawn_field ? i18n::tr("This field's font can't draw “{c}” ({code}), so Zantorel shows ? in its place. The "
                                 "value is saved, and other PDF viewers redraw the field from it.")
                      : i18n::tr("The fonts Zantorel writes with can't draw “{c}” ({code}), so it shows as ? in every "
                                 "PDF viewer. The text is saved.");
    std::string shown;
    base::append_utf8(shown, report.character);
    return i18n::fill_placeholders(wording, {{"c", shown}, {"code", code_point_text(report.character)}});
}

}  // namespace zantorel::gui::content_ui

#include "zantorel/gui/widgets/text.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include <imgui.h>

#include "zantorel/base/utf8.hpp"
#include "zantorel/gui/input/text_fit.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"

namespace zantorel::gui {

namespace {

// The byte offset after the first `n` characters.
std::size_t offset_after_chars(std::string_view text, std::size_t n) {
    std::size_t i = 0;
    const base::ByteView bytes = base::as_bytes(text);
    while (n > 0 && i < bytes.size()) {
        std::size_t len = 0;
        bool ok = false;
        base::decode_utf8_at(bytes, i, len, ok);
        i += len == 0 ? 1 : len;
        --n;
    }
    return i;
}

}  // namespace

Vec2 measure(Context& ctx, const FontId& font, std::string_view text) { return text_size(ctx, font, text); }

float line_height(Context& ctx, const FontId& font) {
    (void)ctx;
    return font.size;  // the toolkit's line height is the font size
}

void paint_text(Context& ctx, ImDrawList* list, Vec2 pos, const FontId& font, Color32 colour, std::string_view text) {
    if (text.empty() || colour.a == 0) return;
    ctx.note_text(text);
    ImFont* f = ctx.font_for(font);
    if (!f) f = ImGui::GetFont();
    list->AddText(f, font.size, to_toolkit(pos), to_toolkit(colour), text.data(), text.data() + text.size());
    if (text_fit_recording(ctx)) {
        const ImVec2 size = f->CalcTextSizeA(font.size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
        note_painted_text(ctx, {pos, {pos.x + size.x, pos.y + size.y}}, text);
    }
}

std::size_t char_count(std::string_view text) {
    std::size_t n = 0;
    base::for_each_utf8_char(base::as_bytes(text), [&](char32_t) { ++n; });
    return n;
}

std::string_view first_chars(std::string_view text, std::size_t n) { return text.substr(0, offset_after_chars(text, n)); }

std::size_t char_to_byte_offset(std::string_view text, std::size_t index) { return offset_after_chars(text, index); }

std::string_view last_chars(std::string_view text, std::size_t n) {
    const std::size_t total = char_count(text);
    if (n >= total) return text;
    return text.substr(offset_after_chars(text, total - n));
}

std::string shorten_middle(std::string_view text, std::size_t max, std::size_t head) {
    if (char_count(text) <= max || max <= head) return std::string(text);
    std::string out(first_chars(text, head));
    out += ellipsis;
    out += last_chars(text, max - head - 1);
    return out;
}

std::optional<std::string> elide_to_width(Context& ctx, const FontId& font, std::string_view text, float width) {
    if (!(width > 0) || !std::isfinite(width)) return std::nullopt;
    if (measure(ctx, font, text).x <= width) return std::string(text);
    // The longest prefix that fits with "…" after it; prefixes only grow wider, so the
    // search halves the span instead of dropping one character at a time.
    auto fits_with = [&](std::size_t n) {
        std::string candidate(first_chars(text, n));
        candidate += ellipsis;
        return measure(ctx, font, candidate).x <= width;
    };
    std::size_t lo = 0, hi = char_count(text);
    while (lo < hi) {
        const std::size_t mid = (lo + hi + 1) / 2;
        if (fits_with(mid))
            lo = mid;
        else
            hi = mid - 1;
    }
    if (lo == 0 && !fits_with(0)) return std::nullopt;
    std::string out(first_chars(text, lo));
    out += ellipsis;
    note_elided_text(ctx, out);
    return out;
}

void painted_label(Context& ctx, std::string_view text, const FontId& font, Color32 colour) {
    const Vec2 extent = measure(ctx, font, text);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(extent.x, extent.y));
    paint_text(ctx, ImGui::GetWindowDrawList(), {at.x, at.y}, font, colour, text);
    Response r = last_item_response();
    r.id = ImGui::GetID(text.data(), text.data() + text.size());  // a text has no id of its own
    report_widget(ctx, r, WidgetRole::Label, text);
}

void vertical_space(float points) { ImGui::Dummy(ImVec2(0, std::max(0.0f, points - ImGui::GetStyle().ItemSpacing.y))); }

}  // namespace zantorel::gui

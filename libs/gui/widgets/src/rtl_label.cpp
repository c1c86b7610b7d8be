#include "zantorel/gui/widgets/rtl_label.hpp"

#include <bit>
#include <cmath>
#include <unordered_map>

#include <imgui.h>

#include "zantorel/base/gcc_diagnostics.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/crypt/primitives.hpp"
#include "zantorel/fonts/bidi.hpp"
#include "zantorel/gui/i18n/rtl.hpp"
#include "zantorel/gui/input/text_fit.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/text.hpp"

namespace zantorel::gui {

namespace {

using Lines = std::shared_ptr<const std::vector<WrappedLine>>;
// The lines by label, wrapped with the fonts as they were at the fonts' count of changes
// kept beside them: a new atlas measures the letters otherwise.
struct WrapCache {
    std::uint64_t font_changes = 0;
    std::unordered_map<std::uint64_t, Lines> lines;
};

WidgetId cache_id() {
    static const WidgetId id = id_of("zantorel-rtl-wrap-cache");
    return id;
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

struct ByteRange {
    std::size_t start = 0;
    std::size_t end = 0;
};

// The words of text[start, end): maximal runs of characters that are not white space.
// GCC 12 at -O3 says the word's start may be read unset; it is read only when set.
ZT_GCC_MAYBE_UNINITIALIZED_OFF
std::vector<ByteRange> words_of(std::string_view text, std::size_t start, std::size_t end) {
    std::vector<ByteRange> words;
    const base::ByteView bytes = base::as_bytes(text);
    std::size_t i = start;
    std::optional<std::size_t> word_start;
    while (i < end) {
        std::size_t len = 0;
        bool ok = false;
        const char32_t c = base::decode_utf8_at(bytes, i, len, ok);
        if (is_white_space(c)) {
            if (word_start) words.push_back({*word_start, i});
            word_start.reset();
        } else if (!word_start) {
            word_start = i;
        }
        i += len;
    }
    if (word_start) words.push_back({*word_start, end});
    return words;
}
ZT_GCC_MAYBE_UNINITIALIZED_ON

// The byte offset after the next character.
std::size_t next_char(std::string_view text, std::size_t i) {
    std::size_t len = 0;
    bool ok = false;
    base::decode_utf8_at(base::as_bytes(text), i, len, ok);
    return i + (len == 0 ? 1 : len);
}

// Breaks one paragraph greedily into byte ranges of lines.
std::vector<ByteRange> break_paragraph(std::string_view text, std::size_t start, std::size_t end, float width,
                                       const LineMeasure& measure) {
    std::vector<ByteRange> lines;
    const std::vector<ByteRange> words = words_of(text, start, end);
    if (words.empty()) {
        lines.push_back({start, start});
        return lines;
    }
    auto fits = [&](std::size_t from, std::size_t to) { return measure(text.substr(from, to - from)) <= width; };
    std::optional<ByteRange> line;
    for (const ByteRange& word : words) {
        if (line && fits(line->start, word.end)) {
            line->end = word.end;
            continue;
        }
        if (line) lines.push_back(*line);
        // The word starts a line; one too wide for a line of its own is split between
        // characters, at least one character per line.
        std::size_t from = word.start;
        while (!fits(from, word.end)) {
            std::size_t cut = next_char(text, from);
            while (cut < word.end) {
                const std::size_t further = next_char(text, cut);
                if (!fits(from, further)) break;
                cut = further;
            }
            lines.push_back({from, cut});
            from = cut;
            if (from >= word.end) break;
        }
        line = from < word.end ? std::optional<ByteRange>(ByteRange{from, word.end}) : std::nullopt;
    }
    if (line) lines.push_back(*line);
    return lines;
}

void hash_f32(std::string& data, float v) {
    if (std::isnan(v)) v = std::numeric_limits<float>::quiet_NaN();
    if (v == 0) v = 0;  // -0 as +0
    const auto bits = std::bit_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

}  // namespace

std::vector<WrappedLine> wrap_rtl_text(std::string_view input, float width, bool single_line, const LineMeasure& measure) {
    float w = std::isnan(width) ? 1.0f : std::max(width, 1.0f);
    std::string_view text = input;
    bool cut = false;
    if (single_line && char_count(text) > single_line_cut) {
        text = first_chars(text, single_line_cut);
        cut = true;
    }
    if (single_line) w -= measure(ellipsis);
    std::vector<WrappedLine> out;
    // Arabic letters are joined in typing order; the lines are broken and reordered after.
    const std::string shaped = i18n::shape_arabic(text);
    const fonts::BidiText bidi = fonts::BidiText::analyse(shaped);
    const std::string_view analysed = bidi.text();
    for (std::size_t p = 0; p < bidi.paragraph_count(); ++p) {
        const fonts::BidiText::Paragraph para = bidi.paragraph(p);
        // A CR LF pair ends one line, not two.
        if (para.end - para.start == 1 && analysed[para.start] == '\n' && para.start > 0 && analysed[para.start - 1] == '\r')
            continue;
        std::size_t end = para.end;
        while (end > para.start && (analysed[end - 1] == '\n' || analysed[end - 1] == '\r')) --end;
        const bool rtl = (para.level & 1) != 0;
        for (const ByteRange& line : break_paragraph(analysed, para.start, end, w, measure))
            out.push_back({line.end > line.start ? i18n::reorder_line(bidi, p, line.start, line.end) : std::string(), rtl});
    }
    if (single_line && (out.size() > 1 || cut) && !out.empty()) {
        WrappedLine first = out.front();
        first.text = first.right_to_left ? std::string(ellipsis) + first.text : first.text + std::string(ellipsis);
        out = {first};
    }
    return out;
}

std::uint64_t rtl_wrap_key(std::string_view text, const FontId& font, float width, float pixels_per_point,
                           bool single_line) {
    std::string data(text);
    data.push_back('\xFF');
    hash_f32(data, font.size);
    if (font.family == "proportional") {
        data.push_back('\0');
    } else if (font.family == "monospace") {
        data.push_back('\1');
    } else {
        data.push_back('\2');
        data += font.family;
        data.push_back('\xFF');
    }
    hash_f32(data, width);
    hash_f32(data, pixels_per_point);
    data.push_back(single_line ? '\1' : '\0');
    return crypt::siphash13(0, 0, base::as_bytes(data));
}

std::size_t rtl_wrap_cache_size(Context& ctx) {
    const WrapCache* cache = ctx.memory().peek<WrapCache>(cache_id());
    return cache ? cache->lines.size() : 0;
}

Response rtl_wrapped_label(Context& ctx, std::string_view text, const FontId& font, Color32 colour, bool single_line) {
    ImDrawList* list = ImGui::GetWindowDrawList();
    const float available = ImGui::GetContentRegionAvail().x;
    const WidgetId id = scoped_id("rtl-label", text);
    if (!i18n::contains_rtl(text)) {
        // The toolkit's label: wrapped at the available width, or one line ending in "…".
        std::string shown(text);
        bool elided = false;
        if (single_line) {
            const std::string_view first_line = text.substr(0, text.find_first_of("\r\n"));
            shown = elide_to_width(ctx, font, first_line, available).value_or("");
            elided = shown != text;
        }
        ctx.note_text(shown);
        ImFont* f = ctx.font_for(font);
        if (!f) f = ImGui::GetFont();
        const float wrap = single_line ? 0.0f : std::max(available, 1.0f);
        const ImVec2 size = f->CalcTextSizeA(font.size, FLT_MAX, wrap, shown.data(), shown.data() + shown.size());
        Response r = allocate(ctx, {size.x, size.y}, Sense::Hover, id);
        report_widget(ctx, r, WidgetRole::Label, text);
        if (r.visible) {
            list->AddText(f, font.size, to_toolkit(r.rect.min), to_toolkit(colour), shown.data(), shown.data() + shown.size(),
                          wrap);
            note_painted_text(ctx, {r.rect.min, r.rect.min + Vec2{size.x, size.y}}, shown);
        }
        if (elided && r.hovered) ImGui::SetTooltip("%.*s", static_cast<int>(text.size()), text.data());
        return r;
    }

    const float w = std::isnan(available) ? 1.0f : std::max(available, 1.0f);
    const std::uint64_t key = rtl_wrap_key(text, font, w, ctx.pixels_per_point(), single_line);
    WrapCache& cache = ctx.memory().get_or_insert_default<WrapCache>(cache_id());
    if (cache.font_changes != ctx.font_changes()) {
        cache.lines.clear();
        cache.font_changes = ctx.font_changes();
    }
    Lines lines;
    if (auto hit = cache.lines.find(key); hit != cache.lines.end()) {
        lines = hit->second;
    } else {
        auto measure_line = [&](std::string_view s) { return measure(ctx, font, s).x; };
        lines = std::make_shared<const std::vector<WrappedLine>>(wrap_rtl_text(text, w, single_line, measure_line));
        if (cache.lines.size() >= rtl_cache_limit) cache.lines.clear();
        cache.lines.emplace(key, lines);
    }
    float height = 0;
    for (std::size_t i = 0; i < lines->size(); ++i) height += line_height(ctx, font);
    Response r = allocate(ctx, {w, height}, Sense::Hover, id);
    report_widget(ctx, r, WidgetRole::Label, text);
    if (r.visible) {
        float y = r.rect.min.y;
        for (const WrappedLine& line : *lines) {
            const float lw = measure(ctx, font, line.text).x;
            const float x = line.right_to_left ? r.rect.max.x - lw : r.rect.min.x;
            paint_text(ctx, list, {x, y}, font, colour, line.text);
            y += line_height(ctx, font);
        }
    }
    return r;
}

}  // namespace zantorel::gui

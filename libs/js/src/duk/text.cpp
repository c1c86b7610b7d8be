#include "duk/text.hpp"

#include <algorithm>

#include "zantorel/base/utf8.hpp"

namespace zantorel::js::duk {

namespace {

bool is_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Three bytes for a value below U+10000, surrogates included.
void append_three_bytes(std::string& out, char32_t unit) {
    out.push_back(static_cast<char>(0xE0 | (unit >> 12)));
    out.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
}

// The surrogate encoded at byte i (ED A0..BF 80..BF), or 0 when there is none.
char32_t surrogate_at(std::string_view text, std::size_t i) {
    if (i + 3 > text.size()) return 0;
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    if (byte(i) != 0xED || byte(i + 1) < 0xA0 || byte(i + 1) > 0xBF) return 0;
    if (byte(i + 2) < 0x80 || byte(i + 2) > 0xBF) return 0;
    return 0xD000 | ((byte(i + 1) & 0x3F) << 6) | (byte(i + 2) & 0x3F);
}

}  // namespace

std::string utf8_to_engine(std::string_view utf8) {
    if (is_ascii(utf8)) return std::string(utf8);
    std::string out;
    out.reserve(utf8.size() + utf8.size() / 2);
    base::for_each_utf8(utf8, [&out](char32_t c) {
        if (c < 0x10000) {
            base::append_utf8(out, c);
            return;
        }
        const base::Utf16Units units = base::utf16_units(c);
        append_three_bytes(out, units.unit[0]);
        append_three_bytes(out, units.unit[1]);
    });
    return out;
}

std::string engine_to_utf8(std::string_view engine) {
    if (is_ascii(engine)) return std::string(engine);
    std::string out;
    out.reserve(engine.size());
    for (std::size_t i = 0; i < engine.size();) {
        if (const char32_t unit = surrogate_at(engine, i)) {
            const char32_t low = unit < 0xDC00 ? surrogate_at(engine, i + 3) : 0;
            if (low >= 0xDC00) {
                base::append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                i += 6;
            } else {
                base::append_utf8(out, 0xFFFD);
                i += 3;
            }
            continue;
        }
        const base::Utf8Char ch = base::decode_utf8(engine, i);
        base::append_utf8(out, ch.c);
        i += ch.length;
    }
    return out;
}

void push_text(duk_context* ctx, std::string_view utf8) {
    if (is_ascii(utf8)) {
        duk_push_lstring(ctx, utf8.data(), utf8.size());
        return;
    }
    const std::string engine = utf8_to_engine(utf8);
    duk_push_lstring(ctx, engine.data(), engine.size());
}

std::string string_at(duk_context* ctx, duk_idx_t index) {
    duk_size_t size = 0;
    const char* data = duk_get_lstring(ctx, index, &size);
    return data ? engine_to_utf8(std::string_view(data, size)) : std::string();
}

std::string script_text(duk_context* ctx, duk_idx_t index) {
    index = duk_normalize_index(ctx, index);
    if (duk_is_null_or_undefined(ctx, index)) return {};
    if (duk_is_string(ctx, index) && !duk_is_symbol(ctx, index)) return string_at(ctx, index);
    duk_dup(ctx, index);
    duk_to_string(ctx, -1);
    std::string text = string_at(ctx, -1);
    duk_pop(ctx);
    return text;
}

}  // namespace zantorel::js::duk

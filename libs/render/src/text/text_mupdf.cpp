#include "text/text_mupdf.hpp"

#include <exception>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "text/text_device.hpp"
#include "text/text_extract.hpp"
#include "mupdf/text_mupdf_glue.h"
#include "raster/stray_text_array_items.hpp"
#include "text/text_unicode.hpp"
#include "zantorel/fonts/type3_glyphs.hpp"
#include "zantorel/fonts/unicode_map.hpp"

namespace zantorel::render {

namespace {

struct SinkState {
    TextDevice device;
    fz_context* ctx = nullptr;
    const InterpreterSettings* settings = nullptr;
    std::exception_ptr failure;
    // The em each Type 3 font the content selected measures by its glyphs' boxes (none
    // where its matrix is taken as it is), the fonts held while the page is read.
    std::unordered_map<const fz_font*, std::optional<double>> type3_ems;
    // The characters of the Type 3 codes MuPDF reads as none that the font's glyph names
    // number (a bitmap font's "GU" for "ö"), by font.
    std::unordered_map<const fz_font*, std::unordered_map<int, char32_t>> type3_numbered;

    SinkState() = default;
    SinkState(const SinkState&) = delete;
    SinkState& operator=(const SinkState&) = delete;
    ~SinkState() {
        for (const auto& held : type3_ems) zt_mu_drop_font(ctx, const_cast<fz_font*>(held.first));
    }
};

// A Type 3 font's em in text space for a font size of 1, signed as the font's matrix
// turns its glyphs' upward direction; none for a font whose glyph space is a thousandth
// of an em or near it.
std::optional<double> type3_em(double matrix_d, const zt_type3_glyph* procedures, int n) {
    std::vector<fonts::DeclaredGlyph> glyphs;
    for (int i = 0; i < n; ++i) {
        const auto box = fonts::declared_glyph_box(
            base::ByteView(reinterpret_cast<const base::Byte*>(procedures[i].procedure), procedures[i].length));
        const int c = procedures[i].ucs;
        const bool one = c > 0 && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
        if (box) glyphs.push_back({*box, one ? static_cast<char32_t>(c) : char32_t{0}});
    }
    const std::optional<double> em = fonts::measured_type3_em(glyphs, matrix_d);
    if (!em) return std::nullopt;
    return matrix_d < 0 ? -*em : *em;
}

// Whether MuPDF's character for a Type 3 code names no drawn text: none, the replacement
// character (a glyph name it does not know), or a control character (a converter's guess
// from a glyph name such as "CR" that only numbers the code).
bool reads_as_no_text(int c) { return c == 0 || c == 0xFFFD || (c > 0 && c < 0x20) || c == 0x7F; }

// The characters a Type 3 font's glyph names give the codes MuPDF reads as no text.
std::unordered_map<int, char32_t> numbered_characters(const zt_type3_glyph* procedures, int n) {
    std::vector<fonts::NumberedGlyph> glyphs;
    std::unordered_map<int, int> read_as;
    for (int i = 0; i < n; ++i) {
        if (!procedures[i].name || procedures[i].code < 0) continue;
        glyphs.push_back({static_cast<std::uint32_t>(procedures[i].code), procedures[i].name,
                          fonts::declared_glyph_box(base::ByteView(
                              reinterpret_cast<const base::Byte*>(procedures[i].procedure), procedures[i].length))});
        read_as.emplace(procedures[i].code, procedures[i].ucs);
    }
    std::unordered_map<int, char32_t> out;
    for (const auto& [code, c] : fonts::numbered_glyph_chars(glyphs))
        if (reads_as_no_text(read_as[static_cast<int>(code)])) out.emplace(static_cast<int>(code), c);
    return out;
}

int on_knows_type3_font(void* user, const fz_font* font) noexcept {
    auto* st = static_cast<SinkState*>(user);
    return st->failure || st->type3_ems.contains(font) ? 1 : 0;
}

void on_type3_font(void* user, fz_font* font, double matrix_d, const zt_type3_glyph* glyphs, int n) noexcept {
    auto* st = static_cast<SinkState*>(user);
    try {
        st->type3_ems.emplace(font, std::nullopt);
    } catch (...) {
        zt_mu_drop_font(st->ctx, font);
        if (!st->failure) st->failure = std::current_exception();
        return;
    }
    if (st->failure) return;
    try {
        st->type3_ems[font] = type3_em(matrix_d, glyphs, n);
        if (auto numbered = numbered_characters(glyphs, n); !numbered.empty())
            st->type3_numbered.emplace(font, std::move(numbered));
    } catch (...) {
        st->failure = std::current_exception();
    }
}

void on_glyph(void* user, const zt_text_glyph* g) noexcept {
    auto* st = static_cast<SinkState*>(user);
    if (st->failure) return;
    try {
        GlyphInfo info;
        info.type3 = g->type3 != 0;
        if (g->ucs) {
            std::string text;
            for (int i = 0; i < g->nucs; ++i) {
                int c = g->ucs[i];
                bool valid = c >= 0 && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
                textu::append_utf8(text, valid ? static_cast<char32_t>(c) : char32_t{0xFFFD});
            }
            // A ligature glyph reads as the letters it joins, so that words are whole.
            if (g->nucs == 1) {
                if (auto letters = textu::ligature_letters(static_cast<char32_t>(g->ucs[0])); !letters.empty())
                    text = letters;
            }
            // The arrow TeX set over the bar of "↦" reads as that one character.
            if (g->over_mapsto_bar && g->nucs == 1 && g->ucs[0] > 0)
                if (auto mapsto = fonts::arrow_from_bar(static_cast<char32_t>(g->ucs[0]))) {
                    text.clear();
                    textu::append_utf8(text, *mapsto);
                }
            info.unicode = std::move(text);
        }
        if (g->advance > 0) info.advance = static_cast<double>(g->advance) * 1000.0;
        if (info.type3 && (!g->ucs || (g->nucs == 1 && reads_as_no_text(g->ucs[0]))))
            if (auto known = st->type3_numbered.find(g->font); known != st->type3_numbered.end())
                if (auto c = known->second.find(g->gid); c != known->second.end()) {
                    std::string text(textu::ligature_letters(c->second));
                    if (text.empty()) textu::append_utf8(text, c->second);
                    info.unicode = std::move(text);
                }
        info.vertical = g->vertical != 0;
        if (info.type3)
            if (auto known = st->type3_ems.find(g->font); known != st->type3_ems.end()) info.type3_em = known->second;
        if (!info.type3 && !info.advance && g->font) {
            fz_rect box;
            if (zt_mu_glyph_outline_box(st->ctx, g->font, g->gid, &box))
                info.outline_box = std::array<double, 4>{box.x0 * 1000.0, box.y0 * 1000.0, box.x1 * 1000.0,
                                                         box.y1 * 1000.0};
        }
        TextMatrix t{g->ctm.a, g->ctm.b, g->ctm.c, g->ctm.d, g->ctm.e, g->ctm.f};
        TextMatrix gm{g->trm.a / 1000.0, g->trm.b / 1000.0, g->trm.c / 1000.0,
                      g->trm.d / 1000.0, g->trm.e,          g->trm.f};
        st->device.draw_glyph(info, t, gm);
    } catch (...) {
        st->failure = std::current_exception();
    }
}

void on_begin(void* user, const char* actual, std::size_t len, int has_actual) noexcept {
    auto* st = static_cast<SinkState*>(user);
    if (st->failure) return;
    try {
        if (has_actual)
            st->device.begin_marked_content(std::string_view(actual ? actual : "", actual ? len : 0));
        else
            st->device.begin_marked_content(std::nullopt);
    } catch (...) {
        st->failure = std::current_exception();
    }
}

void on_end(void* user) noexcept {
    auto* st = static_cast<SinkState*>(user);
    if (st->failure) return;
    try {
        st->device.end_marked_content();
    } catch (...) {
        st->failure = std::current_exception();
    }
}

int on_cancelled(void* user) noexcept {
    auto* st = static_cast<SinkState*>(user);
    if (st->failure) return 1;
    const auto& cancel = st->settings->cancel;
    return cancel && cancel->load() ? 1 : 0;
}

}  // namespace

std::expected<std::optional<PageText>, std::string> mupdf_page_text(fz_context* ctx, fz_document* doc,
                                                                    std::uint64_t page,
                                                                    const InterpreterSettings& settings) {
    int count = 0;
    zt_mu_error err{};
    if (zt_mu_count_pages(ctx, doc, &count, &err) != ZT_MU_OK) throw std::runtime_error(err.text);
    if (count < 0 || page >= static_cast<std::uint64_t>(count)) return std::optional<PageText>{};

    std::vector<int> nums, visible;
    if (settings.layers)
        for (const auto& l : *settings.layers) {
            nums.push_back(static_cast<int>(l.id.number));
            visible.push_back(l.visible ? 1 : 0);
        }
    auto read = [&](SinkState& st, float& width, float& height, int& content_errors) {
        st.ctx = ctx;
        st.settings = &settings;
        zt_text_sink sink{on_glyph, on_begin, on_end, on_cancelled, on_knows_type3_font, on_type3_font, &st};
        const int rc = zt_mu_run_text(ctx, doc, static_cast<int>(page), settings.comments_hidden ? 1 : 0, nums.data(),
                                      visible.data(), static_cast<int>(nums.size()), &sink, &width, &height,
                                      &content_errors, &err);
        if (st.failure) std::rethrow_exception(st.failure);
        return rc;
    };
    auto st = std::make_unique<SinkState>();
    float width = 0, height = 0;
    int content_errors = 0;
    int rc = read(*st, width, height, content_errors);
    if (rc == ZT_MU_OK && content_errors > 0 && mend_stray_text_array_items(ctx, doc, page)) {
        st = std::make_unique<SinkState>();
        rc = read(*st, width, height, content_errors);
    }
    if (rc == ZT_MU_ABORTED) return std::unexpected(std::string("the text extraction was cancelled"));
    if (rc != ZT_MU_OK) throw std::runtime_error(err.text);
    st->device.finish_span();
    return std::optional<PageText>(build_page_text(std::move(st->device), width, height));
}

void ParsedObjectBound::page_read(fz_context* ctx, fz_document* doc) {
    if (++pages_ < kPagesBeforeForgetting) return;
    pages_ = 0;
    zt_mu_forget_unused_objects(ctx, doc);
}

}  // namespace zantorel::render

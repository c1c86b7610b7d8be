#include "text/text_mupdf.hpp"

#include <exception>
#include <memory>
#include <stdexcept>
#include <vector>

#include "text/text_device.hpp"
#include "text/text_extract.hpp"
#include "mupdf/text_mupdf_glue.h"
#include "raster/stray_text_array_items.hpp"
#include "text/text_unicode.hpp"

namespace zantorel::render {

namespace {

struct SinkState {
    TextDevice device;
    fz_context* ctx = nullptr;
    const InterpreterSettings* settings = nullptr;
    std::exception_ptr failure;
};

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
            info.unicode = std::move(text);
        }
        if (g->advance > 0) info.advance = static_cast<double>(g->advance) * 1000.0;
        info.vertical = g->vertical != 0;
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
        zt_text_sink sink{on_glyph, on_begin, on_end, on_cancelled, &st};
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

#include "zantorel/render/raster.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <new>

#include "zantorel/base/nan_order.hpp"
#include "zantorel/fonts/builtin.hpp"

namespace zantorel::render {

using base::min_ignoring_nan;

namespace {

std::string page_text(std::uint64_t page) { return std::to_string(page + 1); }

// Runs `f` under the crash guard: a thrown exception becomes its message.
template <class F>
auto guarded(F&& f) -> std::expected<decltype(f()), std::string> {
    try {
        return f();
    } catch (...) {
        return std::unexpected(crash_message(std::current_exception()));
    }
}

}  // namespace

std::uint32_t pixel_extent(float points, float scale) {
    float product = points * scale;
    if (!std::isfinite(product)) return 1;
    double v = std::ceil(static_cast<double>(product - 0.01f));
    if (!(v >= 1.0)) return 1;
    if (v >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(v);
}

float raster_scale_limit(float width, float height, float scale) {
    float wc = std::max(width, 1.0f);
    float hc = std::max(height, 1.0f);
    if (std::isnan(width)) wc = 1.0f;
    if (std::isnan(height)) hc = 1.0f;
    float side_cap = 8192.0f / std::max(wc, hc);
    float area_cap = std::sqrt(kMaxPagePixels / (wc * hc));
    float e = min_ignoring_nan(min_ignoring_nan(scale, side_cap), area_cap);
    if (!std::isfinite(e) || !(e > 0.0f)) {
        e = min_ignoring_nan(side_cap, area_cap);
        e = std::max(e, std::numeric_limits<float>::min());
    }
    return e;
}

PixelSize page_pixel_size(float width, float height, float e) {
    return {std::min(pixel_extent(width, e), kMaxPageSide), std::min(pixel_extent(height, e), kMaxPageSide)};
}

std::optional<ParsedDocument> parse_for_rendering(PageInterpreter& interpreter, const base::SharedBytes& bytes,
                                                  const std::shared_ptr<const std::string>& password) {
    base::SharedBytes held = bytes;
    auto opened = guarded([&] { return interpreter.open(held, password ? std::string_view(*password) : ""); });
    if (!opened || !*opened) return std::nullopt;
    return std::move(**opened);
}

FontResolver substitution_resolver(FontResolver fallback) {
    return [fallback = std::move(fallback)](const FontQuery& query) -> std::optional<FontSource> {
        auto ask_fallback = [&]() -> std::optional<FontSource> {
            return fallback ? fallback(query) : std::nullopt;
        };
        if (query.standard || query.ordering) return ask_fallback();
        std::string name = query.name.value_or("");
        std::ranges::transform(name, name.begin(), [](unsigned char c) {
            return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        });
        bool bold = query.weight >= 600 || query.bold;
        auto has = [&](std::string_view w) { return name.find(w) != std::string::npos; };
        bool mincho;
        if (has("min")) mincho = true;
        else if (has("goth") || has("kakugo") || has("kozgo") || has("kaku") || has("maru")) mincho = false;
        else mincho = query.serif;

        auto faces = fonts::japanese_font_faces();
        std::optional<fonts::BuiltinFont> found;
        if (mincho) {
            for (const auto& f : faces)
                if (f.family == "BIZ UDMincho" && f.style == "Regular") {
                    found = f;
                    break;
                }
            if (!found) found = fonts::first_builtin_face();
        } else {
            std::string_view style = bold ? "Bold" : "Regular";
            for (const auto& f : faces)
                if (f.family == "BIZ UDPGothic" && f.style == style) {
                    found = f;
                    break;
                }
            if (!found && !faces.empty()) found = faces.front();
        }
        if (!found) return ask_fallback();
        return FontSource{found->face.bytes, 0};
    };
}

InterpreterSettings interpreter_settings(PageInterpreter& interpreter, const RenderConfig& config) {
    InterpreterSettings s = interpreter.default_settings();
    s.font_resolver = substitution_resolver(std::move(s.font_resolver));
    s.layers = config.layers;
    s.comments_hidden = config.comments_hidden;
    s.cancel.reset();
    s.renderer_switch = false;
    return s;
}

InterpreterSettings with_warning_record(const InterpreterSettings& settings, const SharedWarnings& list) {
    InterpreterSettings s = settings;
    s.warning_callback = [list](std::uint8_t kind) {
        if (!list) return;
        if (kind == kWarningKindFont) list->record(RenderWarning::font_problem);
        if (kind == kWarningKindImageBudget) list->record(RenderWarning::image_placeholder);
    };
    return s;
}

std::string crash_message(std::exception_ptr payload) {
    if (!payload) return "unknown panic";
    try {
        std::rethrow_exception(payload);
    } catch (const std::exception& e) {
        return e.what();
    } catch (const std::string& s) {
        return s;
    } catch (const char* s) {
        return s ? std::string(s) : std::string("unknown panic");
    } catch (...) {
        return "unknown panic";
    }
}

std::string float_text(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char buf[128];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (res.ec != std::errc()) return std::to_string(value);
    return std::string(buf, res.ptr);
}

DrawOutcome render_page_pixels(InterpretedDocument& document, DrawingContext& ctx,
                               const InterpreterSettings& settings, bool strict_scale,
                               const std::optional<ReadingParams>& reading, const RasterRequest& request,
                               const DrawHooks* hooks) {
    const std::uint64_t page = request.page;
    if (request.kind == RequestKind::Text) {
        auto text = guarded([&] { return document.extract_text(ctx, page, settings); });
        if (!text) return DrawFailure{"text extraction crashed on page " + page_text(page) + ": " + text.error(), true};
        if (!*text) return DrawFailure{text->error(), false};
        if (!**text) return DrawFailure{"page " + page_text(page) + " does not exist", false};
        return std::make_shared<const PageText>(std::move(***text));
    }

    auto drawn = guarded([&]() -> DrawOutcome {
        if (page >= document.page_count()) return DrawFailure{"page " + page_text(page) + " does not exist", false};
        auto size = document.page_size(page, hooks);
        if (!size) return DrawFailure{size.error(), false};
        if (!*size) return DrawFailure{"page " + page_text(page) + " does not exist", false};
        float w = (*size)->width, h = (*size)->height;
        if (!std::isfinite(w) || !std::isfinite(h) || w < 0.5f || h < 0.5f)
            return DrawFailure{"page " + page_text(page) + " has an empty or invalid page box (" + float_text(w) +
                                   "\u00d7" + float_text(h) + " pt)",
                               false};

        RenderSettings rs;
        rs.background = {1.0f, 1.0f, 1.0f, 1.0f};
        if (reading)
            rs.background = {reading->background[0] / 255.0f, reading->background[1] / 255.0f,
                             reading->background[2] / 255.0f, 1.0f};
        rs.reading = reading;
        if (request.tile) {
            float s = std::isnan(request.scale) ? request.scale : std::clamp(request.scale, 0.01f, 400.0f);
            rs.scale_x = rs.scale_y = s;
            auto side = [](std::uint32_t v) { return v == 0 ? 1u : std::min(v, kMaxTileSide); };
            rs.width = side(request.tile->width);
            rs.height = side(request.tile->height);
            rs.offset_x = static_cast<float>(request.tile->x);
            rs.offset_y = static_cast<float>(request.tile->y);
        } else {
            float e = raster_scale_limit(w, h, request.scale);
            if (strict_scale && (!std::isfinite(request.scale) || !(request.scale > 0.0f) || request.scale > e))
                return DrawFailure{"requested page " + page_text(page) + " raster scale " + float_text(request.scale) +
                                       " exceeds renderer limits (maximum scale " + float_text(e) + ")",
                                   false};
            auto px = page_pixel_size(w, h, e);
            rs.scale_x = rs.scale_y = e;
            rs.width = px.width;
            rs.height = px.height;
        }

        Raster raster;
        try {
            raster.pixels.resize(std::size_t{rs.width} * rs.height * 4);
        } catch (const std::bad_alloc&) {
            return DrawFailure{"page " + page_text(page) + " is too large to render", false};
        }
        raster.width = rs.width;
        raster.height = rs.height;

        InterpreterSettings s = settings;
        s.renderer_switch = request.renderer_switch;
        auto result = document.draw(ctx, page, s, rs, raster.pixels, hooks);
        if (!result) return DrawFailure{result.error(), false};
        return raster;
    });
    if (!drawn) return DrawFailure{"renderer crashed on page " + page_text(page) + ": " + drawn.error(), true};
    return std::move(*drawn);
}

RenderOutput make_output(const RasterRequest& request, Clock::time_point start, DrawOutcome outcome,
                         std::vector<RenderWarning> warnings) {
    RenderOutput out;
    if (auto* r = std::get_if<Raster>(&outcome)) {
        out.pixels = std::move(r->pixels);
        out.width = r->width;
        out.height = r->height;
    } else if (auto* t = std::get_if<std::shared_ptr<const PageText>>(&outcome)) {
        out.text = std::move(*t);
    } else {
        out.error = std::move(std::get<DrawFailure>(outcome).message);
    }
    out.warnings = std::move(warnings);
    out.request = request;
    auto elapsed = Clock::now() - start;
    out.elapsed_ms = static_cast<std::uint64_t>(
        std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
    return out;
}

RenderOutput failure_output(const RasterRequest& request, std::string message, std::uint64_t elapsed_ms) {
    RenderOutput out;
    out.error = std::move(message);
    out.request = request;
    out.elapsed_ms = elapsed_ms;
    return out;
}

}  // namespace zantorel::render

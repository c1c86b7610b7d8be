// Opening documents for rendering, the raster size rule, and guarded drawing of
// one request against one parsed document.
#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "zantorel/base/bytes.hpp"
#include "zantorel/render/interpreter.hpp"
#include "zantorel/render/types.hpp"

namespace zantorel::render {

inline constexpr std::uint32_t kMaxPageSide = 8192;
inline constexpr std::uint32_t kMaxTileSide = 4096;
inline constexpr float kMaxPagePixels = 64000000.0f;

// Pixels for one side: max(1, ceil(points * scale - 0.01)), saturating; 1 when not finite.
std::uint32_t pixel_extent(float points, float scale);

// The scale a whole page of this size is really drawn at for a requested scale.
float raster_scale_limit(float width, float height, float scale);

struct PixelSize {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
};

// Pixel size of a whole page at the effective scale.
PixelSize page_pixel_size(float width, float height, float effective_scale);

// Opens bytes for drawing; none on any failure (the code does not matter here).
std::optional<ParsedDocument> parse_for_rendering(PageInterpreter& interpreter, const base::SharedBytes& bytes,
                                                  const std::shared_ptr<const std::string>& password);

// The interpreter settings for a configuration, with the font substitution resolver.
InterpreterSettings interpreter_settings(PageInterpreter& interpreter, const RenderConfig& config);

// The font substitution resolver wrapped around a fallback resolver.
FontResolver substitution_resolver(FontResolver fallback);

// A copy of the settings whose warning callback records kind-2 warnings into `list`.
InterpreterSettings with_warning_record(const InterpreterSettings& settings, const SharedWarnings& list);

struct Raster {
    std::vector<std::uint8_t> pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

struct DrawFailure {
    std::string message;
    bool crashed = false;
};

using DrawOutcome = std::variant<Raster, std::shared_ptr<const PageText>, DrawFailure>;

inline bool crashed(const DrawOutcome& o) {
    auto* f = std::get_if<DrawFailure>(&o);
    return f && f->crashed;
}

// Draws the page or tile, or extracts the text, under the crash guard.
DrawOutcome render_page_pixels(InterpretedDocument& document, DrawingContext& ctx,
                               const InterpreterSettings& settings, bool strict_scale,
                               const std::optional<ReadingParams>& reading, const RasterRequest& request,
                               const DrawHooks* hooks = nullptr);

// The text a caught crash carried, or "unknown panic".
std::string crash_message(std::exception_ptr payload);

using Clock = std::chrono::steady_clock;

RenderOutput make_output(const RasterRequest& request, Clock::time_point start, DrawOutcome outcome,
                         std::vector<RenderWarning> warnings);

// A plain failure result.
RenderOutput failure_output(const RasterRequest& request, std::string message, std::uint64_t elapsed_ms = 0);

// Reading colours for a request: none when bit 60 of its key is set.
inline std::optional<ReadingParams> reading_for(const RasterRequest& request, const RenderConfig& config) {
    if (request.key & kKeyNoReadingColours) return std::nullopt;
    return config.reading;
}

// Shortest decimal text that reads back as the same 32-bit float ("0", "612.5").
std::string float_text(float value);

}  // namespace zantorel::render

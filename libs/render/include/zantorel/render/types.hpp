// Records shared by the page drawing code, the render queue and the pool.
#pragma once

#include <bit>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "zantorel/cos/object.hpp"
#include "zantorel/render/page_text.hpp"
#include "zantorel/render/reading.hpp"

namespace zantorel::render {

// Bit 60 of a request key: draw without reading colours (thumbnails and the like).
inline constexpr std::uint64_t kKeyNoReadingColours = std::uint64_t{1} << 60;

struct Tile {
    std::uint32_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Tile&) const = default;
};

// What a request asks for: the page (or a tile of it) drawn, or its text.
enum class RequestKind : std::uint8_t { Draw = 0, Text = 1 };

// A request to draw a page or a tile of it, or to extract its text.
struct RasterRequest {
    std::uint64_t page = 0;
    std::uint64_t key = 0;
    std::optional<Tile> tile;
    float scale = 1.0f;
    RequestKind kind = RequestKind::Draw;
    bool renderer_switch = false;

    // Scales compare by their bits: 0.0 and -0.0 differ, a NaN equals itself.
    bool operator==(const RasterRequest& o) const {
        return page == o.page && key == o.key && kind == o.kind && renderer_switch == o.renderer_switch &&
               std::bit_cast<std::uint32_t>(scale) == std::bit_cast<std::uint32_t>(o.scale) && tile == o.tile;
    }
};

struct RasterRequestHash {
    std::size_t operator()(const RasterRequest& r) const noexcept;
};

// The error of opening a document for rendering.
struct RenderError {
    enum class Kind : std::uint8_t { Unreadable, PasswordRequired, WrongPassword, Other };
    Kind kind = Kind::Other;
    std::string text;  // for Unreadable and Other

    // "the file is not a readable PDF: {text}", "the document is protected by a
    // password", "the password is incorrect", or the text alone.
    std::string message() const;
    bool operator==(const RenderError&) const = default;
};

using cos::ObjectId;

struct LayerVisibility {
    ObjectId id;
    bool visible = true;
    bool operator==(const LayerVisibility&) const = default;
};

using LayerList = std::shared_ptr<const std::vector<LayerVisibility>>;

// The drawing options the interface toggles while a document is open. Changing
// them redraws pages; the document is not parsed again.
struct DrawingOptions {
    LayerList layers;
    std::optional<ReadingParams> reading;
    bool comments_hidden = false;
};

// The drawing settings of one open document.
struct RenderConfig {
    std::shared_ptr<const std::string> password;
    LayerList layers;
    std::optional<ReadingParams> reading;
    bool comments_hidden = false;
    bool strict_scale = false;

    DrawingOptions drawing_options() const { return DrawingOptions{layers, reading, comments_hidden}; }
    void set_drawing_options(DrawingOptions options) {
        layers = std::move(options.layers);
        reading = std::move(options.reading);
        comments_hidden = options.comments_hidden;
    }
};

// The entries of a drawing's warning list: the page used fonts the interpreter had to
// replace or could not load; an image cost more to decode than a drawing may spend on
// one and is drawn as a placeholder.
enum class RenderWarning : std::uint8_t { font_problem, image_placeholder };

// A drawing's warning list: at most one entry of each kind, guarded by a lock because
// the interpreter may report from other threads.
class WarningList {
public:
    void record(RenderWarning w);
    std::vector<RenderWarning> take();

private:
    std::mutex mutex_;
    std::vector<RenderWarning> entries_;
};

using SharedWarnings = std::shared_ptr<WarningList>;

// The result of one request.
struct RenderOutput {
    std::vector<std::uint8_t> pixels;  // RGBA, width * height * 4 bytes
    std::vector<RenderWarning> warnings;
    std::optional<std::string> error;
    RasterRequest request;
    std::shared_ptr<const PageText> text;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint64_t elapsed_ms = 0;
};

}  // namespace zantorel::render

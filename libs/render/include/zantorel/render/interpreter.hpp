// The page interpreter: what the drawing code asks of the library that parses
// and draws PDF pages. The program's own implementation sits on MuPDF
// (mupdf_interpreter); tests put fakes behind the same interface.
//
// Failures: ordinary ones (a cancelled drawing, a file that does not open) come
// back as values. A call may also crash, with an exception or a fault inside the
// library behind it; the MuPDF adapter turns the library's faults into
// exceptions, and the drawing code runs every call under a guard that turns a
// crash into a failure value.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zantorel/base/bytes.hpp"
#include "zantorel/render/types.hpp"

namespace zantorel::render {

// Why an interpreter could not open a document. The numbers are those of the
// MuPDF glue.
enum class OpenFailure : std::uint8_t {
    MissingIdEntry = 0,
    NeedsPassword = 1,
    InvalidEncryption = 2,
    UnsupportedAlgorithm = 3,
    Unreadable = 255,
};

// The failure of a glue code; codes it does not know read as Unreadable.
OpenFailure open_failure(int code) noexcept;

// Warning kinds that are recorded in a drawing's warning list.
inline constexpr std::uint8_t kWarningKindFont = 2;
inline constexpr std::uint8_t kWarningKindImageBudget = 3;

// The interpreter's query for a font that the document does not provide.
struct FontQuery {
    std::optional<std::string> name;
    std::uint32_t weight = 400;  // 400 normal, 700 bold
    bool serif = false;
    bool bold = false;
    bool standard = false;                // one of the standard 14 fonts
    std::optional<std::string> ordering;  // the further descriptor: a non-Japanese CJK collection
};

struct FontSource {
    base::SharedBytes data;
    std::uint32_t index = 0;
};

using FontResolver = std::function<std::optional<FontSource>(const FontQuery&)>;
using WarningCallback = std::function<void(std::uint8_t kind)>;
using CancelFlag = std::shared_ptr<std::atomic<bool>>;

// The members of the interpreter's settings that the program sets.
struct InterpreterSettings {
    FontResolver font_resolver;
    LayerList layers;
    bool comments_hidden = false;
    WarningCallback warning_callback;
    CancelFlag cancel;
    bool renderer_switch = false;
};

// Where and how one drawing lands in the caller's buffer.
struct RenderSettings {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    float scale_x = 1.0f;
    float scale_y = 1.0f;
    std::array<float, 4> background{1.0f, 1.0f, 1.0f, 1.0f};
    std::optional<ReadingParams> reading;
    float offset_x = 0.0f;
    float offset_y = 0.0f;
};

struct PageSize {
    float width = 0.0f;
    float height = 0.0f;
};

// Hooks a drawing calls while it waits for a shared document. Waiting does not
// count as drawing time; `abandon` lets the waiter give up.
struct DrawHooks {
    std::function<void()> wait_begin;
    std::function<void()> wait_end;
    std::function<bool()> abandon;
};

// A drawing context: the per-thread caches a drawing uses.
class DrawingContext {
public:
    virtual ~DrawingContext() = default;
};

// One parse of a document. Several threads may draw from one parse at once,
// each with its own drawing context.
class InterpretedDocument {
public:
    virtual ~InterpretedDocument() = default;
    virtual std::uint64_t page_count() = 0;
    // Size in points after the page's rotation; none when the page does not
    // exist. An error value when the wait for the document was given up.
    virtual std::expected<std::optional<PageSize>, std::string> page_size(std::uint64_t page,
                                                                          const DrawHooks* hooks) = 0;
    virtual std::unique_ptr<DrawingContext> new_drawing_context() = 0;
    // Fills `pixels` (exactly width * height * 4 bytes). An error value is an
    // ordinary failure (cancelled, given up); a crash throws.
    virtual std::expected<void, std::string> draw(DrawingContext& ctx, std::uint64_t page,
                                                  const InterpreterSettings& settings,
                                                  const RenderSettings& render, std::span<std::uint8_t> pixels,
                                                  const DrawHooks* hooks) = 0;
    // The page's text; none when the page does not exist. Error values and
    // crashes as for `draw`.
    virtual std::expected<std::optional<PageText>, std::string> extract_text(DrawingContext& ctx,
                                                                             std::uint64_t page,
                                                                             const InterpreterSettings& settings) = 0;
};

using ParsedDocument = std::shared_ptr<InterpretedDocument>;

class PageInterpreter {
public:
    virtual ~PageInterpreter() = default;
    // Opens bytes with a password (empty for none).
    virtual std::expected<ParsedDocument, OpenFailure> open(const base::SharedBytes& bytes, std::string_view password) = 0;
    // The interpreter's default settings, with its own font resolver.
    virtual InterpreterSettings default_settings() = 0;
};

// The MuPDF-backed interpreter (one per process).
std::shared_ptr<PageInterpreter> mupdf_interpreter();

}  // namespace zantorel::render

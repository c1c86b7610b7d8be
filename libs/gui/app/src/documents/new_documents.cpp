// New documents made here at once: the blank one, a converted image or text file, and
// what the clipboard offers for a new PDF.
#include "zantorel/gui/app/documents/new_documents.hpp"

#include <SDL.h>

#include <cstdlib>
#include <limits>

#include "zantorel/base/log.hpp"
#include "zantorel/engine/input_kind.hpp"
#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/documents/opening.hpp"
#include "zantorel/gui/clipboard/image_paste.hpp"
#include "zantorel/gui/control/screenshots.hpp"

namespace zantorel::gui::app {

namespace {

// Unicode white space at either end; the rest of the text decides.
bool only_white_space(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == ' ' || (c >= 0x09 && c <= 0x0D)) {
            ++i;
            continue;
        }
        // The white space characters beyond ASCII: U+0085, U+00A0, U+1680, U+2000..U+200A,
        // U+2028, U+2029, U+202F, U+205F and U+3000.
        const std::string_view rest = text.substr(i);
        static constexpr std::string_view wide[] = {
            "\u0085", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005",
            "\u2006", "\u2007", "\u2008", "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000",
        };
        bool matched = false;
        for (std::string_view w : wide)
            if (rest.starts_with(w)) {
                i += w.size();
                matched = true;
                break;
            }
        if (!matched) return false;
    }
    return true;
}

}  // namespace

std::expected<base::SharedBytes, std::string> blank_document_bytes(const engine::Engine& engine) {
    auto bytes = engine.new_blank_document(612, 792, 1);
    if (!bytes) return std::unexpected(bytes.error().message());
    return std::move(*bytes);
}

// Opens new document bytes as a tab under the given name; the failure's text otherwise.
std::expected<void, std::string> open_new_document(App& app, const std::string& name, base::SharedBytes bytes) {
    auto prepared = engine::prepare_open(app.engine.open_context(), engine::OpenRequest::memory(name, std::move(bytes)));
    if (!prepared) return std::unexpected(prepared.error().message());
    if (auto added = add_document_tab(app, std::move(*prepared)); !added) return std::unexpected(added.error());
    return {};
}

void create_blank_document(App& app) {
    const auto fail = [&app](std::string error) { app.show_toast_fmt("Couldn't create a PDF: {e}", {{"e", std::move(error)}}); };
    auto bytes = blank_document_bytes(app.engine);
    if (!bytes) return fail(bytes.error());
    if (auto opened = open_new_document(app, "Untitled.pdf", std::move(*bytes)); !opened) fail(opened.error());
}

std::string converted_document_name(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return std::string(dot == std::string_view::npos ? name : name.substr(0, dot)) + ".pdf";
}

bool converts_on_open(const std::string& name, const base::SharedBytes& bytes) {
    const std::optional<engine::InputKind> kind = engine::detect_input_kind(name, bytes.view());
    return kind && *kind != engine::InputKind::Pdf;
}

std::optional<std::expected<void, std::string>> open_immediately(App& app, const std::string& name,
                                                                 const base::SharedBytes& bytes) {
    if (!converts_on_open(name, bytes)) return std::nullopt;
    auto converted = engine::convert_file_to_pdf(name, bytes);
    if (!converted) return std::unexpected(converted.error().message());
    return open_new_document(app, converted_document_name(name), std::move(converted->bytes));
}

// --- the clipboard ------------------------------------------------------------------------------------

ClipboardReader system_clipboard() {
    ClipboardReader reader;
    // SDL reads text only; pictures come from the desktop's clipboard tool. Without a
    // display for one the image reader stays empty: images are unreadable, which is not
    // the same as absent.
    if (clipboard::paste_tool_for(std::getenv("WAYLAND_DISPLAY"), std::getenv("DISPLAY"))) {
        reader.image = []() -> std::optional<ClipboardImage> {
            auto pasted = clipboard::paste_image();
            if (!pasted) {
                base::log_warn("zantorel_gui::clipboard", "reading the clipboard's picture: " + pasted.error());
                return std::nullopt;
            }
            if (!*pasted) return std::nullopt;
            return ClipboardImage{(*pasted)->width, (*pasted)->height, std::move((*pasted)->rgba)};
        };
    }
    reader.text = []() -> std::optional<std::string> {
        if (!SDL_HasClipboardText()) return std::nullopt;
        char* text = SDL_GetClipboardText();
        if (!text) return std::nullopt;
        std::string copy(text);
        SDL_free(text);
        return copy;
    };
    return reader;
}

ClipboardContent read_clipboard_for_pdf(const ClipboardReader& clipboard) {
    ClipboardContent found;
    found.images_unreadable = !clipboard.image;
    if (clipboard.image) {
        if (auto image = clipboard.image()) {
            found.content = std::move(*image);
            return found;
        }
    }
    if (clipboard.text) {
        if (auto text = clipboard.text(); text && !only_white_space(*text)) found.content = std::move(*text);
    }
    return found;
}

std::expected<std::vector<std::uint8_t>, std::string> encode_clipboard_png(std::uint32_t width, std::uint32_t height,
                                                                           const std::vector<std::uint8_t>& pixels) {
    constexpr std::string_view malformed = "the clipboard image is empty or malformed";
    std::uint64_t expected = 0;
    const bool fits = width != 0 && height != 0 &&
                      !__builtin_mul_overflow(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height), &expected) &&
                      !__builtin_mul_overflow(expected, std::uint64_t{4}, &expected);
    if (!fits || expected != pixels.size()) return std::unexpected(std::string(malformed));
    // The encoder takes its sides as int.
    if (width > static_cast<std::uint32_t>(std::numeric_limits<int>::max()) ||
        height > static_cast<std::uint32_t>(std::numeric_limits<int>::max()))
        return std::unexpected(std::string("the clipboard image is too large"));
    return control::encode_png_rgba(static_cast<int>(width), static_cast<int>(height), pixels);
}

}  // namespace zantorel::gui::app

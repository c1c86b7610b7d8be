// The "Recognize Text" dialog: which pages, the language, the output kind, the
// resolution pages are drawn at, and whether pages that already have text are read too.
// It edits the App's settings in place and reports its two buttons; the host starts the
// run. Whether the models are installed is looked at when the dialog opens, not here.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "zantorel/gui/ocr/state.hpp"

namespace zantorel::gui {
class Context;
}

namespace zantorel::gui::ocr {

struct OcrDialogAnswer {
    bool recognize = false;
    bool cancel = false;
};

// Drawn every frame while the dialog is open; the range is kept within the document's
// pages (a document without pages counts as one page).
OcrDialogAnswer recognize_text_dialog(Context& ctx, OcrSettings& settings, std::uint64_t page_count,
                                      bool models_installed);

// The resolutions "Downsample to" offers, and how one is shown ("300 dpi").
std::span<const std::uint32_t> ocr_dpi_choices();
std::string dpi_text(std::uint32_t dpi);

}  // namespace zantorel::gui::ocr

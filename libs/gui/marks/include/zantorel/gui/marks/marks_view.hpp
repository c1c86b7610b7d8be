// The page marks dialog as drawn in the tool dialog window, and its preview row.
#pragma once

#include <array>
#include <cstdint>

#include "zantorel/gui/marks/marks.hpp"

namespace zantorel::gui {
class Context;
struct ThemePalette;
}

namespace zantorel::gui::marks {

// What the user asked for in the frame.
struct MarksAnswer {
    bool apply = false;   // OK was pressed
    bool close = false;   // OK or Cancel, or there is no document to mark
    bool browse = false;  // "Browse…": the App starts the file dialog
};

// The dialog of the kind for one frame over the state; without a document it draws
// nothing and asks to be closed.
MarksAnswer marks_dialog_ui(Context& ctx, MarksDialog& dialog, MarkKind kind, const MarksDocument* document,
                            settings::Unit units);

// The 210 × 210 mock-up of the page with the mark, and the caption column beside it.
void draw_marks_preview(Context& ctx, const ThemePalette& palette, double page_width, double page_height,
                        const MarksPreviewSnapshot& snapshot);
void marks_preview_caption(Context& ctx, std::uint64_t current_page, std::uint64_t page_count,
                           const ThemePalette& palette, const PageRangeChoice& range, bool update);

}  // namespace zantorel::gui::marks

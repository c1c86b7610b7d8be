// "Set Alternate Text": the tagged figures of a document, the text and the decorative
// tick the user gives each, the figure shown, and the one batch of edits that saving
// makes of them. The preview of the shown figure is made by the window off the frame.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zantorel/a11y/structure.hpp"
#include "zantorel/engine/document.hpp"
#include "zantorel/engine/edit.hpp"
#include "zantorel/geom/matrix.hpp"

namespace zantorel::gui::a11y {

using zantorel::a11y::FigureInfo;

struct AltTextDialogState {
    std::optional<engine::DocId> document;
    std::uint64_t revision = 0;
    std::vector<FigureInfo> figures;
    std::vector<std::string> texts;
    std::vector<bool> decorative;  // "Decorative figure" ticked, one per figure
    std::size_t index = 0;
};

// The preview picture the window made for the dialog: its texture and pixel size.
struct AltTextPreview {
    std::uint64_t texture = 0;
    float width = 0, height = 0;
};

// The record for a document's figures: each figure's own text (or none), nothing ticked,
// the first figure shown.
AltTextDialogState alt_text_state(engine::DocId doc, std::uint64_t revision, std::vector<FigureInfo> figures);

// The edits of "Save & Close", in figure order: decorative for a ticked figure, else a
// new text when it differs from the stored one once both are trimmed; one batch "Set
// alternate text", or none when nothing changed.
std::optional<engine::Edit> alt_text_edits(const AltTextDialogState& state);

// The page tile that frames a figure's rectangle in the preview area (380 x 220 points
// at `pixels_per_point`): its scale and tile in pixels of the page drawn at that scale.
// `view_rect` is the rectangle in the page's displayed points (origin top left).
struct PreviewTile {
    double scale = 1;
    std::uint32_t left = 0, top = 0, width = 1, height = 1;
    friend bool operator==(const PreviewTile&, const PreviewTile&) = default;
};
PreviewTile preview_tile(const geom::Rect& view_rect, double pixels_per_point);

}  // namespace zantorel::gui::a11y

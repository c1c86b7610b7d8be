// The Tools panel's format bar while a paragraph is edited: the document-font choice
// (the page's fonts, "Load font…" and the installed fonts), the style controls of added
// text over the session's style, then the rows only existing text has (underline with
// line spacing, character spacing, horizontal scale).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "zantorel/gui/widgets/dialog_controls.hpp"

#include "zantorel/gui/edits/typed_input.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/theme/palette.hpp"

namespace zantorel::gui::edit_text {

// The closed line-spacing list: "1.15×", or "Line spacing" (translated) for 0.
std::string line_spacing_text(double spacing);
// The field values as the rows store them.
double clamped_character_spacing(double points);
double clamped_horizontal_scale(double percent);

// Draws the three rows; true when one of the four values changed.
bool spacing_rows(Context& ui, edits::ParagraphEdit& session);
// The fonts the bar offers: the page's, and the installed ones once they are found.
struct DocumentFontChoices {
    std::vector<PageFontEntry> page_fonts;
    std::optional<std::vector<InstalledFont>> installed;
};
// What the bar asks for in one frame.
struct FormatBarAnswer {
    bool changed = false;    // a control changed the session: apply it at once
    bool load_font = false;  // "Load font…": the font file dialog for the paragraph's page
    std::optional<std::filesystem::path> installed_font;  // an installed font to load so
};
FormatBarAnswer paragraph_format_bar(Context& ui, const ThemePalette& palette, edits::ParagraphEdit& session,
                                     const DocumentFontChoices& fonts);

}  // namespace zantorel::gui::edit_text

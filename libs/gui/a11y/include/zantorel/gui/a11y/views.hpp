// The checker's windows: the options dialog, the Accessibility page of the right panel
// with its findings, and the alternate-text dialog. They change only the checker's
// settings and view state (and the dialog's own record); everything else goes back to
// the window as an answer or a `PanelAction`.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "zantorel/gui/a11y/alt_text.hpp"
#include "zantorel/gui/a11y/checker.hpp"
#include "zantorel/gui/theme/palette.hpp"

namespace zantorel::gui {
class Context;
}

namespace zantorel::gui::a11y {

struct OptionsAnswer {
    bool start = false;
    bool cancel = false;
};
// "Accessibility Checker Options", drawn every frame while open; the page range is kept
// within the active document's pages first (one page without a document).
OptionsAnswer accessibility_options_ui(Context& ctx, CheckerState& state, std::uint64_t page_count);

// The Accessibility page for the active document.
std::optional<PanelAction> accessibility_results_ui(Context& ctx, const ThemePalette& palette, CheckerState& state,
                                                    engine::DocId active);

// The findings of one rule, one clickable line each; the click's action is put in `action`.
void accessibility_findings_list(Context& ctx, std::span<const Finding> findings, const ThemePalette& palette,
                                 std::optional<PanelAction>& action);

struct AltTextAnswer {
    bool save = false;
    bool cancel = false;
};
// "Set Alternate Text" over the dialog's record; `preview` is the shown figure's picture
// when the window has one.
AltTextAnswer alt_text_dialog_ui(Context& ctx, AltTextDialogState& state, std::optional<AltTextPreview> preview);

}  // namespace zantorel::gui::a11y

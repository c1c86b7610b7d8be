// hosts/: the App's side of the accessibility windows: running the checker on the
// active document (off the frame), its summary and saved report, the options and
// alternate-text dialogs, the Accessibility and Tags pages of the right panel and what
// they ask for, and revealing a region of a page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "zantorel/geom/matrix.hpp"
#include "zantorel/gui/a11y/checker.hpp"
#include "zantorel/gui/a11y/views.hpp"
#include "zantorel/gui/dialogs/tool_dialog.hpp"
#include "zantorel/gui/theme/palette.hpp"

namespace zantorel::gui {
class Context;
}

namespace zantorel::gui::app {

class App;

// The command "Check for accessibility…": the options dialog while it is to be shown
// at the start, else a check at once.
void check_for_accessibility(App& app);
// Checks the active document with the checker's settings; the report lands in a later
// frame (`take_accessibility_check`). Nothing without an active open document.
void run_accessibility_check(App& app);
// "Start Checking": the active document's skipped rules are lifted, then the check runs.
void start_checking(App& app);
// The frame's step: the finished check's report taken, its summary shown, the right
// panel turned to it, and the report saved when that was asked.
void take_accessibility_check(App& app);
// Saves the active document's report into a folder the user picks; with no report of
// this document yet, a check runs first and the report is saved once it is in.
void save_accessibility_report(App& app);
// Shows a page of a tab and marks the region on it for a moment.
void reveal_region(App& app, std::size_t tab, std::uint64_t page, std::optional<geom::Rect> rect);
// Carries out what the Accessibility page asked for.
void handle_panel_action(App& app, std::size_t tab, const a11y::PanelAction& action);

// The Accessibility page and the Tags page of the right panel for the active tab; their
// wishes are carried out right after they are drawn.
void draw_accessibility_page(App& app, Context& ctx, const ThemePalette& palette);
void draw_tags_page(App& app, Context& ctx, const ThemePalette& palette);
// A finding's structure element selected on the Tags page of the tab's document, and its
// region revealed; refused with a notice while the selected tag has unsaved changes.
void select_tag_from_checker(App& app, std::size_t tab, const a11y::SelectTag& wish);

// The options and alternate-text dialogs, drawn in the tool dialog's card.
bool draws_accessibility_dialog(settings::Dialog kind);
void draw_accessibility_dialog_card(App& app, Context& ctx, const DialogRef& open);
// "Add alternate text…": the tagged figures of the active document listed, the dialog shown.
void open_alt_text_dialog(App& app);
// "Save & Close": the dialog's changes applied as one step.
void save_alt_texts(App& app);
// The picture of the figure the dialog shows, when one has been made for it.
std::optional<a11y::AltTextPreview> alt_text_preview(const App& app);

}  // namespace zantorel::gui::app

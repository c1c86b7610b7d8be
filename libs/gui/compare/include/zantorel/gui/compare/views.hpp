// The compare views: the "Compare Files" dialog's body, the Compare page of the right
// panel, and its legend and change rows. They read state and answer what the user
// chose; the window carries it out after drawing.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "zantorel/gui/compare/results.hpp"
#include "zantorel/gui/dialogs/output_pieces.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/theme/palette.hpp"

namespace zantorel::gui::compare {

struct CompareDialogInput {
    bool tab_active = false;
    std::vector<Candidate> candidates;  // the other open documents, in tab order
    std::string new_name;               // the active tab's document (empty when not open)
};
struct CompareDialogAnswer {
    bool compare = false;
    bool cancel = false;
};
// The dialog's body; it brings `chosen` in line with the candidates first. Without an
// active tab it answers Cancel at once.
CompareDialogAnswer compare_files_dialog(Context& ctx, const ThemePalette& palette, std::optional<DocId>& chosen,
                                         const CompareDialogInput& input);

// The legend: Replaced, Inserted and Deleted with their counts, then the visual areas.
void compare_change_legend(Context& ctx, const Comparison& comparison, std::size_t visual);

// One change row: the kind's bar, then its caption over the change text as a
// selectable button; true when the text was clicked.
bool compare_change_row_layout(Context& ctx, const ThemePalette& palette, const Change& change, bool selected);

// The list shows at most this many changes.
inline constexpr std::size_t kListedChanges = 2000;

// The Compare page for the tab of `tab_doc`: a hint without a result of that document,
// else the summary, the three actions and the list of changes.
dialogs::CompareAction compare_results_panel(Context& ctx, const ThemePalette& palette,
                                             const std::optional<CompareResult>& result, DocId tab_doc);

}  // namespace zantorel::gui::compare

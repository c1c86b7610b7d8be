// The Combine Files view: one frame of it drawn from the state and what the App worked
// out for the frame, answering what the user asked for. The rows change only through
// the answer's action, applied by the App after the drawing; the view keeps its layout
// records (table widths, grid items, zoom anchor, preview position) in the state.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zantorel/gui/combine/actions.hpp"
#include "zantorel/gui/combine/state.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/settings/records.hpp"
#include "zantorel/gui/settings/words.hpp"

namespace zantorel::gui::combine {

// A document open in a tab, as the open-documents menu offers it.
struct OpenDocumentEntry {
    std::size_t tab = 0;
    std::string name;
};

// What the App worked out for this frame.
struct CombineViewInput {
    bool files_hovering = false;  // files dragged from outside hover the window
    bool palette_open = false;    // the command palette is up
    settings::CombineView view = settings::CombineView::Grid;
    float zoom = 1;
    std::vector<PageRangeResult> pages;  // per row
    std::shared_ptr<const std::vector<bool>> duplicates;
    std::vector<std::vector<std::string>> collisions;  // per row
    std::optional<std::string> blocker;
    std::vector<OpenDocumentEntry> open_documents;
    bool can_undo = false;
    bool can_redo = false;
    std::uint32_t max_texture_side = 0;
    // A combine runs: the list is shown as it stands, greyed, and takes no change until
    // the run ends; the Combine button says so.
    bool running = false;
};

enum class SkipAnswer : std::uint8_t { CombineTheRest, Cancel };

// What the user asked for in this frame.
struct CombineViewOutput {
    std::optional<CombineAction> action;
    bool combine_pressed = false;
    bool begin_edit = false;   // a Pages field took the keyboard focus
    bool commit_edit = false;  // a Pages field's text changed
    std::optional<std::string> command;  // "edit.undo", "edit.redo"
    bool add_files = false;
    std::optional<bool> add_folder;  // with subfolders or not
    std::vector<std::size_t> add_documents;  // tab indices
    std::optional<settings::CombineView> view;
    std::optional<float> zoom;  // the grid's new size factor
    bool unlock_closed = false;  // the prompt was dismissed (a submitted one sets its flag)
    std::optional<SkipAnswer> skip;
};

// One frame of the view in the current toolkit window.
CombineViewOutput combine_view_ui(Context& ctx, CombineState& state, settings::CombineColumns& columns,
                                  const CombineViewInput& input);

}  // namespace zantorel::gui::combine

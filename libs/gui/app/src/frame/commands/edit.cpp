// The rows of the Edit group: undo and redo, find, and content editing: headers,
// footers, watermarks, backgrounds and Bates numbers, the text, image and link tools,
// snapshots and column selection.
#include "rows.hpp"
#include "zantorel/gui/app/documents/combining.hpp"
#include "zantorel/gui/app/edits/edit_runner.hpp"
#include "zantorel/gui/app/edits/history.hpp"
#include "zantorel/gui/app/hosts/comment_panels.hpp"
#include "zantorel/gui/app/hosts/image_items.hpp"
#include "zantorel/gui/app/hosts/tool_dialog_host.hpp"
#include "zantorel/gui/app/hosts/workspace.hpp"

namespace zantorel::gui::app {

namespace {

using settings::Dialog;
using R = const CommandRun&;
namespace edits = engine::edits;

void open_find(App& app, bool advanced) {
    canvas::DocumentTab* tab = active_tab(app);
    if (!tab) return;
    if (!tab->find) tab->find = canvas::FindState{};
    tab->find->focus = true;
    if (!advanced) return;
    tab->find->in_search_panel = true;
    set_side_panel(app, RightPanel::Search);
}

void open_marks(App& app, R run) { open_marks_dialog(app, run.command.id); }

// Undo and redo act on the Combine Files list while its view shows.
void history_step(App& app, bool undo) {
    if (combine_view_showing(app))
        return step_combine_history(app, undo ? combine::HistoryStep::Undo : combine::HistoryStep::Redo);
    undo_or_redo(app, undo);
}

void remove_mark(App& app, engine::DecorationKind kind) { start_edit(app, edits::RemovePageDecoration{kind}); }

}  // namespace

void add_edit_rows(CommandRows& rows) {
    rows.insert(rows.end(), {
        {"edit.undo", [](App& a, R) { history_step(a, true); }},
        {"edit.redo", [](App& a, R) { history_step(a, false); }},
        {"edit.find", [](App& a, R) { open_find(a, false); }},
        {"edit.advanced_search", [](App& a, R) { open_find(a, true); }},
        {"edit.header_footer", open_marks},
        {"edit.watermark", open_marks},
        {"edit.background", open_marks},
        {"edit.header_footer.update", open_marks},
        {"edit.watermark.update", open_marks},
        {"edit.background.update", open_marks},
        {"edit.header_footer.remove", [](App& a, R) { remove_mark(a, engine::DecorationKind::HeaderFooter); }},
        {"edit.watermark.remove", [](App& a, R) { remove_mark(a, engine::DecorationKind::Watermark); }},
        {"edit.background.remove", [](App& a, R) { remove_mark(a, engine::DecorationKind::Background); }},
        {"edit.bates", open_marks},
        {"edit.text",
         [](App& a, R) {
             choose_tool(a, CanvasTool::Kind::AddText);
             a.open_tool_page("edit");
         }},
        {"edit.edit_text",
         [](App& a, R) {
             choose_tool(a, CanvasTool::Kind::EditText);
             a.open_tool_page("edit");
             a.show_toast("Click text or an image to edit it");
         }},
        {"edit.image", [](App& a, R) { choose_image_to_add(a); }},
        {"edit.link",
         [](App& a, R) {
             choose_tool_with_hint(a, CanvasTool::Kind::Link,
                                   "Drag a rectangle to create a link; double-click a link to edit it");
         }},
        {"edit.links_from_urls", [](App& a, R) { create_links_from_web_addresses(a); }},
        {"edit.remove_links", [](App& a, R) { remove_all_links(a); }},
        {"edit.snapshot",
         [](App& a, R) { choose_tool_with_hint(a, CanvasTool::Kind::Snapshot, "Drag a rectangle around the area to copy"); }},
        {"edit.column_select", [](App& a, R) { choose_tool(a, CanvasTool::Kind::ColumnSelect); }},
    });
}

}  // namespace zantorel::gui::app

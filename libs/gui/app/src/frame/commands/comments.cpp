// The rows of the comments: the comments list, flattening, import and export, the
// summary, stamps, hiding them all, and one row per comment tool of the catalogue.
#include "rows.hpp"
#include "zantorel/gui/app/documents/data_exchange.hpp"
#include "zantorel/gui/app/edits/edit_runner.hpp"
#include "zantorel/gui/app/hosts/canvas_tools.hpp"
#include "zantorel/gui/app/hosts/workspace.hpp"

namespace zantorel::gui::app {

namespace {

using settings::Dialog;
using R = const CommandRun&;
namespace edits = engine::edits;

void toggle_comments_hidden(App& app) {
    canvas::DocumentTab* tab = active_tab(app);
    const engine::OpenDocument* doc = active_document(app);
    if (!tab || !doc) return;
    if (app.engine.set_comments_hidden(tab->doc_id, !doc->comments_hidden())) tab->reset_page_caches();
}

// A comment tool: chosen, remembered for its group, and the comments panel shown unless
// the user closed it.
void comment_tool(App& app, const CommandRun& run) {
    const std::optional<CommentTool> kind = comment_tool_from_command(run.command.id);
    if (!kind) return;
    app.options.last_comment_tools[comment_tool_group(*kind)] = *kind;
    CanvasTool tool;
    tool.kind = CanvasTool::Kind::Comment;
    tool.comment = *kind;
    app.canvas_tool = tool;
    const DockSettings& dock = app.dock.settings;
    if (!dock.docking_right && !dock.comments_panel_closed) set_side_panel(app, RightPanel::Comments);
}

}  // namespace

void add_comments_rows(CommandRows& rows) {
    rows.insert(rows.end(), {
        {"comment.list", [](App& a, R) { set_side_panel(a, RightPanel::Comments); }},
        {"comment.flatten", [](App& a, R) { start_edit(a, edits::Flatten{true, false}); }},
        {"comment.import", [](App& a, R) { import_data(a); }},
        {"comment.export", [](App& a, R) { export_form_data(a, true, false); }},
        {"comment.summarize", [](App& a, R r) { open_dialog(a, r, Dialog::SummarizeComments); }},
        {"comment.stamp", [](App& a, R) { choose_tool_page(a, "stamp"); }},
        {"comment.hide_all", [](App& a, R) { toggle_comments_hidden(a); }},
    });
    add_family_rows(rows, [](std::string_view id) { return bool(comment_tool_from_command(id)); }, comment_tool);
}

}  // namespace zantorel::gui::app

// frame/: the frame's steps before the drawing, its keys, the drawing of the window and the
// step right after it that applies what the views asked for: the steps of the App's
// `app_logic` and `app_ui`, each over the App.
#pragma once

#include <string>
#include <vector>

#include "zantorel/engine/command_catalog.hpp"
#include "zantorel/gui/app/app.hpp"

namespace zantorel::gui::app {

// The window title for the App's state.
std::string window_title_for(const App& app);
// The commands with a shortcut, most modifiers first, otherwise in table order.
const std::vector<const engine::Command*>& shortcut_order();

// --- the steps before the drawing, in the order `app_logic` runs them ------------------
void begin_frame_logic(App& app, Context& ctx);
void select_language(const App& app);
void apply_appearance(App& app, Context& ctx);
void take_open_answers(App& app, Context& ctx);
void apply_open_answer(App& app, const PendingOpen& entry, OpenAnswer answer);
void handle_pending_insertion(App& app, Context& ctx);
void take_dropped_files(App& app, Context& ctx);
void drop_files_on_grid(App& app, Context& ctx, std::vector<DroppedEntry> files);
void take_launched_documents(App& app);
void serve_control_channel(App& app, Context& ctx);
void handle_close_request(App& app, Context& ctx);
void take_reload_request(App& app);
void watch_files(App& app, Context& ctx);
void take_update_results(App& app);
void take_export_progress(App& app, Context& ctx);

// --- the keys ----------------------------------------------------------------------------
void handle_keyboard(App& app, Context& ctx);
void run_shortcuts(App& app, Context& ctx);
void active_tab_keys(App& app, Context& ctx);
void run_settled_commands(App& app, Context& ctx, std::vector<DeferredCommand> taken);
// Text is being typed into tab `index`: shortcuts that came meanwhile wait until the
// typing settles (`deferred_commands`).
bool editing_session_open(const App& app, std::size_t index);

// --- the drawing, layer over layer --------------------------------------------------------
void send_title(App& app, Context& ctx);
void draw_full_layout(App& app, Context& ctx);
void draw_reduced_layout(App& app, Context& ctx);
void draw_central_view(App& app, Context& ctx);
void draw_home_view(App& app, Context& ctx);
// The workspace dock, drawn by the central area outside Read mode.
void show_workspace_dock(App& app, Context& ctx);
void draw_top_layers(App& app, Context& ctx);
void draw_read_right_panel(App& app, Context& ctx, Rect& area, const chrome::ChromeView& view);
void draw_toast(App& app, Context& ctx);
void draw_job_notice(App& app, Context& ctx);
void draw_recognition_notice(App& app, Context& ctx);

// The step right after the drawing: what the user asked for in the frame, in order.
void apply_frame_actions(App& app, Context& ctx, std::size_t bar_actions);
bool view_change_waiting(const App& app);

}  // namespace zantorel::gui::app

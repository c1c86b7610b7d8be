// The keyboard once per frame, before anything is drawn: the save prompt's answer,
// the shortcuts of the command table, full screen, select-all, the pointer-tool keys,
// the view keys of the active tab and copying; then the commands deferred over an
// editing session.
#include <algorithm>

#include "zantorel/base/gcc_diagnostics.hpp"
#include "zantorel/engine/command_catalog.hpp"
#include "zantorel/gui/input/key_commands.hpp"
#include "zantorel/gui/input/queries.hpp"
#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/frame/frame.hpp"
#include "zantorel/gui/app/documents/closing.hpp"
#include "zantorel/gui/app/hosts/page_requests.hpp"
#include "zantorel/gui/app/edits/pending_edits.hpp"
#include "zantorel/gui/app/jobs/copying_images.hpp"
#include "zantorel/gui/canvas/list_orderings.hpp"

namespace zantorel::gui::app {

namespace {

// The key a shortcut names, when the toolkit layer knows it.
std::optional<Key> key_of_name(std::string_view name) {
    if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z')
        return static_cast<Key>(static_cast<int>(Key::A) + (name[0] - 'A'));
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9')
        return static_cast<Key>(static_cast<int>(Key::Num0) + (name[0] - '0'));
    if (name == "Tab") return Key::Tab;
    if (name == ",") return Key::Comma;
    return std::nullopt;
}

Modifiers pattern_of(const engine::Shortcut& s) {
    Modifiers m;
    m.command = s.command;
    m.shift = s.shift;
    m.ctrl = s.control;
    return m;
}

}  // namespace

const std::vector<const engine::Command*>& shortcut_order() {
    static const std::vector<const engine::Command*> order = [] {
        std::vector<const engine::Command*> out;
        for (const engine::Command& c : engine::commands())
            if (c.shortcut) out.push_back(&c);
        canvas::sort_commands_for_shortcuts(out);
        return out;
    }();
    return order;
}

bool editing_session_open(const App& app, std::size_t index) {
    if (index >= app.tabs.size()) return false;
    const auto typed = app.typed_input.find(app.tabs[index].doc_id);
    return typed != app.typed_input.end() && typed->second.session_open();
}

void handle_keyboard(App& app, Context& ctx) {
    FrameInput& in = ctx.input();
    if (app.awaiting_save_prompt) {
        if (const auto answer = save_prompt_keys(in)) resume_pending_action(app, ctx, *answer);
    } else if (!app.dialog && !app.prompt_open()) {
        run_shortcuts(app, ctx);
    }
}

void run_shortcuts(App& app, Context& ctx) {
    FrameInput& in = ctx.input();
    const bool focus = any_widget_has_focus(ctx);
    const bool editing = app.active_tab && editing_session_open(app, *app.active_tab);

    for (const engine::Command* command : shortcut_order()) {
        if (focus && !command->in_text_fields) continue;
        const std::optional<Key> key = key_of_name(command->shortcut->key);
        if (!key || !consume_key(in, pattern_of(*command->shortcut), *key)) continue;
        if (editing) {
            app.deferred_commands.push_back({std::string(command->id), app.tabs[*app.active_tab].doc_id});
            ctx.request_repaint();
        } else {
            app.run_command(command->id);
        }
    }

    if (app.full_screen && !app.combine.preview.open() && consume_key(in, Modifiers::none(), Key::Escape)) {
        app.full_screen = false;
        ctx.send_window_command({WindowCommandKind::FullScreen, false, {}, {}});
    }

    if (app.active_tab) active_tab_keys(app, ctx);
}

void active_tab_keys(App& app, Context& ctx) {
    FrameInput& in = ctx.input();
    const std::size_t index = *app.active_tab;
    const bool focus = any_widget_has_focus(ctx);
    const bool editing = editing_session_open(app, index);

    // While form fields are edited the keys select no text.
    if (!app.dialog && !app.palette_open && !focus && consume_key(in, Modifiers::make_command(), Key::A) &&
        !app.form_editing_active())
        app.tabs[index].select_all();

    // Space holds the hand until it is released; V and H choose a tool.
    if (app.held_tool && !in.key_down(Key::Space)) {
        if (app.canvas_tool.kind == CanvasTool::Kind::Hand) app.canvas_tool = *app.held_tool;
        app.held_tool.reset();
    }
    if (!app.dialog && !app.palette_open && !focus && !editing && no_modifier_held(in)) {
        if (consume_key(in, Modifiers::none(), Key::V)) {
            app.canvas_tool = CanvasTool{CanvasTool::Kind::Select};
            app.held_tool.reset();
        }
        if (consume_key(in, Modifiers::none(), Key::H)) {
            app.canvas_tool = CanvasTool{CanvasTool::Kind::Hand};
            app.held_tool.reset();
        }
        if (in.key_down(Key::Space) && !app.held_tool && app.canvas_tool.kind != CanvasTool::Kind::Hand) {
            app.held_tool = app.canvas_tool;
            app.canvas_tool = CanvasTool{CanvasTool::Kind::Hand};
        }
    }

    app.tabs[index].handle_view_keys(in, focus);

    if (has_copy_event(in) && !focus) {
        std::optional<std::string> text = app.tabs[index].selected_text();
        if (text && check_copy_allowed(app, app.tabs[index].doc_id))
            copy_to_clipboard(std::move(*text));
        else if (!text)
            copy_picked_image(app, index);
    }
}

// Once a frame, after the keys: an edit the active tab queued is applied; the commands
// deferred over an editing session run once it settled.
// GCC 12 at -O3 says the shown document may be read unset; it is compared only when set.
ZT_GCC_MAYBE_UNINITIALIZED_OFF
void run_settled_commands(App& app, Context&, std::vector<DeferredCommand> taken) {
    const bool settled = apply_active_tab_edit(app);
    if (!settled) app.deferred_commands.clear();
    if (!settled || app.awaiting_save_prompt) return;
    const std::optional<DocId> shown = app.active_tab ? std::optional(app.tabs[*app.active_tab].doc_id) : std::nullopt;
    for (const DeferredCommand& command : taken)
        if (command.document == shown) app.run_command(command.id);
}
ZT_GCC_MAYBE_UNINITIALIZED_ON

}  // namespace zantorel::gui::app

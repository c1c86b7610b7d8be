// The keyboard once per frame, before anything is drawn: the save prompt's answer,
// the shortcuts of the command table, full screen, select-all, the pointer-tool keys,
// copying and the view keys of the active tab; then the commands deferred over an
// editing session.
#include <algorithm>

#include "zantorel/engine/command_catalog.hpp"
#include "zantorel/gui/input/key_commands.hpp"
#include "zantorel/gui/input/queries.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/app/app.hpp"

namespace zantorel::gui::app {

namespace {

// The key a shortcut names, when the toolkit layer knows it.
std::optional<Key> key_of_name(std::string_view name) {
    if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z')
        return static_cast<Key>(static_cast<int>(Key::A) + (name[0] - 'A'));
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9')
        return static_cast<Key>(static_cast<int>(Key::Num0) + (name[0] - '0'));
    if (name == "Tab") return Key::Tab;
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
        std::ranges::stable_sort(out, std::greater<>(),
                                 [](const engine::Command* c) { return c->shortcut->modifier_count(); });
        return out;
    }();
    return order;
}

bool App::prompt_open() const { return password_prompt.has_value() || (hooks.other_prompt_open && hooks.other_prompt_open(*this)); }

bool App::form_editing_active() const {
    return ((dock.settings.docking_left_open && tool_page == "form") || canvas_tool.kind == CanvasTool::Kind::Field) &&
           !form_preview;
}

void App::handle_keyboard(Context& ctx) {
    FrameInput& in = ctx.input();
    if (awaiting_save_prompt) {
        if (const auto answer = save_prompt_keys(in)) {
            if (hooks.resume_pending_action)
                hooks.resume_pending_action(*this, ctx, *answer);
            else if (*answer == SavePromptAnswer::Cancel)
                awaiting_save_prompt.reset();
        }
    } else if (!dialog && !prompt_open()) {
        run_shortcuts(ctx);
    }
    update_tab_focus(ctx);
}

void App::run_shortcuts(Context& ctx) {
    FrameInput& in = ctx.input();
    if (active_tab && hooks.auto_scrolling && hooks.auto_scrolling(*this, *active_tab) &&
        consume_key(in, Modifiers::none(), Key::Escape)) {
        if (hooks.stop_auto_scroll) hooks.stop_auto_scroll(*this, *active_tab);
        return;
    }
    const bool focus = any_widget_has_focus(ctx);
    const bool editing = active_tab && hooks.editing_session_open && hooks.editing_session_open(*this, *active_tab);

    for (const engine::Command* command : shortcut_order()) {
        if (focus && !command->in_text_fields) continue;
        const std::optional<Key> key = key_of_name(command->shortcut->key);
        if (!key || !consume_key(in, pattern_of(*command->shortcut), *key)) continue;
        if (editing) {
            deferred_commands.push_back({std::string(command->id), tabs[*active_tab].doc_id});
            ctx.request_repaint();
        } else {
            run_command(command->id);
        }
    }

    if (full_screen && !combine_preview_open && consume_key(in, Modifiers::none(), Key::Escape)) {
        full_screen = false;
        ctx.send_window_command({WindowCommandKind::FullScreen, false, {}, {}});
    }

    if (active_tab) active_tab_keys(ctx);
}

void App::active_tab_keys(Context& ctx) {
    FrameInput& in = ctx.input();
    const std::size_t index = *active_tab;
    const bool focus = any_widget_has_focus(ctx);
    const bool editing = hooks.editing_session_open && hooks.editing_session_open(*this, index);

    if (!dialog && !palette_open && !focus && consume_key(in, Modifiers::make_command(), Key::A)) {
        if (form_editing_active()) {
            if (hooks.select_all_fields) hooks.select_all_fields(*this);
        } else {
            tabs[index].select_all();
        }
    }

    // Space holds the hand until it is released; V and H choose a tool.
    if (held_tool && !in.key_down(Key::Space)) {
        if (canvas_tool.kind == CanvasTool::Kind::Hand) canvas_tool = *held_tool;
        held_tool.reset();
    }
    if (!dialog && !palette_open && !focus && !editing && no_modifier_held(in)) {
        if (consume_key(in, Modifiers::none(), Key::V)) {
            canvas_tool = CanvasTool{CanvasTool::Kind::Select};
            held_tool.reset();
        }
        if (consume_key(in, Modifiers::none(), Key::H)) {
            canvas_tool = CanvasTool{CanvasTool::Kind::Hand};
            held_tool.reset();
        }
        if (in.key_down(Key::Space) && !held_tool && canvas_tool.kind != CanvasTool::Kind::Hand) {
            held_tool = canvas_tool;
            canvas_tool = CanvasTool{CanvasTool::Kind::Hand};
        }
    }

    const engine::OpenDocument* doc = engine.document(tabs[index].doc_id);
    if (canvas_tool.kind == CanvasTool::Kind::EditText && doc && doc->can_modify() && hooks.object_tool_keys)
        hooks.object_tool_keys(*this, ctx);

    tabs[index].handle_view_keys(in, focus);

    if (has_copy_event(in) && !focus) {
        if (std::optional<std::string> text = tabs[index].selected_text()) {
            const bool allowed = hooks.check_copy_allowed ? hooks.check_copy_allowed(*this, tabs[index].doc_id)
                                                          : doc && doc->can_copy();
            if (allowed) copy_to_clipboard(std::move(*text));
        }
    }
    if (!focus && hooks.image_selection_keys) hooks.image_selection_keys(*this, ctx);
}

void App::update_tab_focus(Context& ctx) {
    if (!hooks.set_keyboard_focus) return;
    const bool typing = !dialog && !prompt_open() && !awaiting_save_prompt && !palette_open && ctx.input().window_focused;
    for (std::size_t i = 0; i < tabs.size(); ++i) hooks.set_keyboard_focus(*this, i, typing && active_tab == i);
}

void App::run_settled_commands(Context& ctx, std::vector<DeferredCommand> taken) {
    const bool settled = hooks.run_tab_toolbar_action ? hooks.run_tab_toolbar_action(*this, ctx) : true;
    if (!settled) deferred_commands.clear();
    if (!settled || awaiting_save_prompt) return;
    const std::optional<DocId> shown = active_tab ? std::optional(tabs[*active_tab].doc_id) : std::nullopt;
    for (const DeferredCommand& command : taken)
        if (command.document == shown) run_command(command.id);
}

}  // namespace zantorel::gui::app

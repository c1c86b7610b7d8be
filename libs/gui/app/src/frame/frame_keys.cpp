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

bool App::prompt_open() const { return password_prompt.has_value() || prompt_cards.other_open(); }

bool App::editing_session_open(std::size_t index) const {
    if (index >= tabs.size()) return false;
    const auto typed = typed_input.find(tabs[index].doc_id);
    return typed != typed_input.end() && typed->second.session_open();
}

bool App::form_editing_active() const {
    return ((dock.settings.docking_left_open && tool_page == "form") || canvas_tool.kind == CanvasTool::Kind::Field) &&
           !form_preview;
}

void App::handle_keyboard(Context& ctx) {
    FrameInput& in = ctx.input();
    if (awaiting_save_prompt) {
        if (const auto answer = save_prompt_keys(in)) resume_pending_action(*this, ctx, *answer);
    } else if (!dialog && !prompt_open()) {
        run_shortcuts(ctx);
    }
}

void App::run_shortcuts(Context& ctx) {
    FrameInput& in = ctx.input();
    const bool focus = any_widget_has_focus(ctx);
    const bool editing = active_tab && editing_session_open(*active_tab);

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

    if (full_screen && !combine.preview.open() && consume_key(in, Modifiers::none(), Key::Escape)) {
        full_screen = false;
        ctx.send_window_command({WindowCommandKind::FullScreen, false, {}, {}});
    }

    if (active_tab) active_tab_keys(ctx);
}

void App::active_tab_keys(Context& ctx) {
    FrameInput& in = ctx.input();
    const std::size_t index = *active_tab;
    const bool focus = any_widget_has_focus(ctx);
    const bool editing = editing_session_open(index);

    // While form fields are edited the keys select no text.
    if (!dialog && !palette_open && !focus && consume_key(in, Modifiers::make_command(), Key::A) &&
        !form_editing_active())
        tabs[index].select_all();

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

    tabs[index].handle_view_keys(in, focus);

    if (has_copy_event(in) && !focus) {
        std::optional<std::string> text = tabs[index].selected_text();
        if (text && check_copy_allowed(*this, tabs[index].doc_id))
            copy_to_clipboard(std::move(*text));
        else if (!text)
            copy_picked_image(*this, index);
    }
}

// Once a frame, after the keys: an edit the active tab queued is applied; the commands
// deferred over an editing session run once it settled.
// GCC 12 at -O3 says the shown document may be read unset; it is compared only when set.
ZT_GCC_MAYBE_UNINITIALIZED_OFF
void App::run_settled_commands(Context&, std::vector<DeferredCommand> taken) {
    const bool settled = apply_active_tab_edit(*this);
    if (!settled) deferred_commands.clear();
    if (!settled || awaiting_save_prompt) return;
    const std::optional<DocId> shown = active_tab ? std::optional(tabs[*active_tab].doc_id) : std::nullopt;
    for (const DeferredCommand& command : taken)
        if (command.document == shown) run_command(command.id);
}
ZT_GCC_MAYBE_UNINITIALIZED_ON

}  // namespace zantorel::gui::app

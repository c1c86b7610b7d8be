#include "zantorel/gui/app/hosts/field_actions.hpp"

#include <algorithm>

#include "zantorel/base/regular_file.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/documents/file_dialogs.hpp"
#include "zantorel/gui/app/edits/edit_runner.hpp"
#include "zantorel/gui/app/hosts/document_scripts.hpp"
#include "zantorel/gui/app/documents/opening.hpp"
#include "zantorel/gui/pickers/requests.hpp"

namespace zantorel::gui::app {

namespace {

constexpr std::size_t kToastCharacters = 300;
// An icon file is read whole; nothing larger is taken.
constexpr std::uint64_t kIconFileLimit = std::uint64_t{256} << 20;

bool is_direction_control(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool matches(std::string_view full, std::string_view listed) {
    return full == listed || (full.size() > listed.size() && full.starts_with(listed) && full[listed.size()] == '.');
}

std::vector<std::string> field_names(const App& app, engine::DocId id) {
    std::vector<std::string> names;
    if (const engine::OpenDocument* doc = app.engine.document(id))
        for (const engine::FormField& f : *doc->form_fields()) names.push_back(f.name);
    return names;
}

std::size_t last_page(const App& app, engine::DocId id) {
    const engine::OpenDocument* doc = app.engine.document(id);
    const std::size_t count = doc ? doc->summary().page_count() : 0;
    return count == 0 ? 0 : count - 1;
}

void reset_form(App& app, canvas::DocumentTab& tab, const FieldAction::ResetForm& reset) {
    std::optional<std::vector<std::string>> names;
    if (!reset.names.empty()) names = matching_fields(field_names(app, tab.doc_id), reset.names, reset.exclude);
    // The field being typed into loses its typed text.
    if (auto found = app.typed_input.find(tab.doc_id); found != app.typed_input.end())
        found->second.field_editor.reset();
    // The field action comes after the frame's edit was applied: the reset is its own step.
    app.active_tab = static_cast<std::size_t>(&tab - app.tabs.data());
    start_edit(app, engine::Edit(engine::edits::ClearForm{std::move(names)}));
}

// The fields the action names, hidden or shown as one undoable step; naming no field of
// the document does nothing.
void hide_or_show(App& app, canvas::DocumentTab& tab, const FieldAction::HideShow& action) {
    std::vector<std::string> names = matching_fields(field_names(app, tab.doc_id), action.names, false);
    if (names.empty()) return;
    std::vector<engine::Edit> steps{engine::Edit(engine::edits::SetFieldsHidden{std::move(names), action.hide})};
    app.active_tab = static_cast<std::size_t>(&tab - app.tabs.data());
    start_edit(app, engine::Edit(engine::edits::Batch{action.hide ? "Hide a field" : "Show a field", std::move(steps)}));
}

void named_action(App& app, canvas::DocumentTab& tab, const std::string& field, const std::string& name) {
    if (name == "Print")
        app.run_command("print.dialog");
    else if (name == "SaveAs")
        app.run_command("file.save_as");
    else if (name == "NextPage")
        tab.step_page(true);
    else if (name == "PrevPage")
        tab.step_page(false);
    else if (name == "FirstPage")
        tab.go_to_page(0);
    else if (name == "LastPage")
        tab.go_to_page(last_page(app, tab.doc_id));
    else
        app.show_toast_fmt("{name}: the {other} action isn't supported yet", {{"name", field}, {"other", name}});
}

}  // namespace

std::vector<std::string> matching_fields(std::span<const std::string> all, std::span<const std::string> listed,
                                         bool exclude) {
    std::vector<std::string> out;
    for (const std::string& name : all) {
        const bool hit = std::ranges::any_of(listed, [&](const std::string& l) { return matches(name, l); });
        if (hit != exclude) out.push_back(name);
    }
    return out;
}

std::string document_toast_text(std::string_view text) {
    std::string out;
    std::size_t characters = 0;
    bool pending_space = false;
    base::for_each_utf8(text, [&](char32_t c) {
        if (characters >= kToastCharacters || is_direction_control(c)) return;
        if (c == '\n' || c == '\r' || c == '\t' || c == 0x2028 || c == 0x2029) {
            pending_space = !out.empty();
            return;
        }
        if (c < 0x20 || c == 0x7F) return;
        if (pending_space && c != ' ') {
            out.push_back(' ');
            ++characters;
            pending_space = false;
            if (characters >= kToastCharacters) return;
        }
        base::append_utf8(out, c);
        ++characters;
    });
    return out;
}

void pick_button_icon(App& app, std::size_t index, const std::string& field) {
    if (index >= app.tabs.size()) return;
    const engine::DocId doc = app.tabs[index].doc_id;
    show_file_dialog(app, pickers::button_icon_request(), doc, [doc, field](App& a, std::vector<std::filesystem::path> paths) {
        if (paths.empty()) return;
        std::shared_ptr<SharedQueue<ReadButtonIcon>> reads = a.button_icon_reads;
        std::shared_ptr<Repainter> repainter = a.context ? a.context->repainter() : nullptr;
        const std::filesystem::path path = paths.front();
        const bool started = pickers::start_detached_thread("zantorel-icon", [reads, repainter, doc, field, path] {
            // The name only ever shows in the message of a file that can't be read.
            reads->push({doc, field, path.string(), base::read_regular_file(path, kIconFileLimit)});
            if (repainter) repainter->request_repaint();
        });
        if (!started) a.show_toast_fmt("Couldn't read {name}: {e}", {{"name", path.string()}, {"e", "no thread to read it"}});
    });
}

void take_button_icons(App& app) {
    for (ReadButtonIcon& read : app.button_icon_reads->take_all()) {
        const std::optional<std::size_t> index = tab_of(app, read.doc);
        if (!index) continue;  // the document closed meanwhile
        if (!read.bytes) {
            app.show_toast_fmt("Couldn't read {name}: {e}", {{"name", read.name}, {"e", read.bytes.error().message()}});
            continue;
        }
        app.active_tab = *index;
        start_edit(app, engine::Edit(engine::edits::SetFieldImage{read.field, base::SharedBytes(std::move(*read.bytes))}));
    }
}

void show_field_click_notice(App& app, const FieldClickNotice& notice) { app.show_toast_text(forms_ui::notice_text(notice)); }

void switch_layers(App& app, canvas::DocumentTab& tab, const std::vector<engine::LayerStateChange>& changes,
                   bool preserve_radio_groups) {
    if (!app.engine.apply_layer_states(tab.doc_id, changes, preserve_radio_groups)) return;
    tab.reset_page_caches();
    app.text_tools[tab.doc_id].layers_switched();
}

void carry_out_field_action(App& app, std::size_t index, const std::string& field, const FieldAction& action) {
    if (index >= app.tabs.size()) return;
    canvas::DocumentTab& tab = app.tabs[index];
    std::visit(
        [&](const auto& a) {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, FieldAction::ResetForm>) {
                reset_form(app, tab, a);
            } else if constexpr (std::is_same_v<A, FieldAction::Named>) {
                named_action(app, tab, field, a.name);
            } else if constexpr (std::is_same_v<A, FieldAction::Uri>) {
                follow_uri(app, app.prompt_cards.prompts, a.address, LinkSource::Button);
            } else if constexpr (std::is_same_v<A, FieldAction::GoToPage>) {
                tab.go_to_page(std::min(a.page, last_page(app, tab.doc_id)));
            } else if constexpr (std::is_same_v<A, FieldAction::Message>) {
                app.show_toast_text(document_toast_text(a.text));
            } else if constexpr (std::is_same_v<A, FieldAction::SubmitForm>) {
                app.show_toast_fmt("{name} submits the form to {url}; Zantorel doesn't send form data. Save the "
                                   "document to keep your entries.",
                                   {{"name", field}, {"url", a.url}});
            } else if constexpr (std::is_same_v<A, FieldAction::ImportIcon>) {
                pick_button_icon(app, index, field);
            } else if constexpr (std::is_same_v<A, FieldAction::HideShow>) {
                hide_or_show(app, tab, a);
            } else if constexpr (std::is_same_v<A, FieldAction::JavaScript>) {
                run_field_script(app, tab.doc_id, field, a.script);
            } else if constexpr (std::is_same_v<A, FieldAction::Layers>) {
                switch_layers(app, tab, a.changes, a.preserve_radio_groups);
            }
        },
        action.value);
}

}  // namespace zantorel::gui::app

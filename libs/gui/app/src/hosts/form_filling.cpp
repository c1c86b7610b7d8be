#include "zantorel/gui/app/hosts/form_filling.hpp"

#include <algorithm>

#include <imgui.h>

#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/hosts/document_scripts.hpp"
#include "zantorel/gui/app/hosts/field_actions.hpp"
#include "zantorel/gui/app/hosts/signing.hpp"
#include "zantorel/gui/app/hosts/workspace.hpp"
#include "zantorel/engine/dates.hpp"
#include "zantorel/gui/comments/tools.hpp"
#include "zantorel/gui/forms/views.hpp"
#include "zantorel/gui/i18n/language.hpp"
#include "zantorel/gui/input/toolkit.hpp"

namespace zantorel::gui::app {

namespace {

namespace ba = ::zantorel::forms::button_action;

bool fills_forms(const App& app, const canvas::DocumentTab& tab) {
    return app.canvas_tool.kind == CanvasTool::Kind::Select && !app.form_editing_active() && !tab.organize;
}

bool asks_anything(const forms_ui::FieldClick& click) {
    return click.notice || click.button_action || click.signature_field;
}

// Whether the field holds a signature: its validation report says so (the form's value
// of a signature field stays empty), whatever the report's verdict.
bool field_is_signed(const engine::OpenDocument& doc, std::string_view name) {
    const auto& reports = doc.signature_reports();
    return reports && std::ranges::any_of(*reports, [&](const engine::SignatureReport& report) {
               return report.field_name == name && report.has_signature;
           });
}

// A signed field shows its signature in the Signatures panel; an empty one is signed.
void open_signature_field(App& app, const canvas::DocumentTab& tab, const std::string& name) {
    const engine::OpenDocument* doc = app.engine.document(tab.doc_id);
    sign_field_clicked(app, name, doc && field_is_signed(*doc, name));
}

// The Date tool writes in the engine's date language, else in the interface's.
std::expected<std::string, std::string> fill_sign_today(const App& app) {
    std::optional<std::string_view> language;
    if (!app.engine.date_language()) language = i18n::current_language().code();
    return engine::fill_sign_date(app.engine, std::nullopt, language);
}

fill_sign::PlacingInputs placing_inputs(const App& app, fill_sign::FillTool tool) {
    fill_sign::PlacingInputs inputs;
    inputs.size = app.fill_text_size;
    inputs.author = app.author;
    inputs.signature = &app.saved_signature;
    inputs.initials = &app.initials;
    if (tool == fill_sign::FillTool::Date) inputs.today = fill_sign_today(app);
    return inputs;
}

// The stamp a move or resize gesture of the tab works on.
const engine::CommentEntry* dragged_stamp(const canvas::DocumentTab& tab, const engine::OpenDocument& doc) {
    const comments::TabComments& c = tab.comments;
    std::optional<std::pair<std::size_t, std::uint64_t>> held;
    if (const auto* move = std::get_if<comments::MoveGesture>(&c.gesture)) held = {move->page, move->id};
    if (const auto* resize = std::get_if<comments::ResizeGesture>(&c.gesture)) held = {resize->page, resize->id};
    if (!held) return nullptr;
    for (const engine::CommentEntry& entry : doc.summary().comments)
        if (entry.page == held->first && entry.id && entry.id->number == held->second && entry.subtype == "Stamp")
            return &entry;
    return nullptr;
}

// The layer the preview is painted on: above the pages, below the floating bars.
ImDrawList* drag_painter(const canvas::DocumentTab& tab) {
    const Rect& clip = tab.viewport;
    ImGui::SetNextWindowPos(to_toolkit(clip.min));
    ImGui::SetNextWindowSize(ImVec2(std::max(clip.width(), 1.0f), std::max(clip.height(), 1.0f)));
    const std::string id = "signature-drag##" + std::to_string(tab.doc_id.value);
    ImGui::Begin(id.c_str(), nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoInputs |
                     ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav);
    ImDrawList* painter = ImGui::GetWindowDrawList();
    ImGui::End();
    return painter;
}

void add_pending_value(forms_ui::PendingValues& values, const engine::Edit& edit) {
    const auto* fill = edit.get_if<engine::edits::FillField>();
    if (!fill) return;
    if (const auto* text = fill->value.get_if<engine::FieldValue::Text>()) values[fill->name] = {text->text};
    if (const auto* choice = fill->value.get_if<engine::FieldValue::Choice>()) values[fill->name] = choice->values;
}

// The typed values and chosen options committed on the tab and not in its document yet,
// the newest of a field last: those on their way in, then the one this frame committed.
forms_ui::PendingValues pending_values(const App& app, engine::DocId id) {
    forms_ui::PendingValues out;
    if (const auto found = app.field_commits.find(id); found != app.field_commits.end()) {
        if (found->second.applying) add_pending_value(out, *found->second.applying);
        for (const auto& entry : found->second.waiting)
            if (const auto* queued = std::get_if<edits::QueuedEdit>(&entry)) add_pending_value(out, queued->edit);
    }
    if (const auto input = app.typed_input.find(id); input != app.typed_input.end() && input->second.queued_edit)
        add_pending_value(out, input->second.queued_edit->edit);
    return out;
}

// A button's layer switches in the engine's terms.
FieldAction::Layers layers_action(const ba::SetOcgState& set) {
    FieldAction::Layers layers{{}, set.preserve_rb};
    for (const auto& [change, layer] : set.entries) {
        using Change = ::zantorel::forms::OcgStateChange;
        using Action = engine::LayerStateChange::Action;
        const Action action = change == Change::On ? Action::On : change == Change::Off ? Action::Off : Action::Toggle;
        layers.changes.push_back({action, layer});
    }
    return layers;
}

}  // namespace

void drag_signature_on_pages(Context& ui, const canvas::DocumentTab& tab, const engine::OpenDocument& doc,
                             std::span<const canvas::PageGeometry> pages, fill_sign::SignatureDrag& drag) {
    const engine::CommentEntry* stamp = dragged_stamp(tab, doc);
    const auto drawn = stamp ? std::ranges::find(tab.pages_on_screen, static_cast<std::size_t>(stamp->page),
                                                 &std::pair<std::size_t, canvas::DrawnPage>::first)
                             : tab.pages_on_screen.end();
    if (!stamp || drawn == tab.pages_on_screen.end() || stamp->page >= pages.size()) {
        drag.prepare(ui, doc, std::nullopt, 1);
        return;
    }
    const canvas::DrawnPage& page = drawn->second;
    const bool turned = page.rotation == 90 || page.rotation == 270;
    const float scale = page.rect.width() / std::max(turned ? page.height : page.width, 1.0f) * ui.pixels_per_point();
    drag.prepare(ui, doc, fill_sign::DragTarget{stamp->page, stamp->index}, scale);
    if (!drag.has_preview()) return;
    comments::PageContext context;
    context.layer.page = stamp->page;
    context.layer.placement = comments::PagePlacement{page.rect, page.width, page.height, page.rotation};
    context.layer.geometry = &pages[stamp->page];
    const Rect at = comments::comment_drag_rect(context, *stamp, ui.input().pointer.latest, tab.comments, std::nullopt);
    fill_sign::paint_signature_drag(drag, drag_painter(tab), page, at);
}

FieldAction field_action_of(const ::zantorel::forms::ButtonAction& action) {
    return std::visit(
        [](const auto& a) -> FieldAction {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, ba::ResetForm>) return {FieldAction::ResetForm{a.fields, a.exclude}};
            else if constexpr (std::is_same_v<A, ba::Named>) return {FieldAction::Named{a.name}};
            else if constexpr (std::is_same_v<A, ba::Uri>) return {FieldAction::Uri{a.uri}};
            else if constexpr (std::is_same_v<A, ba::GoToPage>) return {FieldAction::GoToPage{a.page}};
            else if constexpr (std::is_same_v<A, ba::Hide>) return {FieldAction::HideShow{a.targets, a.hide}};
            else if constexpr (std::is_same_v<A, ba::SetOcgState>) return {layers_action(a)};
            else if constexpr (std::is_same_v<A, ba::Alert>) return {FieldAction::Message{a.message}};
            else if constexpr (std::is_same_v<A, ba::SubmitForm>) return {FieldAction::SubmitForm{a.target}};
            else if constexpr (std::is_same_v<A, ba::ImportIcon>) return {FieldAction::ImportIcon{}};
            else return {FieldAction::JavaScript{a.script}};
        },
        action.value());
}

FormRequests fill_forms_on_pages(App& app, Context& ui, canvas::DocumentTab& tab, const engine::OpenDocument& doc,
                                 std::span<const canvas::PageGeometry> pages, bool input_allowed, bool link_taken) {
    FormRequests out;
    const std::vector<engine::FormField>& fields = *doc.form_fields();
    if (fields.empty() || !fills_forms(app, tab)) return out;
    edits::TypedInput& input = app.typed_input[tab.doc_id];
    forms_ui::PendingValues pending = pending_values(app, tab.doc_id);
    const forms_ui::FormFrame frame{fields, pages, tab.doc_id, doc.can_fill_forms(), input_allowed,
                                 !link_taken, tab.page_area_hovered, tab.viewport, &pending};
    for (const auto& [page, drawn] : tab.pages_on_screen) {
        forms_ui::TileAnswer answer = forms_ui::handle_field_click(ui, frame, page, drawn, input);
        if (answer.click.edit) input.queued_edit = edits::QueuedEdit{std::move(*answer.click.edit), {}, {}, {}};
        if (asks_anything(answer.click)) out.clicks.push_back(std::move(answer.click));
    }
    // A click on another field committed the one being typed into: its value covers the
    // page's old picture of it from this frame on, as the editor did until now.
    pending = pending_values(app, tab.doc_id);
    for (const auto& [page, drawn] : tab.pages_on_screen)
        forms_ui::paint_field_states(ui, frame, page, drawn, input, tab.changed_field_marks);
    const forms_ui::EditorAnswer editor = forms_ui::form_editor_overlay(ui, frame, input, tab.pages_on_screen, app.engine.now());
    if (editor.go_to_page) tab.go_to_page(*editor.go_to_page);
    return out;
}

void fill_sign_on_pages(App& app, Context& ui, canvas::DocumentTab& tab, const engine::OpenDocument& doc,
                        std::span<const canvas::PageGeometry> pages, bool input_allowed, FormRequests& out) {
    edits::TypedInput& input = app.typed_input[tab.doc_id];
    const bool placing = app.canvas_tool.kind == CanvasTool::Kind::FillSign && doc.can_annotate() && input_allowed;
    if (placing) {
        const auto tool = static_cast<fill_sign::FillTool>(app.canvas_tool.fill_sign);
        const fill_sign::PlacingInputs inputs = placing_inputs(app, tool);
        for (const auto& [page, drawn] : tab.pages_on_screen) {
            if (page >= pages.size()) continue;
            fill_sign::FillSignClick click =
                fill_sign::fill_sign_click(ui, tool, page, drawn, pages[page], tab.page_area_hovered, inputs, input);
            // A placed signature or initials is selected once it is in, for moving and resizing.
            std::optional<std::uint64_t> select_after;
            if (click.kind == fill_sign::FillSignClick::Kind::AddAndSelect) select_after = page;
            if (click.edit) input.queued_edit = edits::QueuedEdit{std::move(*click.edit), {}, {}, select_after};
            if (click.kind != fill_sign::FillSignClick::Kind::Nothing && click.kind != fill_sign::FillSignClick::Kind::Add)
                out.placed.push_back(std::move(click));
        }
    }
    if (std::optional<engine::Edit> typed =
            fill_sign::fill_text_editor(ui, tab.doc_id, input, tab.pages_on_screen, pages, app.author))
        input.queued_edit = edits::QueuedEdit{std::move(*typed), {}, {}, {}};
}

void carry_out_form_requests(App& app, std::size_t index, FormRequests requests) {
    if (index >= app.tabs.size()) return;
    for (const fill_sign::FillSignClick& placed : requests.placed) {
        using Kind = fill_sign::FillSignClick::Kind;
        if (placed.kind == Kind::Refused) app.show_toast_text(placed.text);
        if (placed.kind == Kind::AddAndSelect) app.canvas_tool = CanvasTool{};
        if (placed.kind == Kind::NeedSignature) app.run_command("sign.fill.signature");
        if (placed.kind == Kind::NeedInitials) app.run_command("sign.fill.initials");
    }
    for (forms_ui::FieldClick& click : requests.clicks) {
        if (click.notice) show_field_click_notice(app, *click.notice);
        const std::optional<engine::DocId> doc =
            index < app.tabs.size() ? std::optional(app.tabs[index].doc_id) : std::nullopt;
        if (click.button_action && doc && refuse_button_script_while_off(app, *doc, click.button_action->first))
            click.button_action.reset();
        if (click.button_action && !(doc && run_whole_button_script(app, *doc, click.button_action->first)))
            carry_out_field_action(app, index, click.button_action->first, field_action_of(click.button_action->second));
        if (click.signature_field && index < app.tabs.size()) open_signature_field(app, app.tabs[index], *click.signature_field);
    }
}

}  // namespace zantorel::gui::app

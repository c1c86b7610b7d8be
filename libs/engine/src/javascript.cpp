#include "zantorel/engine/javascript.hpp"

#include <algorithm>
#include <iterator>
#include <unordered_map>

#include "document_state.hpp"
#include "registered_document.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/engine/script_permission.hpp"
#include "zantorel/engine/xfa_events.hpp"
#include "zantorel/forms/scripts.hpp"
#include "zantorel/organize/page_tree.hpp"

namespace zantorel::engine {

namespace {

// Annotation flags of a widget that decide how a field shows.
constexpr std::int64_t kHiddenFlag = 2;
constexpr std::int64_t kPrintFlag = 4;
constexpr std::int64_t kNoViewFlag = 32;

enum class ShownAs : std::int32_t { Visible = 0, Hidden = 1, NoPrint = 2, NoView = 3 };

js::ScriptFieldKind script_kind(FieldKind kind) {
    switch (kind) {
        case FieldKind::Text: return js::ScriptFieldKind::Text;
        case FieldKind::CheckBox: return js::ScriptFieldKind::CheckBox;
        case FieldKind::Radio: return js::ScriptFieldKind::RadioButton;
        case FieldKind::Combo: return js::ScriptFieldKind::ComboBox;
        case FieldKind::List: return js::ScriptFieldKind::ListBox;
        case FieldKind::PushButton: return js::ScriptFieldKind::PushButton;
        case FieldKind::Signature: return js::ScriptFieldKind::Signature;
    }
    return js::ScriptFieldKind::Text;
}

ShownAs shown_as(const FormField& field, const cos::Document& document) {
    if (field.widgets.empty()) return ShownAs::Visible;
    const cos::ObjectRef widget = document.get_object(field.widgets.front().id.number);
    const cos::Dictionary* dict = widget->as_dictionary();
    const std::optional<std::int64_t> flags = dict ? dict->get_integer("F") : std::nullopt;
    if (!flags) return ShownAs::Visible;
    if (*flags & kHiddenFlag) return ShownAs::Hidden;
    if (*flags & kNoViewFlag) return ShownAs::NoView;
    if (*flags & kPrintFlag) return ShownAs::Visible;
    return ShownAs::NoPrint;
}

std::vector<std::pair<std::string, std::string>> info_strings(const cos::Document& document) {
    std::vector<std::pair<std::string, std::string>> out;
    const cos::Object* entry = document.trailer().get("Info");
    if (!entry) return out;
    const std::optional<cos::Dictionary> info = document.resolved_dictionary(*entry);
    if (!info) return out;
    for (const auto& [key, entry_value] : *info) {
        const cos::ObjectRef value = document.resolve(entry_value);
        const cos::PdfString* text = value->as_string();
        if (!text) continue;
        out.emplace_back(base::utf8_lossy(key), cos::decode_text_string(std::string_view(text->bytes)));
    }
    return out;
}

std::vector<js::ScriptField> script_fields(const std::vector<FormField>& fields, const cos::Document& document) {
    std::vector<js::ScriptField> out;
    out.reserve(fields.size());
    for (const FormField& field : fields) out.push_back(script_field_from_field(field, document));
    return out;
}

forms::FieldDisplay field_display(std::int32_t display) {
    switch (display) {
        case 1: return forms::FieldDisplay::Hidden;
        case 2: return forms::FieldDisplay::NoPrint;
        case 3: return forms::FieldDisplay::NoView;
        default: return forms::FieldDisplay::Visible;
    }
}

std::vector<HostRequest> host_requests(const std::vector<js::HostAction>& actions) {
    std::vector<HostRequest> out;
    out.reserve(actions.size());
    for (const js::HostAction& action : actions) out.push_back(host_request_of(action));
    return out;
}

bool names_or_starts(std::string_view full, const std::vector<std::string>& listed) {
    return std::ranges::any_of(listed, [&](const std::string& name) {
        return full == name || (full.size() > name.size() && full.starts_with(name) && full[name.size()] == '.');
    });
}

// A reset of the named fields: those whose full name is a listed one or begins with one
// and a "."; a list that names no field resets nothing.
Edit clear_form_edit(const std::vector<std::string>& listed, const std::vector<FormField>& fields) {
    if (listed.empty()) return Edit(edits::ClearForm{std::nullopt});
    std::vector<std::string> names;
    for (const FormField& field : fields)
        if (names_or_starts(field.name, listed)) names.push_back(field.name);
    return Edit(edits::ClearForm{std::move(names)});
}

ScriptOutcome outcome_of(js::ScriptOutcome run, std::vector<js::ScriptField> fields) {
    ScriptOutcome out;
    out.value = std::move(run.value);
    out.change = std::move(run.change);
    out.fields = std::move(fields);
    out.messages = std::move(run.alerts);
    out.console_lines = std::move(run.console_lines);
    out.requests = host_requests(run.requests);
    out.error = std::move(run.error);
    out.result = std::move(run.result);
    out.rc = run.rc;
    return out;
}

// The records the script returned merged over those it was given, by name.
std::vector<js::ScriptField> merged_fields(const std::vector<js::ScriptField>& given,
                                           const std::vector<js::ScriptField>& returned) {
    std::unordered_map<std::string_view, const js::ScriptField*> first_returned;
    for (const js::ScriptField& f : returned) first_returned.try_emplace(f.name, &f);
    std::vector<js::ScriptField> out;
    out.reserve(given.size());
    for (const js::ScriptField& f : given) {
        const auto found = first_returned.find(f.name);
        out.push_back(found == first_returned.end() ? f : *found->second);
    }
    return out;
}

// The parts of a field that a run changed; none when it changed nothing.
std::optional<FieldChange> field_change(const js::ScriptField& before, const js::ScriptField& now) {
    FieldChange change;
    change.name = now.name;
    if (now.values != before.values) change.value = now.values;
    if (now.display != before.display) change.display = field_display(now.display);
    if (now.readonly != before.readonly) change.read_only = now.readonly;
    if (now.required != before.required) change.required = now.required;
    if (!change.value && !change.display && !change.read_only && !change.required) return std::nullopt;
    return change;
}

}  // namespace

bool javascript_enabled(const Engine& engine) { return !engine.javascript_off; }

namespace {

std::expected<void, EngineError> script_refusal(bool javascript_off) {
    if (javascript_off) return std::unexpected(EngineError::message_text(std::string(kJavaScriptOff)));
    return {};
}

}  // namespace

std::expected<void, EngineError> script_may_run(const Engine& engine) { return script_refusal(engine.javascript_off); }

std::expected<void, EngineError> script_may_run(const OpenContext& context) {
    return script_refusal(context.javascript_off);
}

void set_javascript_enabled(Engine& engine, bool enabled) { engine.javascript_off = !enabled; }

js::ScriptField script_field_from_field(const FormField& field, const cos::Document& document) {
    js::ScriptField out;
    out.name = field.name;
    out.kind = script_kind(field.kind);
    out.values = field.value;
    out.default_values = field.default_value;
    out.readonly = field.is_read_only();
    out.required = field.has_flag(forms::FieldFlag::Required);
    out.display = static_cast<std::int32_t>(shown_as(field, document));
    if (field.kind == FieldKind::CheckBox || field.kind == FieldKind::Radio) {
        for (const forms::FieldWidget& widget : field.widgets)
            if (widget.on_state) out.items.push_back({*widget.on_state, *widget.on_state});
    } else {
        for (const forms::FieldOption& option : field.options) out.items.push_back({option.export_value, option.label});
    }
    if (field.max_len) out.char_limit = *field.max_len;
    return out;
}

ScriptContext::ScriptContext(cos::Document tree, std::string name)
    : file_name(std::move(name)), document(std::move(tree)) {
    info = info_strings(document);
    if (auto pages = organize::collect_pages(document)) page_count = *pages;
    document_scripts = forms::list_document_scripts(document);
}

js::ScriptDocument ScriptContext::script_document() const { return {file_name, info, page_count, current_page}; }

const std::vector<js::ScriptField>& ScriptContext::records_for(const std::vector<FormField>& fields) {
    const bool same_form = records_.size() == fields.size() &&
                           std::ranges::equal(record_ids_, fields, {}, {}, &FormField::id);
    if (!same_form) {
        records_ = script_fields(fields, document);
        record_ids_.clear();
        first_record_.clear();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            record_ids_.push_back(fields[i].id);
            first_record_.try_emplace(fields[i].name, i);
        }
        return records_;
    }
    // The same fields: what a script or the recalculation may have changed since.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const FormField& f = fields[i];
        js::ScriptField& r = records_[i];
        if (r.name != f.name || r.default_values != f.default_value) {
            r = script_field_from_field(f, document);
            continue;
        }
        if (r.values != f.value) r.values = f.value;
        r.readonly = f.is_read_only();
        r.required = f.has_flag(forms::FieldFlag::Required);
    }
    return records_;
}

forms::FieldScriptResult ScriptContext::run_field_script(forms::FieldScriptKind event, std::string_view script,
                                                         const FormField& field, std::string_view value,
                                                         const std::vector<FormField>& fields) {
    const std::vector<js::ScriptField>& given = records_for(fields);
    const js::ScriptEvent script_event =
        js::ScriptEvent::field(std::string(forms::field_script_label(event)), field.name, std::string(value));
    js::ScriptOutcome run = js::run_document_script(script, script_event, script_document(), given, document_scripts,
                                                    js::default_script_limits(), run_options);
    const auto keep = [&](auto& list, auto value, std::size_t limit) {
        if (list.size() < limit)
            list.push_back(std::move(value));
        else
            ++dropped_;
    };
    for (const std::string& alert : run.alerts) keep(effects.messages, alert, kMaxEntries);
    for (std::string& line : run.console_lines) keep(effects.console_lines, std::move(line), kMaxConsoleLines);
    for (const js::HostAction& action : run.requests) keep(effects.requests, host_request_of(action), kMaxEntries);
    if (run.error) {
        keep(effects.errors, *run.error, kMaxEntries);
        return {std::string(value), {}, std::nullopt, true};
    }
    forms::FieldScriptResult out;
    out.value = std::move(run.value);
    out.changes = script_field_changes(given, first_record_, run.changed_fields);
    // A change of how a field shows is read from its widgets again next time.
    if (std::ranges::any_of(out.changes, [](const FieldChange& c) { return c.display.has_value(); }))
        records_.clear();
    if (!run.rc && !run.alerts.empty()) out.message = run.alerts.back();
    out.accepted = run.rc;
    return out;
}

ScriptEffects ScriptContext::take_effects() {
    ScriptEffects out = std::exchange(effects, ScriptEffects{});
    if (dropped_ > 0)
        out.errors.push_back("The form's scripts produced too much output; " + std::to_string(dropped_) +
                             " more messages were left out");
    dropped_ = 0;
    return out;
}

ScriptEffects ScriptOutcome::effects() const {
    ScriptEffects out;
    out.messages = messages;
    out.console_lines = console_lines;
    out.requests = requests;
    if (error) out.errors.push_back(*error);
    return out;
}

HostRequest host_request_of(const js::HostAction& action) {
    using Kind = HostRequest::Kind;
    return std::visit(
        [](const auto& a) -> HostRequest {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, js::ResetFormAction>) return HostRequest::reset_form(a.field_names);
            else if constexpr (std::is_same_v<A, js::PrintAction>) return HostRequest::plain(Kind::Print);
            else if constexpr (std::is_same_v<A, js::GoToPageAction>) return HostRequest::go_to_page(a.page);
            else if constexpr (std::is_same_v<A, js::LaunchUrlAction>) return HostRequest::with_text(Kind::OpenAddress, a.url);
            else if constexpr (std::is_same_v<A, js::SubmitFormAction>) return HostRequest::with_text(Kind::Submit, a.url);
            else if constexpr (std::is_same_v<A, js::SetFocusAction>) return HostRequest::with_text(Kind::SetFocus, a.field_name);
            else return HostRequest::plain(Kind::Beep);
        },
        action);
}

std::vector<FieldChange> script_field_changes(const std::vector<js::ScriptField>& given,
                                              const std::vector<js::ScriptField>& returned) {
    std::unordered_map<std::string_view, const js::ScriptField*> first_given;
    for (const js::ScriptField& f : given) first_given.try_emplace(f.name, &f);
    std::vector<FieldChange> changes;
    for (const js::ScriptField& now : merged_fields(given, returned)) {
        const js::ScriptField& before = *first_given.at(now.name);
        if (std::optional<FieldChange> change = field_change(before, now)) changes.push_back(std::move(*change));
    }
    return changes;
}

std::vector<FieldChange> script_field_changes(const std::vector<js::ScriptField>& given,
                                              const std::unordered_map<std::string, std::size_t>& first_given,
                                              const std::vector<js::ScriptField>& returned) {
    // The first returned record of each name, in the order of the given fields.
    std::vector<std::pair<std::size_t, const js::ScriptField*>> seen;
    for (const js::ScriptField& now : returned) {
        const auto at = first_given.find(now.name);
        if (at == first_given.end()) continue;
        if (std::ranges::any_of(seen, [&](const auto& s) { return s.first == at->second; })) continue;
        seen.emplace_back(at->second, &now);
    }
    std::ranges::sort(seen, {}, &std::pair<std::size_t, const js::ScriptField*>::first);
    std::vector<FieldChange> changes;
    for (const auto& [index, now_ptr] : seen) {
        const js::ScriptField& now = *now_ptr;
        const js::ScriptField& before = given[index];
        if (std::optional<FieldChange> change = field_change(before, now)) changes.push_back(std::move(*change));
    }
    return changes;
}

std::expected<JavaScriptRun, EngineError> prepare_javascript_run(const Engine& engine, DocId id,
                                                                 std::string_view script,
                                                                 std::optional<std::string> field) {
    if (auto allowed = script_may_run(engine); !allowed) return std::unexpected(allowed.error());
    const OpenDocument* open = engine.document(id);
    if (!open) return std::unexpected(EngineError::no_such_document());
    const DocumentState& doc = document_state(*open);
    if (!doc.editor) return std::unexpected(EngineError::not_editable(doc.not_editable_reason.value_or("")));
    return JavaScriptRun{id, doc.revision, std::string(script), std::move(field), doc.name, doc.editor->document, {}};
}

std::optional<Edit> JavaScriptRunResult::batch() const {
    if (edits.empty()) return std::nullopt;
    return Edit(edits::Batch{"Run JavaScript", edits});
}

JavaScriptRunResult carry_out_javascript_run(const JavaScriptRun& run) {
    ScriptContext context(run.tree, run.file_name);
    context.run_options = run.run_options;
    const std::vector<FormField> form = forms::read_form_fields(context.document);
    const std::vector<js::ScriptField> given = script_fields(form, context.document);
    const js::ScriptEvent event = run.field ? js::ScriptEvent::field("Mouse Up", *run.field, std::string())
                                            : js::ScriptEvent::document("Console");
    js::ScriptOutcome script_run = js::run_document_script(run.script, event, context.script_document(), given,
                                                           context.document_scripts, js::default_script_limits(),
                                                           context.run_options);
    std::vector<FieldChange> changes = script_field_changes(given, script_run.changed_fields);
    std::vector<js::ScriptField> fields = merged_fields(given, script_run.changed_fields);
    JavaScriptRunResult out{run.doc, run.revision, outcome_of(std::move(script_run), std::move(fields)), {}};
    if (!changes.empty()) out.edits.push_back(Edit(edits::RunJavaScript{std::move(changes)}));
    std::vector<HostRequest> kept;
    for (HostRequest& request : out.outcome.requests) {
        if (request.kind == HostRequest::Kind::ResetForm)
            out.edits.push_back(clear_form_edit(request.names, form));
        else
            kept.push_back(std::move(request));
    }
    out.outcome.requests = std::move(kept);
    return out;
}

namespace {

std::optional<Edit> click_edit(std::optional<std::string> path) {
    if (!path) return std::nullopt;
    return Edit(edits::RunFormScript{FormScriptRequest{"click", std::move(*path), 0}});
}

}  // namespace

std::optional<Edit> xfa_click_edit(const Engine& engine, DocId id, const std::optional<std::string>& field) {
    if (!field) return std::nullopt;
    return click_edit(xfa_click_target(engine, id, *field));
}

std::optional<XfaClickReading> xfa_click_reading(const Engine& engine, DocId id, std::string field) {
    if (!script_may_run(engine)) return std::nullopt;
    const OpenDocument* open = engine.document(id);
    if (!open) return std::nullopt;
    const DocumentState& doc = document_state(*open);
    if (!doc.editor || !doc.form_runtime || doc.scripts_stopped) return std::nullopt;
    return XfaClickReading([tree = std::make_shared<const cos::Document>(doc.editor->document),
                            form = doc.form_runtime, field = std::move(field)] {
        return click_edit(xfa_click_target(*tree, *form, field));
    });
}

ScriptOutcome click_outcome(ScriptEffects effects) {
    ScriptOutcome out;
    out.messages = std::move(effects.messages);
    out.console_lines = std::move(effects.console_lines);
    out.requests = std::move(effects.requests);
    if (!effects.errors.empty()) out.error = std::move(effects.errors.front());
    return out;
}

std::expected<ScriptOutcome, EngineError> run_javascript(Engine& engine, DocId id, std::string_view script,
                                                         std::optional<std::string> field) {
    if (script_may_run(engine) && engine.document(id))
        if (std::optional<Edit> click = xfa_click_edit(engine, id, field)) {
            if (auto applied = engine.apply_edit(id, std::move(*click)); !applied) return std::unexpected(applied.error());
            return click_outcome(take_script_effects(engine, id));
        }
    auto run = prepare_javascript_run(engine, id, script, std::move(field));
    if (!run) return std::unexpected(run.error());
    JavaScriptRunResult done = carry_out_javascript_run(*run);
    if (std::optional<Edit> batch = done.batch())
        if (auto applied = engine.apply_edit(id, std::move(*batch)); !applied) return std::unexpected(applied.error());
    return std::move(done.outcome);
}

ScriptEffects take_script_effects(Engine& engine, DocId id) {
    OpenDocument* open = registered_document(engine, id);
    if (!open) return {};
    return std::exchange(document_state(*open).script_effects, ScriptEffects{});
}

}  // namespace zantorel::engine

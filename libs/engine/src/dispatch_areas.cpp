// The dispatch functions of each area. Libraries that are not part of the build yet
// answer "not available yet", naming the change the user asked for.
#include "dispatch.hpp"
#include "pdfa_dispatch.hpp"
#include "services.hpp"

#include <vector>

#include "zantorel/a11y/alt.hpp"
#include "zantorel/a11y/autotag.hpp"
#include "zantorel/a11y/tags.hpp"
#include "zantorel/engine/form_data.hpp"
#include "zantorel/engine/xfa_events.hpp"
#include "zantorel/forms/model.hpp"
#include "zantorel/xfdf/import.hpp"

namespace zantorel::engine {

namespace {

DispatchResult not_available(const Edit& edit) { return std::unexpected(EngineError::not_available(edit.label().text)); }

// The tagging tools' refusals, shown as their own text.
template <class T, class E>
DispatchResult accessible(const std::expected<T, E>& result) {
    if (!result) return std::unexpected(EngineError(EngineError::Kind::Accessibility, result.error().message()));
    return {};
}

}  // namespace

void relayout_with_form_scripts(cos::Document& document, EditContext& context) {
    if (!context.form_runtime) return;
    XfaScriptContext scripts;
    scripts.session_setting = context.page_count;
    scripts.datasets_stream = context.form_datasets_stream;
    auto ran = run_guarded([&] { return run_relayout(document, *context.form_runtime, true, scripts); });
    context.form_datasets_stream = scripts.datasets_stream;
    context.scripts_stopped = context.scripts_stopped || scripts.stopped;
    context.ran_form_scripts = true;
    context.effects.append(std::move(scripts.effects));
    if (ran.crashed())
        context.effects.errors.push_back("laying the form out again failed unexpectedly (" + ran.crash_message() + ")");
    else if (!ran.result())
        context.effects.errors.push_back(ran.result().error());
}

// A data file's values and comments go into the working copy; a failed import leaves
// it to be dropped, so the document stays as it was. Fields whose value could not be
// set are named in the document's warnings. An XFA form's own data file becomes the
// form's data, and the fields take their values from it; a laid-out form with scripts
// is then laid out again from it.
DispatchResult import_data(cos::Document& document, const Edit&, const edits::ImportData& import,
                           EditContext& context) {
    const auto acroform = forms::acroform_dictionary(document);
    const bool has_xfa = acroform && acroform->contains_key("XFA");
    const FormDataText routed = decode_form_data_text(has_xfa, import.data.view());
    std::string_view bytes = base::as_chars(import.data.view());
    if (routed.kind == FormDataText::Kind::Error) return std::unexpected(EngineError::message_text(routed.text));
    if (routed.kind == FormDataText::Kind::Text) {
        if (looks_like_xfa_data(routed.text)) {
            auto imported = services::import_xfa_data_file(document, routed.text, context.form_datasets_stream,
                                                           context.progress);
            if (!imported) return std::unexpected(EngineError::message_text(imported.error()));
            for (const std::string& line : *imported) document.add_warning(line);
            relayout_with_form_scripts(document, context);
            return {};
        }
        bytes = routed.text;
    }
    auto summary = xfdf::import_form_data(document, bytes);
    if (!summary) return std::unexpected(EngineError::message_text(summary.error().message()));
    for (const std::string& name : summary->failed)
        document.add_warning("the imported value of " + name + " couldn't be set");
    return {};
}

DispatchResult dispatch_accessibility(cos::Document& document, const Edit& edit, EditContext&) {
    using namespace edits;
    if (edit.get_if<AutoTag>()) return accessible(a11y::autotag_document(document));
    if (const auto* e = edit.get_if<SetAltText>())
        return accessible(a11y::set_alt_text(document, {e->element, document.generation(e->element)}, e->text));
    if (const auto* e = edit.get_if<SetTagProperties>())
        return accessible(a11y::set_tag_property(document, e->tag, library_tag_property(e->property), e->value));
    if (const auto* e = edit.get_if<MoveTag>()) return accessible(a11y::move_tag(document, e->tag, e->sibling, e->after));
    if (const auto* e = edit.get_if<MarkDecorative>())
        return accessible(a11y::mark_figure_decorative(document, {e->element, document.generation(e->element)}));
    if (const auto* e = edit.get_if<ConvertToPdfa>()) return convert_to_pdfa_edit(document, *e);
    return not_available(edit);
}

// One event of one node of a laid-out XFA form (the request's target is its SOM path and
// its script the activity, such as "click"), run through the form's scripts.
DispatchResult run_form_script(cos::Document& document, const edits::RunFormScript& run, EditContext& context) {
    if (!context.form_runtime)
        return std::unexpected(EngineError::failed("this is not a laid-out XFA form, or JavaScript is off"));
    XfaScriptContext scripts;
    scripts.session_setting = context.page_count;
    scripts.datasets_stream = context.form_datasets_stream;
    const std::string activity = run.request.script.empty() ? std::string("click") : run.request.script;
    auto ran = run_user_event(document, *context.form_runtime, run.request.target.value_or(std::string()), activity,
                              scripts);
    context.form_datasets_stream = scripts.datasets_stream;
    context.scripts_stopped = context.scripts_stopped || scripts.stopped;
    context.effects.append(std::move(scripts.effects));
    if (!ran) return std::unexpected(EngineError::failed(ran.error()));
    return {};
}

DispatchResult dispatch_exchange(cos::Document& document, const Edit& edit, EditContext& context) {
    if (edit.get_if<edits::SetFieldImage>()) return set_field_image(document, edit, context);
    if (const auto* import = edit.get_if<edits::ImportData>()) return import_data(document, edit, *import, context);
    if (const auto* run = edit.get_if<edits::RunFormScript>()) return run_form_script(document, *run, context);
    return not_available(edit);
}

DispatchResult dispatch_protection(cos::Document& document, const Edit& edit, EditContext&) {
    if (const auto* protect = edit.get_if<edits::ProtectWithPassword>()) {
        const ProtectOptions& options = protect->options;
        if (auto refusal = check_protect_options(options)) return std::unexpected(*refusal);
        // Both blocks come from the system random generator: one seeds the new
        // keys, the other becomes the permissions password when none was given.
        const auto seed = random_block();
        const auto spare = random_block();
        crypt::SecurityOptions security;
        security.seed = seed;
        security.user_password = options.open_password.value_or(std::string());
        security.owner_password = options.permissions_password.value_or(lower_hex(spare));
        security.permissions = static_cast<std::int32_t>(options.permission_bits());
        security.method = options.method;
        security.encrypt_metadata = options.encrypt_metadata;
        auto guarded = run_guarded([&] { services::apply_security(document, security); });
        if (guarded.crashed()) return std::unexpected(EngineError::message_text(guarded.crash_message()));
        return {};
    }
    if (edit.get_if<edits::RemoveSecurity>()) {
        if (!document.save_security_handler())
            return std::unexpected(EngineError::message_text("the document isn't protected"));
        document.remove_encryption();
        return {};
    }
    return not_available(edit);
}

}  // namespace zantorel::engine

// One document script run: the text check, the run's own thread and heap, the globals
// of the document's object model, the document-level scripts and the script, and the
// outcome, complete on every path.
#include <exception>
#include <memory>
#include <utility>

#include "document/natives.hpp"
#include "duk/program.hpp"
#include "zantorel/base/kept_stack_threads.hpp"
#include "zantorel/base/log.hpp"

namespace zantorel::js {

namespace {

using duk::Attributes;

constexpr std::string_view kInternalError = "the script stopped with an internal error";

// An outcome that carries only an error: the event's value and change, nothing recorded.
ScriptOutcome failed_outcome(const ScriptEvent& event, std::string error) {
    ScriptOutcome outcome;
    outcome.value = event.value;
    outcome.change = event.change;
    outcome.error = std::move(error);
    return outcome;
}

void push_info_object(duk_context* ctx, const std::vector<std::pair<std::string, std::string>>& info) {
    duk_push_object(ctx);
    const duk_idx_t object = duk_get_top_index(ctx);
    for (const auto& [key, value] : info) {
        duk::push_text(ctx, value);
        duk::push_text(ctx, key);
        duk_insert(ctx, -2);
        duk_def_prop(ctx, object, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_SET_WRITABLE | DUK_DEFPROP_SET_ENUMERABLE |
                                      DUK_DEFPROP_SET_CONFIGURABLE);
    }
}

void push_event_object(duk_context* ctx, const ScriptEvent& event) {
    duk_push_object(ctx);
    const duk_idx_t object = duk_get_top_index(ctx);
    const auto text = [&](std::string_view key, std::string_view value) {
        duk::define_text(ctx, object, key, value, duk::kAll);
    };
    const auto boolean = [&](std::string_view key, bool value) { duk::define_boolean(ctx, object, key, value, duk::kAll); };
    const auto number = [&](std::string_view key, double value) { duk::define_number(ctx, object, key, value, duk::kAll); };
    text("name", event.name);
    text("type", event.type);
    text("value", event.value);
    text("change", event.change);
    text("changeEx", event.change);
    boolean("willCommit", event.will_commit);
    boolean("rc", true);
    if (event.target_name) {
        push_field_object(ctx, *event.target_name);
    } else {
        duk_push_null(ctx);
    }
    duk::define_value(ctx, object, "target", duk::kAll);
    text("targetName", event.target_name.value_or(""));
    number("selStart", 0);
    number("selEnd", 0);
    number("commitKey", 0);
    boolean("modifier", false);
    boolean("shift", false);
}

// The globals, in their order; the event object stays on the stack for the read-back.
void install_globals(duk_context* ctx, const ScriptEvent& event) {
    duk_push_global_object(ctx);
    const duk_idx_t global = duk_get_top_index(ctx);
    define_document_functions(ctx, global);
    define_document_accessors(ctx, global);
    std::uint64_t page_count;
    std::string file_name;
    std::vector<std::pair<std::string, std::string>> info;
    {
        const auto state = host_state(ctx);
        page_count = state->page_count();
        file_name = state->file_name();
        info = state->info();
    }
    duk_push_number(ctx, static_cast<double>(page_count));
    duk::define_value(ctx, global, "numPages", duk::kReadOnly);
    duk::push_text(ctx, file_name);
    duk::define_value(ctx, global, "documentFileName", duk::kReadOnly);
    push_info_object(ctx, info);
    duk::define_value(ctx, global, "info", duk::kReadOnly);
    push_app_object(ctx);
    duk::define_value(ctx, global, "app", duk::kReadOnly);
    push_util_object(ctx);
    duk::define_value(ctx, global, "util", duk::kReadOnly);
    push_console_object(ctx);
    duk::define_value(ctx, global, "console", duk::kReadOnly);
    push_display_object(ctx);
    duk::define_value(ctx, global, "display", duk::kReadOnly);
    push_color_object(ctx);
    duk::define_value(ctx, global, "color", duk::kReadOnly);
    push_event_object(ctx, event);
    duk_dup_top(ctx);
    duk::define_value(ctx, global, "event", duk::kAll);
    duk_remove(ctx, global);
}

struct RunRequest {
    std::string_view script;
    const ScriptEvent& event;
    const ScriptDocument& document;
    const std::vector<ScriptField>& fields;
    const std::vector<std::string>& document_scripts;
    ScriptLimits limits;
    const DocumentRunOptions& options;
};

// Everything after the globals, inside the run's protected step: the document-level
// scripts, the script, and the read-back of its result and the event, each field of
// the outcome filled as soon as it is read.
void evaluate(duk_context* ctx, const RunRequest& request, ScriptOutcome& outcome) {
    install_globals(ctx, request.event);
    const duk_idx_t event = duk_get_top_index(ctx);
    for (const std::string& document_script : request.document_scripts) {
        duk::run_program(ctx, document_script, "document script");
        duk_pop(ctx);
    }
    duk::run_program(ctx, request.script, "script");
    if (!duk_is_undefined(ctx, -1)) outcome.result = duk::script_text(ctx, -1);
    duk_pop(ctx);
    duk_get_prop_string(ctx, event, "rc");
    outcome.rc = duk_to_boolean(ctx, -1);
    duk_pop(ctx);
    duk_get_prop_string(ctx, event, "value");
    outcome.value = duk::script_text(ctx, -1);
    duk_pop(ctx);
    duk_get_prop_string(ctx, event, "change");
    outcome.change = duk::script_text(ctx, -1);
    duk_pop(ctx);
}

// The run on its own thread: a fresh heap, the host state in it, the scripts, and the
// host state's lists moved into the outcome whatever happened.
ScriptOutcome run_in_engine(const RunRequest& request) {
    duk::HeapLimits limits;
    limits.loop_iterations = request.limits.max_loop_iterations;
    limits.call_depth = request.limits.max_recursion_depth;
    limits.time_limit = request.options.time_limit;
    limits.memory_limit = request.options.memory_limit;
    auto heap = duk::Heap::make(limits);
    if (!heap) return failed_outcome(request.event, "the script engine could not start: " + heap.error());
    duk_context* ctx = heap->context();

    ScriptOutcome outcome;
    outcome.value = request.event.value;
    outcome.change = request.event.change;
    duk::put_host_data(ctx, std::make_shared<HostCell>(ScriptHostState(request.fields, request.document)));
    if (auto ran = duk::protect(ctx, [&](duk_context* c) { evaluate(c, request, outcome); }); !ran)
        outcome.error = std::move(ran.error());
    // A run that went past its cap ends there, also when the script caught the error,
    // and asks nothing of the document.
    if (duk::past_cap(ctx, outcome.error)) {
        outcome.error = std::string(duk::kPastTheCap);
        outcome.result.reset();
    }
    const bool at_cap = outcome.error == duk::kPastTheCap;
    duk::take_host_data<HostCell>(ctx)->take().hand_over(
        outcome, at_cap ? ScriptHostState::Handing::MessagesOnly : ScriptHostState::Handing::Everything);
    return outcome;
}

ScriptThreadStarter default_starter() {
    return [](const std::function<void()>& body) -> std::optional<std::string> {
        // Runs follow each other closely (one for each field a change recalculates), so
        // their threads are kept rather than started and ended for each.
        auto ran = base::run_on_kept_stack_thread(std::string(kDocumentScriptThreadName), kDocumentScriptStackBytes, body);
        if (!ran) return std::move(ran.error());
        return std::nullopt;
    };
}

}  // namespace

ScriptLimits default_script_limits() { return ScriptLimits{1'000'000, 256}; }

ScriptEvent ScriptEvent::document(std::string name) {
    return ScriptEvent{std::move(name), "Doc", "", "", std::nullopt, false};
}

ScriptEvent ScriptEvent::field(std::string name, std::string target_name, std::string value) {
    return ScriptEvent{std::move(name), "Field", std::move(value), "", std::move(target_name), true};
}

std::string_view host_action_name(const HostAction& action) {
    static constexpr std::string_view kNames[] = {"ResetForm", "Print",   "GoToPage", "LaunchUrl",
                                                  "SubmitForm", "SetFocus", "Beep"};
    return kNames[action.index()];
}

ScriptOutcome run_document_script(std::string_view script, const ScriptEvent& event, const ScriptDocument& document,
                                  const std::vector<ScriptField>& fields,
                                  const std::vector<std::string>& document_scripts, ScriptLimits limits,
                                  const DocumentRunOptions& options) {
    if (auto refused = check_script_text(script)) return failed_outcome(event, std::move(*refused));
    for (const std::string& document_script : document_scripts) {
        if (auto refused = check_script_text(document_script)) return failed_outcome(event, std::move(*refused));
    }

    const RunRequest request{script, event, document, fields, document_scripts, limits, options};
    std::optional<ScriptOutcome> outcome;
    const std::function<void()> body = [&request, &outcome] {
        try {
            outcome = run_in_engine(request);
        } catch (...) {
            base::report_internal_error(base::current_exception_text() + " (document script run)");
            outcome.reset();
        }
    };
    const ScriptThreadStarter starter = options.starter ? options.starter : default_starter();
    if (auto failure = starter(body)) return failed_outcome(event, "the script engine could not start: " + *failure);
    if (!outcome) return failed_outcome(event, std::string(kInternalError));
    return std::move(*outcome);
}

}  // namespace zantorel::js

// The XFA JavaScript run: heap, host, objects and globals in their order, the script
// through the evaluation wrapper, and the reply.
#include "zantorel/js/xfa/javascript.hpp"

#include <array>
#include <mutex>
#include <unordered_set>

#include "document/natives.hpp"
#include "duk/program.hpp"
#include "xfa/model.hpp"

namespace zantorel::js {

namespace {

using duk::Attributes;

// The script runs through direct eval inside a function whose `this` is its node: its
// top-level declarations stay local, and its last expression is the completion value.
constexpr std::string_view kEvaluationWrapper = "(function () { return eval(__xfa_src); }).call(__xfa_this)";
// The calls of the wrapper below the program itself (`call`, the wrapper's function and
// the eval code), which the call depth does not count against the script.
constexpr std::uint64_t kWrapperCalls = 3;
constexpr std::size_t kMaxScopeAncestors = 64;

// Names no node may take as a global.
constexpr std::array<std::string_view, 51> kReservedGlobalNames = {
    "xfa",        "event",     "app",         "console",  "util",           "this",
    "__xfa_this", "__xfa_src", "eval",        "arguments", "globalThis",    "window",
    "undefined",  "NaN",       "Infinity",    "Object",   "Function",       "Array",
    "Number",     "String",    "Boolean",     "Symbol",   "Date",           "RegExp",
    "Error",      "TypeError", "RangeError",  "SyntaxError", "Math",        "JSON",
    "Map",        "Set",       "WeakMap",     "WeakSet",  "Promise",        "Proxy",
    "Reflect",    "parseInt",  "parseFloat",  "isNaN",    "isFinite",       "encodeURIComponent",
    "decodeURIComponent", "encodeURI", "decodeURI", "escape", "unescape",   "BigInt",
    "ArrayBuffer", "DataView", "Intl"};

constexpr std::array<std::string_view, 15> kKeywords = {"var", "let",  "const", "function", "return",
                                                        "if",  "else", "for",   "while",    "new",
                                                        "null", "true", "false", "undefined", "typeof"};

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A name a global can carry: an ASCII identifier that is not one of the keywords.
bool is_plain_identifier(std::string_view name) {
    if (name.empty()) return false;
    const auto first_ok = [](char c) { return is_ascii_letter(c) || c == '_' || c == '$'; };
    if (!first_ok(name.front())) return false;
    for (const char c : name.substr(1))
        if (!first_ok(c) && !(c >= '0' && c <= '9')) return false;
    return std::find(kKeywords.begin(), kKeywords.end(), name) == kKeywords.end();
}

void define_global(duk_context* ctx, duk_idx_t global, std::string_view name) {
    duk::define_value(ctx, global, name, duk::kReadOnly);
}

// The objects below are made once per heap and shared by its runs (duk/heap.hpp); each
// run gets a copy of its own with the run's values in place of the placeholders.
constexpr const char* kEventKey = "xfaEvent";
constexpr const char* kXfaKey = "xfaObject";
constexpr const char* kUtilKey = "xfaUtil";

constexpr std::array<std::string_view, 9> kXfaMembers = {"form",     "host",   "layout",   "event",       "datasets",
                                                         "record",   "template", "resolveNode", "resolveNodes"};

void make_event_object(duk_context* ctx) {
    duk_push_object(ctx);
    const duk_idx_t event = duk_get_top_index(ctx);
    for (const std::string_view text : {"name", "newText", "prevText", "fullText", "change"})
        duk::define_text(ctx, event, text, "", duk::kAll);
    duk_push_undefined(ctx);
    duk::define_value(ctx, event, "target", duk::kAll);
    duk::define_number(ctx, event, "selStart", 0, duk::kAll);
    duk::define_number(ctx, event, "selEnd", 0, duk::kAll);
    for (const std::string_view flag : {"cancelAction", "reenter", "shift", "modifier", "keyDown"})
        duk::define_boolean(ctx, event, flag, false, duk::kAll);
    duk::define_number(ctx, event, "commitKey", 0, duk::kAll);
    duk::define_method<no_op_native>(ctx, event, "emit", 0, 0);
    duk::define_method<no_op_native>(ctx, event, "reset", 0, 0);
}

void make_xfa_object(duk_context* ctx) {
    duk_push_object(ctx);
    const duk_idx_t xfa_object = duk_get_top_index(ctx);
    for (const std::string_view member : kXfaMembers) {
        duk_push_undefined(ctx);
        duk::define_value(ctx, xfa_object, member, duk::kReadOnly);
    }
    duk::define_method<xfa::host_recalculate>(ctx, xfa_object, "recalculate", 1, 1);
    duk::define_method<xfa::host_relayout>(ctx, xfa_object, "remerge", 0, 0);
}

void make_util_object(duk_context* ctx) { push_util_object(ctx); }

void push_event_object(duk_context* ctx, const XfaRequest& request, XfaNodeIndex current) {
    duk::push_copy_of_shared_object(ctx, kEventKey, make_event_object);
    const duk_idx_t event = duk_get_top_index(ctx);
    const auto text = [&](std::string_view key, std::string_view value) {
        duk::push_text(ctx, value);
        duk::replace_own_value(ctx, event, key);
    };
    text("name", request.event_name);
    text("newText", request.new_text);
    text("prevText", request.previous_text);
    text("fullText", request.new_text);
    xfa::push_node(ctx, current);
    duk::replace_own_value(ctx, event, "target");
}

// xfa and its members, then the globals xfa, event and __xfa_this.
void define_xfa_globals(duk_context* ctx, duk_idx_t global, const XfaRequest& request, const XfaDocumentInfo& info,
                        XfaNodeIndex current) {
    xfa::push_node(ctx, 0);
    const duk_idx_t root = duk_get_top_index(ctx);
    xfa::push_node(ctx, current);
    const duk_idx_t self = duk_get_top_index(ctx);
    xfa::push_host_object(ctx, info);
    const duk_idx_t host = duk_get_top_index(ctx);
    xfa::push_layout_object(ctx);
    const duk_idx_t layout = duk_get_top_index(ctx);
    push_event_object(ctx, request, current);
    const duk_idx_t event = duk_get_top_index(ctx);
    duk_push_object(ctx);
    const duk_idx_t datasets = duk_get_top_index(ctx);
    duk_dup(ctx, root);
    duk::define_value(ctx, datasets, "data", duk::kReadOnly);
    xfa::push_ui_stub(ctx);
    const duk_idx_t template_stub = duk_get_top_index(ctx);
    xfa::push_resolver(ctx, current, false);
    const duk_idx_t resolve_node = duk_get_top_index(ctx);
    xfa::push_resolver(ctx, current, true);
    const duk_idx_t resolve_nodes = duk_get_top_index(ctx);

    duk::push_copy_of_shared_object(ctx, kXfaKey, make_xfa_object);
    const duk_idx_t xfa_object = duk_get_top_index(ctx);
    const std::array<duk_idx_t, kXfaMembers.size()> values = {root, host, layout,        event,        datasets,
                                                              root, template_stub, resolve_node, resolve_nodes};
    for (std::size_t i = 0; i < kXfaMembers.size(); ++i) {
        duk_dup(ctx, values[i]);
        duk::replace_own_value(ctx, xfa_object, kXfaMembers[i]);
    }

    duk_dup(ctx, xfa_object);
    define_global(ctx, global, "xfa");
    duk_dup(ctx, event);
    define_global(ctx, global, "event");
    duk_dup(ctx, self);
    define_global(ctx, global, "__xfa_this");
    duk_set_top(ctx, root);
}

// The current node and at most 64 of its ancestors, nearest first.
std::vector<XfaNodeIndex> scope_chain(duk_context* ctx, XfaNodeIndex current) {
    std::vector<XfaNodeIndex> chain{current};
    const xfa::ReadHost host = xfa::read_host(ctx);
    const XfaNodeRecord* record = xfa::live_record(ctx, host, current);
    while (record && record->parent && chain.size() <= kMaxScopeAncestors) {
        chain.push_back(*record->parent);
        record = xfa::live_record(ctx, host, *record->parent);
    }
    return chain;
}

// One global for each reachable child name, nearest scope first, and for repeatable
// children also "_" and the name for their instance manager.
void define_node_name_globals(duk_context* ctx, duk_idx_t global, XfaNodeIndex current) {
    // The reserved names are looked up in a set made once; `taken` holds the names this
    // run has defined.
    static const std::unordered_set<std::string_view> reserved(kReservedGlobalNames.begin(),
                                                               kReservedGlobalNames.end());
    std::unordered_set<std::string> taken;
    for (const XfaNodeIndex scope : scope_chain(ctx, current)) {
        struct Child {
            XfaNodeIndex index;
            std::string name;
            bool repeatable;
        };
        std::vector<Child> children;
        {
            const xfa::ReadHost host = xfa::read_host(ctx);
            const XfaNodeRecord* record = xfa::live_record(ctx, host, scope);
            if (!record) continue;
            const std::vector<XfaNodeIndex> indices = record->children;
            for (const XfaNodeIndex c : indices) {
                // The instances of a repeated subform follow one another; only the first of
                // a run of the same name can be defined, so the rest are not copied.
                const XfaNodeRecord* child = xfa::live_record(ctx, host, c);
                if (child && (children.empty() || children.back().name != child->name))
                    children.push_back({c, child->name, child->repeatable});
            }
        }
        for (const Child& child : children) {
            if (!is_plain_identifier(child.name) || reserved.contains(child.name) || taken.contains(child.name))
                continue;
            xfa::push_node(ctx, child.index);
            define_global(ctx, global, child.name);
            if (child.repeatable) {
                xfa::push_instance_manager(ctx, scope, child.name);
                define_global(ctx, global, "_" + child.name);
            }
            taken.insert(child.name);
        }
    }
}

// The text of the completion value on top of the stack; the empty text when its
// conversion throws.
duk_ret_t completion_text(duk_context* ctx) {
    duk_to_string(ctx, 0);
    return 1;
}

void read_completion(duk_context* ctx, XfaReply& reply) {
    if (duk_is_undefined(ctx, -1)) return;
    if (duk_is_null(ctx, -1)) {
        reply.result = std::string();
        return;
    }
    if (duk_is_boolean(ctx, -1)) reply.result_flag = duk_get_boolean(ctx, -1) != 0;
    if (duk_is_string(ctx, -1) && !duk_is_symbol(ctx, -1)) {
        reply.result = duk::string_at(ctx, -1);
        return;
    }
    duk::push_native<completion_text>(ctx, "", 1, 1);
    duk_dup(ctx, -2);
    reply.result = duk_pcall(ctx, 1) == DUK_EXEC_SUCCESS ? duk::string_at(ctx, -1) : std::string();
    duk_pop(ctx);
}

struct RunInputs {
    const XfaRequest& request;
    const XfaDocumentInfo& info;
    const std::function<void()>& notify_started;
    const XfaJavaScriptOptions& options;
};

// Steps 4 to 11 of a run, inside its protected step.
void set_up_and_evaluate(duk_context* ctx, const RunInputs& in, XfaReply& reply) {
    XfaNodeIndex current;
    {
        const xfa::ReadHost host = xfa::read_host(ctx);
        current = xfa::answer(ctx, host->current_node());
    }
    duk_push_global_object(ctx);
    const duk_idx_t global = duk_get_top_index(ctx);
    define_xfa_globals(ctx, global, in.request, in.info, current);
    xfa::push_app_object(ctx);
    define_global(ctx, global, "app");
    xfa::push_console_object(ctx);
    define_global(ctx, global, "console");
    duk::push_copy_of_shared_object(ctx, kUtilKey, make_util_object);
    define_global(ctx, global, "util");
    define_node_name_globals(ctx, global, current);

    in.notify_started();
    duk::HeapState& state = duk::heap_state(ctx);
    state.deadline = deadline_after(duk::Clock::now(), in.request.time_limit);
    const auto margin = std::chrono::duration_cast<duk::Clock::duration>(in.options.deadline_margin);
    state.deadline = state.deadline >= duk::Clock::time_point::max() - margin ? duk::Clock::time_point::max()
                                                                              : state.deadline + margin;

    duk::push_text(ctx, in.request.script);
    // The same script run again (a calculation each time its inputs change) is compiled once.
    duk::keep_eval_compilations_of(ctx, -1);
    define_global(ctx, global, "__xfa_src");
    duk::run_fixed_program(ctx, kEvaluationWrapper, "script");
    read_completion(ctx, reply);
    duk_pop_2(ctx);
}

}  // namespace

void engine_warm_up() {
    static std::once_flag once;
    std::call_once(once, [] {
        auto heap = duk::Heap::make(duk::HeapLimits{});
        if (!heap) return;
        (void)duk::protect(heap->context(), [](duk_context* ctx) {
            duk::run_program(ctx, "(function () { return eval('0'); }).call({})", "warm-up");
            duk_pop(ctx);
        });
    });
}

void end_pending_xfa_run() { duk::end_pending_kept_heap_run(); }

XfaReply run_xfa_javascript(const XfaRequest& request, const XfaDocumentInfo& info,
                            const std::function<void()>& notify_started, const XfaJavaScriptOptions& options) {
    engine_warm_up();
    duk::HeapLimits limits;
    limits.loop_iterations = request.limits.max_loop_iterations;
    limits.call_depth = request.limits.max_recursion_depth > UINT64_MAX - kWrapperCalls
                            ? UINT64_MAX
                            : request.limits.max_recursion_depth + kWrapperCalls;
    limits.time_limit = options.set_up_limit;
    limits.memory_limit = options.memory_limit;
    auto run = duk::KeptHeapRun::start(limits);
    if (!run) return XfaReply::failure("the script engine could not start: " + run.error());
    run->end_later();
    duk_context* ctx = run->context();

    const XfaHostFactory& factory = options.host_factory;
    std::unique_ptr<XfaHost> made = factory ? factory(request.form_tree, request.node_path, info)
                                            : make_program_xfa_host(request.form_tree, request.node_path, info);
    duk::put_host_data(ctx, std::make_shared<xfa::HostCell>(std::move(made)));

    XfaReply reply;
    const RunInputs inputs{request, info, notify_started, options};
    if (auto ran = duk::protect(ctx, [&](duk_context* c) { set_up_and_evaluate(c, inputs, reply); }); !ran) {
        reply.error = std::move(ran.error());
        reply.result.reset();
        reply.result_flag.reset();
    }
    // A run that went past its cap ends there, also when the script caught the error,
    // and leaves nothing to apply: only its messages stay.
    if (duk::past_cap(ctx, reply.error)) {
        reply.error = std::string(duk::kPastTheCap);
        reply.result.reset();
        reply.result_flag.reset();
    }
    const std::unique_ptr<XfaHost> host = duk::take_host_data<xfa::HostCell>(ctx)->take();
    reply.collect(*host);
    if (reply.error == duk::kPastTheCap)
        std::erase_if(reply.effects, [](const XfaEffect& effect) { return effect.kind != XfaEffectKind::Message; });
    reply.cut_result();
    return reply;
}

}  // namespace zantorel::js

// The natives of `app`, `console` and the document's own functions and properties,
// and the services all document natives share.
#include <cmath>
#include <limits>

#include "document/natives.hpp"

namespace zantorel::js {

namespace {

using duk::Attributes;

HostCell& host_cell(duk_context* ctx) {
    HostCell* cell = duk::find_host_data<HostCell>(ctx);
    if (!cell) duk::throw_type_error(ctx, kHostNotSetUp);
    return *cell;
}

// app

duk_ret_t app_alert(duk_context* ctx) {
    const std::string message = text_argument(ctx, 0, "cMsg");
    record_in_host(ctx, [&](ScriptHostState& state) { state.add_alert(message); });
    duk_push_int(ctx, 1);
    return 1;
}

duk_ret_t app_beep(duk_context* ctx) {
    record_in_host(ctx, [](ScriptHostState& state) { state.add_request(BeepAction{}); });
    return 0;
}

duk_ret_t app_launch_url(duk_context* ctx) {
    std::string url = text_argument(ctx, 0, "cURL");
    record_in_host(ctx, [&](ScriptHostState& state) { state.add_request(LaunchUrlAction{std::move(url)}); });
    return 0;
}

duk_ret_t app_timer(duk_context* ctx) {
    duk_push_object(ctx);
    return 1;
}

// console

duk_ret_t console_println(duk_context* ctx) {
    const std::string line = duk::script_text(ctx, 0);
    record_in_host(ctx, [&](ScriptHostState& state) { state.add_console_line(line); });
    return 0;
}

duk_ret_t console_clear(duk_context* ctx) {
    record_in_host(ctx, [](ScriptHostState& state) { state.clear_console(); });
    return 0;
}

// the document

duk_ret_t get_field(duk_context* ctx) {
    const std::string name = duk::script_text(ctx, 0);
    std::optional<std::string> found;
    {
        const auto state = host_state(ctx);
        if (state->field_index(name)) {
            found = name;
        } else if (const auto first = state->first_field_with_prefix(name + ".")) {
            found = state->field_at(*first).name;
        }
    }
    if (!found) {
        duk_push_null(ctx);
        return 1;
    }
    push_field_object(ctx, *found);
    return 1;
}

duk_ret_t get_nth_field_name(duk_context* ctx) {
    const std::uint64_t position = position_of(number_argument(ctx, 0));
    std::optional<std::string> name;
    {
        const auto state = host_state(ctx);
        if (position < state->field_count()) name = state->field_at(position).name;
    }
    if (name) {
        duk::push_text(ctx, *name);
    } else {
        duk_push_null(ctx);
    }
    return 1;
}

duk_ret_t reset_form(duk_context* ctx) {
    duk::NativeMemory held(ctx);
    std::vector<std::string> names = name_list_argument(ctx, 0, held);
    record_in_host(ctx, held, [&](ScriptHostState& state) { state.add_request(ResetFormAction{std::move(names)}); });
    return 0;
}

duk_ret_t print_document(duk_context* ctx) {
    record_in_host(ctx, [](ScriptHostState& state) { state.add_request(PrintAction{}); });
    return 0;
}

duk_ret_t submit_form(duk_context* ctx) {
    std::string url;
    if (duk_is_object(ctx, 0) && !duk_is_array(ctx, 0)) {
        duk_get_prop_string(ctx, 0, "cURL");
        url = duk::script_text(ctx, -1);
        duk_pop(ctx);
    } else {
        url = duk::script_text(ctx, 0);
    }
    record_in_host(ctx, [&](ScriptHostState& state) { state.add_request(SubmitFormAction{std::move(url)}); });
    return 0;
}

duk_ret_t num_fields(duk_context* ctx) {
    const std::size_t count = host_state(ctx)->field_count();
    duk_push_number(ctx, static_cast<double>(count));
    return 1;
}

duk_ret_t page_number(duk_context* ctx) {
    const std::uint64_t page = host_state(ctx)->page_number();
    duk_push_number(ctx, static_cast<double>(page));
    return 1;
}

duk_ret_t set_page_number(duk_context* ctx) {
    const double wanted = number_argument(ctx, 0);
    record_in_host(ctx, [&](ScriptHostState& state) {
        const std::uint64_t last = state.page_count() == 0 ? 0 : state.page_count() - 1;
        const std::uint64_t page = std::min(position_of(wanted), last);
        state.set_page_number(page);
        state.add_request(GoToPageAction{page});
    });
    return 0;
}

}  // namespace

HostCell::Shared host_state(duk_context* ctx) {
    auto borrowed = host_cell(ctx).borrow();
    if (!borrowed) duk::throw_type_error(ctx, "the script host is busy");
    return std::move(*borrowed);
}

HostCell::Exclusive host_state_for_change(duk_context* ctx) {
    duk::refuse_past_cap(ctx);
    auto borrowed = host_cell(ctx).borrow_mut();
    if (!borrowed) duk::throw_type_error(ctx, "the script host is busy");
    return std::move(*borrowed);
}

void push_argument(duk_context* ctx, duk_idx_t index) {
    if (index < duk_get_top(ctx)) {
        duk_dup(ctx, index);
    } else {
        duk_push_undefined(ctx);
    }
}

double number_argument(duk_context* ctx, duk_idx_t index) {
    push_argument(ctx, index);
    const double number = duk_to_number(ctx, -1);
    duk_pop(ctx);
    return number;
}

bool boolean_argument(duk_context* ctx, duk_idx_t index) {
    push_argument(ctx, index);
    const bool truth = duk_to_boolean(ctx, -1);
    duk_pop(ctx);
    return truth;
}

std::string text_argument(duk_context* ctx, duk_idx_t index, std::string_view key) {
    push_argument(ctx, index);
    std::string text;
    if (duk_is_object(ctx, -1) && !duk_is_array(ctx, -1) && !duk_is_callable(ctx, -1)) {
        duk_get_prop_lstring(ctx, -1, key.data(), key.size());
        text = duk::script_text(ctx, -1);
        duk_pop(ctx);
    } else {
        text = duk::script_text(ctx, -1);
    }
    duk_pop(ctx);
    return text;
}

namespace {

// The text of the value on top of the stack, counted in `held` before it is copied.
std::string held_text(duk_context* ctx, duk::NativeMemory& held) {
    if (duk_is_null_or_undefined(ctx, -1)) {
        held.take(duk::held_bytes({}));
        return {};
    }
    if (!duk_is_string(ctx, -1) || duk_is_symbol(ctx, -1)) duk_to_string(ctx, -1);
    duk_size_t length = 0;
    const char* bytes = duk_get_lstring(ctx, -1, &length);
    held.take(duk::held_bytes(std::string_view(bytes, length)));
    return duk::string_at(ctx, -1);
}

// Elements copied between two looks at the deadline.
constexpr duk_size_t kElementsBetweenDeadlineChecks = 4096;

}  // namespace

std::vector<std::string> name_list_argument(duk_context* ctx, duk_idx_t index, duk::NativeMemory& held) {
    push_argument(ctx, index);
    std::vector<std::string> names;
    if (duk_is_null_or_undefined(ctx, -1)) {
        // no names
    } else if (duk_is_array(ctx, -1)) {
        const duk_size_t length = duk_get_length(ctx, -1);
        if (length > kMaxArrayArgument) duk::throw_type_error(ctx, "array length exceeds " + std::to_string(kMaxArrayArgument));
        names.reserve(length);
        for (duk_size_t i = 0; i < length; ++i) {
            if (i % kElementsBetweenDeadlineChecks == 0) duk::check_deadline(ctx);
            duk_get_prop_index(ctx, -1, static_cast<duk_uarridx_t>(i));
            names.push_back(held_text(ctx, held));
            duk_pop(ctx);
        }
    } else {
        names.push_back(held_text(ctx, held));
    }
    duk_pop(ctx);
    return names;
}

std::uint64_t position_of(double number) {
    if (!(number > 0)) return 0;
    if (number >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(number);
}

std::int32_t int32_of(double number) {
    if (std::isnan(number)) return 0;
    if (number >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (number <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(number);
}

std::int64_t int64_of(double number) {
    if (std::isnan(number)) return 0;
    if (number >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    if (number <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(number);
}

duk_ret_t no_op_native(duk_context*) { return 0; }

duk_ret_t response_native(duk_context* ctx) {
    duk_push_null(ctx);
    return 1;
}

void define_document_functions(duk_context* ctx, duk_idx_t global) {
    duk::define_method<get_field>(ctx, global, "getField", 1, 1);
    duk::define_method<get_nth_field_name>(ctx, global, "getNthFieldName", 1, 1);
    duk::define_method<reset_form>(ctx, global, "resetForm", 1, 1);
    duk::define_method<print_document>(ctx, global, "print", 0, 1);
    duk::define_method<submit_form>(ctx, global, "submitForm", 1, 1);
    duk::define_method<no_op_native>(ctx, global, "mailDoc", 0, 1);
    duk::define_method<no_op_native>(ctx, global, "calculateNow", 0, 0);
    duk::define_method<no_op_native>(ctx, global, "syncAnnotScan", 0, 0);
    duk::define_method<no_op_native>(ctx, global, "dirty", 0, 0);
}

void define_document_accessors(duk_context* ctx, duk_idx_t global) {
    duk::push_native<num_fields>(ctx, "numFields", 0, 0);
    duk::define_accessor(ctx, global, "numFields", false, Attributes::None);
    duk::push_native<page_number>(ctx, "pageNum", 0, 0);
    duk::push_native<set_page_number>(ctx, "pageNum", 1, 1);
    duk::define_accessor(ctx, global, "pageNum", true, Attributes::None);
}

void push_app_object(duk_context* ctx) {
    duk_push_object(ctx);
    const duk_idx_t app = duk_get_top_index(ctx);
    duk::define_method<app_alert>(ctx, app, "alert", 1, 1);
    duk::define_method<app_beep>(ctx, app, "beep", 0, 0);
    duk::define_method<response_native>(ctx, app, "response", 0, 1);
    duk::define_method<app_launch_url>(ctx, app, "launchURL", 1, 2);
    duk::define_method<app_timer>(ctx, app, "setTimeOut", 0, 2);
    duk::define_method<app_timer>(ctx, app, "setInterval", 0, 2);
    duk::define_method<no_op_native>(ctx, app, "clearTimeOut", 0, 1);
    duk::define_method<no_op_native>(ctx, app, "clearInterval", 0, 1);
    define_viewer_facts(ctx, app, true);
}

void define_viewer_facts(duk_context* ctx, duk_idx_t app, bool forms_version) {
    // What the host says of itself, word for word.
    duk::define_text(ctx, app, "viewerType", "Exchange-Pro", Attributes::None);
    duk::define_text(ctx, app, "viewerVariation", "Full", Attributes::None);
    duk::define_constant(ctx, app, "viewerVersion", 24);
    if (forms_version) duk::define_constant(ctx, app, "formsVersion", 24);
    duk::define_text(ctx, app, "platform", "WIN", Attributes::None);
    duk::define_text(ctx, app, "language", "ENU", Attributes::None);
}

void push_console_object(duk_context* ctx) {
    duk_push_object(ctx);
    const duk_idx_t console = duk_get_top_index(ctx);
    duk::define_method<console_println>(ctx, console, "println", 1, 1);
    duk::define_method<no_op_native>(ctx, console, "show", 0, 0);
    duk::define_method<no_op_native>(ctx, console, "hide", 0, 0);
    duk::define_method<console_clear>(ctx, console, "clear", 0, 0);
}

}  // namespace zantorel::js

// The natives of xfa.host, xfa.layout and the XFA session's app and console. What
// the engine must do after the run (show a message, reset data, print, save, open an
// address, move the focus, beep, recalculate, lay out again) is only recorded as an
// effect; nothing here waits for an answer.
#include "document/natives.hpp"
#include "xfa/model.hpp"
#include "zantorel/base/text.hpp"
#include "zantorel/base/utf8.hpp"

namespace zantorel::js::xfa {

namespace {

using duk::Attributes;

// Passes one effect to the host, with the copies `held` counted while it was made.
duk_ret_t record_request(duk_context* ctx, XfaEffect effect, duk::NativeMemory& held) {
    {
        const WriteHost host = write_host(ctx);
        answer(ctx, host->record_effect(std::move(effect)));
    }
    count_kept_records(ctx, held);
    return 0;
}

duk_ret_t record_request(duk_context* ctx, XfaEffect effect) {
    duk::NativeMemory held(ctx);
    return record_request(ctx, std::move(effect), held);
}

duk_ret_t host_message_box(duk_context* ctx) {
    std::string message = duk::script_text(ctx, 0);
    record_request(ctx, XfaEffect::message(std::move(message)));
    duk_push_int(ctx, 1);
    return 1;
}

// Targets split off between two looks at the deadline.
constexpr std::size_t kTargetsBetweenDeadlineChecks = 4096;

// The comma-separated SOM expressions of a data reset; the text and every target are
// counted against the run's memory as they are copied.
// Doubles the list's room, counting the new room before it is taken: while the list moves
// its entries over, the old room and the new one are both held.
void grow_counted(std::vector<std::string>& list, duk::NativeMemory& held) {
    const std::size_t room = std::max<std::size_t>(16, list.capacity() * 2);
    held.take(room * sizeof(std::string));
    list.reserve(room);
}

duk_ret_t host_reset_data(duk_context* ctx) {
    duk::NativeMemory held(ctx);
    push_argument(ctx, 0);
    if (!duk_is_null_or_undefined(ctx, -1) && (!duk_is_string(ctx, -1) || duk_is_symbol(ctx, -1)))
        duk_to_string(ctx, -1);
    duk_size_t length = 0;
    const char* bytes = duk_is_string(ctx, -1) ? duk_get_lstring(ctx, -1, &length) : nullptr;
    held.take(duk::held_bytes(std::string_view(bytes ? bytes : "", length)));
    const std::string text = duk::script_text(ctx, -1);
    duk_pop(ctx);
    std::vector<std::string> targets;
    std::size_t split = 0;
    for (std::size_t start = 0; start <= text.size(); ++split) {
        if (split % kTargetsBetweenDeadlineChecks == 0) duk::check_deadline(ctx);
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view trimmed = base::trim_white_space(std::string_view(text).substr(start, comma - start));
        start = comma + 1;
        if (trimmed.empty()) continue;
        if (targets.size() == targets.capacity()) grow_counted(targets, held);
        held.take(duk::held_bytes(trimmed));
        targets.emplace_back(trimmed);
    }
    return record_request(ctx, XfaEffect::reset_data(std::move(targets)), held);
}

duk_ret_t host_print(duk_context* ctx) { return record_request(ctx, XfaEffect::plain(XfaEffectKind::Print)); }
duk_ret_t host_beep(duk_context* ctx) { return record_request(ctx, XfaEffect::plain(XfaEffectKind::Beep)); }

duk_ret_t host_goto_url(duk_context* ctx) {
    // Only recorded: whoever carries it out goes through the link prompt.
    std::string address = duk::script_text(ctx, 0);
    return record_request(ctx, XfaEffect::open_url(std::move(address)));
}

// The node an object designates, when it carries a usable `__xfaNode`.
std::optional<XfaNodeIndex> designated_node(duk_context* ctx, duk_idx_t index) {
    if (!duk_is_object(ctx, index)) return std::nullopt;
    duk_get_prop_string(ctx, index, "__xfaNode");
    const double number = duk_to_number(ctx, -1);
    duk_pop(ctx);
    return script_count(number);
}

duk_ret_t host_set_focus(duk_context* ctx) {
    std::string target;
    if (const std::optional<XfaNodeIndex> node = designated_node(ctx, 0)) {
        const ReadHost host = read_host(ctx);
        if (const XfaNodeRecord* record = live_record(ctx, host, *node)) target = record->som;
    } else {
        std::string text = duk::script_text(ctx, 0);
        const ReadHost host = read_host(ctx);
        const XfaNodeIndex current = answer(ctx, host->current_node());
        const std::vector<XfaNodeIndex> found = answer(ctx, host->resolve_som(current, text));
        const XfaNodeRecord* first = found.empty() ? nullptr : live_record(ctx, host, found.front());
        target = first ? first->som : std::move(text);
    }
    return record_request(ctx, XfaEffect::focus(std::move(target)));
}

duk_ret_t app_exec_menu_item(duk_context* ctx) {
    const std::string item = duk::script_text(ctx, 0);
    if (item == "Save" || item == "SaveAs") return record_request(ctx, XfaEffect::plain(XfaEffectKind::Save));
    if (item == "Print") return record_request(ctx, XfaEffect::plain(XfaEffectKind::Print));
    return 0;
}

duk_ret_t console_println(duk_context* ctx) {
    std::string line = duk::script_text(ctx, 0);
    {
        const WriteHost host = write_host(ctx);
        answer(ctx, host->append_console_line(std::move(line)));
    }
    count_kept_records(ctx);
    return 0;
}

XfaDocumentInfo document_info(duk_context* ctx) {
    const ReadHost host = read_host(ctx);
    return answer(ctx, host->document_info());
}

duk_ret_t layout_page(duk_context* ctx) {
    duk_push_number(ctx, static_cast<double>(document_info(ctx).current_page) + 1);
    return 1;
}

duk_ret_t layout_abs_page(duk_context* ctx) {
    duk_push_number(ctx, static_cast<double>(document_info(ctx).current_page));
    return 1;
}

duk_ret_t layout_page_count(duk_context* ctx) {
    duk_push_number(ctx, static_cast<double>(document_info(ctx).page_count));
    return 1;
}

duk_ret_t layout_zero(duk_context* ctx) {
    duk_push_int(ctx, 0);
    return 1;
}

}  // namespace

duk_ret_t host_recalculate(duk_context* ctx) { return record_request(ctx, XfaEffect::plain(XfaEffectKind::Recalculate)); }
duk_ret_t host_relayout(duk_context* ctx) { return record_request(ctx, XfaEffect::plain(XfaEffectKind::Relayout)); }

namespace {

// The objects below are made once per heap and shared by its runs (duk/heap.hpp); each
// run gets a copy of its own, with its own values where the run's document differs.
constexpr const char* kHostKey = "xfaHost";
constexpr const char* kLayoutKey = "xfaLayout";
constexpr const char* kAppKey = "xfaApp";
constexpr const char* kConsoleKey = "xfaConsole";

void make_host_object(duk_context* ctx) {
    duk_push_object(ctx);
    const duk_idx_t host = duk_get_top_index(ctx);
    duk::define_method<host_message_box>(ctx, host, "messageBox", 1, 4);
    duk::define_method<host_reset_data>(ctx, host, "resetData", 1, 1);
    duk::define_method<host_print>(ctx, host, "print", 0, 8);
    duk::define_method<host_beep>(ctx, host, "beep", 0, 1);
    duk::define_method<host_goto_url>(ctx, host, "gotoURL", 1, 2);
    duk::define_method<host_set_focus>(ctx, host, "setFocus", 1, 1);
    duk::define_method<response_native>(ctx, host, "response", 0, 4);
    duk::define_method<no_op_native>(ctx, host, "openList", 0, 1);
    duk::define_method<no_op_native>(ctx, host, "exportData", 0, 2);
    duk::define_method<no_op_native>(ctx, host, "importData", 0, 1);
    duk::define_method<no_op_native>(ctx, host, "pageDown", 0, 0);
    duk::define_method<no_op_native>(ctx, host, "pageUp", 0, 0);
    duk::define_method<no_op_native>(ctx, host, "getFocus", 0, 0);
    // The document's own values are set in each run's copy.
    duk::define_number(ctx, host, "currentPage", 0, duk::kReadOnly);
    duk::define_number(ctx, host, "numPages", 0, duk::kReadOnly);
    // What the host says of itself, word for word.
    duk::define_text(ctx, host, "name", "Acrobat", Attributes::None);
    duk::define_text(ctx, host, "appType", "Exchange-Pro", Attributes::None);
    duk::define_text(ctx, host, "version", "11", Attributes::None);
    duk::define_text(ctx, host, "variation", "Full", Attributes::None);
    duk::define_text(ctx, host, "language", "en", Attributes::None);
    duk::define_text(ctx, host, "platform", "WIN", Attributes::None);
    duk::define_boolean(ctx, host, "calculationsEnabled", true, duk::kReadOnly);
    duk::define_boolean(ctx, host, "validationsEnabled", true, duk::kReadOnly);
    duk::define_text(ctx, host, "title", "", duk::kReadOnly);
}

void make_layout_object(duk_context* ctx) {
    duk_push_object(ctx);
    const duk_idx_t layout = duk_get_top_index(ctx);
    duk::define_method<layout_page>(ctx, layout, "page", 0, 1);
    duk::define_method<layout_abs_page>(ctx, layout, "absPage", 0, 1);
    duk::define_method<layout_page_count>(ctx, layout, "pageCount", 0, 0);
    duk::define_method<layout_page_count>(ctx, layout, "absPageCount", 0, 0);
    duk::define_method<host_relayout>(ctx, layout, "relayout", 0, 0);
    duk::define_method<host_relayout>(ctx, layout, "relayoutPageArea", 0, 0);
    for (const std::string_view measure : {"h", "w", "x", "y"}) duk::define_method<layout_zero>(ctx, layout, measure, 0, 2);
    duk::define_method<layout_zero>(ctx, layout, "pageSpan", 0, 1);
    duk::define_boolean(ctx, layout, "ready", true, Attributes::None);
}

void make_app_object(duk_context* ctx) {
    duk_push_object(ctx);
    const duk_idx_t app = duk_get_top_index(ctx);
    duk::define_method<host_message_box>(ctx, app, "alert", 1, 4);
    duk::define_method<host_beep>(ctx, app, "beep", 0, 1);
    duk::define_method<response_native>(ctx, app, "response", 0, 1);
    duk::define_method<host_goto_url>(ctx, app, "launchURL", 1, 2);
    duk::define_method<app_exec_menu_item>(ctx, app, "execMenuItem", 1, 1);
    duk::define_method<no_op_native>(ctx, app, "setTimeOut", 0, 2);
    duk::define_method<no_op_native>(ctx, app, "setInterval", 0, 2);
    duk::define_method<no_op_native>(ctx, app, "clearTimeOut", 0, 1);
    duk::define_method<no_op_native>(ctx, app, "clearInterval", 0, 1);
    define_viewer_facts(ctx, app, false);
}

void make_console_object(duk_context* ctx) {
    duk_push_object(ctx);
    const duk_idx_t console = duk_get_top_index(ctx);
    duk::define_method<console_println>(ctx, console, "println", 1, 1);
    duk::define_method<no_op_native>(ctx, console, "show", 0, 0);
    duk::define_method<no_op_native>(ctx, console, "hide", 0, 0);
    duk::define_method<no_op_native>(ctx, console, "clear", 0, 0);
}

}  // namespace

void push_host_object(duk_context* ctx, const XfaDocumentInfo& info) {
    duk::push_copy_of_shared_object(ctx, kHostKey, make_host_object);
    duk_push_number(ctx, static_cast<double>(info.current_page));
    duk::replace_own_value(ctx, -2, "currentPage");
    duk_push_number(ctx, static_cast<double>(info.page_count));
    duk::replace_own_value(ctx, -2, "numPages");
    duk::push_text(ctx, info.title);
    duk::replace_own_value(ctx, -2, "title");
}

void push_layout_object(duk_context* ctx) { duk::push_copy_of_shared_object(ctx, kLayoutKey, make_layout_object); }

void push_app_object(duk_context* ctx) { duk::push_copy_of_shared_object(ctx, kAppKey, make_app_object); }

void push_console_object(duk_context* ctx) { duk::push_copy_of_shared_object(ctx, kConsoleKey, make_console_object); }

}  // namespace zantorel::js::xfa

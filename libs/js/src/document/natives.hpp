// What every native of the document host shares: reading arguments, finding the run's
// host state, and the numbers scripts give as positions and codes.
//
// Every native converts its arguments first (a conversion may run script code) and
// takes the host state only afterwards, for one host operation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/host_state.hpp"
#include "duk/borrow_cell.hpp"
#include "duk/heap.hpp"
#include "duk/objects.hpp"
#include "duk/text.hpp"

namespace zantorel::js {

using HostCell = duk::BorrowCell<ScriptHostState>;

inline constexpr std::string_view kHostNotSetUp = "the script host is not set up";
inline constexpr std::uint64_t kMaxArrayArgument = 1048576;

// The run's host state, shared or for a change: TypeError "the script host is not set
// up" in a heap the run did not prepare. Once the run went past its memory cap nothing
// more is changed (duk::refuse_past_cap).
HostCell::Shared host_state(duk_context* ctx);
HostCell::Exclusive host_state_for_change(duk_context* ctx);

// Records something in the run's host state (a message, a line, a request, a field
// change), then counts what the state keeps against the run's memory cap, with the
// copies `held` counted while they were made (see duk::count_host_records).
template <class Record>
void record_in_host(duk_context* ctx, duk::NativeMemory& held, Record&& record) {
    std::size_t kept = 0;
    {
        const auto state = host_state_for_change(ctx);
        record(*state);
        kept = state->kept_bytes();
    }
    duk::count_host_records(ctx, kept, held);
}
template <class Record>
void record_in_host(duk_context* ctx, Record&& record) {
    duk::NativeMemory held(ctx);
    record_in_host(ctx, held, std::forward<Record>(record));
}

// An argument given as it is or as the property `key` of an argument object (an
// object that is neither an array nor callable).
std::string text_argument(duk_context* ctx, duk_idx_t index, std::string_view key);

// A list of texts from one argument: none for undefined and null, one per element of
// an array (more than 1,048,576 elements: TypeError "array length exceeds 1048576"),
// else the one text of the value. Each copy is counted in `held` before it is made, and
// the deadline is looked at as the elements are read.
std::vector<std::string> name_list_argument(duk_context* ctx, duk_idx_t index, duk::NativeMemory& held);

// The argument at `index`, or undefined past the arguments given.
void push_argument(duk_context* ctx, duk_idx_t index);
double number_argument(duk_context* ctx, duk_idx_t index);  // ToNumber
bool boolean_argument(duk_context* ctx, duk_idx_t index);   // ToBoolean

// A number used as a position: cut toward zero, saturating; not-a-number and values
// not above zero give 0.
std::uint64_t position_of(double number);
// Cut toward zero to a 32-bit or 64-bit integer, saturating; not-a-number gives 0.
std::int32_t int32_of(double number);
std::int64_t int64_of(double number);

// Shared by several objects: records nothing and answers undefined; `app.response`,
// which answers null.
duk_ret_t no_op_native(duk_context* ctx);
duk_ret_t response_native(duk_context* ctx);

// The objects and globals of a run, each defined on the global object.
void define_document_functions(duk_context* ctx, duk_idx_t global);  // getNthFieldName ... dirty
void define_document_accessors(duk_context* ctx, duk_idx_t global);  // numFields, pageNum
void push_app_object(duk_context* ctx);
// What `app` says of the viewer (viewerType ... language), with formsVersion for
// document scripts.
void define_viewer_facts(duk_context* ctx, duk_idx_t app, bool forms_version);
void push_console_object(duk_context* ctx);
void push_util_object(duk_context* ctx);
void push_display_object(duk_context* ctx);
void push_color_object(duk_context* ctx);

// The `color` array of a stored colour list (no colour: ["T"]).
void push_color_list_array(duk_context* ctx, const std::optional<ColorList>& colour);

// A field object for the name; it holds nothing but the name and never checks it.
void push_field_object(duk_context* ctx, std::string_view name);

}  // namespace zantorel::js

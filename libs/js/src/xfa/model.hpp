// What the natives of the XFA object model share: the run's host inside the heap,
// taken for one host operation at a time, and the script-side shapes of nodes (node
// proxies, node lists, instance managers, resolvers and stubs).
//
// Every native converts its arguments first (a conversion may run script code), then
// takes the host, copies out what it needs and lets it go before it builds anything
// that takes the host again. Only node indices are kept across calls: a record the
// host hands out is valid only until the table next changes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "duk/borrow_cell.hpp"
#include "duk/heap.hpp"
#include "duk/objects.hpp"
#include "duk/text.hpp"
#include "zantorel/js/xfa/host.hpp"

namespace zantorel::js::xfa {

using HostCell = duk::BorrowCell<std::unique_ptr<XfaHost>>;

inline constexpr std::string_view kHostNotSetUp = "the XFA script host is not set up";
inline constexpr std::string_view kNotANode = "not an XFA node";

// The host taken for reading or for a change.
class ReadHost {
public:
    explicit ReadHost(HostCell::Shared borrowed) : borrowed_(std::move(borrowed)) {}
    const XfaHost* operator->() const { return borrowed_->get(); }

private:
    HostCell::Shared borrowed_;
};

class WriteHost {
public:
    explicit WriteHost(HostCell::Exclusive borrowed) : borrowed_(std::move(borrowed)) {}
    XfaHost* operator->() const { return borrowed_->get(); }

private:
    HostCell::Exclusive borrowed_;
};

// TypeError "the XFA script host is not set up" in a heap without a host. Once the run
// went past its memory cap nothing more is changed (duk::refuse_past_cap).
ReadHost read_host(duk_context* ctx);
WriteHost write_host(duk_context* ctx);

// Counts what the host keeps of the run against its memory cap, once a native has let
// go of the host it changed, with the copies `held` counted while they were made
// (duk::count_host_records).
void count_kept_records(duk_context* ctx, duk::NativeMemory& held);
void count_kept_records(duk_context* ctx);

// The value of a host answer; a host that cannot serve throws its message.
template <class T>
T answer(duk_context* ctx, ScriptResult<T> result) {
    if (!result) duk::throw_type_error(ctx, result.error().message());
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}

// The live record at the index, or nullptr (outside the table or removed).
const XfaNodeRecord* live_record(duk_context* ctx, const ReadHost& host, XfaNodeIndex index);

// The node index an object carries in `__xfaNode` (read as any property is): TypeError
// "not an XFA node" for a value that is no object or a number that is not finite and
// at least zero. The index is not checked against the table.
XfaNodeIndex node_index_of(duk_context* ctx, duk_idx_t index);

// The ToString text of the value at `index`, as UTF-8.
std::string string_of(duk_context* ctx, duk_idx_t index);

// Pushes a new node proxy for the index.
void push_node(duk_context* ctx, XfaNodeIndex index);
// Pushes a new stub: every read gives another stub (or the empty text for value,
// valueOf and toString), every write is ignored.
void push_ui_stub(duk_context* ctx);
// Pushes a node list over the indices.
void push_node_list(duk_context* ctx, const std::vector<XfaNodeIndex>& nodes);
// Pushes the instance manager of the children called `name` of `parent`.
void push_instance_manager(duk_context* ctx, XfaNodeIndex parent, std::string_view name);
// Pushes a resolver of SOM expressions read from `from`: one node (or null), or a list.
void push_resolver(duk_context* ctx, XfaNodeIndex from, bool many);

// The natives that other objects register besides their own.
duk_ret_t host_recalculate(duk_context* ctx);
duk_ret_t host_relayout(duk_context* ctx);
duk_ret_t always_true(duk_context* ctx);

// The objects of a run; each pushes one object.
void push_host_object(duk_context* ctx, const XfaDocumentInfo& info);
void push_layout_object(duk_context* ctx);
void push_app_object(duk_context* ctx);
void push_console_object(duk_context* ctx);

}  // namespace zantorel::js::xfa

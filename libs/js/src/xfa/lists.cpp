// Instance managers, resolvers and node lists: functions that carry what they work on
// (a parent and a name, a start node, the indices of a list) as a captured object and
// reach the current node table through the host on every call.
#include "document/natives.hpp"
#include "xfa/model.hpp"

namespace zantorel::js::xfa {

namespace {

constexpr std::string_view kTarget = "target";
constexpr std::string_view kItems = "items";

// Pushes a plain object of read-only properties: a number and then a text or truth.
void push_read_only(duk_context* ctx, std::string_view key, double number) {
    duk_push_number(ctx, number);
    duk::define_value(ctx, -2, key, duk::Attributes::None);
}

// The parent and the name an instance manager works on.
struct InstanceTarget {
    XfaNodeIndex parent = 0;
    std::string name;
};

InstanceTarget instance_target(duk_context* ctx) {
    duk::push_captured(ctx, kTarget);
    InstanceTarget target;
    duk_get_prop_string(ctx, -1, "parent");
    target.parent = position_of(duk_to_number(ctx, -1));
    duk_pop(ctx);
    duk_get_prop_string(ctx, -1, "name");
    target.name = string_of(ctx, -1);
    duk_pop_2(ctx);
    return target;
}

duk_ret_t im_count(duk_context* ctx) {
    const InstanceTarget target = instance_target(ctx);
    std::size_t count;
    {
        const ReadHost host = read_host(ctx);
        count = answer(ctx, host->children_named(target.parent, target.name)).size();
    }
    duk_push_number(ctx, static_cast<double>(count));
    return 1;
}

duk_ret_t im_add(duk_context* ctx) {
    const InstanceTarget target = instance_target(ctx);
    std::optional<XfaNodeIndex> added;
    {
        const WriteHost host = write_host(ctx);
        added = answer(ctx, host->add_instance(target.parent, target.name));
    }
    count_kept_records(ctx);
    if (added) {
        push_node(ctx, *added);
    } else {
        duk_push_null(ctx);
    }
    return 1;
}

duk_ret_t im_set(duk_context* ctx) {
    const std::optional<std::uint64_t> count = script_count(number_argument(ctx, 0));
    const InstanceTarget target = instance_target(ctx);
    if (count) {
        const WriteHost host = write_host(ctx);
        answer(ctx, host->set_instances(target.parent, target.name, *count));
    }
    count_kept_records(ctx);
    return 0;
}

duk_ret_t im_remove(duk_context* ctx) {
    const std::optional<std::uint64_t> position = script_count(number_argument(ctx, 0));
    const InstanceTarget target = instance_target(ctx);
    if (position) {
        const WriteHost host = write_host(ctx);
        answer(ctx, host->remove_instance(target.parent, target.name, *position));
    }
    count_kept_records(ctx);
    return 0;
}

duk_ret_t resolver_call(duk_context* ctx) {
    duk::push_captured(ctx, kTarget);
    duk_get_prop_string(ctx, -1, "from");
    const XfaNodeIndex from = position_of(duk_to_number(ctx, -1));
    duk_get_prop_string(ctx, -2, "many");
    const bool many = duk_to_boolean(ctx, -1);
    duk_pop_3(ctx);
    push_argument(ctx, 0);
    const std::string expression = string_of(ctx, -1);
    duk_pop(ctx);
    std::vector<XfaNodeIndex> found;
    {
        const ReadHost host = read_host(ctx);
        found = answer(ctx, host->resolve_som(from, expression));
    }
    if (many) {
        push_node_list(ctx, found);
    } else if (found.empty()) {
        duk_push_null(ctx);
    } else {
        push_node(ctx, found.front());
    }
    return 1;
}

duk_ret_t node_list_item(duk_context* ctx) {
    const std::optional<std::uint64_t> position = script_count(number_argument(ctx, 0));
    if (!position) {
        duk_push_null(ctx);
        return 1;
    }
    duk::push_captured(ctx, kItems);
    if (!duk_is_array(ctx, -1)) duk::throw_type_error(ctx, "object is not an Array");
    if (*position >= duk_get_length(ctx, -1)) {
        duk_push_null(ctx);
        return 1;
    }
    duk_get_prop_index(ctx, -1, static_cast<duk_uarridx_t>(*position));
    const XfaNodeIndex node = position_of(duk_to_number(ctx, -1));
    push_node(ctx, node);
    return 1;
}

// Defines a function of the manager that carries the capture object at `capture`.
template <duk::Native Body>
void define_manager_function(duk_context* ctx, duk_idx_t manager, duk_idx_t capture, std::string_view name,
                             duk_idx_t nargs, int length) {
    duk::push_native<Body>(ctx, name, nargs, length);
    duk_dup(ctx, capture);
    duk::capture(ctx, -2, kTarget);
    duk::define_value(ctx, manager, name, duk::kAll);
}

}  // namespace

void push_node_list(duk_context* ctx, const std::vector<XfaNodeIndex>& nodes) {
    duk_push_object(ctx);
    const duk_idx_t list = duk_get_top_index(ctx);
    push_read_only(ctx, "length", static_cast<double>(nodes.size()));
    duk::push_native<node_list_item>(ctx, "", 1, 0);
    duk_push_array(ctx);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        duk_push_number(ctx, static_cast<double>(nodes[i]));
        duk_put_prop_index(ctx, -2, static_cast<duk_uarridx_t>(i));
    }
    duk::capture(ctx, -2, kItems);
    duk::define_value(ctx, list, "item", duk::kAll);
}

void push_instance_manager(duk_context* ctx, XfaNodeIndex parent, std::string_view name) {
    double min = 0;
    double max = -1;
    {
        const ReadHost host = read_host(ctx);
        // The first of the instances tells their bounds.
        if (const std::optional<XfaNodeIndex> instance = answer(ctx, host->child_named(parent, name))) {
            if (const XfaNodeRecord* first = live_record(ctx, host, *instance)) {
                min = static_cast<double>(first->min_occurrence);
                if (first->max_occurrence) max = static_cast<double>(*first->max_occurrence);
            }
        }
    }
    duk_push_object(ctx);
    const duk_idx_t capture = duk_get_top_index(ctx);
    push_read_only(ctx, "parent", static_cast<double>(parent));
    duk::push_text(ctx, name);
    duk::define_value(ctx, capture, "name", duk::Attributes::None);

    duk_push_object(ctx);
    const duk_idx_t manager = duk_get_top_index(ctx);
    duk_push_number(ctx, min);
    duk::define_value(ctx, manager, "min", duk::kReadOnly);
    duk_push_number(ctx, max);
    duk::define_value(ctx, manager, "max", duk::kReadOnly);
    define_manager_function<im_add>(ctx, manager, capture, "addInstance", 0, 1);
    define_manager_function<im_add>(ctx, manager, capture, "insertInstance", 0, 2);
    define_manager_function<im_remove>(ctx, manager, capture, "removeInstance", 1, 1);
    define_manager_function<im_set>(ctx, manager, capture, "setInstances", 1, 1);
    define_manager_function<no_op_native>(ctx, manager, capture, "moveInstance", 0, 2);
    duk::push_text(ctx, "instanceManager");
    duk::define_value(ctx, manager, "className", duk::kReadOnly);
    duk::push_native<im_count>(ctx, "count", 0, 0);
    duk_dup(ctx, capture);
    duk::capture(ctx, -2, kTarget);
    duk::push_native<im_set>(ctx, "count", 1, 1);
    duk_dup(ctx, capture);
    duk::capture(ctx, -2, kTarget);
    duk::define_accessor(ctx, manager, "count", true, duk::Attributes::Configurable);
    duk_remove(ctx, capture);
}

void push_resolver(duk_context* ctx, XfaNodeIndex from, bool many) {
    duk::push_native<resolver_call>(ctx, "", 1, 0);
    duk_push_object(ctx);
    push_read_only(ctx, "from", static_cast<double>(from));
    duk_push_boolean(ctx, many);
    duk::define_value(ctx, -2, "many", duk::Attributes::None);
    duk::capture(ctx, -2, kTarget);
}

}  // namespace zantorel::js::xfa

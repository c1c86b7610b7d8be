#include "zantorel/gui/input/access.hpp"

namespace zantorel::gui {

namespace {

WidgetId tree_id() {
    static const WidgetId id = id_of("zantorel-access-tree");
    return id;
}

}  // namespace

namespace access_detail {

AccessTree* tree(Context& ctx) {
    if (!ctx.memory().peek<AccessTree>(tree_id())) return nullptr;
    return &ctx.memory().get_or_insert_default<AccessTree>(tree_id());
}

}  // namespace access_detail

void set_access_output(Context& ctx, bool on) {
    if (on)
        ctx.memory().insert<AccessTree>(tree_id(), AccessTree{});
    else
        ctx.memory().remove<AccessTree>(tree_id());
}

const AccessTree* access_tree(Context& ctx) { return access_detail::tree(ctx); }

const WidgetDescription* access_node(Context& ctx, WidgetId id) {
    const AccessTree* tree = access_tree(ctx);
    if (!tree) return nullptr;
    auto it = tree->nodes.find(id);
    return it == tree->nodes.end() ? nullptr : &it->second;
}

}  // namespace zantorel::gui

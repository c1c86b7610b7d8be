#include "zantorel/gui/control/widgets.hpp"

#include <charconv>
#include <utility>
#include <vector>

#include "zantorel/base/text.hpp"
#include "zantorel/gui/i18n/case.hpp"

namespace zantorel::gui::control {

namespace {

constexpr std::size_t kDefaultLimit = 500;

struct InspectFilter {
    std::optional<std::string> query;  // lower case
    std::optional<std::string> role;   // lower case
    std::optional<bool> focused;
    std::size_t limit = kDefaultLimit;
};

InspectFilter read_filter(const Json& params) {
    InspectFilter f;
    if (const Json* q = member(params, "query"); q && q->is_string()) f.query = i18n::lower_case(q->get<std::string>());
    if (const Json* r = member(params, "role"); r && r->is_string()) f.role = i18n::lower_case(r->get<std::string>());
    if (const Json* v = member(params, "focused"); v && v->is_boolean()) f.focused = v->get<bool>();
    if (const Json* l = member(params, "limit"); l && (l->is_number_unsigned() || l->is_number_integer())) {
        if (l->is_number_unsigned() || l->get<std::int64_t>() >= 0) f.limit = l->get<std::uint64_t>();
    }
    return f;
}

std::string_view toggled_word(Toggled t) {
    switch (t) {
        case Toggled::False: return "false";
        case Toggled::True: return "true";
        case Toggled::Mixed: return "mixed";
    }
    return "false";
}

bool matches(const InspectFilter& f, const AccessNode& node, bool focused) {
    if (f.role && i18n::lower_case(role_name(node.role)) != *f.role) return false;
    if (f.query && !f.query->empty()) {
        const std::string text = node.label.value_or("") + " " + node.value.value_or("") + " " +
                                 node.description.value_or("");
        if (i18n::lower_case(text).find(*f.query) == std::string::npos) return false;
    }
    if (f.focused && *f.focused != focused) return false;
    return true;
}

// The decimal id of a string: digits with at most one leading "+", fitting in 64 bits.
std::optional<std::uint64_t> id_from_text(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

Json widget_record(std::uint64_t id, const AccessNode& node, std::uint64_t depth, bool focused, const TextFit* fit) {
    Json r = Json::object();
    r["id"] = std::to_string(id);
    r["role"] = std::string(role_name(node.role));
    r["depth"] = depth;
    r["enabled"] = !node.disabled;
    r["clickable"] = node.click;
    r["focusable"] = node.focus;
    if (node.label) r["label"] = *node.label;
    if (node.value) r["value"] = *node.value;
    if (node.description) r["description"] = *node.description;
    if (node.bounds)
        r["rect"] = Json{float_json(node.bounds->min.x), float_json(node.bounds->min.y), float_json(node.bounds->max.x),
                         float_json(node.bounds->max.y)};
    if (node.toggled) r["toggled"] = std::string(toggled_word(*node.toggled));
    if (node.selected) r["selected"] = *node.selected;
    if (focused) r["focused"] = true;
#ifdef ZT_TEST_HOOKS
    r["overflow"] = fit && fit->overflow;
    r["elided"] = fit && fit->elided;
    r["clipped"] = fit && fit->clipped;
#else
    (void)fit;
#endif
    return r;
}

Json inspect_widgets(ControlPluginState& state, const Json& params, const TextFits* fits) {
    const InspectFilter filter = read_filter(params.is_object() ? params : Json::object());
    auto lock = state.lock();
    if (lock.abandoned()) return Json{{"widgets", Json::array()}};
    Json widgets = Json::array();
    std::size_t listed = 0, matched = 0;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> stack;
    if (lock->root) stack.emplace_back(*lock->root, 0);
    while (!stack.empty()) {
        const auto [id, depth] = stack.back();
        stack.pop_back();
        const auto it = lock->nodes.find(id);
        if (it == lock->nodes.end()) continue;
        const AccessNode& node = it->second;
        for (auto child = node.children.rbegin(); child != node.children.rend(); ++child)
            stack.emplace_back(*child, depth + 1);
        if (id == *lock->root) continue;
        const bool focused = lock->focus && *lock->focus == id;
        if (!matches(filter, node, focused)) continue;
        ++matched;
        if (listed < filter.limit) {
            const TextFit* fit = nullptr;
            if (fits)
                if (auto found = fits->find(id); found != fits->end()) fit = &found->second;
            widgets.push_back(widget_record(id, node, depth, focused, fit));
            ++listed;
        }
    }
    return Json{{"count", matched}, {"truncated", listed < matched}, {"widgets", std::move(widgets)}};
}

std::expected<FoundWidget, std::string> find_widget_by_id(ControlPluginState::Data& data, const Json& id,
                                                          std::string_view method) {
    std::optional<std::uint64_t> value;
    if (id.is_number_unsigned())
        value = id.get<std::uint64_t>();
    else if (id.is_number_integer() && id.get<std::int64_t>() >= 0)
        value = static_cast<std::uint64_t>(id.get<std::int64_t>());
    else if (id.is_string())
        value = id_from_text(id.get_ref<const std::string&>());
    if (!value) return std::unexpected(std::string(method) + ": id must be a widget id from ui.inspect");
    const auto it = data.nodes.find(*value);
    if (it == data.nodes.end())
        return std::unexpected(std::string(method) + ": no widget with id " + std::to_string(*value) +
                               " on screen (run ui.inspect again)");
    return FoundWidget{*value, &it->second};
}

std::expected<FoundWidget, std::string> find_widget_by_label(ControlPluginState::Data& data, std::string_view label,
                                                             LabelRule rule, std::string_view method) {
    const std::string wanted = rule == LabelRule::Click ? i18n::lower_case(label) : base::ascii_lower(label);
    std::vector<FoundWidget> found;
    for (const auto& [id, node] : data.nodes) {
        const bool supported = rule == LabelRule::Click ? node.click : node.focus;
        if (!supported || node.disabled || !node.label) continue;
        const std::string have = rule == LabelRule::Click ? i18n::lower_case(*node.label) : base::ascii_lower(*node.label);
        if (have == wanted) found.push_back(FoundWidget{id, &node});
    }
    if (found.size() == 1) return found.front();
    const std::string quoted = debug_string(label);
    if (found.empty())
        return std::unexpected(rule == LabelRule::Click
                                   ? std::string(method) + ": no enabled clickable widget labelled " + quoted +
                                         " (try ui.inspect with query)"
                                   : std::string(method) + ": no enabled focusable widget labelled " + quoted);
    return std::unexpected(std::string(method) + ": " + std::to_string(found.size()) + " widgets are labelled " +
                           quoted + (rule == LabelRule::Click ? "; click one by id" : "; use a widget id"));
}

}  // namespace zantorel::gui::control

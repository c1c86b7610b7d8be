// The scripting view of a form: built once per session from the template, the data and
// the overrides, one field value refreshed in place after a script changed the data.
#include <algorithm>
#include <map>
#include <span>

#include "zantorel/base/utf8.hpp"
#include "zantorel/xfa/packets.hpp"
#include "zantorel/xfa/paths.hpp"
#include "zantorel/xfa/script_view.hpp"

namespace zantorel::xfa {

namespace {

constexpr std::size_t kMaxViewDepth = 64;
constexpr std::size_t kMaxSomPaths = 100'000;

bool blank(std::string_view text) { return base::trim_white_space(text).empty(); }

struct Build {
    const XfaTemplate& form_template;
    const DataNode* data;
    const XfaOverrides& overrides;
    ScriptView view;
    std::size_t nodes = 0;

    std::string presence(const std::string& path, Presence p) const {
        const auto found = overrides.presence.find(path);
        return found != overrides.presence.end() ? found->second : std::string(presence_name(p));
    }
    DataPath steps(std::string_view path) const { return XfaForm::node_at_path(form_template, path); }

    void collect_scripts(const std::string& path, const std::vector<XfaScript>& events, const FieldNode* field) {
        if (view.scripts.size() >= kMaxScriptRecords) {
            view.truncated = true;
            return;
        }
        for (const XfaScript& s : events)
            if (!blank(s.source)) view.scripts.push_back({path, s.trigger, s.source, std::nullopt, s.is_formcalc});
        if (!field) return;
        if (field->calculate && !blank(field->calculate->source))
            view.scripts.push_back({path, "calculate", field->calculate->source, std::nullopt, field->calculate->is_formcalc});
        if (field->validate && !blank(field->validate->source))
            view.scripts.push_back({path, "validate", field->validate->source, field->validate_message,
                                    field->validate->is_formcalc});
    }

    // Whether one more node fits; sets the truncated flag when not.
    bool count_node() {
        if (nodes >= kMaxScriptNodes) {
            view.truncated = true;
            return false;
        }
        ++nodes;
        return true;
    }
};

// A field's value from the data (else its template value), in its saved form.
std::string field_value(const Build& b, const FieldNode& field, std::string_view path) {
    if (b.data) {
        if (auto text = b.data->text_at(b.steps(path))) {
            const std::string_view trimmed = base::trim_white_space(*text);
            if (!trimmed.empty()) return field_saved_value(field, trimmed);
        }
    }
    if (auto text = field.value.text()) return field_saved_value(field, base::trim_white_space(*text));
    return {};
}

ScriptNode field_node(Build& b, const FieldNode& field, const std::string& parent, std::uint64_t index,
                      const std::optional<std::string>& group_value) {
    ScriptNode node;
    node.path = child_som_path(parent, field.common.name ? std::string_view(*field.common.name) : "field", index);
    if (group_value)
        node.value = !field.display_items.empty() && field.display_items.front() == *group_value ? *group_value : "";
    else
        node.value = field_value(b, field, node.path);
    b.collect_scripts(node.path, field.events, &field);
    node.name = field.common.name.value_or("field");
    node.presence = b.presence(node.path, field.common.presence);
    const auto access = b.overrides.access.find(node.path);
    node.access = access != b.overrides.access.end() ? access->second : std::string(access_name(field.access));
    node.index = index;
    node.numeric = field.numeric;
    node.kind = ScriptNode::kField;
    return node;
}

std::vector<ScriptNode> build_children(Build& b, const std::vector<TemplateNode>& children, const std::string& parent,
                                       std::size_t depth);

void add_subform(Build& b, std::vector<ScriptNode>& out, const SubformNode& subform, const std::string& parent,
                 std::uint64_t i, std::size_t depth) {
    std::uint64_t n = 0;
    if (b.data && subform.common.name && subform.occur_max != std::optional<std::uint64_t>(1))
        n = b.data->count_at(b.steps(parent), *subform.common.name);
    if (n == 0) n = subform.occur_initial;
    if (subform.occur_max) n = std::min(n, *subform.occur_max);
    n = std::min(n, kMaxScriptInstances);
    if (n == 0) n = 1;
    for (std::uint64_t k = 0; k < n; ++k) {
        if (k > 0 && !b.count_node()) return;
        ScriptNode node;
        node.path = child_som_path(parent, subform.common.name ? std::optional<std::string_view>(*subform.common.name)
                                                               : std::nullopt,
                                   i + k);
        b.collect_scripts(node.path, subform.events, nullptr);
        node.children = build_children(b, subform.children, node.path, depth + 1);
        node.occur_max = subform.occur_max;
        node.name = subform.common.name.value_or("#subform");
        node.presence = b.presence(node.path, subform.common.presence);
        node.access = "open";
        node.occur_min = subform.occur_min;
        node.index = i + k;
        node.repeatable = subform.occur_max != std::optional<std::uint64_t>(1);
        node.kind = ScriptNode::kSubform;
        out.push_back(std::move(node));
    }
}

ScriptNode group_node(Build& b, const ExclGroupNode& group, const std::string& parent, std::uint64_t i) {
    ScriptNode node;
    node.path = child_som_path(parent, group.common.name ? std::string_view(*group.common.name) : "group", i);
    std::optional<std::string> value;
    if (b.data)
        if (auto v = b.data->value_at(b.steps(node.path)); v && !base::trim_white_space(*v).empty())
            value = std::string(base::trim_white_space(*v));
    b.collect_scripts(node.path, group.events, nullptr);
    std::map<std::string, std::uint64_t, std::less<>> seen;
    for (const FieldNode& member : group.fields) {
        if (!b.count_node()) break;
        const std::string name = member.common.name.value_or("field");
        node.children.push_back(field_node(b, member, node.path, seen[name]++, value.value_or("")));
    }
    node.name = group.common.name.value_or("group");
    node.value = value.value_or("");
    node.presence = b.presence(node.path, group.common.presence);
    node.access = "open";
    node.index = i;
    node.kind = ScriptNode::kExclGroup;
    return node;
}

std::vector<ScriptNode> build_children(Build& b, const std::vector<TemplateNode>& children, const std::string& parent,
                                       std::size_t depth) {
    std::vector<ScriptNode> out;
    if (depth > kMaxViewDepth) return out;
    for (std::size_t position = 0; position < children.size(); ++position) {
        if (!b.count_node()) return out;
        const TemplateNode& child = children[position];
        const std::uint64_t i = sibling_occurrence_index(children, position);
        if (const SubformNode* subform = child.as_subform()) {
            add_subform(b, out, *subform, parent, i, depth);
        } else if (const AreaNode* area = child.as_area()) {
            ScriptNode node;
            node.path = child_som_path(parent, area->common.name ? std::optional<std::string_view>(*area->common.name)
                                                                 : std::nullopt,
                                       i);
            node.children = build_children(b, area->children, node.path, depth + 1);
            node.name = area->common.name.value_or("#area");
            node.presence = b.presence(node.path, area->common.presence);
            node.access = "open";
            node.index = i;
            node.kind = ScriptNode::kArea;
            out.push_back(std::move(node));
        } else if (const FieldNode* field = child.as_field()) {
            out.push_back(field_node(b, *field, parent, i, std::nullopt));
        } else if (const DrawNode* draw = child.as_draw()) {
            ScriptNode node;
            node.path = child_som_path(parent, draw->common.name ? std::optional<std::string_view>(*draw->common.name)
                                                                 : std::nullopt,
                                       i);
            node.value = draw->value.text().value_or("");
            node.name = draw->common.name.value_or("draw");
            node.presence = b.presence(node.path, draw->common.presence);
            node.access = "open";
            node.index = i;
            node.kind = ScriptNode::kDraw;
            out.push_back(std::move(node));
        } else if (const ExclGroupNode* group = child.as_excl_group()) {
            out.push_back(group_node(b, *group, parent, i));
        }
    }
    return out;
}

bool scripts_in(const std::vector<XfaScript>& events) {
    return std::ranges::any_of(events, [](const XfaScript& s) { return !blank(s.source); });
}

bool field_has_scripts(const FieldNode& f) {
    return scripts_in(f.events) || (f.calculate && !blank(f.calculate->source)) ||
           (f.validate && !blank(f.validate->source));
}

bool nodes_have_scripts(const std::vector<TemplateNode>& nodes, std::size_t depth) {
    if (depth > kMaxViewDepth) return false;
    for (const TemplateNode& node : nodes) {
        if (const SubformNode* s = node.as_subform()) {
            if (scripts_in(s->events) || nodes_have_scripts(s->children, depth + 1)) return true;
        } else if (const AreaNode* a = node.as_area()) {
            if (nodes_have_scripts(a->children, depth + 1)) return true;
        } else if (const FieldNode* f = node.as_field()) {
            if (field_has_scripts(*f)) return true;
        } else if (const ExclGroupNode* g = node.as_excl_group()) {
            if (scripts_in(g->events) || std::ranges::any_of(g->fields, field_has_scripts)) return true;
        }
    }
    return false;
}

// The field under `steps` (from the second on) among the children, looking through
// unnamed subforms and areas; 1 or 0 as the refresh answers, 2 to stop.
int refresh_in(std::vector<ScriptNode>& nodes, const DataPath& steps, std::size_t at, const XfaTemplate& form_template,
               const DataNode* data, std::size_t depth, bool& changed) {
    if (depth > kMaxViewDepth) return 0;
    for (ScriptNode& node : nodes) {
        if ((node.kind == ScriptNode::kSubform && node.name.starts_with("#")) || node.kind == ScriptNode::kArea) {
            if (refresh_in(node.children, steps, at, form_template, data, depth + 1, changed) == 2) return 2;
            continue;
        }
        if (node.name != steps[at].name || node.index != steps[at].occurrence) continue;
        if (at + 1 < steps.size()) {
            if (refresh_in(node.children, steps, at + 1, form_template, data, depth + 1, changed) == 2) return 2;
            continue;
        }
        if (node.kind != ScriptNode::kField) return 2;
        const FieldNode* field = find_template_field(form_template, node.path);
        if (!field) return 2;
        static const XfaOverrides kNone;
        const Build b{form_template, data, kNone, {}, 0};
        std::string value = field_value(b, *field, node.path);
        if (value != node.value) {
            node.value = std::move(value);
            changed = true;
        }
    }
    return 0;
}

void collect_paths(const cos::Document& document, const cos::Object& entry, const std::string& parent, std::size_t depth,
                   std::unordered_map<std::string, std::string>& out) {
    if (depth > kMaxViewDepth || out.size() > kMaxSomPaths || !entry.as_reference()) return;
    const auto dict = document.resolved_dictionary(entry);
    if (!dict) return;
    const std::optional<std::string> t = cos::dictionary_text(document, *dict, "T");
    std::string name = !t ? parent : (parent.empty() ? *t : parent + "." + *t);
    if (t)
        if (auto som = cos::dictionary_text(document, *dict, "ZTSom")) out[name] = *som;
    const cos::Object* kids_entry = dict->get("Kids");
    const cos::ObjectRef kids = document.resolve(kids_entry ? *kids_entry : cos::Object());
    if (const cos::Array* list = kids->as_array())
        for (const cos::Object& kid : *list) collect_paths(document, kid, name, depth + 1, out);
}

}  // namespace

std::string_view presence_name(Presence p) noexcept {
    switch (p) {
        case Presence::Visible: return "visible";
        case Presence::Invisible: return "invisible";
        case Presence::Hidden: return "hidden";
        case Presence::Inactive: return "inactive";
    }
    return "visible";
}

std::string_view access_name(Access a) noexcept {
    switch (a) {
        case Access::Open: return "open";
        case Access::ReadOnly: return "readOnly";
        case Access::Protected: return "protected";
        case Access::NonInteractive: return "nonInteractive";
    }
    return "open";
}

ScriptView build_script_nodes(const XfaTemplate& form_template, const DataNode* data, const XfaOverrides& overrides) {
    Build b{form_template, data, overrides, {}, 0};
    std::vector<TemplateNode> root_list;
    root_list.push_back(TemplateNode{form_template.root});
    std::vector<ScriptNode> built = build_children(b, root_list, "", 0);
    if (!built.empty()) b.view.root = std::move(built.back());
    if (form_template.root.page_areas) {
        const std::vector<PageArea>& areas = *form_template.root.page_areas;
        for (std::size_t k = 0; k < areas.size(); ++k) {
            const std::string path = page_area_som_path(areas[k], k);
            std::vector<ScriptNode> content = build_children(b, areas[k].nodes, path, 1);
            if (content.empty()) continue;
            ScriptNode node;
            node.name = areas[k].name.value_or("#pageArea");
            node.path = path;
            node.presence = "visible";
            node.access = "open";
            node.children = std::move(content);
            node.kind = ScriptNode::kArea;
            b.view.root.children.push_back(std::move(node));
        }
    }
    return std::move(b.view);
}

int refresh_script_value(ScriptNode& root, const XfaTemplate& form_template, const DataNode* data, std::string_view path) {
    if (!find_template_field(form_template, path)) return 2;
    const DataPath steps = XfaForm::node_at_path(form_template, path);
    if (steps.empty()) return 2;
    if (steps[0].name != root.name || steps[0].occurrence != root.index) return 0;
    if (steps.size() == 1) return 2;
    bool changed = false;
    if (refresh_in(root.children, steps, 1, form_template, data, 0, changed) == 2) return 2;
    return changed ? 1 : 0;
}

const FieldNode* find_template_field(const XfaTemplate& form_template, std::string_view path) {
    const DataPath steps = som_path_steps(path);
    if (steps.size() < 2 || !form_template.root.common.name || steps[0].name != *form_template.root.common.name)
        return nullptr;
    std::span<const TemplateNode> list = form_template.root.children;
    const TemplateNode* found = nullptr;
    for (std::size_t i = 1; i < steps.size(); ++i) {
        found = find_named_child(list, steps[i].name, 0);
        if (!found) return nullptr;
        if (const SubformNode* s = found->as_subform())
            list = s->children;
        else if (const AreaNode* a = found->as_area())
            list = a->children;
        else
            list = {};
    }
    return found ? found->as_field() : nullptr;
}

bool template_has_scripts(const XfaTemplate& form_template) {
    if (scripts_in(form_template.root.events) || nodes_have_scripts(form_template.root.children, 1)) return true;
    if (form_template.root.page_areas)
        for (const PageArea& area : *form_template.root.page_areas)
            if (nodes_have_scripts(area.nodes, 1)) return true;
    return false;
}

std::optional<DataNode> load_xfa(const cos::Document& document) {
    auto packets = read_xfa_packets(document);
    if (!packets || !*packets) return std::nullopt;
    return read_xfa_data((*packets)->text);
}

std::unordered_map<std::string, std::string> collect_som_paths(const cos::Document& document) {
    std::unordered_map<std::string, std::string> out;
    const std::optional<AcroFormCopy> acroform = read_acroform(document);
    if (!acroform) return out;
    const cos::Object* entry = acroform->dictionary.get("Fields");
    const cos::ObjectRef fields = document.resolve(entry ? *entry : cos::Object());
    if (const cos::Array* list = fields->as_array())
        for (const cos::Object& field : *list) collect_paths(document, field, "", 0, out);
    return out;
}

}  // namespace zantorel::xfa

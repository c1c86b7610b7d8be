// SOM paths over the template and their data paths.
#include "zantorel/xfa/paths.hpp"

namespace zantorel::xfa {

std::uint64_t sibling_occurrence_index(std::span<const TemplateNode> children, std::size_t i) {
    const std::optional<std::string>& name = children[i].common().name;
    if (!name) return 0;
    std::uint64_t index = 0;
    for (std::size_t k = 0; k < i; ++k)
        if (children[k].common().name == name) ++index;
    return index;
}

std::string child_som_path(std::string_view parent, std::optional<std::string_view> name, std::uint64_t index) {
    if (!name) return std::string(parent);
    std::string path(parent);
    if (!path.empty()) path.push_back('.');
    path.append(*name);
    path.push_back('[');
    path += std::to_string(index);
    path.push_back(']');
    return path;
}

std::optional<std::string_view> som_step_name(const TemplateNode& node) {
    if (const auto& name = node.common().name) return std::string_view(*name);
    if (node.kind() == TemplateNodeKind::Field) return "field";
    if (node.kind() == TemplateNodeKind::ExclGroup) return "group";
    return std::nullopt;
}

std::string page_area_som_path(const PageArea& area, std::size_t position) {
    if (area.name) return *area.name + "[0]";
    return "#pageArea[" + std::to_string(position) + "]";
}

const TemplateNode* find_named_child(std::span<const TemplateNode> children, std::string_view name, std::size_t depth) {
    if (depth > kMaxTemplateDepth) return nullptr;
    for (const TemplateNode& node : children)
        if (node.common().name == name) return &node;
    for (const TemplateNode& node : children) {
        if (node.common().name) continue;
        const std::vector<TemplateNode>* inner = nullptr;
        if (const SubformNode* subform = node.as_subform()) inner = &subform->children;
        else if (const AreaNode* area = node.as_area()) inner = &area->children;
        if (!inner) continue;
        if (const TemplateNode* found = find_named_child(*inner, name, depth + 1)) return found;
    }
    return nullptr;
}

DataPath XfaForm::node_at_path(const XfaTemplate& form_template, std::string_view som_path) {
    DataPath steps = som_path_steps(som_path);
    DataPath result;
    if (steps.empty()) return result;
    const std::vector<TemplateNode>* current = nullptr;
    if (form_template.root.common.name == steps.front().name) current = &form_template.root.children;
    result.push_back(std::move(steps.front()));
    for (std::size_t i = 1; i < steps.size(); ++i) {
        if (!current) {
            result.push_back(std::move(steps[i]));
            continue;
        }
        const TemplateNode* found = find_named_child(*current, steps[i].name);
        if (found && found->as_area()) {
            current = &found->as_area()->children;
            continue;
        }
        current = found && found->as_subform() ? &found->as_subform()->children : nullptr;
        result.push_back(std::move(steps[i]));
    }
    return result;
}

}  // namespace zantorel::xfa

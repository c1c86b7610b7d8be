// SOM paths over the template and their data paths.
#include "zantorel/xfa/paths.hpp"

#include <charconv>
#include <iterator>

#include "template/som_steps.hpp"

namespace zantorel::xfa {

std::uint64_t sibling_occurrence_index(std::span<const TemplateNode> children, std::size_t i) {
    const std::optional<std::string>& name = children[i].common().name;
    if (!name) return 0;
    std::uint64_t index = 0;
    for (std::size_t k = 0; k < i; ++k)
        if (children[k].common().name == name) ++index;
    return index;
}

std::uint64_t member_occurrence_index(std::span<const FieldNode> members, std::size_t i) {
    const std::optional<std::string>& name = members[i].common.name;
    if (!name) return 0;
    std::uint64_t index = 0;
    for (std::size_t k = 0; k < i; ++k)
        if (members[k].common.name == name) ++index;
    return index;
}

std::string member_som_path(std::string_view group, std::span<const FieldNode> members, std::size_t i) {
    const std::optional<std::string>& name = members[i].common.name;
    return child_som_path(group, name ? std::string_view(*name) : std::string_view("field"),
                          member_occurrence_index(members, i));
}

std::string child_som_path(std::string_view parent, std::optional<std::string_view> name, std::uint64_t index) {
    if (!name) return std::string(parent);
    char digits[20];
    const auto written = std::to_chars(std::begin(digits), std::end(digits), index).ptr;
    std::string path;
    path.reserve(parent.size() + 1 + name->size() + 2 + static_cast<std::size_t>(written - digits));
    path.append(parent);
    if (!path.empty()) path.push_back('.');
    path.append(*name);
    path.push_back('[');
    path.append(digits, written);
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

SomStepOutcome som_step_outcome(const XfaTemplate& form_template, const SomResolution& resolution, std::string_view name) {
    // The first step names the root subform, or leaves the template behind.
    if (resolution.path.empty())
        return {true, form_template.root.common.name == name ? &form_template.root.children : nullptr};
    if (!resolution.children) return {true, nullptr};
    const TemplateNode* found = find_named_child(*resolution.children, name);
    if (found && found->as_area()) return {false, &found->as_area()->children};
    return {true, found && found->as_subform() ? &found->as_subform()->children : nullptr};
}

void resolve_som_step(const XfaTemplate& form_template, SomResolution& resolution, DataStep step) {
    const SomStepOutcome outcome = som_step_outcome(form_template, resolution, step.name);
    resolution.children = outcome.children;
    if (outcome.kept) resolution.path.push_back(std::move(step));
}

DataPath XfaForm::node_at_path(const XfaTemplate& form_template, std::string_view som_path) {
    SomResolution resolution;
    for (DataStep& step : som_path_steps(som_path)) resolve_som_step(form_template, resolution, std::move(step));
    return std::move(resolution.path);
}

}  // namespace zantorel::xfa

// SOM paths: every object of a form is named by the names of the containers that lead to
// it, each with the index of its occurrence among same-named siblings ("form1[0].Name[1]").
// Names are inserted unchanged; an unnamed field contributes "field", an unnamed exclusion
// group "group", and an unnamed subform, area or draw no step at all. A page area is
// "Name[0]" when named, else "#pageArea[k]" by its place in the page set.
//
// A data path is the SOM path without the steps of areas (data has no level for them).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zantorel/xfa/data.hpp"
#include "zantorel/xfa/template.hpp"

namespace zantorel::xfa {

// The number of nodes before position i of the list whose name equals node i's; 0 for an
// unnamed node.
std::uint64_t sibling_occurrence_index(std::span<const TemplateNode> children, std::size_t i);

// The same for member i of an exclusion group, counted among the group's fields.
std::uint64_t member_occurrence_index(std::span<const FieldNode> members, std::size_t i);
// The path of member i of the group at `group`: its name ("field" when it has none) and
// its occurrence index.
std::string member_som_path(std::string_view group, std::span<const FieldNode> members, std::size_t i);

// The path of a child: the parent, ".", the name and "[index]"; without a name, the parent's.
std::string child_som_path(std::string_view parent, std::optional<std::string_view> name, std::uint64_t index);

// The name a node contributes to SOM paths, or none.
std::optional<std::string_view> som_step_name(const TemplateNode& node);

// The path of the page area at `position` of its page set.
std::string page_area_som_path(const PageArea& area, std::size_t position);

// The first node of that name in the list, else found through unnamed subforms and areas,
// at most 64 levels down.
const TemplateNode* find_named_child(std::span<const TemplateNode> children, std::string_view name,
                                     std::size_t depth = 0);

// A parsed form: its template and its data tree.
struct XfaForm {
    XfaTemplate form_template;
    std::optional<DataNode> data;

    // The data path of the object a SOM path names: its steps, those of areas left out.
    static DataPath node_at_path(const XfaTemplate& form_template, std::string_view som_path);
    DataPath node_at_path(std::string_view som_path) const { return node_at_path(form_template, som_path); }
};

}  // namespace zantorel::xfa

// Looking into one data node: a child by name and occurrence, the children of a name, and
// the node's field text. DataNode's path functions are these, step by step.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "zantorel/xfa/data.hpp"

namespace zantorel::xfa {

// The (occurrence+1)-th child named `name`, or none.
const DataNode* child_named(const DataNode& node, std::string_view name, std::uint64_t occurrence);
// The number of children named `name`.
std::uint64_t count_named(const DataNode& node, std::string_view name);
// The field text of the node, as DataNode::text_at gives it.
std::string field_text(const DataNode& node);

}  // namespace zantorel::xfa

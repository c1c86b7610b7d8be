// The data of an XFA form in memory: a plain tree of named nodes, read from the `data`
// element of the `datasets` packet, and the paths that name its nodes.
//
// A data path is a list of steps (name, occurrence), read relative to a node; step (n, k)
// names the (k+1)-th child named n. Names compare as exact bytes. Nothing here fails:
// a path that reaches nothing gives 0 or none, and an edit that cannot be carried out
// changes nothing more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zantorel/xfa/xml.hpp"

namespace zantorel::xfa {

struct DataStep {
    std::string name;
    std::uint64_t occurrence = 0;
    friend bool operator==(const DataStep&, const DataStep&) = default;
};
using DataPath = std::vector<DataStep>;

// Occurrences from this one on are never created.
inline constexpr std::uint64_t kMaxDataOccurrence = 10'000;
// Nodes are created for at most this many steps of one path...
inline constexpr std::size_t kMaxCreatedSteps = 64;
// ...and at most this many nodes by one edit.
inline constexpr std::size_t kMaxCreatedNodes = 20'000;
// text_at joins at most this many values.
inline constexpr std::size_t kMaxJoinedValues = 1'000;
// som_path_steps caps an index here.
inline constexpr std::uint64_t kMaxPathIndex = 100'000;
// The data tree reaches this depth below its root, so it has one level more.
inline constexpr std::size_t kMaxDataDepth = 64;

// One change of the data tree, as a running script makes it.
struct DataEdit {
    // Gives the node at `path` this value (created with the nodes on the way).
    struct SetValue {
        DataPath path;
        std::string value;
        friend bool operator==(const SetValue&, const SetValue&) = default;
    };
    // Makes sure the parent at `path` holds at least `count` children named `name`.
    struct SetInstances {
        DataPath path;
        std::string name;
        std::uint64_t count = 0;
        friend bool operator==(const SetInstances&, const SetInstances&) = default;
    };
    // Removes the node at `path` with its subtree.
    struct Remove {
        DataPath path;
        friend bool operator==(const Remove&, const Remove&) = default;
    };

    std::variant<SetValue, SetInstances, Remove> change;
    friend bool operator==(const DataEdit&, const DataEdit&) = default;
};

struct DataNode {
    std::string name;   // the element's local name; "data" for a root read from a document
    std::string value;  // the element's text when it has no child nodes, else empty
    std::vector<DataNode> children;

    friend bool operator==(const DataNode&, const DataNode&) = default;

    // The node of an element at a depth below the `data` root: its children down to depth
    // 64; a node without children takes the text of its text and comment children and the
    // first text of each child element.
    static DataNode from_element(XmlNode element, std::size_t depth);

    // The node `path` reaches from this one, without creating anything.
    const DataNode* reach(const DataPath& path) const;
    DataNode* reach(const DataPath& path);

    // The number of children named `name` of the node `path` reaches; 0 when it reaches nothing.
    std::uint64_t count_at(const DataPath& path, std::string_view child_name) const;
    // The value of the node reached (empty for a node with children).
    std::optional<std::string_view> value_at(const DataPath& path) const;
    // The field text of the node reached: the trimmed, non-blank values of its children,
    // at most 1,000, one a line, when all its children are named "value"; else its value.
    std::optional<std::string> text_at(const DataPath& path) const;
    // The node at `path`, created with every missing node on the way; none when a step asks
    // for an occurrence of 10,000 or more, when nodes would be made for a path longer than
    // 64 steps, or when more than 20,000 nodes would be made. Nodes made before stay.
    DataNode* ensure_path(const DataPath& path);
    // Applies one edit in place.
    void apply_edit(const DataEdit& edit);
};

// A data path written as text: dotted parts, each trimmed, with an optional index in
// square brackets; parts that are empty or begin with "#" or "$" give no step.
DataPath som_path_steps(std::string_view text);

// Whether a data value turns a check box or radio button with the on value `on` on.
bool is_checked_value(std::string_view value, std::string_view on);

}  // namespace zantorel::xfa

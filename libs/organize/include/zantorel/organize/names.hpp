// Name trees and named destinations. Readers only: they never fail and skip what
// they cannot use. Trees are followed to depth 32 (the root is depth 0); a node
// reached twice through references is read once. Limits are never consulted.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zantorel/cos/document.hpp"

namespace zantorel::organize {

inline constexpr std::uint32_t kMaxNameTreeDepth = 32;

// The value stored under a key whose bytes equal `key`, resolved and copied; the
// first match in tree order (a node's own Names before its Kids). With
// `name_keys` Name keys count as well as String keys.
std::optional<cos::Object> name_tree_find(const cos::Document& doc, const cos::Object& node, std::string_view key,
                                          std::uint32_t depth, bool name_keys = false);
// Appends (key bytes, value as stored) for every String key, in tree order.
void name_tree_entries(const cos::Document& doc, const cos::Object& node, std::uint32_t depth,
                       std::vector<std::pair<std::string, cos::Object>>& out);

// The destination a name stands for, resolved and copied: the catalog's Names Dests
// tree first (String or Name keys, first in tree order), then the catalog's Dests
// dictionary.
std::optional<cos::Object> find_named_destination(const cos::Document& doc, std::string_view name);

// The same lookup over a table built on first use, for callers that look up many
// names in one document.
class NamedDestinations {
public:
    explicit NamedDestinations(const cos::Document& doc) : doc_(&doc) {}
    // The value stored under the name (resolved and copied), or nothing.
    std::optional<cos::Object> find(std::string_view name);

private:
    void build();

    const cos::Document* doc_;
    bool built_ = false;
    std::unordered_map<std::string, cos::Object> tree_;
    std::optional<cos::Dictionary> dests_;
};

}  // namespace zantorel::organize

#include "zantorel/engine/added_item_preview.hpp"

#include "changed_copy.hpp"
#include "zantorel/edit/added.hpp"

namespace zantorel::engine {

std::expected<RenderSnapshot, std::string> page_without_added_item(const TextEditSnapshot& snapshot,
                                                                   std::uint64_t page, std::uint64_t item) {
    if (!snapshot.tree) return std::unexpected(std::string("the document can't be read"));
    return changed_copy_snapshot(*snapshot.tree, snapshot.pages, snapshot.params,
                                 [&](cos::Document& copy) { return edit::delete_added_item(copy, page, item); });
}

}  // namespace zantorel::engine

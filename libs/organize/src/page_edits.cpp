#include "zantorel/organize/page_edits.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "zantorel/organize/combine.hpp"
#include "zantorel/organize/delete.hpp"
#include "zantorel/organize/object_edits.hpp"
#include "zantorel/organize/page_tree.hpp"
#include "cos_names.hpp"

namespace zantorel::organize {

namespace {

std::vector<std::uint64_t> sorted_unique(std::span<const std::uint64_t> indexes) {
    std::vector<std::uint64_t> out(indexes.begin(), indexes.end());
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace

OrganizeResult<void> rotate_pages(Document& doc, std::span<const std::uint64_t> indexes, std::int64_t degrees) {
    if (degrees % 90 != 0)
        return std::unexpected(OrganizeError::message_text("rotation must be a multiple of 90 degrees"));
    auto pages = pages_at(doc, indexes);
    if (!pages) return std::unexpected(pages.error());
    const std::int64_t turn = normalize_rotation(degrees);
    for (const PageEntry& page : *pages) {
        std::optional<std::int64_t> current;
        if (const Dictionary* own = doc.get_object(page.id.number)->as_dictionary()) current = rotation_of(*own);
        if (!current) current = rotation_of(page.attributes);
        if (auto set = set_rotate(doc, page.id, normalize_rotation(current.value_or(0) + turn)); !set)
            return std::unexpected(set.error());
    }
    return {};
}

OrganizeResult<void> move_pages(Document& doc, std::span<const std::uint64_t> indexes, std::uint64_t position) {
    auto pages = walk_page_tree_for(doc, indexes);
    if (!pages) return std::unexpected(pages.error());
    std::vector<bool> moving(pages->size(), false);
    for (std::uint64_t index : indexes) moving[index] = true;
    std::vector<PageEntry> block;
    std::vector<PageEntry> remaining;
    for (std::size_t i = 0; i < pages->size(); ++i) (moving[i] ? block : remaining).push_back((*pages)[i]);
    const std::size_t at = static_cast<std::size_t>(std::min<std::uint64_t>(position, remaining.size()));
    remaining.insert(remaining.begin() + static_cast<std::ptrdiff_t>(at), block.begin(), block.end());
    return rebuild_page_tree(doc, remaining);
}

OrganizeResult<ObjectId> insert_blank_page(Document& doc, std::uint64_t position, double width, double height) {
    if (!std::isfinite(width) || !std::isfinite(height))
        return std::unexpected(OrganizeError::invalid_box("the rectangle is not a number"));
    auto pages = walk_page_tree(doc);
    if (!pages) return std::unexpected(pages.error());
    auto root = page_tree_root(doc);
    if (!root) return std::unexpected(root.error());
    const std::size_t at = static_cast<std::size_t>(std::min<std::uint64_t>(position, pages->size()));
    if (width < 1 || height < 1)
        return std::unexpected(
            OrganizeError::invalid_box("page " + std::to_string(at + 1) + " would be smaller than a point"));
    Dictionary page;
    page.append_unchecked("Type", Object::name("Page"));
    page.append_unchecked("Parent", Object::reference(*root));
    page.append_unchecked("MediaBox", Object::array({Object::from_i64(0), Object::from_i64(0), Object::real(width),
                                                     Object::real(height)}));
    page.append_unchecked("Resources", Object::from_dictionary(Dictionary()));
    const std::optional<ObjectId> id = add_new_dictionary(doc, std::move(page));
    if (!id) return std::unexpected(OrganizeError::message_text(kNoObjectNumberLeft));
    pages->insert(pages->begin() + static_cast<std::ptrdiff_t>(at), PageEntry{*id, {}});
    if (auto rebuilt = rebuild_page_tree(doc, *pages); !rebuilt) return std::unexpected(rebuilt.error());
    return *id;
}

OrganizeResult<void> duplicate_pages(Document& doc, std::span<const std::uint64_t> indexes) {
    auto pages = walk_page_tree_for(doc, indexes);
    if (!pages) return std::unexpected(pages.error());
    if (indexes.empty()) return {};
    const std::uint64_t highest = *std::max_element(indexes.begin(), indexes.end());
    const std::vector<std::uint64_t> selected = sorted_unique(indexes);
    const Document source = doc;
    auto imported = import_pages(doc, source, selected, highest + 1, true);
    if (!imported) return std::unexpected(imported.error());
    return {};
}

OrganizeResult<void> replace_pages(Document& doc, std::span<const std::uint64_t> targets, const Document& source,
                                   std::span<const std::uint64_t> source_pages) {
    auto pages = walk_page_tree_for(doc, targets);
    if (!pages) return std::unexpected(pages.error());
    const std::uint64_t former_count = pages->size();
    if (targets.empty() || targets.size() != source_pages.size())
        return std::unexpected(OrganizeError::message_text(std::to_string(source_pages.size()) + " pages can't replace " +
                                                           std::to_string(targets.size())));
    auto imported = import_pages(doc, source, source_pages, former_count, true);
    if (!imported) return std::unexpected(imported.error());
    auto after = walk_page_tree(doc);
    if (!after) return std::unexpected(after.error());
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const ObjectId copy = imported->new_pages[i];
        Dictionary own;
        if (const Dictionary* dict = doc.get_object(copy.number)->as_dictionary()) own = *dict;
        Dictionary attributes;
        for (const PageEntry& entry : *after)
            if (entry.id == copy) {
                attributes = entry.attributes;
                break;
            }
        const ObjectId target = (*after)[targets[i]].id;
        if (auto replaced = replace_page_content(doc, target, own, attributes); !replaced)
            return std::unexpected(replaced.error());
    }
    std::vector<std::uint64_t> temporary;
    for (std::uint64_t k = 0; k < imported->new_pages.size(); ++k) temporary.push_back(former_count + k);
    return delete_pages(doc, temporary);
}

}  // namespace zantorel::organize

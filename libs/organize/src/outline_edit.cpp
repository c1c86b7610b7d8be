#include <algorithm>

#include "cos_names.hpp"
#include "text_util.hpp"
#include "zantorel/organize/object_edits.hpp"
#include "zantorel/organize/outline.hpp"
#include "zantorel/organize/page_tree.hpp"

namespace zantorel::organize {

namespace {

bool blank(std::string_view title) { return detail::trim_unicode_space(title).empty(); }

Object title_string(std::string_view title) { return Object::string(cos::encode_text_string(title)); }

OutlineResult<ObjectId> add_item(Document& doc, Dictionary item) {
    const std::optional<ObjectId> id = add_new_dictionary(doc, std::move(item));
    if (!id) return std::unexpected(OrganizeError::message_text(kNoObjectNumberLeft));
    return *id;
}

// The parent's children (listed afresh), with `child` inserted at the position (or
// the end); the position used.
OutlineResult<std::size_t> insert_child(Document& doc, ObjectId parent, ObjectId child, std::size_t position) {
    VisitedIds seen = VisitedIds::with_id(parent);
    std::vector<ObjectId> children = outline_children(doc, parent, seen);
    const std::size_t at = std::min(position, children.size());
    children.insert(children.begin() + static_cast<std::ptrdiff_t>(at), child);
    if (auto linked = relink_children(doc, parent, children); !linked) return std::unexpected(linked.error());
    return at;
}

OutlineResult<void> remove_child(Document& doc, ObjectId parent, ObjectId child) {
    VisitedIds seen = VisitedIds::with_id(parent);
    std::vector<ObjectId> children = outline_children(doc, parent, seen);
    std::erase(children, child);
    return relink_children(doc, parent, children);
}

// Opens an item unless it is open already.
OutlineResult<void> open_item(Document& doc, ObjectId item) {
    const cos::ObjectRef object = doc.get_object(item.number);
    const std::optional<std::int64_t> count = object->as_dictionary() ? object->as_dictionary()->get_integer("Count")
                                                                      : std::nullopt;
    if (count && *count > 0) return {};
    return set_key_if_changed(doc, item, "Count", Object::from_i64(1));
}

}  // namespace

OutlineResult<BookmarkPath> add_bookmark(Document& doc, const BookmarkPath& parent_path, std::size_t position,
                                         std::string_view title, std::uint64_t page) {
    if (blank(title)) return std::unexpected(OutlineError::empty_title());
    auto destination = destination_for_page(doc, page);
    if (!destination) return std::unexpected(destination.error());
    auto parent = node_at_path(doc, parent_path);
    if (!parent) return std::unexpected(parent.error());
    Dictionary item;
    item.append_unchecked("Title", title_string(title));
    item.append_unchecked("Dest", std::move(*destination));
    auto id = add_item(doc, std::move(item));
    if (!id) return std::unexpected(id.error());
    auto at = insert_child(doc, *parent, *id, position);
    if (!at) return std::unexpected(at.error());
    if (!parent_path.empty())
        if (auto opened = open_item(doc, *parent); !opened) return std::unexpected(opened.error());
    if (auto counted = recount_outline(doc); !counted) return std::unexpected(counted.error());
    BookmarkPath path = parent_path;
    path.push_back(*at);
    return path;
}

OutlineResult<void> rename_bookmark(Document& doc, const BookmarkPath& path, std::string_view title) {
    if (blank(title)) return std::unexpected(OutlineError::empty_title());
    auto target = resolve_bookmark_path(doc, path);
    if (!target) return std::unexpected(target.error());
    return set_key_if_changed(doc, target->item, "Title", title_string(title));
}

OutlineResult<void> delete_bookmark(Document& doc, const BookmarkPath& path) {
    auto target = resolve_bookmark_path(doc, path);
    if (!target) return std::unexpected(target.error());
    if (auto removed = remove_child(doc, target->parent, target->item); !removed) return removed;
    return recount_outline(doc);
}

OutlineResult<BookmarkPath> move_bookmark(Document& doc, const BookmarkPath& from, const BookmarkPath& to_parent,
                                          std::size_t position) {
    if (from.empty() ||
        (to_parent.size() >= from.size() && std::equal(from.begin(), from.end(), to_parent.begin())))
        return std::unexpected(OutlineError::move_inside_itself());
    auto target = resolve_bookmark_path(doc, from);
    if (!target) return std::unexpected(target.error());
    auto new_parent = node_at_path(doc, to_parent);
    if (!new_parent) return std::unexpected(new_parent.error());
    if (auto removed = remove_child(doc, target->parent, target->item); !removed) return std::unexpected(removed.error());
    BookmarkPath adjusted = to_parent;
    const std::size_t k = from.size() - 1;
    if (adjusted.size() > k && std::equal(from.begin(), from.begin() + static_cast<std::ptrdiff_t>(k), adjusted.begin()) &&
        from[k] < adjusted[k])
        --adjusted[k];
    auto at = insert_child(doc, *new_parent, target->item, position);
    if (!at) return std::unexpected(at.error());
    if (auto counted = recount_outline(doc); !counted) return std::unexpected(counted.error());
    adjusted.push_back(*at);
    return adjusted;
}

OutlineResult<void> set_bookmark_destination(Document& doc, const BookmarkPath& path, std::uint64_t page) {
    auto destination = destination_for_page(doc, page);
    if (!destination) return std::unexpected(destination.error());
    auto target = resolve_bookmark_path(doc, path);
    if (!target) return std::unexpected(target.error());
    if (auto set = set_key_if_changed(doc, target->item, "Dest", std::move(*destination)); !set) return set;
    return set_key_if_changed(doc, target->item, "A", std::nullopt);
}

OutlineResult<BookmarkPath> bookmarks_from_headings(Document& doc, std::string_view title,
                                                    const std::vector<HeadingEntry>& headings) {
    if (headings.empty()) return std::unexpected(OutlineError::no_tagged_headings());
    auto pages = walk_page_tree(doc);
    if (!pages) return std::unexpected(pages.error());
    std::vector<ObjectId> heading_pages;
    for (const HeadingEntry& heading : headings) {
        if (heading.page >= pages->size()) return std::unexpected(OrganizeError::page_missing(heading.page));
        heading_pages.push_back((*pages)[heading.page].id);
    }
    struct Frame {
        ObjectId id;
        std::uint8_t level;
        std::vector<ObjectId> children;
    };
    Dictionary top;
    top.append_unchecked("Title", title_string(title));
    auto top_id = add_item(doc, std::move(top));
    if (!top_id) return std::unexpected(top_id.error());
    std::vector<Frame> stack{{*top_id, 0, {}}};
    std::vector<Frame> finished;
    for (std::size_t i = 0; i < headings.size(); ++i) {
        const HeadingEntry& heading = headings[i];
        Dictionary item;
        item.append_unchecked("Title", title_string(heading.text));
        item.append_unchecked("Dest", new_destination(heading_pages[i]));
        if (heading.element) item.append_unchecked("SE", Object::reference(*heading.element));
        auto id = add_item(doc, std::move(item));
        if (!id) return std::unexpected(id.error());
        while (stack.size() > 1 && stack.back().level >= heading.level) {
            finished.push_back(std::move(stack.back()));
            stack.pop_back();
        }
        stack.back().children.push_back(*id);
        stack.push_back(Frame{*id, heading.level, {}});
    }
    for (auto& frame : stack) finished.push_back(std::move(frame));
    for (const Frame& frame : finished) {
        if (auto linked = relink_children(doc, frame.id, frame.children); !linked) return std::unexpected(linked.error());
        if (!frame.children.empty() && frame.id != *top_id)
            if (auto opened = set_key_if_changed(doc, frame.id, "Count", Object::from_i64(1)); !opened)
                return std::unexpected(opened.error());
    }
    auto root = node_at_path(doc, {});
    if (!root) return std::unexpected(root.error());
    if (auto at = insert_child(doc, *root, *top_id, 0); !at) return std::unexpected(at.error());
    if (auto opened = set_key_if_changed(doc, *top_id, "Count", Object::from_i64(1)); !opened)
        return std::unexpected(opened.error());
    if (auto counted = recount_outline(doc); !counted) return std::unexpected(counted.error());
    return BookmarkPath{0};
}

}  // namespace zantorel::organize

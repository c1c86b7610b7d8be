#include "zantorel/organize/outline.hpp"

#include "cos_names.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/organize/object_edits.hpp"
#include "zantorel/organize/page_tree.hpp"

namespace zantorel::organize {

OutlineError::OutlineError(OrganizeError error) : kind_(Kind::Organize), organize_(std::move(error)) {}

OutlineError::OutlineError(cos::CosError error)
    : kind_(Kind::Cos), organize_(OrganizeError::no_page_tree()), cos_(std::move(error)) {}

OutlineError OutlineError::no_bookmark(BookmarkPath path) {
    OutlineError e(Kind::NoBookmark);
    e.path_ = std::move(path);
    return e;
}

std::string OutlineError::message() const {
    switch (kind_) {
        case Kind::NoBookmark: {
            std::string out = "there is no bookmark at [";
            for (std::size_t i = 0; i < path_.size(); ++i) out += (i ? ", " : "") + std::to_string(path_[i]);
            return out + "]";
        }
        case Kind::MoveInsideItself: return "a bookmark cannot be moved inside itself";
        case Kind::EmptyTitle: return "the title must not be empty";
        case Kind::NoTaggedHeadings: return "this document has no tagged headings to make bookmarks from";
        case Kind::Organize: return organize_.message();
        case Kind::Cos: return cos_.message();
    }
    return {};
}

std::optional<ObjectId> outline_root(const Document& doc) {
    auto catalog = catalog_dictionary(doc);
    if (!catalog) return std::nullopt;
    return catalog->dict.get_reference("Outlines");
}

std::vector<ObjectId> outline_children(const Document& doc, ObjectId item, VisitedIds& seen) {
    std::vector<ObjectId> children;
    const cos::ObjectRef object = doc.get_object(item.number);
    const Dictionary* dict = object->as_dictionary();
    if (!dict) return children;
    std::optional<ObjectId> next = dict->get_reference("First");
    while (next) {
        if (!seen.insert(*next)) break;
        const cos::ObjectRef child = doc.get_object(next->number);
        const Dictionary* child_dict = child->as_dictionary();
        if (!child_dict) break;
        children.push_back(*next);
        next = child_dict->get_reference("Next");
    }
    return children;
}

std::vector<ObjectId> outline_item_ids(const Document& doc) {
    std::vector<ObjectId> items;
    const std::optional<ObjectId> root = outline_root(doc);
    if (!root) return items;
    VisitedIds seen = VisitedIds::with_id(*root);
    std::vector<ObjectId> stack{*root};
    while (!stack.empty()) {
        const ObjectId id = stack.back();
        stack.pop_back();
        for (ObjectId child : outline_children(doc, id, seen)) {
            items.push_back(child);
            stack.push_back(child);
        }
    }
    return items;
}

OutlineResult<PathTarget> resolve_bookmark_path(const Document& doc, const BookmarkPath& path) {
    const std::optional<ObjectId> root = outline_root(doc);
    if (!root || path.empty()) return std::unexpected(OutlineError::no_bookmark(path));
    VisitedIds seen = VisitedIds::with_id(*root);
    PathTarget target{*root, *root};
    for (std::size_t position : path) {
        const std::vector<ObjectId> children = outline_children(doc, target.item, seen);
        if (position >= children.size()) return std::unexpected(OutlineError::no_bookmark(path));
        target.parent = target.item;
        target.item = children[position];
    }
    return target;
}

OutlineResult<ObjectId> node_at_path(Document& doc, const BookmarkPath& path) {
    if (!path.empty()) {
        auto target = resolve_bookmark_path(doc, path);
        if (!target) return std::unexpected(target.error());
        return target->item;
    }
    if (std::optional<ObjectId> root = outline_root(doc)) return *root;
    const std::optional<ObjectId> catalog = doc.catalog_id();
    if (!catalog) return std::unexpected(OrganizeError::no_page_tree());
    // A direct Outlines dictionary keeps its items: it becomes the root object.
    Dictionary root;
    const cos::ObjectRef catalog_object = doc.get_object(catalog->number);
    if (const Dictionary* cat = catalog_object->as_dictionary())
        if (const Object* direct = cat->get("Outlines"); direct && direct->kind() == ObjectKind::Dictionary)
            root = *direct->as_dictionary();
    if (root.empty()) root.append_unchecked("Type", Object::name("Outlines"));
    if (!catalog_object->as_dictionary()) return std::unexpected(cos::CosError::not_dictionary(*catalog));
    const std::optional<ObjectId> id = add_new_dictionary(doc, std::move(root));
    if (!id) return std::unexpected(OrganizeError::message_text(kNoObjectNumberLeft));
    if (auto set = set_entry(doc, *catalog, "Outlines", Object::reference(*id)); !set) return std::unexpected(set.error());
    return *id;
}

OutlineResult<void> set_key_if_changed(Document& doc, ObjectId id, std::string_view key, std::optional<Object> value) {
    const cos::ObjectRef object = doc.get_object(id.number);
    const Object* current = object->as_dictionary() ? object->as_dictionary()->get(key) : nullptr;
    if (!current && !value) return {};
    if (current && value && *current == *value) return {};
    if (auto set = set_or_remove_entry(doc, id, key, std::move(value)); !set) return std::unexpected(set.error());
    return {};
}

OutlineResult<void> relink_children(Document& doc, ObjectId parent, const std::vector<ObjectId>& children) {
    auto ref_or_none = [](std::optional<ObjectId> id) -> std::optional<Object> {
        if (!id) return std::nullopt;
        return Object::reference(*id);
    };
    for (std::size_t i = 0; i < children.size(); ++i) {
        const std::optional<ObjectId> prev = i > 0 ? std::optional<ObjectId>(children[i - 1]) : std::nullopt;
        const std::optional<ObjectId> next = i + 1 < children.size() ? std::optional<ObjectId>(children[i + 1]) : std::nullopt;
        for (auto [key, value] : {std::pair<std::string_view, std::optional<Object>>{"Parent", Object::reference(parent)},
                                  {"Prev", ref_or_none(prev)},
                                  {"Next", ref_or_none(next)}})
            if (auto set = set_key_if_changed(doc, children[i], key, std::move(value)); !set) return set;
    }
    const std::optional<ObjectId> first = children.empty() ? std::nullopt : std::optional<ObjectId>(children.front());
    const std::optional<ObjectId> last = children.empty() ? std::nullopt : std::optional<ObjectId>(children.back());
    if (auto set = set_key_if_changed(doc, parent, "First", ref_or_none(first)); !set) return set;
    return set_key_if_changed(doc, parent, "Last", ref_or_none(last));
}

OutlineResult<void> recount_outline(Document& doc) {
    const std::optional<ObjectId> root = outline_root(doc);
    if (!root) return {};
    struct Frame {
        ObjectId item;
        std::vector<ObjectId> children;
        std::size_t next = 0;
        std::uint64_t total = 0;
        bool is_root = false;
    };
    VisitedIds seen = VisitedIds::with_id(*root);
    std::vector<Frame> stack;
    stack.push_back(Frame{*root, outline_children(doc, *root, seen), 0, 0, true});
    auto current_count = [&](ObjectId id) -> std::optional<std::int64_t> {
        const cos::ObjectRef object = doc.get_object(id.number);
        return object->as_dictionary() ? object->as_dictionary()->get_integer("Count") : std::nullopt;
    };
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next < top.children.size()) {
            const ObjectId child = top.children[top.next++];
            std::vector<ObjectId> grandchildren = outline_children(doc, child, seen);
            stack.push_back(Frame{child, std::move(grandchildren), 0, 0, false});
            continue;
        }
        const Frame settled = std::move(stack.back());
        stack.pop_back();
        std::optional<Object> count;
        if (!settled.children.empty()) {
            const std::optional<std::int64_t> old = current_count(settled.item);
            const bool open = settled.is_root || (old && *old > 0);
            const auto magnitude = static_cast<std::int64_t>(std::min<std::uint64_t>(settled.total, INT64_MAX));
            count = Object::from_i64(open ? magnitude : -magnitude);
        }
        if (auto set = set_key_if_changed(doc, settled.item, "Count", std::move(count)); !set) return set;
        if (stack.empty()) break;
        std::uint64_t& total = stack.back().total;
        total = base::saturating_add(total, 1);
        if (const auto now = current_count(settled.item); now && *now > 0) total = base::saturating_add(total, settled.total);
    }
    return {};
}

Object new_destination(ObjectId page) {
    return Object::array({Object::reference(page), Object::name("XYZ"), Object::null(), Object::null(), Object::null()});
}

OutlineResult<Object> destination_for_page(const Document& doc, std::uint64_t index) {
    auto pages = walk_page_tree(doc);
    if (!pages) return std::unexpected(pages.error());
    if (index >= pages->size()) return std::unexpected(OrganizeError::page_missing(index));
    return new_destination((*pages)[index].id);
}

}  // namespace zantorel::organize

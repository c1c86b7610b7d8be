#include "zantorel/organize/outline_merge.hpp"

#include <unordered_set>

#include "zantorel/base/util.hpp"
#include "zantorel/organize/object_edits.hpp"
#include "cos_names.hpp"

namespace zantorel::organize {

namespace {

std::optional<Object> copied_entry(CopyContext& ctx, Document& target, const Dictionary& item, std::string_view key) {
    const Object* value = item.get(key);
    if (!value) return std::nullopt;
    return copy_object(ctx, target, *ctx.source->resolve(*value));
}

std::optional<Object> item_destination(CopyContext& ctx, Document& target, const Dictionary& item) {
    const Object* destination = item.get("Dest");
    Object from_action;
    if (!destination) {
        const Object* action_value = item.get("A");
        if (!action_value) return std::nullopt;
        const cos::ObjectRef action = ctx.source->resolve(*action_value);
        const Dictionary* dict = action->as_dictionary();
        if (!dict || dict->get_name("S") != "GoTo" || !dict->get("D")) return std::nullopt;
        from_action = *dict->get("D");
        destination = &from_action;
    }
    return translate_destination(ctx, target, *destination);
}

std::int64_t signed_count(std::uint64_t visible, bool open) {
    const auto magnitude = static_cast<std::int64_t>(std::min<std::uint64_t>(visible, INT64_MAX));
    return open ? magnitude : -magnitude;
}

}  // namespace

std::uint64_t visible_descendants(const std::vector<OutlineItem>& children) {
    std::uint64_t total = 0;
    for (const OutlineItem& child : children) {
        total = base::saturating_add(total, 1);
        if (child.open) total = base::saturating_add(total, visible_descendants(child.children));
    }
    return total;
}

std::vector<OutlineItem> read_outline_items(CopyContext& ctx, Document& target, const Object& first,
                                            std::uint32_t depth, std::uint64_t& budget) {
    std::vector<OutlineItem> items;
    if (depth > kMaxOutlineDepth) return items;
    std::unordered_set<ObjectId> visited;
    std::optional<ObjectId> link = first.as_reference();
    while (link) {
        if (!visited.insert(*link).second || budget == 0) break;
        --budget;
        const cos::ObjectRef object = ctx.source->get_object(link->number);
        const Dictionary* dict = object->as_dictionary();
        if (!dict) break;
        OutlineItem item;
        item.title = copied_entry(ctx, target, *dict, "Title");
        item.item_color = copied_entry(ctx, target, *dict, "C");
        item.item_flags = copied_entry(ctx, target, *dict, "F");
        item.destination = item_destination(ctx, target, *dict);
        const std::optional<std::int64_t> count = dict->get_integer("Count");
        item.open = count && *count > 0;
        if (const Object* child = dict->get("First"); child && child->is_reference())
            item.children = read_outline_items(ctx, target, *child, depth + 1, budget);
        link = dict->get_reference("Next");
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<OutlineItem> read_outline(Document& target, const Document& source, const IdMap& page_map) {
    const std::optional<ObjectId> catalog = source.catalog_id();
    if (!catalog) return {};
    const cos::ObjectRef catalog_object = source.get_object(catalog->number);
    const Dictionary* cat = catalog_object->as_dictionary();
    if (!cat || !cat->get("Outlines")) return {};
    const std::optional<Dictionary> root = source.resolved_dictionary(*cat->get("Outlines"));
    if (!root) return {};
    const Object* first = root->get("First");
    if (!first || !first->is_reference()) return {};
    CopyContext ctx = CopyContext(source).derive({}, page_map);
    std::uint64_t budget = kMaxOutlineItemsPerSource;
    return read_outline_items(ctx, target, *first, 0, budget);
}

OrganizeResult<WrittenItems> write_outline_items(Document& target, ObjectId parent, const std::vector<OutlineItem>& items) {
    WrittenItems written;
    std::optional<ObjectId> previous;
    for (const OutlineItem& item : items) {
        const std::optional<ObjectId> id = reserve_object(target);
        if (!id) return std::unexpected(OrganizeError::message_text(kNoObjectNumberLeft));
        Dictionary dict;
        if (item.title) dict.append_unchecked("Title", *item.title);
        if (item.item_color) dict.append_unchecked("C", *item.item_color);
        if (item.item_flags) dict.append_unchecked("F", *item.item_flags);
        if (item.destination) dict.append_unchecked("Dest", *item.destination);
        dict.append_unchecked("Parent", Object::reference(parent));
        if (previous) {
            dict.set("Prev", Object::reference(*previous));
            if (auto linked = set_next(target, *previous, *id); !linked) return std::unexpected(linked.error());
        }
        auto children = write_outline_items(target, *id, item.children);
        if (!children) return std::unexpected(children.error());
        if (children->any) {
            dict.set("First", Object::reference(children->first));
            dict.set("Last", Object::reference(children->last));
            dict.set("Count", Object::from_i64(signed_count(visible_descendants(item.children), item.open)));
        }
        target.set_object(id->number, id->generation, Object::from_dictionary(std::move(dict)));
        if (!written.any) written.first = *id;
        written.any = true;
        written.last = *id;
        ++written.count;
        previous = id;
    }
    return written;
}

OrganizeResult<void> write_combined_outline(Document& target, const std::vector<OutlineEntry>& entries) {
    if (entries.empty()) return {};
    const std::optional<ObjectId> catalog = target.catalog_id();
    if (!catalog) return std::unexpected(OrganizeError::no_page_tree());
    const std::optional<ObjectId> root = reserve_object(target);
    if (!root) return std::unexpected(OrganizeError::message_text(kNoObjectNumberLeft));
    std::vector<ObjectId> ids;
    ids.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::optional<ObjectId> id = reserve_object(target);
        if (!id) return std::unexpected(OrganizeError::message_text(kNoObjectNumberLeft));
        ids.push_back(*id);
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const OutlineEntry& entry = entries[i];
        Dictionary dict;
        dict.append_unchecked("Title", Object::string(cos::encode_text_string(entry.title)));
        dict.append_unchecked("Parent", Object::reference(*root));
        dict.append_unchecked("Dest", Object::array({Object::reference(entry.target), Object::name("Fit")}));
        if (i > 0) dict.append_unchecked("Prev", Object::reference(ids[i - 1]));
        if (i + 1 < entries.size()) dict.append_unchecked("Next", Object::reference(ids[i + 1]));
        auto children = write_outline_items(target, ids[i], entry.items);
        if (!children) return std::unexpected(children.error());
        if (children->any) {
            dict.append_unchecked("First", Object::reference(children->first));
            dict.append_unchecked("Last", Object::reference(children->last));
            dict.append_unchecked("Count", Object::from_i64(signed_count(visible_descendants(entry.items), false)));
        }
        target.set_object(ids[i].number, ids[i].generation, Object::from_dictionary(std::move(dict)));
    }
    Dictionary root_dict;
    root_dict.append_unchecked("Type", Object::name("Outlines"));
    root_dict.append_unchecked("First", Object::reference(ids.front()));
    root_dict.append_unchecked("Last", Object::reference(ids.back()));
    root_dict.append_unchecked("Count", Object::from_i64(static_cast<std::int64_t>(entries.size())));
    target.set_object(root->number, root->generation, Object::from_dictionary(std::move(root_dict)));
    if (auto set = set_outlines_root(target, *catalog, *root); !set) return std::unexpected(set.error());
    return {};
}

}  // namespace zantorel::organize

#include "zantorel/organize/copy_pages.hpp"

#include <unordered_map>
#include <unordered_set>

#include "zantorel/organize/merge.hpp"
#include "zantorel/organize/object_edits.hpp"
#include "zantorel/organize/page_tree.hpp"
#include "cos_names.hpp"

namespace zantorel::organize {

namespace {

constexpr std::size_t kMaxResourceAncestors = 256;
constexpr std::string_view kInheritedKeys[] = {"Resources", "MediaBox", "CropBox", "Rotate"};
constexpr std::string_view kDroppedPageKeys[] = {"Parent", "B", "Thumb", "StructParents", "PieceInfo"};

struct PageItem {
    ObjectId source;
    ObjectId destination;
    Dictionary attributes;
};

using AnnotationPages = std::unordered_map<ObjectId, ObjectId>;

OrganizeError numbers_exhausted() { return OrganizeError::message_text(kNoObjectNumberLeft); }

std::optional<Dictionary> resolved_dictionary_of(const Document& doc, const Object& value) {
    const cos::ObjectRef resolved = doc.resolve(value);
    if (resolved->kind() == cos::ObjectKind::Dictionary) return *resolved->as_dictionary();
    return std::nullopt;
}

// Adds what an ancestor's resources have and the gathered ones lack; whether anything was added.
bool add_ancestor_resources(const Document& source, Dictionary& gathered, const Dictionary& ancestor) {
    bool changed = false;
    for (const auto& [category, value] : ancestor) {
        const Object* mine = gathered.get(category);
        if (!mine) {
            gathered.set(category, value);
            changed = true;
            continue;
        }
        std::optional<Dictionary> own = resolved_dictionary_of(source, *mine);
        std::optional<Dictionary> theirs = resolved_dictionary_of(source, value);
        if (!own || !theirs) continue;
        bool grew = false;
        for (const auto& [name, entry] : *theirs) {
            if (own->contains_key(name)) continue;
            own->set(name, entry);
            grew = true;
        }
        if (grew) {
            gathered.set(category, Object::from_dictionary(std::move(*own)));
            changed = true;
        }
    }
    return changed;
}

// The page's resources merged with those of its ancestors, when an ancestor added
// anything the page's own resources lack.
std::optional<Dictionary> merged_resources(const Document& source, ObjectId page, const Dictionary& dict) {
    std::optional<Dictionary> gathered;
    bool changed = false;
    if (const Object* own = dict.get("Resources")) gathered = resolved_dictionary_of(source, *own).value_or(Dictionary());
    std::unordered_set<ObjectId> visited{page};
    std::optional<ObjectId> parent = dict.get_reference("Parent");
    while (parent && visited.size() <= kMaxResourceAncestors && visited.insert(*parent).second) {
        const cos::ObjectRef node = source.get_object(parent->number);
        const Dictionary* ancestor = node->as_dictionary();
        if (!ancestor) break;
        if (const Object* value = ancestor->get("Resources")) {
            if (std::optional<Dictionary> resources = resolved_dictionary_of(source, *value)) {
                if (!gathered) gathered = std::move(*resources);
                else changed = add_ancestor_resources(source, *gathered, *resources) || changed;
            }
        }
        parent = ancestor->get_reference("Parent");
    }
    if (!changed) return std::nullopt;
    return gathered;
}

bool is_widget(const Dictionary& dict) { return dict.get_name("Subtype") == "Widget"; }

// Appends a new widget to the copied field's Kids (an indirect Kids array is edited in place).
OrganizeResult<void> append_kid(Document& dest, ObjectId field, ObjectId widget) {
    const cos::ObjectRef object = dest.get_object(field.number);
    if (const Dictionary* dict = object->as_dictionary()) {
        if (std::optional<ObjectId> kids_id = dict->get_reference("Kids")) {
            Object kids = *dest.get_object(kids_id->number);
            if (Array* array = kids.as_array_mut()) {
                array->push_back(Object::reference(widget));
                dest.set_object(kids_id->number, kids_id->generation, std::move(kids));
                return {};
            }
        }
    }
    if (auto added = add_field_kid(dest, field, widget); !added) return std::unexpected(added.error());
    return {};
}

struct PageCopier {
    Document& dest;
    const Document& source;
    ObjectId root;
    CopyContext main;
    std::unordered_map<ObjectId, ObjectId> seen;
    AnnotationPages annotation_pages;
    std::vector<ObjectId> new_pages;

    OrganizeResult<void> copy_page(const PageItem& item);
    OrganizeResult<Array> copy_annotations(const Object& annots_value, ObjectId page_id, CopyContext* duplicate);
};

OrganizeResult<Array> PageCopier::copy_annotations(const Object& annots_value, ObjectId page_id,
                                                    CopyContext* duplicate) {
    Array out;
    const cos::ObjectRef annots = source.resolve(annots_value);
    const Array* elements = annots->as_array();
    if (!elements) return out;
    for (const Object& element : *elements) {
        const cos::ObjectRef resolved = source.resolve(element);
        const Dictionary* dict = resolved->kind() == cos::ObjectKind::Dictionary ? resolved->as_dictionary() : nullptr;
        const std::optional<ObjectId> parent = dict ? dict->get_reference("Parent") : std::nullopt;
        std::optional<ObjectId> kept;
        if (duplicate && dict && is_widget(*dict) && parent && main.mapped(*parent)) {
            // A further widget of a field that the first copy brought along.
            kept = reserve_object(dest);
            if (!kept) return std::unexpected(numbers_exhausted());
            Object widget = copy_object(main, dest, *resolved, *kept);
            dest.set_object(kept->number, kept->generation, std::move(widget));
            if (auto appended = append_kid(dest, *main.mapped(*parent), *kept); !appended)
                return std::unexpected(appended.error());
        } else {
            const bool own_field = dict && is_widget(*dict) && !dict->contains_key("Parent");
            CopyContext& ctx = duplicate && !own_field ? *duplicate : main;
            if (auto id = element.as_reference()) {
                kept = copy_reference(ctx, dest, *id);
            } else if (element.kind() == cos::ObjectKind::Dictionary) {
                kept = reserve_object(dest);
                if (!kept) return std::unexpected(numbers_exhausted());
                Object copy = copy_object(ctx, dest, element, *kept);
                dest.set_object(kept->number, kept->generation, std::move(copy));
            }
        }
        if (!kept) continue;
        annotation_pages[*kept] = page_id;
        out.push_back(Object::reference(*kept));
    }
    return out;
}

OrganizeResult<void> PageCopier::copy_page(const PageItem& item) {
    ObjectId page_id = item.destination;
    std::optional<CopyContext> duplicate;
    if (seen.contains(item.source)) {
        const std::optional<ObjectId> id = reserve_object(dest);
        if (!id) return std::unexpected(numbers_exhausted());
        page_id = *id;
        duplicate.emplace(main.derive({}, main.page_map));
    }
    const cos::ObjectRef object = source.get_object(item.source.number);
    const Dictionary empty;
    const Dictionary& dict = object->as_dictionary() ? *object->as_dictionary() : empty;

    std::optional<Dictionary> resources = merged_resources(source, item.source, dict);
    Dictionary page;
    for (const auto& [key, value] : dict) {
        if (std::find(std::begin(kDroppedPageKeys), std::end(kDroppedPageKeys), key) != std::end(kDroppedPageKeys))
            continue;
        if (key == "Resources" && resources) continue;
        if (key == "Annots") {
            auto annots = copy_annotations(value, page_id, duplicate ? &*duplicate : nullptr);
            if (!annots) return std::unexpected(annots.error());
            page.append_unchecked(key, Object::array(std::move(*annots)));
            continue;
        }
        page.append_unchecked(key, copy_object(main, dest, value));
    }
    if (resources) page.set("Resources", copy_object(main, dest, Object::from_dictionary(std::move(*resources))));
    for (std::string_view key : kInheritedKeys) {
        if (page.contains_key(key)) continue;
        if (const Object* value = item.attributes.get(key)) page.set(std::string(key), copy_object(main, dest, *value));
    }
    page.set("Type", Object::name("Page"));
    page.set("Parent", Object::reference(root));
    dest.set_object(page_id.number, page_id.generation, Object::from_dictionary(std::move(page)));
    if (duplicate) {
        if (duplicate->numbers_exhausted) return std::unexpected(numbers_exhausted());
        main.copied_annotations.insert(main.copied_annotations.end(), duplicate->copied_annotations.begin(),
                                       duplicate->copied_annotations.end());
        main.copied_top_level_fields.insert(main.copied_top_level_fields.end(),
                                            duplicate->copied_top_level_fields.begin(),
                                            duplicate->copied_top_level_fields.end());
        main.copied_layers.insert(main.copied_layers.end(), duplicate->copied_layers.begin(),
                                  duplicate->copied_layers.end());
    }
    seen[item.source] = page_id;
    new_pages.push_back(page_id);
    return {};
}

// Sets P of annotations on copied pages and rewrites their Dest and A for the destination.
void fix_copied_annotations(CopyContext& main, Document& dest, const AnnotationPages& annotation_pages) {
    for (ObjectId id : main.copied_annotations) {
        Object copy = *dest.get_object(id.number);
        Dictionary* dict = copy.as_dictionary_mut();
        if (!dict || copy.kind() != cos::ObjectKind::Dictionary) continue;
        if (auto it = annotation_pages.find(id); it != annotation_pages.end())
            dict->set("P", Object::reference(it->second));
        translate_annotation_links(main, dest, *dict);
        dest.set_object(id.number, id.generation, std::move(copy));
    }
}

// Widgets of the copied field trees that lie on no copied page, found in the destination.
std::vector<ObjectId> ghost_widgets(const Document& dest, const std::vector<ObjectId>& top_level,
                                    const AnnotationPages& annotation_pages) {
    std::vector<ObjectId> ghosts;
    std::unordered_set<ObjectId> visited;
    std::vector<std::pair<ObjectId, std::uint8_t>> stack;
    for (auto it = top_level.rbegin(); it != top_level.rend(); ++it) stack.emplace_back(*it, 0);
    while (!stack.empty()) {
        auto [id, depth] = stack.back();
        stack.pop_back();
        if (depth > kMaxFieldDepth || !visited.insert(id).second) continue;
        const cos::ObjectRef object = dest.get_object(id.number);
        const Dictionary* dict = object->as_dictionary();
        if (!dict) continue;
        if (is_widget(*dict) && !annotation_pages.contains(id)) ghosts.push_back(id);
        const Object* kids_value = dict->get("Kids");
        if (!kids_value) continue;
        const cos::ObjectRef kids = dest.resolve(*kids_value);
        if (const Array* array = kids->as_array())
            for (auto k = array->rbegin(); k != array->rend(); ++k)
                if (auto kid = k->as_reference()) stack.emplace_back(*kid, depth + 1);
    }
    return ghosts;
}

// Takes ghost widgets out of their copied parents' Kids, and parents left without
// kids after them; what has no parent leaves the list of copied top-level fields.
OrganizeResult<void> detach_ghost_widgets(Document& dest, std::vector<ObjectId>& top_level,
                                          const AnnotationPages& annotation_pages) {
    std::vector<ObjectId> work = ghost_widgets(dest, top_level, annotation_pages);
    std::unordered_set<ObjectId> detached;
    while (!work.empty()) {
        const ObjectId id = work.back();
        work.pop_back();
        if (!detached.insert(id).second) continue;
        const cos::ObjectRef object = dest.get_object(id.number);
        const Dictionary* dict = object->as_dictionary();
        const std::optional<ObjectId> parent = dict ? dict->get_reference("Parent") : std::nullopt;
        if (!parent) {
            std::erase(top_level, id);
            continue;
        }
        const cos::ObjectRef parent_object = dest.get_object(parent->number);
        const Dictionary* parent_dict = parent_object->as_dictionary();
        if (!parent_dict) continue;
        const Object* kids_value = parent_dict->get("Kids");
        if (!kids_value) continue;
        const cos::ObjectRef kids = dest.resolve(*kids_value);
        const Array* array = kids->as_array();
        const Object self = Object::reference(id);
        if (!array || std::find(array->begin(), array->end(), self) == array->end()) continue;
        Array remaining;
        for (const Object& kid : *array)
            if (kid != self) remaining.push_back(kid);
        if (remaining.empty()) work.push_back(*parent);
        if (auto set = set_kids(dest, *parent, std::move(remaining)); !set) return std::unexpected(set.error());
    }
    return {};
}

}  // namespace

OrganizeResult<PreparedSource> PreparedSource::prepare(const Document& source) {
    auto pages = walk_page_tree(source);
    if (!pages) return std::unexpected(pages.error());
    return PreparedSource{&source, std::move(*pages), std::make_shared<NamedDestinations>(source)};
}

OrganizeResult<CopiedPages> copy_pages(Document& dest, const Document& source, std::span<const std::uint64_t> pages,
                                       std::uint64_t position, bool keep_field_names) {
    auto prepared = PreparedSource::prepare(source);
    if (!prepared) return std::unexpected(prepared.error());
    return copy_pages(dest, *prepared, pages, position, keep_field_names);
}

OrganizeResult<CopiedPages> copy_pages(Document& dest, const PreparedSource& prepared,
                                       std::span<const std::uint64_t> pages, std::uint64_t position,
                                       bool keep_field_names) {
    const Document& source = *prepared.document;
    const std::vector<PageEntry>& source_pages = prepared.pages;
    if (auto missing = validate_page_indexes(pages, source_pages.size())) return std::unexpected(*missing);
    auto dest_pages = walk_page_tree(dest);
    if (!dest_pages) return std::unexpected(dest_pages.error());
    auto root = page_tree_root(dest);
    if (!root) return std::unexpected(root.error());

    PageCopier copier{dest, source, *root, CopyContext(source, prepared.named), {}, {}, {}};
    std::vector<PageItem> items;
    items.reserve(pages.size());
    for (std::uint64_t index : pages) {
        const PageEntry& entry = source_pages[index];
        ObjectId id;
        if (auto it = copier.main.page_map.find(entry.id); it != copier.main.page_map.end()) {
            id = it->second;
        } else {
            const std::optional<ObjectId> reserved = reserve_object(dest);
            if (!reserved) return std::unexpected(numbers_exhausted());
            id = *reserved;
            copier.main.page_map.emplace(entry.id, id);
        }
        items.push_back(PageItem{entry.id, id, entry.attributes});
    }
    for (const PageItem& item : items)
        if (auto copied = copier.copy_page(item); !copied) return std::unexpected(copied.error());

    CopyContext& main = copier.main;
    fix_copied_annotations(main, dest, copier.annotation_pages);
    if (main.numbers_exhausted) return std::unexpected(numbers_exhausted());
    if (auto detached = detach_ghost_widgets(dest, main.copied_top_level_fields, copier.annotation_pages); !detached)
        return std::unexpected(detached.error());

    CopiedPages result;
    if (!keep_field_names) {
        auto renames = rename_copied_fields(dest, main.copied_top_level_fields);
        if (!renames) return std::unexpected(renames.error());
        result.field_renames = std::move(*renames);
    }
    if (auto merged = merge_acroform_fields(dest, main.copied_top_level_fields); !merged)
        return std::unexpected(merged.error());
    if (auto layers = merge_optional_content(dest, source, main.copied_layers); !layers)
        return std::unexpected(layers.error());

    std::vector<PageEntry> order = std::move(*dest_pages);
    const std::size_t at = static_cast<std::size_t>(std::min<std::uint64_t>(position, order.size()));
    std::vector<PageEntry> inserted;
    inserted.reserve(copier.new_pages.size());
    for (ObjectId id : copier.new_pages) inserted.push_back(PageEntry{id, {}});
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), inserted.begin(), inserted.end());
    if (auto rebuilt = rebuild_page_tree(dest, order); !rebuilt) return std::unexpected(rebuilt.error());

    result.new_pages = std::move(copier.new_pages);
    result.page_map = std::move(main.page_map);
    result.object_map = std::move(main.object_map);
    return result;
}

}  // namespace zantorel::organize

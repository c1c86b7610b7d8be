#include "zantorel/organize/prune.hpp"

#include <map>
#include <set>
#include <string>
#include <unordered_set>

#include "zantorel/content/content.hpp"
#include "zantorel/organize/page_tree.hpp"
#include "cos_names.hpp"

namespace zantorel::organize {

namespace {

// Where a resources or XObject dictionary lives.
enum class HolderKind : std::uint8_t {
    Object = 0,            // the indirect object itself
    Entry = 1,             // a direct value of an entry of the object
    EntryOfResources = 2,  // the direct XObject inside the object's direct Resources
};

struct Holder {
    HolderKind kind;
    ObjectId id;
    friend auto operator<=>(const Holder& a, const Holder& b) {
        if (a.kind != b.kind) return a.kind <=> b.kind;
        if (a.id.number != b.id.number) return a.id.number <=> b.id.number;
        return a.id.generation <=> b.id.generation;
    }
};

struct Resources {
    Dictionary dict;
    Holder holder;
};

class PruneScan {
public:
    explicit PruneScan(const Document& doc) : doc_(doc) {}

    std::map<Holder, std::set<std::string>> used;
    std::set<Holder> protected_holders;
    bool gave_up = false;

    void scan_content(base::ByteView content, const Resources& resources, std::uint32_t depth);
    void protect_type3_resources(const Resources& resources);
    void protect_xobject_holder(const Resources& resources) {
        if (auto x = xobject_holder(resources)) protected_holders.insert(x->second);
    }

    // The resources' XObject dictionary and its holder.
    std::optional<std::pair<Dictionary, Holder>> xobject_holder(const Resources& resources) const {
        const Object* value = resources.dict.get("XObject");
        if (!value) return std::nullopt;
        if (auto id = value->as_reference()) {
            const cos::ObjectRef object = doc_.get_object(id->number);
            if (const Dictionary* d = object->as_dictionary()) return std::pair{*d, Holder{HolderKind::Object, *id}};
            return std::nullopt;
        }
        if (value->kind() != cos::ObjectKind::Dictionary) return std::nullopt;
        const auto kind = static_cast<HolderKind>(static_cast<std::uint8_t>(resources.holder.kind) + 1);
        return std::pair{*value->as_dictionary(), Holder{kind, resources.holder.id}};
    }

private:
    const Document& doc_;
    std::unordered_set<ObjectId> visited_objects_;
    std::unordered_set<ObjectId> visited_type3_;
    std::set<std::pair<Holder, Holder>> scanned_forms_;  // (form, the resources it read)
    std::uint64_t budget_ = kPruneBudget;

    void protect_reachable(const Object& object);
    // Walks one object's direct structure; false when the budget ran out.
    bool walk_protecting(const Object& object, std::vector<ObjectId>& queue);
    std::optional<Resources> form_resources(ObjectId form, const Dictionary& form_dict, const Resources& outer) const;
};

bool PruneScan::walk_protecting(const Object& object, std::vector<ObjectId>& queue) {
    std::vector<const Object*> stack{&object};
    while (!stack.empty()) {
        const Object* o = stack.back();
        stack.pop_back();
        if (auto id = o->as_reference()) {
            for (HolderKind kind : {HolderKind::Object, HolderKind::Entry, HolderKind::EntryOfResources})
                protected_holders.insert(Holder{kind, *id});
            if (visited_objects_.insert(*id).second) queue.push_back(*id);
            continue;
        }
        std::uint64_t cost = 0;
        if (const Dictionary* dict = o->as_dictionary()) cost = dict->size();
        else if (const cos::Array* array = o->as_array()) cost = array->size();
        if (cost > budget_) {
            gave_up = true;
            return false;
        }
        budget_ -= cost;
        if (const Dictionary* dict = o->as_dictionary())
            for (const auto& entry : *dict) stack.push_back(&entry.second);
        else if (const cos::Array* array = o->as_array())
            for (const Object& element : *array) stack.push_back(&element);
    }
    return true;
}

void PruneScan::protect_reachable(const Object& object) {
    std::vector<ObjectId> queue;
    auto walk = [&](const Object& o) {
        if (gave_up) return false;
        if (budget_ == 0) {
            gave_up = true;
            return false;
        }
        --budget_;
        return walk_protecting(o, queue);
    };
    if (!walk(object)) return;
    while (!queue.empty() && !gave_up) {
        const ObjectId id = queue.back();
        queue.pop_back();
        const cos::ObjectRef loaded = doc_.get_object(id.number);
        if (!walk(*loaded)) return;
    }
}

void PruneScan::protect_type3_resources(const Resources& resources) {
    if (gave_up) return;
    const Object* font_value = resources.dict.get("Font");
    if (!font_value) return;
    const cos::ObjectRef fonts = doc_.resolve(*font_value);
    const Dictionary* font_dict = fonts->as_dictionary();
    if (!font_dict) return;
    if (font_dict->size() > kPruneBudget) {
        gave_up = true;
        return;
    }
    for (const auto& [name, entry] : *font_dict) {
        if (gave_up) return;
        const cos::ObjectRef font = doc_.resolve(entry);
        const Dictionary* dict = font->as_dictionary();
        if (!dict || dict->get_name("Subtype") != "Type3") continue;
        if (const Object* own = dict->get("Resources")) {
            if (auto id = entry.as_reference(); id && !visited_type3_.insert(*id).second) continue;
            protect_reachable(*own);
        } else {
            protect_xobject_holder(resources);
            for (const auto& item : resources.dict) protect_reachable(item.second);
        }
    }
}

std::optional<Resources> PruneScan::form_resources(ObjectId form, const Dictionary& form_dict, const Resources& outer) const {
    const Object* value = form_dict.get("Resources");
    if (!value) return outer;
    if (auto id = value->as_reference()) {
        const cos::ObjectRef object = doc_.get_object(id->number);
        if (const Dictionary* d = object->as_dictionary()) return Resources{*d, Holder{HolderKind::Object, *id}};
        return std::nullopt;
    }
    if (value->kind() == cos::ObjectKind::Dictionary) return Resources{*value->as_dictionary(), Holder{HolderKind::Entry, form}};
    return std::nullopt;
}

void PruneScan::scan_content(base::ByteView content, const Resources& resources, std::uint32_t depth) {
    protect_type3_resources(resources);
    const auto xobjects = xobject_holder(resources);
    if (!xobjects) return;
    const auto& [xdict, xholder] = *xobjects;
    if (depth > kMaxPruneFormDepth) {
        protected_holders.insert(xholder);
        return;
    }
    const content::ParsedContent parsed = content::parse_content(content);
    if (parsed.skipped != 0 || parsed.limit_message) {
        // Damaged content may hide a Do: its names cannot be known.
        protected_holders.insert(xholder);
        return;
    }
    for (const content::Operation& op : parsed.operations) {
        if (!op.is("Do")) continue;
        const auto name = op.name_operand(0);
        if (!name) continue;
        used[xholder].insert(std::string(*name));
        const Object* entry = xdict.get(*name);
        const std::optional<ObjectId> form_id = entry ? entry->as_reference() : std::nullopt;
        if (!form_id) continue;
        const cos::ObjectRef form = doc_.get_object(form_id->number);
        const cos::Stream* stream = form->as_stream();
        if (!stream || stream->dict.get_name("Subtype") != "Form") continue;
        const std::optional<Resources> inner = form_resources(*form_id, stream->dict, resources);
        if (!inner) continue;
        // A form drawn again with the same resources reads the same names.
        if (!scanned_forms_.emplace(Holder{HolderKind::Object, *form_id}, inner->holder).second) continue;
        auto data = stream->decoded_data_strict();
        if (data) {
            scan_content(base::ByteView(*data), *inner, depth + 1);
        } else {
            protect_type3_resources(*inner);
            protect_xobject_holder(*inner);
        }
    }
}

// The page's content streams decoded and joined; nothing when one fails to decode.
std::optional<base::ByteVec> page_content(const Document& doc, const Dictionary& page) {
    base::ByteVec out;
    const Object* contents = page.get("Contents");
    if (!contents) return out;
    const cos::ObjectRef resolved = doc.resolve(*contents);
    if (const cos::Stream* stream = resolved->as_stream()) {
        auto data = stream->decoded_data_strict();
        if (!data) return std::nullopt;
        return std::move(*data);
    }
    const cos::Array* array = resolved->as_array();
    if (!array) return out;
    for (const Object& element : *array) {
        const cos::ObjectRef object = doc.resolve(element);
        const cos::Stream* stream = object->as_stream();
        if (!stream) continue;
        auto data = stream->decoded_data_strict();
        if (!data) return std::nullopt;
        out.insert(out.end(), data->begin(), data->end());
        out.push_back('\n');
    }
    return out;
}

std::uint64_t remove_unused_names(Dictionary& dict, const std::set<std::string>& names) {
    std::vector<std::string> unused;
    for (const auto& [key, value] : dict)
        if (!names.contains(key)) unused.push_back(key);
    for (const std::string& key : unused) dict.remove(key);
    return unused.size();
}

// Prunes one holder's dictionary; the number of entries removed.
cos::CosResult<std::uint64_t> prune_holder(Document& doc, const Holder& holder, const std::set<std::string>& names) {
    Object object = *doc.get_object(holder.id.number);
    Dictionary* dict = object.as_dictionary_mut();
    if (!dict) return std::unexpected(cos::CosError::not_dictionary(holder.id));
    std::uint64_t removed = 0;
    switch (holder.kind) {
        case HolderKind::Object: removed = remove_unused_names(*dict, names); break;
        case HolderKind::Entry: {
            Object* xobject = dict->get_mut("XObject");
            if (!xobject || xobject->kind() != cos::ObjectKind::Dictionary) return 0;
            removed = remove_unused_names(*xobject->as_dictionary_mut(), names);
            break;
        }
        case HolderKind::EntryOfResources: {
            Object* resources = dict->get_mut("Resources");
            if (!resources || resources->kind() != cos::ObjectKind::Dictionary) return 0;
            Object* xobject = resources->as_dictionary_mut()->get_mut("XObject");
            if (!xobject || xobject->kind() != cos::ObjectKind::Dictionary) return 0;
            removed = remove_unused_names(*xobject->as_dictionary_mut(), names);
            break;
        }
    }
    if (removed > 0)
        doc.set_object(holder.id.number, holder.id.generation, std::move(object));
    return removed;
}

}  // namespace

OrganizeResult<std::uint64_t> prune_unused_xobjects(Document& doc) {
    auto pages = walk_page_tree(doc);
    if (!pages) return std::unexpected(pages.error());
    PruneScan scan(doc);
    for (const PageEntry& page : *pages) {
        const Object* value = page.attributes.get("Resources");
        if (!value) continue;
        std::optional<Resources> resources;
        if (value->kind() == cos::ObjectKind::Dictionary) {
            resources = Resources{*value->as_dictionary(), Holder{HolderKind::Entry, page.id}};
        } else if (auto id = value->as_reference()) {
            const cos::ObjectRef object = doc.get_object(id->number);
            if (object->kind() == cos::ObjectKind::Dictionary)
                resources = Resources{*object->as_dictionary(), Holder{HolderKind::Object, *id}};
        }
        if (!resources) continue;
        const cos::ObjectRef page_object = doc.get_object(page.id.number);
        const Dictionary* page_dict = page_object->as_dictionary();
        if (!page_dict) continue;
        std::optional<base::ByteVec> content = page_content(doc, *page_dict);
        if (!content) {
            scan.protect_type3_resources(*resources);
            scan.protect_xobject_holder(*resources);
        } else if (!content->empty()) {
            scan.scan_content(base::ByteView(*content), *resources, 0);
        }
    }
    if (scan.gave_up) return 0;
    std::uint64_t removed = 0;
    for (const auto& [holder, names] : scan.used) {
        if (scan.protected_holders.contains(holder)) continue;
        auto pruned = prune_holder(doc, holder, names);
        if (!pruned) return std::unexpected(pruned.error());
        removed += *pruned;
    }
    return removed;
}

}  // namespace zantorel::organize

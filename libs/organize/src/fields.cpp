#include "zantorel/organize/fields.hpp"

#include "zantorel/organize/object_edits.hpp"
#include "zantorel/organize/page_tree.hpp"
#include "cos_names.hpp"

namespace zantorel::organize {

namespace {

constexpr std::size_t kMaxParentSteps = 32;

std::optional<Dictionary> dictionary_of(const Document& doc, ObjectId id) {
    const cos::ObjectRef object = doc.get_object(id.number);
    if (const Dictionary* dict = object->as_dictionary()) return *dict;
    return std::nullopt;
}

const cos::Array* resolved_array(const Document& doc, const Dictionary& dict, std::string_view key,
                                 cos::ObjectRef& holder) {
    const Object* value = dict.get(key);
    if (!value) return nullptr;
    holder = doc.resolve(*value);
    return holder->as_array();
}

// The top of a widget's Parent chain.
ObjectId field_root_of(const Document& doc, ObjectId widget) {
    ObjectId node = widget;
    for (std::size_t step = 0; step < kMaxParentSteps; ++step) {
        const cos::ObjectRef object = doc.get_object(node.number);
        const Dictionary* dict = object->as_dictionary();
        if (!dict) break;
        const std::optional<ObjectId> parent = dict->get_reference("Parent");
        if (!parent || *parent == node) break;
        node = *parent;
    }
    return node;
}

std::vector<FieldRename> reduce(const std::vector<FieldRenamePlan>& plans) {
    std::vector<FieldRename> out;
    out.reserve(plans.size());
    for (const FieldRenamePlan& plan : plans) out.push_back(FieldRename{plan.old_name, plan.new_name});
    return out;
}

}  // namespace

std::string full_field_name(std::string_view prefix, std::string_view partial) {
    if (prefix.empty()) return std::string(partial);
    std::string out(prefix);
    out += '.';
    out += partial;
    return out;
}

std::string child_field_prefix(std::string_view prefix, std::string_view partial) {
    return partial.empty() ? std::string(prefix) : full_field_name(prefix, partial);
}

std::string partial_field_name(const Document& doc, const Dictionary& field) {
    const Object* t = field.get("T");
    if (!t) return {};
    const cos::ObjectRef resolved = doc.resolve(*t);
    if (const cos::PdfString* s = resolved->as_string()) return cos::decode_text_string(s->view());
    return {};
}

OrganizeResult<std::vector<ObjectId>> field_roots(const Document& doc) {
    std::vector<ObjectId> roots;
    if (std::optional<ObjectId> catalog = doc.catalog_id()) {
        if (std::optional<Dictionary> cat = dictionary_of(doc, *catalog)) {
            const Object* acroform = cat->get("AcroForm");
            if (std::optional<Dictionary> form = acroform ? doc.resolved_dictionary(*acroform) : std::nullopt) {
                cos::ObjectRef holder;
                if (const cos::Array* fields = resolved_array(doc, *form, "Fields", holder))
                    for (const Object& f : *fields)
                        if (auto id = f.as_reference()) roots.push_back(*id);
            }
        }
    }
    auto pages = walk_page_tree(doc);
    if (!pages) return std::unexpected(pages.error());
    for (const PageEntry& page : *pages) {
        std::optional<Dictionary> dict = dictionary_of(doc, page.id);
        if (!dict) continue;
        cos::ObjectRef holder;
        const cos::Array* annots = resolved_array(doc, *dict, "Annots", holder);
        if (!annots) continue;
        for (const Object& element : *annots) {
            const std::optional<ObjectId> id = element.as_reference();
            if (!id) continue;
            const cos::ObjectRef annot = doc.get_object(id->number);
            const Dictionary* a = annot->as_dictionary();
            if (!a || a->get_name("Subtype") != "Widget") continue;
            roots.push_back(field_root_of(doc, *id));
        }
    }
    return roots;
}

void collect_field_names(const Document& doc, ObjectId field, const std::string& parent_name, IdSet& visited,
                         std::uint8_t depth, NameSet& names) {
    if (depth > kMaxFieldDepth || !visited.insert(field).second) return;
    const cos::ObjectRef object = doc.get_object(field.number);
    const Dictionary* dict = object->as_dictionary();
    if (!dict) return;
    const std::string partial = partial_field_name(doc, *dict);
    const std::string name = child_field_prefix(parent_name, partial);
    if (!partial.empty()) names.insert(name);
    cos::ObjectRef holder;
    if (const cos::Array* kids = resolved_array(doc, *dict, "Kids", holder))
        for (const Object& kid : *kids)
            if (auto id = kid.as_reference()) collect_field_names(doc, *id, name, visited, depth + 1, names);
}

OrganizeResult<NameSet> existing_field_names(const Document& doc) {
    auto roots = field_roots(doc);
    if (!roots) return std::unexpected(roots.error());
    NameSet names;
    IdSet visited;
    for (ObjectId root : *roots) collect_field_names(doc, root, std::string(), visited, 0, names);
    return names;
}

void rename_clashing_fields(const Document& doc, ObjectId field, const std::string& prefix, NameSet& taken,
                            IdSet& visited, std::uint8_t depth, std::vector<FieldRenamePlan>& plans) {
    if (depth > kMaxFieldDepth || !visited.insert(field).second) return;
    const cos::ObjectRef object = doc.get_object(field.number);
    const Dictionary* dict = object->as_dictionary();
    if (!dict) return;
    std::string partial = partial_field_name(doc, *dict);
    if (!partial.empty()) {
        const std::string full = full_field_name(prefix, partial);
        if (taken.contains(full)) {
            for (std::uint64_t i = 1;; ++i) {
                std::string candidate = partial + "-" + std::to_string(i);
                std::string candidate_full = full_field_name(prefix, candidate);
                if (taken.contains(candidate_full)) continue;
                plans.push_back(FieldRenamePlan{field, full, candidate_full, candidate});
                taken.insert(std::move(candidate_full));
                partial = std::move(candidate);
                break;
            }
        } else {
            taken.insert(full);
        }
    }
    const std::string kids_prefix = child_field_prefix(prefix, partial);
    cos::ObjectRef holder;
    if (const cos::Array* kids = resolved_array(doc, *dict, "Kids", holder))
        for (const Object& kid : *kids)
            if (auto id = kid.as_reference()) rename_clashing_fields(doc, *id, kids_prefix, taken, visited, depth + 1, plans);
}

std::vector<FieldRenamePlan> collect_field_renames(const Document& doc, const std::vector<ObjectId>& top_level_fields,
                                                   NameSet& taken) {
    std::vector<FieldRenamePlan> plans;
    IdSet visited;
    for (ObjectId field : top_level_fields) rename_clashing_fields(doc, field, std::string(), taken, visited, 0, plans);
    return plans;
}

OrganizeResult<std::vector<FieldRename>> rename_copied_fields(Document& dest, const std::vector<ObjectId>& copied_top_level) {
    auto taken = existing_field_names(dest);
    if (!taken) return std::unexpected(taken.error());
    const std::vector<FieldRenamePlan> plans = collect_field_renames(dest, copied_top_level, *taken);
    for (const FieldRenamePlan& plan : plans)
        if (auto set = set_field_partial_name(dest, plan.field, plan.new_partial); !set)
            return std::unexpected(set.error());
    return reduce(plans);
}

std::vector<std::vector<FieldRename>> plan_combine_renames(const std::vector<const Document*>& documents) {
    std::vector<std::vector<FieldRename>> out;
    NameSet taken;
    for (const Document* doc : documents) {
        auto roots = field_roots(*doc);
        if (!roots) {
            out.emplace_back();
            continue;
        }
        out.push_back(reduce(collect_field_renames(*doc, *roots, taken)));
    }
    return out;
}

}  // namespace zantorel::organize

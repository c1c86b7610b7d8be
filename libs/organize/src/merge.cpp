#include "zantorel/organize/merge.hpp"

#include <algorithm>
#include <unordered_set>

#include "zantorel/organize/copy.hpp"
#include "zantorel/organize/names.hpp"
#include "zantorel/organize/object_edits.hpp"
#include "cos_names.hpp"

namespace zantorel::organize {

namespace {

// A resolved value's dictionary (Dictionary or Stream), or nothing.
std::optional<Dictionary> resolved_dict(const Document& doc, const Dictionary& holder, std::string_view key) {
    const Object* value = holder.get(key);
    if (!value) return std::nullopt;
    return doc.resolved_dictionary(*value);
}

Array resolved_array_or_empty(const Document& doc, const Dictionary& holder, std::string_view key) {
    const Object* value = holder.get(key);
    if (!value) return {};
    const cos::ObjectRef resolved = doc.resolve(*value);
    if (const Array* array = resolved->as_array()) return *array;
    return {};
}

bool holds_reference_to(const Array& array, ObjectId id) {
    const Object ref = Object::reference(id);
    return std::find(array.begin(), array.end(), ref) != array.end();
}

// Which source groups the source shows hidden by default.
struct SourceVisibility {
    Array on;
    Array off;
    bool base_off = false;

    bool hidden(ObjectId group) const {
        if (holds_reference_to(off, group)) return true;
        return base_off && !holds_reference_to(on, group);
    }
};

SourceVisibility source_visibility(const Document& source) {
    SourceVisibility v;
    const auto catalog = catalog_dictionary(source);
    if (!catalog) return v;
    const std::optional<Dictionary> properties = resolved_dict(source, catalog->dict, "OCProperties");
    if (!properties) return v;
    const std::optional<Dictionary> config = resolved_dict(source, *properties, "D");
    if (!config) return v;
    v.on = resolved_array_or_empty(source, *config, "ON");
    v.off = resolved_array_or_empty(source, *config, "OFF");
    if (const Object* base = config->get("BaseState"))
        v.base_off = source.resolve(*base)->as_name() == std::optional<std::string_view>("OFF");
    return v;
}

// A name-tree key with " (i)" appended in the key's own encoding.
std::string numbered_key(const std::string& key, std::uint64_t i) {
    const std::string suffix = " (" + std::to_string(i) + ")";
    if (key.size() < 2 || static_cast<unsigned char>(key[0]) != 0xFE || static_cast<unsigned char>(key[1]) != 0xFF)
        return key + suffix;
    std::string out = key;
    for (char c : suffix) {
        out.push_back('\0');
        out.push_back(c);
    }
    return out;
}

}  // namespace

OrganizeResult<void> merge_optional_content(Document& dest, const Document& source,
                                            const std::vector<std::pair<ObjectId, ObjectId>>& layers) {
    if (layers.empty()) return {};
    const SourceVisibility visibility = source_visibility(source);
    const auto catalog = catalog_dictionary(dest);
    if (!catalog) return std::unexpected(catalog.error());
    auto [properties, properties_object] = working_entry(dest, catalog->dict, "OCProperties");
    Array ocgs = resolved_array_or_empty(dest, properties, "OCGs");
    Dictionary config = resolved_dict(dest, properties, "D").value_or(Dictionary());
    Array on = resolved_array_or_empty(dest, config, "ON");
    Array off = resolved_array_or_empty(dest, config, "OFF");
    Array order = resolved_array_or_empty(dest, config, "Order");
    for (const auto& [source_group, dest_group] : layers) {
        if (holds_reference_to(ocgs, dest_group)) continue;
        const Object ref = Object::reference(dest_group);
        ocgs.push_back(ref);
        order.push_back(ref);
        (visibility.hidden(source_group) ? off : on).push_back(ref);
    }
    properties.set("OCGs", Object::array(std::move(ocgs)));
    config.set("ON", Object::array(std::move(on)));
    config.set("OFF", Object::array(std::move(off)));
    config.set("Order", Object::array(std::move(order)));
    properties.set("D", Object::from_dictionary(std::move(config)));
    if (properties_object) {
        dest.set_object(properties_object->number, properties_object->generation,
                        Object::from_dictionary(std::move(properties)));
        return {};
    }
    if (auto set = set_catalog_oc_properties(dest, catalog->id, std::move(properties)); !set)
        return std::unexpected(set.error());
    return {};
}

OrganizeResult<void> merge_acroform_fields(Document& dest, const std::vector<ObjectId>& fields) {
    if (fields.empty()) return {};
    const auto catalog = catalog_dictionary(dest);
    if (!catalog) return std::unexpected(catalog.error());
    auto [form, form_object] = working_entry(dest, catalog->dict, "AcroForm");
    Array list = resolved_array_or_empty(dest, form, "Fields");
    for (ObjectId field : fields)
        if (!holds_reference_to(list, field)) list.push_back(Object::reference(field));
    form.set("Fields", Object::array(std::move(list)));
    if (form_object) {
        dest.set_object(form_object->number, form_object->generation, Object::from_dictionary(std::move(form)));
        return {};
    }
    const std::optional<ObjectId> id = add_new_dictionary(dest, std::move(form));
    if (!id) return std::unexpected(OrganizeError::message_text(kNoObjectNumberLeft));
    if (auto set = set_acroform_reference(dest, catalog->id, *id); !set) return std::unexpected(set.error());
    return {};
}

OrganizeResult<void> collect_attachments(Document& target, const Document& source, std::vector<AttachmentEntry>& out) {
    const auto catalog = catalog_dictionary(source);
    if (!catalog) return {};
    const std::optional<Dictionary> names = resolved_dict(source, catalog->dict, "Names");
    if (!names) return {};
    const Object* tree = names->get("EmbeddedFiles");
    if (!tree) return {};
    std::vector<std::pair<std::string, Object>> entries;
    name_tree_entries(source, *tree, 0, entries);
    CopyContext ctx(source);
    for (auto& [key, value] : entries) out.push_back(AttachmentEntry{std::move(key), copy_object(ctx, target, value)});
    if (ctx.numbers_exhausted) return std::unexpected(OrganizeError::message_text(kNoObjectNumberLeft));
    return {};
}

OrganizeResult<void> write_attachments(Document& target, std::vector<AttachmentEntry> entries) {
    if (entries.empty()) return {};
    const std::optional<ObjectId> catalog_id = target.catalog_id();
    if (!catalog_id) return std::unexpected(OrganizeError::no_page_tree());
    std::unordered_set<std::string> taken;
    for (AttachmentEntry& entry : entries) {
        if (taken.insert(entry.key).second) continue;
        for (std::uint64_t i = 2;; ++i) {
            std::string candidate = numbered_key(entry.key, i);
            if (taken.insert(candidate).second) {
                entry.key = std::move(candidate);
                break;
            }
        }
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const AttachmentEntry& a, const AttachmentEntry& b) { return a.key < b.key; });
    Array names;
    names.reserve(entries.size() * 2);
    for (AttachmentEntry& entry : entries) {
        names.push_back(Object::string(cos::PdfString::literal(std::string_view(entry.key))));
        names.push_back(std::move(entry.file_spec));
    }
    Dictionary node;
    node.set("Names", Object::array(std::move(names)));
    const std::optional<ObjectId> id = add_new_dictionary(target, std::move(node));
    if (!id) return std::unexpected(OrganizeError::message_text(kNoObjectNumberLeft));
    if (auto set = set_embedded_files(target, *catalog_id, *id); !set) return std::unexpected(set.error());
    return {};
}

}  // namespace zantorel::organize

#include "zantorel/organize/object_edits.hpp"
#include "cos_names.hpp"

namespace zantorel::organize {

namespace {

constexpr std::string_view kInheritedKeys[] = {"Resources", "MediaBox", "CropBox", "Rotate"};
constexpr std::string_view kReplacedKeys[] = {"Contents", "Resources", "MediaBox", "CropBox",
                                              "BleedBox", "TrimBox",   "ArtBox",   "Rotate"};

}  // namespace

OrganizeResult<CatalogDictionary> catalog_dictionary(const Document& doc) {
    const std::optional<ObjectId> id = doc.catalog_id();
    if (!id) return std::unexpected(OrganizeError::no_page_tree());
    const cos::ObjectRef catalog = doc.get_object(id->number);
    const Dictionary* dict = catalog->as_dictionary();
    if (!dict) return std::unexpected(OrganizeError::no_page_tree());
    return CatalogDictionary{*id, *dict};
}

WorkingEntry working_entry(const Document& doc, const Dictionary& holder, std::string_view key) {
    WorkingEntry entry;
    const Object* value = holder.get(key);
    if (!value) return entry;
    if (value->kind() == ObjectKind::Dictionary) {
        entry.dict = *value->as_dictionary();
    } else if (std::optional<ObjectId> id = value->as_reference()) {
        entry.object = id;
        const cos::ObjectRef object = doc.get_object(id->number);
        if (const Dictionary* d = object->as_dictionary()) entry.dict = *d;
    }
    return entry;
}

CosResult<void> update_object_dictionary(Document& doc, ObjectId id, const DictionaryEdit& edit) {
    return doc.edit_in_place(id, edit);
}

CosResult<void> set_or_remove_entry(Document& doc, ObjectId id, std::string_view key, std::optional<Object> value) {
    return update_object_dictionary(doc, id, [&](Dictionary& d) {
        if (value) d.set(std::string(key), std::move(*value));
        else d.remove(key);
    });
}

CosResult<void> set_entry(Document& doc, ObjectId id, std::string_view key, Object value) {
    return set_or_remove_entry(doc, id, key, std::move(value));
}

CosResult<void> remove_entry(Document& doc, ObjectId id, std::string_view key) {
    return set_or_remove_entry(doc, id, key, std::nullopt);
}

CosResult<void> replace_dictionary(Document& doc, ObjectId id, Dictionary dict) {
    return update_object_dictionary(doc, id, [&](Dictionary& d) { d = std::move(dict); });
}

CosResult<void> set_kids(Document& doc, ObjectId id, Array kids) {
    return set_entry(doc, id, "Kids", Object::array(std::move(kids)));
}
CosResult<void> set_fields(Document& doc, ObjectId id, Array fields) {
    return set_entry(doc, id, "Fields", Object::array(std::move(fields)));
}
CosResult<void> set_acroform(Document& doc, ObjectId catalog, Dictionary form) {
    return set_entry(doc, catalog, "AcroForm", Object::from_dictionary(std::move(form)));
}
CosResult<void> set_dests(Document& doc, ObjectId id, Dictionary dests) {
    return set_entry(doc, id, "Dests", Object::from_dictionary(std::move(dests)));
}
CosResult<void> set_names(Document& doc, ObjectId catalog, Dictionary names) {
    return set_entry(doc, catalog, "Names", Object::from_dictionary(std::move(names)));
}
CosResult<void> set_rotate(Document& doc, ObjectId page, std::int64_t degrees) {
    return set_entry(doc, page, "Rotate", Object::from_i64(degrees));
}

CosResult<void> bind_page_to_root(Document& doc, ObjectId page, const Dictionary& attributes, ObjectId root) {
    return update_object_dictionary(doc, page, [&](Dictionary& d) {
        for (std::string_view key : kInheritedKeys) {
            if (d.contains_key(key)) continue;
            if (const Object* value = attributes.get(key)) d.set(std::string(key), *value);
        }
        d.set("Parent", Object::reference(root));
    });
}

CosResult<void> write_root_kids(Document& doc, ObjectId root, const std::vector<ObjectId>& pages) {
    return update_object_dictionary(doc, root, [&](Dictionary& d) {
        Array kids;
        kids.reserve(pages.size());
        for (ObjectId id : pages) kids.push_back(Object::reference(id));
        d.set("Type", Object::name("Pages"));
        d.set("Kids", Object::array(std::move(kids)));
        d.set("Count", Object::from_i64(static_cast<std::int64_t>(pages.size())));
        for (std::string_view key : kInheritedKeys) d.remove(key);
        d.remove("Parent");
    });
}

CosResult<void> replace_page_content(Document& doc, ObjectId target, const Dictionary& source,
                                     const Dictionary& source_attributes) {
    return update_object_dictionary(doc, target, [&](Dictionary& d) {
        for (std::string_view key : kReplacedKeys) {
            const Object* value = source.get(key);
            if (!value) value = source_attributes.get(key);
            if (value) d.set(std::string(key), *value);
            else d.remove(key);
        }
    });
}

CosResult<void> add_field_kid(Document& doc, ObjectId field, ObjectId kid) {
    return update_object_dictionary(doc, field, [&](Dictionary& d) {
        Array kids;
        if (const Object* k = d.get("Kids"); k && k->as_array()) kids = *k->as_array();
        kids.push_back(Object::reference(kid));
        d.set("Kids", Object::array(std::move(kids)));
    });
}

CosResult<void> set_field_partial_name(Document& doc, ObjectId field, std::string_view text) {
    return set_entry(doc, field, "T", Object::string(cos::encode_text_string(text)));
}

CosResult<void> set_catalog_oc_properties(Document& doc, ObjectId catalog, Dictionary properties) {
    return set_entry(doc, catalog, "OCProperties", Object::from_dictionary(std::move(properties)));
}

CosResult<void> set_outlines_root(Document& doc, ObjectId catalog, ObjectId root) {
    return update_object_dictionary(doc, catalog, [&](Dictionary& d) {
        d.set("Outlines", Object::reference(root));
        d.set("PageMode", Object::name("UseOutlines"));
    });
}

CosResult<void> set_acroform_reference(Document& doc, ObjectId catalog, ObjectId form) {
    return set_entry(doc, catalog, "AcroForm", Object::reference(form));
}

CosResult<void> set_embedded_files(Document& doc, ObjectId catalog, ObjectId node) {
    const Object catalog_object = *doc.get_object(catalog.number);
    const Dictionary* cat = catalog_object.as_dictionary();
    if (!cat) return std::unexpected(CosError::not_dictionary(catalog));
    if (std::optional<ObjectId> names = cat->get_reference("Names")) {
        if (doc.get_object(names->number)->as_dictionary())
            return set_entry(doc, *names, "EmbeddedFiles", Object::reference(node));
    }
    Dictionary names;
    if (const Object* value = cat->get("Names"); value && value->kind() == cos::ObjectKind::Dictionary)
        names = *value->as_dictionary();
    names.set("EmbeddedFiles", Object::reference(node));
    return set_entry(doc, catalog, "Names", Object::from_dictionary(std::move(names)));
}

CosResult<void> set_next(Document& doc, ObjectId item, ObjectId next) {
    return set_entry(doc, item, "Next", Object::reference(next));
}

std::optional<ObjectId> add_new_dictionary(Document& doc, Dictionary dict) { return doc.add_dictionary(std::move(dict)); }

std::optional<ObjectId> reserve_object(Document& doc) { return doc.add_object(Object::null()); }

}  // namespace zantorel::organize

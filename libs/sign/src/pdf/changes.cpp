// What the revisions after a signature changed: the current document and the signed
// version are compared object by object, each change put into a named category, and
// each category allowed or not by the signature's certification level.
#include <algorithm>
#include <set>
#include <unordered_set>

#include "zantorel/annot/pages.hpp"
#include "zantorel/sign/validation.hpp"

namespace zantorel::sign {

namespace {

constexpr std::size_t kMaxDssWalk = 100'000;
constexpr std::size_t kMaxDssArrayCompare = 10'000;
constexpr int kMaxDssDepth = 3;

enum class DssKind : std::uint8_t { Store, List, Item, VriTable, VriEntry };

struct IdHash {
    std::size_t operator()(const cos::ObjectId& id) const noexcept {
        return std::hash<std::uint64_t>()(std::uint64_t(id.number) << 16 | id.generation);
    }
};
using IdSet = std::unordered_set<cos::ObjectId, IdHash>;

class Categories {
public:
    void add(std::string_view category) {
        if (std::find(list_.begin(), list_.end(), category) == list_.end()) list_.emplace_back(category);
    }
    bool empty() const { return list_.empty(); }
    std::vector<std::string> take() { return std::move(list_); }

private:
    std::vector<std::string> list_;
};

const cos::Dictionary* catalog_of(const cos::Document& document, cos::ObjectRef& holder) {
    const cos::Object* root = document.trailer().get("Root");
    if (!root) return nullptr;
    holder = document.resolve(*root);
    return holder ? holder->as_dictionary() : nullptr;
}

std::vector<cos::ObjectId> array_reference_ids(const cos::Document& document, const cos::Object* value) {
    std::vector<cos::ObjectId> ids;
    if (!value) return ids;
    const cos::ObjectRef resolved = document.resolve(*value);
    const cos::Array* array = resolved ? resolved->as_array() : nullptr;
    if (!array) return ids;
    for (const cos::Object& element : *array)
        if (auto id = element.as_reference()) ids.push_back(*id);
    return ids;
}

std::vector<std::pair<std::string, cos::Object>> sorted_entries_except(const cos::Dictionary& dictionary,
                                                                       std::initializer_list<std::string_view> keys) {
    std::vector<std::pair<std::string, cos::Object>> entries;
    for (const auto& [key, value] : dictionary.iter()) {
        const std::string_view k(key);
        if (std::find(keys.begin(), keys.end(), k) != keys.end()) continue;
        entries.emplace_back(std::string(k), value);
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return entries;
}

std::optional<cos::Dictionary> acroform_dictionary(const cos::Document& document) {
    cos::ObjectRef holder;
    const cos::Dictionary* catalog = catalog_of(document, holder);
    const cos::Object* entry = catalog ? catalog->get("AcroForm") : nullptr;
    if (!entry) return std::nullopt;
    const cos::ObjectRef resolved = document.resolve(*entry);
    const cos::Dictionary* dictionary = resolved ? resolved->as_dictionary() : nullptr;
    if (!dictionary) return std::nullopt;
    return *dictionary;
}

bool is_sig_widget(const cos::Document& document, const cos::ObjectId& id, bool& widget) {
    const cos::ObjectRef object = document.get_object(id.number);
    const cos::Dictionary* dictionary = object ? object->as_dictionary() : nullptr;
    widget = dictionary && dictionary->get_name("Subtype") == "Widget";
    return widget && dictionary->get_name("FT") == "Sig";
}

std::string_view annotation_change_category(const cos::Document& current, const std::vector<cos::ObjectId>& added) {
    if (added.empty()) return kComments;
    bool all_sig = true;
    bool all_widgets = true;
    for (const cos::ObjectId& id : added) {
        bool widget = false;
        const bool sig = is_sig_widget(current, id, widget);
        all_sig = all_sig && sig;
        all_widgets = all_widgets && widget;
    }
    if (all_sig) return kSignatureChange;
    if (all_widgets) return kFormFill;
    return kComments;
}

std::string_view acroform_change_category(const cos::Document& current, const cos::Document& signed_version,
                                          const cos::Dictionary& new_form, const cos::Dictionary* old_form) {
    std::optional<cos::Dictionary> signed_form;
    if (!old_form) {
        signed_form = acroform_dictionary(signed_version);
        if (!signed_form) signed_form = cos::Dictionary();
        old_form = &*signed_form;
    }
    // The fields added are judged below by what they are: a new signature field changes
    // /Fields, and that alone is no form fill.
    if (sorted_entries_except(new_form, {"Fields"}) != sorted_entries_except(*old_form, {"Fields"})) return kFormFill;
    const auto new_ids = array_reference_ids(current, new_form.get("Fields"));
    const auto old_ids = array_reference_ids(signed_version, old_form->get("Fields"));
    const bool all_kept = std::all_of(old_ids.begin(), old_ids.end(), [&](const cos::ObjectId& id) {
        return std::find(new_ids.begin(), new_ids.end(), id) != new_ids.end();
    });
    if (!all_kept || (new_form.get("Fields") == nullptr) != (old_form->get("Fields") == nullptr)) return kFormFill;
    bool all_sig = true;
    bool any_new = false;
    for (const cos::ObjectId& id : new_ids) {
        if (std::find(old_ids.begin(), old_ids.end(), id) != old_ids.end()) continue;
        any_new = true;
        bool widget = false;
        all_sig = all_sig && is_sig_widget(current, id, widget);
    }
    return !any_new || all_sig ? kSignatureChange : kFormFill;
}

struct DssRecord {
    cos::ObjectId id;
    DssKind kind;
};

std::vector<DssRecord> collect_dss_objects(const cos::Document& document) {
    std::vector<DssRecord> records;
    cos::ObjectRef holder;
    const cos::Dictionary* catalog = catalog_of(document, holder);
    const cos::Object* dss = catalog ? catalog->get("DSS") : nullptr;
    if (!dss) return records;
    std::vector<std::pair<cos::Object, DssKind>> stack{{*dss, DssKind::Store}};
    std::size_t taken = 0;
    while (!stack.empty() && taken < kMaxDssWalk) {
        auto [value, kind] = std::move(stack.back());
        stack.pop_back();
        ++taken;
        if (auto id = value.as_reference()) records.push_back({*id, kind});
        const cos::ObjectRef resolved = document.resolve(value);
        if (!resolved) continue;
        const auto push = [&](const cos::Object* entry, DssKind k) {
            if (entry) stack.emplace_back(*entry, k);
        };
        const cos::Dictionary* dictionary = resolved->as_dictionary();
        switch (kind) {
        case DssKind::Store:
            if (!dictionary) break;
            push(dictionary->get("VRI"), DssKind::VriTable);
            push(dictionary->get("Certs"), DssKind::List);
            push(dictionary->get("OCSPs"), DssKind::List);
            push(dictionary->get("CRLs"), DssKind::List);
            break;
        case DssKind::List:
            if (const cos::Array* array = resolved->as_array())
                for (const cos::Object& element : *array) push(&element, DssKind::Item);
            break;
        case DssKind::VriTable:
            if (dictionary)
                for (const auto& [key, entry] : dictionary->iter()) push(&entry, DssKind::VriEntry);
            break;
        case DssKind::VriEntry:
            if (!dictionary) break;
            push(dictionary->get("TS"), DssKind::Item);
            push(dictionary->get("CRL"), DssKind::List);
            push(dictionary->get("OCSP"), DssKind::List);
            push(dictionary->get("Cert"), DssKind::List);
            break;
        case DssKind::Item:
            break;
        }
    }
    return records;
}

bool dss_update_permitted(const cos::Document& current, const cos::Document& signed_version, const cos::Object& old_object,
                          const cos::Object& new_object, int depth) {
    const cos::Array* old_array = old_object.as_array();
    const cos::Array* new_array = new_object.as_array();
    if (old_array && new_array) {
        if (new_array->size() < old_array->size()) return false;
        const auto all_refs = [](const cos::Array& a) {
            return std::all_of(a.begin(), a.end(), [](const cos::Object& o) { return o.is_reference(); });
        };
        if (all_refs(*old_array) && all_refs(*new_array)) {
            std::unordered_set<cos::ObjectId, IdHash> present;
            for (const cos::Object& o : *new_array) present.insert(*o.as_reference());
            return std::all_of(old_array->begin(), old_array->end(),
                               [&](const cos::Object& o) { return present.contains(*o.as_reference()); });
        }
        if (old_array->size() > kMaxDssArrayCompare || new_array->size() > kMaxDssArrayCompare) return false;
        return std::all_of(old_array->begin(), old_array->end(), [&](const cos::Object& o) {
            return std::find(new_array->begin(), new_array->end(), o) != new_array->end();
        });
    }
    const cos::Dictionary* old_dict = old_object.kind() == cos::ObjectKind::Dictionary ? old_object.as_dictionary() : nullptr;
    const cos::Dictionary* new_dict = new_object.kind() == cos::ObjectKind::Dictionary ? new_object.as_dictionary() : nullptr;
    if (old_dict && new_dict) {
        for (const auto& [key, old_value] : old_dict->iter()) {
            const cos::Object* new_value = new_dict->get(std::string_view(key));
            if (!new_value) return false;
            if (*new_value == old_value) continue;
            if (depth > kMaxDssDepth) return false;
            const cos::ObjectRef a = signed_version.resolve(old_value);
            const cos::ObjectRef b = current.resolve(*new_value);
            if (!a || !b || !dss_update_permitted(current, signed_version, *a, *b, depth + 1)) return false;
        }
        return true;
    }
    return old_object == new_object;
}

bool dss_form_right(const cos::Object& object, DssKind kind, const cos::Document& document) {
    const auto keys_among = [](const cos::Dictionary& d, std::initializer_list<std::string_view> allowed) {
        for (const auto& [key, value] : d.iter())
            if (std::find(allowed.begin(), allowed.end(), std::string_view(key)) == allowed.end()) return false;
        return true;
    };
    const cos::Dictionary* dictionary = object.kind() == cos::ObjectKind::Dictionary ? object.as_dictionary() : nullptr;
    switch (kind) {
    case DssKind::List: {
        const cos::Array* array = object.as_array();
        if (!array) return false;
        return std::all_of(array->begin(), array->end(), [&](const cos::Object& element) {
            if (!element.is_reference()) return false;
            const cos::ObjectRef target = document.resolve(element);
            return target && target->as_stream();
        });
    }
    case DssKind::VriTable:
        if (!dictionary) return false;
        for (const auto& [key, value] : dictionary->iter()) {
            const cos::ObjectRef target = document.resolve(value);
            if (!target || target->kind() != cos::ObjectKind::Dictionary) return false;
        }
        return true;
    case DssKind::VriEntry:
        return dictionary && keys_among(*dictionary, {"TS", "TU", "CRL", "Cert", "OCSP", "Type"});
    case DssKind::Store:
        return dictionary && keys_among(*dictionary, {"VRI", "Certs", "OCSPs", "CRLs", "Type"});
    case DssKind::Item:
        return false;
    }
    return false;
}

bool permitted(std::string_view category, bool docmdp_applies, int level) {
    if (category == kSignatureChange || category == kSecurityStore || category == kMetadata) return true;
    if (category == kFormFill) return !docmdp_applies || level >= 2;
    if (category == kComments) return !docmdp_applies || level >= 3;
    return false;
}

// Everything the comparison reads of the signed version, gathered once.
struct SignedSets {
    IdSet pages;
    IdSet page_content;
    std::optional<cos::ObjectId> metadata;
    std::optional<cos::ObjectId> info;
    std::unordered_set<std::uint32_t> dss_numbers;
    // Arrays held indirectly by a signed page's /Annots or the form's /Fields: a
    // change to one is judged as the change of the page's annotations or the fields.
    IdSet annots_arrays;
    std::optional<cos::ObjectId> fields_array;
};

SignedSets signed_sets(const cos::Document& signed_version) {
    SignedSets sets;
    const auto pages = annot::annot_page_ids(signed_version);
    if (pages) {
        for (const cos::ObjectId& page : *pages) {
            sets.pages.insert(page);
            const cos::ObjectRef object = signed_version.get_object(page.number);
            const cos::Dictionary* dictionary = object ? object->as_dictionary() : nullptr;
            if (const cos::Object* annots = dictionary ? dictionary->get("Annots") : nullptr)
                if (auto id = annots->as_reference()) sets.annots_arrays.insert(*id);
            const cos::Object* contents = dictionary ? dictionary->get("Contents") : nullptr;
            if (!contents) continue;
            if (auto id = contents->as_reference()) {
                const cos::ObjectRef target = signed_version.get_object(id->number);
                sets.page_content.insert(*id);
                if (target && target->as_array())
                    for (const cos::Object& element : *target->as_array())
                        if (auto inner = element.as_reference()) sets.page_content.insert(*inner);
            } else if (const cos::Array* array = contents->as_array()) {
                for (const cos::Object& element : *array)
                    if (auto inner = element.as_reference()) sets.page_content.insert(*inner);
            }
        }
    }
    cos::ObjectRef holder;
    if (const cos::Dictionary* catalog = catalog_of(signed_version, holder))
        if (const cos::Object* metadata = catalog->get("Metadata")) sets.metadata = metadata->as_reference();
    if (const cos::Object* info = signed_version.trailer().get("Info")) sets.info = info->as_reference();
    if (auto form = acroform_dictionary(signed_version))
        if (const cos::Object* fields = form->get("Fields")) sets.fields_array = fields->as_reference();
    for (const DssRecord& record : collect_dss_objects(signed_version)) sets.dss_numbers.insert(record.id.number);
    return sets;
}

std::unordered_set<std::uint32_t> permitted_dss_numbers(const cos::Document& current, const cos::Document& signed_version,
                                                        const SignedSets& sets) {
    std::unordered_set<std::uint32_t> numbers;
    for (const DssRecord& record : collect_dss_objects(current)) {
        const cos::ObjectRef now = current.get_object(record.id.number);
        if (!now) continue;
        const bool form = dss_form_right(*now, record.kind, current);
        auto before = signed_version.load_object(record.id.number);
        const bool existed = before && *before && !(*before)->is_null();
        if (existed) {
            if (sets.dss_numbers.contains(record.id.number) &&
                dss_update_permitted(current, signed_version, **before, *now, 0) && form)
                numbers.insert(record.id.number);
        } else if (form) {
            numbers.insert(record.id.number);
        }
    }
    return numbers;
}

bool same_entry(const std::optional<cos::XrefEntry>& a, const std::optional<cos::XrefEntry>& b) {
    if (!a && !b) return true;
    return a && b && *a == *b;
}

bool entry_unchanged(const cos::Document& current, const cos::Document& signed_version, std::uint32_t number) {
    if (current.is_object_changed(number)) return false;
    const auto now = current.xref_entry(number);
    const auto before = signed_version.xref_entry(number);
    if (!now || !before || now->kind == cos::XrefKind::Free) return false;
    if (now->kind == cos::XrefKind::InFile)
        return before->kind == cos::XrefKind::InFile && before->offset == now->offset &&
               before->generation == now->generation;
    if (before->kind != cos::XrefKind::InStream || before->stream != now->stream || before->index != now->index)
        return false;
    if (current.is_object_changed(now->stream)) return false;
    return same_entry(current.xref_entry(now->stream), signed_version.xref_entry(now->stream));
}

// The category of a changed or new dictionary.
std::string_view dictionary_category(const cos::Document& current, const cos::Document& signed_version,
                                     const SignedSets& sets, const cos::ObjectId& id, const cos::Dictionary& d,
                                     const cos::Dictionary* s) {
    const auto annots_only = [&]() -> std::string_view {
        if (s && sorted_entries_except(d, {"Annots"}) == sorted_entries_except(*s, {"Annots"})) {
            const auto old_ids = array_reference_ids(signed_version, s->get("Annots"));
            std::vector<cos::ObjectId> added;
            for (const cos::ObjectId& a : array_reference_ids(current, d.get("Annots")))
                if (std::find(old_ids.begin(), old_ids.end(), a) == old_ids.end()) added.push_back(a);
            return annotation_change_category(current, added);
        }
        return kPageContent;
    };
    if (sets.pages.contains(id)) return annots_only();
    if (s && sets.info == id) return kMetadata;
    const auto type_of = [](const cos::Dictionary* x) { return x ? x->get_name("Type") : std::nullopt; };
    const auto sig_type = [](std::optional<std::string_view> t) {
        return t == "Sig" || t == "SigRef" || t == "DocTimeStamp" || t == "TransformParams";
    };
    const bool signature_flag = !s || sig_type(type_of(s)) || s->get_name("FT") == "Sig";
    const auto type = d.get_name("Type");
    if (sig_type(type)) {
        if (signature_flag) return kSignatureChange;
    } else if (type == "Page") {
        return s ? annots_only() : kComments;
    } else if (type == "Pages") {
        return s ? kPagesAddedOrRemoved : kDocumentStructure;
    } else if (type == "Catalog") {
        if (!s) return kFormFill;
        const auto loose = [](const cos::Dictionary& x) {
            return sorted_entries_except(x, {"AcroForm", "DSS", "Perms", "Metadata", "NeedsRendering"});
        };
        if (loose(d) != loose(*s)) return kDocumentStructure;
        const cos::Object* new_form = d.get("AcroForm");
        const cos::Object* old_form = s->get("AcroForm");
        const bool forms_equal = (!new_form && !old_form) || (new_form && old_form && *new_form == *old_form);
        if (!forms_equal) {
            cos::Dictionary current_form = acroform_dictionary(current).value_or(cos::Dictionary());
            return acroform_change_category(current, signed_version, current_form, nullptr);
        }
        const cos::Object* new_perms = d.get("Perms");
        const cos::Object* old_perms = s->get("Perms");
        const bool perms_equal = (!new_perms && !old_perms) || (new_perms && old_perms && *new_perms == *old_perms);
        return perms_equal ? kMetadata : kSignatureChange;
    }
    if (const auto subtype = d.get_name("Subtype")) {
        if (subtype == "Link") return kLinks;
        if (subtype == "Widget") return d.get_name("FT") == "Sig" && signature_flag ? kSignatureChange : kFormFill;
        if (type == "Annot" || d.contains_key("Rect")) return kComments;
    }
    if (d.get_name("FT") == "Sig" && signature_flag) return kSignatureChange;
    if (d.contains_key("Fields")) return acroform_change_category(current, signed_version, d, s);
    if (!d.contains_key("FT")) {
        if (d.contains_key("T") && d.contains_key("Kids")) return kFormFill;
        if (d.contains_key("DR")) return kFormFill;
        return s ? kOtherChanges : kFormFill;
    }
    return kFormFill;
}

}  // namespace

ChangeVerdict classify_changes_since_signing(const cos::Document& current, const cos::Document* signed_version,
                                             bool docmdp_applies, int permission_level) {
    if (!signed_version) return {ChangeVerdict::Kind::NotPermitted, {std::string(kSignedVersionUnreadable)}};
    const cos::Document& before = *signed_version;
    const SignedSets sets = signed_sets(before);
    const auto dss_ok = permitted_dss_numbers(current, before, sets);
    Categories allowed;
    Categories refused;
    const auto file = [&](std::string_view category) {
        (permitted(category, docmdp_applies, permission_level) ? allowed : refused).add(category);
    };

    // A trailer that names another catalog than the signed one swaps the whole
    // document under the signature, whatever the new catalog says.
    if (current.catalog_id() != before.catalog_id()) refused.add(kDocumentStructure);

    std::set<std::pair<std::uint64_t, std::uint32_t>> signed_anomalies;
    for (const cos::XrefAnomaly& a : before.xref_anomalies()) signed_anomalies.insert({a.section_offset, a.number});
    for (const cos::XrefAnomaly& a : current.xref_anomalies()) {
        if (signed_anomalies.contains({a.section_offset, a.number})) continue;
        const cos::ObjectId id{a.number, current.generation(a.number)};
        refused.add(sets.pages.contains(id) || sets.page_content.contains(id) ? kPageContent : kOtherChanges);
    }

    for (const std::uint32_t number : current.object_numbers()) {
        if (entry_unchanged(current, before, number)) continue;
        const cos::ObjectRef now = current.get_object(number);
        auto loaded = before.load_object(number);
        cos::ObjectRef old = loaded && *loaded && !(*loaded)->is_null() ? *loaded : nullptr;
        if (!now) continue;
        if (old && *old == *now) {
            if (!current.is_object_changed(number) && !current.verify_xref_entry(number)) refused.add(kOtherChanges);
            continue;
        }
        const cos::ObjectId id{number, current.generation(number)};
        std::optional<std::string_view> category;
        if (dss_ok.contains(number)) {
            category = kSecurityStore;
        } else if (now->kind() == cos::ObjectKind::Dictionary) {
            const cos::Dictionary* s = old ? old->as_dictionary() : nullptr;
            category = dictionary_category(current, before, sets, id, *now->as_dictionary(), s);
        } else if (const cos::Stream* stream = now->as_stream()) {
            const auto old_type = old && old->as_dictionary() ? old->as_dictionary()->get_name("Type") : std::nullopt;
            if (sets.page_content.contains(id)) category = kPageContent;
            else if (!old || old_type == "ObjStm" || old_type == "XRef") category = std::nullopt;
            else if (stream->dict.get_name("Type") == "Metadata") category = sets.metadata == id ? kMetadata : kOtherChanges;
            else category = kOtherChanges;
        } else if (old && old->as_array() && now->as_array() &&
                   (sets.annots_arrays.contains(id) || sets.fields_array == id)) {
            std::vector<cos::ObjectId> added;
            for (const cos::Object& element : *now->as_array())
                if (auto ref = element.as_reference())
                    if (std::find(old->as_array()->begin(), old->as_array()->end(), element) == old->as_array()->end())
                        added.push_back(*ref);
            category = sets.fields_array == id && added.empty() ? kSignatureChange
                                                                 : annotation_change_category(current, added);
        } else if (old) {
            category = kOtherChanges;
        }
        if (category) file(*category);
    }
    if (!refused.empty()) return {ChangeVerdict::Kind::NotPermitted, refused.take()};
    return {ChangeVerdict::Kind::Permitted, allowed.take()};
}

}  // namespace zantorel::sign

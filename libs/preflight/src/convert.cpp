#include "zantorel/preflight/convert.hpp"

#include <algorithm>
#include <array>

#include "zantorel/content/page.hpp"
#include "zantorel/crypt/records.hpp"
#include "zantorel/preflight/icc.hpp"

namespace zantorel::preflight {

namespace {

using cos::CosError;
using cos::Dictionary;
using cos::Object;
using cos::ObjectId;

constexpr std::string_view kSrgbIdentifier = "sRGB IEC61966-2.1";
constexpr std::array<std::string_view, 5> kMultimediaSubtypes{"Sound", "Movie", "3D", "RichMedia", "Screen"};

struct Counters {
    std::uint64_t actions = 0, annotation_flags = 0, images = 0, multimedia = 0, embedded_files = 0;
};

bool name_is(const Dictionary& dict, std::string_view key, std::string_view value) {
    const std::optional<std::string_view> name = dict.get_name(key);
    return name && *name == value;
}

cos::ObjectRef resolved(const cos::Document& doc, const Dictionary& dict, std::string_view key) {
    const Object* value = dict.get(key);
    if (!value) return nullptr;
    return doc.resolve(*value);
}

bool is_multimedia(const Dictionary& dict) {
    if (!name_is(dict, "Type", "Annot")) return false;
    const std::optional<std::string_view> subtype = dict.get_name("Subtype");
    if (!subtype) return false;
    for (std::string_view media : kMultimediaSubtypes)
        if (*subtype == media) return true;
    return false;
}

void remove_open_action(const cos::Document& doc, Dictionary& catalog, std::vector<std::string>& changes) {
    const cos::ObjectRef action = resolved(doc, catalog, "OpenAction");
    if (!action || !action->as_dictionary() || !is_forbidden_action(doc, *action)) return;
    catalog.remove("OpenAction");
    changes.emplace_back("Removed the open action");
}

void remove_document_javascript(const cos::Document& doc, Dictionary& catalog, std::vector<std::string>& changes) {
    const cos::ObjectRef names = resolved(doc, catalog, "Names");
    if (!names || !names->as_dictionary() || !names->as_dictionary()->contains_key("JavaScript")) return;
    Dictionary changed = *names->as_dictionary();
    changed.remove("JavaScript");
    catalog.set("Names", Object::from_dictionary(std::move(changed)));
    changes.emplace_back("Removed document-level JavaScript");
}

std::expected<void, CosError> clear_need_appearances(cos::Document& doc, Dictionary& catalog,
                                                     std::vector<std::string>& changes) {
    const Object* form = catalog.get("AcroForm");
    if (!form) return {};
    bool removed = false;
    if (auto id = form->as_reference()) {
        auto edited = doc.edit_in_place(*id, [&](Dictionary& d) { removed = d.remove("NeedAppearances").has_value(); });
        if (!edited) return std::unexpected(edited.error());
    } else if (const Dictionary* direct = form->as_dictionary(); direct && form->kind() == cos::ObjectKind::Dictionary) {
        Dictionary changed = *direct;
        removed = changed.remove("NeedAppearances").has_value();
        if (removed) catalog.set("AcroForm", Object::from_dictionary(std::move(changed)));
    }
    if (removed) changes.emplace_back("Cleared NeedAppearances");
    return {};
}

// Another intent's destination profile would stand beside ours, which PDF/A forbids:
// then the document keeps its intents as they are.
bool has_other_destination_profile(const cos::Document& doc, const Dictionary& catalog) {
    const cos::ObjectRef intents = resolved(doc, catalog, "OutputIntents");
    if (!intents || !intents->as_array()) return false;
    for (const Object& item : *intents->as_array()) {
        const cos::ObjectRef intent = doc.resolve(item);
        if (intent->as_dictionary() && intent->as_dictionary()->contains_key("DestOutputProfile")) return true;
    }
    return false;
}

void add_output_intent(cos::Document& doc, Dictionary& catalog, std::vector<std::string>& changes) {
    if (find_pdfa_intent(doc).kind != PdfaIntent::Kind::Absent) return;
    if (has_other_destination_profile(doc, catalog)) return;
    if (scan_device_colour(doc, list_objects(doc)).cmyk) return;
    Dictionary profile_dict;
    profile_dict.set("N", Object::from_i64(3));
    const std::vector<std::uint8_t> profile = build_srgb_profile();
    const std::optional<ObjectId> profile_id =
        doc.add_object(Object::stream(cos::Stream::new_flate(std::move(profile_dict), base::ByteView(profile))));
    if (!profile_id) return;
    Dictionary intent;
    intent.set("Type", Object::name("OutputIntent"));
    intent.set("S", Object::name("GTS_PDFA1"));
    intent.set("OutputConditionIdentifier", Object::string(cos::encode_text_string(kSrgbIdentifier)));
    intent.set("Info", Object::string(cos::encode_text_string(kSrgbIdentifier)));
    intent.set("DestOutputProfile", Object::reference(*profile_id));
    cos::Array list;
    if (const cos::ObjectRef existing = resolved(doc, catalog, "OutputIntents"); existing && existing->as_array())
        list = *existing->as_array();
    list.push_back(Object::from_dictionary(std::move(intent)));
    catalog.set("OutputIntents", Object::array(std::move(list)));
    changes.emplace_back("Added an sRGB output intent");
}

Object metadata_stream(const cos::Document& doc, PdfaLevel level, PdfaIdentification identification) {
    Dictionary dict;
    dict.set("Type", Object::name("Metadata"));
    dict.set("Subtype", Object::name("XML"));
    const std::string packet = write_xmp_packet(doc, level, identification);
    return Object::stream(cos::Stream::make(std::move(dict), std::string_view(packet)));
}

std::string identified_text(PdfaLevel level) {
    return "Identified the file as " + std::string(level_name(level)) + " in its XMP metadata";
}

std::optional<ObjectId> add_metadata(cos::Document& doc, Dictionary& catalog, PdfaLevel level,
                                     std::vector<std::string>& changes) {
    const std::optional<ObjectId> id = doc.add_object(metadata_stream(doc, level, PdfaIdentification::Claimed));
    if (!id) return std::nullopt;
    catalog.set("Metadata", Object::reference(*id));
    changes.push_back(identified_text(level));
    return id;
}

// A file may claim only a conformance it meets: while the check still finds something
// the level forbids, the metadata stream is written again without the identification
// (also dropping a claim the file came with) and the change says so.
void withdraw_claim(cos::Document& doc, ObjectId metadata, PdfaLevel level, std::vector<std::string>& changes) {
    doc.set_object(metadata.number, metadata.generation, metadata_stream(doc, level, PdfaIdentification::Omitted));
    const auto identified = std::ranges::find(changes, identified_text(level));
    const std::string left_out = "Left the " + std::string(level_name(level)) +
                                 " identification out of the XMP metadata: the problems below remain";
    if (identified != changes.end())
        *identified = left_out;
    else
        changes.push_back(left_out);
}

// The annotation is taken off every page listing it, and its dictionary goes too:
// left behind it would still be a multimedia annotation of the file.
std::expected<void, CosError> remove_multimedia(cos::Document& doc, ObjectId annotation,
                                                const std::vector<content::PageRef>& pages) {
    for (const content::PageRef& page : pages) {
        // The page as it is now: an earlier annotation may have left it already.
        const cos::ObjectRef current = doc.get_object(page.id.number);
        if (!current->as_dictionary()) continue;
        const cos::ObjectRef annots = resolved(doc, *current->as_dictionary(), "Annots");
        if (!annots || !annots->as_array()) continue;
        cos::Array kept;
        bool listed = false;
        for (const Object& item : *annots->as_array()) {
            if (item.as_reference() == std::optional<ObjectId>(annotation))
                listed = true;
            else
                kept.push_back(item);
        }
        if (!listed) continue;
        auto edited = doc.edit_in_place(page.id, [&](Dictionary& d) { d.set("Annots", Object::array(kept)); });
        if (!edited) return std::unexpected(edited.error());
    }
    doc.set_object(annotation.number, annotation.generation, Object::null());
    return {};
}

void settle_annotation(cos::Document& doc, ObjectId id, const Dictionary& dict, Counters& counters) {
    Dictionary copy = dict;
    bool changed = false, action_removed = false;
    if (copy.remove("AA")) action_removed = true;
    if (const Object* action = copy.get("A"); action && is_forbidden_action(doc, *action)) {
        copy.remove("A");
        action_removed = true;
    }
    if (action_removed) {
        ++counters.actions;
        changed = true;
    }
    if (name_is(copy, "Type", "Annot") && !name_is(copy, "Subtype", "Popup")) {
        const std::int64_t flags = copy.get_integer("F").value_or(0);
        const std::int64_t wanted = (flags & ~std::int64_t{0x27}) | 4;
        if (wanted != flags) {
            copy.set("F", Object::from_i64(wanted));
            ++counters.annotation_flags;
            changed = true;
        }
    }
    if (changed) doc.set_object(id.number, id.generation, Object::from_dictionary(std::move(copy)));
}

void settle_image(cos::Document& doc, ObjectId id, const cos::Stream& stream, Counters& counters) {
    cos::Stream copy = stream;
    bool changed = false;
    if (const Object* interpolate = copy.dict.get("Interpolate");
        interpolate && interpolate->as_bool() == std::optional<bool>(true)) {
        copy.dict.set("Interpolate", Object::boolean(false));
        changed = true;
    }
    if (copy.dict.remove("Alternates")) changed = true;
    if (copy.dict.remove("OPI")) changed = true;
    if (!changed) return;
    doc.set_object(id.number, id.generation, Object::stream(std::move(copy)));
    ++counters.images;
}

std::expected<void, CosError> object_pass(cos::Document& doc, PdfaLevel level, const std::vector<content::PageRef>& pages,
                                          Counters& counters) {
    for (std::uint32_t number : doc.object_numbers()) {
        const ObjectId id{number, doc.generation(number)};
        const cos::ObjectRef object = doc.get_object(number);
        const Dictionary* dict = object->as_dictionary();
        if (!dict) continue;
        if (is_multimedia(*dict)) {
            if (auto removed = remove_multimedia(doc, id, pages); !removed) return removed;
            ++counters.multimedia;
        } else if (object->kind() == cos::ObjectKind::Dictionary &&
                   (name_is(*dict, "Type", "Annot") || dict->contains_key("FT"))) {
            settle_annotation(doc, id, *dict, counters);
        } else if (const cos::Stream* stream = object->as_stream(); stream && name_is(*dict, "Subtype", "Image")) {
            settle_image(doc, id, *stream, counters);
        } else if (level == PdfaLevel::A3b && name_is(*dict, "Type", "Filespec") && dict->contains_key("EF") &&
                   !dict->contains_key("AFRelationship")) {
            Dictionary copy = *dict;
            copy.set("AFRelationship", Object::name("Unspecified"));
            doc.set_object(number, id.generation, Object::from_dictionary(std::move(copy)));
            ++counters.embedded_files;
        }
    }
    return {};
}

void action_pass(cos::Document& doc, Counters& counters) {
    for (std::uint32_t number : doc.object_numbers()) {
        const cos::ObjectRef object = doc.get_object(number);
        if (object->kind() != cos::ObjectKind::Dictionary || !is_forbidden_action_dictionary(*object->as_dictionary()))
            continue;
        doc.set_object(number, doc.generation(number), Object::null());
        ++counters.actions;
    }
}

void add_counts(const Counters& counters, std::vector<std::string>& changes) {
    const std::pair<std::uint64_t, std::string_view> rows[] = {
        {counters.actions, "removed forbidden or additional actions"},
        {counters.annotation_flags, "set annotations to print and show"},
        {counters.images, "cleared image interpolation and alternates"},
        {counters.multimedia, "removed multimedia annotations"},
        {counters.embedded_files, "marked embedded files' relationship"},
    };
    for (const auto& [count, phrase] : rows)
        if (count > 0) changes.push_back(std::to_string(count) + ": " + std::string(phrase));
}

}  // namespace

std::optional<std::string> conversion_refusal(const cos::Document& doc) {
    if (!doc.trailer().contains_key("Encrypt")) return std::nullopt;
    const std::optional<crypt::Permissions> permissions = doc.permissions();
    if (!permissions || permissions->owner) return std::nullopt;
    return "removing the encryption needs the permissions password";
}

std::expected<PdfaConversion, CosError> convert_to_pdfa(cos::Document& doc, PdfaLevel level) {
    PdfaConversion result;
    std::vector<std::string>& changes = result.changes;
    if (doc.trailer().contains_key("Encrypt")) {
        doc.remove_encryption();
        changes.emplace_back("Removed encryption");
    }
    const std::optional<ObjectId> catalog_id = doc.catalog_id();
    if (!catalog_id) return std::unexpected(CosError::syntax("no catalog", 0));
    Dictionary catalog = catalog_dictionary(doc);
    if (catalog.remove("AA")) changes.emplace_back("Removed the document's additional actions");
    remove_open_action(doc, catalog, changes);
    remove_document_javascript(doc, catalog, changes);
    if (auto cleared = clear_need_appearances(doc, catalog, changes); !cleared) return std::unexpected(cleared.error());
    add_output_intent(doc, catalog, changes);
    const std::optional<ObjectId> metadata = add_metadata(doc, catalog, level, changes);
    if (auto written = doc.edit_in_place(*catalog_id, [&](Dictionary& d) { d = catalog; }); !written)
        return std::unexpected(written.error());

    Counters counters;
    const std::vector<content::PageRef> pages = content::list_pages(doc);
    for (const content::PageRef& page : pages) {
        bool removed = false;
        auto edited = doc.edit_in_place(page.id, [&](Dictionary& d) { removed = d.remove("AA").has_value(); });
        if (!edited) return std::unexpected(edited.error());
        if (removed) ++counters.actions;
    }
    if (auto passed = object_pass(doc, level, pages, counters); !passed) return std::unexpected(passed.error());
    action_pass(doc, counters);
    add_counts(counters, changes);
    result.remaining = check_pdfa(doc, level);
    if (metadata && !result.remaining.empty()) {
        withdraw_claim(doc, *metadata, level, changes);
        result.remaining = check_pdfa(doc, level);
    }
    return result;
}

}  // namespace zantorel::preflight

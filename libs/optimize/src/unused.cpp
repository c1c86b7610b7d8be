// Removal of XObject entries no stream names, and of the optional entries the
// optimiser's switches choose (thumbnails, tags, print settings).
#include <algorithm>
#include <array>
#include <unordered_map>

#include "edit.hpp"
#include "zantorel/optimize/cleanup.hpp"

namespace zantorel::optimize {

namespace {

constexpr std::array<std::string_view, 7> kPrintKeys = {"PrintScaling", "Duplex",    "PickTrayByPDFSize",
                                                        "PrintPageRange", "NumCopies", "PrintArea", "PrintClip"};
constexpr std::uint64_t kMaxScannedBytes = 2147483648ULL;
constexpr std::uint64_t kProgressStep = 67108864ULL;

enum class Slot : std::uint8_t { Image, XObjectDictionary, Other };

Slot entry_slot(Slot parent, std::string_view key) {
    if (parent == Slot::XObjectDictionary) return Slot::Image;
    if (key == "Mask" || key == "Image" || key == "Thumb" || key == "SMask") return Slot::Image;
    if (key == "XObject") return Slot::XObjectDictionary;
    return Slot::Other;
}

struct ReferenceWalk {
    std::unordered_map<std::uint32_t, std::uint64_t> counts;
    std::unordered_set<std::uint32_t> non_image;
};

ReferenceWalk walk_references(const cos::Document& doc) {
    ReferenceWalk walk;
    std::vector<std::pair<cos::Object, Slot>> stack;
    auto push_children = [&](const cos::Object& value, Slot slot) {
        if (const auto* array = value.as_array()) {
            for (const auto& element : *array) stack.emplace_back(element, slot);
        } else if (const auto* dict = value.as_dictionary()) {
            for (const auto& [key, entry] : *dict) stack.emplace_back(entry, entry_slot(slot, key));
        }
    };
    for (const auto& [key, value] : doc.trailer()) stack.emplace_back(value, Slot::Other);
    while (!stack.empty()) {
        auto [value, slot] = std::move(stack.back());
        stack.pop_back();
        if (const auto id = value.as_reference()) {
            if (slot != Slot::Image) walk.non_image.insert(id->number);
            if (walk.counts[id->number]++ == 0) push_children(*doc.get_object(id->number), slot);
        } else {
            push_children(value, slot);
        }
    }
    return walk;
}

enum class HolderKind : std::uint8_t { OwnObject, InResourcesObject, InPage };

struct Holder {
    HolderKind kind;
    cos::ObjectId id;
    std::vector<std::string> names;
};

bool is_form_or_image(const cos::Document& doc, const cos::Object& value) {
    auto object = doc.resolve(value);
    const auto* stream = object->as_stream();
    if (!stream) return false;
    const auto subtype = stream->dict.get_name("Subtype");
    return subtype == "Form" || subtype == "Image";
}

std::uint64_t count_of(const ReferenceWalk& walk, std::uint32_t number) {
    const auto at = walk.counts.find(number);
    return at == walk.counts.end() ? 0 : at->second;
}

std::vector<Holder> find_holders(const cos::Document& doc, const std::vector<cos::ObjectId>& pages,
                                 const ReferenceWalk& walk) {
    std::vector<Holder> holders;
    std::unordered_set<std::uint64_t> seen[3];
    for (const auto& page_id : pages) {
        auto page_object = doc.get_object(page_id.number);
        const auto* page = page_object->as_dictionary();
        if (!page || page->get_name("Type") != "Page" || page->contains_key("Kids")) continue;
        const cos::Object* resources_value = page->get("Resources");
        if (!resources_value) continue;
        HolderKind kind = HolderKind::InPage;
        cos::ObjectId holder_id = page_id;
        cos::ObjectRef resources_object;
        const cos::Dictionary* resources = nullptr;
        if (const auto ref = resources_value->as_reference()) {
            if (count_of(walk, ref->number) != 1) continue;
            resources_object = doc.get_object(ref->number);
            resources = resources_object->as_dictionary();
            if (!resources || resources_object->as_stream()) continue;
            kind = HolderKind::InResourcesObject;
            holder_id = *ref;
        } else {
            resources = resources_value->as_dictionary();
            if (!resources || resources_value->as_stream()) continue;
        }
        const cos::Object* xobject_value = resources->get("XObject");
        if (!xobject_value) continue;
        cos::ObjectRef xobject_object;
        const cos::Dictionary* xobjects = nullptr;
        if (const auto ref = xobject_value->as_reference()) {
            if (count_of(walk, ref->number) != 1) continue;
            xobject_object = doc.get_object(ref->number);
            if (xobject_object->as_stream()) continue;
            xobjects = xobject_object->as_dictionary();
            if (!xobjects) continue;
            kind = HolderKind::OwnObject;
            holder_id = *ref;
        } else {
            xobjects = xobject_value->as_dictionary();
            if (!xobjects || xobject_value->as_stream()) continue;
        }
        if (!seen[static_cast<int>(kind)].insert(id_key(holder_id)).second) continue;
        Holder holder{kind, holder_id, {}};
        for (const auto& [key, value] : *xobjects)
            if (is_form_or_image(doc, value)) holder.names.push_back(key);
        if (!holder.names.empty()) holders.push_back(std::move(holder));
    }
    return holders;
}

bool is_name_delimiter(base::Byte b) {
    switch (b) {
        case 0: case '\t': case '\n': case '\f': case '\r': case ' ': case '%': case '(': case ')': case '/':
        case '<': case '>': case '[': case ']': case '{': case '}': return true;
        default: return false;
    }
}

int hex_value(base::Byte b) {
    if (b >= '0' && b <= '9') return b - '0';
    if (b >= 'a' && b <= 'f') return b - 'a' + 10;
    if (b >= 'A' && b <= 'F') return b - 'A' + 10;
    return -1;
}

void scan_names(base::ByteView data, const NameSet& candidates, std::size_t longest, NameSet& used) {
    std::string name;
    std::size_t i = 0;
    while (i < data.size()) {
        if (data[i] != '/') {
            ++i;
            continue;
        }
        ++i;
        name.clear();
        bool too_long = false;
        while (i < data.size() && !is_name_delimiter(data[i])) {
            base::Byte b = data[i];
            if (b == '#' && i + 2 < data.size() && hex_value(data[i + 1]) >= 0 && hex_value(data[i + 2]) >= 0) {
                b = static_cast<base::Byte>(hex_value(data[i + 1]) * 16 + hex_value(data[i + 2]));
                i += 2;
            }
            ++i;
            if (name.size() >= longest) too_long = true;
            else name.push_back(static_cast<char>(b));
        }
        if (!too_long && candidates.contains(name)) used.insert(name);
    }
}

bool is_image_codec_filter(std::string_view name) {
    return name == "DCTDecode" || name == "DCT" || name == "JBIG2Decode" || name == "CCITTFaxDecode" ||
           name == "CCF" || name == "JPXDecode";
}

bool is_simple_parms(const cos::Object& value) {
    if (value.is_null()) return true;
    if (value.as_stream()) return false;
    const auto* dict = value.as_dictionary();
    if (!dict) return false;
    return std::all_of(dict->begin(), dict->end(),
                       [](const auto& entry) { return entry.second.kind() == cos::ObjectKind::Integer; });
}

enum class StreamScan : std::uint8_t { Scan, Skip, GiveUp };

StreamScan judge_stream(const cos::Document& doc, std::uint32_t number, const cos::Stream& stream,
                        const ReferenceWalk& walk) {
    const cos::Dictionary& dict = stream.dict;
    if (const cos::Object* encrypt = doc.trailer().get("Encrypt")) {
        if (dict.get_name("Type") == "XRef") return StreamScan::GiveUp;
        auto encryption = doc.resolve(*encrypt);
        const auto* edict = encryption->as_dictionary();
        const cos::Object* em = edict ? edict->get("EncryptMetadata") : nullptr;
        if (em && em->as_bool() == false && dict.get_name("Type") == "Metadata") return StreamScan::GiveUp;
    }
    if (dict.contains_key("F") || dict.contains_key("DP")) return StreamScan::GiveUp;
    const cos::Object* filter = dict.get("Filter");
    const cos::Object* parms = dict.get("DecodeParms");
    if ((filter && filter->is_reference()) || (parms && parms->is_reference())) return StreamScan::GiveUp;
    std::vector<std::string> filters;
    if (filter) {
        if (const auto name = filter->as_name()) {
            filters.emplace_back(*name);
        } else if (const auto* array = filter->as_array()) {
            filters = cos::array_names(*array);
            if (filters.size() != array->size()) return StreamScan::GiveUp;
        } else {
            return StreamScan::GiveUp;
        }
    }
    for (const auto& name : filters) {
        if (name == "Crypt") return StreamScan::GiveUp;
        if (is_image_codec_filter(name)) {
            const bool plain_image = dict.get_name("Subtype") == "Image" && !walk.non_image.contains(number);
            return plain_image ? StreamScan::Skip : StreamScan::GiveUp;
        }
    }
    if (parms) {
        if (const auto* array = parms->as_array()) {
            if (array->size() != filters.size() || !std::all_of(array->begin(), array->end(), is_simple_parms))
                return StreamScan::GiveUp;
        } else if (filters.size() != 1 || !is_simple_parms(*parms)) {
            return StreamScan::GiveUp;
        }
    }
    return StreamScan::Scan;
}

OptimizeResult<std::uint64_t> remove_print_keys(cos::Document& doc, cos::ObjectId id, bool in_catalog) {
    std::uint64_t removed = 0;
    auto edited = edit_object(doc, id, [&](cos::Dictionary& dict) {
        cos::Dictionary* prefs = &dict;
        if (in_catalog) {
            cos::Object* value = dict.get_mut("ViewerPreferences");
            prefs = value && !value->as_stream() ? value->as_dictionary_mut() : nullptr;
        }
        if (!prefs) return;
        for (const auto key : kPrintKeys)
            if (prefs->remove(key)) ++removed;
    });
    if (!edited) return std::unexpected(edited.error());
    return removed;
}

}  // namespace

OptimizeResult<std::uint64_t> remove_unused_xobjects(cos::Document& doc, const std::vector<cos::ObjectId>& pages,
                                                     const ProgressFn& progress) {
    const auto walk = walk_references(doc);
    const auto holders = find_holders(doc, pages, walk);
    NameSet candidates;
    std::size_t longest = 0;
    for (const auto& holder : holders)
        for (const auto& name : holder.names) {
            candidates.insert(name);
            longest = std::max(longest, name.size());
        }
    NameSet used;
    std::uint64_t total = 0;
    std::uint64_t threshold = kProgressStep;
    for (const auto& [number, count] : walk.counts) {
        if (used.size() == candidates.size()) return 0;
        auto object = doc.get_object(number);
        const auto* stream = object->as_stream();
        if (!stream) continue;
        const auto judged = judge_stream(doc, number, *stream, walk);
        if (judged == StreamScan::GiveUp) return 0;
        if (judged == StreamScan::Skip) continue;
        auto data = stream->decoded_data_strict();
        if (!data) return 0;
        total += data->size();
        if (total > kMaxScannedBytes) return 0;
        if (total >= threshold) {
            if (!progress(OptimizeProgress{1, total, kMaxScannedBytes}))
                return std::unexpected(OptimizeError::cancelled());
            threshold = total + kProgressStep;
        }
        scan_names(*data, candidates, longest, used);
    }
    if (used.size() == candidates.size()) return 0;
    std::uint64_t removed = 0;
    for (const auto& holder : holders) {
        std::vector<std::string> unused;
        for (const auto& name : holder.names)
            if (!used.contains(name)) unused.push_back(name);
        if (unused.empty()) continue;
        auto edited = edit_object(doc, holder.id, [&](cos::Dictionary& dict) {
            cos::Dictionary* xobjects = &dict;
            if (holder.kind != HolderKind::OwnObject) {
                cos::Dictionary* resources = &dict;
                if (holder.kind == HolderKind::InPage) {
                    cos::Object* value = dict.get_mut("Resources");
                    resources = value && !value->as_stream() ? value->as_dictionary_mut() : nullptr;
                }
                cos::Object* value = resources ? resources->get_mut("XObject") : nullptr;
                xobjects = value && !value->as_stream() ? value->as_dictionary_mut() : nullptr;
            }
            if (!xobjects) return;
            for (const auto& name : unused) xobjects->remove(name);
        });
        if (!edited) return std::unexpected(edited.error());
        removed += unused.size();
    }
    return removed;
}

OptimizeResult<void> remove_page_thumbnail(cos::Document& doc, cos::ObjectId page) {
    return edit_object(doc, page, [](cos::Dictionary& dict) { dict.remove("Thumb"); });
}

OptimizeResult<void> remove_structure_tree(cos::Document& doc, cos::ObjectId catalog) {
    return edit_object(doc, catalog, [](cos::Dictionary& dict) {
        dict.remove("StructTreeRoot");
        dict.remove("MarkInfo");
    });
}

OptimizeResult<void> remove_struct_parents(cos::Document& doc, cos::ObjectId page) {
    return edit_object(doc, page, [](cos::Dictionary& dict) { dict.remove("StructParents"); });
}

OptimizeResult<std::uint64_t> remove_print_settings_in_catalog(cos::Document& doc, cos::ObjectId catalog) {
    return remove_print_keys(doc, catalog, true);
}

OptimizeResult<std::uint64_t> remove_print_settings_in_object(cos::Document& doc, cos::ObjectId prefs) {
    return remove_print_keys(doc, prefs, false);
}

}  // namespace zantorel::optimize

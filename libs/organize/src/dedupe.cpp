#include "zantorel/organize/dedupe.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "cos_names.hpp"
#include "zantorel/crypt/primitives.hpp"

namespace zantorel::organize {

namespace {

// How many objects a merge handles between two questions whether it is still wanted.
constexpr std::uint64_t kObjectsBetweenQuestions = 256;

constexpr std::string_view kResourceCategories[] = {"ExtGState", "ColorSpace", "Pattern", "Shading", "XObject", "Font"};
constexpr std::string_view kMergeableTypes[] = {"Font", "ExtGState", "Pattern", "Encoding", "CMap", "Halftone",
                                                "FontDescriptor"};
constexpr std::string_view kColorSpaceFamilies[] = {"Lab", "ICCBased", "Indexed", "Separation",
                                                    "DeviceN", "CalRGB", "CalGray", "Pattern"};

struct Candidate {
    ObjectId id;
    cos::ObjectRef object;
};

bool is_scalar(const Object& o) {
    switch (o.kind()) {
        case ObjectKind::Boolean:
        case ObjectKind::Integer:
        case ObjectKind::Real:
        case ObjectKind::String:
        case ObjectKind::Name: return true;
        default: return false;
    }
}

bool is_merge_candidate(const Object& object) {
    if (const cos::Stream* stream = object.as_stream()) {
        const auto type = stream->dict.get_name("Type");
        return type != "XRef" && type != "ObjStm";
    }
    if (object.kind() == ObjectKind::Dictionary) {
        const Dictionary& dict = *object.as_dictionary();
        if (auto type = dict.get_name("Type"))
            if (std::find(std::begin(kMergeableTypes), std::end(kMergeableTypes), *type) != std::end(kMergeableTypes))
                return true;
        return dict.contains_key("ShadingType") || dict.contains_key("FunctionType");
    }
    if (const Array* array = object.as_array()) {
        if (array->empty()) return false;
        const auto family = array->front().as_name();
        return family && std::find(std::begin(kColorSpaceFamilies), std::end(kColorSpaceFamilies), *family) !=
                             std::end(kColorSpaceFamilies);
    }
    return false;
}

void collect_resource_references(const Document& doc, const Object& object, std::unordered_set<ObjectId>& out) {
    if (const Array* array = object.as_array()) {
        for (const Object& element : *array) collect_resource_references(doc, element, out);
        return;
    }
    const Dictionary* dict = object.as_dictionary();
    if (!dict) return;
    for (const auto& [key, value] : *dict) {
        if (key != "Resources") {
            collect_resource_references(doc, value, out);
            continue;
        }
        if (auto id = value.as_reference()) out.insert(*id);
        const cos::ObjectRef resources = doc.resolve(value);
        const Dictionary* res = resources->as_dictionary();
        if (!res) continue;
        for (std::string_view category : kResourceCategories) {
            const Object* entry = res->get(category);
            if (!entry) continue;
            const cos::ObjectRef resolved = doc.resolve(*entry);
            if (const Dictionary* names = resolved->as_dictionary())
                for (const auto& [name, item] : *names)
                    if (auto id = item.as_reference()) out.insert(*id);
        }
    }
}

// The state of one merge: the replacement map and the objects read for references.
class Merge {
public:
    explicit Merge(const Document& doc) : doc_(doc) {}

    std::unordered_map<ObjectId, ObjectId> replacement;

    ObjectId canonical(ObjectId id) const {
        for (auto it = replacement.find(id); it != replacement.end(); it = replacement.find(id)) id = it->second;
        return id;
    }

    std::uint64_t hash(const Object& object) {
        crypt::SipHasher13 h;
        write(h, object);
        return h.finish();
    }

    bool equivalent(const Object& a, const Object& b) {
        const Object& left = stand_in(a);
        const Object& right = stand_in(b);
        if (left.kind() != right.kind()) return false;
        switch (left.kind()) {
            case ObjectKind::Null: return true;
            case ObjectKind::Boolean: return left.as_bool() == right.as_bool();
            case ObjectKind::Integer: return std::get<std::int64_t>(left.value()) == std::get<std::int64_t>(right.value());
            case ObjectKind::Real:
                return std::bit_cast<std::uint64_t>(std::get<double>(left.value())) ==
                       std::bit_cast<std::uint64_t>(std::get<double>(right.value()));
            case ObjectKind::String: return left.as_string()->bytes == right.as_string()->bytes;
            case ObjectKind::Name: return left.as_name() == right.as_name();
            case ObjectKind::Array: {
                const Array& x = *left.as_array();
                const Array& y = *right.as_array();
                if (x.size() != y.size()) return false;
                for (std::size_t i = 0; i < x.size(); ++i)
                    if (!equivalent(x[i], y[i])) return false;
                return true;
            }
            case ObjectKind::Dictionary: return equivalent_dicts(*left.as_dictionary(), *right.as_dictionary());
            case ObjectKind::Stream: {
                const base::ByteView x = left.as_stream()->raw_data();
                const base::ByteView y = right.as_stream()->raw_data();
                if (x.size() != y.size() || (!x.empty() && std::memcmp(x.data(), y.data(), x.size()) != 0)) return false;
                return equivalent_dicts(left.as_stream()->dict, right.as_stream()->dict);
            }
            case ObjectKind::Reference: return canonical(*left.as_reference()) == canonical(*right.as_reference());
        }
        return false;
    }

private:
    const Document& doc_;
    std::unordered_map<std::uint32_t, cos::ObjectRef> loaded_;
    // Digest of each stream buffer window, which no pass changes.
    std::unordered_map<const void*, std::unordered_map<std::uint64_t, std::uint64_t>> data_digests_;

    const Object& target_of(ObjectId id) {
        auto [it, inserted] = loaded_.try_emplace(id.number);
        if (inserted) it->second = doc_.get_object(id.number);
        return *it->second;
    }

    // A reference to a scalar object stands for that object.
    const Object& stand_in(const Object& o) {
        if (!o.is_reference()) return o;
        const Object& target = target_of(canonical(*o.as_reference()));
        return is_scalar(target) ? target : o;
    }

    bool equivalent_dicts(const Dictionary& a, const Dictionary& b) {
        if (a.size() != b.size()) return false;
        for (const auto& [key, value] : a) {
            const Object* other = b.get(key);
            if (!other || !equivalent(value, *other)) return false;
        }
        return true;
    }

    std::uint64_t data_digest(const cos::Stream& stream) {
        auto& by_window = data_digests_[stream.data.identity()];
        const std::uint64_t window = (std::uint64_t(stream.start) << 32) ^ stream.end;
        auto [it, inserted] = by_window.try_emplace(window, 0);
        if (inserted) {
            crypt::SipHasher13 h;
            const base::ByteView data = stream.raw_data();
            h.write(data);
            it->second = h.finish();
        }
        return it->second;
    }

    void write_dictionary(crypt::SipHasher13& h, const Dictionary& dict) {
        h.write_u8(7);
        h.write_u64(dict.size());
        std::uint64_t sum = 0;
        for (const auto& [key, value] : dict) {
            crypt::SipHasher13 entry;
            entry.write_u64(key.size());
            entry.write(base::as_bytes(key));
            write(entry, value);
            sum += entry.finish();
        }
        h.write_u64(sum);
    }

    void write(crypt::SipHasher13& h, const Object& object) {
        switch (object.kind()) {
            case ObjectKind::Null: h.write_u8(0); break;
            case ObjectKind::Boolean:
                h.write_u8(1);
                h.write_u8(*object.as_bool() ? 1 : 0);
                break;
            case ObjectKind::Integer:
                h.write_u8(2);
                h.write_u64(static_cast<std::uint64_t>(std::get<std::int64_t>(object.value())));
                break;
            case ObjectKind::Real:
                h.write_u8(3);
                h.write_u64(std::bit_cast<std::uint64_t>(std::get<double>(object.value())));
                break;
            case ObjectKind::String: {
                const std::string& bytes = object.as_string()->bytes;
                h.write_u8(4);
                h.write_u64(bytes.size());
                h.write(base::as_bytes(bytes));
                break;
            }
            case ObjectKind::Name: {
                const std::string_view bytes = *object.as_name();
                h.write_u8(5);
                h.write_u64(bytes.size());
                h.write(base::as_bytes(bytes));
                break;
            }
            case ObjectKind::Array:
                h.write_u8(6);
                h.write_u64(object.as_array()->size());
                for (const Object& element : *object.as_array()) write(h, element);
                break;
            case ObjectKind::Dictionary: write_dictionary(h, *object.as_dictionary()); break;
            case ObjectKind::Stream: {
                const cos::Stream& stream = *object.as_stream();
                h.write_u8(8);
                write_dictionary(h, stream.dict);
                h.write_u64(stream.raw_data().size());
                h.write_u64(data_digest(stream));
                break;
            }
            case ObjectKind::Reference: {
                const ObjectId id = canonical(*object.as_reference());
                const Object& target = target_of(id);
                if (is_scalar(target)) {
                    write(h, target);
                    break;
                }
                h.write_u8(9);
                h.write_u32(id.number);
                h.write_u16(id.generation);
                break;
            }
        }
    }
};

bool references_replaced(const Object& object, const std::unordered_map<ObjectId, ObjectId>& replacement) {
    switch (object.kind()) {
        case ObjectKind::Reference: return replacement.contains(*object.as_reference());
        case ObjectKind::Array:
            return std::any_of(object.as_array()->begin(), object.as_array()->end(),
                               [&](const Object& o) { return references_replaced(o, replacement); });
        case ObjectKind::Dictionary:
        case ObjectKind::Stream:
            return std::any_of(object.as_dictionary()->begin(), object.as_dictionary()->end(),
                               [&](const auto& entry) { return references_replaced(entry.second, replacement); });
        default: return false;
    }
}

void remap_references(Object& object, const Merge& merge) {
    switch (object.kind()) {
        case ObjectKind::Reference: object = Object::reference(merge.canonical(*object.as_reference())); break;
        case ObjectKind::Array:
            for (Object& element : *object.as_array_mut()) remap_references(element, merge);
            break;
        case ObjectKind::Dictionary:
        case ObjectKind::Stream:
            for (auto& entry : *object.as_dictionary_mut()) remap_references(entry.second, merge);
            break;
        default: break;
    }
}

}  // namespace

std::vector<ObjectId> all_object_ids(const Document& doc) {
    std::vector<ObjectId> ids;
    for (std::uint32_t number : doc.object_numbers()) ids.push_back(ObjectId{number, doc.generation(number)});
    return ids;
}

std::uint64_t merge_duplicate_resources(Document& doc, const std::vector<ObjectId>& given, bool new_only) {
    return merge_duplicate_resources(doc, given, new_only, StillWanted()).value_or(0);
}

std::optional<std::uint64_t> merge_duplicate_resources(Document& doc, const std::vector<ObjectId>& given, bool new_only,
                                                       const StillWanted& still_wanted) {
    std::uint64_t steps = 0;
    const auto stopped = [&] { return still_wanted && ++steps % kObjectsBetweenQuestions == 0 && !still_wanted(); };
    const std::unordered_set<ObjectId> given_set(given.begin(), given.end());
    std::vector<ObjectId> ordered = given;
    std::stable_sort(ordered.begin(), ordered.end(), [](ObjectId a, ObjectId b) { return a.number < b.number; });

    std::vector<Candidate> all;
    if (new_only)
        for (ObjectId id : all_object_ids(doc)) {
            if (stopped()) return std::nullopt;
            if (!given_set.contains(id)) all.push_back(Candidate{id, doc.get_object(id.number)});
        }
    for (ObjectId id : ordered) {
        if (stopped()) return std::nullopt;
        all.push_back(Candidate{id, doc.get_object(id.number)});
    }

    std::unordered_set<ObjectId> resource_referenced;
    for (const Candidate& c : all) {
        if (stopped()) return std::nullopt;
        collect_resource_references(doc, *c.object, resource_referenced);
    }
    std::vector<Candidate> candidates;
    for (Candidate& c : all)
        if (is_merge_candidate(*c.object) || (resource_referenced.contains(c.id) && !c.object->is_null()))
            candidates.push_back(std::move(c));

    Merge merge(doc);
    for (int pass = 0; pass < kMaxDedupePasses; ++pass) {
        std::unordered_map<std::uint64_t, std::vector<std::size_t>> buckets;
        std::uint64_t merged = 0;
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            if (stopped()) return std::nullopt;
            const Candidate& candidate = candidates[i];
            if (merge.replacement.contains(candidate.id)) continue;
            std::vector<std::size_t>& bucket = buckets[merge.hash(*candidate.object)];
            std::optional<ObjectId> match;
            for (std::size_t position : bucket)
                if (merge.equivalent(*candidates[position].object, *candidate.object)) {
                    match = candidates[position].id;
                    break;
                }
            if (match && given_set.contains(candidate.id)) {
                merge.replacement.emplace(candidate.id, *match);
                ++merged;
            } else {
                bucket.push_back(i);
            }
        }
        if (merged == 0) break;
    }
    if (merge.replacement.empty()) return 0;

    for (ObjectId id : ordered) {
        if (stopped()) return std::nullopt;
        if (merge.replacement.contains(id)) continue;
        const cos::ObjectRef object = doc.get_object(id.number);
        if (!references_replaced(*object, merge.replacement)) continue;
        Object copy = *object;
        remap_references(copy, merge);
        doc.set_object(id.number, id.generation, std::move(copy));
    }
    for (const auto& [id, kept] : merge.replacement) doc.remove_object(id.number, id.generation);
    return merge.replacement.size();
}

}  // namespace zantorel::organize

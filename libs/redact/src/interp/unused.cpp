// Resource names a rewritten content no longer uses. A name that stays in a
// resources dictionary keeps its object in the saved file, so a pattern cell, a
// form or a font whose last user was removed would still carry its bytes.
#include <array>
#include <unordered_set>

#include "zantorel/redact/interp.hpp"

namespace zantorel::redact {

namespace {

using content::Operation;
using cos::Dictionary;
using cos::Object;

// The resource kinds whose unused names go, and the operators that name each.
enum class ResourceKind : std::uint8_t { Font, XObject, Pattern, Shading, ExtGState, Properties };
constexpr std::array<std::string_view, 6> kPrunedKinds = {"Font",    "XObject",   "Pattern",
                                                          "Shading", "ExtGState", "Properties"};

struct UsedNames {
    std::array<std::unordered_set<std::string>, kPrunedKinds.size()> names;
    std::unordered_set<cos::ObjectId> visited;
    void add(ResourceKind kind, std::string_view name) { names[static_cast<std::size_t>(kind)].emplace(name); }
};

struct ResourceLookup {
    const cos::Document& document;
    std::array<Dictionary, kPrunedKinds.size()> dicts;
};

// The stream a name of the kind leads to, when it has no resources of its own: its
// names are then looked up in the same dictionary.
const cos::Stream* resourceless_stream(const ResourceLookup& lookup, ResourceKind kind, std::string_view name,
                                       std::optional<cos::ObjectId>& id, cos::ObjectRef& holder) {
    const Object* entry = lookup.dicts[static_cast<std::size_t>(kind)].get(name);
    id = entry ? entry->as_reference() : std::nullopt;
    if (!id) return nullptr;
    holder = lookup.document.get_object(id->number);
    const cos::Stream* stream = holder->as_stream();
    if (!stream || stream->dict.contains_key("Resources")) return nullptr;
    return stream;
}

bool collect_used(const ResourceLookup& lookup, std::span<const base::ByteVec> pieces, std::uint64_t depth,
                  UsedNames& used);

// Reads a content that resolves its names in the same dictionary; false when it
// can't be read whole.
bool collect_nested(const ResourceLookup& lookup, cos::ObjectId id, const cos::Stream& stream, std::uint64_t depth,
                    UsedNames& used) {
    if (!used.visited.insert(id).second) return true;
    if (depth >= kMaxFormDepth) return false;
    auto data = stream.decoded_data_strict_limited(lookup.document.decode_limit());
    if (!data) return false;
    const base::ByteVec& inner = *data;
    return collect_used(lookup, std::span(&inner, 1), depth + 1, used);
}

// The glyph procedures of a Type 3 font without resources of its own.
bool collect_type3(const ResourceLookup& lookup, std::string_view name, std::uint64_t depth, UsedNames& used) {
    const Object* entry = lookup.dicts[static_cast<std::size_t>(ResourceKind::Font)].get(name);
    if (!entry) return true;
    const auto font = lookup.document.resolved_dictionary(*entry);
    if (!font || font->get_name("Subtype") != "Type3" || font->contains_key("Resources")) return true;
    const Object* procs_value = font->get("CharProcs");
    const auto procs = procs_value ? lookup.document.resolved_dictionary(*procs_value) : std::nullopt;
    if (!procs) return true;
    for (const auto& [glyph, value] : *procs) {
        const auto id = value.as_reference();
        if (!id) continue;
        const cos::ObjectRef object = lookup.document.get_object(id->number);
        if (const cos::Stream* stream = object->as_stream(); stream && !collect_nested(lookup, *id, *stream, depth, used))
            return false;
    }
    return true;
}

bool collect_used(const ResourceLookup& lookup, std::span<const base::ByteVec> pieces, std::uint64_t depth,
                  UsedNames& used) {
    const content::PageContent joined = content::join_lines_with_offsets(pieces);
    const content::ParsedContent parsed = content::parse_content_from_vec(joined.bytes);
    if (parsed.skipped != 0 || parsed.limit_message) return false;
    for (const Operation& op : parsed.operations) {
        std::optional<ResourceKind> kind;
        std::optional<std::string_view> name;
        if (op.is("Tf")) {
            kind = ResourceKind::Font, name = op.name_operand(0);
        } else if (op.is("Do")) {
            kind = ResourceKind::XObject, name = op.name_operand(0);
        } else if (op.is("gs")) {
            kind = ResourceKind::ExtGState, name = op.name_operand(0);
        } else if (op.is("sh")) {
            kind = ResourceKind::Shading, name = op.name_operand(0);
        } else if ((op.is("scn") || op.is("SCN")) && !op.operands.empty()) {
            kind = ResourceKind::Pattern, name = op.operands.back().as_name();
        } else if ((op.is("BDC") || op.is("DP")) && op.operands.size() >= 2) {
            kind = ResourceKind::Properties, name = op.operands[1].as_name();
        }
        if (!kind || !name) continue;
        used.add(*kind, *name);
        if (*kind == ResourceKind::Font && !collect_type3(lookup, *name, depth, used)) return false;
        if (*kind != ResourceKind::XObject && *kind != ResourceKind::Pattern) continue;
        std::optional<cos::ObjectId> id;
        cos::ObjectRef holder;
        const cos::Stream* stream = resourceless_stream(lookup, *kind, *name, id, holder);
        if (!stream) continue;
        if (*kind == ResourceKind::XObject && stream->dict.get_name("Subtype") != "Form") continue;
        if (!collect_nested(lookup, *id, *stream, depth, used)) return false;
    }
    return true;
}

constexpr std::size_t kExtGState = static_cast<std::size_t>(ResourceKind::ExtGState);

// Whether a graphics state parameter dictionary brings content of its own: a soft mask
// drawn by a group, or a font. One that only sets numbers and modes holds no bytes
// worth removing, and readers decide from those whether a page blends at all.
bool draws_anything(const cos::Document& document, const Object& value) {
    const auto dict = document.resolved_dictionary(value);
    if (!dict) return false;
    if (dict->contains_key("Font")) return true;
    const Object* mask = dict->get("SMask");
    return mask && !mask->as_name();
}

}  // namespace

cos::Dictionary without_unused_resources(const cos::Document& document, cos::Dictionary resources,
                                         std::span<const base::ByteVec> pieces) {
    ResourceLookup lookup{document, {}};
    for (std::size_t k = 0; k < kPrunedKinds.size(); ++k)
        lookup.dicts[k] = resource_subdictionary(document, resources, kPrunedKinds[k]);
    UsedNames used;
    if (!collect_used(lookup, pieces, 0, used)) return resources;
    for (std::size_t k = 0; k < kPrunedKinds.size(); ++k) {
        if (!resources.contains_key(kPrunedKinds[k])) continue;
        Dictionary& dict = lookup.dicts[k];
        std::vector<std::string> unused;
        for (const auto& [name, value] : dict)
            if (!used.names[k].contains(name) && (k != kExtGState || draws_anything(document, value)))
                unused.push_back(name);
        if (unused.empty()) continue;
        for (const std::string& name : unused) dict.remove(name);
        if (dict.empty()) resources.remove(kPrunedKinds[k]);
        else resources.set(std::string(kPrunedKinds[k]), Object::from_dictionary(std::move(dict)));
    }
    return resources;
}

cos::Dictionary resources_after_rewrite(const cos::Document& document, cos::Dictionary resources,
                                        const ContentRewrite& rewrite, std::span<const base::ByteVec> new_pieces) {
    if (!rewrite.added_names.empty() || !rewrite.released_names.empty()) {
        Dictionary xobjects = resource_subdictionary(document, resources, "XObject");
        drop_stale_xobject_names(xobjects, rewrite.released_names, new_pieces);
        for (const auto& [name, id] : rewrite.added_names) xobjects.set(name, Object::reference(id));
        resources.set("XObject", Object::from_dictionary(std::move(xobjects)));
    }
    if (!rewrite.released_properties.empty()) {
        Dictionary properties = resource_subdictionary(document, resources, "Properties");
        drop_stale_property_names(properties, rewrite.released_properties, new_pieces);
        resources.set("Properties", Object::from_dictionary(std::move(properties)));
    }
    if (!rewrite.added_patterns.empty()) {
        Dictionary patterns = resource_subdictionary(document, resources, "Pattern");
        for (const auto& [name, id] : rewrite.added_patterns) patterns.set(name, Object::reference(id));
        resources.set("Pattern", Object::from_dictionary(std::move(patterns)));
    }
    return without_unused_resources(document, std::move(resources), new_pieces);
}

}  // namespace zantorel::redact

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

bool is_name_end(std::uint8_t c) {
    return c <= ' ' || c == '/' || c == '[' || c == ']' || c == '<' || c == '>' || c == '(' || c == ')' || c == '{' ||
           c == '}' || c == '%';
}

int hex_value(std::uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::unordered_set<std::string> name_tokens(base::ByteView bytes) {
    std::unordered_set<std::string> out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '/') continue;
        std::string name;
        std::size_t j = i + 1;
        for (; j < bytes.size() && !is_name_end(bytes[j]); ++j) {
            const int high = bytes[j] == '#' && j + 2 < bytes.size() ? hex_value(bytes[j + 1]) : -1;
            const int low = high >= 0 ? hex_value(bytes[j + 2]) : -1;
            if (low >= 0) {
                name.push_back(static_cast<char>(high * 16 + low));
                j += 2;
            } else {
                name.push_back(static_cast<char>(bytes[j]));
            }
        }
        if (!name.empty()) out.insert(std::move(name));
        i = j - 1;
    }
    return out;
}

namespace {

constexpr std::size_t kFont = 0, kXObject = 1, kPattern = 2, kShading = 3, kExtGState = 4, kProperties = 5;

// The names found used so far, and those whose own content is still to be read. A
// worklist rather than recursion: forms nested at any depth are read to the end, each
// name once.
struct UsedNames {
    ResourceNames names;
    std::unordered_set<cos::ObjectId> visited;
    std::vector<std::pair<std::size_t, std::string>> pending;

    void note(std::size_t kind, std::string_view name) {
        if (names[kind].emplace(name).second) pending.emplace_back(kind, std::string(name));
    }
};

struct ResourceLookup {
    const cos::Document& document;
    std::array<Dictionary, kNamedResourceKinds.size()> dicts;
};

// A content that can't be read whole still draws, for a reader that reads past the
// damage, with any name its bytes hold: each resource whose name appears in them
// counts as used (its bytes decoded as far as they go, and as they stand). Names
// nowhere in its bytes it can't give, so one damaged content doesn't keep every other
// resource of the page.
void note_damaged(const ResourceLookup& lookup, const cos::Stream& stream, UsedNames& used) {
    std::unordered_set<std::string> names = name_tokens(stream.raw_data());
    if (const auto decoded = stream.decoded_data_limited(lookup.document.decode_limit()))
        names.merge(name_tokens(base::ByteView(*decoded)));
    for (const std::string& name : names)
        for (std::size_t k = 0; k < kNamedResourceKinds.size(); ++k)
            if (lookup.dicts[k].contains_key(name)) used.note(k, name);
}

// Notes the names of a content that resolves its names in the same dictionary.
void note_nested(const ResourceLookup& lookup, cos::ObjectId id, const cos::Stream& stream, UsedNames& used) {
    if (!used.visited.insert(id).second) return;
    auto data = stream.decoded_data_strict_limited(lookup.document.decode_limit());
    if (!data) return note_damaged(lookup, stream, used);
    const content::ParsedContent parsed = content::parse_content_from_vec(*data);
    if (parsed.skipped != 0 || parsed.limit_message) return note_damaged(lookup, stream, used);
    for (const Operation& op : parsed.operations)
        if (const auto named = named_resource(op)) used.note(named->first, named->second);
}

// The glyph procedures of a Type 3 font without resources of its own.
void note_type3(const ResourceLookup& lookup, const Object& entry, UsedNames& used) {
    const auto font = lookup.document.resolved_dictionary(entry);
    if (!font || font->get_name("Subtype") != "Type3" || font->contains_key("Resources")) return;
    const Object* procs_value = font->get("CharProcs");
    const auto procs = procs_value ? lookup.document.resolved_dictionary(*procs_value) : std::nullopt;
    if (!procs) return;
    for (const auto& [glyph, value] : *procs) {
        const auto id = value.as_reference();
        if (!id) continue;
        const cos::ObjectRef object = lookup.document.get_object(id->number);
        if (const cos::Stream* stream = object->as_stream()) note_nested(lookup, *id, *stream, used);
    }
}

// Notes what a form, tiling pattern or Type 3 font of a used name without resources
// of its own names in turn.
void note_names_within(const ResourceLookup& lookup, std::size_t kind, std::string_view name, UsedNames& used) {
    const Object* entry = lookup.dicts[kind].get(name);
    if (!entry) return;
    if (kind == kFont) return note_type3(lookup, *entry, used);
    if (kind != kXObject && kind != kPattern) return;
    const auto id = entry->as_reference();
    if (!id) return;
    const cos::ObjectRef object = lookup.document.get_object(id->number);
    const cos::Stream* stream = object->as_stream();
    if (!stream || stream->dict.contains_key("Resources")) return;
    if (kind == kXObject && stream->dict.get_name("Subtype") != "Form") return;
    note_nested(lookup, *id, *stream, used);
}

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

std::optional<std::pair<std::size_t, std::string_view>> named_resource(const Operation& op) {
    std::optional<std::string_view> name;
    std::size_t kind = 0;
    if (op.is("Tf")) {
        kind = kFont, name = op.name_operand(0);
    } else if (op.is("Do")) {
        kind = kXObject, name = op.name_operand(0);
    } else if ((op.is("scn") || op.is("SCN")) && !op.operands.empty()) {
        kind = kPattern, name = op.operands.back().as_name();
    } else if (op.is("sh")) {
        kind = kShading, name = op.name_operand(0);
    } else if (op.is("gs")) {
        kind = kExtGState, name = op.name_operand(0);
    } else if ((op.is("BDC") || op.is("DP")) && op.operands.size() >= 2) {
        kind = kProperties, name = op.operands[1].as_name();
    }
    if (!name) return std::nullopt;
    return std::pair{kind, *name};
}

cos::Dictionary without_unused_resources(const cos::Document& document, cos::Dictionary resources,
                                         const ResourceNames& direct) {
    ResourceLookup lookup{document, {}};
    for (std::size_t k = 0; k < kNamedResourceKinds.size(); ++k)
        lookup.dicts[k] = resource_subdictionary(document, resources, kNamedResourceKinds[k]);
    UsedNames used;
    for (std::size_t k = 0; k < kNamedResourceKinds.size(); ++k)
        for (const std::string& name : direct[k]) used.note(k, name);
    while (!used.pending.empty()) {
        auto [kind, name] = std::move(used.pending.back());
        used.pending.pop_back();
        note_names_within(lookup, kind, name, used);
    }
    for (std::size_t k = 0; k < kNamedResourceKinds.size(); ++k) {
        if (!resources.contains_key(kNamedResourceKinds[k])) continue;
        Dictionary& dict = lookup.dicts[k];
        std::vector<std::string> unused;
        for (const auto& [name, value] : dict)
            if (!used.names[k].contains(name) && (k != kExtGState || draws_anything(document, value)))
                unused.push_back(name);
        if (unused.empty()) continue;
        for (const std::string& name : unused) dict.remove(name);
        if (dict.empty()) resources.remove(kNamedResourceKinds[k]);
        else resources.set(std::string(kNamedResourceKinds[k]), Object::from_dictionary(std::move(dict)));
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
    const auto add_names = [&](std::string_view key, std::span<const std::pair<std::string, cos::ObjectId>> added) {
        if (added.empty()) return;
        Dictionary dict = resource_subdictionary(document, resources, key);
        for (const auto& [name, id] : added) dict.set(name, Object::reference(id));
        resources.set(std::string(key), Object::from_dictionary(std::move(dict)));
    };
    add_names("Pattern", rewrite.added_patterns);
    add_names("ExtGState", rewrite.added_graphics_states);
    add_names("Font", rewrite.added_fonts);
    return without_unused_resources(document, std::move(resources), rewrite.used_names);
}

}  // namespace zantorel::redact

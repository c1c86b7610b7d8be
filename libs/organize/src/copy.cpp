#include "zantorel/organize/copy.hpp"

#include <algorithm>

#include "zantorel/organize/object_edits.hpp"
#include "cos_names.hpp"

namespace zantorel::organize {

namespace {

constexpr std::uint8_t kMaxDestinationSteps = 4;

bool is_page_tree_node(const Object& object) {
    const Dictionary* dict = object.as_dictionary();
    if (!dict || object.kind() != cos::ObjectKind::Dictionary) return false;
    const auto type = dict->get_name("Type");
    return type == "Page" || type == "Pages";
}

Dictionary copy_dictionary(CopyContext& ctx, Document& dest, const Dictionary& dict, std::optional<ObjectId> self);

// Copies the pending objects, each after the one that found it, in the order found.
void drain(CopyContext& ctx, Document& dest) {
    if (ctx.draining) return;
    ctx.draining = true;
    while (!ctx.pending.empty()) {
        CopyContext::Pending item = std::move(ctx.pending.back());
        ctx.pending.pop_back();
        const std::size_t mark = ctx.pending.size();
        const Object& object = *item.object;
        if (object.kind() == cos::ObjectKind::Dictionary && object.as_dictionary()->get_name("Type") == "OCG")
            ctx.copied_layers.emplace_back(item.source, item.destination);
        Object copy = copy_object(ctx, dest, object, item.destination);
        dest.set_object(item.destination.number, item.destination.generation, std::move(copy));
        std::reverse(ctx.pending.begin() + static_cast<std::ptrdiff_t>(mark), ctx.pending.end());
    }
    ctx.draining = false;
}

// A reference met while copying: the copy's reference, the copied page's, or null.
Object copy_reference_value(CopyContext& ctx, Document& dest, ObjectId source_id) {
    if (std::optional<ObjectId> id = copy_reference(ctx, dest, source_id)) return Object::reference(*id);
    return Object::null();
}

Dictionary copy_dictionary(CopyContext& ctx, Document& dest, const Dictionary& dict, std::optional<ObjectId> self) {
    const bool annotation = is_annotation_dictionary(dict);
    Dictionary out;
    for (const auto& [key, value] : dict) {
        if (annotation && (key == "P" || key == "StructParent")) continue;
        if (annotation && (key == "Dest" || key == "A")) {
            // Left as in the source for the page copier's fix-up, which knows the pages.
            out.append_unchecked(key, value);
            continue;
        }
        out.append_unchecked(key, copy_object(ctx, dest, value));
    }
    if (annotation && (ctx.translate_links_at_once || !self)) translate_annotation_links(ctx, dest, out, &ctx);
    if (self) {
        if (annotation) ctx.copied_annotations.push_back(*self);
        if (is_field_dictionary(dict) && !dict.contains_key("Parent")) ctx.copied_top_level_fields.push_back(*self);
    }
    return out;
}

std::optional<Object> translate_steps(CopyContext& ctx, Document& dest, Object destination, std::uint8_t depth) {
    const Document& source = *ctx.source;
    while (depth <= kMaxDestinationSteps) {
        switch (destination.kind()) {
            case cos::ObjectKind::Dictionary: {
                const Object* d = destination.as_dictionary()->get("D");
                if (!d) return std::nullopt;
                destination = Object(*d);
                ++depth;
                break;
            }
            case cos::ObjectKind::String:
            case cos::ObjectKind::Name: {
                std::string name = destination.as_string() ? destination.as_string()->bytes
                                                           : std::string(*destination.as_name());
                std::optional<Object> found = ctx.named->find(name);
                if (!found) return std::nullopt;
                destination = std::move(*found);
                ++depth;
                break;
            }
            case cos::ObjectKind::Reference:
                destination = *source.resolve(destination);
                ++depth;
                break;
            case cos::ObjectKind::Array: {
                const Array& array = *destination.as_array();
                if (array.empty()) return std::nullopt;
                const std::optional<ObjectId> page = array.front().as_reference();
                if (!page) return std::nullopt;
                auto it = ctx.page_map.find(*page);
                if (it == ctx.page_map.end()) return std::nullopt;
                Array out;
                out.reserve(array.size());
                out.push_back(Object::reference(it->second));
                for (std::size_t i = 1; i < array.size(); ++i) out.push_back(copy_object(ctx, dest, array[i]));
                return Object::array(std::move(out));
            }
            default: return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace

bool is_annotation_dictionary(const Dictionary& dict) {
    if (const auto type = dict.get_name("Type")) return *type == "Annot";
    return !dict.contains_key("Type") && dict.contains_key("Subtype") && dict.contains_key("Rect");
}

bool is_field_dictionary(const Dictionary& dict) {
    return dict.contains_key("FT") || (dict.contains_key("T") && dict.contains_key("Kids"));
}

CopyContext CopyContext::derive(IdMap objects, IdMap pages) const {
    CopyContext ctx(*source);
    ctx.named = named;
    ctx.object_map = std::move(objects);
    ctx.page_map = std::move(pages);
    return ctx;
}

CopyContext CopyContext::derive_view() const {
    CopyContext ctx = derive({}, page_map);
    ctx.inherited_map = &object_map;
    return ctx;
}

std::optional<ObjectId> CopyContext::mapped(ObjectId source_id) const {
    if (auto it = object_map.find(source_id); it != object_map.end()) return it->second;
    if (inherited_map)
        if (auto it = inherited_map->find(source_id); it != inherited_map->end()) return it->second;
    return std::nullopt;
}

Object copy_object(CopyContext& ctx, Document& dest, const Object& object, std::optional<ObjectId> self) {
    Object out;
    switch (object.kind()) {
        case cos::ObjectKind::Array: {
            Array array;
            array.reserve(object.as_array()->size());
            for (const Object& element : *object.as_array()) array.push_back(copy_object(ctx, dest, element));
            out = Object::array(std::move(array));
            break;
        }
        case cos::ObjectKind::Dictionary:
            out = Object::from_dictionary(copy_dictionary(ctx, dest, *object.as_dictionary(), self));
            break;
        case cos::ObjectKind::Stream: {
            const cos::Stream& stream = *object.as_stream();
            out = Object::stream(cos::Stream::windowed(copy_dictionary(ctx, dest, stream.dict, std::nullopt),
                                                       stream.data, stream.start, stream.end));
            break;
        }
        case cos::ObjectKind::Reference:
            out = copy_reference_value(ctx, dest, *object.as_reference());
            break;
        default: out = object; break;
    }
    drain(ctx, dest);
    return out;
}

std::optional<ObjectId> copy_reference(CopyContext& ctx, Document& dest, ObjectId source_id) {
    if (auto it = ctx.page_map.find(source_id); it != ctx.page_map.end()) return it->second;
    if (std::optional<ObjectId> known = ctx.mapped(source_id)) return known;
    cos::ObjectRef object = ctx.source->get_object(source_id.number);
    // Pages reach the destination only through the page copier: a page (or tree
    // node) named from elsewhere that was not copied is not brought along.
    if (is_page_tree_node(*object)) return std::nullopt;
    const std::optional<ObjectId> id = reserve_object(dest);
    if (!id) {
        ctx.numbers_exhausted = true;
        return std::nullopt;
    }
    ctx.object_map.emplace(source_id, *id);
    ctx.pending.push_back(CopyContext::Pending{source_id, *id, std::move(object)});
    drain(ctx, dest);
    return id;
}

std::optional<Object> translate_destination(CopyContext& ctx, Document& dest, const Object& destination,
                                            std::uint8_t depth) {
    return translate_steps(ctx, dest, destination, depth);
}

void translate_annotation_links(CopyContext& ctx, Document& dest, Dictionary& annotation, CopyContext* action_ctx) {
    if (const Object* d = annotation.get("Dest")) {
        std::optional<Object> translated = translate_destination(ctx, dest, *d);
        if (translated) annotation.set("Dest", std::move(*translated));
        else annotation.remove("Dest");
    }
    const Object* a = annotation.get("A");
    if (!a) return;
    const cos::ObjectRef action = ctx.source->resolve(*a);
    const Dictionary* action_dict = action->as_dictionary();
    if (!action_dict || action->kind() != cos::ObjectKind::Dictionary) {
        annotation.remove("A");
        return;
    }
    if (action_dict->get_name("S") == "GoTo") {
        const Object* target = action_dict->get("D");
        std::optional<Object> translated;
        if (target) translated = translate_destination(ctx, dest, *target);
        if (!translated) {
            annotation.remove("A");
            return;
        }
        Dictionary go_to;
        go_to.append_unchecked("S", Object::name("GoTo"));
        go_to.append_unchecked("D", std::move(*translated));
        annotation.set("A", Object::from_dictionary(std::move(go_to)));
        return;
    }
    if (action_ctx) {
        annotation.set("A", copy_object(*action_ctx, dest, *action));
        return;
    }
    CopyContext fresh = ctx.derive_view();
    fresh.translate_links_at_once = true;
    Object copied = copy_object(fresh, dest, *action);
    if (fresh.numbers_exhausted) ctx.numbers_exhausted = true;
    annotation.set("A", std::move(copied));
}

Object copy_object_into(Document& target, const Document& source, const Object& object, IdMap& map) {
    CopyContext ctx(source);
    ctx.object_map = std::move(map);
    Object out = copy_object(ctx, target, object);
    map = std::move(ctx.object_map);
    return out;
}

}  // namespace zantorel::organize

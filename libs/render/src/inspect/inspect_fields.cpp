// The form field listing: terminal fields of one entry of the field tree.
#include "zantorel/cos/object.hpp"
#include "inspect/inspect.hpp"

namespace zantorel::render {

namespace {

constexpr int kMaxFieldDepth = 32;

ListedFieldKind field_kind(const std::optional<std::string>& type, std::int64_t flags) {
    if (!type) return ListedFieldKind::Other;
    if (*type == "Tx") return ListedFieldKind::TextField;
    if (*type == "Btn") {
        if (flags & 0x10000) return ListedFieldKind::Button;
        if (flags & 0x8000) return ListedFieldKind::RadioButton;
        return ListedFieldKind::CheckBox;
    }
    if (*type == "Ch") return (flags & 0x20000) ? ListedFieldKind::Dropdown : ListedFieldKind::ListBox;
    if (*type == "Sig") return ListedFieldKind::Signature;
    return ListedFieldKind::Other;
}

std::string text_string_of(const SString& s) { return cos::decode_text_string(std::string_view(s.bytes)); }

std::optional<std::string> field_value(const InspectContext& ctx, const SDict& field, ListedFieldKind kind) {
    SObjectPtr v = field.get("V");
    if (!v) return std::nullopt;
    auto r = ctx.source().resolve(v);
    if (!r) return std::nullopt;
    const SObject& o = *r->object;
    if (const std::string* n = o.as_name()) return lossy_utf8(*n);
    if (const SString* s = o.as_string()) return text_string_of(*s);
    if (const SArray* arr = o.as_array()) {
        std::string out;
        bool first = true;
        for (const SObjectPtr& e : *arr) {
            auto er = ctx.source().resolve(e);
            if (!er || !er->object->as_string()) continue;
            if (!first) out += ", ";
            out += text_string_of(*er->object->as_string());
            first = false;
        }
        return out;
    }
    if (o.as_dict()) {
        if (kind == ListedFieldKind::Signature) return std::string("signed");
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> find_field_page(const InspectContext& ctx, const SObjectPtr& field_object,
                                             const SDict& field, const SDict* widget) {
    if (widget) {
        if (SObjectPtr p = widget->get("P")) {
            if (auto page = ctx.page_index(p.get())) return page;
        }
    }
    IdSet ids;
    if (auto id = field_object->as_reference()) ids.insert(*id);
    if (SObjectPtr kids = field.get("Kids")) {
        if (const SArray* arr = ctx.resolve_or_self(kids)->as_array())
            for (const SObjectPtr& kid : *arr)
                if (auto id = kid->as_reference()) ids.insert(*id);
    }
    if (ids.empty()) return std::nullopt;
    const auto& pages = ctx.page_ids();
    for (std::size_t i = 0; i < pages.size(); ++i) {
        auto page = ctx.source().get_dictionary(pages[i]);
        if (!page) continue;
        SObjectPtr annots = (*page)->as_dict()->get("Annots");
        if (!annots) continue;
        auto arr = ctx.source().resolve(annots);
        if (!arr || !arr->object->as_array()) continue;
        for (const SObjectPtr& a : *arr->object->as_array())
            if (auto id = a->as_reference(); id && ids.contains(*id)) return i;
    }
    return std::nullopt;
}

}  // namespace

void list_fields(const InspectContext& ctx, const SObjectPtr& field_object, const FieldInheritance* inherited,
                 std::vector<FieldInfo>& out, IdSet& visited, int depth) {
    if (depth > kMaxFieldDepth || !field_object) return;
    if (auto id = field_object->as_reference()) {
        if (!visited.insert(*id).second) return;
    }
    const SDict* field = ctx.resolved_dictionary(field_object);
    if (!field) return;

    std::string full_name = inherited ? inherited->full_name : std::string();
    if (auto t = entry_text(ctx, *field, "T")) full_name = full_name.empty() ? *t : full_name + "." + *t;
    std::optional<std::string> type = entry_name(ctx, *field, "FT");
    if (!type && inherited) type = inherited->field_type;
    std::optional<std::int64_t> flags;
    if (SObjectPtr ff = field->get("Ff")) flags = ff->as_integer();
    if (!flags && inherited) flags = inherited->flags;

    std::vector<SObjectPtr> field_kids;
    const SArray* kids = nullptr;
    if (SObjectPtr k = field->get("Kids")) {
        auto r = ctx.source().resolve(k);
        if (r) kids = r->object->as_array();
        // Keep the resolved array alive through the source (objects are lent for its lifetime).
    }
    if (kids) {
        for (const SObjectPtr& kid : *kids) {
            const SDict* kd = ctx.resolved_dictionary(kid);
            if (kd && kd->has("T")) field_kids.push_back(kid);
        }
    }
    if (!field_kids.empty()) {
        FieldInheritance next{type, full_name, flags};
        for (const SObjectPtr& kid : field_kids) list_fields(ctx, kid, &next, out, visited, depth + 1);
        return;
    }

    FieldInfo info;
    info.name = std::move(full_name);
    info.kind = field_kind(type, flags.value_or(0));
    info.value = field_value(ctx, *field, info.kind);
    const SDict* widget = nullptr;
    if (field->has("Rect"))
        widget = field;
    else if (kids && !kids->empty())
        widget = ctx.resolved_dictionary((*kids)[0]);
    info.page = find_field_page(ctx, field_object, *field, widget);
    if (widget) {
        if (SObjectPtr rect = widget->get("Rect")) info.rect = rect_of(ctx.resolve_or_self(rect).get());
    }
    info.has_actions = field->has("AA") || (widget && (widget->has("AA") || widget->has("A")));
    info.tooltip = entry_text(ctx, *field, "TU");
    out.push_back(std::move(info));
}

}  // namespace zantorel::render

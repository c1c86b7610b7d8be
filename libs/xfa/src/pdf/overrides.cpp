// The presence and access overrides scripts set: stored in the AcroForm, read back, and
// applied to a template by the SOM path of each node's first instance.
#include "zantorel/base/utf8.hpp"
#include "zantorel/xfa/convert.hpp"
#include "zantorel/xfa/paths.hpp"
#include "zantorel/xfa/static_form.hpp"
#include "pdf/acroform.hpp"

namespace zantorel::xfa {

namespace {

void read_override_map(const cos::Document& document, const cos::Dictionary& overrides, std::string_view key,
                       std::map<std::string, std::string>& out) {
    const cos::Object* entry = overrides.get(key);
    const auto dict = entry ? document.resolved_dictionary(*entry) : std::nullopt;
    if (!dict) return;
    std::size_t examined = 0;
    for (const auto& [path, value] : *dict) {
        if (++examined > kMaxStoredOverrides) break;
        const cos::PdfString* text = value.as_string();
        if (!text) continue;
        out[base::utf8_lossy(path)] = cos::decode_text_string(text->view());
    }
}

cos::Dictionary override_map(const std::map<std::string, std::string>& map) {
    cos::Dictionary dict;
    std::size_t written = 0;
    for (const auto& [path, value] : map) {
        if (written++ == kMaxStoredOverrides) break;
        dict.append_unchecked(path, cos::Object::string(cos::encode_text_string(value)));
    }
    return dict;
}

Presence presence_of(std::string_view text) {
    text = base::trim_white_space(text);
    if (text == "invisible") return Presence::Invisible;
    if (text == "hidden") return Presence::Hidden;
    if (text == "inactive") return Presence::Inactive;
    return Presence::Visible;
}

Access access_of(std::string_view text) {
    if (text == "nonInteractive") return Access::NonInteractive;
    if (text == "protected") return Access::Protected;
    if (text == "readOnly") return Access::ReadOnly;
    return Access::Open;
}

void apply_presence(TemplateCommon& common, const XfaOverrides& overrides, const std::string& path) {
    if (const auto found = overrides.presence.find(path); found != overrides.presence.end())
        common.presence = presence_of(found->second);
}

void apply_to_children(std::vector<TemplateNode>& children, const XfaOverrides& overrides, const std::string& parent,
                       std::size_t depth);

void apply_to_node(TemplateNode& node, std::uint64_t index, const XfaOverrides& overrides, const std::string& parent,
                   std::size_t depth) {
    const std::optional<std::string_view> step = som_step_name(node);
    const std::string path = child_som_path(parent, step, index);
    apply_presence(node.common(), overrides, path);
    if (SubformNode* subform = node.as_subform()) {
        apply_to_children(subform->children, overrides, path, depth + 1);
    } else if (AreaNode* area = node.as_area()) {
        apply_to_children(area->children, overrides, path, depth + 1);
    } else if (FieldNode* field = node.as_field()) {
        if (const auto found = overrides.access.find(path); found != overrides.access.end())
            field->access = access_of(found->second);
    } else if (ExclGroupNode* group = node.as_excl_group()) {
        std::map<std::string, std::uint64_t, std::less<>> seen;
        for (FieldNode& member : group->fields) {
            const std::string name = member.common.name.value_or("field");
            apply_presence(member.common, overrides, child_som_path(path, name, seen[name]++));
        }
    }
}

void apply_to_children(std::vector<TemplateNode>& children, const XfaOverrides& overrides, const std::string& parent,
                       std::size_t depth) {
    if (depth > kMaxTemplateDepth) return;
    for (std::size_t i = 0; i < children.size(); ++i)
        apply_to_node(children[i], sibling_occurrence_index(children, i), overrides, parent, depth);
}

}  // namespace

XfaResult<void> store_acroform(cos::Document& document, const AcroFormCopy& acroform) {
    if (acroform.id) {
        document.set_object(acroform.id->number, acroform.id->generation, cos::Object::from_dictionary(acroform.dictionary));
        return {};
    }
    const std::optional<cos::ObjectId> catalog = document.catalog_id();
    if (!catalog) return {};
    if (auto stored = set_catalog_acroform(document, *catalog, acroform.dictionary); !stored)
        return std::unexpected(XfaError(stored.error()));
    return {};
}

std::optional<AcroFormCopy> read_acroform(const cos::Document& document) {
    const std::optional<cos::ObjectId> catalog_id = document.catalog_id();
    if (!catalog_id) return std::nullopt;
    const cos::ObjectRef catalog = document.get_object(catalog_id->number);
    const cos::Dictionary* dict = catalog->as_dictionary();
    const cos::Object* entry = dict ? dict->get("AcroForm") : nullptr;
    if (!entry) return std::nullopt;
    const cos::ObjectRef acroform = document.resolve(*entry);
    if (!acroform->as_dictionary()) return std::nullopt;
    return AcroFormCopy{*acroform->as_dictionary(), entry->as_reference()};
}

cos::CosResult<void> set_catalog_acroform(cos::Document& document, cos::ObjectId catalog, cos::Dictionary acroform) {
    return document.edit_in_place(catalog, [&](cos::Dictionary& dict) {
        dict.set("AcroForm", cos::Object::from_dictionary(std::move(acroform)));
    });
}

XfaOverrides read_xfa_overrides(const cos::Document& document) {
    XfaOverrides out;
    const std::optional<AcroFormCopy> acroform = read_acroform(document);
    const cos::Object* entry = acroform ? acroform->dictionary.get("ZTXfaOverrides") : nullptr;
    const auto stored = entry ? document.resolved_dictionary(*entry) : std::nullopt;
    if (!stored) return out;
    read_override_map(document, *stored, "Presence", out.presence);
    read_override_map(document, *stored, "Access", out.access);
    return out;
}

XfaResult<void> write_xfa_overrides(cos::Document& document, const XfaOverrides& overrides) {
    if (!document.catalog_id()) return {};
    std::optional<AcroFormCopy> acroform = read_acroform(document);
    if (!acroform) return {};
    if (overrides.presence.empty() && overrides.access.empty()) {
        acroform->dictionary.remove("ZTXfaOverrides");
    } else {
        cos::Dictionary stored;
        if (!overrides.presence.empty()) stored.set("Presence", cos::Object::from_dictionary(override_map(overrides.presence)));
        if (!overrides.access.empty()) stored.set("Access", cos::Object::from_dictionary(override_map(overrides.access)));
        acroform->dictionary.set("ZTXfaOverrides", cos::Object::from_dictionary(std::move(stored)));
    }
    return store_acroform(document, *acroform);
}

XfaTemplate apply_xfa_overrides(const XfaTemplate& form_template, const XfaOverrides& overrides) {
    XfaTemplate out = form_template;
    if (overrides.presence.empty() && overrides.access.empty()) return out;
    SubformNode& root = out.root;
    const std::optional<std::string_view> name =
        root.common.name ? std::optional<std::string_view>(*root.common.name) : std::nullopt;
    const std::string path = child_som_path("", name, 0);
    apply_presence(root.common, overrides, path);
    apply_to_children(root.children, overrides, path, 1);
    return out;
}

XfaResult<void> drop_written_fields(cos::Document& document) {
    std::optional<AcroFormCopy> acroform = read_acroform(document);
    if (!acroform) return {};
    cos::Array kept;
    const cos::Object* entry = acroform->dictionary.get("Fields");
    const cos::ObjectRef resolved = document.resolve(entry ? *entry : cos::Object());
    if (const cos::Array* fields = resolved->as_array())
        for (const cos::Object& field : *fields)
            if (!is_written_field(document, field)) kept.push_back(field);
    acroform->dictionary.set("Fields", cos::Object::array(std::move(kept)));
    return store_acroform(document, *acroform);
}

}  // namespace zantorel::xfa

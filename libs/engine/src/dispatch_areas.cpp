// The dispatch functions of each area. Libraries that are not part of the build yet
// answer "not available yet", naming the change the user asked for.
#include "dispatch.hpp"
#include "services.hpp"

#include <unordered_set>
#include <vector>

#include "zantorel/engine/form_data.hpp"
#include "zantorel/forms/model.hpp"
#include "zantorel/xfdf/import.hpp"

namespace zantorel::engine {

namespace {

DispatchResult not_available(const Edit& edit) { return std::unexpected(EngineError::not_available(edit.label().text)); }

// A structure element: a dictionary with a structure type, typed StructElem or untyped
// (marked-content and object references carry other types).
bool structure_element(const cos::Dictionary& dict) {
    const std::optional<std::string_view> type = dict.get_name("Type");
    return dict.get_name("S") && (!type || *type == "StructElem");
}

// Whether `tag` is an indirect structure element that the catalog's structure tree
// reaches through the kids (K) of its elements. Each object is visited once.
bool reachable_structure_tag(const cos::Document& document, cos::ObjectId tag) {
    const std::optional<cos::Dictionary> catalog = document.resolved_dictionary(
        document.trailer().get("Root") ? *document.trailer().get("Root") : cos::Object());
    const cos::Object* root_entry = catalog ? catalog->get("StructTreeRoot") : nullptr;
    const std::optional<cos::Dictionary> root = root_entry ? document.resolved_dictionary(*root_entry) : std::nullopt;
    if (!root || !root->get("K")) return false;
    std::vector<cos::Object> pending{*root->get("K")};
    std::unordered_set<std::uint32_t> seen;
    while (!pending.empty()) {
        const cos::Object kid = std::move(pending.back());
        pending.pop_back();
        const std::optional<cos::ObjectId> reference = kid.as_reference();
        if (reference && !seen.insert(reference->number).second) continue;
        const cos::ObjectRef object = document.resolve(kid);
        if (const cos::Array* kids = object->as_array()) {
            pending.insert(pending.end(), kids->begin(), kids->end());
            continue;
        }
        const cos::Dictionary* dict = object->as_dictionary();
        if (!dict || !structure_element(*dict)) continue;
        if (reference && *reference == tag && document.generation(tag.number) == tag.generation) return true;
        if (const cos::Object* grandchildren = dict->get("K")) pending.push_back(*grandchildren);
    }
    return false;
}

}  // namespace

// A data file's values and comments go into the working copy; a failed import leaves
// it to be dropped, so the document stays as it was. Fields whose value could not be
// set are named in the document's warnings. The data of an XFA form's own layout is
// read by its data import, which is not available yet.
DispatchResult import_data(cos::Document& document, const Edit& edit, const edits::ImportData& import) {
    const auto acroform = forms::acroform_dictionary(document);
    const bool has_xfa = acroform && acroform->contains_key("XFA");
    const FormDataText routed = decode_form_data_text(has_xfa, import.data.view());
    std::string_view bytes = base::as_chars(import.data.view());
    if (routed.kind == FormDataText::Kind::Error) return std::unexpected(EngineError::message_text(routed.text));
    if (routed.kind == FormDataText::Kind::Text) {
        if (looks_like_xfa_data(routed.text)) return not_available(edit);
        bytes = routed.text;
    }
    auto summary = xfdf::import_form_data(document, bytes);
    if (!summary) return std::unexpected(EngineError::message_text(summary.error().message()));
    for (const std::string& name : summary->failed)
        document.add_warning("the imported value of " + name + " couldn't be set");
    return {};
}

// A tag property's object and value are checked here; writing it waits for the tags library.
DispatchResult dispatch_accessibility(cos::Document& document, const Edit& edit, EditContext&) {
    if (const auto* tag = edit.get_if<edits::SetTagProperties>()) {
        if (!reachable_structure_tag(document, tag->tag))
            return std::unexpected(
                EngineError::message_text("object " + tag->tag.to_string() + " is not a reachable indirect structure tag"));
        if (auto refusal = check_tag_property_value(tag->property, tag->value)) return std::unexpected(*refusal);
    }
    return not_available(edit);
}
DispatchResult dispatch_redaction(cos::Document&, const Edit& edit, EditContext&) { return not_available(edit); }
DispatchResult dispatch_exchange(cos::Document& document, const Edit& edit, EditContext&) {
    if (edit.get_if<edits::SetFieldImage>()) return set_field_image(document, edit);
    if (const auto* import = edit.get_if<edits::ImportData>()) return import_data(document, edit, *import);
    return not_available(edit);
}

DispatchResult dispatch_protection(cos::Document& document, const Edit& edit, EditContext&) {
    if (const auto* protect = edit.get_if<edits::ProtectWithPassword>()) {
        const ProtectOptions& options = protect->options;
        if (auto refusal = check_protect_options(options)) return std::unexpected(*refusal);
        // Both blocks come from the system random generator: one seeds the new
        // keys, the other becomes the permissions password when none was given.
        const auto seed = random_block();
        const auto spare = random_block();
        crypt::SecurityOptions security;
        security.seed = seed;
        security.user_password = options.open_password.value_or(std::string());
        security.owner_password = options.permissions_password.value_or(hex_text(spare));
        security.permissions = static_cast<std::int32_t>(options.permission_bits());
        security.method = options.method;
        security.encrypt_metadata = options.encrypt_metadata;
        auto guarded = run_guarded([&] { services::apply_security(document, security); });
        if (guarded.crashed()) return std::unexpected(EngineError::message_text(guarded.crash_message()));
        return {};
    }
    if (edit.get_if<edits::RemoveSecurity>()) {
        if (!document.save_security_handler())
            return std::unexpected(EngineError::message_text("the document isn't protected"));
        document.remove_encryption();
        return {};
    }
    return not_available(edit);
}

}  // namespace zantorel::engine

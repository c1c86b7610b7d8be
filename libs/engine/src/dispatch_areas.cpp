// The dispatch functions of each area. Libraries that are not part of the build yet
// answer "not available yet", naming the change the user asked for.
#include "dispatch.hpp"
#include "services.hpp"

namespace zantorel::engine {

namespace {

DispatchResult not_available(const Edit& edit) { return std::unexpected(EngineError::not_available(edit.label().text)); }

}  // namespace

// The value rules of a tag property are checked here; writing it waits for the tags library.
DispatchResult dispatch_accessibility(cos::Document&, const Edit& edit, EditContext&) {
    if (const auto* tag = edit.get_if<edits::SetTagProperties>())
        if (auto refusal = check_tag_property_value(tag->property, tag->value)) return std::unexpected(*refusal);
    return not_available(edit);
}
DispatchResult dispatch_redaction(cos::Document&, const Edit& edit, EditContext&) { return not_available(edit); }
DispatchResult dispatch_exchange(cos::Document& document, const Edit& edit, EditContext&) {
    if (edit.get_if<edits::SetFieldImage>()) return set_field_image(document, edit);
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

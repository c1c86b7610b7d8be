// The dispatcher's arms. Libraries that are not part of the build yet answer
// "not available yet", naming the change the user asked for.
#include "dispatch.hpp"
#include "services.hpp"

namespace zantorel::engine {

namespace {

ArmResult not_available(const Edit& edit) { return std::unexpected(EngineError::not_available(edit.label().text)); }

}  // namespace

ArmResult organize_arm(cos::Document& document, const Edit& edit, EditContext&) {
    if (const auto* info = edit.get_if<edits::SetDocumentInfo>()) {
        if (auto r = services::set_info_entry(document, info->key, info->value); !r)
            return std::unexpected(EngineError::from_organize(r.error()));
        return {};
    }
    return not_available(edit);
}

ArmResult comment_arm(cos::Document&, const Edit& edit, EditContext&) { return not_available(edit); }
ArmResult form_arm(cos::Document&, const Edit& edit, EditContext&) { return not_available(edit); }
ArmResult accessibility_arm(cos::Document&, const Edit& edit, EditContext&) { return not_available(edit); }
ArmResult page_edit_arm(cos::Document&, const Edit& edit, EditContext&) { return not_available(edit); }
ArmResult redaction_arm(cos::Document&, const Edit& edit, EditContext&) { return not_available(edit); }
ArmResult exchange_arm(cos::Document&, const Edit& edit, EditContext&) { return not_available(edit); }

ArmResult protection_arm(cos::Document& document, const Edit& edit, EditContext&) {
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
        security.method = static_cast<crypt::EncryptionMethod>(options.method);
        security.encrypt_metadata = options.encrypt_metadata;
        auto guarded = run_guarded([&] { services::apply_security(document, security); });
        if (guarded.panicked()) return std::unexpected(EngineError::message_text(guarded.panic_message()));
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

// The dispatch functions of each area. Libraries that are not part of the build yet
// answer "not available yet", naming the change the user asked for.
#include "dispatch.hpp"
#include "services.hpp"

#include <vector>

#include "zantorel/a11y/alt.hpp"
#include "zantorel/a11y/autotag.hpp"
#include "zantorel/a11y/tags.hpp"

namespace zantorel::engine {

namespace {

DispatchResult not_available(const Edit& edit) { return std::unexpected(EngineError::not_available(edit.label().text)); }

// The tagging tools' refusals, shown as their own text.
template <class T, class E>
DispatchResult accessible(const std::expected<T, E>& result) {
    if (!result) return std::unexpected(EngineError(EngineError::Kind::Accessibility, result.error().message()));
    return {};
}

}  // namespace

DispatchResult dispatch_accessibility(cos::Document& document, const Edit& edit, EditContext&) {
    using namespace edits;
    if (edit.get_if<AutoTag>()) return accessible(a11y::autotag_document(document));
    if (const auto* e = edit.get_if<SetAltText>())
        return accessible(a11y::set_alt_text(document, {e->element, document.generation(e->element)}, e->text));
    if (const auto* e = edit.get_if<SetTagProperties>())
        return accessible(a11y::set_tag_property(document, e->tag, library_tag_property(e->property), e->value));
    if (const auto* e = edit.get_if<MoveTag>()) return accessible(a11y::move_tag(document, e->tag, e->sibling, e->after));
    if (const auto* e = edit.get_if<MarkDecorative>())
        return accessible(a11y::mark_figure_decorative(document, {e->element, document.generation(e->element)}));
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

#include "zantorel/engine/protect_passwords.hpp"

#include <algorithm>
#include <string_view>

#include "zantorel/crypt/password.hpp"

namespace zantorel::engine {

namespace {

std::unexpected<EngineError> refused(std::string_view text) {
    return std::unexpected(EngineError::message_text(std::string(text)));
}

// Only the printable ASCII characters, space included.
bool plain_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b >= 0x20 && b <= 0x7E;
    });
}

}  // namespace

std::expected<void, EngineError> check_protect_passwords(const ProtectOptions& options) {
    const std::optional<std::string>& open = options.open_password;
    const std::optional<std::string>& permissions = options.permissions_password;
    if (open && permissions && *open == *permissions)
        return refused("the open password and the permissions password must be different");
    if (!open && !permissions) return refused("enter a password to open the document, a permissions password, or both");
    if ((open && open->empty()) || (permissions && permissions->empty())) return refused("passwords can't be empty");
    if (options.method != crypt::EncryptionMethod::Aes256)
        for (const std::optional<std::string>* given : {&open, &permissions})
            if (*given && !plain_ascii(**given))
                return refused(
                    "this compatibility level supports only plain ASCII passwords; use AES-256 (Acrobat X and later)");
    const crypt::ByteVec nothing = crypt::prepare_password("", options.method);
    const std::optional<crypt::ByteVec> prepared_open =
        open ? std::optional(crypt::prepare_password(*open, options.method)) : std::nullopt;
    const std::optional<crypt::ByteVec> prepared_permissions =
        permissions ? std::optional(crypt::prepare_password(*permissions, options.method)) : std::nullopt;
    for (const std::optional<crypt::ByteVec>* prepared : {&prepared_open, &prepared_permissions})
        if (*prepared && **prepared == nothing)
            return refused("passwords can't be empty or made only of characters that passwords ignore, such as soft "
                           "hyphens");
    if (prepared_open && prepared_permissions && *prepared_open == *prepared_permissions)
        return refused("the open password and the permissions password must be different (PDF readers treat these "
                       "two as the same password)");
    return {};
}

}  // namespace zantorel::engine

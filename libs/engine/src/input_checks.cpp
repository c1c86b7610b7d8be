#include "zantorel/engine/input_checks.hpp"

#include "zantorel/engine/engine.hpp"

namespace zantorel::engine {

InputAnswer check_input(const base::SharedBytes& bytes, const std::optional<std::string>& password) {
    auto source = open_page_source(bytes, password);
    if (source) return {};
    switch (source.error().kind) {
        case SourceError::Kind::PasswordProtected:
            // A given password that is refused reads as the wrong one.
            if (password) return {InputAnswer::Kind::WrongPassword, {}};
            return {InputAnswer::Kind::NeedsPassword, {}};
        case SourceError::Kind::WrongPassword:
            if (!password) return {InputAnswer::Kind::NeedsPassword, {}};
            return {InputAnswer::Kind::WrongPassword, {}};
        case SourceError::Kind::CopyingNotAllowed: return {InputAnswer::Kind::PermissionsForbid, {}};
        case SourceError::Kind::Other: break;
    }
    return {InputAnswer::Kind::Error, source.error().message()};
}

std::expected<std::uint64_t, EngineError> count_pages(const base::SharedBytes& bytes,
                                                      const std::optional<std::string>& password) {
    const auto [opened, pages] = source_page_count(bytes, password);
    if (!opened) return std::unexpected(EngineError::message_text("the page count could not be read"));
    return pages;
}

}  // namespace zantorel::engine

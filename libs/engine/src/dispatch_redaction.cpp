// Redaction edits: applying the marks, clearing them, removing hidden information
// and sanitising, through the redaction library on the edit's working copy.
#include "dispatch.hpp"
#include "services.hpp"

#include "zantorel/redact/apply.hpp"
#include "zantorel/redact/marks.hpp"
#include "zantorel/redact/sanitize.hpp"

namespace zantorel::engine {

namespace {

std::optional<std::span<const std::uint64_t>> chosen_pages(const std::optional<PageList>& pages) {
    if (!pages) return std::nullopt;
    return std::span<const std::uint64_t>(*pages);
}

// The library's refusals, shown as their own text.
template <class T>
DispatchResult redacted(const redact::RedactResult<T>& result) {
    if (!result) return std::unexpected(EngineError(EngineError::Kind::Redact, result.error().message()));
    return {};
}

}  // namespace

namespace services {

std::vector<RedactionMark> collect_redaction_marks(const cos::Document& document) {
    return redact::collect_redaction_marks(document);
}

}  // namespace services

DispatchResult dispatch_redaction(cos::Document& document, const Edit& edit, EditContext& context) {
    if (const auto* apply = edit.get_if<edits::ApplyRedactions>()) {
        auto applied = redact::apply_redactions(document, chosen_pages(apply->pages));
        if (applied) context.redaction_summary = *applied;
        return redacted(applied);
    }
    if (edit.get_if<edits::RemoveRedactionMarks>()) return redacted(redact::remove_redaction_marks(document, std::nullopt));
    if (const auto* hidden = edit.get_if<edits::RemoveHiddenInformation>())
        return redacted(redact::remove_hidden_information(document, hidden->categories));
    if (edit.get_if<edits::SanitizeDocument>()) return redacted(redact::sanitize_document(document));
    return std::unexpected(EngineError::not_available(edit.label().text));
}

}  // namespace zantorel::engine

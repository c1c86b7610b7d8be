// The XFA form model's steps of opening and refreshing a document.
#include "services.hpp"

#include "zantorel/xfa/convert.hpp"

namespace zantorel::engine::services {

std::optional<XfaLayoutSummary> read_xfa_layout_summary(const cos::Document& document) {
    return xfa::read_xfa_layout_summary(document);
}

bool needs_xfa_conversion(const cos::Document& document) { return xfa::needs_xfa_conversion(document); }

std::expected<ConvertedXfa, std::string> lay_out_dynamic_xfa(const cos::Document& document) {
    auto guarded = run_guarded([&]() -> std::expected<ConvertedXfa, std::string> {
        cos::Document copy = document;
        auto summary = xfa::convert_xfa(copy);
        if (!summary) return std::unexpected(summary.error().message());
        auto saved = copy.save(cos::SaveOptions::defaults());
        if (!saved) return std::unexpected(saved.error().message());
        return ConvertedXfa{base::SharedBytes(std::move(*saved)), std::move(*summary)};
    });
    if (guarded.crashed()) return std::unexpected("laying it out failed unexpectedly (" + guarded.crash_message() + ")");
    return std::move(guarded.result());
}

}  // namespace zantorel::engine::services

// The accessibility questions of the interface, answered from the object tree: the
// checker's report, the tag list and the tagged figures. A crash while reading a
// hostile tree gives the neutral answer.
#include <memory>

#include "document_state.hpp"
#include "zantorel/a11y/checker.hpp"
#include "zantorel/a11y/structure.hpp"
#include "zantorel/a11y/tags.hpp"
#include "zantorel/engine/document.hpp"
#include "zantorel/engine/reading_jobs.hpp"

namespace zantorel::engine {

std::optional<a11y::AccessibilityReport> DocumentState::accessibility_report(const a11y::CheckOptions& options) const {
    if (!editor) return std::nullopt;
    auto report = run_guarded([&] { return a11y::check_accessibility(editor->document, options); });
    if (report.crashed()) return std::nullopt;
    return std::move(report.result());
}

std::vector<a11y::TagRow> DocumentState::structure_tree() const {
    if (!editor) return {};
    auto rows = run_guarded([&] { return a11y::list_tags(editor->document); });
    if (rows.crashed()) return {};
    return std::move(rows.result());
}

namespace {

std::vector<a11y::FigureInfo> figures_of(const cos::Document& tree) {
    auto figures = run_guarded([&] { return a11y::list_figures(tree); });
    if (figures.crashed()) return {};
    return std::move(figures.result());
}

}  // namespace

std::vector<a11y::FigureInfo> DocumentState::figures() const {
    if (!editor) return {};
    return figures_of(editor->document);
}

std::function<std::vector<a11y::FigureInfo>()> figures_reading(const OpenDocument& document) {
    const DocumentState& doc = document_state(document);
    if (!doc.editor) return [] { return std::vector<a11y::FigureInfo>{}; };
    return [tree = std::make_shared<const cos::Document>(doc.editor->document)] { return figures_of(*tree); };
}

}  // namespace zantorel::engine

#include "zantorel/engine/action_runs.hpp"

#include <numeric>

#include "zantorel/engine/javascript.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/engine/optimizing.hpp"

namespace zantorel::engine {

namespace {

using enum ActionStepKind;
using StepResult = std::expected<std::optional<DocId>, EngineError>;

PageList all_pages(const Engine& engine, DocId id) {
    const OpenDocument* doc = engine.document(id);
    PageList pages(doc ? doc->summary().pages.size() : 0);
    std::iota(pages.begin(), pages.end(), std::uint64_t{0});
    return pages;
}

std::string step_text(const ActionStep& step) { return std::string(step.text().value_or("")); }

// A step that is one edit: its label is the log line; a refused edit fails the step.
StepResult apply_step_edit(Engine& engine, DocId id, const ActionStep& step, Edit edit,
                           std::vector<std::string>& log) {
    if (auto applied = engine.apply_edit(id, std::move(edit)); !applied) return std::unexpected(applied.error());
    log.emplace_back(step_kind_label(step.kind()));
    return std::nullopt;
}

Edit header_footer_edit(Engine& engine, DocId id, const ActionStep& step, std::size_t slot) {
    edits::SetHeaderFooter e;
    e.pages = all_pages(engine, id);
    e.settings.texts[slot] = step_text(step);
    return Edit(std::move(e));
}

Edit watermark_edit(Engine& engine, DocId id, const ActionStep& step) {
    edits::SetWatermark e;
    e.pages = all_pages(engine, id);
    e.settings.text = step_text(step);
    return Edit(std::move(e));
}

StepResult recognize_text(Engine& engine, DocId id, std::vector<std::string>& log) {
    auto results = engine.recognize_text(id, {}, OcrOptions{});
    if (!results) return std::unexpected(EngineError::failed(std::move(results.error())));
    log.push_back("Recognize text: " + std::to_string(count_recognized_words(*results)) + " words");
    return std::nullopt;
}

// The optimised copy replaces the document: it is opened under the same display name,
// with no file path and no password, and gets a new id (its undo history is gone).
StepResult reduce_file_size(Engine& engine, DocId id, std::vector<std::string>& log) {
    auto job = prepare_optimize(engine, id, optimize::OptimizeOptions{}, {});
    if (!job) return std::unexpected(job.error());
    auto outcome = run_optimize_job(std::move(*job));
    if (!outcome) return std::unexpected(outcome.error());
    const OpenDocument* doc = engine.document(id);
    if (!doc) return std::unexpected(EngineError::no_such_document());
    const std::string name = doc->name();
    log.push_back("Reduce file size: " + std::to_string(doc->bytes().size()) + " \u2192 " +
                  std::to_string(outcome->bytes.size()) + " bytes");
    engine.remove_document(id);
    auto reopened = engine.open(OpenRequest::file_bytes(name, std::nullopt, std::move(outcome->bytes)));
    if (!reopened) return std::unexpected(EngineError::reopen_failed(reopened.error().message()));
    return *reopened;
}

StepResult detect_form_fields(Engine& engine, DocId id, std::vector<std::string>& log) {
    auto added = engine.detect_form_fields(id, all_pages(engine, id));
    if (!added) return std::unexpected(added.error());
    log.push_back("Detect form fields: " + std::to_string(added->size()));
    return std::nullopt;
}

// A script runs as a console run, which refuses while JavaScript is off; a script that
// fails is reported on the step's line, not as a failed step.
StepResult run_javascript_step(Engine& engine, DocId id, const ActionStep& step, std::vector<std::string>& log) {
    auto outcome = run_javascript(engine, id, step_text(step));
    if (!outcome) return std::unexpected(outcome.error());
    log.push_back(outcome->error ? "Run a JavaScript: " + *outcome->error : std::string("Run a JavaScript"));
    return std::nullopt;
}

}  // namespace

StepResult run_action_on_file(Engine& engine, DocId id, const ActionStep& step, std::vector<std::string>& log) {
    if (!engine.document(id)) return std::unexpected(EngineError::no_such_document());
    switch (step.kind()) {
        case RecognizeText: return recognize_text(engine, id, log);
        case ReduceFileSize: return reduce_file_size(engine, id, log);
        case RemoveHiddenInformation: {
            edits::RemoveHiddenInformation e;
            for (std::uint8_t c = 0; c <= static_cast<std::uint8_t>(HiddenInfoCategory::PrivateData); ++c)
                e.categories.push_back(static_cast<HiddenInfoCategory>(c));
            return apply_step_edit(engine, id, step, Edit(std::move(e)), log);
        }
        case Sanitize: return apply_step_edit(engine, id, step, Edit(edits::SanitizeDocument{}), log);
        case FlattenComments: return apply_step_edit(engine, id, step, Edit(edits::Flatten{true, false}), log);
        case FlattenFields: return apply_step_edit(engine, id, step, Edit(edits::Flatten{false, true}), log);
        case AddWatermark: return apply_step_edit(engine, id, step, watermark_edit(engine, id, step), log);
        // Slot 4 is the centre of the footer, slot 1 the centre of the header.
        case AddFooter: return apply_step_edit(engine, id, step, header_footer_edit(engine, id, step, 4), log);
        case AddHeader: return apply_step_edit(engine, id, step, header_footer_edit(engine, id, step, 1), log);
        case SetTitle:
            return apply_step_edit(engine, id, step, Edit(edits::SetDocumentInfo{"Title", step_text(step)}), log);
        case DetectFormFields: return detect_form_fields(engine, id, log);
        case RunJavascript: return run_javascript_step(engine, id, step, log);
    }
    return std::nullopt;
}

}  // namespace zantorel::engine

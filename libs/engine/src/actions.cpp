#include "zantorel/engine/actions.hpp"

#include <array>

namespace zantorel::engine {

namespace {

struct StepKindRow {
    ActionStepKind kind;
    std::string_view id;
    std::string_view label;
    bool has_text;
};

using enum ActionStepKind;

constexpr std::array<StepKindRow, 12> kStepKinds{{
    {RecognizeText, "recognize_text", "Recognize text", false},
    {ReduceFileSize, "reduce_file_size", "Reduce file size", false},
    {RemoveHiddenInformation, "remove_hidden_information", "Remove hidden information", false},
    {Sanitize, "sanitize", "Sanitize document", false},
    {FlattenComments, "flatten_comments", "Flatten comments", false},
    {FlattenFields, "flatten_fields", "Flatten form fields", false},
    {AddWatermark, "add_watermark", "Add watermark", true},
    {AddFooter, "add_footer", "Add footer", true},
    {AddHeader, "add_header", "Add header", true},
    {SetTitle, "set_title", "Set document title", true},
    {DetectFormFields, "detect_form_fields", "Detect form fields", false},
    {RunJavascript, "run_javascript", "Run a JavaScript", true},
}};

// The palette lists the header step before the footer step.
constexpr std::array<ActionStepKind, 12> kPaletteOrder{
    RecognizeText, ReduceFileSize, RemoveHiddenInformation, Sanitize, FlattenComments, FlattenFields,
    AddWatermark,  AddHeader,      AddFooter,               SetTitle, DetectFormFields, RunJavascript,
};

const StepKindRow& row(ActionStepKind kind) noexcept { return kStepKinds[static_cast<std::size_t>(kind)]; }

std::vector<ActionStep> steps(std::initializer_list<ActionStepKind> kinds) {
    std::vector<ActionStep> out;
    for (ActionStepKind k : kinds) out.emplace_back(k);
    return out;
}

}  // namespace

std::string_view step_kind_id(ActionStepKind kind) noexcept { return row(kind).id; }
std::string_view step_kind_label(ActionStepKind kind) noexcept { return row(kind).label; }
bool step_kind_has_text(ActionStepKind kind) noexcept { return row(kind).has_text; }

ActionStep::ActionStep(ActionStepKind kind, std::string text) : kind_(kind) {
    if (step_kind_has_text(kind)) text_ = std::move(text);
}

std::optional<std::string_view> ActionStep::text() const noexcept {
    if (!text_) return std::nullopt;
    return std::string_view(*text_);
}

std::string* ActionStep::text_mut() noexcept { return text_ ? &*text_ : nullptr; }

std::vector<ActionStep> ActionStep::all() {
    std::vector<ActionStep> out;
    for (ActionStepKind k : kPaletteOrder) out.emplace_back(k);
    return out;
}

std::optional<ActionStep> ActionStep::from_id(std::string_view id, std::string_view text) {
    for (ActionStepKind k : kPaletteOrder)
        if (step_kind_id(k) == id) return ActionStep(k, std::string(text));
    return std::nullopt;
}

std::vector<Action> builtin_actions() {
    std::vector<Action> out;
    out.push_back({"Prepare for Distribution",
                   "Remove hidden information and flatten comments and form fields, so recipients see only the pages.",
                   steps({RemoveHiddenInformation, FlattenComments, FlattenFields}), true});
    out.push_back({"Optimize Scanned Documents", "Make scans searchable, then make them smaller.",
                   steps({RecognizeText, ReduceFileSize}), true});
    out.push_back({"Add Page Numbers", "Number every page in the footer.",
                   {ActionStep(AddFooter, "Page <<1>> of <<n>>")}, true});
    out.push_back({"Mark as Confidential", "A diagonal CONFIDENTIAL watermark on every page.",
                   {ActionStep(AddWatermark, "CONFIDENTIAL")}, true});
    out.push_back({"Sanitize Documents",
                   "Remove hidden information, metadata, scripts and embedded content, and rewrite the files.",
                   steps({Sanitize}), true});
    return out;
}

}  // namespace zantorel::engine

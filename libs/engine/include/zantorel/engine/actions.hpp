// Guided actions: named, ordered lists of steps run over files without further
// questions. The step vocabulary and the five built-in actions.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zantorel::engine {

// The kinds of steps, in table order.
enum class ActionStepKind : std::uint8_t {
    RecognizeText,
    ReduceFileSize,
    RemoveHiddenInformation,
    Sanitize,
    FlattenComments,
    FlattenFields,
    AddWatermark,
    AddFooter,
    AddHeader,
    SetTitle,
    DetectFormFields,
    RunJavascript,
};

// The id under which a step is stored in the settings ("recognize_text").
std::string_view step_kind_id(ActionStepKind kind) noexcept;
// The English label shown in the wizard and in run logs ("Recognize text").
std::string_view step_kind_label(ActionStepKind kind) noexcept;
// Whether steps of the kind carry a text (watermark, footer, header, title, script).
bool step_kind_has_text(ActionStepKind kind) noexcept;

// One step of an action: a kind and, for the five text kinds, its text.
class ActionStep {
public:
    // A step of the kind; the text is kept only for the text kinds.
    explicit ActionStep(ActionStepKind kind, std::string text = {});

    ActionStepKind kind() const noexcept { return kind_; }
    // The step's text for the text kinds, none for the others.
    std::optional<std::string_view> text() const noexcept;
    // The same, for editing; null for the kinds without a text.
    std::string* text_mut() noexcept;

    // The step palette: one step of every kind with an empty text, the header step
    // before the footer step.
    static std::vector<ActionStep> all();
    // The step whose stored id is exactly `id`, with `text` kept for the text kinds;
    // none for an unknown id.
    static std::optional<ActionStep> from_id(std::string_view id, std::string_view text);

    friend bool operator==(const ActionStep&, const ActionStep&) = default;

private:
    ActionStepKind kind_;
    std::optional<std::string> text_;
};

struct Action {
    std::string name;
    std::string description;
    std::vector<ActionStep> steps;
    bool builtin = false;  // built-in names and descriptions are translated, user ones shown as typed
};

// The five built-in actions, built fresh on each call.
std::vector<Action> builtin_actions();

}  // namespace zantorel::engine

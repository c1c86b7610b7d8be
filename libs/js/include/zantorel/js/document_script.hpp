// Document JavaScript: one script of an AcroForm document (a console entry, a "Run a
// JavaScript" action, a field event) run against the document's object model on a
// thread and an engine of its own, and everything it did handed back as one outcome.
//
// A run never fails as a call. A refused text, a thread that cannot start, a script
// error, a limit passed or a crash inside the engine all come back as the error text
// of a complete outcome, with whatever the script recorded before it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "zantorel/js/script_limits.hpp"

namespace zantorel::js {

// The kind of a form field, in the order scripts know them.
enum class ScriptFieldKind : std::uint8_t { Text, CheckBox, RadioButton, ComboBox, ListBox, PushButton, Signature };

// "text", "checkbox", "radiobutton", "combobox", "listbox", "button", "signature": what
// a field object's `type` answers.
std::string_view script_field_kind_text(ScriptFieldKind kind);

// One option item of a field: the export value and the text shown for it.
struct ScriptFieldItem {
    std::string export_value;
    std::string display;
    friend bool operator==(const ScriptFieldItem&, const ScriptFieldItem&) = default;
};

// A colour as the field stores it: the colour-space name ("T", "G", "RGB", "CMYK"),
// then one text per component.
using ColorList = std::vector<std::string>;

// One form field as scripts see it, one record per field in the engine's field order.
struct ScriptField {
    std::string name;  // the fully qualified name scripts find the field by
    ScriptFieldKind kind = ScriptFieldKind::Text;
    std::vector<std::string> values;  // empty: no value; several only for list boxes
    std::vector<std::string> default_values;
    bool readonly = false;
    bool required = false;
    std::int32_t display = 0;  // 0 visible, 1 hidden, 2 noPrint, 3 noView
    std::vector<ScriptFieldItem> items;
    std::optional<std::uint64_t> char_limit;
    std::optional<ColorList> text_color;  // absent: no colour (an empty list is a colour)
    std::optional<ColorList> fill_color;

    // Replaces the values by what the kind keeps of `texts`: check boxes and radio
    // buttons the first text that is neither empty nor "Off" (or none), list boxes all
    // of them, every other kind the first (or none).
    void set_value(std::vector<std::string> texts);

    friend bool operator==(const ScriptField&, const ScriptField&) = default;
};

// The number a field value reads as, or none: the text trimmed of white space, not
// empty, not beginning with "+", not beginning with "0" unless it is "0" or begins
// with "0.", read whole as a finite decimal number.
std::optional<double> field_text_number(std::string_view text);

// The event a run is made for.
struct ScriptEvent {
    std::string name;  // `event.name`: "Console", "Mouse Up" ...
    std::string type;  // "Doc" or "Field"
    std::string value;
    std::string change;
    std::optional<std::string> target_name;  // the full field name of a field event
    bool will_commit = false;

    // A document event: type "Doc", no value, change or target, not committing.
    static ScriptEvent document(std::string name);
    // A field event: type "Field", the field's value before the event, no change,
    // committing.
    static ScriptEvent field(std::string name, std::string target_name, std::string value);

    friend bool operator==(const ScriptEvent&, const ScriptEvent&) = default;
};

// What a script may know of the document.
struct ScriptDocument {
    std::string file_name;
    std::vector<std::pair<std::string, std::string>> info;  // the Info entries, in order
    std::uint64_t page_count = 0;
    std::uint64_t page_number = 0;  // the current page, 0 for the first
    friend bool operator==(const ScriptDocument&, const ScriptDocument&) = default;
};

// One request of a script to the host.
struct ResetFormAction {
    std::vector<std::string> field_names;  // empty: the whole form
    friend bool operator==(const ResetFormAction&, const ResetFormAction&) = default;
};
struct PrintAction {
    friend bool operator==(const PrintAction&, const PrintAction&) = default;
};
struct GoToPageAction {
    std::uint64_t page = 0;
    friend bool operator==(const GoToPageAction&, const GoToPageAction&) = default;
};
struct LaunchUrlAction {
    std::string url;  // only recorded; opening it is the host's decision
    friend bool operator==(const LaunchUrlAction&, const LaunchUrlAction&) = default;
};
struct SubmitFormAction {
    std::string url;  // only recorded; nothing is ever sent from a run
    friend bool operator==(const SubmitFormAction&, const SubmitFormAction&) = default;
};
struct SetFocusAction {
    std::string field_name;
    friend bool operator==(const SetFocusAction&, const SetFocusAction&) = default;
};
struct BeepAction {
    friend bool operator==(const BeepAction&, const BeepAction&) = default;
};
using HostAction = std::variant<ResetFormAction, PrintAction, GoToPageAction, LaunchUrlAction, SubmitFormAction,
                                SetFocusAction, BeepAction>;

// "ResetForm", "Print", "GoToPage", "LaunchUrl", "SubmitForm", "SetFocus", "Beep".
std::string_view host_action_name(const HostAction& action);

// The answer of one run.
struct ScriptOutcome {
    std::string value;   // the event value after the run
    std::string change;  // the event change after the run
    std::vector<ScriptField> changed_fields;  // whole records, in field-list order
    std::vector<std::string> alerts;
    std::vector<std::string> console_lines;  // ending with the notes of what the run left out
    std::vector<HostAction> requests;        // in call order
    std::optional<std::string> error;        // why the run failed or stopped early
    std::optional<std::string> result;       // the completion value as text, unless undefined
    bool rc = true;                          // `event.rc` after the run

    friend bool operator==(const ScriptOutcome&, const ScriptOutcome&) = default;
};

// How much a run keeps of what a script records; what passes a limit is dropped,
// counted and reported as the last console lines.
inline constexpr std::size_t kMaxScriptAlerts = 100;
inline constexpr std::size_t kMaxScriptConsoleLines = 1000;
inline constexpr std::size_t kMaxScriptRequests = 10000;
inline constexpr std::size_t kMaxScriptRecordedText = std::size_t{64} << 20;  // bytes of all texts kept

// The limits of document scripts: 1,000,000 loop iterations in all and a call depth of 256.
ScriptLimits default_script_limits();

// Nothing when the text may be run; otherwise the message that refuses it. One pass
// over the bytes, no allocation unless refused: at most 262,144 bytes, brackets nested
// at most 64 deep, runs of at most 64 unary operators and at most 4,096 "?" outside
// string literals and comments.
std::optional<std::string> check_script_text(std::string_view text);

inline constexpr std::size_t kMaxScriptTextBytes = 262144;

// Starts `body` on the run's thread and returns once it has ended; the error is the
// system's reason when no thread could be made.
using ScriptThreadStarter = std::function<std::optional<std::string>(const std::function<void()>& body)>;

// What the program leaves at its defaults; tests and tools change them.
struct DocumentRunOptions {
    std::chrono::nanoseconds time_limit = std::chrono::seconds(10);  // from the engine's start
    std::size_t memory_limit = std::size_t{256} << 20;               // the engine's heap
    ScriptThreadStarter starter;  // empty: a new thread "zantorel-js" with a 1 GiB stack
};

inline constexpr std::string_view kDocumentScriptThreadName = "zantorel-js";
inline constexpr std::size_t kDocumentScriptStackBytes = std::size_t{1} << 30;

// Runs the document-level scripts and then `script` in a fresh engine against the
// object model built from the event, the document and the fields; blocks until the
// run is over.
ScriptOutcome run_document_script(std::string_view script, const ScriptEvent& event, const ScriptDocument& document,
                                  const std::vector<ScriptField>& fields,
                                  const std::vector<std::string>& document_scripts, ScriptLimits limits,
                                  const DocumentRunOptions& options = {});

}  // namespace zantorel::js

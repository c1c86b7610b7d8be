// Document JavaScript through the engine: the switch, what a run is told of its document
// and fields, the console and button runs that turn what a script did into one undoable
// step, the field-event host that edits hand to the form code, and the effects a
// document keeps for the interface.
//
// A run is taken apart so that the script never runs in the frame: prepare_javascript_run
// copies what the run needs (cheap: the object tree shares its parts),
// carry_out_javascript_run runs the script on any thread, and the caller applies the
// run's edits to the document at the revision it was prepared from.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/engine/document.hpp"
#include "zantorel/engine/edit.hpp"
#include "zantorel/engine/error.hpp"
#include "zantorel/forms/values.hpp"
#include "zantorel/js/document_script.hpp"

namespace zantorel::engine {

class Engine;

// The one switch of document scripts: while it is off no run starts and edits run no
// field scripts (the standard format, keystroke, validate and calculate functions of
// forms work either way).
bool javascript_enabled(const Engine& engine);
void set_javascript_enabled(Engine& engine, bool enabled);

// The refusal of every run while the switch is off.
inline constexpr std::string_view kJavaScriptOff = "JavaScript is turned off (Preferences \xE2\x96\xB8 JavaScript)";
// The refusal of a run's changes when its document moved on while the script ran.
inline constexpr std::string_view kScriptRunOvertaken = "the document changed while its script ran";

// The record a script sees of one field: its name, values, defaults, options (check
// boxes and radio buttons: each widget's on state), display from the first widget's
// annotation flags, read-only, required, kind and character limit.
js::ScriptField script_field_from_field(const FormField& field, const cos::Document& document);

// What a run is given about its document; built per run or per edit. As the field-event
// host of an edit it gathers the effects of every script it runs.
class ScriptContext final : public forms::FieldTextHook {
public:
    // Reads the Info strings, the page count and the document-level scripts of `document`.
    ScriptContext(cos::Document document, std::string file_name);

    std::string file_name;
    std::vector<std::pair<std::string, std::string>> info;
    std::uint64_t page_count = 0;
    std::uint64_t current_page = 0;
    std::vector<std::string> document_scripts;
    ScriptEffects effects;
    cos::Document document;
    // The host's time and memory limits (tests shorten them).
    js::DocumentRunOptions run_options;

    js::ScriptDocument script_document() const;

    // Runs one field event script: its messages, console lines, requests and error join
    // `effects` within the limits below; a failed script leaves the value it was given,
    // accepted.
    forms::FieldScriptResult run_field_script(forms::FieldScriptKind event, std::string_view script,
                                              const FormField& field, std::string_view value,
                                              const std::vector<FormField>& fields) override;

    // The effects gathered, with a last error that counts what did not fit.
    ScriptEffects take_effects();

    // What one edit keeps of its field scripts' output (a script runs for every field
    // recalculated): messages, errors and requests, and console lines.
    static constexpr std::size_t kMaxEntries = 100;
    static constexpr std::size_t kMaxConsoleLines = 1000;

private:
    // The records scripts see, read once per context and brought up to date from the
    // form each run hands in: an edit runs a script for every field it recalculates,
    // and each would otherwise read every widget of the form again.
    const std::vector<js::ScriptField>& records_for(const std::vector<FormField>& fields);

    std::uint64_t dropped_ = 0;
    std::vector<js::ScriptField> records_;
    std::vector<cos::ObjectId> record_ids_;
    // The first record of each name, for comparing what a run returns.
    std::unordered_map<std::string, std::size_t> first_record_;
};

// The answer of a console or button run: the event's value and change after it, the
// field records as the script left them, what it asked for, its error (a failed script
// is not a failed call) and the value of its last expression.
struct ScriptOutcome {
    std::string value;
    std::string change;
    std::vector<js::ScriptField> fields;
    std::vector<std::string> messages;
    std::vector<std::string> console_lines;
    std::vector<HostRequest> requests;
    std::optional<std::string> error;
    std::optional<std::string> result;
    bool rc = true;

    // The messages, console lines and requests as effects, the error as their only error.
    ScriptEffects effects() const;
    friend bool operator==(const ScriptOutcome&, const ScriptOutcome&) = default;
};

// What a request of the script host asks of the application.
HostRequest host_request_of(const js::HostAction& action);

// The field records after a run (the first record of each name the script returned,
// else the one given) compared with those given: one change per field that differs in
// its values, display, read-only or required, with only the parts that differ.
std::vector<FieldChange> script_field_changes(const std::vector<js::ScriptField>& given,
                                              const std::vector<js::ScriptField>& returned);
// The same when `first_given` holds the position of the first given record of each name:
// only the returned records are looked at.
std::vector<FieldChange> script_field_changes(const std::vector<js::ScriptField>& given,
                                              const std::unordered_map<std::string, std::size_t>& first_given,
                                              const std::vector<js::ScriptField>& returned);

// A console run (no field) or a button's "Mouse Up" run (the field's full name), with
// what it needs copied out of the open document at `revision`.
struct JavaScriptRun {
    DocId doc;
    std::uint64_t revision = 0;
    std::string script;
    std::optional<std::string> field;
    std::string file_name;
    cos::Document tree;
    js::DocumentRunOptions run_options;
};

// Refused while JavaScript is off, for a document that is not open or has no editable
// object tree.
std::expected<JavaScriptRun, EngineError> prepare_javascript_run(const Engine& engine, DocId id,
                                                                 std::string_view script,
                                                                 std::optional<std::string> field);

// What a run did: its outcome without the reset requests, and the edits it asks for in
// order (the field changes as "Run JavaScript", then one "Clear form" per reset).
struct JavaScriptRunResult {
    DocId doc;
    std::uint64_t revision = 0;
    ScriptOutcome outcome;
    std::vector<Edit> edits;

    // The edits as one undo step "Run JavaScript"; none when there are none.
    std::optional<Edit> batch() const;
};

// Runs the script of a prepared run; any thread, blocking until the host is done.
JavaScriptRunResult carry_out_javascript_run(const JavaScriptRun& run);

// A click on a button written from an XFA form whose node has a click script runs that
// script as the edit "Run form script"; none for any other click or field.
std::optional<Edit> xfa_click_edit(const Engine& engine, DocId id, const std::optional<std::string>& field);
// The reading behind xfa_click_edit (every field's path, the data and the form's script
// view) over a snapshot of the document taken now, to run on any thread: it answers the
// click's edit, or none when the field's node has no click script. None at once when a
// click can't reach the form's scripts (JavaScript off, no scripting form, its scripts
// stopped).
using XfaClickReading = std::function<std::optional<Edit>()>;
std::optional<XfaClickReading> xfa_click_reading(const Engine& engine, DocId id, std::string field);
// What the click's edit left: its messages, console lines and requests, and its first error.
ScriptOutcome click_outcome(ScriptEffects effects);

// The whole run on the calling thread: prepared, carried out and its edits applied as
// one undo step; an error of that step is the run's. A click routed to an XFA form's
// scripts answers what its edit left.
std::expected<ScriptOutcome, EngineError> run_javascript(Engine& engine, DocId id, std::string_view script,
                                                         std::optional<std::string> field = std::nullopt);

// Moves the document's pending effects out; empty effects for a document that is not open.
ScriptEffects take_script_effects(Engine& engine, DocId id);

}  // namespace zantorel::engine

// The scripts of a laid-out XFA form run through the engine: at opening, after the user
// changed fields, for a click on one of the form's buttons and when the form is laid out
// again. Each of these is one event run: a bounded sequence of scripts sent to a
// scripting session of its own, sharing one time budget and one set of pending changes,
// which the run writes into the document (the AcroForm fields and the XFA data) at its
// end, with notices for the user in the run's effects.
//
// Everything here runs on the caller's thread; the scripts run on the session's.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/engine/document.hpp"
#include "zantorel/js/xfa_session.hpp"
#include "zantorel/xfa/paths.hpp"

namespace zantorel::engine {

class Engine;

// What the scripts of one run changed: field values, added or removed rows, and shown,
// hidden or locked objects.
struct XfaChangeCounts {
    std::uint64_t values = 0;
    std::uint64_t rows = 0;
    std::uint64_t objects = 0;
    bool any() const noexcept { return values || rows || objects; }
    friend bool operator==(const XfaChangeCounts&, const XfaChangeCounts&) = default;
};

// "2 field values, 1 added or removed row"; empty when nothing changed.
std::string describe_script_changes(const XfaChangeCounts& counts);

// What the engine hands to an event run and reads back after it.
struct XfaScriptContext {
    // The run's messages, console lines, requests and errors; entries already here count
    // against the run's output limits.
    ScriptEffects effects;
    // Handed to the scripting session: the document's page count.
    std::uint64_t session_setting = 0;
    // The data stream the run's writes stored last, overwritten in place by the next one.
    std::optional<cos::ObjectId> datasets_stream;
    // Set once a script was abandoned; every later script of the run is skipped.
    bool stopped = false;
    // How the session runs its scripts (tests hand in their own handler).
    js::XfaSessionOptions session_options;
};

// The notice for a document whose form script ran too long.
inline constexpr std::string_view kXfaScriptsStopped =
    "A script of this form ran too long and was abandoned; the form's scripts are off for this document (reopen it to "
    "run them again)";

// The merged form (template and data as opened) when it holds scripts; none otherwise.
std::shared_ptr<const xfa::XfaForm> load_scripting_form(const cos::Document& document);

// Push buttons without an action whose field or a widget carries ZTXfaClick get the
// action that runs the form's click scripts (an empty script).
bool has_xfa_click_widget(const cos::Document& document, const FormField& field);
void mark_xfa_click_buttons(const cos::Document& document, std::vector<FormField>& fields);

// The four entries; each answers the counts of what changed or the error that ended it
// (what was committed before the error stays in the document).
using XfaRunResult = std::expected<XfaChangeCounts, std::string>;
// The "initialize" and "docReady" scripts, then the calculations.
XfaRunResult run_open_events(cos::Document& document, const xfa::XfaForm& form, XfaScriptContext& context);
// After an edit changed the named AcroForm fields: their "change", "exit" and
// "validate" scripts, then the calculations.
XfaRunResult run_field_change_events(cos::Document& document, const xfa::XfaForm& form,
                                     const std::vector<std::string>& changed, XfaScriptContext& context);
// The scripts of one node for one activity (such as "click"), then the calculations.
XfaRunResult run_user_event(cos::Document& document, const xfa::XfaForm& form, std::string_view path,
                            std::string_view activity, XfaScriptContext& context);
// The form laid out again, with the calculations when asked.
XfaRunResult run_relayout(cos::Document& document, const xfa::XfaForm& form, bool recalculate,
                          XfaScriptContext& context);

// The SOM path whose click scripts a click on the named field runs; none when the field
// was not written from the form or its node has no click script.
std::optional<std::string> xfa_click_target(const cos::Document& document, const xfa::XfaForm& form,
                                            std::string_view field);
// The same for an open document with a scripting form (none without one, or while its
// scripts are stopped or JavaScript is off).
std::optional<std::string> xfa_click_target(const Engine& engine, DocId id, std::string_view field);

// SOM path helpers of the runs: the text without its bracketed parts, and whether a
// reset target names the path ("page1.name" names "form1.page1.name[0]").
std::string strip_som_indices(std::string_view text);
bool som_path_matches(std::string_view path, std::string_view target);

}  // namespace zantorel::engine

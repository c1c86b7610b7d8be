// What the document script tests share: runs through run_document_script on its own
// thread, fields made in one line, and short texts of outcomes.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "zantorel/js/document_script.hpp"

namespace zantorel::js::test {

inline ScriptField text_field(std::string name, std::vector<std::string> values = {}) {
    ScriptField field;
    field.name = std::move(name);
    field.values = std::move(values);
    return field;
}

inline ScriptField field_of_kind(std::string name, ScriptFieldKind kind, std::vector<std::string> values = {},
                                 std::vector<ScriptFieldItem> items = {}) {
    ScriptField field = text_field(std::move(name), std::move(values));
    field.kind = kind;
    field.items = std::move(items);
    return field;
}

struct Runner {
    std::vector<ScriptField> fields;
    ScriptDocument document{"form.pdf", {}, 3, 0};
    ScriptEvent event = ScriptEvent::document("Console");
    std::vector<std::string> document_scripts;
    ScriptLimits limits = default_script_limits();
    // The program's 10 s deadline would end a slow run on a loaded machine before the
    // limit a test is about; the tests of the deadline set their own.
    DocumentRunOptions options{std::chrono::minutes(10), DocumentRunOptions{}.memory_limit, {}};

    ScriptOutcome operator()(std::string_view script) const {
        return run_document_script(script, event, document, fields, document_scripts, limits, options);
    }
};

// The result of a console script, or its error as "error: ...".
inline std::string result_of(const ScriptOutcome& outcome) {
    if (outcome.error) return "error: " + *outcome.error;
    return outcome.result.value_or("<undefined>");
}

inline std::string run_result(std::string_view script, const Runner& run = {}) { return result_of(run(script)); }

}  // namespace zantorel::js::test

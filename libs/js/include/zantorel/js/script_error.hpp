// Failures of script runs. Every failure inside a script is one English message,
// lower-case and without a final period ("the script ran too long"); lower layers'
// messages travel up unchanged and become the error text of the run's answer.
#pragma once

#include <expected>
#include <string>
#include <utility>

namespace zantorel::js {

struct ScriptError {
    std::string text;
    const std::string& message() const { return text; }
    friend bool operator==(const ScriptError&, const ScriptError&) = default;
};

template <class T>
using ScriptResult = std::expected<T, ScriptError>;

inline std::unexpected<ScriptError> script_error(std::string text) {
    return std::unexpected(ScriptError{std::move(text)});
}

}  // namespace zantorel::js

// Running outside tools from the tests (qpdf, pdfinfo, openssl, lpstat, ...): a shell
// command's exit status and what it printed, and whether a tool is installed. Every
// test links it (the zt_testing library).
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace zantorel::testing {

struct RunResult {
    int status = -1;     // the exit status; -1 when the command did not run or a signal ended it
    std::string output;  // its standard output, with its standard error unless kept apart
    bool ok() const { return status == 0; }
};

enum class StandardError : bool { Folded, Apart };

// Runs the command through the shell and reads all it writes.
inline RunResult run_tool(const std::string& command, StandardError errors = StandardError::Folded) {
    RunResult result;
    FILE* pipe = ::popen((errors == StandardError::Folded ? command + " 2>&1" : command).c_str(), "r");
    if (!pipe) return result;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) result.output.append(buf, n);
    const int status = ::pclose(pipe);
    result.status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// The command's standard output (its bytes as they are), or none when it fails.
inline std::optional<std::string> tool_output(const std::string& command) {
    RunResult result = run_tool(command, StandardError::Apart);
    if (!result.ok()) return std::nullopt;
    return std::move(result.output);
}

inline bool have_tool(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace zantorel::testing

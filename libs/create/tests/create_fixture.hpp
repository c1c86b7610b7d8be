// Helpers of the creation tests: a private folder, outside tools, image fixtures
// made by ImageMagick in the run, and a document written to disk for the checkers.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "zantorel/base/bytes.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/testing/run_tool.hpp"

namespace zantorel::create::testing {

// A shell command's exit status, with its standard output and error together.
using CommandResult = zantorel::testing::RunResult;
inline CommandResult run_command(const std::string& command) { return zantorel::testing::run_tool(command); }
using zantorel::testing::have_tool;

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zt-create-XXXXXX").string();
        if (char* made = ::mkdtemp(pattern.data())) path_ = made;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

inline base::SharedBytes read_bytes(const std::string& path) {
    auto bytes = base::read_file(path);
    return bytes ? base::SharedBytes(std::move(*bytes)) : base::SharedBytes{};
}

// Writes the document in full to `path`.
inline bool write_pdf(const cos::Document& document, const std::string& path) {
    auto bytes = cos::write_full(document, cos::SaveOptions{});
    return bytes && base::write_file_atomic(path, *bytes).has_value();
}

inline std::string quoted(const std::string& path) { return "'" + path + "'"; }

}  // namespace zantorel::create::testing

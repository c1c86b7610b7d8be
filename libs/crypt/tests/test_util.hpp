// Helpers shared by the crypt tests: hex conversion and running outside tools.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "zantorel/testing/run_tool.hpp"
#include "zantorel/base/bytes.hpp"

namespace zt_test {

using zantorel::base::ByteVec;
using zantorel::base::ByteView;

inline ByteVec unhex(std::string_view hex) {
    ByteVec out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

inline std::string tohex(ByteView bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (auto b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

inline ByteVec bytes_of(std::string_view text) { return ByteVec(text.begin(), text.end()); }

// Runs a shell command; its standard output, or none when it fails.
inline std::optional<std::string> run(const std::string& command) {
    zantorel::testing::RunResult done = zantorel::testing::run_tool(command, zantorel::testing::StandardError::Apart);
    if (!done.ok()) return std::nullopt;
    return std::move(done.output);
}

using zantorel::testing::have_tool;

// A fresh private folder under the system temporary folder.
inline std::filesystem::path temp_dir(const std::string& tag) {
    std::string pattern = (std::filesystem::temp_directory_path() / ("zt-" + tag + "-XXXXXX")).string();
    char* made = mkdtemp(pattern.data());
    return made ? std::filesystem::path(made) : std::filesystem::temp_directory_path();
}

inline void write_bytes(const std::filesystem::path& path, ByteView bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline ByteVec read_bytes(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    return ByteVec((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

}  // namespace zt_test

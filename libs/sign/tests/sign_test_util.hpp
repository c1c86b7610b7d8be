// Helpers of the signing tests: hex, files, running openssl, and test material that is
// made once with the openssl command line and kept in the build folder for later runs.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "zantorel/testing/run_tool.hpp"
#include "zantorel/base/bytes.hpp"

namespace zt_sign_test {

using zantorel::base::Byte;
using zantorel::base::ByteVec;
using zantorel::base::ByteView;

// Hexadecimal digits to bytes; spaces are ignored.
inline ByteVec unhex(std::string_view text) {
    std::string hex;
    for (char c : text)
        if (c != ' ') hex += c;
    ByteVec out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<Byte>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

inline std::string tohex(ByteView bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (Byte b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

// The standard output of a shell command, or none when it fails.
inline std::optional<std::string> run(const std::string& command) {
    zantorel::testing::RunResult done = zantorel::testing::run_tool(command, zantorel::testing::StandardError::Apart);
    if (!done.ok()) return std::nullopt;
    return std::move(done.output);
}

// Runs a command quietly; whether it succeeded.
inline bool sh(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

inline bool have_openssl() { return sh("command -v openssl"); }

inline ByteVec read_bytes(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    return ByteVec((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

inline std::string read_text(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

inline void write_bytes(const std::filesystem::path& path, ByteView bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A fresh folder of its own, removed by the caller.
inline std::filesystem::path temp_dir(const std::string& name) {
    std::random_device rd;
    const auto dir = std::filesystem::temp_directory_path() /
                     ("zt-sign-" + name + "-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    return dir;
}

inline std::string q(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// A file made by `command` (where "{out}" stands for the file to write) the first
// time it is asked for, and kept beside the test binary for later runs; slow keys
// (RSA 8192) are made once. Parallel runs write to their own file and link it in
// only if no other run got there first: replacing a key another test already read
// would hand it a different key for its next signature.
inline std::optional<std::filesystem::path> material(const std::string& name, const std::string& command) {
    const auto dir = std::filesystem::current_path() / "sign-material";
    std::filesystem::create_directories(dir);
    const auto path = dir / name;
    if (std::filesystem::exists(path)) return path;
    const auto tmp = dir / (name + ".tmp" + std::to_string(::getpid()));
    std::string cmd = command;
    for (std::size_t at; (at = cmd.find("{out}")) != std::string::npos;) cmd.replace(at, 5, q(tmp));
    if (!sh(cmd)) {
        std::filesystem::remove(tmp);
        return std::nullopt;
    }
    const bool first = ::link(tmp.c_str(), path.c_str()) == 0;
    const int link_error = errno;
    std::filesystem::remove(tmp);
    if (!first && link_error != EEXIST) return std::nullopt;
    return path;
}

}  // namespace zt_sign_test

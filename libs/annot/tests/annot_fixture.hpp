// What the comment layer's tests share: objects parsed from PDF text, the decoded
// content of a generated appearance, and outside commands run in a scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>
#include <sys/wait.h>

#include "zantorel/cos/document.hpp"
#include "zantorel/cos/object.hpp"
#include "zantorel/cos/parser.hpp"
#include "zantorel/testing/run_tool.hpp"

namespace zantorel::annot::testing {

inline cos::Object parse(std::string_view text) {
    cos::Lexer lexer(text);
    auto object = lexer.read_object();
    EXPECT_TRUE(object.has_value()) << text;
    return object ? std::move(*object) : cos::Object();
}

inline cos::Dictionary dict(std::string_view text) {
    const cos::Object object = parse(text);
    const cos::Dictionary* d = object.as_dictionary();
    EXPECT_NE(d, nullptr) << text;
    return d ? *d : cos::Dictionary();
}

inline std::string content_of(const cos::Stream& stream) {
    const auto data = stream.decoded_data();
    EXPECT_TRUE(data.has_value());
    return data ? std::string(data->begin(), data->end()) : std::string();
}

// A document whose objects 1, 2, ... are the given texts, with Root 1 0 R.
inline cos::Document document_of(const std::vector<std::string>& objects, bool with_root = true) {
    cos::Document doc = cos::Document::create();
    for (std::size_t i = 0; i < objects.size(); ++i)
        doc.set_object(static_cast<std::uint32_t>(i + 1), 0, parse(objects[i]));
    if (!with_root) doc.trailer_mut().remove("Root");
    else doc.trailer_mut().set("Root", cos::Object::reference(1, 0));
    return doc;
}

// A shell command's exit status, with its standard output and error together.
using CommandResult = zantorel::testing::RunResult;
inline CommandResult run_command(const std::string& command) { return zantorel::testing::run_tool(command); }
using zantorel::testing::have_tool;

// A scratch folder removed with its contents.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zt-annot-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::filesystem::path file(std::string_view name) const { return path_ / name; }
    std::filesystem::path write(std::string_view name, std::string_view bytes) const {
        const auto p = file(name);
        std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return p;
    }

private:
    std::filesystem::path path_;
};

}  // namespace zantorel::annot::testing

// What the ztforms commands share: the parsed command line, opening a document,
// changing and saving it, and the command runners of authoring.cpp.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/forms/error.hpp"

namespace ztforms {

// The command line without --password P; the password apart.
struct Arguments {
    std::vector<std::string> words;
    std::vector<std::string> switches;  // the other --words, in order
    std::optional<std::string> password;
};

std::optional<Arguments> split_arguments(int argc, char** argv);

// Prints the usage and answers 2.
int usage();
// Prints "ztforms: " and the message and answers 1.
int fail(const std::string& message);

std::optional<zantorel::cos::Document> open_document(const std::string& path,
                                                     const std::optional<std::string>& password, std::string& error);
// Opens IN, runs the change and writes OUT.
int change_document(const std::string& in, const std::string& out, const std::optional<std::string>& password,
                    const std::function<zantorel::forms::FormResult<void>(zantorel::cos::Document&)>& change);

int add_field(const Arguments& a);
int delete_field(const Arguments& a);
int field_properties(const Arguments& a);
int copy_field(const Arguments& a);
int button_icon(const Arguments& a);
int detect(const Arguments& a);

}  // namespace ztforms

// The error of every operation that makes a new document: a lower-case message
// without a final period, with the name of the input file it concerns when it
// concerns one.
#pragma once

#include <expected>
#include <optional>
#include <string>

namespace zantorel::create {

struct CreateError {
    std::optional<std::string> file;
    std::string message_text;

    static CreateError of_file(std::string file, std::string message) { return {std::move(file), std::move(message)}; }
    static CreateError plain(std::string message) { return {std::nullopt, std::move(message)}; }

    // "{file}: {message}", or the message alone.
    std::string message() const { return file ? *file + ": " + message_text : message_text; }
    friend bool operator==(const CreateError&, const CreateError&) = default;
};

template <class T>
using CreateResult = std::expected<T, CreateError>;

}  // namespace zantorel::create

// Questions about a file before it is combined with others: whether its pages may be
// taken (and what stands in the way), and how many pages it has. Both open the bytes
// under the crash guard and keep nothing.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "zantorel/base/bytes.hpp"
#include "zantorel/engine/error.hpp"

namespace zantorel::engine {

// What opening a file as a source of pages found.
struct InputAnswer {
    enum class Kind : std::uint8_t {
        CanCombine,          // opened, and not encrypted, allowed to assemble or opened with owner access
        NeedsPassword,       // an open password is needed and none was given
        WrongPassword,       // the password given does not open it
        PermissionsForbid,   // opened, but its permissions don't allow taking pages
        Error,               // it can't be opened: `error` says why
    };
    Kind kind = Kind::CanCombine;
    std::string error;  // Error only; "the file could not be read" when the reader crashed
    friend bool operator==(const InputAnswer&, const InputAnswer&) = default;
};

InputAnswer check_input(const base::SharedBytes& bytes, const std::optional<std::string>& password);

// The page count of the file opened with the password, or why it can't be counted.
std::expected<std::uint64_t, EngineError> count_pages(const base::SharedBytes& bytes,
                                                      const std::optional<std::string>& password);

}  // namespace zantorel::engine

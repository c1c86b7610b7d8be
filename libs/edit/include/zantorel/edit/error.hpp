// The one error of every operation of the edit library: an object-layer failure
// passed on unchanged, a page index past the last page, or a message of its own.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <variant>

#include "zantorel/cos/object.hpp"

namespace zantorel::edit {

class EditError {
public:
    enum class Kind : std::uint8_t { Pdf, PageMissing, Message };

    // An object-layer failure, shown with the object layer's own message.
    EditError(cos::CosError error) : value_(std::move(error)) {}  // NOLINT: converts like the object layer's results
    static EditError page_missing(std::uint64_t index) { return EditError(PageIndex{index}); }
    static EditError message_text(std::string text) { return EditError(std::move(text)); }

    Kind kind() const noexcept { return static_cast<Kind>(value_.index()); }
    const cos::CosError* cos_error() const noexcept { return std::get_if<cos::CosError>(&value_); }
    // The 0-based index of PageMissing (0 for the other kinds).
    std::uint64_t page_index() const noexcept;

    // The text shown to the user: the CosError's message; "page {n} does not exist"
    // with n counted from 1 (saturating); or the message itself.
    std::string message() const;

    friend bool operator==(const EditError&, const EditError&) = default;

private:
    struct PageIndex {
        std::uint64_t index = 0;
        friend bool operator==(const PageIndex&, const PageIndex&) = default;
    };
    explicit EditError(PageIndex index) : value_(index) {}
    explicit EditError(std::string text) : value_(std::move(text)) {}

    std::variant<cos::CosError, PageIndex, std::string> value_;
};

template <class T>
using EditResult = std::expected<T, EditError>;

inline std::unexpected<EditError> edit_failure(std::string text) {
    return std::unexpected(EditError::message_text(std::move(text)));
}

}  // namespace zantorel::edit

// The one error of every page-organiser operation.
#pragma once

#include <cstdint>
#include <expected>
#include <iosfwd>
#include <string>

#include "zantorel/cos/object.hpp"

namespace zantorel::organize {

class OrganizeError {
public:
    enum class Kind : std::uint8_t { NoPageTree, PageMissing, LastPage, InvalidBox, Message, Pdf };

    // Object-layer failures pass through every operation unchanged.
    OrganizeError(cos::CosError error) : kind_(Kind::Pdf), cos_(std::move(error)) {}  // NOLINT: implicit on purpose

    static OrganizeError no_page_tree() { return OrganizeError(Kind::NoPageTree); }
    // The 0-based index that was asked for.
    static OrganizeError page_missing(std::uint64_t index);
    static OrganizeError last_page() { return OrganizeError(Kind::LastPage); }
    static OrganizeError invalid_box(std::string text);
    static OrganizeError message_text(std::string text);

    Kind kind() const noexcept { return kind_; }
    std::uint64_t page_index() const noexcept { return index_; }
    const std::string& text() const noexcept { return text_; }
    const cos::CosError& cos_error() const noexcept { return cos_; }

    // "the document has no page tree", "page {n} does not exist" (n = index + 1,
    // saturating), "a document must keep at least one page", the stored text, or the
    // object layer's own message.
    std::string message() const;

    friend bool operator==(const OrganizeError&, const OrganizeError&) = default;

private:
    explicit OrganizeError(Kind kind) : kind_(kind) {}

    Kind kind_;
    std::uint64_t index_ = 0;
    std::string text_;
    cos::CosError cos_;
};

std::ostream& operator<<(std::ostream& os, const OrganizeError& error);

template <class T>
using OrganizeResult = std::expected<T, OrganizeError>;

// The refusal when every object number of a document is taken.
inline constexpr const char* kNoObjectNumberLeft = "the document has no free object number left";

}  // namespace zantorel::organize

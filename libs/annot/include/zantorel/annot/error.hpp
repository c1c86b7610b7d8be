// The one error of the comment layer; its message is the text the interface shows.
#pragma once

#include <cstdint>
#include <expected>
#include <iosfwd>
#include <string>

#include "zantorel/cos/object.hpp"

namespace zantorel::annot {

class AnnotError {
public:
    enum class Kind : std::uint8_t { Cos, NoPageTree, PageMissing, NoComment, Message, CantRestyle, Undrawable };

    // Object-layer failures pass through unchanged.
    AnnotError(cos::CosError error) : kind_(Kind::Cos), cos_(std::move(error)) {}  // NOLINT: implicit on purpose

    static AnnotError no_page_tree() { return AnnotError(Kind::NoPageTree); }
    // The 0-based page index that was asked for.
    static AnnotError page_missing(std::uint64_t page);
    // The 0-based page index and the 0-based position in the page's Annots.
    static AnnotError no_comment(std::uint64_t page, std::uint64_t position);
    static AnnotError message_text(std::string text);
    // The Subtype name of a comment whose appearance can't be regenerated.
    static AnnotError cant_restyle(std::string subtype);
    // The text of standard_font_char_error for a character the standard fonts can't draw.
    static AnnotError undrawable(std::string text);

    Kind kind() const noexcept { return kind_; }
    std::uint64_t page() const noexcept { return page_; }
    std::uint64_t position() const noexcept { return position_; }
    const std::string& text() const noexcept { return text_; }
    const cos::CosError& cos_error() const noexcept { return cos_; }

    // "the document has no page tree", "page {n} does not exist", "there is no comment
    // {position} on page {n}" (n the page index plus one, saturating), "{subtype}
    // comments can't be restyled yet (their appearance can't be regenerated)", the
    // stored text, or the object layer's own message.
    std::string message() const;

    friend bool operator==(const AnnotError&, const AnnotError&) = default;

private:
    explicit AnnotError(Kind kind) : kind_(kind) {}

    Kind kind_;
    std::uint64_t page_ = 0;
    std::uint64_t position_ = 0;
    std::string text_;
    cos::CosError cos_;
};

std::ostream& operator<<(std::ostream& os, const AnnotError& error);

template <class T>
using AnnotResult = std::expected<T, AnnotError>;

}  // namespace zantorel::annot

// Auto-tagging: an untagged document whose pages hold only text objects and
// graphics-state operators gets one Document element with a P element per text
// object, marked content with MCIDs, a parent tree and MarkInfo Marked. Everything is
// checked before anything changes; a refusal names the first obstacle and leaves the
// document as it was.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "zantorel/cos/document.hpp"
#include "zantorel/cos/object.hpp"

namespace zantorel::a11y {

inline constexpr std::uint64_t kMaxAutotagPages = 1000;
inline constexpr std::uint64_t kMaxPageContent = 16 * 1024 * 1024;  // decoded, one newline per stream counted
inline constexpr std::size_t kMaxPageOperations = 100'000;
inline constexpr std::size_t kMaxTextObjects = 4096;

struct AutotagOutcome {
    std::uint64_t pages = 0;       // pages tagged; the ParentTreeNextKey written
    std::uint64_t paragraphs = 0;  // P elements made
    friend bool operator==(const AutotagOutcome&, const AutotagOutcome&) = default;
};

class AutotagError {
public:
    enum class Kind : std::uint8_t { AlreadyTagged, NoText, TooManyPages, Page, NoCatalog, Cos, NoObjectNumber };

    static AutotagError already_tagged() { return AutotagError(Kind::AlreadyTagged); }
    static AutotagError no_text() { return AutotagError(Kind::NoText); }
    static AutotagError too_many_pages() { return AutotagError(Kind::TooManyPages); }
    static AutotagError no_catalog() { return AutotagError(Kind::NoCatalog); }
    static AutotagError no_object_number() { return AutotagError(Kind::NoObjectNumber); }
    // A page's refusal from its 0-based index; the number shown is the index plus one.
    static AutotagError page(std::uint64_t index, std::string message);
    AutotagError(cos::CosError error) : kind_(Kind::Cos), cos_(std::move(error)) {}  // NOLINT: errors pass through

    Kind kind() const noexcept { return kind_; }
    std::uint64_t page_number() const noexcept { return page_number_; }
    std::string message() const;
    friend bool operator==(const AutotagError&, const AutotagError&) = default;

private:
    explicit AutotagError(Kind kind) : kind_(kind) {}
    Kind kind_;
    std::uint64_t page_number_ = 0;
    std::string text_;
    cos::CosError cos_;
};

// The page failure for a 0-based index (shown as index + 1).
AutotagError autotag_page_failure(std::uint64_t index, std::string message);

// Tags the document; it changes only on success.
std::expected<AutotagOutcome, AutotagError> autotag_document(cos::Document& document);

}  // namespace zantorel::a11y

// The space audit: how the bytes of a document's file are spent, by category. It
// reads the document and changes nothing.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "zantorel/cos/document.hpp"

namespace zantorel::optimize {

enum class SpaceCategory : std::uint8_t {
    Images,
    ContentStreams,
    Fonts,
    XObjectForms,
    StructureInfo,
    Bookmarks,
    Thumbnails,
    Comments,
    Forms,
    NamedDestinations,
    ColorSpaces,
    Shadings,
    Patterns,
    ExtendedGraphicsStates,
    EmbeddedFiles,
    DocumentOverhead,
};

inline constexpr std::size_t kSpaceCategoryCount = 16;

// The category's English label.
std::string_view label(SpaceCategory category) noexcept;

struct SpaceUsage {
    SpaceCategory category = SpaceCategory::DocumentOverhead;
    std::uint64_t bytes = 0;
    double percent = 0;
};

// Sixteen rows, one per category in order, zero rows included. `file_size` is the
// byte length of the document's file; what lies beyond the attributed objects is
// document overhead.
std::vector<SpaceUsage> audit_space(const cos::Document& doc, std::uint64_t file_size);

}  // namespace zantorel::optimize

// The comment list: every comment of the document in reading order (page by page,
// higher on the page first), with what a row of the interface's list needs. It only
// reads the document and never fails.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/cos/object.hpp"

namespace zantorel::annot {

struct CommentListEntry {
    std::size_t page = 0;
    std::size_t index = 0;                  // position in the page's Annots
    std::optional<cos::ObjectId> id;        // none for a dictionary stored inside Annots
    std::string subtype;
    std::array<float, 4> rect{};            // left, bottom, right, top; zeros without four numbers
    std::optional<std::array<float, 3>> colour;
    std::vector<std::array<float, 8>> quad_points;
    std::optional<std::string> contents;    // line breaks as line feeds
    std::optional<std::string> author;
    std::optional<std::string> modified;    // M as stored
    std::optional<std::string> name;        // NM
    std::optional<std::string> in_reply_to; // the NM of the IRT target
    std::optional<std::string> state;
    std::optional<std::string> intent;
    bool locked = false;
    bool fill_sign = false;

    friend bool operator==(const CommentListEntry&, const CommentListEntry&) = default;
};

std::vector<CommentListEntry> list_comments(const cos::Document& doc);

}  // namespace zantorel::annot

// A page of another document as a Form XObject, to be drawn onto pages as artwork.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "zantorel/cos/document.hpp"
#include "zantorel/geom/matrix.hpp"
#include "zantorel/organize/error.hpp"

namespace zantorel::organize {

struct ImportedForm {
    cos::ObjectId id;
    // The page's visible box after its rotation.
    double width = 0;
    double height = 0;
};

// The page's content (all streams decoded and joined) and resources as one new form
// in the destination; annotations and fields are not part of it.
OrganizeResult<ImportedForm> page_as_form_xobject(cos::Document& dest, const cos::Document& source,
                                                  std::uint64_t index);
// A box value as a normalised rectangle: exactly four numbers among the resolved
// elements (a NaN on one side yields the other side's value).
std::optional<geom::Rect> read_page_box(const cos::Dictionary& dict, const cos::Document& doc, std::string_view key);

}  // namespace zantorel::organize

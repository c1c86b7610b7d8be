// The texts of an attachment row: its second line and whether it opens as a document.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zantorel/render/summary.hpp"

namespace zantorel::gui::panels {

// The size, "on page {label}" and the description, joined by "  ·  ".
std::string attachment_detail_line(const render::AttachmentInfo& attachment, std::span<const render::PageGeometry> pages);
// The page an attachment sits on, when it is a page's attachment.
std::optional<std::size_t> attachment_page(const render::AttachmentInfo& attachment);
// A PDF by its name (any letter case): it can be opened in a new tab.
bool opens_as_document(std::string_view name);

}  // namespace zantorel::gui::panels

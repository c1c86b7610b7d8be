// Links from the interface: what a click of the link tool does, when a dragged area
// becomes a new link, the link dialog's record with its validity and its edit, and the
// notices of "Create links from URLs" and "Remove all links".
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "zantorel/annot/links.hpp"
#include "zantorel/engine/document.hpp"
#include "zantorel/engine/edit.hpp"
#include "zantorel/gui/input/types.hpp"

namespace zantorel::gui::links {

// --- the link tool on a page ---------------------------------------------------------------

// The last primary click of the link tool: on which link of which page, and when.
struct LinkClick {
    std::size_t page = 0;
    std::optional<std::uint64_t> link;  // the link's place in the page's Annots; none off any link
    double time = 0;
    friend bool operator==(const LinkClick&, const LinkClick&) = default;
};
inline constexpr double kOpenClickSeconds = 0.5;
enum class ClickOutcome : std::uint8_t { Select, Open, Clear };
// A primary click (or a double click) at `now` on the link under the pointer: a double
// click on a link, or a second click on the same link of the same page within 0.5 s,
// opens it; any other click on a link selects it; a click off links clears. The click
// is remembered.
ClickOutcome link_click(std::optional<LinkClick>& last, std::size_t page, std::optional<std::uint64_t> link,
                        bool double_click, double now);
// A dragged rectangle (already held inside the page) makes a link area when it is at
// least 4 × 4 points on screen.
bool makes_link_area(const Rect& screen);

// --- the link dialog -------------------------------------------------------------------------

struct LinkDialogState {
    std::optional<engine::AnnotRef> existing;  // the link being edited ("Link Properties")
    std::string web_address = "https://";
    annot::LinkStyle style;  // colour, width, highlight, visible (border), dashed, underline
    std::uint64_t page = 0;
    engine::Rect rect{};
    std::uint64_t target_page = 1;  // 1-based
    bool keep_action = false;       // the link does something else: left as it is
    bool web_mode = true;
};
// A new link on the area (zeros without one) of the page.
LinkDialogState new_link_dialog(std::uint64_t page, std::optional<engine::Rect> area);
// The link at this place of the page's Annots; a new link without an area when it is gone.
LinkDialogState link_dialog_for(std::span<const engine::LinkRecord> links, std::uint64_t page, std::uint64_t index);
// Valid with a kept action, with "Go to a page view", or with a trimmed address of at
// least 4 bytes that is not "https://" alone.
bool link_dialog_valid(const LinkDialogState& state);
// "Add link" for a new link, "Change link properties" for an existing one.
engine::Edit link_edit_from_dialog(const LinkDialogState& state);
// "Thin" (≤ 1), "Medium" (≤ 2), "Thick".
std::string_view thickness_label(double width);
// "Dashed" wins over "Underline", else "Solid".
std::string_view line_style_label(const annot::LinkStyle& style);

// --- the whole-document commands --------------------------------------------------------------

// "Created 1 link", "Created {n} links" (English, to translate and fill).
std::string_view created_links_template(std::size_t n);
std::string_view removed_links_template(std::size_t n);

}  // namespace zantorel::gui::links

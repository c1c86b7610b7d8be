// The Document Properties dialog's content as rows of text: its tabs, the facts of the
// Description, Fonts and Advanced tabs, the initial view's choices and the Security
// tab, free of the toolkit so the view only draws what these give.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/engine/document.hpp"
#include "zantorel/gui/settings/words.hpp"
#include "zantorel/organize/view.hpp"

namespace zantorel::gui {

// The tabs' labels in the order of settings::PropertiesPage.
inline constexpr std::array<std::string_view, 5> kPropertiesTabLabels{"Description", "Initial View", "Security",
                                                                      "Fonts", "Advanced"};
// One label and value of the grid; an empty value reads "—".
struct PropertyRow {
    std::string label;  // translated
    std::string value;
    friend bool operator==(const PropertyRow&, const PropertyRow&) = default;
};

// --- Description, Fonts and Advanced ------------------------------------------------------------

// "Title", "Author", "Subject", "Keywords" read from the document, then "Application"
// and "PDF producer" (the last two always read-only).
std::vector<PropertyRow> description_info_rows(const engine::PageLayout& summary);
// "T · E · Embedded subset", "T · Not embedded (substituted)" ...
std::string font_row_value(const render::FontInfo& font);
std::vector<PropertyRow> font_rows(const engine::PageLayout& summary);
// "1.2 KB (1234 bytes)".
std::string file_size_text(std::uint64_t bytes);
// The page's width and height in the unit: "8.50 × 11.00 in", "215.9 × 279.4 mm".
std::string page_size_text(double width, double height, settings::Unit unit);
// The Advanced tab's fact rows up to "JavaScript".
std::vector<PropertyRow> advanced_fact_rows(const engine::OpenDocument& document, settings::Unit unit);
// The revisions a "View revision {n}" button is offered for, newest first: c−1 down to
// 1, at most 12; none for a single revision.
std::vector<std::uint64_t> revision_buttons(std::uint64_t revisions);
// "None" or the number of notes.
std::string repairs_text(std::size_t notes);
// The language as stored from the typed text: trimmed, none when nothing is left.
std::optional<std::string> typed_language(std::string_view text);

// --- Initial view --------------------------------------------------------------------------------

// Two magnifications are the same when their kinds are, and for a percentage its value.
bool same_magnification(const organize::OpenZoom& a, const organize::OpenZoom& b);
// The closed box's text: "Default" ... "Fit Visible" translated, "125%" for a percentage.
std::string magnification_label(const organize::OpenZoom& zoom);
// The list: the six named magnifications, then 50%, 75%, 125%, 150% and 200%.
std::span<const organize::OpenZoom> magnification_choices();
// The Navigation tab's closed box ("Bookmarks") and list entry ("Bookmarks Panel and Page").
std::string navigation_closed_text(organize::PageMode mode);
std::span<const std::string_view> navigation_labels();
std::span<const std::string_view> page_layout_labels();

// --- Security ------------------------------------------------------------------------------------

// The permission tests of the P value; the owner flag allows everything.
struct PermissionTests {
    std::uint32_t bits = 0;
    bool owner = false;
    bool allows(unsigned bit) const;
    bool can_print() const { return allows(3); }
    bool can_print_high_quality() const { return allows(12); }
    bool can_modify() const { return allows(4); }
    bool can_assemble() const { return allows(11) || allows(4); }
    bool can_copy() const { return allows(5); }
    bool can_extract_for_accessibility() const { return allows(10); }
    bool can_annotate() const { return allows(6); }
    bool can_fill_forms() const { return allows(9) || allows(6); }
};
// "Security method", "Encryption", "Opened with" (or the two rows of an unprotected
// document), then the seven permission rows when it is protected.
std::vector<PropertyRow> security_rows(const std::optional<engine::SecuritySummary>& summary);
std::vector<PropertyRow> permission_rows(const PermissionTests& tests);
// The Security tab's buttons with the command each stores.
struct SecurityAction {
    std::string_view label;
    std::string_view command;
};
std::vector<SecurityAction> security_actions(const std::optional<engine::SecuritySummary>& summary,
                                             bool full_access, bool restrictions);

}  // namespace zantorel::gui

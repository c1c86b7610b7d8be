// The Tools panel: the catalogue of tool pages ("All tools") or the one tool page the
// user opened, with its header, the notice of a planned page, the controls some pages
// add above their list, the list of the page's tools and the redaction page's footer.
// The views read what the App hands them and return what the user asked for; the App
// carries it out right after the drawing, in the order of `ToolsPanelActions`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/engine/tool_catalog.hpp"
#include "zantorel/gui/input/style.hpp"
#include "zantorel/gui/theme/response.hpp"

namespace zantorel::gui::pagetools {
struct ObjectSelection;
}

namespace zantorel::gui::panels {

// The catalogue shows this many pages until "View more" is clicked.
inline constexpr std::size_t kCataloguePagesShown = 14;
// Cards and list rows are this high.
inline constexpr float kToolCardHeight = 34;

// The canvas tool in use, as far as the tool pages care.
enum class PageTool : std::uint8_t {
    Other,
    EditObjects,  // editing text and objects on the page ("edit.edit_text")
    AddText,      // adding new text boxes ("edit.text")
    FormField,    // placing form fields ("form.add…")
};

// What the Tools panel reads of the App in one frame.
struct ToolsPanelView {
    std::optional<std::string_view> open_page;  // none: the catalogue
    bool show_all = false;                      // the catalogue's "View more" was clicked
    PageTool tool = PageTool::Other;
    bool form_preview = false;
    // The active tab's object selection; null without a tab.
    const pagetools::ObjectSelection* selection = nullptr;
    // The redaction marks of the active tab's document (0 without one).
    std::uint64_t redaction_marks = 0;
};

// What the user asked for, carried out in this order.
struct ToolsPanelActions {
    bool drop_unknown_page = false;         // the open page is not in the catalogue
    bool close_panel = false;               // "Close panel"
    bool back_to_catalogue = false;         // "Back to all tools": no page, mode "All tools"
    std::optional<std::string> open_page;   // a catalogue card
    bool toggle_show_all = false;           // "View more" / "View less"
    bool toggle_form_preview = false;       // "Preview" / "Edit fields"
    std::optional<std::string> picked;      // a command or tool id for `run_tool`
};

// The bodies of tool pages that other areas draw; the App gives them.
class ToolPageBodies {
public:
    virtual ~ToolPageBodies() = default;
    // The whole rest of the "measure" page.
    virtual void measure_page(Context& ctx) = 0;
    // The stamp choices, inside the "stamp" page's scroll area.
    virtual void stamp_palette(Context& ctx) = 0;
    // The "Sign yourself" section after the Fill & Sign page's list: the command id
    // chosen in this frame, or none.
    virtual std::optional<std::string> sign_yourself(Context& ctx) = 0;
    // The "edit" page's editors of the selected added item or of the Add text tool,
    // above its list.
    virtual void added_item_editors(Context& /*ctx*/) {}
};

// --- the rules, free of the toolkit ------------------------------------------------------

// How many of `total` catalogue pages are listed.
std::size_t catalogue_pages_shown(std::size_t total, bool show_all);
// A card's hover text: its status text, after the translated title and " — " when the
// title had to be shortened.
std::string tool_card_hover_text(const engine::ToolPage& page, bool title_shortened);
// "Planned · M7", shown at the right of a hovered planned card.
std::string planned_label_text(std::string_view milestone);
// "Coming in milestone M7. Items marked Ready work today."
std::string planned_notice_text(std::string_view milestone);
// "1 mark", "{n} marks"; none without marks.
std::optional<std::string> redaction_count_text(std::uint64_t marks);
// "Edit fields" while the form is previewed, else "Preview" (both translated).
std::string_view preview_switch_label(bool previewing);
// The height limit of a page's list: the available height, on the "redact" page 52
// points less but never below 80.
float item_list_height_limit(float available, bool redaction_page);
// The list leaves out the Fill & Sign page's "Signature" and "Initials": its "Sign
// yourself" section covers them.
bool item_listed(std::string_view page_id, const engine::ToolItem& item);
// A list row's badge: "Ready", the milestone tag or "AI" (translated).
std::string item_badge_text(const engine::ToolStatus& status);
// A list row's hover text: the translated label, and for an entry that does not work yet
// " — " and why (its milestone, or the AI provider it needs).
std::string item_hover_text(const engine::ToolItem& item);
// The hint lines of the "edit" page while the page editing tool is in use.
std::vector<std::string> edit_tool_hints(const pagetools::ObjectSelection* selection);

// --- the views ----------------------------------------------------------------------------

// The Tools panel's contents: the catalogue, or the open page when the catalogue knows it
// (an unknown one draws nothing and asks to be dropped).
ToolsPanelActions tools_panel_contents(Context& ctx, const ToolsPanelView& view, ToolPageBodies& bodies);
// The "All tools" page.
ToolsPanelActions tools_catalogue(Context& ctx, const ToolsPanelView& view);
// One catalogue card, 34 points high across the available width.
Response tool_card(Context& ctx, const engine::ToolPage& page, const ThemePalette& palette);
// Paints one line of text with its left edge at `left` and its vertical centre at
// `centre_y`, cut with "…" to `max_width` (at least 1 point); true when it was cut.
bool paint_elided_line(Context& ctx, std::string_view text, const FontId& font, Color32 colour, float left,
                       float centre_y, float max_width);
// The wrapped notice at the top of a planned page.
void planned_page_notice(Context& ctx, std::string_view milestone, const ThemePalette& palette);

// The header row of a page: the back button when asked for, the title and "Close
// panel"; then a separator.
struct HeaderClicks {
    bool back = false;
    bool close = false;
};
HeaderClicks tool_page_header(Context& ctx, const ThemePalette& palette, std::string_view title, bool back_button);
// One open tool page.
ToolsPanelActions show_tool_page(Context& ctx, const engine::ToolPage& page, const ToolsPanelView& view,
                                 ToolPageBodies& bodies);
// "Preview" / "Edit fields" of the "form" page: true when clicked.
bool form_preview_switch(Context& ctx, bool previewing);
// The "redact" page's footer: the number of marks, "Redact all" and "Clear all".
void redaction_marks_row(Context& ctx, std::uint64_t marks, const ThemePalette& palette,
                         std::optional<std::string>& picked);
// One row of a page's list, 34 points high across the available width: the icon in the
// page's colour (a faint one for tools not ready), the label and the status badge.
Response tool_list_row(Context& ctx, const engine::ToolPage& page, const engine::ToolItem& item,
                       const ThemePalette& palette);
// The list of a page's tools by section; on the Fill & Sign page followed by "Sign
// yourself". A chosen row leaves its command id in `picked`.
void tool_page_list(Context& ctx, const engine::ToolPage& page, const ThemePalette& palette, ToolPageBodies& bodies,
                    std::optional<std::string>& picked);

}  // namespace zantorel::gui::panels

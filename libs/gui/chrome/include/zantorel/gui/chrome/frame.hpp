// The window frame's model: the resize zones along the window border, the caption
// buttons, the display-theme button, the workspace modes of the mode bar and how the
// side rail and the "Side panels" menu open and close the side panel.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "zantorel/gui/dock/commands.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/input/style.hpp"
#include "zantorel/gui/input/types.hpp"

namespace zantorel::gui::chrome {

// --- resize edges ---------------------------------------------------------------------

// The window system's interactive-resize directions (`gui::ResizeDirection`).
using gui::ResizeDirection;

struct ResizeZone {
    ResizeDirection direction = ResizeDirection::North;
    Rect rect;
    friend bool operator==(const ResizeZone&, const ResizeZone&) = default;
};

// The twelve zones around `rect` for a border `thickness` thick whose corners reach
// `corner` along each edge: the four corners as two strips each, then the north, south,
// west and east edges between them. No zone turns inside out on a small rectangle.
std::array<ResizeZone, 12> resize_zones(Rect rect, float thickness, float corner);

inline constexpr float kResizeThickness = 5;
inline constexpr float kResizeCorner = 16;

// --- caption buttons --------------------------------------------------------------------

enum class CaptionButton : std::uint8_t { Minimize, Maximize, Close };

// The buttons the window frame draws itself, on each side of the tab strip. Absent
// where the window system draws the title bar.
struct CaptionLayout {
    std::vector<CaptionButton> left;
    std::vector<CaptionButton> right;
};

inline constexpr float kCaptionButtonSize = 24;
inline constexpr float kCaptionButtonGap = 6;
// The room n caption buttons take in a row.
float caption_buttons_width(std::size_t count);

// The English label of a caption button ("Restore" for the maximize button of a
// maximized window); translate to show.
std::string_view caption_label(CaptionButton button, bool maximized);

// A window request of a kind that takes a flag.
WindowCommand window_request(WindowCommandKind kind, bool flag);

// The requests that hand a drag to the window: moving it, or resizing it by an edge.
WindowCommand move_request();
WindowCommand resize_request(ResizeDirection direction);

// The window request a click on a caption button sends.
WindowCommand caption_command(CaptionButton button, bool maximized);

// Whether the decorations request is due this frame: the setting differs from what was
// last sent, except that nothing is sent on the first frame when the setting is off.
// Returns the request's flag (show decorations) when one is due.
std::optional<bool> decoration_request(std::optional<bool> last_sent, bool system_title_bar);

// --- display theme ------------------------------------------------------------------------

// The display-theme button's face and what a click on it runs: it cycles
// system → light → dark → system.
struct ThemeButtonFace {
    std::string_view icon;
    std::string_view name;     // English; translate to show
    std::string_view command;  // run on a click
};
ThemeButtonFace theme_button_face(ThemePreference choice);

// The display-theme entries of the menus, in their order.
struct ThemeEntry {
    std::string_view command;
    std::string_view label;  // English
    ThemePreference choice;
};
inline constexpr std::array<ThemeEntry, 3> kThemeEntries{{
    {"view.theme.system", i18n::tr_noop("Use system setting"), ThemePreference::System},
    {"view.theme.light", i18n::tr_noop("Light gray"), ThemePreference::Light},
    {"view.theme.dark", i18n::tr_noop("Dark gray"), ThemePreference::Dark},
}};

// --- modes and side panels ----------------------------------------------------------------

// The mode tabs of the mode bar, in their order, with their English labels.
struct ModeEntry {
    Mode mode;
    std::string_view label;
    std::optional<std::string_view> tool_page;  // the page the mode selects
};
inline constexpr std::array<ModeEntry, 5> kModes{{
    {Mode::All, i18n::tr_noop("All tools"), std::nullopt},
    {Mode::Read, i18n::tr_noop("Read"), std::nullopt},
    {Mode::Edit, i18n::tr_noop("Edit"), "edit"},
    {Mode::Convert, i18n::tr_noop("Convert"), "export"},
    {Mode::Sign, i18n::tr_noop("E-Sign"), "fill_sign"},
}};

// Stores the mode: entering Read puts the open side panel aside, leaving it brings that
// panel back; with `reveal` the Tools panel is asked to show.
void change_mode(DockSettings& settings, Mode mode, bool reveal);

// The side rail's buttons, in order: the panel each opens, its icon and hover text.
struct RailButton {
    RightPanel panel;
    std::string_view icon;
    std::string_view label;  // English
};
inline constexpr std::array<RailButton, 9> kRailButtons{{
    {RightPanel::Comments, "message-square-text", i18n::tr_noop("Comments")},
    {RightPanel::Bookmarks, "bookmark", i18n::tr_noop("Bookmarks")},
    {RightPanel::Pages, "files", i18n::tr_noop("Page thumbnails")},
    {RightPanel::Fields, "text-cursor-input", i18n::tr_noop("Form fields")},
    {RightPanel::Layers, "layers", i18n::tr_noop("Layers")},
    {RightPanel::Attachments, "paperclip", i18n::tr_noop("Attachments")},
    {RightPanel::Signatures, "signature", i18n::tr_noop("Signatures")},
    {RightPanel::Accessibility, "accessibility", i18n::tr_noop("Accessibility Checker")},
    {RightPanel::Tags, "tag", i18n::tr_noop("Tags")},
}};

// Whether a rail button shows as selected: its panel is the open one and either the mode
// is Read or the dock shows the Inspector.
bool rail_button_selected(const DockSettings& settings, RightPanel panel, bool inspector_shown);

// A click on a rail button: closes the panel when the button was selected, else opens
// it. Answers whether a panel was opened (the Inspector is then asked to show).
bool toggle_rail_panel(DockSettings& settings, RightPanel panel, bool selected);

// The side panels in their order with their English titles ("Side panels" menu).
inline constexpr std::array<std::pair<RightPanel, std::string_view>, 11> kSidePanels{{
    {RightPanel::Comments, i18n::tr_noop("Comments")},
    {RightPanel::Bookmarks, i18n::tr_noop("Bookmarks")},
    {RightPanel::Pages, i18n::tr_noop("Pages")},
    {RightPanel::Fields, i18n::tr_noop("Fields")},
    {RightPanel::Layers, i18n::tr_noop("Layers")},
    {RightPanel::Attachments, i18n::tr_noop("Attachments")},
    {RightPanel::Signatures, i18n::tr_noop("Signatures")},
    {RightPanel::Accessibility, i18n::tr_noop("Accessibility Checker")},
    {RightPanel::Tags, i18n::tr_noop("Tags")},
    {RightPanel::Search, i18n::tr_noop("Search")},
    {RightPanel::Compare, i18n::tr_noop("Compare")},
}};

// What the rail's dots are shown for: the document has something in the panel.
struct RailContents {
    bool comments = false;
    bool bookmarks = false;
    bool fields = false;
    bool layers = false;
    bool attachments = false;
    bool signed_field = false;  // a signature field is signed
    bool checker_results = false;  // the accessibility checker's results are this document's
};
// Whether the button of `panel` shows a dot (never while its panel is open).
bool rail_dot(RightPanel panel, const RailContents& contents, bool open);
// Whether the rail shows the button of `panel` at all: the checker's only while its
// results belong to the document, every other one always.
bool rail_button_shown(RightPanel panel, const RailContents& contents);

// The Read mode's right panel: its width limits and the width a drag of its left edge
// by `dx` points gives (moving the edge left widens the panel).
inline constexpr float kReadPanelMin = 260;
inline constexpr float kReadPanelMax = 520;
float read_panel_drag_width(float start_width, float dx);

// Choosing an entry of the "Side panels" menu: opens that panel (the open one stays
// open) and asks the Inspector to show.
void choose_side_panel(DockSettings& settings, RightPanel panel);

// --- the view menu's fixed part -------------------------------------------------------------

// The view rotation after a turn clockwise or counterclockwise.
std::uint16_t rotated_view(std::uint16_t rotation, bool clockwise);

}  // namespace zantorel::gui::chrome

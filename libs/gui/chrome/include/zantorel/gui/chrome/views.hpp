// The chrome's views: the tab strip (with the window's own caption buttons), the mode bar
// with the main menu, the side rail with the page controls, the Read panel's splitter,
// the command palette and the window's own frame. Each reads what it shows as const and
// appends what the user asked for to the frame's `ChromeActions`, which the App applies
// in order right after the drawing; each keeps what it needs between frames in its own
// record below. One file per bar in src/views/.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/engine/engine.hpp"
#include "zantorel/gui/canvas/tab.hpp"
#include "zantorel/gui/chrome/actions.hpp"
#include "zantorel/gui/chrome/frame.hpp"
#include "zantorel/gui/chrome/palette.hpp"
#include "zantorel/gui/chrome/tabs.hpp"
#include "zantorel/gui/commands/availability.hpp"
#include "zantorel/gui/dock/commands.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/settings/records.hpp"

struct ImFont;

namespace zantorel::gui::chrome {

// The heights of the two bars and the width of the rail, in points.
inline constexpr float kTabStripHeight = 38;
inline constexpr float kModeBarHeight = 48;
inline constexpr float kRailWidth = 48;
// How far below the window's top the palette's top edge sits.
inline constexpr float kPaletteTop = 96;
inline constexpr float kPaletteContentWidth = 560;

// What the chrome shows of the App in one frame.
struct ChromeView {
    std::span<const canvas::DocumentTab> tabs;
    std::optional<std::size_t> active_tab;
    const engine::Engine* engine = nullptr;
    std::span<const std::string> closed_tabs;  // oldest first
    std::span<const settings::RecentFile> recent;
    bool combine_session = false;
    bool combine_in_front = false;
    ThemePreference theme = ThemePreference::Light;
    bool system_title_bar = false;
    bool full_screen = false;
    const DockSettings* dock = nullptr;
    bool inspector_shown = false;  // the dock's layout shows the Inspector
    commands::CommandContext commands;
    float read_panel_width = 330;
    bool palette_open = false;
    std::string_view palette_query;
    std::optional<engine::DocId> checker_results_for;  // whose accessibility check results are kept

    // The active tab and its document, when both are there.
    const canvas::DocumentTab* active() const;
    const engine::OpenDocument* active_document() const;
};

// What measured text depends on: the font drawn for a size, as baked at the moment.
struct FontKey {
    const ImFont* font = nullptr;
    float baked_size = 0;
    int glyphs = 0;
    friend bool operator==(const FontKey&, const FontKey&) = default;
};

// The tab strip between frames: its scrolling, the tab being dragged, and the tabs'
// titles, read again only when a document's revision changes and measured once per font.
struct TabStripState {
    TabScroll scroll;
    std::optional<float> scroll_to;
    // What the strip showed last frame; a change scrolls the active tab into view.
    struct Seen {
        std::optional<engine::DocId> doc;
        std::size_t tabs = 0;
        bool combine = false;
        friend bool operator==(const Seen&, const Seen&) = default;
    };
    std::optional<Seen> seen;
    std::optional<std::size_t> dragged_tab;  // by its index

    struct Title {
        const void* state = nullptr;
        std::uint64_t revision = 0;
        std::string title;
        std::string shown;  // at most 28 characters
        FontKey font;
        float width = 0;  // of the tab showing `shown`
        std::optional<float> fitted_cap;
        std::string fitted;  // `shown` elided to the cap
        float fitted_width = 0;
    };
    std::map<std::uint64_t, Title> titles;  // by document id
};

// The command palette between frames: the selected row and where the palette was, the
// catalogue texts of the language, the rows of the query and their texts fitted to the
// row width for the fonts in use.
struct PaletteState {
    std::optional<PaletteSelection> selection;
    std::optional<Rect> rect;
    PaletteTexts texts;
    PaletteRows rows;
    struct RowText {
        std::string label;
        float label_height = 0;
        std::string detail;
        float detail_width = 0;
        float detail_height = 0;
    };
    std::vector<RowText> row_texts;
    std::optional<std::size_t> rows_fitted;  // the filtering `row_texts` belong to
    std::array<FontKey, 2> fonts;
};

// The window's own frame, where the program draws it (none on Linux, where the window
// manager draws the title bar): the caption buttons and what was handed to the window.
struct WindowFrameState {
    std::optional<CaptionLayout> captions;
    bool drag_sent = false;  // the held press already handed a move or resize to the window
    std::optional<bool> decorations_sent;  // the window system's decorations as last asked for

    // The frame is the program's own now: captions, and neither the system's title bar
    // nor full screen.
    bool own(const ChromeView& view) const { return captions && !view.system_title_bar && !view.full_screen; }
};

// The Read panel's splitter: the panel's width when its edge was grabbed.
struct ReadPanelState {
    std::optional<float> drag_start;
};

// The records of every bar, as the App keeps them.
struct ChromeState {
    TabStripState tab_strip;
    PaletteState palette;
    WindowFrameState frame;
    ReadPanelState read_panel;
};

// The bars, each on the free `area` it takes its room from.
void tab_strip(Context& ctx, Rect& area, const ChromeView& view, TabStripState& state, WindowFrameState& frame,
               ChromeActions& actions);
void mode_bar(Context& ctx, Rect& area, const ChromeView& view, ChromeActions& actions);
void side_rail(Context& ctx, Rect& area, const ChromeView& view, ChromeActions& actions);
// The splitter along the left edge of the Read panel on `panel`.
void read_panel_splitter(Context& ctx, Rect panel, const ChromeView& view, ReadPanelState& state,
                         ChromeActions& actions);
// The palette over everything else while it is open.
void command_palette(Context& ctx, const ChromeView& view, PaletteState& state, ChromeActions& actions);
// The window's own frame: the decorations request, the outline and the resize edges.
void window_frame(Context& ctx, const ChromeView& view, WindowFrameState& state);

// The entries of a document tab's context menu, drawn inside the open menu: "Close Tab",
// "Reopen Closed Tab" (enabled while `closed_tabs` is not empty) and "Reveal in File
// Explorer" (enabled when the document has a file). A click stores the request for
// `doc` in `action` and closes the menu.
void tab_context_menu(Context& ctx, std::optional<TabAction>& action, engine::DocId doc,
                      std::span<const std::string> closed_tabs, bool has_file);

}  // namespace zantorel::gui::chrome

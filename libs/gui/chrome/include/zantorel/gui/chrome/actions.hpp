// What the user asked for in the chrome during one frame. The bars append these while
// they draw and change nothing else; the App applies them in order right after the
// drawing, in the same frame.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zantorel/engine/document.hpp"
#include "zantorel/gui/chrome/page_controls.hpp"
#include "zantorel/gui/chrome/tabs.hpp"
#include "zantorel/gui/dock/commands.hpp"
#include "zantorel/gui/settings/state_words.hpp"

namespace zantorel::gui::chrome {

struct RunCommand {
    std::string id;
    friend bool operator==(const RunCommand&, const RunCommand&) = default;
};
// Home: no document tab and not the Combine view in front.
struct ShowHome {};
struct ShowTab {
    engine::DocId document;
};
struct ShowCombine {};
// The Combine tab's close button.
struct CloseCombine {};
// A dragged tab dropped at index `to` of the tab list.
struct MoveTab {
    engine::DocId document;
    std::size_t to = 0;
};
// A recent file chosen in "Open Recent".
struct OpenRecentFile {
    std::string path;
};
struct ShowOpenDialog {};
struct ShowDialog {
    settings::Dialog dialog;
};
// A mode tab of the mode bar: the mode with its tools page, shown.
struct ChooseMode {
    Mode mode;
};
struct OpenPalette {};
struct ClosePalette {
    bool clear_query = false;
};
struct EditPaletteQuery {
    std::string query;
};
struct OpenToolPage {
    std::string page;
};
// An entry of the "Side panels" menu.
struct ShowSidePanel {
    RightPanel panel;
};
// A rail button: its panel closes when it was selected, else opens.
struct ToggleRailPanel {
    RightPanel panel;
    bool selected = false;
};
// A notice shown as it is (translated already).
struct ShowNotice {
    std::string text;
};
struct SetReadPanelWidth {
    float width = 0;
};
// A change of a document tab's view from the View menu, the rail or the zoom menu.
struct ChangeView {
    engine::DocId document;
    ViewChange change;
};
// The rail's page-number field: its text, and whether Enter submitted it.
struct EditPageField {
    engine::DocId document;
    std::string text;
    bool submit = false;
};

using ChromeAction =
    std::variant<RunCommand, ShowHome, ShowTab, ShowCombine, CloseCombine, MoveTab, TabAction, OpenRecentFile,
                 ShowOpenDialog, ShowDialog, ChooseMode, OpenPalette, ClosePalette, EditPaletteQuery, OpenToolPage,
                 ShowSidePanel, ToggleRailPanel, ShowNotice, SetReadPanelWidth, ChangeView, EditPageField>;
using ChromeActions = std::vector<ChromeAction>;

}  // namespace zantorel::gui::chrome

// The Comments panel and the comment, link and stamp dialogs as the App hosts them: the
// panel's state per document, the Inspector's body that draws it, the requests the
// panel leaves (properties, make default), the link dialog's openings and the two
// whole-document link commands, and custom stamps from the file dialog to the palette.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "zantorel/base/channels.hpp"
#include "zantorel/engine/document.hpp"
#include "zantorel/gui/comments_panel/panel.hpp"
#include "zantorel/gui/comments_panel/properties.hpp"
#include "zantorel/gui/links/links.hpp"
#include "zantorel/gui/settings/dialog_page.hpp"
#include "zantorel/gui/stamps/stamps.hpp"

namespace zantorel::gui {
class Context;
}

namespace zantorel::gui::app {

class App;

// The answers of the card drawn this frame, carried out right after the drawing.
struct CommentDialogFrame {
    settings::Dialog kind{};
    bool ok = false;
    bool close = false;
};

struct CommentDialogs {
    std::map<engine::DocId, comments_panel::PanelState> panels;
    std::optional<links::LinkDialogState> link;
    std::optional<stamps::PendingStamp> pending_stamp;
    comments_panel::PropertiesTab properties_tab = comments_panel::PropertiesTab::Appearance;
    // What the Properties dialog shows beside the two copies.
    std::string properties_kind;
    std::optional<std::string> properties_modified;
    std::vector<std::string> properties_history;
    std::optional<CommentDialogFrame> frame;
    // Stamp files read on their threads, taken by the frame.
    std::shared_ptr<base::SharedQueue<stamps::StampFileRead>> stamp_reads =
        std::make_shared<base::SharedQueue<stamps::StampFileRead>>();
};

// The panel state of a document, made on first use.
comments_panel::PanelState& panel_state(App& app, engine::DocId id);

// The Comments panel's body for the active tab: title row (menus, search toggle), then
// the panel; its edit goes to the tab's pending-edit slot.
void draw_comments_panel(App& app, Context& ctx);
// The stamp palette of the Tools panel's "Add a stamp" page.
void draw_stamp_palette(App& app, Context& ctx);

// Opens the Properties dialog of a comment of the active document; nothing when the
// engine can't read it.
void open_comment_properties(App& app, const comments_panel::CommentRef& comment);
// Copies the comment's look into its tool's saved style, with the notice.
void make_default_comment_style(App& app, const comments_panel::CommentRef& comment);
// The link dialog on an area of a page (a new link) or for an existing link by its
// place in the page's Annots.
void open_link_dialog(App& app, std::uint64_t page, std::optional<engine::Rect> area, std::optional<std::uint64_t> link);
// "edit.links_from_urls" and "edit.remove_links".
void create_links_from_web_addresses(App& app);
void remove_all_links(App& app);
// "Create custom stamp…": the file dialog, the file read on a thread.
void choose_stamp_file(App& app);
// A read stamp file: the too-large or unreadable toast, or the Create Custom Stamp dialog.
void offer_custom_stamp(App& app, stamps::StampFileRead read);

// Once per frame: the stamp files read since the last frame.
void take_comment_panel_requests(App& app);
// The three dialogs on the tool dialog card, and their answers after the drawing.
bool draws_comment_dialog(settings::Dialog kind);
void draw_comment_dialog_card(App& app, Context& ctx);
void apply_comment_dialog_frame(App& app);

}  // namespace zantorel::gui::app

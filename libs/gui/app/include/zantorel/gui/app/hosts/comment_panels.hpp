// The Comments panel and the comment, link and stamp dialogs as the App hosts them: the
// panel's state per document, the Inspector's body that draws it, the requests the
// panel leaves (properties, make default), the link dialog's openings and the two
// whole-document link commands, and custom stamps from the file dialog to the palette.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "zantorel/base/channels.hpp"
#include "zantorel/engine/comments.hpp"
#include "zantorel/engine/document.hpp"
#include "zantorel/gui/comments_panel/panel.hpp"
#include "zantorel/gui/comments_panel/properties.hpp"
#include "zantorel/gui/links/links.hpp"
#include "zantorel/gui/settings/dialog_page.hpp"
#include "zantorel/gui/stamps/stamps.hpp"
#include "zantorel/gui/app/hosts/comment_panels_state.hpp"

namespace zantorel::gui {
class Context;
}
namespace zantorel::gui::canvas {
class DocumentTab;
}

namespace zantorel::gui::app {

class App;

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
// "edit.links_from_urls" and "edit.remove_links". The first searches the page text on a
// thread; the frame that takes the result links what it found (or says none was), a
// document edited meanwhile is searched again, and one closed meanwhile is let go.
void create_links_from_web_addresses(App& app);
void take_web_addresses_found(App& app, WebAddressesFound result);
void remove_all_links(App& app);
// "Create custom stamp…": the file dialog, the file read on a thread.
void choose_stamp_file(App& app);
// A read stamp file: the too-large or unreadable toast, or the Create Custom Stamp dialog.
void offer_custom_stamp(App& app, stamps::StampFileRead read);

// A tab's annotation-focus request (a page and a place in its Annots) selects that
// comment and asks the panel to bring it into view; the request is taken either way.
void focus_requested_comment(const engine::OpenDocument& doc, canvas::DocumentTab& tab);
// Once per frame: the stamp files and web addresses read since the last frame, and the tabs'
// annotation-focus requests. The panel's own requests are the Inspector's steps.
void take_comment_panel_requests(App& app);
// The three dialogs on the tool dialog card, and their answers after the drawing.
bool draws_comment_dialog(settings::Dialog kind);
void draw_comment_dialog_card(App& app, Context& ctx);
void apply_comment_dialog_frame(App& app);

}  // namespace zantorel::gui::app

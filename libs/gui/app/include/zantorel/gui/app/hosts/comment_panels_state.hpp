// What the App keeps for the Comments panel and the comment, link and stamp dialogs
// (hosts/comment_panels.hpp): the panel's state per document, the dialogs' states and
// answers, and what the stamp file reads and web address searches hand the frame.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "zantorel/base/channels.hpp"
#include "zantorel/engine/comments.hpp"
#include "zantorel/engine/document.hpp"
#include "zantorel/gui/comments_panel/panel.hpp"
#include "zantorel/gui/comments_panel/properties.hpp"
#include "zantorel/gui/links/links.hpp"
#include "zantorel/gui/settings/dialog_page.hpp"
#include "zantorel/gui/stamps/stamps.hpp"

namespace zantorel::gui::app {

// The answers of the card drawn this frame, carried out right after the drawing.
struct CommentDialogFrame {
    settings::Dialog kind{};
    bool ok = false;
    bool close = false;
};

// The written web addresses a search found in one revision of a document.
struct WebAddressesFound {
    engine::DocId doc;
    std::uint64_t revision = 0;
    std::vector<engine::LinkCandidate> found;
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
    // "Create links from URLs": the page text is searched on a thread; the documents
    // searched now, and the results the frame takes.
    std::set<engine::DocId> address_searches;
    std::shared_ptr<base::SharedQueue<WebAddressesFound>> addresses_found =
        std::make_shared<base::SharedQueue<WebAddressesFound>>();
};

}  // namespace zantorel::gui::app

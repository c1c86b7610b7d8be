// The Inspector: the side panel drawn for the active tab and, once it has drawn, its
// requests applied in a fixed order: close, edit, field properties, tool, tag selection,
// comparison, signatures, the Comments panel's default style and properties, the rename
// state, bookmarks, attachments, layers, navigation.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/panels/requests.hpp"

namespace zantorel::gui::app {

// Draws the Inspector's frame and the shown side panel, then applies the requests.
void show_panel_contents(App& app, Context& ctx);
// Applies the requests one kind after the other; a request whose tab went is dropped.
void apply_inspector_requests(App& app, panels::InspectorContext& inspector);
// One bookmark operation on the active tab's document.
void apply_bookmark_request(App& app, const panels::BookmarkRequest& request);
// A structure element picked in the Accessibility panel, for the tab at `tab`: selected
// on the Tags page with its region revealed, as a checker finding's element is.
void select_tag(App& app, std::size_t tab, const panels::TagSelection& selection);
// Reads an attachment's content on a job, then offers to save it or opens it as a new tab.
// Where the file's password guards only its embedded files, the password prompt asks for
// it (again after a wrong one) and the attachment is read with the `password` typed there.
void open_attachment(App& app, engine::DocId doc, std::size_t index, panels::AttachmentActionKind kind,
                     std::optional<std::string> password = std::nullopt);
// The password card's answer while it asks for a locked attachment: Cancel (none) leaves
// things as they were, a password reads the attachment with it.
void answer_attachment_password(App& app, std::optional<std::string> password);

}  // namespace zantorel::gui::app

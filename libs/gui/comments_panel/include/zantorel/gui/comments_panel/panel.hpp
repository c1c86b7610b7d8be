// The Comments panel: its state kept per document, and the body the Inspector draws
// every frame. The panel never changes the document: it hands back at most one edit,
// a request to show a comment on its page, and text for the clipboard.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zantorel/annot/model.hpp"
#include "zantorel/engine/document.hpp"
#include "zantorel/engine/edit.hpp"
#include "zantorel/gui/comments/state.hpp"
#include "zantorel/gui/comments_panel/list.hpp"
#include "zantorel/gui/input/context.hpp"

namespace zantorel::gui::comments_panel {

// The comment whose text is being typed in its card; no text once editing ended.
// It takes the keyboard once, when it opens; later only a click into it gives it back, so
// a page tool in use keeps the keys it acts on (Return, Escape, Backspace).
struct EditState {
    CommentRef comment;
    std::optional<std::string> text;
    bool focus_request = true;
};

// The panel's own state per document. The selected comment is not here: it is the tab's
// (`comments::TabComments::selection`), which the page view shares.
struct PanelState {
    std::optional<CommentRef> properties_request;
    std::optional<CommentRef> make_default_request;
    std::string reply_draft;
    std::string new_comment_text;
    CommentFilters filters;
    std::optional<std::string> search;  // none while the search box is closed
    std::optional<EditState> edit;
    bool focus_search = false;
    CommentListSort sort = CommentListSort::Page;
    VisibleList visible;
    // How tall each row of the visible list (its header and card) was when last drawn, for
    // the list drawn only where it is in view; made again with the list or a new width.
    RowHeights rows;
    // The page labels, read again when the revision changes.
    std::optional<std::uint64_t> labels_revision;
    std::vector<std::string> page_labels;
};

// The search toggle of the title row: opening empties the search and asks for focus.
void toggle_search(PanelState& state);

// A place of a page to bring into view: the comment's page and rectangle.
struct ShowComment {
    std::uint64_t page = 0;
    std::array<float, 4> rect{};
    friend bool operator==(const ShowComment&, const ShowComment&) = default;
};

struct PanelInputs {
    const engine::PageLayout& summary;
    std::uint64_t revision = 0;
    std::size_t current_page = 0;
    std::string author{};
    annot::CommentStyle note_style{};  // the sticky-note tool's saved style
    bool can_annotate = false;
    bool comments_hidden = false;
};

struct PanelOutcome {
    std::optional<engine::Edit> edit;     // the last edit of the frame
    std::optional<ShowComment> show;
    std::optional<std::string> copy_text;
    std::optional<std::string> command;   // picked in the "More options" menu
};

// The note the "Add a comment" box makes: 44 view units left of the page's right edge
// and 24 below its top, on the current page (at most the last), with the trimmed text;
// none for a blank text or a document without pages.
std::optional<engine::Edit> add_comment_edit(std::string_view text, const engine::PageLayout& summary,
                                             std::size_t current_page, const annot::CommentStyle& style,
                                             const std::string& author);

// The edits of a card (undo labels by the engine).
engine::Edit reply_edit(const CommentRef& c, std::string author, std::string text);
engine::Edit status_edit(const CommentRef& c, std::string author, annot::ReviewState state);
engine::Edit checkmark_edit(const CommentRef& c, std::string author, bool marked);
engine::Edit edit_text_edit(const CommentRef& c, std::string text);
engine::Edit delete_edit(const CommentRef& c);

// The title row's two menus ("More options" and "Filter comments").
void comment_list_header(Context& ctx, PanelState& state, const PanelInputs& in, PanelOutcome& out);
// The panel's body, once per frame while it is shown. `shared` is the tab's comment state:
// its selection is the page view's, and its scroll flag brings the selected card into view.
PanelOutcome comments_panel_ui(Context& ctx, PanelState& state, comments::TabComments& shared, const PanelInputs& in);

}  // namespace zantorel::gui::comments_panel

#include "zantorel/gui/comments_panel/panel.hpp"

#include "zantorel/base/utf8.hpp"
#include "zantorel/engine/comments.hpp"

namespace zantorel::gui::comments_panel {

namespace edits = engine::edits;

void toggle_search(PanelState& state) {
    if (state.search) {
        state.search.reset();
    } else {
        state.search = std::string();
        state.focus_search = true;
    }
}

std::optional<engine::Edit> add_comment_edit(std::string_view text, const engine::PageLayout& summary,
                                             std::size_t current_page, const annot::CommentStyle& style,
                                             const std::string& author) {
    const std::string_view t = base::trim_white_space(text);
    if (t.empty() || summary.pages.empty()) return std::nullopt;
    const std::size_t page = std::min(current_page, summary.pages.size() - 1);
    const engine::PageRecord& record = summary.pages[page];
    annot::NewComment comment;
    comment.page = page;
    comment.kind = annot::CommentKind::Note{annot::NoteIcon::Comment, engine::view_to_pdf(record, record.width - 44, 24)};
    comment.style = style;
    comment.contents = std::string(t);
    comment.author = author;
    return engine::Edit(edits::AddComment{std::move(comment)});
}

engine::Edit reply_edit(const CommentRef& c, std::string author, std::string text) {
    return engine::Edit(edits::ReplyToComment{c.page, c.annot, std::move(text), std::move(author)});
}
engine::Edit status_edit(const CommentRef& c, std::string author, annot::ReviewState state) {
    return engine::Edit(edits::SetCommentStatus{c.page, c.annot, state, std::move(author)});
}
engine::Edit checkmark_edit(const CommentRef& c, std::string author, bool marked) {
    return engine::Edit(edits::SetCommentCheckmark{c.page, c.annot, marked, std::move(author)});
}
engine::Edit edit_text_edit(const CommentRef& c, std::string text) {
    return engine::Edit(edits::EditComment{c.page, c.annot, std::move(text)});
}
engine::Edit delete_edit(const CommentRef& c) { return engine::Edit(edits::DeleteComment{c.page, c.annot}); }

}  // namespace zantorel::gui::comments_panel

// What the Comments panel shows and in which order: the threads of the comment list
// (replies, review status, checkmark), the kind labels and icons, the search, the five
// exclusion filters and the sort, and the visible list made from them, kept until the
// document's revision, the search, the filters or the sort change.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/engine/document.hpp"
#include "zantorel/engine/edit.hpp"
#include "zantorel/gui/canvas/list_orderings.hpp"
#include "zantorel/gui/comments/state.hpp"
#include "zantorel/gui/settings/comment_styles.hpp"

namespace zantorel::gui::comments_panel {

using canvas::CommentListSort;

// A comment as the engine's edits name it: its page and its place in the page's Annots.
struct CommentRef {
    std::uint64_t page = 0;
    engine::AnnotRef annot;
    friend bool operator==(const CommentRef&, const CommentRef&) = default;
};
CommentRef ref_of(const engine::CommentEntry& comment);
// The comment the reference names: the same page and object (or, without an object,
// the same place in Annots).
bool names(const CommentRef& ref, const engine::CommentEntry& comment);

// The comment as the tab's selection names it (page and object number, shared with the
// page view); none for a comment stored inside Annots without an object of its own.
std::optional<comments::CommentRef> selection_of(const engine::CommentEntry& comment);
bool is_selected(const std::optional<comments::CommentRef>& selection, const engine::CommentEntry& comment);

// The untranslated kind label ("Note", "Text box", "Typewriter", "Highlight" ...).
std::string comment_kind_label(const engine::CommentEntry& comment);
// The icon of a comment's card badge, by subtype.
std::string_view annotation_icon_name(std::string_view subtype);
// Six upper-case hexadecimal digits of the colour; empty without one.
std::string colour_key(const engine::CommentEntry& comment);
// "Yellow", "Orange" ... for a colour whose key's bytes lie within 0.02 of a named one
// in every channel.
std::optional<std::string_view> named_colour(const std::array<float, 3>& rgb);

// The state records a comment's replies carry: review states and the Marked model.
bool is_marked_state(const engine::CommentEntry& comment);

// One top-level comment with its thread, read from the comment list.
struct Thread {
    std::size_t comment = 0;               // index into the comment list
    std::vector<std::size_t> replies;      // every reply, in list order
    std::vector<std::size_t> ordinary;     // the replies without a state
    std::optional<std::string> status;     // newest review state that is not Marked/Unmarked
    bool checked = false;                  // newest Marked/Unmarked entry is Marked
    std::string kind;                      // comment_kind_label
};
// The top-level comments of the list in list order, each with its thread.
std::vector<Thread> comment_threads(std::span<const engine::CommentEntry> comments);

// "None" without a review status; "Checked" or "Unchecked".
std::string status_word(const Thread& thread);
std::string_view checkmark_word(const Thread& thread);

// The five exclusion lists: a comment is hidden when its value is in a list.
struct CommentFilters {
    std::vector<std::string> types{}, authors{}, statuses{}, colours{}, checkmarks{};
    bool active() const;
    friend bool operator==(const CommentFilters&, const CommentFilters&) = default;
};

// The needle occurs, lower-cased, in one of the texts; absent texts never match.
bool comment_matches_search(const std::optional<std::string>& kind, const std::optional<std::string>& author,
                            const std::optional<std::string>& contents, std::string_view needle);
// Whether the thread passes the search (when given) and every filter.
bool passes(const Thread& thread, std::span<const engine::CommentEntry> comments,
            const std::optional<std::string>& needle, const CommentFilters& filters);

// The list after filter and search, in list order, then sorted stably by the sort.
// Indices are into the threads.
std::vector<std::size_t> visible_threads(std::span<const Thread> threads, std::span<const engine::CommentEntry> comments,
                                         const std::optional<std::string>& search, const CommentFilters& filters,
                                         CommentListSort sort);

// The header key before a card: the author unchanged (or "Unknown author"), the kind
// label, "#" and the colour key (or "No colour"), all untranslated; none for Page and
// Date, whose headers are the page's own or none.
std::optional<std::string> group_key(const engine::CommentEntry& comment, const Thread& thread, CommentListSort sort);

// The values the filter menu offers: distinct kind labels, authors (empty for none) and
// colour keys with the first colour of each, byte order ascending.
struct FilterMenuValues {
    std::vector<std::string> types;
    std::vector<std::string> authors;
    std::vector<std::pair<std::string, std::optional<std::array<float, 3>>>> colours;
};
FilterMenuValues filter_menu_values(std::span<const Thread> threads, std::span<const engine::CommentEntry> comments);

// A check box of the filter menu: unticking appends the value, ticking removes every
// entry equal to it.
void set_membership(std::vector<std::string>& list, std::string_view value, bool ticked);

// The panel's visible list, made again only when what it is made from changes.
struct VisibleList {
    struct Key {
        std::uint64_t revision = 0;
        std::optional<std::string> search;
        CommentFilters filters;
        CommentListSort sort = CommentListSort::Page;
        friend bool operator==(const Key&, const Key&) = default;
    };
    std::optional<Key> key;
    std::vector<Thread> threads;
    std::vector<std::size_t> order;  // indices into threads
    // Per place in `order`: whether a group header comes before that card.
    std::vector<bool> starts_group;
    // The top-level comments of each page in the whole document (search and filters aside).
    std::vector<std::size_t> page_counts;
    std::uint64_t builds = 0;        // how often it was made
};
// Makes the list again when the key differs from the one it was made for.
const VisibleList& refresh_visible(VisibleList& list, std::span<const engine::CommentEntry> comments,
                                   const VisibleList::Key& key);

// How tall the rows of the visible list (a card with the header before it) were when
// last drawn, so that only the rows in view are drawn and the others keep their room.
// A row not drawn yet counts as the mean of those that were, or a first guess.
struct RowHeights {
    std::uint64_t build = 0;  // the visible list's build they belong to
    float width = 0;
    std::vector<float> heights;  // 0 until drawn
    double drawn_sum = 0;
    std::size_t drawn = 0;

    float height(std::size_t row) const;
    void set(std::size_t row, float height);
};
// Starts the heights afresh when the list was made again or the width changed.
void fit_rows(RowHeights& rows, const VisibleList& list, float width);

}  // namespace zantorel::gui::comments_panel

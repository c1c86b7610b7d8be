// The result of comparing the active tab's document (the new version) with another
// open document (the old one), and what the window makes of it: the page marks, the
// messages, the texts of the change list and where going to a change leads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zantorel/compare/compare.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/engine/comparing.hpp"
#include "zantorel/engine/document.hpp"
#include "zantorel/gui/canvas/tab.hpp"
#include "zantorel/gui/input/types.hpp"

namespace zantorel::gui::compare {

using zantorel::compare::Change;
using zantorel::compare::ChangeKind;
using zantorel::compare::Comparison;
using engine::DocId;
using engine::VisualArea;

struct CompareResult {
    std::optional<std::size_t> selected;  // the change last chosen in the list
    Comparison comparison;
    std::vector<VisualArea> visual;  // every area found, also those not marked
    DocId old_doc;
    DocId new_doc;
    engine::UnreadPages unread;  // pages that could not be read and were not compared
    // The new document as the marks and rows place the changes: its pages' objects, in
    // page order, at this revision. Empty when its pages can't be told apart.
    std::vector<cos::ObjectId> new_pages;
    std::uint64_t new_revision = 0;
    // The old document's pages and revision as they were compared.
    std::vector<cos::ObjectId> old_pages;
    std::uint64_t old_revision = 0;
    // The object trees of the two documents as they were compared; none for a document
    // without an editable one. A later state of a document is told from these.
    std::optional<cos::Document> old_state;
    std::optional<cos::Document> new_state;
};

// The result brought along with page edits of the new document, which now has the pages
// `now` (their objects, in page order) at `revision`: a change or visual area moves to
// its page's new place, and the choice in the list follows its change. False, and the
// result left as it was, when a page holding a change or a visual area is gone: the
// result would no longer tell that the new version lacks it.
bool follow_new_pages(CompareResult& result, const std::vector<cos::ObjectId>& now, std::uint64_t revision);

// Whether `now` is the very state `then` was in: no object differs.
bool same_state(const cos::Document& then, const cos::Document& now);

// Whether the pages of `now` may draw otherwise than they did in the earlier state
// `then`: an object changed, or was replaced, that is neither a node of the page tree,
// the catalog, a comment, nor a page of which only its comments or its place in the
// tree changed. Also true when `now` is no later state of `then` (another file).
// Comments added and pages moved, inserted or deleted leave the drawing of every page
// as it was.
bool page_drawing_changed(const cos::Document& then, const cos::Document& now);

// The results of earlier states of the compared documents, so that an undo or redo that
// returns both documents to one of those states shows its result again, and the
// revisions the documents were last looked at.
struct PastResults {
    std::vector<CompareResult> results;  // oldest first
    std::uint64_t old_revision = 0;
    std::uint64_t new_revision = 0;
};
inline constexpr std::size_t kRememberedResults = 100;

// The newest remembered result found with the documents in the states `old_now` and
// `new_now`; null when there is none.
const CompareResult* result_of_states(const PastResults& past, const cos::Document& old_now,
                                      const cos::Document& new_now);
// Keeps the result (once for its states; the oldest goes beyond kRememberedResults). A
// result without both object trees is not kept: its states can't be told again.
void remember_result(PastResults& past, const CompareResult& result);

// A document the dialog offers as the old version.
struct Candidate {
    DocId doc;
    std::string name;
};

// Keeps the chosen old document while it is a candidate, else takes the first one (or
// none when there is none).
void align_old_choice(std::optional<DocId>& chosen, const std::vector<Candidate>& candidates);

// The marks' colours: each kind's, and orange for areas where the drawn pages differ.
Color32 kind_mark_colour(ChangeKind kind);
inline constexpr Color32 kVisualMarkColour = Color32::rgb(240, 140, 26);

// One mark for every area of every change, in change order, then one for each visual
// area that touches no text mark of its page (edges included).
std::vector<canvas::PageMark> compare_marks(const Comparison& comparison, const std::vector<VisualArea>& visual);

// "The text is the same", "1 difference found", "{n} differences found", translated.
std::string differences_message(std::size_t changes);
// "Added 1 comment", "Added {n} comments", translated.
std::string comments_message(std::size_t comments);

// The pages a comparison could not read, one line per document: "Not compared, could
// not be read: old file page 3", "… new file pages 2, 5"; at most 20 pages each are
// named. Empty when every page was read. Translated.
std::vector<std::string> unread_pages_lines(const engine::UnreadPages& unread);

// A change as the list shows it: + "new", − "old", or "old" → "new".
std::string change_text(const Change& change);
// "{kind} · page {p}" with the translated kind name and the new document's page.
std::string change_caption(const Change& change);

// Where going to a change leads on the new document: its page, and its first marked
// area, else its anchor, else the empty rectangle at the origin.
struct ChangeReveal {
    std::uint64_t page = 0;
    std::array<float, 4> rect{};
    friend bool operator==(const ChangeReveal&, const ChangeReveal&) = default;
};
ChangeReveal change_reveal(const Change& change);

}  // namespace zantorel::gui::compare

// The Tags page's records and logic: the tag list cached by document and revision, the
// page's state (search, folding, selection and the selected tag's working copy), the
// rows a search or the folding leave, the edits a changed working copy makes, the
// neighbours a tag can move next to, and selecting a tag from outside the page.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "zantorel/a11y/tags.hpp"
#include "zantorel/cos/object.hpp"
#include "zantorel/engine/document.hpp"
#include "zantorel/engine/edit.hpp"

namespace zantorel::gui::tags {

using zantorel::a11y::TagRow;
using TagList = std::vector<TagRow>;

struct IdOrder {
    bool operator()(const cos::ObjectId& a, const cos::ObjectId& b) const noexcept {
        return a.number != b.number ? a.number < b.number : a.generation < b.generation;
    }
};
using IdSet = std::set<cos::ObjectId, IdOrder>;

// The five values being edited, in the order of `engine::TagProperty`.
struct TagWorkingCopy {
    std::string tag_type, title, actual_text, alt, lang;
    static TagWorkingCopy from_tag(const TagRow& tag);
    friend bool operator==(const TagWorkingCopy&, const TagWorkingCopy&) = default;
};

// The edit the working copy makes of the tag: one property alone, several as one batch
// "Change tag properties", none when nothing differs. An empty text removes the key.
std::optional<engine::Edit> pending_tag_edit(const TagWorkingCopy& copy, const TagRow& tag);

// The list of the last document asked for, listed again only when the document or its
// revision changes.
class StructureTreeCache {
public:
    std::shared_ptr<const TagList> get(const engine::OpenDocument& doc);
    // The same for a document given by its parts (tests list without an engine).
    template <class List>
    std::shared_ptr<const TagList> get(engine::DocId doc, std::uint64_t revision, List&& list) {
        if (!tags_ || doc_ != doc || revision_ != revision) {
            tags_ = std::make_shared<const TagList>(list());
            doc_ = doc;
            revision_ = revision;
        }
        return tags_;
    }

private:
    engine::DocId doc_;
    std::uint64_t revision_ = 0;
    std::shared_ptr<const TagList> tags_;
};

struct TagsPanelState {
    std::optional<engine::DocId> doc;
    std::string search;
    TagWorkingCopy working_copy;
    IdSet collapsed;
    StructureTreeCache cache;
    std::optional<cos::ObjectId> selected;

    // Selects the element from outside the page (the checker's findings): refused while
    // the working copy holds changes to the selected tag, or when the element is not
    // listed. On success the search and the folding are cleared so that its row shows.
    bool select_tag(engine::DocId id, const TagList& tags, cos::ObjectId element);
};

// The first frame for another document starts afresh.
void reset_for_document(TagsPanelState& state, engine::DocId doc);
// The selection made valid: the first tag when none is selected or it is gone.
void repair_selection(TagsPanelState& state, const TagList& tags);
// The tag with the id, or null.
const TagRow* find_tag(const TagList& tags, cos::ObjectId id);

// The indices of the rows shown: with a query (lower-cased), the tags whose type or
// title holds it and their ancestors; without, every tag not inside a folded one.
std::vector<std::size_t> shown_rows(const TagList& tags, std::string_view query, const IdSet& collapsed);
// The ids that are a parent of some listed tag.
IdSet parents_of(const TagList& tags);
// A row's text: the title when not empty, else the type, then " · " and the object number.
std::string row_label(const TagRow& tag);

// The tags just before and after the selected one among its parent's children.
struct Neighbours {
    std::optional<cos::ObjectId> previous, next;
};
Neighbours neighbours(const TagList& tags, cos::ObjectId tag);

}  // namespace zantorel::gui::tags

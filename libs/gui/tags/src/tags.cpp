#include "zantorel/gui/tags/tags.hpp"

#include <array>
#include <map>

#include "zantorel/gui/i18n/case.hpp"
#include "zantorel/gui/tags/property_edits.hpp"

namespace zantorel::gui::tags {

namespace {

using engine::TagProperty;

// How far the climb from a match through its parents goes, whatever the links say.
constexpr std::size_t kClimbLimit = 257;

}  // namespace

TagWorkingCopy TagWorkingCopy::from_tag(const TagRow& tag) {
    return {tag.type, tag.title.value_or(""), tag.actual_text.value_or(""), tag.alt.value_or(""), tag.lang.value_or("")};
}

std::optional<engine::Edit> pending_tag_edit(const TagWorkingCopy& copy, const TagRow& tag) {
    std::vector<engine::Edit> edits;
    push_tag_property_edit(edits, tag, TagProperty::TagType, tag.type, copy.tag_type);
    push_tag_property_edit(edits, tag, TagProperty::Title, tag.title, copy.title);
    push_tag_property_edit(edits, tag, TagProperty::ActualText, tag.actual_text, copy.actual_text);
    push_tag_property_edit(edits, tag, TagProperty::AlternateText, tag.alt, copy.alt);
    push_tag_property_edit(edits, tag, TagProperty::Language, tag.lang, copy.lang);
    return tag_form_edit(std::move(edits));
}

std::shared_ptr<const TagList> StructureTreeCache::get(const engine::OpenDocument& doc) {
    return get(doc.id(), doc.revision(), [&] { return doc.structure_tree(); });
}

bool TagsPanelState::select_tag(engine::DocId id, const TagList& tags, cos::ObjectId element) {
    if (!find_tag(tags, element)) return false;
    if (doc == id && selected)
        if (const TagRow* current = find_tag(tags, *selected); current && pending_tag_edit(working_copy, *current))
            return false;
    const TagRow* tag = find_tag(tags, element);
    doc = id;
    selected = element;
    working_copy = TagWorkingCopy::from_tag(*tag);
    search.clear();
    collapsed.clear();
    return true;
}

void reset_for_document(TagsPanelState& state, engine::DocId doc) {
    if (state.doc == doc) return;
    state.doc = doc;
    state.selected.reset();
    state.working_copy = {};
    state.search.clear();
    state.collapsed.clear();
}

void repair_selection(TagsPanelState& state, const TagList& tags) {
    if (tags.empty()) return;
    if (state.selected && find_tag(tags, *state.selected)) return;
    state.selected = tags.front().id;
    state.working_copy = TagWorkingCopy::from_tag(tags.front());
}

const TagRow* find_tag(const TagList& tags, cos::ObjectId id) {
    for (const TagRow& tag : tags)
        if (tag.id == id) return &tag;
    return nullptr;
}

std::vector<std::size_t> shown_rows(const TagList& tags, std::string_view query, const IdSet& collapsed) {
    std::vector<std::size_t> rows;
    if (query.empty()) {
        std::optional<std::uint64_t> fold;
        for (std::size_t i = 0; i < tags.size(); ++i) {
            if (fold && tags[i].depth > *fold) continue;
            rows.push_back(i);
            fold = collapsed.contains(tags[i].id) ? std::optional<std::uint64_t>(tags[i].depth) : std::nullopt;
        }
        return rows;
    }
    std::map<cos::ObjectId, std::size_t, IdOrder> index;
    for (std::size_t i = 0; i < tags.size(); ++i) index.emplace(tags[i].id, i);
    IdSet shown;
    // The query comes lower-cased; the type and title are compared the same way.
    for (const TagRow& tag : tags) {
        const bool match = i18n::lower_case(tag.type).find(query) != std::string::npos ||
                           (tag.title && i18n::lower_case(*tag.title).find(query) != std::string::npos);
        if (!match) continue;
        const TagRow* at = &tag;
        for (std::size_t climbed = 0; at && climbed < kClimbLimit; ++climbed) {
            if (!shown.insert(at->id).second) break;
            if (!at->parent) break;
            const auto parent = index.find(*at->parent);
            at = parent == index.end() ? nullptr : &tags[parent->second];
        }
    }
    for (std::size_t i = 0; i < tags.size(); ++i)
        if (shown.contains(tags[i].id)) rows.push_back(i);
    return rows;
}

IdSet parents_of(const TagList& tags) {
    IdSet parents;
    for (const TagRow& tag : tags)
        if (tag.parent) parents.insert(*tag.parent);
    return parents;
}

std::string row_label(const TagRow& tag) {
    const std::string& name = tag.title && !tag.title->empty() ? *tag.title : tag.type;
    return name + " \u00b7 " + std::to_string(tag.id.number);
}

Neighbours neighbours(const TagList& tags, cos::ObjectId id) {
    const TagRow* tag = find_tag(tags, id);
    if (!tag || !tag->parent) return {};
    Neighbours found;
    bool seen = false;
    for (const TagRow& other : tags) {
        if (other.parent != tag->parent) continue;
        if (other.id == id) {
            seen = true;
            continue;
        }
        if (!seen)
            found.previous = other.id;
        else {
            found.next = other.id;
            break;
        }
    }
    return found;
}

}  // namespace zantorel::gui::tags

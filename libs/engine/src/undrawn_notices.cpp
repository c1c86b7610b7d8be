#include "undrawn_notices.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "services.hpp"
#include "zantorel/base/kept_objects.hpp"
#include "zantorel/cos/changes.hpp"
#include "zantorel/fonts/standard_text.hpp"
#include "zantorel/content/page.hpp"

namespace zantorel::engine {

namespace {

struct IdLess {
    bool operator()(const cos::ObjectId& a, const cos::ObjectId& b) const {
        return std::pair(a.number, a.generation) < std::pair(b.number, b.generation);
    }
};

using WidgetNames = std::map<cos::ObjectId, std::string, IdLess>;

// Each widget's field name; a widget two fields list keeps the later field's name.
WidgetNames widget_field_names(const cos::Document& document) {
    WidgetNames names;
    for (const FormField& field : services::read_form_fields(document))
        for (const forms::FieldWidget& widget : field.widgets) names[widget.id] = field.name;
    return names;
}

// The old object under the same id is the same annotation with the same appearance
// and the same recorded character.
bool unchanged(const cos::Document& before, const cos::ObjectId& id, const cos::Dictionary& now, char32_t character) {
    const cos::ObjectRef old = before.get_object(id.number);
    if (before.generation(id.number) != id.generation) return false;
    const cos::Dictionary* dict = old->as_dictionary();
    if (!dict || old->as_stream()) return false;
    const cos::Object* old_ap = dict->get("AP");
    const cos::Object* new_ap = now.get("AP");
    const bool same_ap = (!old_ap && !new_ap) || (old_ap && new_ap && *old_ap == *new_ap);
    return same_ap && fonts::recorded_undrawn_char(*dict) == character;
}

// The object numbers `after` holds otherwise than `before`, when `after` is a later
// state of `before`: an annotation object outside them is the same object in both.
// The two overlays share the blocks of entries neither changed: one walk over the
// blocks that differ finds the entries added, removed or replaced.
std::optional<std::unordered_set<std::uint32_t>> changed_objects(const cos::Document& before,
                                                                 const cos::Document& after) {
    if (!before.identity_token() || before.identity_token() != after.identity_token()) return std::nullopt;
    std::unordered_set<std::uint32_t> numbers;
    cos::Overlay::for_each_difference(before.overlay(), after.overlay(),
                                      [&](std::uint32_t number) { numbers.insert(number); });
    return numbers;
}

// What one walk over the pages' annotations found, kept for the next change of the
// same document: the state walked, the objects the walk of the page tree and of the
// pages' Annots read, and every Annots entry in walk order. A change that leaves those
// objects alone leaves the pages and their Annots as they are, so the next walk need
// only look at the entries a full walk would not pass over: direct dictionaries,
// references whose generation is not their object's, and the changed objects.
struct AnnotationWalk {
    struct Entry {
        std::uint64_t page;
        std::size_t position;               // in the page's Annots
        std::optional<cos::ObjectId> refers;  // none for a direct entry
    };

    // The state walked: its document and its changes (the overlay alone, which keeps no
    // file bytes alive).
    std::shared_ptr<const cos::IdentityToken> identity;
    cos::Overlay overlay;
    std::optional<cos::ObjectId> catalog;
    std::unordered_set<std::uint32_t> read;  // the catalog, page-tree nodes, Kids and Annots arrays, pages
    std::vector<cos::ObjectId> pages;        // in order
    std::vector<Entry> entries;
    std::unordered_map<std::uint32_t, std::vector<std::size_t>> by_number;  // entries referring to each number
    std::set<std::size_t> looked_at;  // entries a walk never passes over, in the state walked

    // Whether the entry is one a walk passes over: a reference to an unchanged object
    // of the generation it names.
    bool passed_over(const cos::Document& document, const Entry& entry) const {
        return entry.refers && document.generation(entry.refers->number) == entry.refers->generation;
    }
};

// Adds the numbers of every object the page tree's walk may read: the catalog, each
// node reached through Pages and Kids, and Kids arrays given by reference. False when
// the tree is too large to be told apart this way.
bool add_page_tree_objects(const cos::Document& document, std::unordered_set<std::uint32_t>& read) {
    const std::optional<cos::ObjectId> catalog_id = document.catalog_id();
    if (!catalog_id) return true;
    read.insert(catalog_id->number);
    const cos::ObjectRef catalog = document.get_object(catalog_id->number);
    const cos::Dictionary* catalog_dict = catalog ? catalog->as_dictionary() : nullptr;
    if (!catalog_dict) return true;
    const auto root = catalog_dict->get_reference("Pages");
    if (!root) return true;
    std::vector<std::uint32_t> stack{root->number};
    std::unordered_set<std::uint32_t> nodes;
    while (!stack.empty()) {
        const std::uint32_t number = stack.back();
        stack.pop_back();
        if (!nodes.insert(number).second) continue;
        if (nodes.size() > content::kMaxPageTreeNodes) return false;
        read.insert(number);
        const cos::ObjectRef object = document.get_object(number);
        const cos::Dictionary* dict = object ? object->as_dictionary() : nullptr;
        const cos::Object* kids = dict ? dict->get("Kids") : nullptr;
        if (!kids) continue;
        cos::ObjectRef resolved;
        const cos::Array* array = kids->as_array();
        if (!array) {
            if (const auto id = kids->as_reference()) read.insert(id->number);
            resolved = document.resolve(*kids);
            array = resolved ? resolved->as_array() : nullptr;
        }
        if (!array) continue;
        for (const cos::Object& kid : *array)
            if (const auto id = kid.as_reference()) stack.push_back(id->number);
    }
    return true;
}

// Adds the object streams that hold any of the objects read.
void add_object_streams(const cos::Document& document, std::unordered_set<std::uint32_t>& read) {
    std::vector<std::uint32_t> streams;
    for (const std::uint32_t number : read)
        if (const std::optional<cos::XrefEntry> entry = document.xref_entry(number);
            entry && entry->kind == cos::XrefKind::InStream)
            streams.push_back(entry->stream);
    read.insert(streams.begin(), streams.end());
}

// The walk of `after` from its pages, or none when its page tree is too large.
std::unique_ptr<AnnotationWalk> walk_of(const cos::Document& after, const std::vector<content::PageRef>& pages) {
    auto walk = std::make_unique<AnnotationWalk>();
    if (!add_page_tree_objects(after, walk->read)) return nullptr;
    walk->identity = after.identity_token();
    walk->overlay = after.overlay();
    walk->catalog = after.catalog_id();
    for (std::uint64_t index = 0; index < pages.size(); ++index) {
        walk->pages.push_back(pages[index].id);
        const cos::Object* annots_value = pages[index].dict.get("Annots");
        if (!annots_value) continue;
        if (const auto id = annots_value->as_reference()) walk->read.insert(id->number);
        const cos::ObjectRef annots = after.resolve(*annots_value);
        const cos::Array* list = annots->as_array();
        if (!list) continue;
        for (std::size_t position = 0; position < list->size(); ++position) {
            const std::optional<cos::ObjectId> refers = (*list)[position].as_reference();
            const std::size_t n = walk->entries.size();
            walk->entries.push_back(AnnotationWalk::Entry{index, position, refers});
            if (refers) walk->by_number[refers->number].push_back(n);
            if (!walk->passed_over(after, walk->entries.back())) walk->looked_at.insert(n);
        }
    }
    add_object_streams(after, walk->read);
    return walk;
}

// Whether `walk` was made for `before` and what changed between `before` and `after`
// leaves the pages and their Annots as they are.
bool walk_serves(const AnnotationWalk& walk, const cos::Document& before, const cos::Document& after,
                 const std::unordered_set<std::uint32_t>& changed) {
    if (!walk.identity || walk.identity != before.identity_token() || walk.catalog != before.catalog_id() ||
        walk.catalog != after.catalog_id())
        return false;
    bool same = true;
    cos::Overlay::for_each_difference(walk.overlay, before.overlay(), [&](std::uint32_t) { same = false; });
    if (!same) return false;
    return std::none_of(changed.begin(), changed.end(), [&](std::uint32_t n) { return walk.read.contains(n); });
}

// The walk kept from the last change; a caller takes it out while it uses it.
base::KeptObjects<AnnotationWalk>& kept_walk() {
    static auto* kept = new base::KeptObjects<AnnotationWalk>;  // lives as long as the program
    return *kept;
}

// The notices of `after`, walked page by page, entry by entry.
class NoticeWriter {
public:
    NoticeWriter(const cos::Document& before, const cos::Document& after)
        : before_(before), after_(after), need_appearances_(forms::need_appearances(after)) {}

    // The notice for one Annots entry of the page at `index`, if it has one.
    void look_at(const cos::Object& entry, std::uint64_t index) {
        const cos::ObjectRef annotation = after_.resolve(entry);
        const cos::Dictionary* dict = annotation->as_dictionary();
        if (!dict || annotation->as_stream()) return;
        const auto character = fonts::recorded_undrawn_char(*dict);
        if (!character) return;
        const auto id = entry.as_reference();
        if (id && unchanged(before_, *id, *dict, *character)) return;
        UndrawnNotice notice{std::nullopt, index, *character, false};
        if (dict->get_name("Subtype") == std::optional<std::string_view>("Widget")) {
            if (!names_) names_ = widget_field_names(after_);
            const auto found = id ? names_->find(*id) : names_->end();
            std::string name = found != names_->end() ? found->second : std::string();
            if (!named_.insert(name).second) return;
            notice.field_name = std::move(name);
            notice.need_appearances = need_appearances_;
        }
        notices_.push_back(std::move(notice));
    }

    std::vector<UndrawnNotice> take() { return std::move(notices_); }

private:
    const cos::Document& before_;
    const cos::Document& after_;
    const bool need_appearances_;
    std::optional<WidgetNames> names_;
    std::set<std::string> named_;
    std::vector<UndrawnNotice> notices_;
};

// Through the kept walk: only the entries a whole walk would look at, in its order.
// The walk is brought up to `after`.
std::vector<UndrawnNotice> notices_from_walk(AnnotationWalk& walk, const cos::Document& before,
                                             const cos::Document& after,
                                             const std::unordered_set<std::uint32_t>& changed) {
    std::set<std::size_t> entries = walk.looked_at;
    for (const std::uint32_t number : changed)
        if (const auto found = walk.by_number.find(number); found != walk.by_number.end())
            entries.insert(found->second.begin(), found->second.end());
    NoticeWriter writer(before, after);
    for (const std::size_t n : entries) {
        const AnnotationWalk::Entry& entry = walk.entries[n];
        if (entry.refers) {
            // Changed or of another generation: looked at, as a whole walk does.
            writer.look_at(cos::Object::reference(*entry.refers), entry.page);
            continue;
        }
        const cos::ObjectRef page = after.get_object(walk.pages[entry.page].number);
        const cos::Dictionary* dict = page ? page->as_dictionary() : nullptr;
        const cos::Object* annots_value = dict ? dict->get("Annots") : nullptr;
        if (!annots_value) continue;
        const cos::ObjectRef annots = after.resolve(*annots_value);
        const cos::Array* list = annots->as_array();
        if (list && entry.position < list->size()) writer.look_at((*list)[entry.position], entry.page);
    }
    walk.overlay = after.overlay();
    for (const std::uint32_t number : changed)
        if (const auto found = walk.by_number.find(number); found != walk.by_number.end())
            for (const std::size_t n : found->second) {
                if (walk.passed_over(after, walk.entries[n])) walk.looked_at.erase(n);
                else walk.looked_at.insert(n);
            }
    return writer.take();
}

// Every page's Annots looked at, but the entries that refer to unchanged objects of
// the generation they name, when what changed is known.
std::vector<UndrawnNotice> notices_walking(const cos::Document& before, const cos::Document& after,
                                           const std::optional<std::unordered_set<std::uint32_t>>& changed,
                                           const std::vector<content::PageRef>& pages) {
    if (pages.empty()) return {};
    NoticeWriter writer(before, after);
    for (std::uint64_t index = 0; index < pages.size(); ++index) {
        const cos::Object* annots_value = pages[index].dict.get("Annots");
        if (!annots_value) continue;
        const cos::ObjectRef annots = after.resolve(*annots_value);
        const cos::Array* list = annots->as_array();
        if (!list) continue;
        for (const cos::Object& entry : *list) {
            // An annotation object neither changed nor renumbered reads as unchanged.
            if (const auto id = entry.as_reference(); id && changed && !changed->contains(id->number) &&
                                                      before.generation(id->number) == id->generation)
                continue;
            writer.look_at(entry, index);
        }
    }
    return writer.take();
}

}  // namespace

std::vector<UndrawnNotice> undrawn_notices(const cos::Document& before, const cos::Document& after) {
    const std::optional<std::unordered_set<std::uint32_t>> changed = changed_objects(before, after);
    std::unique_ptr<AnnotationWalk> walk = kept_walk().take();
    if (changed && walk && walk_serves(*walk, before, after, *changed)) {
        std::vector<UndrawnNotice> notices = notices_from_walk(*walk, before, after, *changed);
        kept_walk().give_back(std::move(walk));
        return notices;
    }
    const std::vector<content::PageRef> pages = content::list_pages(after);
    std::vector<UndrawnNotice> notices = notices_walking(before, after, changed, pages);
    if (!pages.empty())
        if (walk = walk_of(after, pages); walk) kept_walk().give_back(std::move(walk));
    return notices;
}

std::vector<UndrawnNotice> undrawn_notices_walking_every_page(const cos::Document& before, const cos::Document& after) {
    return notices_walking(before, after, changed_objects(before, after), content::list_pages(after));
}

}  // namespace zantorel::engine

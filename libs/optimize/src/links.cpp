// Link and destination clean-up: links and bookmarks whose destination leads
// nowhere, and named destinations nothing refers to.
#include <algorithm>
#include <deque>

#include "edit.hpp"
#include "zantorel/optimize/cleanup.hpp"

namespace zantorel::optimize {

namespace {

constexpr std::size_t kMaxOutlineItems = 100'000;
constexpr int kMaxNameTreeDepth = 64;

std::optional<std::string> destination_name(const cos::Object& value) {
    if (const auto* s = value.as_string()) return s->bytes;
    if (const auto name = value.as_name()) return std::string(*name);
    return std::nullopt;
}

const cos::Dictionary* catalog_dictionary(const cos::Document& doc, cos::ObjectRef& holder) {
    const auto id = doc.catalog_id();
    if (!id) return nullptr;
    holder = doc.get_object(id->number);
    return holder->as_dictionary();
}

NameSet known_names(const cos::Document& doc) {
    NameSet known;
    cos::ObjectRef holder;
    const cos::Dictionary* catalog = catalog_dictionary(doc, holder);
    if (!catalog) return known;
    if (const cos::Object* dests = catalog->get("Dests")) {
        auto resolved = doc.resolve(*dests);
        if (const auto* dict = resolved->as_dictionary())
            for (const auto& [key, value] : *dict) known.insert(key);
    }
    if (const cos::Object* names = catalog->get("Names")) {
        auto resolved = doc.resolve(*names);
        const auto* dict = resolved->as_dictionary();
        if (const cos::Object* tree = dict ? dict->get("Dests") : nullptr)
            for (auto& entry : read_name_tree(doc, *tree)) known.insert(std::move(entry.name));
    }
    return known;
}

void collect_destination_names(const cos::Object& value, NameSet& referenced) {
    std::vector<const cos::Object*> stack{&value};
    while (!stack.empty()) {
        const cos::Object* at = stack.back();
        stack.pop_back();
        if (const auto* array = at->as_array()) {
            for (const auto& element : *array) stack.push_back(&element);
            continue;
        }
        const auto* dict = at->as_dictionary();
        if (!dict) continue;
        if (const cos::Object* dest = dict->get("Dest"))
            if (auto name = destination_name(*dest)) referenced.insert(std::move(*name));
        const auto kind = dict->get_name("S");
        if (kind == "GoTo" || kind == "GoToR" || kind == "GoToE")
            if (const cos::Object* d = dict->get("D"))
                if (auto name = destination_name(*d)) referenced.insert(std::move(*name));
        for (const auto& [key, entry] : *dict) stack.push_back(&entry);
    }
}

std::uint64_t remove_links_of_page(cos::Document& doc, cos::ObjectId page_id,
                                   const std::unordered_set<std::uint64_t>& page_set, std::uint64_t page_count,
                                   const NameSet& known, OptimizeResult<void>& error) {
    auto page_object = doc.get_object(page_id.number);
    const auto* page = page_object->as_dictionary();
    const cos::Object* annots = page ? page->get("Annots") : nullptr;
    if (!annots) return 0;
    auto resolved = doc.resolve(*annots);
    const auto* list = resolved->as_array();
    if (!list) return 0;
    cos::Array kept;
    for (const auto& element : *list) {
        auto annot = doc.resolve(element);
        const cos::Dictionary* dict = annot->as_dictionary();
        bool broken = false;
        if (dict && dict->get_name("Subtype") == "Link") {
            const auto dest = link_destination(doc, *dict);
            broken = dest && !is_valid_destination(*dest, page_set, page_count, known);
        }
        if (!broken) kept.push_back(element);
    }
    const std::uint64_t dropped = list->size() - kept.size();
    if (dropped == 0) return 0;
    error = edit_object(doc, page_id, [&](cos::Dictionary& d) { d.set("Annots", cos::Object::array(std::move(kept))); });
    return error ? dropped : 0;
}

OptimizeResult<std::uint64_t> strip_broken_bookmarks(cos::Document& doc,
                                                     const std::unordered_set<std::uint64_t>& page_set,
                                                     std::uint64_t page_count, const NameSet& known) {
    cos::ObjectRef holder;
    const cos::Dictionary* catalog = catalog_dictionary(doc, holder);
    const cos::Object* outlines_value = catalog ? catalog->get("Outlines") : nullptr;
    if (!outlines_value) return 0;
    auto outlines = doc.resolve(*outlines_value);
    const auto* root = outlines->as_dictionary();
    const auto first = root ? root->get_reference("First") : std::nullopt;
    if (!first) return 0;
    std::vector<cos::ObjectId> stack{*first};
    std::unordered_set<std::uint64_t> visited;
    std::uint64_t stripped = 0;
    while (!stack.empty()) {
        const cos::ObjectId id = stack.back();
        stack.pop_back();
        if (!visited.insert(id_key(id)).second || visited.size() > kMaxOutlineItems) continue;
        auto item_object = doc.get_object(id.number);
        const auto* item = item_object->as_dictionary();
        if (!item) continue;
        if (const auto next = item->get_reference("Next")) stack.push_back(*next);
        if (const auto child = item->get_reference("First")) stack.push_back(*child);
        const auto dest = link_destination(doc, *item);
        if (!dest || is_valid_destination(*dest, page_set, page_count, known)) continue;
        auto edited = edit_object(doc, id, [](cos::Dictionary& d) {
            d.remove("Dest");
            d.remove("A");
        });
        if (!edited) return std::unexpected(edited.error());
        ++stripped;
    }
    return stripped;
}

bool name_less(const NameTreeEntry& a, const NameTreeEntry& b) {
    return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                                        [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
}

OptimizeResult<std::uint64_t> prune_name_tree(cos::Document& doc, cos::ObjectId catalog_id,
                                              const cos::Dictionary& catalog, const NameSet& referenced) {
    const cos::Object* names_value = catalog.get("Names");
    if (!names_value) return 0;
    auto names = doc.resolve(*names_value);
    const auto* names_dict = names->as_dictionary();
    const cos::Object* tree = names_dict ? names_dict->get("Dests") : nullptr;
    if (!tree) return 0;
    auto entries = read_name_tree(doc, *tree);
    std::vector<NameTreeEntry> kept;
    for (auto& entry : entries)
        if (referenced.contains(entry.name)) kept.push_back(std::move(entry));
    const std::uint64_t dropped = entries.size() - kept.size();
    if (dropped == 0) return 0;
    std::stable_sort(kept.begin(), kept.end(), name_less);
    cos::Array pairs;
    for (auto& entry : kept) {
        pairs.push_back(cos::Object::string(cos::PdfString::literal(std::string_view(entry.name))));
        pairs.push_back(std::move(entry.value));
    }
    cos::Dictionary node;
    node.set("Names", cos::Object::array(std::move(pairs)));
    const auto node_id = doc.add_dictionary(std::move(node));
    if (!node_id) return 0;
    const auto reference = cos::Object::reference(*node_id);
    OptimizeResult<void> edited;
    if (const auto names_id = names_value->as_reference()) {
        edited = edit_object(doc, *names_id, [&](cos::Dictionary& d) { d.set("Dests", reference); });
    } else {
        edited = edit_object(doc, catalog_id, [&](cos::Dictionary& d) {
            cos::Object* value = d.get_mut("Names");
            if (value && value->kind() == cos::ObjectKind::Dictionary) value->as_dictionary_mut()->set("Dests", reference);
        });
    }
    if (!edited) return std::unexpected(edited.error());
    return dropped;
}

OptimizeResult<std::uint64_t> prune_dests_dictionary(cos::Document& doc, cos::ObjectId catalog_id,
                                                     const cos::Dictionary& catalog, const NameSet& referenced) {
    const cos::Object* dests_value = catalog.get("Dests");
    if (!dests_value) return 0;
    const cos::Dictionary old = doc.resolved_dictionary(*dests_value).value_or(cos::Dictionary{});
    cos::Dictionary kept;
    for (const auto& [key, value] : old)
        if (referenced.contains(key)) kept.append_unchecked(key, value);
    const std::uint64_t dropped = old.size() - kept.size();
    if (dropped == 0) return 0;
    if (const auto id = dests_value->as_reference()) {
        doc.set_object(id->number, id->generation, cos::Object::from_dictionary(std::move(kept)));
        return dropped;
    }
    auto edited = edit_object(doc, catalog_id, [&](cos::Dictionary& d) {
        d.set("Dests", cos::Object::from_dictionary(std::move(kept)));
    });
    if (!edited) return std::unexpected(edited.error());
    return dropped;
}

}  // namespace

std::optional<cos::Object> link_destination(const cos::Document& doc, const cos::Dictionary& dict) {
    if (const cos::Object* dest = dict.get("Dest")) return *doc.resolve(*dest);
    const cos::Object* action_value = dict.get("A");
    if (!action_value) return std::nullopt;
    auto action = doc.resolve(*action_value);
    const auto* a = action->as_dictionary();
    if (!a || a->get_name("S") != "GoTo") return std::nullopt;
    const cos::Object* d = a->get("D");
    if (!d) return std::nullopt;
    return *doc.resolve(*d);
}

bool is_valid_destination(const cos::Object& dest, const std::unordered_set<std::uint64_t>& page_set,
                          std::uint64_t page_count, const NameSet& known) {
    if (const auto* array = dest.as_array()) {
        if (array->empty()) return false;
        const cos::Object& first = (*array)[0];
        if (const auto id = first.as_reference()) return page_set.contains(id_key(*id));
        if (first.kind() == cos::ObjectKind::Integer) {
            const auto n = *first.as_integer();
            return n >= 0 && static_cast<std::uint64_t>(n) < page_count;
        }
        return false;
    }
    if (dest.as_name() || dest.as_string()) return known.contains(*destination_name(dest));
    return false;
}

std::vector<NameTreeEntry> read_name_tree(const cos::Document& doc, const cos::Object& root) {
    std::vector<NameTreeEntry> entries;
    std::deque<std::pair<cos::Object, int>> queue;
    queue.emplace_back(root, 0);
    std::unordered_set<std::uint64_t> visited;
    while (!queue.empty()) {
        auto [value, depth] = std::move(queue.front());
        queue.pop_front();
        if (depth > kMaxNameTreeDepth) continue;
        if (const auto id = value.as_reference(); id && !visited.insert(id_key(*id)).second) continue;
        auto node = doc.resolve(value);
        const auto* dict = node->as_dictionary();
        if (!dict) continue;
        if (const cos::Object* names = dict->get("Names")) {
            auto list = doc.resolve(*names);
            if (const auto* array = list->as_array()) {
                for (std::size_t i = 0; i + 1 < array->size(); i += 2) {
                    auto key = doc.resolve((*array)[i]);
                    const auto* s = key->as_string();
                    if (!s) continue;
                    entries.push_back({s->bytes, (*array)[i + 1]});
                }
            }
        }
        if (const cos::Object* kids = dict->get("Kids")) {
            auto list = doc.resolve(*kids);
            if (const auto* array = list->as_array())
                for (const auto& kid : *array) queue.emplace_back(kid, depth + 1);
        }
    }
    return entries;
}

OptimizeResult<BrokenLinksRemoved> remove_broken_links(cos::Document& doc, const std::vector<cos::ObjectId>& pages) {
    const NameSet known = known_names(doc);
    std::unordered_set<std::uint64_t> page_set;
    for (const auto& page : pages) page_set.insert(id_key(page));
    BrokenLinksRemoved removed;
    for (const auto& page : pages) {
        OptimizeResult<void> error;
        removed.links += remove_links_of_page(doc, page, page_set, pages.size(), known, error);
        if (!error) return std::unexpected(error.error());
    }
    auto bookmarks = strip_broken_bookmarks(doc, page_set, pages.size(), known);
    if (!bookmarks) return std::unexpected(bookmarks.error());
    removed.bookmarks = *bookmarks;
    return removed;
}

OptimizeResult<std::uint64_t> remove_unreferenced_named_destinations(cos::Document& doc) {
    const auto catalog_id = doc.catalog_id();
    if (!catalog_id) return 0;
    auto catalog_object = doc.get_object(catalog_id->number);
    const cos::Dictionary catalog = catalog_object->as_dictionary() ? *catalog_object->as_dictionary() : cos::Dictionary{};
    NameSet referenced;
    for (const std::uint32_t number : doc.object_numbers()) collect_destination_names(*doc.get_object(number), referenced);
    collect_destination_names(*catalog_object, referenced);
    auto from_tree = prune_name_tree(doc, *catalog_id, catalog, referenced);
    if (!from_tree) return from_tree;
    auto from_dests = prune_dests_dictionary(doc, *catalog_id, catalog, referenced);
    if (!from_dests) return from_dests;
    return *from_tree + *from_dests;
}

}  // namespace zantorel::optimize

#include "zantorel/organize/names.hpp"

#include <unordered_set>
#include "cos_names.hpp"
#include "zantorel/organize/object_edits.hpp"

namespace zantorel::organize {

namespace {

// Visits the nodes of a name tree in tree order, each node once; `visit` receives a
// node's resolved dictionary and returns false to stop the walk.
template <class Visit>
void walk_name_tree(const Document& doc, const Object& root, std::uint32_t depth, Visit&& visit) {
    std::vector<std::pair<Object, std::uint32_t>> stack;
    std::unordered_set<ObjectId> visited;
    stack.emplace_back(root, depth);
    while (!stack.empty()) {
        auto [node, level] = std::move(stack.back());
        stack.pop_back();
        if (level > kMaxNameTreeDepth) continue;
        if (auto id = node.as_reference(); id && !visited.insert(*id).second) continue;
        const cos::ObjectRef resolved = doc.resolve(node);
        const Dictionary* dict = resolved->as_dictionary();
        if (!dict) continue;
        if (!visit(*dict)) return;
        const Object* kids_value = dict->get("Kids");
        if (!kids_value) continue;
        const cos::ObjectRef kids = doc.resolve(*kids_value);
        if (const cos::Array* array = kids->as_array())
            for (auto it = array->rbegin(); it != array->rend(); ++it) stack.emplace_back(*it, level + 1);
    }
}

// The key bytes of a Names element: a String (or, when allowed, a Name), resolved.
std::optional<std::string> key_bytes(const Document& doc, const Object& key, bool name_keys) {
    const cos::ObjectRef resolved = doc.resolve(key);
    if (const cos::PdfString* s = resolved->as_string()) return s->bytes;
    if (name_keys)
        if (auto n = resolved->as_name()) return std::string(*n);
    return std::nullopt;
}

// The pairs of a node's Names array, in order; a lone last element is ignored.
template <class Pair>
void for_each_pair(const Document& doc, const Dictionary& node, Pair&& pair) {
    const Object* names_value = node.get("Names");
    if (!names_value) return;
    const cos::ObjectRef names = doc.resolve(*names_value);
    const cos::Array* array = names->as_array();
    if (!array) return;
    for (std::size_t i = 0; i + 1 < array->size(); i += 2)
        if (!pair((*array)[i], (*array)[i + 1])) return;
}

std::optional<Dictionary> catalog_dictionary_of(const Document& doc) {
    auto catalog = catalog_dictionary(doc);
    if (!catalog) return std::nullopt;
    return std::move(catalog->dict);
}

// The catalog's Names Dests entry, as stored.
std::optional<Object> dests_tree_root(const Document& doc, const Dictionary& catalog) {
    const Object* names_value = catalog.get("Names");
    if (!names_value) return std::nullopt;
    const cos::ObjectRef names = doc.resolve(*names_value);
    const Dictionary* names_dict = names->as_dictionary();
    if (!names_dict) return std::nullopt;
    if (const Object* dests = names_dict->get("Dests")) return *dests;
    return std::nullopt;
}

std::optional<Object> old_style_dest(const Document& doc, const Dictionary& catalog, std::string_view name) {
    const Object* dests_value = catalog.get("Dests");
    if (!dests_value) return std::nullopt;
    const cos::ObjectRef dests = doc.resolve(*dests_value);
    const Dictionary* dict = dests->as_dictionary();
    if (!dict) return std::nullopt;
    const Object* value = dict->get(name);
    if (!value) return std::nullopt;
    return *doc.resolve(*value);
}

}  // namespace

std::optional<Object> name_tree_find(const Document& doc, const Object& node, std::string_view key,
                                     std::uint32_t depth, bool name_keys) {
    std::optional<Object> found;
    walk_name_tree(doc, node, depth, [&](const Dictionary& dict) {
        for_each_pair(doc, dict, [&](const Object& k, const Object& v) {
            if (key_bytes(doc, k, name_keys) != key) return true;
            found = *doc.resolve(v);
            return false;
        });
        return !found;
    });
    return found;
}

void name_tree_entries(const Document& doc, const Object& node, std::uint32_t depth,
                       std::vector<std::pair<std::string, Object>>& out) {
    walk_name_tree(doc, node, depth, [&](const Dictionary& dict) {
        for_each_pair(doc, dict, [&](const Object& k, const Object& v) {
            if (auto bytes = key_bytes(doc, k, false)) out.emplace_back(std::move(*bytes), v);
            return true;
        });
        return true;
    });
}

std::optional<Object> find_named_destination(const Document& doc, std::string_view name) {
    const std::optional<Dictionary> catalog = catalog_dictionary_of(doc);
    if (!catalog) return std::nullopt;
    if (std::optional<Object> root = dests_tree_root(doc, *catalog))
        if (auto found = name_tree_find(doc, *root, name, 0, true)) return found;
    return old_style_dest(doc, *catalog, name);
}

void NamedDestinations::build() {
    built_ = true;
    std::optional<Dictionary> catalog = catalog_dictionary_of(*doc_);
    if (!catalog) return;
    if (std::optional<Object> root = dests_tree_root(*doc_, *catalog)) {
        walk_name_tree(*doc_, *root, 0, [&](const Dictionary& dict) {
            for_each_pair(*doc_, dict, [&](const Object& k, const Object& v) {
                if (auto bytes = key_bytes(*doc_, k, true)) tree_.try_emplace(std::move(*bytes), v);
                return true;
            });
            return true;
        });
    }
    if (const Object* dests_value = catalog->get("Dests")) {
        const cos::ObjectRef dests = doc_->resolve(*dests_value);
        if (const Dictionary* dict = dests->as_dictionary()) dests_ = *dict;
    }
}

std::optional<Object> NamedDestinations::find(std::string_view name) {
    if (!built_) build();
    if (auto it = tree_.find(std::string(name)); it != tree_.end()) return *doc_->resolve(it->second);
    if (dests_)
        if (const Object* value = dests_->get(name)) return *doc_->resolve(*value);
    return std::nullopt;
}

}  // namespace zantorel::organize

// Checks of a cross-reference index read from the file: whether the objects the
// document reaches are where their entries say, and whether the catalog's page
// tree can be walked; and the page tree made for a catalog that has none.
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "document_internal.hpp"
#include "load_internal.hpp"
#include "zantorel/base/bytes.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/cos/parser.hpp"

namespace zantorel::cos::detail {

namespace {

constexpr std::size_t kMaxPageTreeNodes = 1000000;

// Whether an "N G obj" header naming `number` stands at the offset (white space and
// comments before it allowed), or at the offset counted from the header.
bool header_names(const Document& doc, std::uint32_t number, std::uint64_t offset) {
    const auto bytes = doc.file_bytes().view();
    auto names_at = [&](std::uint64_t at) {
        if (at >= bytes.size()) return false;
        auto header = parse_object_header(bytes, std::size_t(at));
        return header && header->id.number == number;
    };
    if (names_at(offset)) return true;
    return doc.header_offset() != 0 && names_at(base::saturating_add(offset, doc.header_offset()));
}

// Whether the object stream `stream` is an in-file stream object at its recorded place.
bool object_stream_in_place(const Document& doc, std::uint32_t stream) {
    auto entry = doc.xref_entry(stream);
    if (!entry || entry->kind != XrefKind::InFile) return false;
    const auto& bytes = doc.file_bytes();
    for (std::uint64_t at : {entry->offset, base::saturating_add(entry->offset, doc.header_offset())}) {
        if (at >= bytes.size()) continue;
        auto parsed = parse_indirect_object(bytes, std::size_t(at));
        if (parsed && parsed->id.number == stream) return parsed->object.kind() == ObjectKind::Stream;
        if (doc.header_offset() == 0) break;
    }
    return false;
}

CosError misplaced(std::uint32_t number, std::uint64_t offset) {
    return CosError::syntax("object " + std::to_string(number) + " is not where the cross-reference data puts it",
                            offset);
}

}  // namespace

namespace {

// Every entry of the index that does not lead to its object, with the error that
// describes it. An object stream's verdict is reached once for all its members.
std::unordered_map<std::uint32_t, CosError> misplaced_entries(const Document& doc) {
    std::unordered_map<std::uint32_t, CosError> out;
    std::unordered_map<std::uint32_t, bool> stream_in_place;
    // The members of one stream mostly follow each other: its verdict is kept at hand.
    std::optional<std::pair<std::uint32_t, bool>> last_stream;
    for (const auto& [number, entry] : doc.xref()) {
        if (entry.kind == XrefKind::InFile) {
            if (!header_names(doc, number, entry.offset)) out.emplace(number, misplaced(number, entry.offset));
        } else if (entry.kind == XrefKind::InStream) {
            if (!last_stream || last_stream->first != entry.stream) {
                auto verdict = stream_in_place.find(entry.stream);
                if (verdict == stream_in_place.end())
                    verdict = stream_in_place.emplace(entry.stream, object_stream_in_place(doc, entry.stream)).first;
                last_stream = *verdict;
            }
            if (last_stream->second) continue;
            auto stream_entry = doc.xref_entry(entry.stream);
            const std::uint64_t at = stream_entry && stream_entry->kind == XrefKind::InFile ? stream_entry->offset : 0;
            out.emplace(number, CosError::syntax("object stream " + std::to_string(entry.stream) + " of object " +
                                                     std::to_string(number) + " cannot be read",
                                                 at));
        }
    }
    return out;
}

}  // namespace

std::optional<CosError> find_damaged_entry(const Document& doc) {
    const auto misplaced = misplaced_entries(doc);
    if (misplaced.empty()) return std::nullopt;
    // Depth first from the catalog, then the Info and encryption dictionaries, so
    // that the first misplaced object met lies on the way to the pages.
    std::vector<std::uint32_t> pending;
    for (auto key : {"Encrypt", "Info", "Root"})
        if (auto id = doc.trailer().get_reference(key)) pending.push_back(id->number);
    std::unordered_set<std::uint32_t> visited;
    while (!pending.empty()) {
        const std::uint32_t number = pending.back();
        pending.pop_back();
        if (!visited.insert(number).second) continue;
        if (auto found = misplaced.find(number); found != misplaced.end()) return found->second;
        const ObjectRef object = doc.get_object(number);
        if (!object) continue;
        std::vector<std::uint32_t> kids;
        for_each_reference(*object, [&](ObjectId id) { kids.push_back(id.number); });
        pending.insert(pending.end(), kids.rbegin(), kids.rend());
    }
    return std::nullopt;
}

namespace {

// Whether the file's bytes hold an "N G obj" header for the object anywhere.
bool file_holds_header(const Document& doc, ObjectId id) {
    const auto bytes = doc.file_bytes().view();
    const std::string_view text = base::as_chars(bytes);
    const std::string header = std::to_string(id.number) + " " + std::to_string(id.generation) + " obj";
    for (std::size_t at = text.find(header); at != std::string_view::npos; at = text.find(header, at + 1)) {
        if (at > 0 && std::string_view("\0\t\n\f\r ", 6).find(text[at - 1]) == std::string_view::npos) continue;
        auto parsed = parse_object_header(bytes, at);
        if (parsed && parsed->id.number == id.number) return true;
    }
    return false;
}

}  // namespace

std::optional<std::string> find_unlisted_reference(const Document& doc) {
    const auto size = doc.trailer().get_integer("Size");
    const std::uint64_t listed = std::uint64_t(doc.xref().highest_number()) + 1;
    if (!size || *size <= 0 || std::uint64_t(*size) <= listed) return std::nullopt;
    std::vector<ObjectId> pending;
    for (auto key : {"Encrypt", "Info", "Root"})
        if (auto id = doc.trailer().get_reference(key)) pending.push_back(*id);
    std::unordered_set<std::uint32_t> visited;
    while (!pending.empty()) {
        const ObjectId id = pending.back();
        pending.pop_back();
        if (!visited.insert(id.number).second) continue;
        if (!doc.xref_entry(id.number)) {
            if (id.number < std::uint64_t(*size) && file_holds_header(doc, id))
                return "the table lists " + std::to_string(listed) + " of the " + std::to_string(*size) +
                       " objects its trailer counts, and object " + std::to_string(id.number) +
                       " that the document reaches is not listed";
            continue;
        }
        const ObjectRef object = doc.get_object(id.number);
        if (!object) continue;
        std::vector<ObjectId> kids;
        for_each_reference(*object, [&](ObjectId kid) { kids.push_back(kid); });
        pending.insert(pending.end(), kids.rbegin(), kids.rend());
    }
    return std::nullopt;
}

bool page_tree_readable(const Document& doc, const Dictionary& catalog) {
    auto root = catalog.get_reference("Pages");
    if (!root) return false;
    std::vector<std::uint32_t> pending{root->number};
    std::unordered_set<std::uint32_t> visited;
    while (!pending.empty()) {
        const std::uint32_t number = pending.back();
        pending.pop_back();
        if (!visited.insert(number).second) continue;
        if (visited.size() > kMaxPageTreeNodes) break;
        auto node = doc.load_object(number);
        if (!node) return false;
        const Dictionary* dict = (*node)->as_dictionary();  // a stream's dictionary counts
        if (!dict) return false;
        const auto type = dict->get_name("Type");
        const bool inner = type == std::optional<std::string_view>("Pages") ||
                           (dict->contains_key("Kids") && type != std::optional<std::string_view>("Page"));
        if (!inner) continue;
        const Object* kids_value = dict->get("Kids");
        if (!kids_value) continue;
        ObjectRef kids = doc.resolve(*kids_value);
        const Array* array = kids->as_array();
        if (!array) continue;
        for (const Object& kid : *array) {
            auto id = kid.as_reference();
            if (!id) return false;
            pending.push_back(id->number);
        }
    }
    return true;
}

namespace {

// The page objects of the index, by object number.
std::vector<ObjectId> page_objects(const Document& doc) {
    std::vector<ObjectId> pages;
    for (const auto& [number, entry] : doc.xref()) {
        if (entry.kind == XrefKind::Free) continue;
        const ObjectRef object = doc.get_object(number);
        if (object->kind() != ObjectKind::Dictionary) continue;
        if (object->as_dictionary()->get_name("Type") == std::optional<std::string_view>("Page"))
            pages.push_back({number, doc.generation(number)});
    }
    return pages;
}

}  // namespace

void rebuild_missing_page_tree(Document& doc) {
    const auto catalog_id = doc.trailer().get_reference("Root");
    if (!catalog_id) return;
    const ObjectRef catalog = doc.get_object(catalog_id->number);
    if (catalog->kind() != ObjectKind::Dictionary) return;
    // A catalog with no /Pages at all is left as it is (a save writes no null for it);
    // one whose /Pages names no page tree would be written with /Pages null.
    const Object* named = catalog->as_dictionary()->get("Pages");
    if (!named || doc.resolve(*named)->kind() == ObjectKind::Dictionary) return;

    const std::vector<ObjectId> pages = page_objects(doc);
    Array kids;
    for (const ObjectId& page : pages) kids.push_back(Object::reference(page.number, page.generation));
    Dictionary node;
    node.set("Type", Object::name("Pages"));
    node.set("Kids", Object::array(std::move(kids)));
    node.set("Count", Object::from_i64(std::int64_t(pages.size())));

    std::optional<ObjectId> node_id;
    const auto id = named ? named->as_reference() : std::nullopt;
    const auto entry = id ? doc.xref_entry(id->number) : std::nullopt;
    if (id && (!entry || entry->kind == XrefKind::Free)) {
        doc.set_object(id->number, id->generation, Object::from_dictionary(std::move(node)));
        node_id = *id;
    } else {
        node_id = doc.add_dictionary(std::move(node));
        if (!node_id) return;
        const ObjectId tree = *node_id;
        if (!doc.edit_in_place(*catalog_id, [&](Dictionary& d) {
                d.set("Pages", Object::reference(tree.number, tree.generation));
            }))
            return;
    }
    const Object parent = Object::reference(node_id->number, node_id->generation);
    for (const ObjectId& page : pages) {
        const ObjectRef object = doc.get_object(page.number);
        const Object* named_parent = object->as_dictionary()->get("Parent");
        if (named_parent && *named_parent == parent) continue;
        (void)doc.edit_in_place(page, [&](Dictionary& d) { d.set("Parent", parent); });
    }
    doc.add_warning("the catalog's /Pages names no page tree; a page tree of the " + std::to_string(pages.size()) +
                    " pages found in the file stands in for it");
}

namespace {

// An inner node of the page tree on the way down: its kids and the pages found so far.
struct CountedNode {
    ObjectId id;
    std::optional<std::int64_t> stated;
    std::vector<ObjectId> kids;
    std::size_t next = 0;
    std::int64_t pages = 0;
};

bool is_inner_node(const Dictionary& node) {
    const auto type = node.get_name("Type");
    return type == std::optional<std::string_view>("Pages") ||
           (node.contains_key("Kids") && type != std::optional<std::string_view>("Page"));
}

CountedNode counted_node(const Document& doc, ObjectId id, const Dictionary& node) {
    CountedNode out{id, node.get_integer("Count"), {}, 0, 0};
    const Object* kids_value = node.get("Kids");
    if (!kids_value) return out;
    const ObjectRef kids = doc.resolve(*kids_value);
    if (const Array* array = kids->as_array())
        for (const Object& kid : *array)
            if (auto kid_id = kid.as_reference()) out.kids.push_back(*kid_id);
    return out;
}

// Whether a node's /Count hides the pages it holds from a reader that goes by the
// number: an integer of 0 or less. Other counts that differ from the pages found (or
// none given) are left as the file has them.
bool hides_its_pages(const CountedNode& node) { return node.pages > 0 && node.stated && *node.stated <= 0; }

// Every inner node whose /Count hides the pages its kids hold, with the pages they
// hold (each page counted where the walk in document order first meets it).
std::vector<std::pair<CountedNode, std::int64_t>> miscounted_nodes(const Document& doc, ObjectId root) {
    std::vector<std::pair<CountedNode, std::int64_t>> out;
    const ObjectRef root_object = doc.get_object(root.number);
    const Dictionary* root_node = root_object->as_dictionary();
    if (!root_node || !is_inner_node(*root_node)) return out;
    std::unordered_set<std::uint32_t> visited{root.number};
    std::vector<CountedNode> stack{counted_node(doc, root, *root_node)};
    while (!stack.empty()) {
        CountedNode& top = stack.back();
        if (top.next == top.kids.size()) {
            CountedNode done = std::move(top);
            stack.pop_back();
            if (!stack.empty()) stack.back().pages += done.pages;
            if (hides_its_pages(done)) out.emplace_back(done, done.pages);
            continue;
        }
        const ObjectId kid = top.kids[top.next++];
        if (!visited.insert(kid.number).second || visited.size() > kMaxPageTreeNodes) continue;
        const ObjectRef object = doc.get_object(kid.number);
        const Dictionary* node = object->as_dictionary();
        if (!node) continue;
        if (!is_inner_node(*node)) {
            ++top.pages;
            continue;
        }
        stack.push_back(counted_node(doc, kid, *node));
    }
    return out;
}

}  // namespace

void recount_page_tree(Document& doc) {
    const auto catalog_id = doc.trailer().get_reference("Root");
    if (!catalog_id) return;
    const ObjectRef catalog = doc.get_object(catalog_id->number);
    const Dictionary* catalog_dict = catalog->as_dictionary();
    const auto root = catalog_dict ? catalog_dict->get_reference("Pages") : std::nullopt;
    if (!root) return;
    const auto miscounted = miscounted_nodes(doc, *root);
    if (miscounted.empty()) return;
    for (const auto& [node, pages] : miscounted)
        (void)doc.edit_in_place(node.id, [&](Dictionary& d) { d.set("Count", Object::from_i64(pages)); });
    // The first node met on the way up is the deepest: the root, if wrong, is named last.
    const auto& [named, pages] = miscounted.back();
    doc.add_warning("the page tree's /Count of object " + std::to_string(named.id.number) + " says " +
                    std::to_string(named.stated.value_or(0)) + " where its kids hold " +
                    std::to_string(pages) + " pages; each node's count is set to the pages it holds");
}

}  // namespace zantorel::cos::detail

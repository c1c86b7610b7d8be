// Checks of a cross-reference index read from the file: whether the objects the
// document reaches are where their entries say, and whether the catalog's page
// tree can be walked.
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "document_internal.hpp"
#include "load_internal.hpp"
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

}  // namespace zantorel::cos::detail

// The structure tree after redaction: which marked-content sequences of a rewritten
// content stream changed or no longer paint, and the structure elements that refer
// to them updated (references to emptied content dropped, alternate descriptions of
// changed content removed, references into a rewritten Form XObject re-pointed at
// its copy). The parent tree, the role map and object references stay as they are.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/crypt/primitives.hpp"

namespace zantorel::redact {

using Mcid = std::int64_t;

// Most marked-content sequences open at once; deeper content can't be read.
inline constexpr std::size_t kMaxMarkedContentNesting = 256;
// Most referenced objects of the structure tree one clean-up examines.
inline constexpr std::size_t kMaxStructureReferences = 2'000'000;

// What the operations inside one marked-content sequence came to: their serialised
// length and a running digest over them, and whether one of them paints.
struct MarkedContentRecord {
    std::uint64_t length = 0;
    crypt::Sha256Digest digest{};
    bool paints = false;

    friend bool operator==(const MarkedContentRecord&, const MarkedContentRecord&) = default;
};

using MarkedContentMap = std::unordered_map<Mcid, MarkedContentRecord>;

struct MarkedContentChanges {
    // The sequence's operations differ after the rewrite, or it is gone.
    std::unordered_set<Mcid> changed;
    // The sequence is gone, or what is left of it paints nothing.
    std::unordered_set<Mcid> emptied;

    bool empty() const noexcept { return changed.empty() && emptied.empty(); }
    friend bool operator==(const MarkedContentChanges&, const MarkedContentChanges&) = default;
};

// Which content stream the changes belong to.
struct ContentOwner {
    enum class Kind : std::uint8_t { PageContent, FormXObject };
    Kind kind = Kind::PageContent;
    // For a Form XObject: the object whose content was rewritten and its copy.
    cos::ObjectId old_id;
    cos::ObjectId new_id;

    static ContentOwner page() { return {}; }
    static ContentOwner form(cos::ObjectId old_id, cos::ObjectId new_id) {
        return {Kind::FormXObject, old_id, new_id};
    }
};

// The marked-content records of one decoded content stream, BDC property names
// looked up in the resources' Properties. None when sequences nest deeper than
// kMaxMarkedContentNesting.
std::optional<MarkedContentMap> marked_content_by_id(const cos::Document& document, base::ByteView content,
                                                     const cos::Dictionary& resources);

// The sequences that changed or emptied between the content before and after its
// rewrite, both read against the same resources. None when either can't be read.
std::optional<MarkedContentChanges> compare_marked_content(const cos::Document& document,
                                                           const cos::Dictionary& resources, base::ByteView before,
                                                           base::ByteView after);

// The structure elements of a document by the pages their marked content may lie on,
// from one walk of the tree, so that an operation over many pages walks it once. The
// clean-up changes kids that name marked content and never the elements below an
// element, so the index stays true while the operation cleans page after page.
class StructureIndex {
public:
    struct Element {
        cos::ObjectId id;
        // Its Pg, else the page of the element above it.
        std::optional<cos::ObjectId> page;
    };

    // The elements, in the order the walk meets them, whose own page or whose
    // marked-content references' page is the page.
    const std::vector<Element>& on_page(cos::ObjectId page) const;
    // Walks the tree the first time it is needed.
    void build_once(const cos::Document& document);

private:
    bool built_ = false;
    std::unordered_map<cos::ObjectId, std::vector<Element>> by_page_;
};

// Updates the structure elements that refer to the changed content of the page (or
// of the Form XObject drawn on it); the number of elements that had changed content
// and whose dictionary is now different. The first object that can't be stored back
// ends the clean-up with its error. Without an index every call walks the whole tree.
cos::CosResult<std::uint64_t> clean_structure_tree(cos::Document& document, cos::ObjectId page,
                                                   const ContentOwner& owner, const MarkedContentChanges& changes,
                                                   StructureIndex* index = nullptr);

// The MCID one K item names for this page and owner, or none. The item is resolved first.
std::optional<Mcid> marked_content_id_of_kid(const cos::Document& document, const cos::Object& kid,
                                             const std::optional<cos::ObjectId>& element_page, cos::ObjectId page,
                                             const ContentOwner& owner);

// Takes out of the structure tree the object references (OBJR kids) that name one of
// the removed annotations, so that a full save does not keep them reachable. At most
// kMaxStructureReferences kids are looked at; the number of elements changed.
cos::CosResult<std::uint64_t> drop_annotation_references(cos::Document& document,
                                                         std::span<const cos::ObjectId> removed);

}  // namespace zantorel::redact

// The tags panel's list of structure elements, the edits of their properties and
// their order, and the one-object dictionary edits and small readers that the
// tagging tools are made of.
//
// The list and property edits check everything before the one store, so a refusal
// leaves the document as it was.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "zantorel/a11y/structure.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/object.hpp"

namespace zantorel::a11y {

// The property of a tag that an edit changes, with the key it writes: Type S (a
// name), Title T, ActualText, Alt and Lang (text strings).
enum class TagProperty : std::uint8_t { Type = 0, Title = 1, ActualText = 2, Alt = 3, Lang = 4 };
std::string_view tag_property_key(TagProperty property) noexcept;

// One row of the tags panel.
struct TagRow {
    std::optional<std::size_t> page_index;
    std::string type;  // S as stored, invalid UTF-8 replaced
    std::optional<std::string> title, actual_text, alt, lang;
    cos::ObjectId id;
    std::uint64_t depth = 0;
    std::optional<cos::ObjectId> parent;
    friend bool operator==(const TagRow&, const TagRow&) = default;
};

// The row of one collected element; none when its S is not a name.
std::optional<TagRow> read_tag_properties(const cos::Document& document, const PageMap& page_map,
                                          const StructElement& element);
// Every reachable element with a name in S, in document order.
std::vector<TagRow> list_tags(const cos::Document& document);

class TagEditError {
public:
    enum class Kind : std::uint8_t { NotReachable, BadType, TextTooLong, NotSiblings, BadParentKids, AlreadyThere, Cos };

    static TagEditError not_reachable(cos::ObjectId id) { return TagEditError(Kind::NotReachable, id); }
    static TagEditError bad_type() { return TagEditError(Kind::BadType); }
    static TagEditError text_too_long() { return TagEditError(Kind::TextTooLong); }
    static TagEditError not_siblings() { return TagEditError(Kind::NotSiblings); }
    static TagEditError bad_parent_kids() { return TagEditError(Kind::BadParentKids); }
    static TagEditError already_there() { return TagEditError(Kind::AlreadyThere); }
    TagEditError(cos::CosError error) : kind_(Kind::Cos), cos_(std::move(error)) {}  // NOLINT: errors pass through

    Kind kind() const noexcept { return kind_; }
    std::string message() const;
    friend bool operator==(const TagEditError&, const TagEditError&) = default;

private:
    explicit TagEditError(Kind kind, cos::ObjectId id = {}) : kind_(kind), id_(id) {}
    Kind kind_;
    cos::ObjectId id_;
    cos::CosError cos_;
};

// Longest text a tag property takes, and longest tag type.
inline constexpr std::size_t kMaxTagText = 65536;
inline constexpr std::size_t kMaxTagType = 127;

// The value rules of a property (an empty text counts as none): the text's length,
// then a type that is a nonempty name of letters, digits, ":", ".", "_" and "-".
std::optional<TagEditError> check_tag_property_text(TagProperty property, const std::optional<std::string>& text);

// Sets or (without a text, or with an empty one) removes the property of a reachable
// indirect element.
std::expected<void, TagEditError> set_tag_property(cos::Document& document, cos::ObjectId element,
                                                   TagProperty property, const std::optional<std::string>& text);
// Moves an element next to a sibling of the same parent: before it, or after it.
std::expected<void, TagEditError> move_tag(cos::Document& document, cos::ObjectId tag, cos::ObjectId sibling,
                                           bool after);

struct KidPosition {
    std::size_t index = 0;
    bool unique = true;
};
// The first kid that is a reference to the id, and whether no later one is.
std::optional<KidPosition> kid_position(std::span<const cos::Object> kids, cos::ObjectId id);

// Readers. The marked-content id of one K value (an integer, or a direct MCR
// dictionary with an integral MCID) appended to the list.
void kid_mcids(const cos::Object& kid, std::vector<std::int64_t>& out);
// Each of four objects resolved and read as a number.
std::array<std::optional<double>, 4> rect_numbers(const cos::Document& document, std::span<const cos::Object, 4> values);
// The elements with every reference to exactly that id (number and generation) made null.
cos::Array null_references_to(std::span<const cos::Object> elements, cos::ObjectId id);

// The one-object edits of the tagging tools. Each loads the object by number, fails
// with the object layer's not-a-dictionary error when it has none (nothing stored),
// sets or removes its keys in place and stores it under the same id.
namespace edits {
cos::CosResult<void> set_page_contents(cos::Document& document, cos::ObjectId page, cos::ObjectId contents);
cos::CosResult<void> set_kids(cos::Document& document, cos::ObjectId element, cos::Object kids);
cos::CosResult<void> set_parent_tree_nums(cos::Document& document, cos::ObjectId node, cos::Array nums);
// Alt as a text string; removed without a text.
cos::CosResult<void> set_alt_text(cos::Document& document, cos::ObjectId element, const std::optional<std::string>& text);
// The property's key: S as a name, the others as text strings; removed without a value.
cos::CosResult<void> set_tag_property(cos::Document& document, cos::ObjectId element, TagProperty property,
                                      const std::optional<std::string>& value);
cos::CosResult<void> set_kids_array(cos::Document& document, cos::ObjectId element, cos::Array kids);
// Contents to the stream, then StructParents to the key.
cos::CosResult<void> set_page_tagging(cos::Document& document, cos::ObjectId page, cos::ObjectId contents,
                                      std::int64_t key);
// StructTreeRoot to the root, then MarkInfo to the dictionary.
cos::CosResult<void> set_structure_root(cos::Document& document, cos::ObjectId catalog, cos::ObjectId root,
                                        cos::Dictionary mark_info);
}  // namespace edits

}  // namespace zantorel::a11y

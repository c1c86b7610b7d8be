// Reading a document's tag tree: the reachable structure elements in document order,
// the standard structure types and the role map, the marked-content ids an element
// owns, the classification the structure rules use, and the tagged figures.
//
// Every walk here uses an explicit stack and a set of followed references, so deep
// or looping trees cost heap memory only and end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zantorel/a11y/content.hpp"
#include "zantorel/content/page.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/geom/matrix.hpp"

namespace zantorel::a11y {

// Most elements one walk of the tree reports (the walk stops after one more).
inline constexpr std::size_t kMaxStructElements = 1'000'000;
// Steps through the role map before a type is taken as it stands.
inline constexpr std::size_t kMaxRoleSteps = 12;

// One reachable indirect structure element.
struct StructElement {
    cos::Dictionary dict;  // a copy
    cos::ObjectId id;
    std::uint64_t depth = 0;  // 0 directly under the root
    std::optional<cos::ObjectId> page;    // own Pg, else the nearest enclosing element's
    std::optional<cos::ObjectId> parent;  // the nearest enclosing indirect element
};

// Page object to its 0-based position in the page list; a page listed twice keeps the later one.
using PageMap = std::unordered_map<cos::ObjectId, std::size_t>;
PageMap build_page_map(const std::vector<content::PageRef>& pages);

// Whether the name is one of the 57 standard structure types.
bool is_standard_type(std::string_view name) noexcept;

enum class ElementKind : std::uint8_t {
    Figure,
    Formula,
    Table,
    RowGroup,    // THead, TBody, TFoot
    Row,         // TR
    HeaderCell,  // TH
    DataCell,    // TD
    List,        // L
    ListItem,    // LI
    Label,       // Lbl
    ListBody,    // LBody
    NoteLike,    // Note, FENote, TOCI, BibEntry
    Heading,     // H1 to H6
    Other,
};

struct TypeClass {
    ElementKind kind = ElementKind::Other;
    std::uint8_t level = 0;  // Heading only: 1 to 6
};
TypeClass classify_type(std::string_view type_name) noexcept;

// The catalog's StructTreeRoot resolved, when it is a dictionary (a copy).
std::optional<cos::Dictionary> struct_tree_root_dict(const cos::Document& document);
// The same test, answering the resolved object itself.
cos::ObjectRef struct_tree_root(const cos::Document& document);
// The root's RoleMap as a dictionary; empty when it has none.
cos::Dictionary role_map_of(const cos::Document& document, const cos::Dictionary& root);

// The standard type a structure type stands for through the role map (at most 12
// steps; a type that is neither standard nor mapped comes back unchanged).
std::string resolve_role(const cos::Document& document, const cos::Dictionary& role_map, std::string_view type_name);

// Every reachable indirect element in pre-order; empty without a structure tree.
std::vector<StructElement> collect_struct_elements(const cos::Document& document);

// The marked-content ids the element's own K lists: integers and MCR dictionaries.
std::vector<std::int64_t> element_mcids(const cos::Dictionary& element);

// One tagged figure.
struct FigureInfo {
    std::optional<std::size_t> page_index;
    std::optional<geom::Rect> bounds;
    std::optional<std::string> alt;
    cos::ObjectId id;
};
// Every reachable element whose type resolves to Figure, in document order.
std::vector<FigureInfo> list_figures(const cos::Document& document);

// Figure objects with a page and usable bounds.
struct FigurePlace {
    std::size_t page_index = 0;
    geom::Rect bounds;
};
std::unordered_map<cos::ObjectId, FigurePlace> figure_bounds_map(const std::vector<FigureInfo>& figures);

}  // namespace zantorel::a11y

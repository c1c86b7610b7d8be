// The checker's rules 19 to 31 over the tag tree: the walk that visits every
// reachable element once in document order (down to 256 levels, with an explicit
// work stack), the facts it records per element, the rules decided on entering and
// leaving an element, and the bounded finding lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zantorel/a11y/checker.hpp"
#include "zantorel/a11y/structure.hpp"

namespace zantorel::a11y {

// Levels below the root's K the walk looks at; each K and each array entered counts one.
inline constexpr std::size_t kMaxStructureDepth = 256;
// Largest column or row span a table cell counts with.
inline constexpr std::int64_t kMaxCellSpan = 10000;

// One element on the walk's stack of open elements.
struct OpenElement {
    std::optional<std::size_t> page;  // own Pg, else inherited
    std::string role_name;            // S through the role map
    std::uint64_t sequence = 0;       // pre-order position
    std::int64_t col_span = 1;
    std::int64_t row_span = 1;
    std::optional<cos::ObjectId> object_id;  // none for a direct element
    ElementKind kind = ElementKind::Other;
    std::uint8_t heading_level = 0;
    bool has_alt = false;
    bool inherits_alt = false;
    bool has_summary = false;
    bool has_content = false;
    bool has_annotation = false;
    bool content_below = false;
    bool annotation_below = false;
};

// The findings of one rule: the 200 of the elements that come first in document
// order, and how many there were in all.
class FindingList {
public:
    void offer(std::uint64_t sequence, const std::function<Finding()>& make);
    std::uint64_t total() const noexcept { return total_; }
    // The kept findings by sequence, ascending.
    std::vector<Finding> into_sorted() &&;

private:
    struct Entry {
        Finding finding;
        std::uint64_t sequence = 0;
    };
    std::vector<Entry> heap_;  // max-heap by sequence
    std::uint64_t total_ = 0;
};

// One open table: row widths so far, the columns still covered by cells spanning down
// from earlier rows, and the current row's position.
struct TableState {
    struct Span {
        std::uint64_t first = 0;
        std::uint64_t end = 0;   // exclusive
        std::uint64_t rows = 0;  // rows still covered
    };
    bool rows_done = false;
    std::uint64_t min_columns = 0;
    std::uint64_t max_columns = 0;
    std::vector<Span> spans;
    std::vector<Span> new_spans;
    std::uint64_t column = 0;
    std::size_t cursor = 0;
    std::size_t table_index = 0;
    bool has_header_cell = false;
};

// The state of the structure rules during one check.
struct StructureChecks {
    std::vector<TableState> tables;
    std::map<AccessibilityCheck, FindingList> lists;  // enabled rules among 19 to 31
    std::uint8_t last_heading_level = 0;

    // The recorders; each keeps the finding when its rule is enabled.
    void record_column_mismatch(AccessibilityCheck rule, std::uint64_t sequence, const OpenElement& e,
                                std::uint64_t min, std::uint64_t max);
    void record_alt_without_content(AccessibilityCheck rule, std::uint64_t sequence, const OpenElement& e);
    void record_alt_hides_annotation(AccessibilityCheck rule, std::uint64_t sequence, const OpenElement& e);
    void record_no_header_cells(AccessibilityCheck rule, std::uint64_t sequence, const OpenElement& e);
    void record_no_alt(AccessibilityCheck rule, std::uint64_t sequence, const OpenElement& e);
    void record_no_summary(AccessibilityCheck rule, std::uint64_t sequence, const OpenElement& e);
    void record_row_misplaced(AccessibilityCheck rule, std::uint64_t sequence, const OpenElement& e);
    void record_cell_misplaced(AccessibilityCheck rule, std::uint64_t sequence, const OpenElement& e);
    void record_item_misplaced(AccessibilityCheck rule, std::uint64_t sequence, const OpenElement& e);
    void record_item_part_misplaced(AccessibilityCheck rule, std::uint64_t sequence, const OpenElement& e);
    void record_heading_skip(AccessibilityCheck rule, std::uint64_t sequence, const OpenElement& e,
                             std::uint8_t level, std::uint8_t previous);
    void record_hidden_alt(AccessibilityCheck rule, std::uint64_t sequence, const OpenElement& e);

private:
    void record(AccessibilityCheck rule, std::uint64_t sequence, const OpenElement& e, std::string_view what,
                FindingArgs args = {});
};

// The finding about one element: "{ty} element on page {p}: {what}", or without the
// page "{ty} element: {what}", carrying the element's object.
Finding element_finding(const OpenElement& element, std::string_view what, FindingArgs args);

// The rules decided when the walk has pushed an element (at `index` of the stack).
void enter_element_rules(StructureChecks& checks, const std::vector<OpenElement>& open, std::size_t index);
// The rules decided when the walk has finished an element's kids and popped it.
void leave_element_rules(StructureChecks& checks, const std::vector<OpenElement>& open, std::size_t index,
                         const OpenElement& element);

// Walks the tag tree and fills the checks; a document without a tree leaves them as they are.
void walk_structure_tree(const cos::Document& document, const std::vector<content::PageRef>& pages,
                         StructureChecks& checks);

// The findings of one structure rule with the number of findings in all.
struct RuleFindings {
    AccessibilityCheck rule = AccessibilityCheck::FiguresAltText;
    std::vector<Finding> findings;
    std::uint64_t total = 0;
};
// The enabled rules among 19 to 31 in rule order; no walk when none is enabled.
std::vector<RuleFindings> run_structure_rules(const cos::Document& document,
                                              const std::vector<content::PageRef>& pages,
                                              const CheckOptions& options);

}  // namespace zantorel::a11y

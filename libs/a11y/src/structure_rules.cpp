// The walk of the tag tree behind rules 19 to 31, the rules it calls on entering and
// leaving elements (tables counted with their row and column spans), and the bounded
// finding lists.
#include "zantorel/a11y/structure_rules.hpp"

#include <algorithm>
#include <unordered_set>

#include "common.hpp"
#include "finding_texts.hpp"
#include "zantorel/base/util.hpp"

namespace zantorel::a11y {

// ---------------------------------------------------------------------------
// Finding lists

void FindingList::offer(std::uint64_t sequence, const std::function<Finding()>& make) {
    total_ = base::saturating_add(total_, 1);
    const auto by_sequence = [](const Entry& a, const Entry& b) { return a.sequence < b.sequence; };
    if (heap_.size() >= kMaxFindingsPerRule) {
        if (sequence >= heap_.front().sequence) return;
        std::ranges::pop_heap(heap_, by_sequence);
        heap_.pop_back();
    }
    heap_.push_back({make(), sequence});
    std::ranges::push_heap(heap_, by_sequence);
}

std::vector<Finding> FindingList::into_sorted() && {
    std::ranges::sort_heap(heap_, [](const Entry& a, const Entry& b) { return a.sequence < b.sequence; });
    std::vector<Finding> out;
    out.reserve(heap_.size());
    for (Entry& e : heap_) out.push_back(std::move(e.finding));
    heap_.clear();
    return out;
}

// ---------------------------------------------------------------------------
// Recorders

Finding element_finding(const OpenElement& element, std::string_view what, FindingArgs args) {
    args.emplace_back("{ty}", element.role_name);
    if (element.page) args.emplace_back("{p}", std::to_string(*element.page + 1));
    Finding f = Finding::with_what(element.page, element.page ? texts::kElementOnPage : texts::kElement,
                                   what, std::move(args));
    f.object = element.object_id;
    return f;
}

void StructureChecks::record(AccessibilityCheck rule, std::uint64_t sequence, const OpenElement& e,
                             std::string_view what, FindingArgs args) {
    const auto list = lists.find(rule);
    if (list == lists.end()) return;
    list->second.offer(sequence, [&] { return element_finding(e, what, std::move(args)); });
}

void StructureChecks::record_column_mismatch(AccessibilityCheck rule, std::uint64_t sequence, const OpenElement& e,
                                             std::uint64_t min, std::uint64_t max) {
    record(rule, sequence, e, texts::kColumnMismatch,
           {{"{min}", std::to_string(min)}, {"{max}", std::to_string(max)}});
}
void StructureChecks::record_alt_without_content(AccessibilityCheck rule, std::uint64_t sequence,
                                                 const OpenElement& e) {
    record(rule, sequence, e, texts::kAltWithoutContent);
}
void StructureChecks::record_alt_hides_annotation(AccessibilityCheck rule, std::uint64_t sequence,
                                                  const OpenElement& e) {
    record(rule, sequence, e, texts::kAltHidesAnnotation);
}
void StructureChecks::record_no_header_cells(AccessibilityCheck rule, std::uint64_t sequence, const OpenElement& e) {
    record(rule, sequence, e, texts::kNoHeaderCells);
}
void StructureChecks::record_no_alt(AccessibilityCheck rule, std::uint64_t sequence, const OpenElement& e) {
    record(rule, sequence, e, texts::kNoAlt);
}
void StructureChecks::record_no_summary(AccessibilityCheck rule, std::uint64_t sequence, const OpenElement& e) {
    record(rule, sequence, e, texts::kNoSummary);
}
void StructureChecks::record_row_misplaced(AccessibilityCheck rule, std::uint64_t sequence, const OpenElement& e) {
    record(rule, sequence, e, texts::kRowMisplaced);
}
void StructureChecks::record_cell_misplaced(AccessibilityCheck rule, std::uint64_t sequence, const OpenElement& e) {
    record(rule, sequence, e, texts::kCellMisplaced);
}
void StructureChecks::record_item_misplaced(AccessibilityCheck rule, std::uint64_t sequence, const OpenElement& e) {
    record(rule, sequence, e, texts::kItemMisplaced);
}
void StructureChecks::record_item_part_misplaced(AccessibilityCheck rule, std::uint64_t sequence,
                                                 const OpenElement& e) {
    record(rule, sequence, e, texts::kItemPartMisplaced);
}
void StructureChecks::record_heading_skip(AccessibilityCheck rule, std::uint64_t sequence, const OpenElement& e,
                                          std::uint8_t level, std::uint8_t previous) {
    if (previous == 0)
        record(rule, sequence, e, texts::kFirstHeadingSkips,
               {{"{n}", std::to_string(level)}});
    else
        record(rule, sequence, e, texts::kHeadingSkips,
               {{"{n}", std::to_string(level)}, {"{d}", std::to_string(previous)}});
}
void StructureChecks::record_hidden_alt(AccessibilityCheck rule, std::uint64_t sequence, const OpenElement& e) {
    record(rule, sequence, e, texts::kHiddenAlt);
}

// ---------------------------------------------------------------------------
// Rules on entering and leaving elements

namespace {

using K = ElementKind;
using R = AccessibilityCheck;

std::optional<K> kind_at(const std::vector<OpenElement>& open, std::size_t index, std::size_t up) {
    if (index < up) return std::nullopt;
    return open[index - up].kind;
}

// The stack index of the table a row at `row` belongs to: its parent table, or the
// table above its row group.
std::optional<std::size_t> table_of_row(const std::vector<OpenElement>& open, std::size_t row) {
    if (kind_at(open, row, 1) == K::Table) return row - 1;
    if (kind_at(open, row, 1) == K::RowGroup && kind_at(open, row, 2) == K::Table) return row - 2;
    return std::nullopt;
}

TableState* innermost_table(StructureChecks& checks, std::optional<std::size_t> table_index) {
    if (!table_index || checks.tables.empty() || checks.tables.back().table_index != *table_index) return nullptr;
    return &checks.tables.back();
}

// Moves the current column past the ranges covered from earlier rows.
void skip_covered_columns(TableState& table) {
    for (;;) {
        while (table.cursor < table.spans.size() && table.spans[table.cursor].end <= table.column) ++table.cursor;
        if (table.cursor < table.spans.size() && table.spans[table.cursor].first <= table.column) {
            table.column = table.spans[table.cursor].end;
            continue;
        }
        return;
    }
}

void count_cell(TableState& table, const OpenElement& cell) {
    skip_covered_columns(table);
    const std::uint64_t start = table.column;
    const std::uint64_t end = base::saturating_add(start, static_cast<std::uint64_t>(cell.col_span));
    if (cell.row_span > 1) table.new_spans.push_back({start, end, static_cast<std::uint64_t>(cell.row_span - 1)});
    table.column = end;
    if (cell.kind == K::HeaderCell) table.has_header_cell = true;
}

// The rows a sorted, non-overlapping span list covers over [a, b), advancing `at`.
std::uint64_t covered_rows(const std::vector<TableState::Span>& spans, std::size_t& at, std::uint64_t a,
                           std::uint64_t b) {
    while (at < spans.size() && spans[at].end <= a) ++at;
    if (at < spans.size() && spans[at].first <= a && spans[at].end >= b) return spans[at].rows;
    return 0;
}

// The ranges that stay covered for the next row: earlier ones one row less, and the
// ones this row opened.
void carry_spans(TableState& table) {
    std::vector<std::uint64_t> bounds;
    bounds.reserve(2 * (table.spans.size() + table.new_spans.size()));
    for (const auto* list : {&table.spans, &table.new_spans})
        for (const TableState::Span& s : *list) {
            bounds.push_back(s.first);
            bounds.push_back(s.end);
        }
    std::ranges::sort(bounds);
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
    std::vector<TableState::Span> next;
    std::size_t old_at = 0, new_at = 0;
    for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
        const std::uint64_t a = bounds[i], b = bounds[i + 1];
        const std::uint64_t old_rows = covered_rows(table.spans, old_at, a, b);
        const std::uint64_t rows = std::max(old_rows > 0 ? old_rows - 1 : 0, covered_rows(table.new_spans, new_at, a, b));
        if (rows == 0) continue;
        if (!next.empty() && next.back().end == a && next.back().rows == rows)
            next.back().end = b;
        else
            next.push_back({a, b, rows});
    }
    table.spans = std::move(next);
    table.new_spans.clear();
}

void finish_row(TableState& table) {
    skip_covered_columns(table);
    const std::uint64_t columns = table.column;
    if (table.rows_done) {
        table.min_columns = std::min(table.min_columns, columns);
        table.max_columns = std::max(table.max_columns, columns);
    } else {
        table.min_columns = table.max_columns = columns;
    }
    table.rows_done = true;
    carry_spans(table);
}

}  // namespace

void enter_element_rules(StructureChecks& checks, const std::vector<OpenElement>& open, std::size_t index) {
    const OpenElement& e = open[index];
    const std::optional<K> parent = kind_at(open, index, 1);
    if (e.has_alt && e.inherits_alt) checks.record_hidden_alt(R::NestedAltText, e.sequence, e);
    switch (e.kind) {
        case K::Figure:
            if (!e.has_alt && !e.inherits_alt) checks.record_no_alt(R::FiguresAltText, e.sequence, e);
            break;
        case K::Formula:
            if (!e.has_alt && !e.inherits_alt) checks.record_no_alt(R::OtherElementsAltText, e.sequence, e);
            break;
        case K::Table: {
            TableState table;
            table.table_index = index;
            checks.tables.push_back(std::move(table));
            if (!e.has_summary) checks.record_no_summary(R::Summary, e.sequence, e);
            break;
        }
        case K::Row:
            if (parent != K::Table && parent != K::RowGroup) checks.record_row_misplaced(R::Rows, e.sequence, e);
            if (TableState* table = innermost_table(checks, table_of_row(open, index))) {
                table->new_spans.clear();
                table->column = 0;
                table->cursor = 0;
            }
            break;
        case K::HeaderCell:
        case K::DataCell:
            if (parent != K::Row) {
                checks.record_cell_misplaced(R::HeadersAndCells, e.sequence, e);
                break;
            }
            if (TableState* table = innermost_table(checks, table_of_row(open, index - 1))) count_cell(*table, e);
            break;
        case K::ListItem:
            if (parent != K::List) checks.record_item_misplaced(R::ListItems, e.sequence, e);
            break;
        case K::Label:
        case K::ListBody:
            if (parent != K::ListItem && parent != K::NoteLike)
                checks.record_item_part_misplaced(R::LabelsAndBodies, e.sequence, e);
            break;
        case K::Heading:
            if (checks.last_heading_level + 1 < e.heading_level)
                checks.record_heading_skip(R::AppropriateNesting, e.sequence, e, e.heading_level,
                                           checks.last_heading_level);
            checks.last_heading_level = e.heading_level;
            break;
        default: break;
    }
}

void leave_element_rules(StructureChecks& checks, const std::vector<OpenElement>& open, std::size_t index,
                         const OpenElement& e) {
    if (e.kind == K::Table && !checks.tables.empty() && checks.tables.back().table_index == index) {
        const TableState table = std::move(checks.tables.back());
        checks.tables.pop_back();
        if (!table.has_header_cell) checks.record_no_header_cells(R::Headers, e.sequence, e);
        if (table.rows_done && table.min_columns != table.max_columns)
            checks.record_column_mismatch(R::Regularity, e.sequence, e, table.min_columns, table.max_columns);
    } else if (e.kind == K::Row) {
        if (TableState* table = innermost_table(checks, table_of_row(open, index))) finish_row(*table);
    }
    if (e.has_alt) {
        if (!e.has_content && !e.content_below) checks.record_alt_without_content(R::AssociatedWithContent, e.sequence, e);
        if (e.has_annotation || e.annotation_below)
            checks.record_alt_hides_annotation(R::HidesAnnotation, e.sequence, e);
    }
}

// ---------------------------------------------------------------------------
// The walk

namespace {

// One step of a path from a root object: its K, or element n of an array.
struct PathStep {
    bool key_k = true;
    std::size_t index = 0;
};
using Path = std::vector<PathStep>;

struct WalkItem {
    enum class Kind : std::uint8_t { Visit, Kids, Close };
    Kind kind = Kind::Close;
    cos::ObjectRef root;
    Path path;
    std::size_t index = 0;   // Kids: the next element
    std::size_t length = 0;  // Kids: the array's length
    std::size_t depth = 0;
    std::optional<std::size_t> page;
};

const cos::Object* follow(const cos::ObjectRef& root, const Path& path) {
    const cos::Object* at = root.get();
    for (const PathStep& step : path) {
        if (step.key_k) {
            const cos::Dictionary* dict = at->as_dictionary();
            at = dict ? dict->get("K") : nullptr;
        } else {
            const cos::Array* array = at->as_array();
            at = array && step.index < array->size() ? &(*array)[step.index] : nullptr;
        }
        if (!at) return nullptr;
    }
    return at;
}

Path extended(const Path& path, PathStep step) {
    Path out(path);
    out.push_back(step);
    return out;
}

bool is_annotation_reference(const cos::Object* value, const cos::Document& document) {
    const std::optional<cos::ObjectId> id = value ? value->as_reference() : std::nullopt;
    if (!id) return false;
    const cos::ObjectRef object = document.get_object(id->number);
    const cos::Dictionary* dict = object->as_dictionary();
    return dict && dict->contains_key("Subtype") && dict->contains_key("Rect");
}

std::int64_t span_value(const cos::Object* value) {
    const std::optional<std::int64_t> n = value ? value->as_integer() : std::nullopt;
    if (!n || *n <= 0) return 1;
    return std::min(*n, kMaxCellSpan);
}

class Walk {
public:
    Walk(const cos::Document& document, const std::vector<content::PageRef>& pages, StructureChecks& checks)
        : document_(document), page_map_(build_page_map(pages)), checks_(checks) {}

    void run() {
        const cos::ObjectRef root = struct_tree_root(document_);
        if (!root) return;
        role_map_ = role_map_of(document_, *root->as_dictionary());
        if (!root->as_dictionary()->contains_key("K")) return;
        stack_.push_back({WalkItem::Kind::Visit, root, {PathStep{}}, 0, 0, 0, std::nullopt});
        while (!stack_.empty()) {
            WalkItem item = std::move(stack_.back());
            stack_.pop_back();
            switch (item.kind) {
                case WalkItem::Kind::Visit: visit(item); break;
                case WalkItem::Kind::Kids: kids(item); break;
                case WalkItem::Kind::Close: close(); break;
            }
        }
    }

private:
    void visit(WalkItem& item) {
        if (item.depth > kMaxStructureDepth) return;
        const cos::Object* value = follow(item.root, item.path);
        if (!value) return;
        switch (value->kind()) {
            case cos::ObjectKind::Integer:
                if (!open_.empty()) open_.back().has_content = true;
                break;
            case cos::ObjectKind::Array:
                if (!value->as_array()->empty())
                    stack_.push_back({WalkItem::Kind::Kids, std::move(item.root), std::move(item.path), 0,
                                      value->as_array()->size(), item.depth + 1, item.page});
                break;
            case cos::ObjectKind::Dictionary:
                visit_element(item.root, item.path, *value->as_dictionary(), item.depth, item.page, std::nullopt);
                break;
            case cos::ObjectKind::Reference: {
                const cos::ObjectId id = *value->as_reference();
                if (!followed_.insert(id).second) break;
                cos::ObjectRef object = document_.get_object(id.number);
                if (const cos::Dictionary* dict = object->as_dictionary())
                    visit_element(object, {}, *dict, item.depth, item.page, id);
                break;
            }
            default: break;
        }
    }

    void kids(WalkItem& item) {
        if (item.index + 1 < item.length)
            stack_.push_back({WalkItem::Kind::Kids, item.root, item.path, item.index + 1, item.length, item.depth,
                              item.page});
        Path path = extended(item.path, PathStep{false, item.index});
        stack_.push_back({WalkItem::Kind::Visit, std::move(item.root), std::move(path), 0, 0, item.depth, item.page});
    }

    void close() {
        if (open_.empty()) return;
        OpenElement element = std::move(open_.back());
        open_.pop_back();
        if (!open_.empty()) {
            OpenElement& parent = open_.back();
            parent.content_below = parent.content_below || element.has_content || element.content_below;
            parent.annotation_below = parent.annotation_below || element.has_annotation || element.annotation_below;
        }
        leave_element_rules(checks_, open_, open_.size(), element);
    }

    void visit_element(const cos::ObjectRef& root, const Path& path, const cos::Dictionary& dict, std::size_t depth,
                       std::optional<std::size_t> inherited_page, std::optional<cos::ObjectId> id) {
        const std::optional<std::string_view> type = dict.get_name("Type");
        if (type == "MCR" || type == "OBJR") {
            if (open_.empty()) return;
            open_.back().has_content = true;
            if (type == "OBJR" && is_annotation_reference(dict.get("Obj"), document_)) open_.back().has_annotation = true;
            return;
        }
        const std::optional<std::string_view> s = dict.get_name("S");
        if (!s) return;
        OpenElement e;
        e.page = inherited_page;
        if (const auto pg = dict.get_reference("Pg"))
            if (const auto found = page_map_.find(*pg); found != page_map_.end()) e.page = found->second;
        e.has_alt = nonblank(dict, "Alt") || nonblank(dict, "ActualText");
        e.role_name = resolve_role(document_, role_map_, *s);
        const TypeClass type_class = classify_type(e.role_name);
        e.kind = type_class.kind;
        e.heading_level = type_class.level;
        if (e.kind == K::Table || e.kind == K::HeaderCell || e.kind == K::DataCell) read_attributes(dict, e);
        if (!open_.empty()) e.inherits_alt = open_.back().has_alt || open_.back().inherits_alt;
        e.sequence = sequence_;
        if (sequence_ != UINT64_MAX) ++sequence_;
        e.object_id = id;
        open_.push_back(std::move(e));
        enter_element_rules(checks_, open_, open_.size() - 1);
        stack_.push_back({WalkItem::Kind::Close, nullptr, {}, 0, 0, 0, std::nullopt});
        if (dict.contains_key("K"))
            stack_.push_back({WalkItem::Kind::Visit, root, extended(path, PathStep{}), 0, 0, depth + 1,
                              open_.back().page});
    }

    bool nonblank(const cos::Dictionary& dict, std::string_view key) const {
        const std::optional<std::string> text = cos::dictionary_text(document_, dict, key);
        return text && detail::has_visible_text(*text);
    }

    // Summary and the spans of a table or cell from its attribute dictionaries, first holder wins.
    void read_attributes(const cos::Dictionary& dict, OpenElement& e) const {
        const cos::Object* a = dict.get("A");
        if (!a) return;
        std::vector<cos::ObjectRef> attributes;
        const cos::ObjectRef resolved = document_.resolve(*a);
        if (const cos::Array* array = resolved->as_array()) {
            for (const cos::Object& element : *array) attributes.push_back(document_.resolve(element));
        } else {
            attributes.push_back(resolved);
        }
        const cos::Object* col_span = nullptr;
        const cos::Object* row_span = nullptr;
        for (const cos::ObjectRef& attribute : attributes) {
            const cos::Dictionary* d = attribute->as_dictionary();
            if (!d) continue;
            e.has_summary = e.has_summary || d->contains_key("Summary");
            if (!col_span) col_span = d->get("ColSpan");
            if (!row_span) row_span = d->get("RowSpan");
        }
        e.col_span = span_value(col_span);
        e.row_span = span_value(row_span);
    }

    const cos::Document& document_;
    const PageMap page_map_;
    StructureChecks& checks_;
    cos::Dictionary role_map_;
    std::vector<OpenElement> open_;
    std::vector<WalkItem> stack_;
    std::unordered_set<cos::ObjectId> followed_;
    std::uint64_t sequence_ = 0;
};

}  // namespace

void walk_structure_tree(const cos::Document& document, const std::vector<content::PageRef>& pages,
                         StructureChecks& checks) {
    Walk(document, pages, checks).run();
}

std::vector<RuleFindings> run_structure_rules(const cos::Document& document,
                                              const std::vector<content::PageRef>& pages,
                                              const CheckOptions& options) {
    StructureChecks checks;
    for (std::size_t n = rule_number(R::FiguresAltText); n <= rule_number(R::AppropriateNesting); ++n)
        if (options.rules.contains(static_cast<R>(n))) checks.lists.emplace(static_cast<R>(n), FindingList());
    if (checks.lists.empty()) return {};
    walk_structure_tree(document, pages, checks);
    std::vector<RuleFindings> out;
    for (auto& [rule, list] : checks.lists) {
        const std::uint64_t total = list.total();
        out.push_back({rule, std::move(list).into_sorted(), total});
    }
    return out;
}

}  // namespace zantorel::a11y

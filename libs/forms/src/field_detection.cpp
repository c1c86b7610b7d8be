// Proposed fields from a page's ruling and text: candidates over blanks, squares,
// boxes and lines, none covering another, named from nearby labels, in reading order.
#include <algorithm>
#include <compare>
#include <cmath>
#include <optional>
#include <unordered_set>

#include "zantorel/base/utf8.hpp"
#include "zantorel/forms/detection.hpp"
#include "zantorel/forms/field_lists.hpp"

namespace zantorel::forms {

namespace {

using geom::Rect;

constexpr std::size_t kMaxNameChars = 40;
// How far apart neighbouring label words may stand.
constexpr double kLabelGap = 24;
// How far a proposal's centre may lie below its row's first one.
constexpr double kRowReach = 8;

// Overlap with the one-point allowance every test of detection uses.
bool overlaps(const Rect& a, const Rect& b) {
    return a.x0 < b.x1 - 1 && b.x0 < a.x1 - 1 && a.y0 < b.y1 - 1 && b.y0 < a.y1 - 1;
}

double centre_y(const Rect& r) { return (r.y0 + r.y1) / 2; }

bool only_underscores(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == '_'; });
}

bool is_blank(const TextItem& item) { return item.text.size() >= 3 && only_underscores(item.text); }

std::string joined(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& text : texts) {
        if (!out.empty()) out += ' ';
        out += text;
    }
    return out;
}

std::vector<const TextItem*> sorted_by_x0(std::vector<const TextItem*> items) {
    std::stable_sort(items.begin(), items.end(), [](const TextItem* a, const TextItem* b) { return a->box.x0 < b->box.x0; });
    return items;
}

std::vector<std::string> words_right_of(const std::vector<const TextItem*>& level, const Rect& rect) {
    std::vector<const TextItem*> right;
    for (const TextItem* item : level)
        if (item->box.x0 >= rect.x1 - 1 && item->box.x0 - rect.x1 < 200) right.push_back(item);
    std::vector<std::string> texts;
    double edge = rect.x1;
    for (const TextItem* item : sorted_by_x0(std::move(right))) {
        if (item->box.x0 - edge > kLabelGap) break;
        texts.push_back(item->text);
        edge = item->box.x1;
    }
    return texts;
}

std::vector<std::string> words_left_of(const std::vector<const TextItem*>& level, const Rect& rect) {
    std::vector<const TextItem*> left;
    for (const TextItem* item : level)
        if (item->box.x1 <= rect.x0 + 1 && rect.x0 - item->box.x1 < 250) left.push_back(item);
    left = sorted_by_x0(std::move(left));
    std::vector<std::string> texts;
    double edge = rect.x0;
    for (auto it = left.rbegin(); it != left.rend(); ++it) {
        const TextItem& item = **it;
        if (edge - item.box.x1 > kLabelGap && !texts.empty()) break;
        if (item.text.empty() || only_underscores(item.text)) break;
        texts.insert(texts.begin(), item.text);
        edge = item.box.x0;
    }
    return texts;
}

// The nearest row of words just above the rectangle, left to right.
std::vector<std::string> words_above(const std::vector<TextItem>& labels, const Rect& rect) {
    std::vector<const TextItem*> above;
    for (const TextItem& item : labels)
        if (rect.y1 - 1 <= item.box.y0 && item.box.y0 < rect.y1 + kLabelGap && item.box.x0 < rect.x1 &&
            item.box.x1 > rect.x0 - 4)
            above.push_back(&item);
    if (above.empty()) return {};
    double nearest = centre_y(above.front()->box);
    for (const TextItem* item : above) nearest = std::min(nearest, centre_y(item->box));
    std::vector<const TextItem*> row;
    for (const TextItem* item : above)
        if (std::fabs(centre_y(item->box) - nearest) <= 3) row.push_back(item);
    std::vector<std::string> texts;
    for (const TextItem* item : sorted_by_x0(std::move(row))) texts.push_back(item->text);
    return texts;
}

struct Candidate {
    Rect rect;
    ProposedKind kind;
    std::string label;
};

// Adds the candidate unless it covers an existing widget or an accepted candidate.
void offer(std::vector<Candidate>& accepted, const std::vector<Rect>& widgets, Candidate candidate) {
    const auto covers = [&](const Rect& r) { return overlaps(candidate.rect, r); };
    if (std::any_of(widgets.begin(), widgets.end(), covers)) return;
    if (std::any_of(accepted.begin(), accepted.end(), [&](const Candidate& c) { return covers(c.rect); })) return;
    accepted.push_back(std::move(candidate));
}

bool overlaps_any_label(const std::vector<TextItem>& labels, const Rect& rect) {
    return std::any_of(labels.begin(), labels.end(), [&](const TextItem& item) { return overlaps(rect, item.box); });
}

bool is_square(const Rect& box) {
    const double w = box.width(), h = box.height();
    return w >= 5 && w <= 20 && h >= 5 && h <= 20 && std::fabs(w / h - 1) < 0.25;
}

std::vector<Candidate> candidates(const std::vector<TextItem>& blanks, const std::vector<TextItem>& labels,
                                  const PageRuling& ruling, const std::vector<Rect>& widgets) {
    std::vector<Candidate> accepted;
    const auto text_field = [&](const Rect& rect, const Rect& named) {
        offer(accepted, widgets, {rect, ProposedKind::Text, field_name_from_labels(labels, named, false)});
    };
    for (const TextItem& blank : blanks) {
        const double t = std::clamp(std::max(blank.box.height(), 10.0) * 1.4, 12.0, 22.0);
        const Rect rect{blank.box.x0, blank.box.y0, blank.box.x1, blank.box.y0 + t};
        text_field(rect, rect);
    }
    for (const Rect& box : ruling.boxes)
        if (is_square(box)) offer(accepted, widgets, {box, ProposedKind::CheckBox, field_name_from_labels(labels, box, true)});
    for (const Rect& box : ruling.boxes)
        if (box.width() >= 40 && box.height() >= 12 && box.height() <= 60 && !overlaps_any_label(labels, box))
            text_field({box.x0 + 1, box.y0 + 1, box.x1 - 1, box.y1 - 1}, box);
    for (const Rect& line : ruling.lines) {
        if (line.x1 - line.x0 < 40) continue;
        const Rect rect{line.x0, line.y0 + 1, line.x1, line.y0 + 17};
        if (!overlaps_any_label(labels, rect)) text_field(rect, rect);
    }
    return accepted;
}

// Rows from the top (a proposal more than 8 below its row's first one opens the
// next row), each row left to right.
void into_reading_order(std::vector<Candidate>& list) {
    std::stable_sort(list.begin(), list.end(), [](const Candidate& a, const Candidate& b) {
        return std::strong_order(centre_y(b.rect), centre_y(a.rect)) < 0;
    });
    std::vector<std::size_t> rows(list.size());
    std::size_t row = 0;
    double row_centre = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const double centre = centre_y(list[i].rect);
        if (i == 0) {
            row_centre = centre;
        } else if (centre < row_centre - kRowReach) {
            ++row;
            row_centre = centre;
        }
        rows[i] = row;
    }
    std::vector<std::size_t> order(list.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (rows[a] != rows[b]) return rows[a] < rows[b];
        return list[a].rect.x0 < list[b].rect.x0;
    });
    std::vector<Candidate> sorted;
    sorted.reserve(list.size());
    for (std::size_t i : order) sorted.push_back(std::move(list[i]));
    list = std::move(sorted);
}

std::string free_name(const Candidate& candidate, std::unordered_set<std::string>& used) {
    const std::string base = !candidate.label.empty()                  ? candidate.label
                             : candidate.kind == ProposedKind::CheckBox ? std::string("Check Box")
                                                                        : std::string("Text");
    std::string name = candidate.label.empty() ? base + "1" : base;
    for (std::uint64_t number = 2; used.contains(name); ++number) name = base + std::to_string(number);
    used.insert(name);
    return name;
}

}  // namespace

std::string label_to_field_name(std::string_view label) {
    const std::string kept = sanitize_field_label(label);
    std::string words;
    std::size_t chars = 0;
    bool space = false;
    base::for_each_utf8(kept, [&](char32_t c) {
        if (chars >= kMaxNameChars) return;
        if (base::is_white_space(c)) {
            space = !words.empty();
            return;
        }
        if (space) {
            words += ' ';
            space = false;
            if (++chars >= kMaxNameChars) return;
        }
        base::append_utf8(words, c);
        ++chars;
    });
    return std::string(base::trim_white_space(words));
}

std::string field_name_from_labels(const std::vector<TextItem>& labels, const Rect& rect, bool check_box) {
    const double tolerance = std::max(std::max(rect.height(), 8.0), 10.0) * 0.7;
    std::vector<const TextItem*> level;
    for (const TextItem& item : labels)
        if (std::fabs(centre_y(item.box) - centre_y(rect)) < tolerance) level.push_back(&item);
    if (check_box) return label_to_field_name(joined(words_right_of(level, rect)));
    std::string name = label_to_field_name(joined(words_left_of(level, rect)));
    if (name.empty()) name = label_to_field_name(joined(words_above(labels, rect)));
    return name;
}

std::vector<FieldProposal> propose_detected_fields(const std::vector<TextItem>& items, const PageRuling& ruling,
                                                   const std::vector<Rect>& widget_rects,
                                                   const std::vector<std::string>& names_in_use) {
    std::vector<TextItem> blanks, labels;
    for (const TextItem& item : items) (is_blank(item) ? blanks : labels).push_back(item);
    std::vector<Candidate> list = candidates(blanks, labels, ruling, widget_rects);
    into_reading_order(list);
    std::unordered_set<std::string> used(names_in_use.begin(), names_in_use.end());
    std::vector<FieldProposal> proposals;
    proposals.reserve(list.size());
    for (const Candidate& candidate : list) proposals.push_back({free_name(candidate, used), candidate.rect, candidate.kind});
    return proposals;
}

}  // namespace zantorel::forms

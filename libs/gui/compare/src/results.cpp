#include "zantorel/gui/compare/results.hpp"

#include <algorithm>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include "zantorel/cos/changes.hpp"

#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::compare {
namespace {

std::string filled(std::string_view text, std::size_t n) {
    std::string out(text);
    if (const std::size_t at = out.find("{n}"); at != std::string::npos) out.replace(at, 3, std::to_string(n));
    return out;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

std::array<float, 4> narrowed(const zantorel::compare::Box& b) {
    return {static_cast<float>(b.x0), static_cast<float>(b.y0), static_cast<float>(b.x1), static_cast<float>(b.y1)};
}

bool touches(const std::array<float, 4>& area, const canvas::PageMark& mark) {
    return area[2] >= mark.x0 && area[0] <= mark.x1 && area[3] >= mark.y0 && area[1] <= mark.y1;
}

}  // namespace

bool follow_new_pages(CompareResult& result, const std::vector<cos::ObjectId>& now, std::uint64_t revision) {
    std::unordered_map<cos::ObjectId, std::uint64_t> place;
    for (std::uint64_t i = 0; i < now.size(); ++i) place.emplace(now[i], i);
    auto moved = [&](std::uint64_t page) -> std::optional<std::uint64_t> {
        if (page >= result.new_pages.size()) return std::nullopt;
        const auto found = place.find(result.new_pages[page]);
        if (found == place.end()) return std::nullopt;
        return found->second;
    };
    const bool all_kept =
        std::ranges::all_of(result.comparison.changes, [&](const Change& c) { return moved(c.new_side.page).has_value(); }) &&
        std::ranges::all_of(result.visual, [&](const VisualArea& v) { return moved(v.page).has_value(); });
    if (!all_kept) return false;
    for (Change& change : result.comparison.changes) change.new_side.page = static_cast<std::uint32_t>(*moved(change.new_side.page));
    for (VisualArea& area : result.visual) area.page = *moved(area.page);
    result.new_pages = now;
    result.new_revision = revision;
    return true;
}

namespace {

// The dictionary without the entries that say nothing of how it draws.
cos::Dictionary without(const cos::Dictionary& dict, std::span<const std::string_view> keys) {
    cos::Dictionary out = dict;
    for (std::string_view key : keys) out.remove(key);
    return out;
}

// The keys of a page tree's nodes that link the tree itself or hold the page's comments;
// everything else a node holds (its contents, resources, boxes) is how its pages draw.
constexpr std::array<std::string_view, 4> kTreeKeys = {"Parent", "Kids", "Count", "Annots"};

// What a changed object says of how the pages draw, where its kind tells it.
enum class ObjectRole : std::uint8_t {
    TreeNode,   // a node of the page tree in both states: its own entries tell
    Beside,     // the catalog or a comment: no page's contents read it
    Unknown,    // anything else: drawn if a page reads it
};

ObjectRole role_of(const cos::Object& before, const cos::Object& after) {
    const cos::Dictionary* a = before.as_dictionary();
    const cos::Dictionary* b = after.as_dictionary();
    if (!a || !b || before.as_stream() || after.as_stream()) return ObjectRole::Unknown;
    const auto type = a->get_name("Type");
    if (!type || b->get_name("Type") != type) return ObjectRole::Unknown;
    if (*type == "Page" || *type == "Pages") return ObjectRole::TreeNode;
    if (*type == "Catalog" || *type == "Annot") return ObjectRole::Beside;
    return ObjectRole::Unknown;
}

// Every object a page of the document reads to draw itself: from the page tree's nodes
// through anything but the tree's links and the comments, and on through every
// reference of what that reaches (contents, resources, fonts, images, artwork).
class DrawnObjects {
public:
    explicit DrawnObjects(const cos::Document& doc) : doc_(doc) {
        const std::optional<cos::ObjectId> catalog = doc.catalog_id();
        if (!catalog) return;
        const cos::ObjectRef root = doc.get_object(catalog->number);
        if (const cos::Dictionary* dict = root->as_dictionary())
            if (const auto pages = dict->get_reference("Pages")) visit_node(pages->number);
    }
    bool holds(std::uint32_t number) const { return seen_.contains(number); }

private:
    bool first_visit(std::uint32_t number) { return seen_.insert(number).second; }

    void visit_node(std::uint32_t number) {
        if (!first_visit(number)) return;
        const cos::ObjectRef node = doc_.get_object(number);
        const cos::Dictionary* dict = node->as_dictionary();
        if (!dict) return;
        for (const auto& [key, value] : *dict) {
            if (key == "Kids") {
                if (const cos::Array* kids = value.as_array())
                    for (const cos::Object& kid : *kids)
                        if (const auto id = kid.as_reference()) visit_node(id->number);
                continue;
            }
            if (key != "Parent" && key != "Annots") visit_value(value);
        }
    }

    void visit_value(const cos::Object& value) {
        if (const auto id = value.as_reference()) {
            if (!first_visit(id->number)) return;
            const cos::ObjectRef target = doc_.get_object(id->number);
            return visit_value(*target);
        }
        if (const cos::Array* items = value.as_array())
            for (const cos::Object& item : *items) visit_value(item);
        else if (const cos::Dictionary* dict = value.as_dictionary())
            for (const auto& [key, entry] : *dict)
                if (key != "Parent") visit_value(entry);
    }

    const cos::Document& doc_;
    std::unordered_set<std::uint32_t> seen_;
};

}  // namespace

bool same_state(const cos::Document& then, const cos::Document& now) {
    const std::optional<cos::ObjectChanges> changes = cos::changes_since(cos::change_mark(then), now);
    return changes && changes->empty();
}

bool page_drawing_changed(const cos::Document& then, const cos::Document& now) {
    const std::optional<cos::ObjectChanges> changes = cos::changes_since(cos::change_mark(then), now);
    if (!changes) return true;
    // Objects given out since are drawn only where a changed older object now leads to
    // them, so the older objects tell it all.
    std::vector<std::uint32_t> unknown;
    for (const std::uint32_t number : changes->earlier) {
        const cos::ObjectRef before = then.get_object(number);
        const cos::ObjectRef after = now.get_object(number);
        switch (role_of(*before, *after)) {
            case ObjectRole::TreeNode:
                if (without(*before->as_dictionary(), kTreeKeys) != without(*after->as_dictionary(), kTreeKeys))
                    return true;
                break;
            case ObjectRole::Beside: break;
            case ObjectRole::Unknown: unknown.push_back(number); break;
        }
    }
    if (unknown.empty()) return false;
    const DrawnObjects drawn(now);
    return std::ranges::any_of(unknown, [&](std::uint32_t number) { return drawn.holds(number); });
}

const CompareResult* result_of_states(const PastResults& past, const cos::Document& old_now,
                                      const cos::Document& new_now) {
    for (auto it = past.results.rbegin(); it != past.results.rend(); ++it)
        if (it->old_state && it->new_state && same_state(*it->old_state, old_now) && same_state(*it->new_state, new_now))
            return &*it;
    return nullptr;
}

void remember_result(PastResults& past, const CompareResult& result) {
    if (!result.old_state || !result.new_state) return;
    if (result_of_states(past, *result.old_state, *result.new_state)) return;
    if (past.results.size() == kRememberedResults) past.results.erase(past.results.begin());
    past.results.push_back(result);
}

void align_old_choice(std::optional<DocId>& chosen, const std::vector<Candidate>& candidates) {
    if (chosen && std::ranges::any_of(candidates, [&](const Candidate& c) { return c.doc == *chosen; })) return;
    chosen = candidates.empty() ? std::nullopt : std::optional<DocId>(candidates.front().doc);
}

Color32 kind_mark_colour(ChangeKind kind) {
    const zantorel::compare::Rgb8 c = zantorel::compare::kind_color_bytes(kind);
    return Color32::rgb(c.r, c.g, c.b);
}

std::vector<canvas::PageMark> compare_marks(const Comparison& comparison, const std::vector<VisualArea>& visual) {
    std::vector<canvas::PageMark> marks;
    for (const Change& change : comparison.changes)
        for (const zantorel::compare::Box& area : change.new_side.areas) {
            const auto r = narrowed(area);
            marks.push_back({r[0], r[1], r[2], r[3], change.new_side.page, kind_mark_colour(change.kind)});
        }
    const std::size_t text_marks = marks.size();
    for (const VisualArea& v : visual) {
        const std::array<float, 4> r{static_cast<float>(v.x0), static_cast<float>(v.y0), static_cast<float>(v.x1),
                                     static_cast<float>(v.y1)};
        const bool covered = std::any_of(marks.begin(), marks.begin() + static_cast<std::ptrdiff_t>(text_marks),
                                         [&](const canvas::PageMark& m) { return m.page == v.page && touches(r, m); });
        if (!covered) marks.push_back({r[0], r[1], r[2], r[3], static_cast<std::size_t>(v.page), kVisualMarkColour});
    }
    return marks;
}

std::string differences_message(std::size_t changes) {
    if (changes == 0) return std::string(i18n::tr("The text is the same"));
    if (changes == 1) return std::string(i18n::tr("1 difference found"));
    return filled(i18n::tr("{n} differences found"), changes);
}

std::string comments_message(std::size_t comments) {
    if (comments == 1) return std::string(i18n::tr("Added 1 comment"));
    return filled(i18n::tr("Added {n} comments"), comments);
}

namespace {

constexpr std::size_t kNamedUnreadPages = 20;

// "page 3", "pages 2, 5, 9", the first 20 named and "…" after them.
std::string page_list(std::span<const std::uint64_t> pages) {
    std::string numbers;
    for (std::size_t i = 0; i < pages.size() && i < kNamedUnreadPages; ++i)
        numbers += (i ? ", " : "") + std::to_string(pages[i] + 1);
    if (pages.size() > kNamedUnreadPages) numbers += ", \u2026";
    return i18n::fill_placeholders(pages.size() == 1 ? i18n::tr("page {p}") : i18n::tr("pages {p}"), {{"p", numbers}});
}

}  // namespace

std::vector<std::string> unread_pages_lines(const engine::UnreadPages& unread) {
    std::vector<std::string> lines;
    if (!unread.old_pages.empty())
        lines.push_back(i18n::fill_placeholders(i18n::tr("Not compared, could not be read: old file {pages}"),
                                                {{"pages", page_list(unread.old_pages)}}));
    if (!unread.new_pages.empty())
        lines.push_back(i18n::fill_placeholders(i18n::tr("Not compared, could not be read: new file {pages}"),
                                                {{"pages", page_list(unread.new_pages)}}));
    return lines;
}

std::string change_text(const Change& change) {
    switch (change.kind) {
        case ChangeKind::Inserted: return "+ " + quoted(change.new_side.text);
        case ChangeKind::Deleted: return "\xE2\x88\x92 " + quoted(change.old_side.text);
        case ChangeKind::Replaced: return quoted(change.old_side.text) + " \xE2\x86\x92 " + quoted(change.new_side.text);
    }
    return {};
}

std::string change_caption(const Change& change) {
    std::string out(i18n::tr("{kind} · page {p}"));
    const std::string kind(i18n::tr(zantorel::compare::kind_name(change.kind)));
    if (const std::size_t at = out.find("{kind}"); at != std::string::npos) out.replace(at, 6, kind);
    if (const std::size_t at = out.find("{p}"); at != std::string::npos)
        out.replace(at, 3, std::to_string(std::uint64_t{change.new_side.page} + 1));
    return out;
}

ChangeReveal change_reveal(const Change& change) {
    ChangeReveal reveal{change.new_side.page, {}};
    if (!change.new_side.areas.empty())
        reveal.rect = narrowed(change.new_side.areas.front());
    else if (change.new_side.anchor)
        reveal.rect = narrowed(*change.new_side.anchor);
    return reveal;
}

}  // namespace zantorel::gui::compare

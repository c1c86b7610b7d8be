#include "zantorel/gui/comments_panel/list.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "zantorel/base/utf8.hpp"
#include "zantorel/gui/comments/geometry.hpp"
#include "zantorel/gui/i18n/case.hpp"

namespace zantorel::gui::comments_panel {

namespace {

// The fields the shared list orderings read, from the engine's record. The date is the
// shown one, so that "D:2024…" and "2024…" order alike.
annot::CommentListEntry ordering_entry(const engine::CommentEntry& c) {
    annot::CommentListEntry e;
    e.subtype = c.subtype;
    e.intent = c.intent;
    e.author = c.author;
    e.modified = c.date;
    e.colour = c.colour;
    return e;
}

bool contains(const std::vector<std::string>& list, std::string_view value) {
    return std::ranges::find(list, value) != list.end();
}

}  // namespace

CommentRef ref_of(const engine::CommentEntry& comment) {
    return {comment.page, engine::AnnotRef{comment.id, comment.index, comment.subtype}};
}

bool names(const CommentRef& ref, const engine::CommentEntry& comment) {
    if (ref.page != comment.page) return false;
    if (ref.annot.id || comment.id) return ref.annot.id == comment.id;
    return ref.annot.index == comment.index && ref.annot.subtype == comment.subtype;
}

std::optional<comments::CommentRef> selection_of(const engine::CommentEntry& comment) {
    const std::optional<std::uint64_t> id = comments::comment_id(comment);
    if (!id) return std::nullopt;
    return comments::CommentRef{comment.page, *id};
}

bool is_selected(const std::optional<comments::CommentRef>& selection, const engine::CommentEntry& comment) {
    return selection && selection == selection_of(comment);
}

std::string comment_kind_label(const engine::CommentEntry& comment) {
    return canvas::comment_kind_name(ordering_entry(comment));
}

std::string_view annotation_icon_name(std::string_view subtype) {
    static constexpr std::pair<std::string_view, std::string_view> kIcons[] = {
        {"Text", "message-square-text"}, {"Highlight", "highlighter"}, {"Underline", "underline"},
        {"StrikeOut", "strikethrough"},  {"Squiggly", "spline"},       {"FreeText", "type"},
        {"Ink", "pencil"},               {"Square", "square"},         {"Circle", "circle"},
        {"Line", "move-right"},          {"Polygon", "pen-tool"},      {"PolyLine", "pen-tool"},
        {"Stamp", "stamp"},              {"FileAttachment", "paperclip"}, {"Caret", "text-select"},
        {"Redact", "rectangle-horizontal"},
    };
    for (const auto& [name, icon] : kIcons)
        if (name == subtype) return icon;
    return "message-square-text";
}

std::string colour_key(const engine::CommentEntry& comment) { return canvas::comment_colour_key(ordering_entry(comment)); }

std::optional<std::string_view> named_colour(const std::array<float, 3>& rgb) {
    struct Named {
        std::string_view name;
        std::array<float, 3> rgb;
    };
    static constexpr Named kNames[] = {
        {"Yellow", {1.0f, 0.94f, 0.0f}}, {"Orange", {1.0f, 0.54f, 0.0f}},     {"Red", {0.89f, 0.13f, 0.13f}},
        {"Pink", {1.0f, 0.37f, 0.64f}},  {"Purple", {0.54f, 0.25f, 0.82f}},   {"Blue", {0.0f, 0.47f, 0.84f}},
        {"Light blue", {0.36f, 0.75f, 0.98f}}, {"Green", {0.18f, 0.62f, 0.36f}}, {"Gray", {0.5f, 0.5f, 0.5f}},
        {"Black", {0.0f, 0.0f, 0.0f}},
    };
    // The colour as its key has it (each channel truncated to a byte), so that one filter
    // row has one name, and a channel 0.02 off on the float edge reads as off.
    std::array<double, 3> keyed{};
    for (std::size_t i = 0; i < 3; ++i)
        keyed[i] = std::isnan(rgb[i]) ? 0.0 : std::floor(std::clamp(rgb[i] * 255.0f, 0.0f, 255.0f)) / 255.0;
    for (const Named& n : kNames) {
        bool near = true;
        for (std::size_t i = 0; i < 3; ++i) near = near && std::fabs(keyed[i] - n.rgb[i]) < 0.02;
        if (near) return n.name;
    }
    return std::nullopt;
}

bool is_marked_state(const engine::CommentEntry& comment) {
    return comment.state == "Marked" || comment.state == "Unmarked";
}

std::vector<Thread> comment_threads(std::span<const engine::CommentEntry> comments) {
    std::map<std::string, std::vector<std::size_t>, std::less<>> replies_by_key;
    for (std::size_t i = 0; i < comments.size(); ++i)
        if (comments[i].in_reply_to) replies_by_key[*comments[i].in_reply_to].push_back(i);
    std::vector<Thread> threads;
    for (std::size_t i = 0; i < comments.size(); ++i) {
        const engine::CommentEntry& c = comments[i];
        if (c.in_reply_to) continue;
        Thread t;
        t.comment = i;
        t.kind = comment_kind_label(c);
        if (c.name)
            if (auto found = replies_by_key.find(*c.name); found != replies_by_key.end()) t.replies = found->second;
        for (std::size_t r : t.replies)
            if (!comments[r].state) t.ordinary.push_back(r);
        // The newest entry of each model decides.
        bool marked_seen = false;
        for (auto r = t.replies.rbegin(); r != t.replies.rend(); ++r) {
            const engine::CommentEntry& reply = comments[*r];
            if (!reply.state) continue;
            if (is_marked_state(reply)) {
                if (!marked_seen) t.checked = reply.state == "Marked";
                marked_seen = true;
            } else if (!t.status) {
                t.status = reply.state;
            }
        }
        threads.push_back(std::move(t));
    }
    return threads;
}

std::string status_word(const Thread& thread) { return thread.status.value_or("None"); }
std::string_view checkmark_word(const Thread& thread) { return thread.checked ? "Checked" : "Unchecked"; }

bool CommentFilters::active() const {
    return !types.empty() || !authors.empty() || !statuses.empty() || !colours.empty() || !checkmarks.empty();
}

bool comment_matches_search(const std::optional<std::string>& kind, const std::optional<std::string>& author,
                            const std::optional<std::string>& contents, std::string_view needle) {
    const std::string lowered = i18n::lower_case(needle);
    for (const std::optional<std::string>* text : {&kind, &author, &contents})
        if (*text && i18n::lower_case(**text).find(lowered) != std::string::npos) return true;
    return false;
}

bool passes(const Thread& thread, std::span<const engine::CommentEntry> comments,
            const std::optional<std::string>& needle, const CommentFilters& filters) {
    const engine::CommentEntry& c = comments[thread.comment];
    if (needle) {
        bool found = comment_matches_search(thread.kind, c.author, c.contents, *needle);
        for (std::size_t r : thread.replies) {
            if (found) break;
            const engine::CommentEntry& reply = comments[r];
            found = comment_matches_search(comment_kind_label(reply), reply.author, reply.contents, *needle);
        }
        if (!found) return false;
    }
    if (contains(filters.types, thread.kind)) return false;
    if (contains(filters.authors, c.author.value_or(std::string()))) return false;
    if (contains(filters.statuses, status_word(thread))) return false;
    if (contains(filters.colours, colour_key(c))) return false;
    if (contains(filters.checkmarks, checkmark_word(thread))) return false;
    return true;
}

std::vector<std::size_t> visible_threads(std::span<const Thread> threads, std::span<const engine::CommentEntry> comments,
                                         const std::optional<std::string>& search, const CommentFilters& filters,
                                         CommentListSort sort) {
    std::optional<std::string> needle;
    if (search)
        if (std::string t(base::trim_white_space(*search)); !t.empty()) needle = std::move(t);
    std::vector<std::size_t> shown;
    for (std::size_t i = 0; i < threads.size(); ++i)
        if (passes(threads[i], comments, needle, filters)) shown.push_back(i);
    if (sort == CommentListSort::Page) return shown;
    // The shared ordering sorts records; their places in `entries` give the threads back.
    std::vector<annot::CommentListEntry> entries;
    entries.reserve(shown.size());
    for (std::size_t i : shown) entries.push_back(ordering_entry(comments[threads[i].comment]));
    std::vector<const annot::CommentListEntry*> order;
    for (const annot::CommentListEntry& e : entries) order.push_back(&e);
    canvas::sort_comment_list(order, sort);
    std::vector<std::size_t> sorted;
    sorted.reserve(order.size());
    for (const annot::CommentListEntry* e : order) sorted.push_back(shown[static_cast<std::size_t>(e - entries.data())]);
    return sorted;
}

std::optional<std::string> group_key(const engine::CommentEntry& comment, const Thread& thread, CommentListSort sort) {
    switch (sort) {
        case CommentListSort::Author: return comment.author ? *comment.author : std::string("Unknown author");
        case CommentListSort::Type: return thread.kind;
        case CommentListSort::Colour: {
            std::string key = colour_key(comment);
            return key.empty() ? std::string("No colour") : "#" + key;
        }
        case CommentListSort::Page:
        case CommentListSort::Date: return std::nullopt;
    }
    return std::nullopt;
}

FilterMenuValues filter_menu_values(std::span<const Thread> threads, std::span<const engine::CommentEntry> comments) {
    FilterMenuValues v;
    for (const Thread& t : threads) {
        const engine::CommentEntry& c = comments[t.comment];
        v.types.push_back(t.kind);
        v.authors.push_back(c.author.value_or(std::string()));
        v.colours.emplace_back(colour_key(c), c.colour);
    }
    const auto distinct = [](std::vector<std::string>& list) {
        std::ranges::sort(list);
        list.erase(std::unique(list.begin(), list.end()), list.end());
    };
    distinct(v.types);
    distinct(v.authors);
    std::ranges::stable_sort(v.colours, {}, [](const auto& c) -> const std::string& { return c.first; });
    v.colours.erase(std::unique(v.colours.begin(), v.colours.end(),
                                [](const auto& a, const auto& b) { return a.first == b.first; }),
                    v.colours.end());
    return v;
}

void set_membership(std::vector<std::string>& list, std::string_view value, bool ticked) {
    if (ticked)
        std::erase(list, value);
    else
        list.emplace_back(value);
}

const VisibleList& refresh_visible(VisibleList& list, std::span<const engine::CommentEntry> comments,
                                   const VisibleList::Key& key) {
    if (list.key == key) return list;
    if (!list.key || list.key->revision != key.revision || list.threads.empty()) list.threads = comment_threads(comments);
    list.order = visible_threads(list.threads, comments, key.search, key.filters, key.sort);
    list.page_counts.clear();
    for (const Thread& t : list.threads) {
        const std::uint64_t page = comments[t.comment].page;
        if (page >= list.page_counts.size()) list.page_counts.resize(page + 1, 0);
        ++list.page_counts[page];
    }
    list.starts_group.assign(list.order.size(), false);
    std::optional<std::uint64_t> last_page;
    std::optional<std::string> last_key;
    for (std::size_t i = 0; i < list.order.size(); ++i) {
        const Thread& t = list.threads[list.order[i]];
        const engine::CommentEntry& c = comments[t.comment];
        if (key.sort == CommentListSort::Page) {
            list.starts_group[i] = last_page != c.page;
            last_page = c.page;
        } else if (std::optional<std::string> group = group_key(c, t, key.sort)) {
            list.starts_group[i] = last_key != group;
            last_key = std::move(group);
        }
    }
    list.key = key;
    ++list.builds;
    return list;
}

namespace {
constexpr float kFirstRowGuess = 90;
}

float RowHeights::height(std::size_t row) const {
    if (row < heights.size() && heights[row] > 0) return heights[row];
    return drawn ? static_cast<float>(drawn_sum / static_cast<double>(drawn)) : kFirstRowGuess;
}

void RowHeights::set(std::size_t row, float height) {
    if (row >= heights.size() || height <= 0) return;
    if (heights[row] > 0) {
        drawn_sum -= heights[row];
    } else {
        ++drawn;
    }
    heights[row] = height;
    drawn_sum += height;
}

void fit_rows(RowHeights& rows, const VisibleList& list, float width) {
    if (rows.build == list.builds && rows.width == width && rows.heights.size() == list.order.size()) return;
    rows = RowHeights{list.builds, width, std::vector<float>(list.order.size(), 0.0f), 0, 0};
}

}  // namespace zantorel::gui::comments_panel

#include "zantorel/gui/compare/results.hpp"

#include <algorithm>
#include <unordered_map>
#include <span>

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

void follow_new_pages(CompareResult& result, const std::vector<cos::ObjectId>& now, std::uint64_t revision) {
    std::unordered_map<cos::ObjectId, std::uint64_t> place;
    for (std::uint64_t i = 0; i < now.size(); ++i) place.emplace(now[i], i);
    auto moved = [&](std::uint64_t page) -> std::optional<std::uint64_t> {
        if (page >= result.new_pages.size()) return std::nullopt;
        const auto found = place.find(result.new_pages[page]);
        if (found == place.end()) return std::nullopt;
        return found->second;
    };
    std::vector<Change> kept;
    std::optional<std::size_t> selected;
    for (std::size_t i = 0; i < result.comparison.changes.size(); ++i) {
        Change& change = result.comparison.changes[i];
        const std::optional<std::uint64_t> page = moved(change.new_side.page);
        if (!page) continue;
        change.new_side.page = static_cast<std::uint32_t>(*page);
        if (result.selected == i) selected = kept.size();
        kept.push_back(std::move(change));
    }
    result.comparison.changes = std::move(kept);
    result.selected = selected;
    std::vector<VisualArea> areas;
    for (VisualArea area : result.visual)
        if (const std::optional<std::uint64_t> page = moved(area.page)) {
            area.page = *page;
            areas.push_back(area);
        }
    result.visual = std::move(areas);
    result.new_pages = now;
    result.new_revision = revision;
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

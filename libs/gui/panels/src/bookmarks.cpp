// The bookmark filter, the inline title edit, the context menu and the expand requests.
#include "zantorel/gui/panels/bookmarks.hpp"

#include <string.h>

#include "zantorel/base/utf8.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/render/search_fold.hpp"

namespace zantorel::gui::panels {

namespace {

void fold_into(std::span<const render::OutlineItem> items, BookmarkPath& path,
               std::vector<std::pair<BookmarkPath, std::string>>& out) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        path.push_back(i);
        out.emplace_back(path, render::search_fold(items[i].title));
        fold_into(items[i].children, path, out);
        path.pop_back();
    }
}

}  // namespace

FoldedOutline fold_outline(std::span<const render::OutlineItem> items, engine::DocId doc, std::uint64_t revision) {
    FoldedOutline folded{doc, revision, true, {}, {}, {}};
    BookmarkPath path;
    fold_into(items, path, folded.titles);
    folded.starts.reserve(folded.titles.size());
    for (const auto& [at, title] : folded.titles) {
        folded.starts.push_back(folded.text.size());
        folded.text += title;
        folded.text += '\0';
    }
    return folded;
}

const FoldedOutline& folded_outline(FoldedOutline& cache, std::span<const render::OutlineItem> items,
                                    engine::DocId doc, std::uint64_t revision) {
    if (!cache.filled || cache.doc != doc || cache.revision != revision) cache = fold_outline(items, doc, revision);
    return cache;
}

std::string fold_query(std::string_view query) { return render::search_fold(base::trim_white_space(query)); }

BookmarkMatches bookmark_filter_matches(const FoldedOutline& outline, std::string_view folded_query) {
    BookmarkMatches matches;
    if (folded_query.empty()) return matches;
    const std::string_view text = outline.text;
    std::size_t from = 0;
    while (from < text.size()) {
        // The C library's search skips ahead by pairs of bytes: far faster than a byte-wise find.
        const void* hit = memmem(text.data() + from, text.size() - from, folded_query.data(), folded_query.size());
        if (!hit) break;
        const auto found = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
        const std::size_t index =
            static_cast<std::size_t>(std::ranges::upper_bound(outline.starts, found) - outline.starts.begin()) - 1;
        from = index + 1 < outline.starts.size() ? outline.starts[index + 1] : text.size();
        const BookmarkPath& path = outline.titles[index].first;
        // Ancestors are listed before their children: once one is in, so are those above it.
        for (std::size_t n = path.size(); n > 0; --n) {
            const std::span<const std::uint64_t> lead(path.data(), n);
            if (matches.contains(lead)) break;
            matches.emplace(lead.begin(), lead.end());
        }
    }
    return matches;
}

const BookmarkMatches& cached_matches(FilterCache& cache, const FoldedOutline& outline, std::string_view folded_query) {
    if (cache.doc != outline.doc || cache.revision != outline.revision || cache.folded_query != folded_query) {
        cache.doc = outline.doc;
        cache.revision = outline.revision;
        cache.folded_query = std::string(folded_query);
        cache.matches = bookmark_filter_matches(outline, folded_query);
    }
    return cache.matches;
}

const render::OutlineItem* bookmark_at(std::span<const render::OutlineItem> items, std::span<const std::uint64_t> path) {
    const render::OutlineItem* found = nullptr;
    for (const std::uint64_t i : path) {
        if (i >= items.size()) return nullptr;
        found = &items[i];
        items = found->children;
    }
    return found;
}

void end_rename(std::optional<BookmarkRename>& state, RenameEnd end, std::string_view current_title,
                std::optional<BookmarkRequest>& request) {
    if (!state) return;
    BookmarkRename ended = std::move(*state);
    state.reset();
    if (end == RenameEnd::Cancel) return;
    const std::string_view text = base::trim_white_space(ended.text);
    if (text.empty() || text == current_title) return;
    request = BookmarkRequest{BookmarkRequestKind::SetTitle, std::move(ended.path), std::string(text)};
}

std::vector<BookmarkMenuEntry> bookmark_menu_entries(std::size_t current_page, std::size_t index,
                                                     std::size_t siblings, std::size_t depth) {
    const std::string page = std::to_string(current_page + 1);
    const bool first = index == 0, last = index + 1 >= siblings;
    return {
        {std::string(i18n::tr("Rename")), BookmarkRequestKind::Rename, true, false},
        {i18n::fill_placeholders(i18n::tr("Set to current page ({n})"), {{"n", page}}),
         BookmarkRequestKind::SetToCurrentPage, true, false},
        {std::string(i18n::tr("Move up")), BookmarkRequestKind::MoveUp, !first, true},
        {std::string(i18n::tr("Move down")), BookmarkRequestKind::MoveDown, !last, false},
        {std::string(i18n::tr("Indent")), BookmarkRequestKind::Indent, !first, false},
        {std::string(i18n::tr("Outdent")), BookmarkRequestKind::Outdent, depth > 1, false},
        {std::string(i18n::tr("Delete")), BookmarkRequestKind::Delete, true, true},
    };
}

bool expanded_by_default(std::size_t depth, bool open) { return depth <= 1 || open; }

bool expanded_for_request(int request, std::size_t depth) {
    if (request < 0) return true;
    return depth <= static_cast<std::size_t>(request);
}

std::optional<engine::Edit> bookmark_edit(const BookmarkRequest& request, std::span<const render::OutlineItem> items,
                                          std::size_t current_page) {
    namespace e = engine::edits;
    const BookmarkPath& path = request.path;
    if (request.kind == BookmarkRequestKind::FromStructure) return engine::Edit(e::BookmarksFromStructure{});
    if (path.empty() || !bookmark_at(items, path)) return std::nullopt;
    const BookmarkPath parent(path.begin(), path.end() - 1);
    const std::uint64_t index = path.back();
    const std::size_t siblings = parent.empty() ? items.size() : bookmark_at(items, parent)->children.size();
    switch (request.kind) {
        case BookmarkRequestKind::SetTitle: return engine::Edit(e::RenameBookmark{path, request.title});
        case BookmarkRequestKind::SetToCurrentPage: return engine::Edit(e::SetBookmarkDestination{path, current_page});
        case BookmarkRequestKind::Delete: return engine::Edit(e::DeleteBookmark{path});
        case BookmarkRequestKind::MoveUp:
            if (index == 0) return std::nullopt;
            return engine::Edit(e::MoveBookmark{path, parent, index - 1});
        case BookmarkRequestKind::MoveDown:
            if (index + 1 >= siblings) return std::nullopt;
            return engine::Edit(e::MoveBookmark{path, parent, index + 1});
        case BookmarkRequestKind::Indent: {
            if (index == 0) return std::nullopt;
            BookmarkPath new_parent = parent;
            new_parent.push_back(index - 1);
            return engine::Edit(e::MoveBookmark{path, new_parent, bookmark_at(items, new_parent)->children.size()});
        }
        case BookmarkRequestKind::Outdent: {
            if (parent.empty()) return std::nullopt;
            const BookmarkPath grandparent(parent.begin(), parent.end() - 1);
            return engine::Edit(e::MoveBookmark{path, grandparent, parent.back() + 1});
        }
        case BookmarkRequestKind::Add:
        case BookmarkRequestKind::Rename:
        case BookmarkRequestKind::FromStructure: break;
    }
    return std::nullopt;
}

}  // namespace zantorel::gui::panels

// The arms of page organisation, bookmarks, page labels, the information
// dictionary and the initial view. Each calls one operation of the page organiser
// on the working copy and maps its error; the organiser keeps no undo of its own,
// so a failure simply leaves the working copy to be thrown away.
#include <limits>

#include "dispatch.hpp"
#include "services.hpp"
#include "zantorel/a11y/headings.hpp"
#include "zantorel/organize/boxes.hpp"
#include "zantorel/organize/combine.hpp"
#include "zantorel/organize/delete.hpp"
#include "zantorel/organize/info.hpp"
#include "zantorel/organize/labels.hpp"
#include "zantorel/organize/outline.hpp"
#include "zantorel/organize/page_edits.hpp"
#include "zantorel/organize/page_tree.hpp"
#include "zantorel/organize/view.hpp"

namespace zantorel::engine {

namespace {

template <class T>
DispatchResult organized(const organize::OrganizeResult<T>& result) {
    if (!result) return std::unexpected(EngineError::from_organize(result.error().message()));
    return {};
}

template <class T>
DispatchResult bookmarked(const organize::OutlineResult<T>& result) {
    if (!result) return std::unexpected(EngineError(EngineError::Kind::Bookmarks, result.error().message()));
    return {};
}

organize::BookmarkPath bookmark_path(const BookmarkPath& path) {
    return organize::BookmarkPath(path.begin(), path.end());
}

std::size_t position_index(std::uint64_t position) {
    return static_cast<std::size_t>(std::min<std::uint64_t>(position, std::numeric_limits<std::size_t>::max()));
}

std::expected<cos::Document, EngineError> open_source_document(const std::string& name, const base::SharedBytes& bytes) {
    return open_insert_source(name, bytes);
}

DispatchResult set_boxes(cos::Document& document, const edits::SetPageBoxes& e) {
    const auto kind = organize::page_box_kind_from_mode(e.mode);
    if (!kind) return std::unexpected(EngineError::from_organize("unknown page box " + std::to_string(e.mode)));
    const auto& v = e.box.values;
    return organized(organize::set_page_boxes(document, e.pages, *kind,
                                              organize::box_change_from_selector(e.box.selector, v[0], v[1], v[2], v[3])));
}

// One new bookmark "Untitled" over a bookmark per tagged heading, nested by level.
DispatchResult bookmarks_from_structure(cos::Document& document) {
    std::vector<organize::HeadingEntry> headings;
    for (a11y::HeadingEntry& heading : a11y::collect_headings(document))
        headings.push_back({std::move(heading.title), heading.page_index, heading.id, heading.level});
    return bookmarked(organize::bookmarks_from_headings(document, "Untitled", headings));
}

DispatchResult set_labels(cos::Document& document, const edits::SetPageLabels& e) {
    const PageLabelRange& range = e.range;
    if (range.style > static_cast<std::uint8_t>(organize::LabelStyle::NoNumber))
        return std::unexpected(EngineError::from_organize("unknown page numbering style " + std::to_string(range.style)));
    if (range.start > std::numeric_limits<std::uint32_t>::max())
        return std::unexpected(EngineError::from_organize("the first page number is too large"));
    return organized(organize::set_page_labels(document, range.first, range.last,
                                               static_cast<organize::LabelStyle>(range.style), range.prefix,
                                               static_cast<std::uint32_t>(range.start)));
}

DispatchResult set_view(cos::Document& document, const edits::SetInitialView& e) {
    const organize::InitialView before = organize::read_initial_view(document);
    auto view = services::organizer_view(e.view, before);
    if (!view) return std::unexpected(EngineError::from_organize(view.error()));
    return organized(organize::write_initial_view(document, *view, before));
}

DispatchResult replace_pages(cos::Document& document, const edits::ReplacePages& e) {
    auto source = open_source_document(e.source_name, e.source_bytes);
    if (!source) return std::unexpected(source.error());
    return organized(organize::replace_pages(document, e.pages, *source, e.source_pages));
}

DispatchResult insert_pages(cos::Document& document, const edits::InsertPagesFrom& e, EditContext& context) {
    auto source = open_source_document(e.source_name, e.source_bytes);
    if (!source) return std::unexpected(source.error());
    PageList pages;
    if (e.source_pages) {
        pages = *e.source_pages;
    } else {
        auto count = organize::collect_pages(*source);
        if (!count) return organized(count);
        pages.reserve(*count);
        for (std::uint64_t i = 0; i < *count; ++i) pages.push_back(i);
    }
    auto imported = organize::import_pages(document, *source, pages, e.position, e.keep_names);
    if (!imported) return organized(imported);
    context.renamed_fields.clear();
    for (organize::FieldRename& r : imported->renames)
        context.renamed_fields.emplace_back(std::move(r.old_name), std::move(r.new_name));
    return {};
}

DispatchResult set_info(cos::Document& document, const edits::SetDocumentInfo& e) {
    if (e.key.empty()) return std::unexpected(EngineError::from_organize("the information entry needs a name"));
    return organized(organize::set_info_text(document, e.key, e.value));
}

}  // namespace

DispatchResult dispatch_organize(cos::Document& document, const Edit& edit, EditContext& context) {
    using namespace edits;
    if (const auto* e = edit.get_if<RotatePages>()) return organized(organize::rotate_pages(document, e->pages, e->angle));
    if (const auto* e = edit.get_if<DeletePages>()) return organized(organize::delete_pages(document, e->pages));
    if (const auto* e = edit.get_if<MovePages>()) return organized(organize::move_pages(document, e->pages, e->target));
    if (const auto* e = edit.get_if<InsertBlankPage>())
        return organized(organize::insert_blank_page(document, e->position, e->width, e->height));
    if (const auto* e = edit.get_if<DuplicatePages>()) return organized(organize::duplicate_pages(document, e->pages));
    if (const auto* e = edit.get_if<ReplacePages>()) return replace_pages(document, *e);
    if (const auto* e = edit.get_if<SetPageBoxes>()) return set_boxes(document, *e);
    if (const auto* e = edit.get_if<SetDocumentInfo>()) return set_info(document, *e);
    if (const auto* e = edit.get_if<InsertPagesFrom>()) return insert_pages(document, *e, context);
    if (const auto* e = edit.get_if<SetPageLabels>()) return set_labels(document, *e);
    if (const auto* e = edit.get_if<SetInitialView>()) return set_view(document, *e);
    if (const auto* e = edit.get_if<AddBookmark>())
        return bookmarked(organize::add_bookmark(document, bookmark_path(e->parent), position_index(e->position),
                                                 e->title, e->page));
    if (const auto* e = edit.get_if<RenameBookmark>())
        return bookmarked(organize::rename_bookmark(document, bookmark_path(e->path), e->title));
    if (const auto* e = edit.get_if<DeleteBookmark>())
        return bookmarked(organize::delete_bookmark(document, bookmark_path(e->path)));
    if (const auto* e = edit.get_if<MoveBookmark>())
        return bookmarked(organize::move_bookmark(document, bookmark_path(e->path), bookmark_path(e->new_parent),
                                                  position_index(e->position)));
    if (const auto* e = edit.get_if<SetBookmarkDestination>())
        return bookmarked(organize::set_bookmark_destination(document, bookmark_path(e->path), e->page));
    if (edit.get_if<BookmarksFromStructure>()) return bookmarks_from_structure(document);
    return std::unexpected(EngineError::not_available(edit.label().text));
}

std::optional<EngineError> check_page_count_agrees(const cos::Document& document, const Edit& edit,
                                                   const EditContext& context) {
    if (!changes_pages(edit)) return std::nullopt;
    // The root's Count, checked against its kids, settles the usual case without
    // walking every page; a disagreement is settled by the whole walk.
    if (organize::counted_page_total(document) == context.page_count) return std::nullopt;
    auto count = organize::collect_pages(document);
    if (!count) return std::nullopt;  // the arm itself reports the missing page tree
    if (*count == context.page_count) return std::nullopt;
    return EngineError::from_organize("the page tree of this document holds " + std::to_string(*count) +
                                      " pages but " + std::to_string(context.page_count) +
                                      " are shown; the page change was refused so that it cannot land on a page you "
                                      "did not see");
}

}  // namespace zantorel::engine

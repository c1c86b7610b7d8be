// The arms of page content: the user's added text and image items and the removal
// of page decorations, each one call of the edit library on the working copy.
// Page content operations the edit library does not offer yet answer "not
// available yet".
#include <numeric>

#include "dispatch.hpp"
#include "services.hpp"
#include "zantorel/content/page.hpp"
#include "zantorel/edit/added.hpp"
#include "zantorel/edit/marked.hpp"

namespace zantorel::engine {

namespace {

EngineError page_edit_error(const edit::EditError& error) { return EngineError(EngineError::Kind::PageEdit, error.message()); }

template <class T>
DispatchResult edited(const edit::EditResult<T>& result) {
    if (!result) return std::unexpected(page_edit_error(result.error()));
    return {};
}

DispatchResult remove_decorations(cos::Document& document, DecorationKind kind) {
    std::vector<std::uint64_t> pages(content::list_pages(document).size());
    std::iota(pages.begin(), pages.end(), std::uint64_t{0});
    auto removed = edit::remove_decorations(document, pages, kind);
    if (!removed) return std::unexpected(page_edit_error(removed.error()));
    if (*removed == 0) return std::unexpected(EngineError(EngineError::Kind::PageEdit, "there is nothing to remove"));
    return {};
}

}  // namespace

PageAdditions services::collect_added_items(const cos::Document& document) {
    return edit::collect_added_items(document);
}

bool addresses_page_content(const Edit& edit) {
    using namespace edits;
    return edit.get_if<AddTextItem>() || edit.get_if<EditAddedItem>() || edit.get_if<ArrangeAddedItem>() ||
           edit.get_if<DeleteAddedItem>() || edit.get_if<RemovePageDecoration>();
}

DispatchResult dispatch_page_edit(cos::Document& document, const Edit& edit, EditContext&) {
    using namespace edits;
    if (const auto* e = edit.get_if<AddTextItem>()) return edited(edit::add_added_item(document, e->page, e->params));
    if (const auto* e = edit.get_if<EditAddedItem>())
        return edited(edit::update_added_item(document, e->page, e->item, e->params));
    if (const auto* e = edit.get_if<ArrangeAddedItem>())
        return edited(edit::set_added_item_behind(document, e->page, e->item, e->to_back));
    if (const auto* e = edit.get_if<DeleteAddedItem>()) return edited(edit::delete_added_item(document, e->page, e->item));
    if (const auto* e = edit.get_if<RemovePageDecoration>()) return remove_decorations(document, e->which);
    return std::unexpected(EngineError::not_available(edit.label().text));
}

}  // namespace zantorel::engine

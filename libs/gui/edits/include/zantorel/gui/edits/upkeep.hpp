// What a tab must refresh and select after the engine accepted an edit, decided from
// the edit, the document as it was before it and the document as it is now. Pure
// functions: the edit runner applies their answers to the tab.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "zantorel/engine/document.hpp"
#include "zantorel/engine/edit.hpp"

namespace zantorel::gui::edits {

using FieldList = std::shared_ptr<const std::vector<engine::FormField>>;

// The document as it was before an edit: its field list (shared, so the engine's
// replacement leaves it readable), its page count and whether it had no XFA layout.
// A document that is not open has no list, no pages and counts as having no layout.
struct EditSnapshot {
    FieldList fields;
    std::uint64_t page_count = 0;
    bool without_xfa_layout = true;
};
EditSnapshot take_snapshot(const engine::Engine& engine, engine::DocId id);

// The document after the edit, as far as the refresh looks at it.
struct DocumentAfter {
    FieldList fields;
    std::uint64_t page_count = 0;
    bool without_xfa_layout = true;
};
DocumentAfter document_after(const engine::OpenDocument& document);

// The page a form widget lies on, when known (tests/upkeep_test.cpp numbers them itself).
using WidgetPage = std::function<std::optional<std::size_t>(const cos::ObjectId& widget)>;

// A form field whose new value is drawn over its page until the page's new image arrives.
struct AwaitingRedraw {
    std::string field;
    std::size_t page = 0;
    friend auto operator<=>(const AwaitingRedraw&, const AwaitingRedraw&) = default;
};

// The pages whose fields were added, removed or changed between two field lists, and
// the fields whose values changed (or that are new) on each of their pages.
struct FieldListChange {
    std::set<std::size_t> pages;
    std::set<AwaitingRedraw> awaiting_redraw;
};
FieldListChange compare_field_lists(const std::vector<engine::FormField>& before,
                                    const std::vector<engine::FormField>& after, const WidgetPage& widget_page);

// How much of a tab an accepted edit refreshes: the one page it names, the pages of
// the fields it changed (possibly none), or everything.
struct RefreshPlan {
    enum class Scope : std::uint8_t { OnePage, ChangedFields, Everything };
    Scope scope = Scope::Everything;
    std::vector<std::size_t> pages;  // ascending; OnePage and ChangedFields
    std::set<AwaitingRedraw> awaiting_redraw;
};
// Without a widget page lookup the changed-fields refresh can't tell the pages, so a
// form edit refreshes everything.
RefreshPlan plan_refresh(const engine::Edit& edit, const EditSnapshot& before, const DocumentAfter& after,
                         const WidgetPage& widget_page);

// The page of an edit that changes one page only (a comment, an image, an added item,
// a paragraph), when the edit is of that kind.
std::optional<std::uint64_t> single_page_of(const engine::Edit& edit);

// Whether the edit is one of the form edits whose refresh is limited to changed fields.
bool is_form_only_edit(const engine::Edit& edit);

// The page selection an accepted edit leaves, as `DocumentTab::select_pages` takes it:
// none when the edit leaves the selection alone, an empty list to clear it.
std::optional<std::vector<std::size_t>> selection_after(const engine::Edit& edit, std::uint64_t page_count);

}  // namespace zantorel::gui::edits

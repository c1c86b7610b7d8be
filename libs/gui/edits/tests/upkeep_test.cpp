#include <gtest/gtest.h>

#include <map>

#include "zantorel/gui/edits/upkeep.hpp"

namespace zantorel::gui::edits {
namespace {

namespace ed = engine::edits;
using Scope = RefreshPlan::Scope;

cos::ObjectId widget(std::uint32_t n) { return cos::ObjectId{n, 0}; }

engine::FormField field(std::string name, std::vector<std::uint32_t> widgets, std::vector<std::string> values = {}) {
    engine::FormField f;
    f.name = std::move(name);
    for (std::uint32_t w : widgets) f.widgets.push_back(forms::FieldWidget{.id = widget(w)});
    f.value = std::move(values);
    return f;
}

// Widget n lies on page n / 10; widgets from 100 on have no known page.
WidgetPage pages_by_number() {
    return [](const cos::ObjectId& w) -> std::optional<std::size_t> {
        if (w.number >= 100) return std::nullopt;
        return w.number / 10;
    };
}

FieldList list(std::vector<engine::FormField> fields) {
    return std::make_shared<const std::vector<engine::FormField>>(std::move(fields));
}

TEST(Upkeep, RefreshChoice) {
    const FieldList before = list({field("name", {10}, {"Ann"}), field("total", {20}, {"1"})});
    const FieldList filled = list({field("name", {10}, {"Bob"}), field("total", {20}, {"1"})});
    const FieldList calculated = list({field("name", {10}, {"Bob"}), field("total", {20}, {"2"})});
    struct Case {
        const char* what;
        engine::Edit edit;
        EditSnapshot before;
        DocumentAfter after;
        Scope scope;
        std::vector<std::size_t> pages;
    };
    const std::vector<Case> cases = {
        {"rotating pages is not a one-page edit", ed::RotatePages{{0}, 90}, {before, 3, true}, {before, 3, true},
         Scope::Everything, {}},
        {"a new comment refreshes its page", ed::AddComment{{.page = 2}}, {before, 3, true}, {before, 3, true},
         Scope::OnePage, {2}},
        {"the object tool's move names its page", ed::MoveObjects{.page = 1}, {}, {}, Scope::OnePage, {1}},
        {"the other kind called Move object does not", ed::MoveTag{}, {before, 3, true}, {before, 3, true},
         Scope::Everything, {}},
        {"a stamp from a file refreshes everything", ed::AddStamp{.page = 1}, {}, {}, Scope::Everything, {}},
        {"filling in one field refreshes its page", ed::FillField{"name", {}}, {before, 3, true}, {filled, 3, true},
         Scope::ChangedFields, {1}},
        {"a calculated field on another page follows", ed::FillField{"name", {}}, {before, 3, true},
         {calculated, 3, true}, Scope::ChangedFields, {1, 2}},
        {"a value filled in again refreshes nothing", ed::FillField{"name", {}}, {before, 3, true}, {before, 3, true},
         Scope::ChangedFields, {}},
        {"a changed page count refreshes everything", ed::FillField{"name", {}}, {before, 3, true},
         {filled, 4, true}, Scope::Everything, {}},
        {"an XFA layout before refreshes everything", ed::FillField{"name", {}}, {before, 3, false},
         {filled, 3, true}, Scope::Everything, {}},
        {"an XFA layout after refreshes everything", ed::FillField{"name", {}}, {before, 3, true},
         {filled, 3, false}, Scope::Everything, {}},
        {"without a field list before", ed::ClearForm{}, {nullptr, 3, true}, {filled, 3, true}, Scope::Everything, {}},
        {"the field properties batch is a form edit", ed::Batch{"Change field properties", {}}, {before, 3, true},
         {filled, 3, true}, Scope::ChangedFields, {1}},
        {"another batch is not", ed::Batch{"Mark for redaction", {}}, {before, 3, true}, {filled, 3, true},
         Scope::Everything, {}},
    };
    for (const Case& c : cases) {
        const RefreshPlan plan = plan_refresh(c.edit, c.before, c.after, pages_by_number());
        EXPECT_EQ(plan.scope, c.scope) << c.what;
        EXPECT_EQ(plan.pages, c.pages) << c.what;
    }
    // Without knowing where widgets lie, a form edit can only refresh everything.
    EXPECT_EQ(plan_refresh(ed::FillField{"name", {}}, {before, 3, true}, {filled, 3, true}, {}).scope,
              Scope::Everything);
}

TEST(Upkeep, FieldListComparison) {
    struct Case {
        const char* what;
        std::vector<engine::FormField> before;
        std::vector<engine::FormField> after;
        std::set<std::size_t> pages;
        std::set<AwaitingRedraw> awaiting;
    };
    engine::FormField with_options = field("choice", {30}, {"a"});
    engine::FormField other_widgets = field("choice", {30, 40}, {"a"});
    const std::vector<Case> cases = {
        {"a value change", {field("a", {10}, {"1"})}, {field("a", {10}, {"2"})}, {1}, {{"a", 1}}},
        {"a new field", {}, {field("b", {20, 30, 150})}, {2, 3}, {{"b", 2}, {"b", 3}}},
        {"a removed field", {field("c", {40})}, {}, {4}, {}},
        {"a change without new values", {with_options}, {other_widgets}, {3, 4}, {}},
        {"nothing changed", {field("a", {10}, {"1"})}, {field("a", {10}, {"1"})}, {}, {}},
        {"the first of equal names counts", {field("d", {10}, {"1"}), field("d", {50}, {"9"})},
         {field("d", {10}, {"1"})}, {}, {}},
    };
    for (const Case& c : cases) {
        const FieldListChange change = compare_field_lists(c.before, c.after, pages_by_number());
        EXPECT_EQ(change.pages, c.pages) << c.what;
        EXPECT_EQ(change.awaiting_redraw, c.awaiting) << c.what;
    }
}

TEST(Upkeep, SelectionAfterPageEdits) {
    using Pages = std::vector<std::size_t>;
    struct Case {
        const char* what;
        engine::Edit edit;
        std::uint64_t page_count;
        std::optional<Pages> selection;
    };
    const std::vector<Case> cases = {
        {"deleting clears the selection", ed::DeletePages{{1, 2}}, 3, Pages{}},
        {"moved pages stay selected, limited by the count", ed::MovePages{{0, 2}, 4}, 5, Pages{3, 4}},
        {"a page named twice counts once", ed::MovePages{{1, 1}, 0}, 5, Pages{0}},
        {"an empty move selects nothing", ed::MovePages{{}, 2}, 5, std::nullopt},
        {"a blank page is selected", ed::InsertBlankPage{.position = 1}, 4, Pages{1}},
        {"a blank page past the end selects the last", ed::InsertBlankPage{.position = 9}, 4, Pages{3}},
        {"other edits leave the selection", ed::RotatePages{{0}, 90}, 4, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(selection_after(c.edit, c.page_count), c.selection) << c.what;
}

}  // namespace
}  // namespace zantorel::gui::edits

#include "zantorel/gui/edits/upkeep.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "zantorel/engine/engine.hpp"

namespace zantorel::gui::edits {

namespace ed = engine::edits;

namespace {

template <class... Kinds>
bool is_one_of(const engine::Edit& edit) {
    return (edit.get_if<Kinds>() || ...);
}

bool same_record(const engine::FormField& a, const engine::FormField& b) {
    return a.name == b.name && a.id == b.id && a.kind == b.kind && a.value == b.value && a.widgets == b.widgets;
}

// The fields by name, the first of a name; a large form's lists are compared in one pass.
using FieldsByName = std::unordered_map<std::string_view, const engine::FormField*>;
FieldsByName by_name(const std::vector<engine::FormField>& fields) {
    FieldsByName out;
    out.reserve(fields.size());
    for (const engine::FormField& field : fields) out.try_emplace(field.name, &field);
    return out;
}

const engine::FormField* find_by_name(const FieldsByName& fields, const std::string& name) {
    const auto it = fields.find(name);
    return it == fields.end() ? nullptr : it->second;
}

void add_widget_pages(const engine::FormField& field, const WidgetPage& widget_page, std::set<std::size_t>& pages) {
    for (const forms::FieldWidget& widget : field.widgets)
        if (const auto page = widget_page(widget.id)) pages.insert(*page);
}

void await_redraw(const engine::FormField& field, const WidgetPage& widget_page, FieldListChange& change) {
    for (const forms::FieldWidget& widget : field.widgets)
        if (const auto page = widget_page(widget.id)) change.awaiting_redraw.insert({field.name, *page});
}

}  // namespace

EditSnapshot take_snapshot(const engine::Engine& engine, engine::DocId id) {
    const engine::OpenDocument* doc = engine.document(id);
    if (!doc) return {};
    return {doc->form_fields(), doc->summary().page_count(), !doc->xfa_layout_summary().has_value()};
}

DocumentAfter document_after(const engine::OpenDocument& document) {
    return {document.form_fields(), document.summary().page_count(), !document.xfa_layout_summary().has_value()};
}

namespace {

// Both lists hold the same names in the same order: what most edits of a form leave.
bool same_names_in_order(const std::vector<engine::FormField>& before, const std::vector<engine::FormField>& after) {
    return before.size() == after.size() &&
           std::ranges::equal(before, after, {}, &engine::FormField::name, &engine::FormField::name);
}

void compare_changed_field(const engine::FormField& old, const engine::FormField& field,
                           const WidgetPage& widget_page, FieldListChange& change) {
    if (same_record(old, field)) return;
    add_widget_pages(field, widget_page, change.pages);
    add_widget_pages(old, widget_page, change.pages);
    if (old.value != field.value) await_redraw(field, widget_page, change);
}

}  // namespace

FieldListChange compare_field_lists(const std::vector<engine::FormField>& before,
                                    const std::vector<engine::FormField>& after, const WidgetPage& widget_page) {
    FieldListChange change;
    // Each field against its own earlier record, without looking thousands of names up.
    if (same_names_in_order(before, after)) {
        for (std::size_t i = 0; i < after.size(); ++i) compare_changed_field(before[i], after[i], widget_page, change);
        return change;
    }
    const FieldsByName before_names = by_name(before);
    const FieldsByName after_names = by_name(after);
    for (const engine::FormField& field : after) {
        const engine::FormField* old = find_by_name(before_names, field.name);
        if (!old) {
            add_widget_pages(field, widget_page, change.pages);
            await_redraw(field, widget_page, change);
            continue;
        }
        compare_changed_field(*old, field, widget_page, change);
    }
    for (const engine::FormField& old : before)
        if (!find_by_name(after_names, old.name)) add_widget_pages(old, widget_page, change.pages);
    return change;
}

std::optional<std::uint64_t> single_page_of(const engine::Edit& edit) {
    return std::visit(
        [](const auto& e) -> std::optional<std::uint64_t> {
            using T = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<T, ed::AddComment>) {
                return e.comment.page;
            } else if constexpr (std::is_same_v<T, ed::DeleteComment> || std::is_same_v<T, ed::EditComment> ||
                                 std::is_same_v<T, ed::ReplyToComment> || std::is_same_v<T, ed::SetCommentStatus> ||
                                 std::is_same_v<T, ed::MoveComment> || std::is_same_v<T, ed::ResizeComment> ||
                                 std::is_same_v<T, ed::SetCommentStyle> || std::is_same_v<T, ed::SetCommentFill> ||
                                 std::is_same_v<T, ed::SetCommentDetails> || std::is_same_v<T, ed::EditParagraph> ||
                                 std::is_same_v<T, ed::EditStyledText> || std::is_same_v<T, ed::EditImage> ||
                                 std::is_same_v<T, ed::MoveObjects> || std::is_same_v<T, ed::AddTextItem> ||
                                 std::is_same_v<T, ed::AddImageItem> || std::is_same_v<T, ed::EditAddedItem> ||
                                 std::is_same_v<T, ed::ArrangeAddedItem> || std::is_same_v<T, ed::DeleteAddedItem> ||
                                 std::is_same_v<T, ed::ReplaceAddedImage>) {
                return e.page;
            } else {
                return std::nullopt;
            }
        },
        edit.value());
}

bool is_form_only_edit(const engine::Edit& edit) {
    if (const auto* batch = edit.get_if<ed::Batch>())
        return batch->name == "Change field properties" ||
               (!batch->edits.empty() && std::ranges::all_of(batch->edits, is_one_of<ed::SetFieldsHidden>));
    return is_one_of<ed::FillField, ed::ClearForm, ed::AddField, ed::SetFieldProperties, ed::SetFieldImage,
                     ed::DuplicateField, ed::DeleteField, ed::SetFieldScript, ed::RunJavaScript,
                     ed::SetFieldsHidden>(edit);
}

RefreshPlan plan_refresh(const engine::Edit& edit, const EditSnapshot& before, const DocumentAfter& after,
                         const WidgetPage& widget_page) {
    if (const auto page = single_page_of(edit))
        return {RefreshPlan::Scope::OnePage, {static_cast<std::size_t>(*page)}, {}};
    const bool form_only = before.fields && after.fields && widget_page && before.page_count == after.page_count &&
                           before.without_xfa_layout && after.without_xfa_layout && is_form_only_edit(edit);
    if (!form_only) return {};
    FieldListChange change = compare_field_lists(*before.fields, *after.fields, widget_page);
    return {RefreshPlan::Scope::ChangedFields, {change.pages.begin(), change.pages.end()},
            std::move(change.awaiting_redraw)};
}

std::optional<std::vector<std::size_t>> selection_after(const engine::Edit& edit, std::uint64_t page_count) {
    if (edit.get_if<ed::DeletePages>()) return std::vector<std::size_t>{};
    if (const auto* move = edit.get_if<ed::MovePages>()) {
        const std::set<std::uint64_t> moved(move->pages.begin(), move->pages.end());
        const std::uint64_t n = moved.size();
        if (n == 0) return std::nullopt;
        const std::uint64_t start = std::min(move->target, page_count >= n ? page_count - n : 0);
        std::vector<std::size_t> pages;
        for (std::uint64_t i = 0; i < n; ++i) pages.push_back(static_cast<std::size_t>(start + i));
        return pages;
    }
    if (const auto* blank = edit.get_if<ed::InsertBlankPage>()) {
        const std::uint64_t last = page_count == 0 ? 0 : page_count - 1;
        return std::vector<std::size_t>{static_cast<std::size_t>(std::min(last, blank->position))};
    }
    return std::nullopt;
}

}  // namespace zantorel::gui::edits

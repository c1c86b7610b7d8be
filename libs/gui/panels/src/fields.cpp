// The order, texts and selection of the form-field list.
#include "zantorel/gui/panels/fields.hpp"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/widgets/text.hpp"

namespace zantorel::gui::panels {

std::string_view field_kind_name(render::ListedFieldKind kind) {
    switch (kind) {
        case render::ListedFieldKind::TextField: return "Text";
        case render::ListedFieldKind::CheckBox: return "CheckBox";
        case render::ListedFieldKind::RadioButton: return "Radio";
        case render::ListedFieldKind::Button: return "PushButton";
        case render::ListedFieldKind::Dropdown: return "Combo";
        case render::ListedFieldKind::ListBox: return "List";
        case render::ListedFieldKind::Signature: return "Signature";
        case render::ListedFieldKind::Other: break;
    }
    return "Unknown";
}

std::string_view field_kind_icon(render::ListedFieldKind kind) {
    switch (kind) {
        case render::ListedFieldKind::TextField: return "text-cursor-input";
        case render::ListedFieldKind::CheckBox: return "check-circle-2";
        case render::ListedFieldKind::RadioButton: return "circle";
        case render::ListedFieldKind::Button: return "square";
        case render::ListedFieldKind::Dropdown: return "chevron-down";
        case render::ListedFieldKind::ListBox: return "list";
        case render::ListedFieldKind::Signature: return "signature";
        case render::ListedFieldKind::Other: break;
    }
    return "square";
}

namespace {

// The form model's first field of each name: the list is ordered every frame, and a
// search of the model for every listed field would cost the square of a large form's size.
std::unordered_map<std::string_view, const engine::FormField*> fields_by_name(std::span<const engine::FormField> model) {
    std::unordered_map<std::string_view, const engine::FormField*> out;
    out.reserve(model.size());
    for (const engine::FormField& f : model) out.try_emplace(f.name, &f);
    return out;
}

std::optional<std::size_t> tab_key(const engine::FormField* field) {
    if (!field || field->widgets.empty()) return std::nullopt;
    std::optional<std::size_t> least;
    for (const forms::FieldWidget& w : field->widgets)
        if (w.tab_order && (!least || *w.tab_order < *least)) least = w.tab_order;
    // A field whose widgets have no tab position still sorts before unknown fields.
    return least.value_or(std::numeric_limits<std::size_t>::max() - 1);
}

std::optional<FieldKey> selection_key(const engine::FormField* field, std::optional<std::uint64_t> page) {
    if (!field) return std::nullopt;
    for (std::size_t i = 0; i < field->widgets.size(); ++i) {
        const std::optional<std::size_t>& on = field->widgets[i].page;
        if (page ? (on && *on == *page) : !on) return FieldKey{field->name, i};
    }
    return std::nullopt;
}

}  // namespace

std::vector<FieldRow> ordered_field_rows(std::span<const render::FieldInfo> fields,
                                         std::span<const engine::FormField> model) {
    // Sorted as small records: the rows' selection keys hold names, and moving thousands of
    // them through a stable sort costs more than the sort itself.
    struct Sorted {
        std::size_t entry;
        std::optional<std::size_t> group;
        std::optional<std::size_t> tab;
        const engine::FormField* field;
    };
    std::vector<Sorted> rows;
    rows.reserve(fields.size());
    const auto by_name = fields_by_name(model);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const render::FieldInfo& f = fields[i];
        const auto found = by_name.find(f.name);
        const engine::FormField* field = found == by_name.end() ? nullptr : found->second;
        std::optional<std::size_t> group;
        if (f.page) group = static_cast<std::size_t>(*f.page);
        rows.push_back({i, group, tab_key(field), field});
    }
    std::ranges::stable_sort(rows, [](const Sorted& a, const Sorted& b) {
        if (a.group != b.group) return !a.group || (b.group && *a.group < *b.group);
        if (a.tab.has_value() != b.tab.has_value()) return a.tab.has_value();
        return a.tab && *a.tab < *b.tab;
    });
    std::vector<FieldRow> out;
    out.reserve(rows.size());
    for (const Sorted& s : rows) out.push_back(FieldRow{s.entry, s.group, selection_key(s.field, fields[s.entry].page)});
    return out;
}

const std::vector<FieldRow>& cached_field_rows(FieldRowsCache& cache, std::span<const render::FieldInfo> fields,
                                               std::span<const engine::FormField> model, engine::DocId doc,
                                               std::uint64_t revision) {
    const bool same = cache.filled && cache.doc == doc && cache.revision == revision && cache.fields == fields.data() &&
                      cache.field_count == fields.size() && cache.model == model.data() &&
                      cache.model_count == model.size();
    if (!same) {
        cache = FieldRowsCache{doc, revision, fields.data(), fields.size(), model.data(), model.size(), true,
                               ordered_field_rows(fields, model)};
    }
    return cache.rows;
}

std::string shown_field_value(std::string_view value) {
    if (char_count(value) < 19) return std::string(value);
    return std::string(first_chars(value, 17)) + "\u2026";
}

std::string field_hover_text(const render::FieldInfo& field) {
    std::string text = i18n::fill_placeholders(i18n::tr("{kind} field"), {{"kind", i18n::tr(field_kind_name(field.kind))}});
    if (field.tooltip) text += " \u2014 " + *field.tooltip;
    if (field.has_actions) text += "\n" + std::string(i18n::tr("Has JavaScript actions (run in M6)"));
    return text;
}

std::string field_group_heading(std::optional<std::size_t> page, std::span<const render::PageGeometry> pages) {
    if (!page || *page >= pages.size()) return std::string(i18n::tr("Unplaced"));
    return i18n::fill_placeholders(i18n::tr("Page {label}"), {{"label", pages[*page].label}});
}

}  // namespace zantorel::gui::panels

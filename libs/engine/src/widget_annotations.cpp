#include "zantorel/engine/widget_annotations.hpp"

#include <unordered_map>

#include "zantorel/annot/addressing.hpp"

namespace zantorel::engine {

namespace {

struct WidgetOfField {
    std::size_t field = 0;
    std::size_t widget = 0;
    cos::ObjectId id;
};

// The form model's widgets by object number, the first field's where two claim one.
std::unordered_map<std::uint32_t, WidgetOfField> widgets_by_number(const std::vector<FormField>& fields) {
    std::unordered_map<std::uint32_t, WidgetOfField> out;
    for (std::size_t f = 0; f < fields.size(); ++f)
        for (std::size_t w = 0; w < fields[f].widgets.size(); ++w) {
            const cos::ObjectId id = fields[f].widgets[w].id;
            out.try_emplace(id.number, WidgetOfField{f, w, id});
        }
    return out;
}

// The page's Annots as it stands, or nothing when the page can't be read.
std::optional<cos::Array> annots_of(const OpenDocument& document, std::uint64_t page) {
    if (!document.editor()) return std::nullopt;
    const cos::Document& tree = document.editor()->document;
    const annot::AnnotResult<cos::ObjectId> id = annot::page_id(tree, static_cast<std::size_t>(page));
    if (!id) return std::nullopt;
    return annot::page_annots(tree, id->number);
}

std::optional<AnnotatedWidget> widget_of_entry(const cos::Object& entry, std::uint64_t index,
                                               const std::unordered_map<std::uint32_t, WidgetOfField>& widgets) {
    const std::optional<cos::ObjectId> ref = entry.as_reference();
    if (!ref) return std::nullopt;
    const auto found = widgets.find(ref->number);
    if (found == widgets.end() || found->second.id != *ref) return std::nullopt;
    return AnnotatedWidget{index, found->second.field, found->second.widget, *ref};
}

}  // namespace

std::vector<AnnotatedWidget> page_widget_annotations(const OpenDocument& document, std::uint64_t page) {
    std::vector<AnnotatedWidget> out;
    const std::optional<cos::Array> annots = annots_of(document, page);
    if (!annots || !document.form_fields() || document.form_fields()->empty()) return out;
    const auto widgets = widgets_by_number(*document.form_fields());
    for (std::size_t i = 0; i < annots->size(); ++i)
        if (std::optional<AnnotatedWidget> widget = widget_of_entry((*annots)[i], i, widgets)) out.push_back(*widget);
    return out;
}

std::optional<AnnotatedWidget> widget_at_annotation(const OpenDocument& document, std::uint64_t page,
                                                    std::uint64_t index) {
    const std::optional<cos::Array> annots = annots_of(document, page);
    if (!annots || index >= annots->size() || !document.form_fields()) return std::nullopt;
    return widget_of_entry((*annots)[static_cast<std::size_t>(index)], index, widgets_by_number(*document.form_fields()));
}

}  // namespace zantorel::engine

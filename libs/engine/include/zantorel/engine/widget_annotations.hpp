// Where the widgets of a document's form fields stand among its pages' annotations:
// a request that names an annotation by its page and its position in the page's Annots
// (as comments are named) can tell a field's widget from a comment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "zantorel/cos/object.hpp"
#include "zantorel/engine/document.hpp"

namespace zantorel::engine {

// An entry of a page's Annots that is a widget of one of the document's form fields.
struct AnnotatedWidget {
    std::uint64_t index = 0;  // position in the page's Annots
    std::size_t field = 0;    // in OpenDocument::form_fields()
    std::size_t widget = 0;   // in that field's widgets
    cos::ObjectId id;         // the widget's object
    friend bool operator==(const AnnotatedWidget&, const AnnotatedWidget&) = default;
};

// The entries of the page's Annots that are widgets of the form model's fields, in
// Annots order; a widget two fields claim counts for the first. Empty without an object
// tree or when the page can't be read. An entry stored inside Annots (without an object
// of its own) is no field's widget.
std::vector<AnnotatedWidget> page_widget_annotations(const OpenDocument& document, std::uint64_t page);
// The widget at the position of the page's Annots; none when that entry is no field's widget.
std::optional<AnnotatedWidget> widget_at_annotation(const OpenDocument& document, std::uint64_t page,
                                                    std::uint64_t index);

}  // namespace zantorel::engine

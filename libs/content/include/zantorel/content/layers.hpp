// Layers (optional-content groups) a document's default settings turn off, and whether
// a piece of content marked with a layer is hidden by them.
#pragma once

#include <span>
#include <vector>

#include "zantorel/cos/document.hpp"

namespace zantorel::content {

// The layers that are off by the document's default settings.
std::vector<cos::ObjectId> hidden_layer_groups(const cos::Document& document);

// The layers that are off as the document is viewed: the viewer's own settings where it
// keeps them (cos::Document::layers_off_in_view), else the default settings'.
std::vector<cos::ObjectId> layers_off_in_view(const cos::Document& document);

// Whether an optional-content value (a layer or a membership dictionary, or a reference
// to one) is hidden by the hidden layers: a layer among them, or a membership whose
// every layer is among them.
bool oc_is_hidden(const cos::Document& document, std::span<const cos::ObjectId> hidden_groups,
                  const cos::Object& value);

}  // namespace zantorel::content

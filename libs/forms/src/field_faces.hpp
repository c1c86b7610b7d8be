// A text or choice field's new normal appearances, built apart from storing them, so
// that a recalculation can build those of many fields at once.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/forms/appearance.hpp"
#include "zantorel/forms/model.hpp"
#include "zantorel/forms/values.hpp"

namespace zantorel::forms::detail {

// One face per widget of the field showing the values, or `display` as it stands
// (a custom format script's text). Only reads the document.
std::vector<TextAppearance> build_field_faces(const cos::Document& document, const FormField& field,
                                              const std::vector<std::string>& values,
                                              const std::optional<std::string>& display);

// Each face stored as a new stream and made its widget's normal appearance, in widget
// order; NeedAppearances set when a face could not draw a character.
FormResult<void> store_field_faces(cos::Document& document, const FormField& field, std::vector<TextAppearance> faces);

}  // namespace zantorel::forms::detail

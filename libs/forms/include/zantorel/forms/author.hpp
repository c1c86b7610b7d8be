// Form authoring: the AcroForm dictionary every operation that adds form content
// starts from, and listing new fields in it.
#pragma once

#include "zantorel/cos/document.hpp"
#include "zantorel/cos/object.hpp"
#include "zantorel/forms/error.hpp"

namespace zantorel::forms {

// Makes sure the catalog's AcroForm is an object of its own with Fields, DA (the
// default appearance of the field model) and the standard text fonts Helv, TiRo and
// Cour in DR (never ZapfDingbats: check marks are drawn as paths); its id.
FormResult<cos::ObjectId> ensure_acroform(cos::Document& document);
// Appends a reference to the field to the AcroForm's Fields, written as a direct array.
void append_field_to_acroform(cos::Document& document, cos::ObjectId acroform, cos::ObjectId field);

}  // namespace zantorel::forms

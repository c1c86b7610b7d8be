// The writer's private steps on the AcroForm shared by the overrides and the re-layout.
#pragma once

#include "zantorel/xfa/convert.hpp"
#include "zantorel/xfa/static_form.hpp"

namespace zantorel::xfa {

// Stores a changed AcroForm: under its own id, else directly in the catalog.
XfaResult<void> store_acroform(cos::Document& document, const AcroFormCopy& acroform);
// Leaves in the AcroForm's Fields only the fields no earlier conversion wrote.
XfaResult<void> drop_written_fields(cos::Document& document);


using SignedFields = std::unordered_map<std::string, SignedField>;
// The signed signature fields of the AcroForm by full name; a field an earlier run wrote
// under its SOM path.
SignedFields collect_signed_fields(const cos::Document& document);
// The writer, carrying over these signatures too (collected before the fields they were
// found on were dropped); those found in the AcroForm itself come on top.
XfaResult<StaticFormOutput> write_static_form_keeping(cos::Document& document, const std::vector<LaidOutPage>& pages,
                                                      SignedFields signed_fields);

}  // namespace zantorel::xfa

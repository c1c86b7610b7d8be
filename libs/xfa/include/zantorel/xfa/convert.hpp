// Turning a dynamic XFA form into static AcroForm pages, and laying it out again after
// scripts changed what is shown: the presence and access overrides that scripts set,
// stored in the AcroForm under `ZTXfaOverrides` and applied to the template before every
// layout.
//
// Both entries work on a copy of the document and hand it back only when every step
// succeeded, so a failure leaves the document as it was.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "zantorel/cos/document.hpp"
#include "zantorel/xfa/error.hpp"
#include "zantorel/xfa/packets.hpp"
#include "zantorel/xfa/template.hpp"

namespace zantorel::xfa {

// Presence and access texts by SOM path, in byte order of the paths.
struct XfaOverrides {
    std::map<std::string, std::string> presence;
    std::map<std::string, std::string> access;
    friend bool operator==(const XfaOverrides&, const XfaOverrides&) = default;
};

// Each map is stored with at most this many entries.
inline constexpr std::size_t kMaxStoredOverrides = 10'000;

// The AcroForm dictionary and its id when the catalog refers to it.
struct AcroFormCopy {
    cos::Dictionary dictionary;
    std::optional<cos::ObjectId> id;
};
std::optional<AcroFormCopy> read_acroform(const cos::Document& document);
// Sets the catalog's AcroForm to the direct dictionary and stores the catalog.
cos::CosResult<void> set_catalog_acroform(cos::Document& document, cos::ObjectId catalog, cos::Dictionary acroform);

// The stored overrides; empty maps when there are none.
XfaOverrides read_xfa_overrides(const cos::Document& document);
// Stores the overrides (removes the entry when both maps are empty); nothing is written
// without a catalog or an AcroForm.
XfaResult<void> write_xfa_overrides(cos::Document& document, const XfaOverrides& overrides);
// A copy of the template with the overrides of each node's first instance applied.
XfaTemplate apply_xfa_overrides(const XfaTemplate& form_template, const XfaOverrides& overrides);

// The form laid out from the caller's template (with the stored overrides) and written in
// place of the pages and fields an earlier run wrote.
XfaResult<XfaLayoutSummary> relayout_xfa_form(cos::Document& document, const XfaTemplate& form_template);
// The same with the data the caller read from the document's packets, whose joined text
// held source_bytes bytes (read_xfa_form gives both from one reading).
XfaResult<XfaLayoutSummary> relayout_xfa_form(cos::Document& document, const XfaTemplate& form_template,
                                              const std::optional<DataNode>& data, std::size_t source_bytes);

// A dynamic form laid out from its own template and data and written as static pages.
XfaResult<XfaLayoutSummary> convert_xfa(cos::Document& document);

}  // namespace zantorel::xfa

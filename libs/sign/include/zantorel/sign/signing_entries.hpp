// The entries signing sets in existing objects: each setter reads the object by
// number, sets one key of its dictionary (a stream keeps its data) and stores the
// copy again under the same number and generation, so that the update carries it.
// An object that is not a dictionary fails with the object layer's not-a-dictionary
// error for the id, and nothing changes.
#pragma once

#include "zantorel/cos/document.hpp"
#include "zantorel/sign/error.hpp"

namespace zantorel::sign {

// /Perms of the catalog (certification).
SignResult<void> set_entry_perms(cos::Document& document, cos::ObjectId id, cos::Dictionary perms);
// /V of a signature field: the new signature dictionary.
SignResult<void> set_entry_v(cos::Document& document, cos::ObjectId id, cos::ObjectId signature);
// /Annots of a page whose array is direct or absent.
SignResult<void> set_entry_annots(cos::Document& document, cos::ObjectId id, cos::Array annots);
// /AcroForm of the catalog, when the form dictionary is direct or new.
SignResult<void> set_entry_acroform(cos::Document& document, cos::ObjectId id, cos::Dictionary form);
// /AP of a widget.
SignResult<void> set_entry_ap(cos::Document& document, cos::ObjectId id, cos::Dictionary appearance);
// /SigFlags 3 (signatures exist, append only) of a form dictionary of its own.
SignResult<void> set_entry_sig_flags(cos::Document& document, cos::ObjectId id);
// /SigFlags 3 inside the catalog's /AcroForm when that is a direct dictionary; the
// catalog is stored again either way.
SignResult<void> set_acroform_sig_flags(cos::Document& document, cos::ObjectId catalog);

}  // namespace zantorel::sign

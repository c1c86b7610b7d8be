// The PDF/A conversion as an edit of the working copy.
#pragma once

#include "dispatch.hpp"

namespace zantorel::engine {

// Converts the working copy (dropped by the transaction when this fails). Removing
// the encryption needs owner access, as removing security does.
DispatchResult convert_to_pdfa_edit(cos::Document& document, const edits::ConvertToPdfa& edit);

}  // namespace zantorel::engine

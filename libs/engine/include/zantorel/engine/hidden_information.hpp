// What "Remove hidden information" lists for an open document: the count of each
// category of hidden information, from the redaction library's scan.
#pragma once

#include <vector>

#include "zantorel/engine/document.hpp"
#include "zantorel/redact/sanitize.hpp"

namespace zantorel::engine {

using HiddenInfoCount = redact::HiddenInfoCount;

// The nine counts in category order; empty when the document has no object tree to
// read. The document is not changed.
std::vector<HiddenInfoCount> hidden_information(const OpenDocument& document);

}  // namespace zantorel::engine

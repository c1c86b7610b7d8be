// The PDF/X identity of a document (output intents, version and conformance keys,
// Trapped, metadata) read as a state, compared, and written into another document.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/organize/copy.hpp"
#include "zantorel/organize/error.hpp"

namespace zantorel::organize {

// What identifies one output intent: its S name, the bytes of its
// OutputConditionIdentifier and the (decoded) bytes of its DestOutputProfile.
struct OutputIntentKey {
    std::string subtype;
    std::string condition;
    std::string profile;
    friend bool operator==(const OutputIntentKey&, const OutputIntentKey&) = default;
};

struct PdfxState {
    std::vector<OutputIntentKey> intent_keys;
    std::optional<std::string> version;
    std::optional<std::string> conformance;
    // The catalog's OutputIntents as stored, for copying.
    std::optional<cos::Object> output_intents;
    std::optional<std::string> trapped;  // "True", "False" or "Unknown"
    bool has_metadata = false;

    // Intent keys, version, conformance and trapped value equal.
    friend bool operator==(const PdfxState& a, const PdfxState& b) {
        return a.intent_keys == b.intent_keys && a.version == b.version && a.conformance == b.conformance &&
               a.trapped == b.trapped;
    }
};

// Never fails: whatever is missing or malformed is absent from the state.
PdfxState read_pdfx_state(const cos::Document& doc);
// Copies the output intents (through `map`, which it extends) into the destination's
// catalog and, when the state has a version, writes the identification entries into
// Info and a new metadata packet when the source had one.
OrganizeResult<void> write_pdfx_state(cos::Document& dest, const cos::Document* source, const PdfxState& state,
                                      IdMap& map);

}  // namespace zantorel::organize

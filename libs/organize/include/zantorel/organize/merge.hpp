// What copied pages bring along besides their objects: optional-content groups that
// join the destination's configuration, form fields that join its form, and (in a
// combine) the sources' attachments merged into one name tree.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/organize/error.hpp"

namespace zantorel::organize {

// Registers copied groups (source id, destination id) in the destination's
// OCProperties: each joins OCGs and Order, and ON or OFF as the source shows it by
// default (off when listed in OFF, or when BaseState is OFF and it is not in ON).
OrganizeResult<void> merge_optional_content(cos::Document& dest, const cos::Document& source,
                                            const std::vector<std::pair<cos::ObjectId, cos::ObjectId>>& layers);

// Adds references to the new top-level fields to the destination's AcroForm Fields
// (each once); the form dictionary ends as an object of its own.
OrganizeResult<void> merge_acroform_fields(cos::Document& dest, const std::vector<cos::ObjectId>& fields);

struct AttachmentEntry {
    std::string key;         // the name-tree key's bytes, not decoded
    cos::Object file_spec;   // already copied into the target
};

// Appends the source's EmbeddedFiles entries, copied into the target, in tree order.
// Fails only when the target has no object number left.
OrganizeResult<void> collect_attachments(cos::Document& target, const cos::Document& source,
                                         std::vector<AttachmentEntry>& out);
// Writes the entries as one name-tree node under the catalog's Names EmbeddedFiles;
// a repeated name gets " (2)", " (3)" ... (in UTF-16BE after a UTF-16BE name).
OrganizeResult<void> write_attachments(cos::Document& target, std::vector<AttachmentEntry> entries);

}  // namespace zantorel::organize

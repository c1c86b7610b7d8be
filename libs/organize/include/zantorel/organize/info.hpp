// Text entries of the document information dictionary (the trailer's Info).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "zantorel/cos/document.hpp"
#include "zantorel/cos/info.hpp"
#include "zantorel/organize/error.hpp"

namespace zantorel::organize {

// The entry's decoded text (cos::info_text), read where the rest of the library reads it.
using cos::info_text;
// Sets the entry, or removes it when no value is given. An Info that is not a
// referenced dictionary becomes a new object when a value is set.
OrganizeResult<void> set_info_entry(cos::Document& doc, std::string_view key, std::optional<cos::Object> value);
// The text trimmed of white space, stored as a PDF text string (removed when empty),
// then mirrored into the XMP metadata packet.
OrganizeResult<void> set_info_text(cos::Document& doc, std::string_view key, std::string_view text);

}  // namespace zantorel::organize

// Extracting an attachment's file content from a document.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "zantorel/base/bytes.hpp"
#include "zantorel/render/summary.hpp"

namespace zantorel::render {

// Largest attachment content handed out: 1 GiB. More fails, never truncates.
inline constexpr std::uint64_t kMaxAttachmentBytes = 1073741824ULL;

// The file content of the attachment that `info.source` names, or a message.
std::expected<base::ByteVec, std::string> extract_attachment(const base::SharedBytes& bytes,
                                                             const std::optional<std::string>& password,
                                                             const AttachmentInfo& info);
// As above with a smaller cap (for tests and callers with tighter budgets).
std::expected<base::ByteVec, std::string> extract_attachment(const base::SharedBytes& bytes,
                                                             const std::optional<std::string>& password,
                                                             const AttachmentInfo& info, std::uint64_t limit);

// A name from the document made safe to propose as a file name: the last path
// component (after '/' or '\'), control characters removed; "attachment" when
// nothing usable is left.
std::string attachment_file_name(std::string_view name);

}  // namespace zantorel::render

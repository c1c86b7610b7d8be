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

// The message of an attachment whose file's password guards only its embedded
// files, when that password was not given or was wrong.
inline constexpr std::string_view kAttachmentLocked = "the attachment is protected by a password";

// The file content of the attachment that `info.source` names, or a message. A file
// whose password guards only its embedded files is read without the password up to
// the attachment itself, which then needs it.
std::expected<base::ByteVec, std::string> extract_attachment(const base::SharedBytes& bytes,
                                                             const std::optional<std::string>& password,
                                                             const AttachmentInfo& info);
// As above with a smaller cap (for tests and callers with tighter budgets).
std::expected<base::ByteVec, std::string> extract_attachment(const base::SharedBytes& bytes,
                                                             const std::optional<std::string>& password,
                                                             const AttachmentInfo& info, std::uint64_t limit);

// The same for a document whose pages are shown from `shown`: its own bytes when
// they are, else (`own` its own bytes) a full rewrite of its object tree, which holds
// no encryption, so an embedded file that a password guards is read from `own`
// first, and from `shown` where `own` cannot be read otherwise.
std::expected<base::ByteVec, std::string> extract_shown_attachment(const base::SharedBytes& shown,
                                                                   const std::optional<base::SharedBytes>& own,
                                                                   const std::optional<std::string>& password,
                                                                   const AttachmentInfo& info);

// A name from the document made safe to propose as a file name: the last path
// component (after '/' or '\'), control characters removed; "attachment" when
// nothing usable is left.
std::string attachment_file_name(std::string_view name);

}  // namespace zantorel::render

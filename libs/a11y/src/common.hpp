// Small readers shared by the accessibility tools.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "zantorel/cos/document.hpp"
#include "zantorel/cos/object.hpp"

namespace zantorel::a11y::detail {

// The catalog named by the trailer's Root reference, as a copy; none without one.
std::optional<cos::Dictionary> catalog_dictionary(const cos::Document& document);
// The entry resolved to a dictionary (a copy); an empty one when it is missing or no dictionary.
cos::Dictionary resolved_subdictionary(const cos::Document& document, const cos::Dictionary& dict,
                                       std::string_view key);
// Whether the text holds something other than Unicode white space.
bool has_visible_text(std::string_view text) noexcept;
// The bytes of a name as text, invalid UTF-8 replaced by U+FFFD.
std::string name_text(std::string_view bytes);
// The MCID of a direct property dictionary (an integral number), else none.
std::optional<std::int64_t> direct_mcid(const cos::Object& properties);

}  // namespace zantorel::a11y::detail

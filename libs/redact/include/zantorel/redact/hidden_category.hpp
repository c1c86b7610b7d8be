// The nine categories of information a reader of the pages does not see, codes 0 to 8:
// what a scan counts and a removal takes away, for the engine's edits and the dialogs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zantorel::redact {

enum class HiddenInfoCategory : std::uint8_t {
    Metadata,
    FileAttachments,
    CommentsAndMarkups,
    FormFields,
    HiddenText,
    HiddenLayers,
    Bookmarks,
    LinksActionsScripts,
    PrivateData,
};
inline constexpr std::size_t kHiddenInfoCategories = 9;

}  // namespace zantorel::redact

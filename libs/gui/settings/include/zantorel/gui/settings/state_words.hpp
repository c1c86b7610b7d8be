// The words under which the control channel's state snapshot reports the interface:
// the enumerators' own names, with carried data in parentheses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "zantorel/gui/settings/words.hpp"

namespace zantorel::gui::settings {

// The dialogs of the interface; at most one is open. The sub-state of Properties
// is its page, of Marks and Export their kind.
enum class Dialog : std::uint8_t {
    CreateImages, Properties, About, Shortcuts, Split, NumberPages, Protect, PageBoxes, Marks, Export,
    Signature, CommentProps, ReplacePages, FieldProps, BulkFieldProps, RedactPages, RedactSearch, RedactProps,
    RedactApply, Print, Revert, LinkProps, Extract, RotatePages, RemoveHidden, Sanitize, Recovery,
    SummarizeComments, Sign, Optimize, DuplicateField, AccessibilityOptions, RecognizeText, JsConsole,
    DocumentJs, Preferences, CompareFiles, ActionWizard, PdfA, CreateStamp, AltText, AuditSpace, CertificateViewer,
};
inline constexpr std::size_t kDialogCount = 43;

enum class PropertiesPage : std::uint8_t { Description, InitialView, Security, Fonts, Advanced };
enum class MarksKind : std::uint8_t { HeaderFooter, Watermark, Background };
enum class ExportKind : std::uint8_t { Image, Text, AllImages };
// What the open dialog shows beyond which dialog it is: the page of Properties, the kind
// of Marks and of Export; the other dialogs carry nothing.
using DialogPage = std::variant<std::monostate, PropertiesPage, MarksKind, ExportKind>;

// "AllTools", "Read", "Edit", "Convert", "Sign".
std::string_view state_word(Mode mode);
// "Comments" ... "Compare".
std::string_view state_word(RightPanel panel);
// "Single" or "TwoUp".
std::string_view page_layout_state_word(bool two_up);
// "AllTools" for the tool catalogue, else Tool("id").
std::string tool_page_state_word(const std::optional<std::string>& tool_page);
// "Print", "Properties(Fonts)", "Marks(HeaderFooter)", "Export(AllImages)" ...; a dialog
// that carries a page or kind and holds none of its own shows its first one.
std::string dialog_state_word(Dialog dialog, const DialogPage& page);

}  // namespace zantorel::gui::settings

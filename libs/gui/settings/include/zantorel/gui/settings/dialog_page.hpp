// Which dialog is open and what it shows beyond its kind, free of the toolkit so that
// the dialogs' own headers can name them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <variant>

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

}  // namespace zantorel::gui::settings

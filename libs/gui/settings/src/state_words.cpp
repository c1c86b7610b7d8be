#include "zantorel/gui/settings/state_words.hpp"

#include <array>

namespace zantorel::gui::settings {

namespace {

constexpr std::array<std::string_view, kDialogCount> kDialogWords{
    "CreateImages", "Properties",   "About",          "Shortcuts",       "Split",
    "NumberPages",  "Protect",      "PageBoxes",      "Marks",           "Export",
    "Signature",    "CommentProps", "ReplacePages",   "FieldProps",      "BulkFieldProps",
    "RedactPages",  "RedactSearch", "RedactProps",    "RedactApply",     "Print",
    "Revert",       "LinkProps",    "Extract",        "RotatePages",     "RemoveHidden",
    "Sanitize",     "Recovery",     "SummarizeComments", "Sign",         "Optimize",
    "DuplicateField", "AccessibilityOptions", "RecognizeText", "JsConsole", "DocumentJs",
    "Preferences",  "CompareFiles", "ActionWizard",   "PdfA",            "CreateStamp",
    "AltText",      "AuditSpace",   "CertificateViewer",
};
constexpr std::array<std::string_view, 5> kPropertiesPages{"Description", "InitialView", "Security", "Fonts", "Advanced"};
constexpr std::array<std::string_view, 3> kMarksKinds{"HeaderFooter", "Watermark", "Background"};
constexpr std::array<std::string_view, 3> kExportKinds{"Image", "Text", "AllImages"};

template <typename Kind, std::size_t N>
std::string with_data(std::string_view word, const std::array<std::string_view, N>& names, const DialogPage& page) {
    const Kind* kind = std::get_if<Kind>(&page);
    const std::size_t index = kind ? static_cast<std::size_t>(*kind) : 0;
    const std::string_view data = index < N ? names[index] : names[0];
    return std::string(word) + "(" + std::string(data) + ")";
}

}  // namespace

std::string_view state_word(Mode mode) {
    switch (mode) {
        case Mode::All: return "AllTools";
        case Mode::Read: return "Read";
        case Mode::Edit: return "Edit";
        case Mode::Convert: return "Convert";
        case Mode::Sign: return "Sign";
    }
    return "AllTools";
}

std::string_view state_word(RightPanel panel) { return word(panel); }

std::string_view page_layout_state_word(bool two_up) { return two_up ? "TwoUp" : "Single"; }

std::string tool_page_state_word(const std::optional<std::string>& tool_page) {
    if (!tool_page) return "AllTools";
    return "Tool(\"" + *tool_page + "\")";
}

std::string dialog_state_word(Dialog dialog, const DialogPage& page) {
    const std::string_view word = kDialogWords[static_cast<std::size_t>(dialog)];
    switch (dialog) {
        case Dialog::Properties: return with_data<PropertiesPage>(word, kPropertiesPages, page);
        case Dialog::Marks: return with_data<MarksKind>(word, kMarksKinds, page);
        case Dialog::Export: return with_data<ExportKind>(word, kExportKinds, page);
        default: return std::string(word);
    }
}

}  // namespace zantorel::gui::settings

// The bars above the pages of a document: that its file changed on disk, how its
// signatures validated, or one notice about what the document is (secured, an XFA
// form, a form with fields, repaired). Which bar shows, what it says, which buttons it
// carries, and the one request a pressed button leaves for the application.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/engine/document.hpp"
#include "zantorel/gui/canvas/tab.hpp"

namespace zantorel::gui::canvas {

// How the document's signatures validated, as the signatures panel sums them up.
struct SignatureStatus {
    std::string icon;
    std::string message_template;  // English, with "{by}" for the signer text
    Color32 colour;
    std::string signer;
};

enum class XfaForm : std::uint8_t { Static = 0, Dynamic = 1, None = 2 };

struct XfaLayoutFacts {
    std::vector<std::string> warnings;
    std::uint64_t page_count = 0;
    std::uint64_t field_count = 0;
};

// What the bars read of the tab and its document in one frame.
struct NoticeFacts {
    bool file_changed = false;
    bool notices_dismissed = false;
    bool scripts_stopped = false;
    // Encrypted without full rights, with changing the contents or assembling pages denied.
    bool secured = false;
    // The file was repaired while it was read.
    bool repaired = false;
    // The security settings restrict something and the owner password was not given.
    bool restricted = false;
    std::optional<XfaLayoutFacts> xfa_layout;
    XfaForm xfa_form = XfaForm::None;
    std::size_t field_count = 0;
    bool has_non_button_field = false;  // a form field other than a push button
    std::optional<std::string> first_notice;  // the document summary's first notice
    std::optional<SignatureStatus> signature;
};

// The facts of a tab's document; the signature status comes from the signatures
// panel's code, none while that does not exist.
NoticeFacts notice_facts(const DocumentTab& tab, const engine::OpenDocument& document,
                         std::optional<SignatureStatus> signature);

// The notice of the chain that applies to the document: its message (translated and
// filled in), icon and whether it concerns form fields.
struct Notice {
    std::string message;
    std::string_view icon;
    bool show_highlight_toggle = false;
};
std::optional<Notice> choose_notice(const NoticeFacts& facts);

// What the notice bar shows and the requests its buttons leave, for one frame.
struct NoticeBar {
    std::string message{};
    std::string_view icon{};
    Color32 icon_tint{};
    bool highlight_fields = false;       // in and out: the tab's field highlighting
    bool dismissed = false;              // out: the tab's notices are dismissed
    bool show_highlight_toggle = false;
    std::optional<bool> highlight_choice{};  // out: the new highlighting after the toggle
    bool show_console_button = false;
    bool console_requested = false;
    bool secured = false;
    bool security_requested = false;
    bool restricted = false;
    bool unlock_requested = false;
    bool repaired = false;
    bool has_xfa_layout = false;
    bool details_requested = false;
};

struct SignatureBar {
    std::string message;
    std::string icon;
    Color32 icon_tint;
    bool panel_requested = false;
};

// The buttons of the bars.
enum class BarButton : std::uint8_t {
    Dismiss, HighlightFields, Console, SecuritySettings, Unlock, Details, SignaturePanel, Reload,
};
struct BarButtonSpec {
    BarButton button;
    std::string_view label;  // English; the dismiss button shows the icon "x" with the tooltip "Dismiss"
    bool primary = false;
    friend bool operator==(const BarButtonSpec&, const BarButtonSpec&) = default;
};

// The notice bar's buttons in the order they are added, which is right to left on screen.
std::vector<BarButtonSpec> notice_bar_buttons(const NoticeBar& bar);
// A click on one of them: sets its own request.
void press_notice_button(NoticeBar& bar, BarButton button);

// Which bar a frame shows: the file-changed bar wins, then the signature bar, then
// the notice bar unless the notices were dismissed.
enum class DocumentBarKind : std::uint8_t { FileChanged, Signature, Notice, None };
struct DocumentBarChoice {
    DocumentBarKind kind = DocumentBarKind::None;
    std::optional<SignatureBar> signature;
    std::optional<NoticeBar> notice;
};
DocumentBarChoice choose_document_bar(const NoticeFacts& facts, const DocumentTab& tab, Color32 icon_tint);

// The request a pressed bar button leaves for the application; at most one a frame.
struct NoticeRequest {
    enum class Kind : std::uint8_t {
        Reload,              // reload the tab's document from its file
        SignaturesPanel,     // show the Signatures side panel
        PropertiesAdvanced,  // Document Properties on its Advanced section
        JsConsole,           // the JavaScript console
        Unlock,              // the unlock prompt for the document
        PropertiesSecurity,  // Document Properties on its Security section
        HighlightFields,     // the highlight-fields setting takes `highlight`
    };
    Kind kind;
    bool highlight = false;
    friend bool operator==(const NoticeRequest&, const NoticeRequest&) = default;
};
// The notice bar's request, the first in the order Details, JavaScript Console,
// Unlock, Security settings, highlight toggle.
std::optional<NoticeRequest> notice_bar_request(const NoticeBar& bar);

// What the bars above a tab's pages left in one frame; the page view returns it and the
// App applies it after the drawing.
struct NoticeAnswer {
    std::optional<NoticeRequest> request;  // a pressed button's request
    bool file_changed_dismissed = false;   // the file-changed bar's Dismiss
    // The notice bar's field highlighting and dismissal as it leaves them.
    std::optional<bool> highlight_fields;
    std::optional<bool> notices_dismissed;
    friend bool operator==(const NoticeAnswer&, const NoticeAnswer&) = default;
};
// The answer's changes of the tab itself (its request is the App's to carry out).
void apply_notice_answer(DocumentTab& tab, const NoticeAnswer& answer);

// Document text shown in a bar: on one line, without direction marks.
std::string one_line(std::string_view text);

}  // namespace zantorel::gui::canvas

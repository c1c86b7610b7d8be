// What the side panel drawn in the Inspector reads for one frame and the requests it
// leaves there; the Inspector's host applies them after the drawing, in a fixed order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zantorel/engine/document.hpp"
#include "zantorel/engine/edit.hpp"
#include "zantorel/gui/canvas/tab.hpp"
#include "zantorel/gui/dock/commands.hpp"
#include "zantorel/gui/open/requests.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/render/summary.hpp"

namespace zantorel::gui::panels {

using engine::BookmarkPath;

// The title of a side panel, in English ("Accessibility Checker" for Accessibility).
std::string_view side_panel_title(RightPanel panel);
// The icon a side panel shows in its rail button and its empty body.
std::string_view side_panel_icon(RightPanel panel);
// The panels whose bodies are drawn here; the others say they are not available yet.
bool side_panel_built(RightPanel panel);

// Where the page view should go.
struct NavigationRequest {
    struct Page {
        std::size_t page = 0;
    };
    struct Destination {
        std::size_t page = 0;
        render::DestinationView view;
    };
    struct Highlight {
        std::size_t page = 0;
        std::array<float, 4> area{};  // PDF user space: left, bottom, right, top
    };
    std::variant<Page, Destination, Highlight> value;
};

// One bookmark operation from the Bookmarks header, rows, context menu or options menu.
enum class BookmarkRequestKind : std::uint8_t {
    Add,
    Rename,
    SetTitle,
    SetToCurrentPage,
    Delete,
    MoveUp,
    MoveDown,
    Indent,
    Outdent,
    FromStructure,
};
struct BookmarkRequest {
    BookmarkRequestKind kind = BookmarkRequestKind::Add;
    BookmarkPath path;
    std::string title;  // SetTitle only
    friend bool operator==(const BookmarkRequest&, const BookmarkRequest&) = default;
};

// The inline title edit of one bookmark. It belongs to the document and the revision it
// began in: a tab switch or a change of the document ends it without committing.
struct BookmarkRename {
    engine::DocId doc;
    std::uint64_t revision = 0;
    BookmarkPath path;
    std::string text;
    friend bool operator==(const BookmarkRename&, const BookmarkRename&) = default;
};

// A form field as the field list and the properties dialog name it: its full name and
// the index of one of its widgets (the key of the tab's field selection).
using canvas::FieldKey;

// Show or hide one optional-content layer.
struct LayerToggle {
    std::size_t index = 0;
    bool visible = true;
    friend bool operator==(const LayerToggle&, const LayerToggle&) = default;
};

using open::AttachmentActionKind;
struct AttachmentRequest {
    std::size_t index = 0;
    AttachmentActionKind kind = AttachmentActionKind::Save;
    friend bool operator==(const AttachmentRequest&, const AttachmentRequest&) = default;
};

// What the Signatures panel asks for. The certificate is kept as its subject's display
// name and its PEM text.
struct CertificateText {
    std::string subject;
    std::string pem;
};
struct SignaturePanelRequest {
    struct ValidateAll {};
    struct GoToPage {
        std::size_t page = 0;
    };
    struct ExportCertificate {
        CertificateText certificate;
    };
    // An empty signature field to sign, by its name.
    struct SignField {
        std::string name;
    };
    // The bytes a signature covers, opened as a document of their own.
    struct ViewSignedVersion {
        std::uint64_t length = 0;
    };
    // The signer's certificate joins the trusted certificates; asked for only after the
    // user confirmed its subject, issuer and fingerprint.
    struct TrustCertificate {
        ::zantorel::sign::Certificate certificate;
    };
    // The signer's certificate, then the other certificates that came with the signature,
    // shown in the Certificate Viewer.
    struct ShowCertificates {
        std::vector<::zantorel::sign::Certificate> certificates;
    };
    std::variant<ValidateAll, GoToPage, ExportCertificate, SignField, ViewSignedVersion, TrustCertificate,
                 ShowCertificates>
        value;
};
// A structure element picked among the accessibility checker's results, by the object
// number of its element in the tag tree.
struct TagSelection {
    std::uint64_t element = 0;
    friend bool operator==(const TagSelection&, const TagSelection&) = default;
};

// The file name a certificate is exported under: the subject made one plain file name
// (separators and characters no file system takes replaced), then ".cer".
std::string certificate_file_name(std::string_view subject);

// The expand request of the Bookmarks options menu: open every level (−1), the top level
// only (1) or nothing (0).
using ExpandRequest = std::optional<int>;

// What the Inspector hands the side panel for one frame. Request slots start empty in
// every frame; a later writer replaces an earlier one.
struct InspectorContext {
    RightPanel shown_panel = RightPanel::Bookmarks;
    // The document facts the panels list; null while they are still being read.
    const render::DocumentSummary* summary = nullptr;
    const engine::OpenDocument* open_document = nullptr;
    engine::DocId doc_id;
    std::uint64_t revision = 0;
    ThemePalette colours;
    canvas::DocumentTab* active_tab = nullptr;
    bool pages_editable = false;
    bool can_annotate = false;
    bool keys_taken = false;
    bool form_editing = false;
    std::size_t signed_count = 0;

    bool close_requested = false;
    std::optional<std::string> run_command;
    std::optional<BookmarkRequest> bookmark_action;
    std::optional<BookmarkRename> bookmark_rename;
    std::optional<NavigationRequest> navigate;
    std::optional<engine::Edit> edit;
    std::optional<FieldKey> field_properties;
    std::optional<LayerToggle> layer_visibility;
    std::optional<SignaturePanelRequest> signature_request;
    std::optional<TagSelection> tag_selection;
    std::optional<AttachmentRequest> attachment_request;
};

// The count shown beside a panel's title, when it has one.
std::optional<std::size_t> side_panel_count(const InspectorContext& ctx);

// The rename state the Inspector hands on: the App's, only while it belongs to the
// document and revision shown.
std::optional<BookmarkRename> rename_for(const std::optional<BookmarkRename>& state, engine::DocId doc,
                                         std::uint64_t revision);

}  // namespace zantorel::gui::panels

// Edit requests: one plain value per change the interface can ask of the engine,
// with the user-visible undo label of each. Requests carry everything their
// operation needs, so they can be stored in the history, replayed in a batch and
// labelled without touching the document. File contents travel as shared buffers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "zantorel/a11y/tags.hpp"
#include "zantorel/annot/links.hpp"
#include "zantorel/annot/model.hpp"
#include "zantorel/annot/updates.hpp"
#include "zantorel/base/bytes.hpp"
#include "zantorel/cos/object.hpp"
#include "zantorel/crypt/records.hpp"
#include "zantorel/edit/added.hpp"
#include "zantorel/edit/decorations.hpp"
#include "zantorel/edit/marked.hpp"
#include "zantorel/edit/paragraph_rewrite.hpp"
#include "zantorel/engine/error.hpp"
#include "zantorel/engine/link_parts.hpp"
#include "zantorel/engine/out_of_line.hpp"
#include "zantorel/forms/author.hpp"
#include "zantorel/forms/field_properties.hpp"
#include "zantorel/forms/tab_order.hpp"
#include "zantorel/forms/values.hpp"
#include "zantorel/geom/matrix.hpp"
#include "zantorel/measure/annotations.hpp"
#include "zantorel/measure/viewports.hpp"
#include "zantorel/ocr/text_layer.hpp"
#include "zantorel/organize/view.hpp"
#include "zantorel/redact/hidden_category.hpp"
#include "zantorel/render/summary.hpp"

namespace zantorel::engine {

// 0-based page indices, in the order the interface chose.
using PageList = std::vector<std::uint64_t>;
// A bookmark as the list of child positions from the top level of the outline.
using BookmarkPath = std::vector<std::uint64_t>;

using geom::Point;
using geom::Rect;
struct Colour {
    double r = 0, g = 0, b = 0;
    friend bool operator==(const Colour&, const Colour&) = default;
};

// A file that travels with a request: display name, bytes, and the page to take
// when it is a PDF.
struct ArtworkFile {
    std::string name;
    base::SharedBytes bytes;
    std::uint64_t page = 0;
};

// ---------------------------------------------------------------------------
// Undo labels

// The label of one edit: the filled English text, the template it came from (with
// its placeholder) and the value put in the placeholder.
struct UndoLabel {
    std::string text;
    std::string template_;
    std::optional<std::string> argument;

    static UndoLabel plain(std::string_view template_text);
    static UndoLabel with_argument(std::string_view template_text, std::string_view argument);
    friend bool operator==(const UndoLabel&, const UndoLabel&) = default;
};

// The template with the text between its first "{" and the first "}" replaced by
// the value; unchanged without a value, without braces or with "}" first.
std::string fill_placeholder(std::string_view template_text, const std::optional<std::string>& value);

// ---------------------------------------------------------------------------
// Payload records of the feature libraries (filled in by their own code)

// A new comment is the comment layer's own request; its kind's code (0 to 18) and
// sub-kind choose the undo label.
using annot::NewComment;
// The label of a new comment of this kind: "Add sticky note", "Add arrow", ...
std::string_view add_comment_label(const annot::CommentKind& kind) noexcept;

// A comment or link as the lists name it: by its object, found again in the page's
// Annots; a dictionary stored directly inside Annots has no object and is named by
// its position there and its subtype, which the edit checks.
struct AnnotRef {
    std::optional<cos::ObjectId> id;
    std::uint64_t index = 0;
    std::string subtype;

    friend bool operator==(const AnnotRef&, const AnnotRef&) = default;
};

using ReviewStatus = annot::ReviewState;

// The properties panel's edits.
using CommentStyleChange = annot::StyleChange;
struct CommentFillChange {
    std::optional<annot::Rgb> fill;  // none removes the fill
    friend bool operator==(const CommentFillChange&, const CommentFillChange&) = default;
};
struct CommentDetailsChange {
    std::optional<std::string> author;
    std::optional<std::string> subject;
    std::optional<annot::NoteIcon> icon;
    friend bool operator==(const CommentDetailsChange&, const CommentDetailsChange&) = default;
};

using MeasureKind = measure::MeasureKind;

struct BoxSettings {
    std::uint8_t selector = 1;  // 0 remove, 1 rectangle, 2 margins
    std::array<double, 4> values{};
};

struct PageLabelRange {
    std::uint64_t first = 0, last = 0;
    std::uint8_t style = 0;
    std::string prefix;
    std::uint64_t start = 1;
};

// The value set on a form field, and what a script run did to a field: the form
// library's records.
using FieldValue = forms::FieldValue;
using FieldChange = forms::ScriptFieldChange;

// A new field's kind with its options, and a change of an existing field's
// properties: the form library's records.
using NewFieldKind = forms::NewFieldKind;
using FieldPropertyEdit = forms::FieldPropertyEdit;

struct InitialView {
    std::optional<std::string> page_mode{}, page_layout{}, lang{};
    bool fit_window = false, center_window = false, display_doc_title = false;
    bool hide_menubar = false, hide_toolbar = false, hide_window_ui = false, direction_r2l = false;
    std::optional<std::uint64_t> open_page{};
    // The magnification of the opening destination; none keeps the document's.
    std::optional<organize::OpenZoom> open_zoom{};
    friend bool operator==(const InitialView&, const InitialView&) = default;
};
// The view in the organiser's terms (members the view leaves out at their defaults;
// an unknown page mode or layout reads as none) and back.
organize::InitialView organizer_initial_view(const InitialView& view);
InitialView engine_initial_view(const organize::InitialView& view);

enum class PdfaLevel : std::uint8_t { A2b, A3b };

// One property of a structure tag, in the order of the tags panel's form; the engine
// writes it under S, T, ActualText, Alt and Lang.
enum class TagProperty : std::uint8_t { TagType = 0, Title = 1, ActualText = 2, AlternateText = 3, Language = 4 };
// The same property in the tags library's terms.
a11y::TagProperty library_tag_property(TagProperty property) noexcept;
std::string_view pdfa_level_name(PdfaLevel level) noexcept;

struct FormScriptRequest {
    std::string script;
    std::optional<std::string> target;
    std::uint64_t options = 0;
};
// A recognised word placed on its page: the text, the lower-left corner of its box
// and the box's two sides, in PDF user space.
using RecognizedWord = ocr::OcrTextWord;

struct ImageOperation {
    enum class Kind : std::uint8_t { Move, Rotate, Flip, Replace, Delete };
    Kind kind = Kind::Move;
    Rect rect;                  // Move
    std::int32_t quarter_turns = 0;  // Rotate
    bool horizontal = true;     // Flip
    std::string file_name;      // Replace
    base::SharedBytes bytes;    // Replace
};

struct PageObjectRef {
    std::uint8_t kind = 0;  // text, image, Form artwork, added item
    std::uint64_t index = 0;
};

// The formatting of a paragraph rewrite: the edit library's record.
using ParagraphStyle = edit::ParagraphStyle;

// The marks' settings are the edit library's records; a watermark's or background's
// artwork travels as a file, which the engine puts into the document first.
using HeaderFooterSettings = edit::HeaderFooter;
using WatermarkSettings = edit::Watermark;
using BackgroundSettings = edit::Background;
using edit::DecorationKind;

// A user-added text or image item, as its parameter dictionary describes it.
using edit::AddedItem;
using edit::AddedImage;
using edit::AddedText;

// Where a link to another PDF file leads inside that file: nowhere in particular, a
// page with its view, or a named destination.
using LinkDestination = render::RemoteDestination;

// A link to another PDF file: the file reference as the document writes it, the place
// in it, and whether the document asks for a new window.
struct FileLinkTarget {
    std::string file;
    LinkDestination destination;
    std::optional<bool> new_window;
};

// One layer switched on, off or to its other state.
struct LayerStateChange {
    enum class Action : std::uint8_t { On, Off, Toggle };
    Action action = Action::On;
    cos::ObjectId layer;
    friend bool operator==(const LayerStateChange&, const LayerStateChange&) = default;
};

// A link that switches layers: the changes in the order the action lists them, and
// whether the document's radio groups of layers are kept (one layer on per group).
struct LayerLinkTarget {
    std::vector<LayerStateChange> changes;
    bool preserve_radio_groups = true;
    friend bool operator==(const LayerLinkTarget&, const LayerLinkTarget&) = default;
};

// What a link does: a page of the same document (with the view the link asks for), a
// web or e-mail address, another PDF file, or a switch of layers. A long document has
// tens of thousands of links, nearly all to its own pages: addresses, files and layer
// switches are kept out of line. Pages are counted in 32 bits, as the page reader
// counts them.
struct LinkTarget {
    std::optional<std::uint32_t> page;
    PackedView view;  // with `page`
    OutOfLine<std::string> uri;
    OutOfLine<FileLinkTarget> file;
    OutOfLine<LayerLinkTarget> layers;
};
// The nine categories of hidden information, as the redaction library counts and removes them.
using redact::HiddenInfoCategory;

// The choices of "Protect with password".
struct ProtectOptions {
    std::optional<std::string> open_password;
    std::optional<std::string> permissions_password;
    bool allow_copying = false;
    bool allow_accessibility = true;
    bool encrypt_metadata = true;
    std::uint8_t printing = 2;  // 0 none, 1 low resolution, 2 high resolution
    crypt::EncryptionMethod method = crypt::EncryptionMethod::Aes256;
    std::uint8_t changes = 0;   // 0 none ... 4 anything but page extraction

    // The permission word P these choices give.
    std::uint32_t permission_bits() const noexcept;
    friend bool operator==(const ProtectOptions&, const ProtectOptions&) = default;
};

// The password rules of protection; nothing or Message with the rule's text.
std::optional<EngineError> check_protect_options(const ProtectOptions& options);

// ---------------------------------------------------------------------------
// The requests

class Edit;

// Which part of the engine carries out a request.
enum class EditArea : std::uint8_t {
    Organize,       // pages, the information dictionary, bookmarks, labels, initial view
    Comments,       // comments, measurements, stamps and links
    Forms,          // form fields, their scripts and the tab order
    Accessibility,  // tags and PDF/A
    PageEdit,       // page content, added items and decorations, flattening
    Redaction,      // redaction and hidden information
    Exchange,       // form data and field images from outside
    Protection,     // passwords and encryption
    Batch,          // a list of requests, each routed by its own area
};

// The permission a request needs from a protected document.
enum class PermissionClass : std::uint8_t {
    Pages,        // assembling: "page changes"
    Comments,     // annotating: "comments"
    FormFilling,  // "filling in form fields"
    Security,     // owner or every permission: "changing security"
    Changes,      // modifying: "changes to the document"
};

// What an edit declares it changed, which tells the refresh what to rebuild.
enum class ChangeKind : std::uint8_t {
    Anything = 0,
    Info = 1,         // the Info dictionary
    Comments = 2,
    FieldValues = 3,  // form-field values
    PageContent = 4,
    PageGeometry = 5,  // rotation or boxes of the pages the edit lists (changed_pages_of)
};

// Which list of added items a page-content edit changes.
enum class AddedItemsPart : std::uint8_t { Neither, Items, Decorations };

// What the engine needs to know about a kind of request, declared next to it.
struct EditTraits {
    EditArea area = EditArea::Organize;
    PermissionClass permission = PermissionClass::Changes;
    ChangeKind change = ChangeKind::Anything;
    AddedItemsPart added_items = AddedItemsPart::Neither;
};

namespace edits {
struct RotatePages {
    PageList pages; std::int64_t angle = 90;
    static constexpr EditTraits traits{EditArea::Organize, PermissionClass::Pages, ChangeKind::PageGeometry};
};
struct DeletePages {
    PageList pages;
    static constexpr EditTraits traits{EditArea::Organize, PermissionClass::Pages, ChangeKind::Anything};
};
struct MovePages {
    PageList pages; std::uint64_t target = 0;
    static constexpr EditTraits traits{EditArea::Organize, PermissionClass::Pages, ChangeKind::Anything};
};
struct InsertBlankPage {
    std::uint64_t position = 0; double width = 612, height = 792;
    static constexpr EditTraits traits{EditArea::Organize, PermissionClass::Pages, ChangeKind::Anything};
};
struct DuplicatePages {
    PageList pages;
    static constexpr EditTraits traits{EditArea::Organize, PermissionClass::Pages, ChangeKind::Anything};
};
struct ReplacePages {
    PageList pages; std::string source_name; PageList source_pages; base::SharedBytes source_bytes;
    static constexpr EditTraits traits{EditArea::Organize, PermissionClass::Pages, ChangeKind::Anything};
};
struct SetPageBoxes {
    PageList pages; BoxSettings box; std::uint8_t mode = 1;
    static constexpr EditTraits traits{EditArea::Organize, PermissionClass::Pages, ChangeKind::PageGeometry};
};
struct SetDocumentInfo {
    std::string key; std::string value;
    static constexpr EditTraits traits{EditArea::Organize, PermissionClass::Changes, ChangeKind::Info};
};
struct InsertPagesFrom {
    static constexpr EditTraits traits{EditArea::Organize, PermissionClass::Pages, ChangeKind::Anything};
    std::string source_name;
    base::SharedBytes source_bytes{};
    std::optional<PageList> source_pages{};
    std::uint64_t position = 0;
    bool keep_names = false;
};
struct AddBookmark {
    std::string title; BookmarkPath parent; std::uint64_t position = 0; std::uint64_t page = 0;
    static constexpr EditTraits traits{EditArea::Organize, PermissionClass::Pages, ChangeKind::Anything};
};
struct RenameBookmark {
    BookmarkPath path; std::string title;
    static constexpr EditTraits traits{EditArea::Organize, PermissionClass::Pages, ChangeKind::Anything};
};
struct DeleteBookmark {
    BookmarkPath path;
    static constexpr EditTraits traits{EditArea::Organize, PermissionClass::Pages, ChangeKind::Anything};
};
struct MoveBookmark {
    BookmarkPath path; BookmarkPath new_parent; std::uint64_t position = 0;
    static constexpr EditTraits traits{EditArea::Organize, PermissionClass::Pages, ChangeKind::Anything};
};
struct SetBookmarkDestination {
    BookmarkPath path; std::uint64_t page = 0;
    static constexpr EditTraits traits{EditArea::Organize, PermissionClass::Pages, ChangeKind::Anything};
};
struct BookmarksFromStructure {
    static constexpr EditTraits traits{EditArea::Organize, PermissionClass::Pages, ChangeKind::Anything};
};
struct SetPageLabels {
    PageLabelRange range;
    static constexpr EditTraits traits{EditArea::Organize, PermissionClass::Pages, ChangeKind::Anything};
};
struct AddMeasurement {
    measure::NewMeasurement measurement;
    static constexpr EditTraits traits{EditArea::Comments, PermissionClass::Comments, ChangeKind::Comments};
};
// A measuring viewport on a page: its rectangle, its name (the unit label the user
// gave it) and its scale.
struct SetMeasureScale {
    measure::NewViewport viewport;
    static constexpr EditTraits traits{EditArea::Comments, PermissionClass::Comments, ChangeKind::Anything};
};
struct AddComment {
    NewComment comment;
    static constexpr EditTraits traits{EditArea::Comments, PermissionClass::Comments, ChangeKind::Comments};
};
struct AddStamp {
    std::uint64_t page = 0; ArtworkFile artwork{}; Rect rect{}; std::string label{}; std::string author{};
    static constexpr EditTraits traits{EditArea::Comments, PermissionClass::Comments, ChangeKind::Comments};
};
struct DeleteComment {
    std::uint64_t page = 0; AnnotRef comment;
    static constexpr EditTraits traits{EditArea::Comments, PermissionClass::Comments, ChangeKind::Comments};
};
struct EditComment {
    std::uint64_t page = 0; AnnotRef comment; std::string text;
    static constexpr EditTraits traits{EditArea::Comments, PermissionClass::Comments, ChangeKind::Comments};
};
struct ReplyToComment {
    std::uint64_t page = 0; AnnotRef comment; std::string text; std::string author;
    static constexpr EditTraits traits{EditArea::Comments, PermissionClass::Comments, ChangeKind::Comments};
};
struct SetCommentStatus {
    std::uint64_t page = 0; AnnotRef comment; ReviewStatus status = ReviewStatus::None; std::string author;
    static constexpr EditTraits traits{EditArea::Comments, PermissionClass::Comments, ChangeKind::Comments};
};
struct EraseInk {
    std::uint64_t page = 0; AnnotRef comment; std::vector<Point> path; double radius = 1;
    static constexpr EditTraits traits{EditArea::Comments, PermissionClass::Comments, ChangeKind::Comments};
};
struct ReplaceText {
    static constexpr EditTraits traits{EditArea::Comments, PermissionClass::Comments, ChangeKind::Comments};
    std::uint64_t page = 0;
    std::vector<annot::Quad> quads;  // the selected text, one per line or run, in reading order
    std::string text;                // the replacement
    std::string author;
    annot::CommentStyle strike_style = annot::CommentStyle::for_kind(annot::CommentKind::TextMarkup{annot::MarkupKind::StrikeOut, {}});
    annot::CommentStyle caret_style = annot::CommentStyle::for_kind(annot::CommentKind::Caret{});
};
struct SetCommentCheckmark {
    std::uint64_t page = 0; AnnotRef comment; bool marked = true; std::string author;
    static constexpr EditTraits traits{EditArea::Comments, PermissionClass::Comments, ChangeKind::Comments};
};
struct LockComment {
    std::uint64_t page = 0; AnnotRef comment; bool locked = true;
    static constexpr EditTraits traits{EditArea::Comments, PermissionClass::Comments, ChangeKind::Comments};
};
struct MoveComment {
    std::uint64_t page = 0; AnnotRef comment; double dx = 0, dy = 0;
    static constexpr EditTraits traits{EditArea::Comments, PermissionClass::Comments, ChangeKind::Comments};
};
struct ResizeComment {
    std::uint64_t page = 0; AnnotRef comment; Rect rect;
    static constexpr EditTraits traits{EditArea::Comments, PermissionClass::Comments, ChangeKind::Comments};
};
struct SetCommentStyle {
    std::uint64_t page = 0; AnnotRef comment; CommentStyleChange style;
    static constexpr EditTraits traits{EditArea::Comments, PermissionClass::Comments, ChangeKind::Comments};
};
struct SetCommentFill {
    std::uint64_t page = 0; AnnotRef comment; CommentFillChange fill;
    static constexpr EditTraits traits{EditArea::Comments, PermissionClass::Comments, ChangeKind::Comments};
};
struct SetCommentDetails {
    std::uint64_t page = 0; AnnotRef comment; CommentDetailsChange details;
    static constexpr EditTraits traits{EditArea::Comments, PermissionClass::Comments, ChangeKind::Comments};
};
struct FillField {
    std::string name; FieldValue value;
    static constexpr EditTraits traits{EditArea::Forms, PermissionClass::FormFilling, ChangeKind::FieldValues};
};
struct ClearForm {
    std::optional<std::vector<std::string>> names;
    static constexpr EditTraits traits{EditArea::Forms, PermissionClass::FormFilling, ChangeKind::FieldValues};
};
struct AddField {
    std::uint64_t page = 0; Rect rect; NewFieldKind kind; std::optional<std::string> name;
    static constexpr EditTraits traits{EditArea::Forms, PermissionClass::Changes, ChangeKind::Anything};
};
struct SetFieldProperties {
    std::string name; FieldPropertyEdit change;
    static constexpr EditTraits traits{EditArea::Forms, PermissionClass::Changes, ChangeKind::Anything};
};
struct SetFieldImage {
    std::string name; base::SharedBytes image;
    static constexpr EditTraits traits{EditArea::Exchange, PermissionClass::FormFilling, ChangeKind::FieldValues};
};
struct DuplicateField {
    std::string name; PageList pages;
    static constexpr EditTraits traits{EditArea::Forms, PermissionClass::Changes, ChangeKind::Anything};
};
struct DeleteField {
    std::string name;
    static constexpr EditTraits traits{EditArea::Forms, PermissionClass::Changes, ChangeKind::Anything};
};
// Every widget of the named fields hidden, or shown again (a button's hide or show action).
struct SetFieldsHidden {
    std::vector<std::string> names; bool hidden = true;
    static constexpr EditTraits traits{EditArea::Forms, PermissionClass::FormFilling, ChangeKind::FieldValues};
};
// The order the listed pages' fields are visited in: by rows, columns, structure, or none given.
struct SetPageTabOrder {
    PageList pages; forms::TabOrder order = forms::TabOrder::Rows;
    static constexpr EditTraits traits{EditArea::Forms, PermissionClass::Changes, ChangeKind::Anything};
};
struct SetInitialView {
    InitialView view;
    static constexpr EditTraits traits{EditArea::Organize, PermissionClass::Changes, ChangeKind::Anything};
};
struct AutoTag {
    static constexpr EditTraits traits{EditArea::Accessibility, PermissionClass::Changes, ChangeKind::Anything};
};
struct SetAltText {
    std::uint32_t element = 0; std::optional<std::string> text;
    static constexpr EditTraits traits{EditArea::Accessibility, PermissionClass::Changes, ChangeKind::Anything};
};
// One property of one tag; an absent value removes the key.
struct SetTagProperties {
    cos::ObjectId tag; TagProperty property = TagProperty::TagType; std::optional<std::string> value;
    static constexpr EditTraits traits{EditArea::Accessibility, PermissionClass::Changes, ChangeKind::Anything};
};
// A tag moved next to a sibling of the same parent: before it, or after it.
struct MoveTag {
    cos::ObjectId tag; cos::ObjectId sibling; bool after = false;
    static constexpr EditTraits traits{EditArea::Accessibility, PermissionClass::Changes, ChangeKind::Anything};
};
struct MarkDecorative {
    std::uint32_t element = 0;
    static constexpr EditTraits traits{EditArea::Accessibility, PermissionClass::Changes, ChangeKind::Anything};
};
struct SetDocumentScript {
    std::string name; std::optional<std::string> script;
    static constexpr EditTraits traits{EditArea::Forms, PermissionClass::Changes, ChangeKind::Anything};
};
struct SetFieldScript {
    std::string field; std::string event; std::optional<std::string> script;
    static constexpr EditTraits traits{EditArea::Forms, PermissionClass::Changes, ChangeKind::Anything};
};
struct ConvertToPdfa {
    PdfaLevel level = PdfaLevel::A2b;
    static constexpr EditTraits traits{EditArea::Accessibility, PermissionClass::Changes, ChangeKind::Anything};
};
struct RunJavaScript {
    std::vector<FieldChange> changes;
    static constexpr EditTraits traits{EditArea::Forms, PermissionClass::FormFilling, ChangeKind::FieldValues};
};
struct RunFormScript {
    FormScriptRequest request;
    static constexpr EditTraits traits{EditArea::Exchange, PermissionClass::FormFilling, ChangeKind::Anything};
};
// The words as the page's invisible text layer, a page decoration named "OCR".
struct RecognizeText {
    std::uint64_t page = 0; std::vector<RecognizedWord> words;
    static constexpr EditTraits traits{EditArea::PageEdit, PermissionClass::Changes, ChangeKind::PageContent};
};
// A paragraph of a page (an index of its fresh reading) rewritten with a new text
// (none: its own) in a style.
struct EditParagraph {
    std::uint64_t page = 0; std::uint64_t paragraph = 0; std::optional<std::string> text; ParagraphStyle style{};
    static constexpr EditTraits traits{EditArea::PageEdit, PermissionClass::Changes, ChangeKind::PageContent};
};
struct EditImage {
    std::uint64_t page = 0; std::uint64_t image = 0; ImageOperation operation;
    static constexpr EditTraits traits{EditArea::PageEdit, PermissionClass::Changes, ChangeKind::PageContent};
};
struct MoveObjects {
    std::uint64_t page = 0; std::vector<PageObjectRef> objects{}; double dx = 0, dy = 0;
    static constexpr EditTraits traits{EditArea::PageEdit, PermissionClass::Changes, ChangeKind::PageContent, AddedItemsPart::Items};
};
// The same with style ranges; a missing cover colour of invisible text is measured from
// the page (the colour around the text, and the text's own colour when none is asked);
// visible text keeps each run's own colour.
struct EditStyledText {
    static constexpr EditTraits traits{EditArea::PageEdit, PermissionClass::Changes, ChangeKind::PageContent};
    std::uint64_t page = 0; std::uint64_t paragraph = 0; std::optional<std::string> text; ParagraphStyle style;
};
struct LoadDocumentFont {
    std::uint64_t page = 0; base::SharedBytes font;
    static constexpr EditTraits traits{EditArea::PageEdit, PermissionClass::Changes, ChangeKind::Anything};
};
struct MoveFieldInTabOrder {
    std::string name; bool earlier = true;
    static constexpr EditTraits traits{EditArea::Forms, PermissionClass::Changes, ChangeKind::Anything};
};
struct SetHeaderFooter {
    PageList pages; HeaderFooterSettings settings; bool update = false;
    static constexpr EditTraits traits{EditArea::PageEdit, PermissionClass::Changes, ChangeKind::PageContent, AddedItemsPart::Decorations};
};
struct SetWatermark {
    PageList pages; WatermarkSettings settings; bool update = false; std::optional<ArtworkFile> artwork{};
    static constexpr EditTraits traits{EditArea::PageEdit, PermissionClass::Changes, ChangeKind::PageContent, AddedItemsPart::Decorations};
};
struct SetBackground {
    PageList pages; BackgroundSettings settings; bool update = false; std::optional<ArtworkFile> artwork{};
    static constexpr EditTraits traits{EditArea::PageEdit, PermissionClass::Changes, ChangeKind::PageContent, AddedItemsPart::Decorations};
};
struct RemovePageDecoration {
    DecorationKind which = DecorationKind::HeaderFooter;
    static constexpr EditTraits traits{EditArea::PageEdit, PermissionClass::Changes, ChangeKind::PageContent, AddedItemsPart::Decorations};
};
struct AddTextItem {
    std::uint64_t page = 0; AddedItem params;
    static constexpr EditTraits traits{EditArea::PageEdit, PermissionClass::Changes, ChangeKind::PageContent, AddedItemsPart::Items};
};
struct AddImageItem {
    std::uint64_t page = 0; std::string file_name; base::SharedBytes image; std::optional<Rect> rect;
    static constexpr EditTraits traits{EditArea::PageEdit, PermissionClass::Changes, ChangeKind::PageContent, AddedItemsPart::Items};
};
struct EditAddedItem {
    std::uint64_t page = 0; std::uint64_t item = 0; AddedItem params;
    static constexpr EditTraits traits{EditArea::PageEdit, PermissionClass::Changes, ChangeKind::PageContent, AddedItemsPart::Items};
};
struct ArrangeAddedItem {
    std::uint64_t page = 0; std::uint64_t item = 0; bool to_back = false;
    static constexpr EditTraits traits{EditArea::PageEdit, PermissionClass::Changes, ChangeKind::PageContent, AddedItemsPart::Items};
};
struct DeleteAddedItem {
    std::uint64_t page = 0; std::uint64_t item = 0;
    static constexpr EditTraits traits{EditArea::PageEdit, PermissionClass::Changes, ChangeKind::PageContent, AddedItemsPart::Items};
};
struct ReplaceAddedImage {
    std::uint64_t page = 0; std::uint64_t item = 0; std::string file_name; base::SharedBytes image;
    static constexpr EditTraits traits{EditArea::PageEdit, PermissionClass::Changes, ChangeKind::PageContent, AddedItemsPart::Items};
};
struct ApplyRedactions {
    std::optional<PageList> pages;
    static constexpr EditTraits traits{EditArea::Redaction, PermissionClass::Changes, ChangeKind::Anything};
};
struct RemoveRedactionMarks {
    static constexpr EditTraits traits{EditArea::Redaction, PermissionClass::Changes, ChangeKind::Anything};
};
struct AddLink {
    std::uint64_t page = 0; Rect rect; annot::LinkTarget target; annot::LinkStyle style;
    static constexpr EditTraits traits{EditArea::Comments, PermissionClass::Changes, ChangeKind::Anything};
};
struct SetLinkProperties {
    static constexpr EditTraits traits{EditArea::Comments, PermissionClass::Changes, ChangeKind::Anything};
    std::uint64_t page = 0;
    AnnotRef link;
    std::optional<Rect> rect;
    std::optional<annot::LinkTarget> target;
    std::optional<annot::LinkStyle> style;
};
struct DeleteLink {
    std::uint64_t page = 0; AnnotRef link;
    static constexpr EditTraits traits{EditArea::Comments, PermissionClass::Changes, ChangeKind::Anything};
};
struct RemoveAllLinks {
    std::optional<PageList> pages;
    static constexpr EditTraits traits{EditArea::Comments, PermissionClass::Changes, ChangeKind::Anything};
};
// The addresses Engine::find_web_address_links found, each over its boxes.
struct CreateLinksFromText {
    std::vector<annot::FoundAddress> addresses; annot::LinkStyle style;
    static constexpr EditTraits traits{EditArea::Comments, PermissionClass::Changes, ChangeKind::Anything};
};
struct ImportData {
    std::string name; base::SharedBytes data;
    static constexpr EditTraits traits{EditArea::Exchange, PermissionClass::Changes, ChangeKind::Anything};
};
struct RemoveHiddenInformation {
    std::vector<HiddenInfoCategory> categories;
    static constexpr EditTraits traits{EditArea::Redaction, PermissionClass::Changes, ChangeKind::Anything};
};
struct SanitizeDocument {
    static constexpr EditTraits traits{EditArea::Redaction, PermissionClass::Changes, ChangeKind::Anything};
};
struct Flatten {
    bool comments = true; bool fields = true;
    static constexpr EditTraits traits{EditArea::PageEdit, PermissionClass::Changes, ChangeKind::Anything};
};
struct FlattenFillSign {
    static constexpr EditTraits traits{EditArea::PageEdit, PermissionClass::Changes, ChangeKind::Anything};
};
struct ProtectWithPassword {
    ProtectOptions options;
    static constexpr EditTraits traits{EditArea::Protection, PermissionClass::Security, ChangeKind::Anything};
};
struct RemoveSecurity {
    static constexpr EditTraits traits{EditArea::Protection, PermissionClass::Security, ChangeKind::Anything};
};
struct Batch {
    std::string name; std::vector<Edit> edits;
    static constexpr EditTraits traits{EditArea::Batch, PermissionClass::Changes, ChangeKind::Anything};
};
// A new text for one text line of a page (the run index of the page's fresh reading).
struct ReplaceRunText {
    std::uint64_t page = 0; std::uint64_t run = 0; std::string text;
    static constexpr EditTraits traits{EditArea::PageEdit, PermissionClass::Changes, ChangeKind::PageContent};
};
}  // namespace edits

using EditVariant = std::variant<
    edits::RotatePages, edits::DeletePages, edits::MovePages, edits::InsertBlankPage, edits::DuplicatePages,
    edits::ReplacePages, edits::SetPageBoxes, edits::SetDocumentInfo, edits::InsertPagesFrom, edits::AddBookmark,
    edits::RenameBookmark, edits::DeleteBookmark, edits::MoveBookmark, edits::SetBookmarkDestination,
    edits::BookmarksFromStructure, edits::SetPageLabels, edits::AddMeasurement, edits::SetMeasureScale,
    edits::AddComment, edits::AddStamp, edits::DeleteComment, edits::EditComment, edits::ReplyToComment,
    edits::SetCommentStatus, edits::EraseInk, edits::ReplaceText, edits::SetCommentCheckmark, edits::LockComment,
    edits::MoveComment, edits::ResizeComment, edits::SetCommentStyle, edits::SetCommentFill,
    edits::SetCommentDetails, edits::FillField, edits::ClearForm, edits::AddField, edits::SetFieldProperties,
    edits::SetFieldImage, edits::DuplicateField, edits::DeleteField, edits::SetPageTabOrder, edits::SetInitialView,
    edits::AutoTag, edits::SetAltText, edits::SetTagProperties, edits::MoveTag, edits::MarkDecorative,
    edits::SetDocumentScript, edits::SetFieldScript, edits::ConvertToPdfa, edits::RunJavaScript,
    edits::RunFormScript, edits::RecognizeText, edits::EditParagraph, edits::EditImage, edits::MoveObjects,
    edits::EditStyledText, edits::LoadDocumentFont, edits::MoveFieldInTabOrder, edits::SetHeaderFooter,
    edits::SetWatermark, edits::SetBackground, edits::RemovePageDecoration, edits::AddTextItem,
    edits::AddImageItem, edits::EditAddedItem, edits::ArrangeAddedItem, edits::DeleteAddedItem,
    edits::ReplaceAddedImage, edits::ApplyRedactions, edits::RemoveRedactionMarks, edits::AddLink,
    edits::SetLinkProperties, edits::DeleteLink, edits::RemoveAllLinks, edits::CreateLinksFromText,
    edits::ImportData, edits::RemoveHiddenInformation, edits::SanitizeDocument, edits::Flatten,
    edits::FlattenFillSign, edits::ProtectWithPassword, edits::RemoveSecurity, edits::Batch, edits::ReplaceRunText,
    edits::SetFieldsHidden>;

// One undoable request. Copies share file buffers.
class Edit {
public:
    Edit() : value_(edits::AutoTag{}) {}
    template <class T>
        requires(!std::is_same_v<std::remove_cvref_t<T>, Edit>)
    Edit(T&& value) : value_(std::forward<T>(value)) {}

    const EditVariant& value() const noexcept { return value_; }
    EditVariant& value() noexcept { return value_; }
    // The variant's number in the request table (0 to 85).
    std::size_t index() const noexcept { return value_.index(); }
    template <class T>
    const T* get_if() const noexcept { return std::get_if<T>(&value_); }

    UndoLabel label() const;
    // The traits of this kind of request (a batch answers with its own).
    const EditTraits& traits() const noexcept;

private:
    EditVariant value_;
};

// What an edit declares it changed. A new file attachment changes more than the
// comment list; a batch has one kind when all its requests agree, else Anything.
ChangeKind change_kind_of(const Edit& edit);
// The pages (0-based, ascending, each once) an edit of kind PageGeometry changes;
// empty for other edits.
PageList changed_pages_of(const Edit& edit);

// Whether the edit (or one inside a batch, at any depth) runs the form's field scripts.
bool runs_field_scripts(const Edit& edit);

struct ChangedFields {
    std::vector<std::string> names;
    bool reset = false;
};
ChangedFields changed_field_names(const Edit& edit);

// The permission test of the edit's class; nothing or NotPermitted naming the
// operation. The owner passes everything.
std::optional<EngineError> check_permissions(const Edit& edit, const crypt::Permissions& permissions);

// The passwords an edit leaves: reader password (what the pages are read with) and
// the password to reopen the saved file with. Nothing when the edit leaves them.
struct PasswordPair {
    std::optional<std::string> reader_password;
    std::optional<std::string> reopen_password;
    friend bool operator==(const PasswordPair&, const PasswordPair&) = default;
};
std::optional<PasswordPair> passwords_after(const Edit& edit);

}  // namespace zantorel::engine

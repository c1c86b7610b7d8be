// One open document inside the engine: its bytes, its editable object tree and
// history, the page layout the canvas shows, the derived lists and its render
// workers.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "zantorel/a11y/checker.hpp"
#include "zantorel/a11y/structure.hpp"
#include "zantorel/a11y/tags.hpp"
#include "zantorel/annot/addressing.hpp"
#include "zantorel/annot/links.hpp"
#include "zantorel/annot/redraw.hpp"
#include "zantorel/base/bytes.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/crypt/records.hpp"
#include "zantorel/edit/page_objects.hpp"
#include "zantorel/edit/paragraph_rewrite.hpp"
#include "zantorel/edit/paragraphs.hpp"
#include "zantorel/edit/text_fonts.hpp"
#include "zantorel/edit/text_runs.hpp"
#include "zantorel/engine/edit.hpp"
#include "zantorel/engine/error.hpp"
#include "zantorel/forms/actions.hpp"
#include "zantorel/forms/look.hpp"
#include "zantorel/forms/model.hpp"
#include "zantorel/forms/scripts.hpp"
#include "zantorel/measure/annotations.hpp"
#include "zantorel/measure/snap.hpp"
#include "zantorel/measure/viewports.hpp"
#include "zantorel/organize/boxes.hpp"
#include "zantorel/redact/error.hpp"
#include "zantorel/render/pool.hpp"
#include "zantorel/sign/validation.hpp"
#include "zantorel/render/summary.hpp"
#include "zantorel/render/types.hpp"
#include "zantorel/sign/x509.hpp"
#include "zantorel/xfa/packets.hpp"

namespace zantorel::xfa {
struct XfaForm;
}  // namespace zantorel::xfa

namespace zantorel::engine {

// The id under which a document is registered: from 1, never reused.
struct DocId {
    std::uint64_t value = 0;
    friend bool operator==(const DocId&, const DocId&) = default;
    friend auto operator<=>(const DocId&, const DocId&) = default;
    // "DocId(7)"
    std::string debug_text() const;
};

// ---------------------------------------------------------------------------
// The page layout: what the page reader gives at opening and after changes.

enum class XfaKind : std::uint8_t { None, WithFields, Dynamic };

struct PageRecord {
    Rect box;             // the visible box in page space
    double width = 0;     // displayed size in points (rotation applied)
    double height = 0;
    std::int32_t rotation = 0;
    friend bool operator==(const PageRecord&, const PageRecord&) = default;
};

struct LayerRecord {
    cos::ObjectId id;
    std::string name;
    bool visible = true;
};

struct OutlineRecord {
    std::string title;
    std::optional<std::uint64_t> page;  // 0-based
};

// One comment of the comment list, in reading order (page by page, higher on the page
// first). The page reader gives the list at opening, the comment layer after changes;
// on an unchanged file both give the same records.
struct CommentEntry {
    std::uint64_t page = 0;
    std::uint64_t index = 0;            // position in the page's Annots
    std::optional<cos::ObjectId> id;    // none for a dictionary stored inside Annots
    std::string subtype;
    std::array<float, 4> rect{};        // left, bottom, right, top
    std::optional<std::array<float, 3>> colour;
    std::vector<std::array<float, 8>> quad_points;
    std::optional<std::string> contents;  // line breaks as line feeds
    std::optional<std::string> author;
    std::optional<std::string> modified;  // M as stored
    std::optional<std::string> date;      // M shown: "YYYY-MM-DD HH:mm", or as stored
    std::optional<std::string> name;      // NM
    std::optional<std::string> in_reply_to;
    std::optional<std::string> state;
    std::optional<std::string> intent;
    bool locked = false;
    bool fill_sign = false;

    friend bool operator==(const CommentEntry&, const CommentEntry&) = default;
};

struct FieldValueEntry {
    std::string name;
    std::optional<std::string> value;
};

// Where the comment layer says a link goes, or nothing: an annot::LinkTarget in 8
// bytes. A page and the descriptions most other links get are held inline, anything
// else out of line.
class ListedDestination {
public:
    ListedDestination() = default;
    ListedDestination(std::nullopt_t) noexcept {}  // NOLINT: nothing listed, like std::nullopt
    ListedDestination(annot::LinkTarget target);   // NOLINT: stands for the target
    ListedDestination(const ListedDestination& other);
    ListedDestination(ListedDestination&& other) noexcept : bits_(std::exchange(other.bits_, 0)) {}
    ListedDestination& operator=(const ListedDestination& other);
    ListedDestination& operator=(ListedDestination&& other) noexcept;
    ~ListedDestination();

    bool has_value() const noexcept { return bits_ != 0; }
    explicit operator bool() const noexcept { return has_value(); }
    // The listed target; only with has_value().
    annot::LinkTarget operator*() const;
    annot::LinkTarget value_or(annot::LinkTarget fallback) const { return has_value() ? **this : std::move(fallback); }

    friend bool operator==(const ListedDestination& a, const ListedDestination& b) {
        return a.has_value() == b.has_value() && (!a || *a == *b);
    }
    friend bool operator==(const ListedDestination& a, const annot::LinkTarget& b) { return a && *a == b; }

private:
    // The low two bits say what the rest holds: a page, a common description's code,
    // or (both clear) the address of a target kept out of line. Zero is nothing.
    enum class Held : std::uintptr_t { OutOfLine = 0, Page = 1, Description = 2 };
    static constexpr std::uintptr_t kHeldBits = 3;

    Held held() const noexcept { return Held(bits_ & kHeldBits); }
    const annot::LinkTarget* out_of_line() const noexcept { return reinterpret_cast<const annot::LinkTarget*>(bits_); }
    void release() noexcept;

    std::uintptr_t bits_ = 0;
};

// A link area of a page (PDF space) and what a click on it does; with the document's
// object tree also the link as the comment layer lists it: its object, where it goes
// and how it looks. Pages and positions are counted in 32 bits, as the page reader
// counts them.
struct LinkRecord {
    Rect rect;
    std::uint32_t page = 0;
    std::uint32_t index = 0;          // position in the page's Annots
    PackedObjectId id;                // none for a link stored inside Annots
    LinkTarget target;
    ListedDestination destination;
    SharedLinkStyle style;
};

struct InfoEntries {
    std::optional<std::string> title, author, subject, keywords, creator, producer;
};

struct PageLayout {
    std::vector<PageRecord> pages;
    std::vector<std::string> notices;
    XfaKind xfa_kind = XfaKind::None;
    std::vector<std::string> xfa_warnings;
    std::vector<OutlineRecord> outline;
    std::vector<CommentEntry> comments;
    // How many of `comments` are redaction marks (count_redaction_marks), set with them:
    // whoever writes the list writes the count, so asking for it walks nothing.
    std::uint64_t redaction_marks = 0;
    std::vector<LayerRecord> layers;
    std::vector<std::vector<cos::ObjectId>> radio_groups;
    std::vector<FieldValueEntry> field_values;
    std::vector<LinkRecord> links;
    InfoEntries info;
    std::uint64_t file_size = 0;
    bool encrypted = false;
    // Facts the properties dialog shows: the PDF version, the fonts the pages use,
    // whether the document is tagged or has scripts, and its attachments.
    std::string version;
    std::vector<render::FontInfo> fonts;
    std::uint64_t attachment_count = 0;
    bool tagged = false;
    bool has_javascript = false;

    std::uint64_t page_count() const noexcept { return pages.size(); }
};

// The redaction marks among the comments: Redact annotations referenced from Annots
// that yield an area, the way applying reads them (from QuadPoints, else the Rect).
std::uint64_t count_redaction_marks(const std::vector<CommentEntry>& comments) noexcept;

// ---------------------------------------------------------------------------
// Records of the feature libraries kept per document.

// A form field as the form model reads it, the look of its first widget, its check
// style, and a document-level script.
using FieldKind = forms::FieldKind;
using FormField = forms::FormField;
using WidgetLook = forms::WidgetLook;
using CheckStyle = forms::CheckStyle;
using DocumentScript = forms::DocumentScript;

// The validation result of one signature field or document timestamp.
using SignatureReport = sign::SignatureReport;
using ValidationCache = sign::ValidationCache;

// The user's trusted certificates; two are the same certificate when their encodings are.
using Certificate = sign::Certificate;
using TrustedList = std::shared_ptr<const std::vector<Certificate>>;

// One request a script made of the application, with its kind number (0 to 7) and the
// payload of its kind: the field names of a reset (empty: the whole form), the page of
// a move (from 0), the address to open or submit to, the field to focus.
struct HostRequest {
    enum class Kind : std::uint8_t { ResetForm, Print, GoToPage, OpenAddress, Submit, SetFocus, Beep, SaveAs };
    Kind kind = Kind::Beep;
    std::vector<std::string> names;
    std::uint64_t page = 0;
    std::string text;

    std::uint8_t number() const noexcept { return static_cast<std::uint8_t>(kind); }
    static HostRequest reset_form(std::vector<std::string> names) { return {Kind::ResetForm, std::move(names), 0, {}}; }
    static HostRequest go_to_page(std::uint64_t page) { return {Kind::GoToPage, {}, page, {}}; }
    static HostRequest with_text(Kind kind, std::string text) { return {kind, {}, 0, std::move(text)}; }
    static HostRequest plain(Kind kind) { return {kind, {}, 0, {}}; }
    friend bool operator==(const HostRequest&, const HostRequest&) = default;
};

// What scripts left for the interface, in the order the interface carries it out:
// messages to show, console lines, requests, and errors of runs with the engine's own
// notices about scripts. Appending bounds nothing; the runs bound what they add.
struct ScriptEffects {
    std::vector<std::string> messages;
    std::vector<std::string> console_lines;
    std::vector<HostRequest> requests;
    std::vector<std::string> errors;

    // Moves every element of `other` onto the end of the matching list, keeping order.
    void append(ScriptEffects other);
    bool is_empty() const noexcept {
        return messages.empty() && console_lines.empty() && requests.empty() && errors.empty();
    }
    friend bool operator==(const ScriptEffects&, const ScriptEffects&) = default;
};

// The added items and the page decorations found on the pages.
using edit::ListedAddedItem;
using edit::PageAdditions;

// The summary of an XFA form laid out into static pages, as stored in the document.
using XfaLayoutSummary = xfa::XfaLayoutSummary;

// A comment or field that now holds a character its font has no glyph for.
struct UndrawnNotice {
    // The full name of a widget's field (empty when no field lists the widget);
    // absent for other comments.
    std::optional<std::string> field_name;
    std::uint64_t page = 0;
    char32_t character = 0;
    // A widget of a form whose NeedAppearances is true: other viewers redraw it from its value.
    bool need_appearances = false;
    friend bool operator==(const UndrawnNotice&, const UndrawnNotice&) = default;
};

// ---------------------------------------------------------------------------
// History

struct UndoEntry {
    UndoLabel label;
    cos::Document document;  // the editor's document on the other side of the step
    PasswordPair passwords;
    ChangeKind change_kind = ChangeKind::Anything;
    PageList changed_pages;  // the pages a PageGeometry step changed
};

inline constexpr std::size_t kUndoLimit = 100;

struct Editor {
    cos::Document document;
    std::vector<UndoEntry> undo;  // oldest first
    std::vector<UndoEntry> redo;  // newest last
    PasswordPair passwords;
    // Appearances generated for the display of comments that have none; emptied
    // whenever comments or field values change.
    annot::AppearanceCache comment_cache;
};

// The security part of the properties dialog.
struct SecuritySummary {
    std::string method;
    std::uint32_t permissions = 0;
    bool owner = false;
    bool unrestricted = false;
    bool changed = false;
    friend bool operator==(const SecuritySummary&, const SecuritySummary&) = default;
};

// What a job that renders pages away from the document needs.
struct RenderSnapshot {
    std::vector<PageRecord> pages;
    base::SharedBytes bytes;
    render::RenderConfig params;
};

// A copy of a document's object tree, taken at a revision, whose measurements a job reads
// (the whole document's annotations: too slow for the frame on a long document).
struct MeasurementsReading {
    std::shared_ptr<const cos::Document> tree;  // none without an editable object tree
    std::uint64_t revision = 0;
    // "the document can't be read" without a tree, else the measurement layer's answer.
    std::expected<measure::MeasurementList, std::string> read() const;
};

// What the previews of paragraph editing read of a document, copied out of it so
// that a job may work on it: the object tree, the pages as shown and the drawing
// options.
struct TextEditSnapshot {
    std::shared_ptr<const cos::Document> tree;
    std::vector<PageRecord> pages;
    render::RenderConfig params;
};

// The paragraphs of the page last asked, while the document is at the revision they
// were read at.
struct ParagraphCache {
    std::mutex mutex;
    std::uint64_t revision = 0;
    std::uint64_t page = 0;
    std::shared_ptr<const std::vector<edit::Paragraph>> paragraphs;
};

// Edits in the history whose refresh reads the whole document on a job: what they
// report once the reading is done. A chain of edits (Engine::chain_edit) gathers
// its steps here while it is open and is refreshed once when it ends.
struct PendingEdit {
    std::string operation;  // the first edit's label, for "{operation} is still running"
    std::vector<std::string> xfa_lines;
    std::vector<UndrawnNotice> notices;
    ScriptEffects effects;
    std::size_t steps = 1;  // the newest entries of the history that wait for the refresh
    bool open = false;      // a chain still taking edits
    std::uint64_t page_count = 0;  // an open chain: the pages its steps have left
};

// ---------------------------------------------------------------------------

class Engine;
class OpenDocument;

// What the engine keeps about one open document. Only the engine's own code sees
// these fields; everyone else reads an OpenDocument through its const views.
struct DocumentState {
    // Identity and bookkeeping
    DocId id;
    std::uint64_t revision = 0;
    bool modified = false;
    std::uint64_t snapshot_revision = 0;
    bool comments_hidden = false;
    bool layout_stale = false;
    // The pages the latest refresh drew differently, whose rasters must go; none
    // when it may have been any page.
    std::optional<PageList> redrawn_pages;
    // The edit waiting for its refresh; no other change is taken meanwhile.
    std::optional<PendingEdit> pending_edit;

    // Source
    std::string name;
    std::optional<std::string> path;
    std::optional<std::string> password;
    base::SharedBytes bytes;
    base::SharedBytes render_bytes;
    // The page reader cannot read the document's own bytes, so it reads a full
    // rewrite of the object tree: the page layout and render_bytes come from it.
    bool reads_rewrite = false;
    // render_bytes are a copy in which comments without an appearance got one.
    bool draws_display_copy = false;

    PageLayout summary;
    // The page reader's summary read at the open, links and comments left out, while
    // the document is at that revision: the side panels' facts without a second read.
    std::shared_ptr<const render::DocumentSummary> opened_structure;
    std::uint64_t opened_structure_revision = 0;

    // Object tree and history
    std::optional<Editor> editor;
    std::optional<std::string> not_editable_reason;
    std::vector<UndrawnNotice> last_changes;
    // What the document's last "Apply redactions" removed; none before the first.
    std::optional<redact::RedactionSummary> last_redaction;

    // Derived lists, signatures and scripts
    std::shared_ptr<const std::vector<FormField>> form_fields = std::make_shared<const std::vector<FormField>>();
    PageAdditions added_items;
    std::shared_ptr<ParagraphCache> paragraph_cache = std::make_shared<ParagraphCache>();
    std::shared_ptr<const std::vector<SignatureReport>> signature_reports =
        std::make_shared<const std::vector<SignatureReport>>();
    TrustedList trusted_certificates = std::make_shared<const std::vector<Certificate>>();
    // One per open document, kept across reloads and handed to every validation of it.
    std::shared_ptr<ValidationCache> validation_cache = std::make_shared<ValidationCache>();
    std::optional<XfaLayoutSummary> xfa_layout_summary;
    ScriptEffects script_effects;
    std::vector<std::string> xfa_warnings;
    // A form script ran too long: the document's scripts stay off until it is opened again.
    bool scripts_stopped = false;
    // A laid-out XFA form with scripts: its template and data as opened, which its event
    // runs resolve SOM paths in; dropped for good when one of its scripts ran too long.
    std::shared_ptr<const xfa::XfaForm> form_runtime;
    // The data stream the form's scripts stored last, overwritten by their next write.
    std::optional<cos::ObjectId> form_datasets_stream;

    // Rendering. `render` is empty while the document is parked during a refresh.
    std::unique_ptr<render::RenderPool> render;
    render::RenderConfig render_params;

    // --- upkeep --------------------------------------------------------------
    // password and the render password follow the editor's reader password.
    void sync_password();
    // A new render pool over render_bytes with the document's render settings.
    void restart_workers();
    // Hands the current drawing options (reading colours, layers, hidden comments)
    // to the running workers; no new parse of the document.
    void update_drawing_options();
    // Hands the layers the view shows off to the editor's document, so that the paragraphs
    // read and rewritten follow the view (the panel's and links' switches, not only the
    // document's default settings).
    void show_layers_to_editor();
    // An idle state while bytes are renewed: no workers; bytes and render_bytes
    // are the editable document's source bytes.
    void park_rendering();
    // Re-derives everything from the object tree (or keeps bytes without one);
    // `read` is the page layout of the tree's bytes when it was read already.
    std::expected<void, EngineError> refresh(std::optional<PageLayout> read = std::nullopt);
    // After the tree was read back from its own update appended to the bytes it
    // came from: the same document, only the bytes are new.
    std::expected<void, EngineError> refresh_after_update(const base::SharedBytes& saved);
    std::expected<void, EngineError> refresh_after_change(ChangeKind kind);
    std::expected<void, EngineError> refresh_content(const Edit* edit);
    // After a change of the listed pages' geometry only: those pages are read again,
    // everything else is kept; a full refresh where that can't be bounded.
    std::expected<void, EngineError> refresh_pages(const PageList& pages);

    // --- permission tests ------------------------------------------------------
    bool has_restrictions() const;
    bool has_full_access() const;
    bool can_modify() const;
    bool can_annotate() const;
    bool can_fill_forms() const;
    bool can_assemble() const;
    bool can_copy() const;

    // --- state reads -------------------------------------------------------------
    bool is_editable() const noexcept { return editor.has_value(); }
    bool is_signed() const;
    std::optional<std::string_view> last_undo_label() const;
    std::uint64_t redaction_mark_count() const;

    // --- reads through the object layer ----------------------------------------
    std::optional<std::string> info_text(std::string_view key) const;
    std::vector<std::string> warnings() const;
    std::vector<std::uint64_t> revision_ends() const;
    std::string display_title() const;
    std::optional<SecuritySummary> security_summary() const;
    RenderSnapshot render_snapshot() const;

    // The look of the first widget of the first field with the full name; none
    // without an object tree or such a field.
    std::optional<WidgetLook> widget_look(std::string_view field_name) const;
    // The check style of the first field with the full name when it is a check box
    // or radio group; none otherwise.
    std::optional<CheckStyle> field_check_style(std::string_view field_name) const;
    // The document-level scripts sorted by name; empty without an object tree.
    std::vector<DocumentScript> document_scripts() const;
    // The mouse and focus actions of the first field with the full name, described;
    // empty without an object tree or such a field.
    std::vector<forms::FieldActionEntry> field_actions(std::string_view field_name) const;

    // The document's initial view; every field at its default when it can't be read.
    InitialView initial_view() const;
    // The object of each page in page order: a page keeps its object when pages are
    // moved, inserted or deleted around it, and on undo. Empty without an editable
    // object tree or when its page tree can't be read.
    std::vector<cos::ObjectId> page_object_ids() const;
    // The media, crop, bleed, trim and art box of every page; empty when the page
    // tree can't be read.
    std::vector<organize::PageBoxes> page_boxes() const;
    // The comment at the position of the page's Annots, for the properties panel.
    std::optional<annot::Comment> comment(std::uint64_t page, std::uint64_t position) const;
    // A drag on the canvas (dx, dy in view units) as a move in the page's own space,
    // or why not.
    std::expected<Point, std::string> page_move_delta(std::uint64_t page, double dx, double dy) const;

    // Measuring. Each answers "the document can't be read" without an object tree,
    // and the measurement layer's message otherwise.
    std::expected<measure::MeasurementList, std::string> measurements() const;
    // measurements() read away from the document, on any thread, as the document is now.
    MeasurementsReading measurements_reading() const;
    std::expected<measure::SnapGeometry, std::string> snap_geometry(std::uint64_t page) const;
    // The measurement comment at the position of the page's Annots.
    std::expected<measure::MeasurementRecord, std::string> read_measurement(std::uint64_t page,
                                                                            std::uint64_t position) const;
    // The scale of the page's viewport holding the point, else the default factor
    // (units per displayed point) of the default unit.
    std::expected<measure::MeasureScale, std::string> measure_scale_at(std::uint64_t page, Point point,
                                                                       double default_factor,
                                                                       std::string_view default_unit) const;
    // A shape being drawn, measured under the scale at its first vertex (1 "pt" per
    // point where no viewport holds it).
    std::expected<measure::Measurement, std::string> measure_shape(std::uint64_t page, measure::MeasureKind kind,
                                                                   const std::vector<Point>& vertices) const;
    // Points between the upright displayed page (points times UserUnit, origin top
    // left, y downwards) and the page's user space.
    std::expected<Point, std::string> display_to_pdf_point(std::uint64_t page, Point point) const;
    std::expected<Point, std::string> pdf_to_display_point(std::uint64_t page, Point point) const;

    // The accessibility checker's report for the options; none without an object tree.
    std::optional<a11y::AccessibilityReport> accessibility_report(const a11y::CheckOptions& options) const;
    // The tags panel's rows and the tagged figures; empty without an object tree.
    std::vector<a11y::TagRow> structure_tree() const;
    std::vector<a11y::FigureInfo> figures() const;

    // The edit that repairs a finding of the accessibility checker, named by its rule
    // ("Primary language", "Title", "Tab order"), with the text the user typed.
    std::expected<Edit, std::string> accessibility_fix(std::string_view rule, std::optional<std::string_view> text) const;

    // The text lines of a page as the edit library reads them; empty without an
    // editable object tree or when the page can't be read.
    std::vector<edit::TextRun> page_text_runs(std::uint64_t page) const;
    // The objects of a page that can be selected together (added items, paragraphs,
    // images and form artwork), or why the page can't be listed.
    std::expected<std::vector<edit::ListedObject>, std::string> page_objects(std::uint64_t page) const;
    // The images and form artwork the page draws, in painting order; empty when the
    // page can't be read.
    std::vector<edit::ImagePlacement> page_images(std::uint64_t page) const;

    // The paragraphs of a page as the text tools name them, read once for the
    // revision; empty without an editable object tree or when the page can't be read.
    std::vector<edit::Paragraph> page_paragraphs(std::uint64_t page) const;
    // The fonts of a page the text tools offer; empty without an editable object tree
    // or when the page can't be read.
    std::vector<edit::PageFontEntry> page_fonts(std::uint64_t page) const;
    // What the previews of paragraph editing read, copied; none without an editable
    // object tree.
    std::optional<TextEditSnapshot> text_edit_snapshot() const;
    // The page drawn without a paragraph's text, for the editor to draw the edited
    // text over; and where a rewrite of it would draw. "the document can't be read"
    // without an editable object tree.
    std::expected<RenderSnapshot, std::string> page_without_paragraph(std::uint64_t page, std::uint64_t paragraph) const;
    std::expected<edit::RewritePreview, std::string> edited_paragraph_extent(std::uint64_t page,
                                                                             std::uint64_t paragraph,
                                                                             std::optional<std::string_view> text,
                                                                             const ParagraphStyle& style) const;

    // Previews that depend on text editing and added items: the document drawn with a
    // paragraph rewritten (its text, or its own when none, in the style), and drawn
    // without an added item. The open document is not changed.
    std::expected<RenderSnapshot, std::string> preview_paragraph_edit(std::uint64_t page, std::uint64_t paragraph,
                                                                      std::optional<std::string_view> text,
                                                                      const ParagraphStyle& style) const;
    std::expected<RenderSnapshot, std::string> preview_added_item(std::uint64_t page, std::uint64_t item) const;
};

// One open document as the interface sees it: const views of its state. It is
// built by prepare_open, registered by Engine::add_document and changed only by
// engine commands.
class OpenDocument : private DocumentState {
public:
    OpenDocument() = default;
    OpenDocument(OpenDocument&&) noexcept = default;
    OpenDocument& operator=(OpenDocument&&) noexcept = default;

    // Identity and bookkeeping
    DocId id() const noexcept { return DocumentState::id; }
    std::uint64_t revision() const noexcept { return DocumentState::revision; }
    bool modified() const noexcept { return DocumentState::modified; }
    std::uint64_t snapshot_revision() const noexcept { return DocumentState::snapshot_revision; }
    bool comments_hidden() const noexcept { return DocumentState::comments_hidden; }
    bool layout_stale() const noexcept { return DocumentState::layout_stale; }
    // The pages the latest change drew differently (their rasters are out of date);
    // none when it may have been any page.
    const std::optional<PageList>& redrawn_pages() const noexcept { return DocumentState::redrawn_pages; }
    // An edit whose refresh runs on a job (Engine::apply_edit_job) is still waiting.
    bool refresh_pending() const noexcept { return DocumentState::pending_edit.has_value(); }

    // Source
    const std::string& name() const noexcept { return DocumentState::name; }
    const std::optional<std::string>& path() const noexcept { return DocumentState::path; }
    const std::optional<std::string>& password() const noexcept { return DocumentState::password; }
    const base::SharedBytes& bytes() const noexcept { return DocumentState::bytes; }
    const base::SharedBytes& render_bytes() const noexcept { return DocumentState::render_bytes; }
    bool reads_rewrite() const noexcept { return DocumentState::reads_rewrite; }
    const PageLayout& summary() const noexcept { return DocumentState::summary; }
    // The page reader's summary of render_bytes (links and comments left out) as the
    // open read it, while the document is still at that revision; else null.
    std::shared_ptr<const render::DocumentSummary> opened_structure() const noexcept {
        if (DocumentState::revision != DocumentState::opened_structure_revision || DocumentState::draws_display_copy)
            return nullptr;
        return DocumentState::opened_structure;
    }

    // Object tree and history
    const std::optional<Editor>& editor() const noexcept { return DocumentState::editor; }
    const std::optional<std::string>& not_editable_reason() const noexcept {
        return DocumentState::not_editable_reason;
    }
    const std::vector<UndrawnNotice>& last_changes() const noexcept { return DocumentState::last_changes; }
    const std::optional<redact::RedactionSummary>& last_redaction() const noexcept {
        return DocumentState::last_redaction;
    }

    // Derived lists, signatures and scripts
    const std::shared_ptr<const std::vector<FormField>>& form_fields() const noexcept {
        return DocumentState::form_fields;
    }
    const PageAdditions& added_items() const noexcept { return DocumentState::added_items; }
    const std::vector<LinkRecord>& links() const noexcept { return DocumentState::summary.links; }
    const std::shared_ptr<const std::vector<SignatureReport>>& signature_reports() const noexcept {
        return DocumentState::signature_reports;
    }
    const TrustedList& trusted_certificates() const noexcept { return DocumentState::trusted_certificates; }
    const std::optional<XfaLayoutSummary>& xfa_layout_summary() const noexcept {
        return DocumentState::xfa_layout_summary;
    }
    const ScriptEffects& script_effects() const noexcept { return DocumentState::script_effects; }
    const std::vector<std::string>& xfa_warnings() const noexcept { return DocumentState::xfa_warnings; }
    bool scripts_stopped() const noexcept { return DocumentState::scripts_stopped; }

    // Rendering: the document's workers take wish lists and hand back results on
    // any thread; empty only while the document is refreshed.
    render::RenderPool* render() const noexcept { return DocumentState::render.get(); }
    const render::RenderConfig& render_params() const noexcept { return DocumentState::render_params; }

    using DocumentState::accessibility_fix;
    using DocumentState::accessibility_report;
    using DocumentState::figures;
    using DocumentState::structure_tree;
    using DocumentState::can_annotate;
    using DocumentState::can_assemble;
    using DocumentState::can_copy;
    using DocumentState::can_fill_forms;
    using DocumentState::can_modify;
    using DocumentState::comment;
    using DocumentState::display_title;
    using DocumentState::document_scripts;
    using DocumentState::field_actions;
    using DocumentState::field_check_style;
    using DocumentState::display_to_pdf_point;
    using DocumentState::has_full_access;
    using DocumentState::has_restrictions;
    using DocumentState::info_text;
    using DocumentState::initial_view;
    using DocumentState::is_editable;
    using DocumentState::is_signed;
    using DocumentState::last_undo_label;
    using DocumentState::measure_scale_at;
    using DocumentState::measure_shape;
    using DocumentState::measurements;
    using DocumentState::measurements_reading;
    using DocumentState::page_object_ids;
    using DocumentState::page_boxes;
    using DocumentState::page_move_delta;
    using DocumentState::pdf_to_display_point;
    using DocumentState::page_text_runs;
    using DocumentState::page_paragraphs;
    using DocumentState::page_fonts;
    using DocumentState::text_edit_snapshot;
    using DocumentState::page_without_paragraph;
    using DocumentState::edited_paragraph_extent;
    using DocumentState::page_objects;
    using DocumentState::page_images;
    using DocumentState::preview_added_item;
    using DocumentState::preview_paragraph_edit;
    using DocumentState::read_measurement;
    using DocumentState::redaction_mark_count;
    using DocumentState::render_snapshot;
    using DocumentState::revision_ends;
    using DocumentState::security_summary;
    using DocumentState::snap_geometry;
    using DocumentState::warnings;
    using DocumentState::widget_look;

private:
    friend DocumentState& document_state(OpenDocument& document) noexcept;
    friend const DocumentState& document_state(const OpenDocument& document) noexcept;
};

// The previews of paragraph editing over a snapshot, on any thread: the page drawn
// without the paragraph's text (the snapshot's tree with the text taken off, saved),
// and where a rewrite would draw. Crashes come back as messages.
std::expected<RenderSnapshot, std::string> page_without_paragraph(const TextEditSnapshot& snapshot, std::uint64_t page,
                                                                  std::uint64_t paragraph);
std::expected<edit::RewritePreview, std::string> edited_paragraph_extent(const TextEditSnapshot& snapshot,
                                                                         std::uint64_t page, std::uint64_t paragraph,
                                                                         std::optional<std::string_view> text,
                                                                         const ParagraphStyle& style);

// The colour around a paragraph's text and the colour of the text, measured on the
// page as drawn (from a save of the document when it has changes); none for a
// paragraph that is not editable, an empty box or a failed drawing.
struct ParagraphColours {
    Colour background;
    Colour text;
    friend bool operator==(const ParagraphColours&, const ParagraphColours&) = default;
};
std::optional<ParagraphColours> measure_paragraph_colours(const cos::Document& document, const PageRecord& record,
                                                          std::uint64_t page, const edit::Paragraph& paragraph);

// The worker count of a render pool: clamp(parallelism, 2, 8) - 1, parallelism 4
// when unknown.
std::size_t render_worker_count(unsigned parallelism) noexcept;

// The bytes the render workers draw for the current bytes: with the object tree, a
// copy in which comments without an appearance get one, when any needs it.
base::SharedBytes display_bytes(DocumentState& document, base::SharedBytes bytes);

// Which page numbers a page subset keeps (numbers count from 1).
enum class PageParity : std::uint8_t { All, EvenNumbers, OddNumbers };
enum class PageOrientation : std::uint8_t { Any, Landscape, Portrait };

// The page indices (0-based, within the page list) kept by a parity and an
// orientation choice.
std::vector<std::uint64_t> filter_page_subset(const std::vector<PageRecord>& pages,
                                              const std::vector<std::uint64_t>& indices, PageParity parity,
                                              PageOrientation orientation);

}  // namespace zantorel::engine

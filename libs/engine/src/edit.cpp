#include <algorithm>
#include "zantorel/engine/edit.hpp"
#include "zantorel/engine/protect_passwords.hpp"

#include <type_traits>

namespace zantorel::engine {

namespace {

template <class... Fs>
struct Overloaded : Fs... {
    using Fs::operator()...;
};

UndoLabel counted(std::size_t count, std::string_view one, std::string_view other) {
    return UndoLabel::plain(count == 1 ? one : other);
}

}  // namespace

std::string fill_placeholder(std::string_view template_text, const std::optional<std::string>& value) {
    if (!value) return std::string(template_text);
    const auto open = template_text.find('{');
    const auto close = template_text.find('}');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return std::string(template_text);
    std::string out(template_text.substr(0, open));
    out += *value;
    out += template_text.substr(close + 1);
    return out;
}

UndoLabel UndoLabel::plain(std::string_view template_text) {
    return UndoLabel{std::string(template_text), std::string(template_text), std::nullopt};
}

UndoLabel UndoLabel::with_argument(std::string_view template_text, std::string_view argument) {
    std::optional<std::string> arg{std::string(argument)};
    return UndoLabel{fill_placeholder(template_text, arg), std::string(template_text), std::move(arg)};
}

std::string_view pdfa_level_name(PdfaLevel level) noexcept {
    return level == PdfaLevel::A3b ? "PDF/A-3b" : "PDF/A-2b";
}

std::string_view add_comment_label(const annot::CommentKind& kind) noexcept {
    using K = annot::CommentKind;
    return std::visit(
        Overloaded{
            [](const K::Note&) -> std::string_view { return "Add sticky note"; },
            [](const K::TextMarkup& k) -> std::string_view {
                switch (k.markup) {
                    case annot::MarkupKind::Underline: return "Add underline";
                    case annot::MarkupKind::StrikeOut: return "Add strikethrough";
                    case annot::MarkupKind::Squiggly: return "Add squiggly underline";
                    case annot::MarkupKind::Highlight: break;
                }
                return "Add highlight";
            },
            [](const K::Rectangle&) -> std::string_view { return "Add rectangle"; },
            [](const K::Oval&) -> std::string_view { return "Add oval"; },
            [](const K::Line& k) -> std::string_view {
                return k.start == annot::LineEnding::None && k.end == annot::LineEnding::OpenArrow ? "Add arrow"
                                                                                                   : "Add line";
            },
            [](const K::Pencil&) -> std::string_view { return "Add drawing"; },
            [](const K::TextBox&) -> std::string_view { return "Add text box"; },
            [](const K::Typewriter&) -> std::string_view { return "Add text"; },
            [](const K::FillSignMark& k) -> std::string_view {
                switch (k.mark) {
                    case annot::SignMark::Cross: return "Add cross";
                    case annot::SignMark::Dot: return "Add dot";
                    case annot::SignMark::Line: return "Add line";
                    case annot::SignMark::Check: break;
                }
                return "Add checkmark";
            },
            [](const K::InkSignature&) -> std::string_view { return "Add signature"; },
            [](const K::TypedSignature&) -> std::string_view { return "Add signature"; },
            [](const K::Stamp&) -> std::string_view { return "Add stamp"; },
            [](const K::Picture&) -> std::string_view { return "Add stamp"; },
            [](const K::Redact&) -> std::string_view { return "Add redaction mark"; },
            [](const K::Polygon& k) -> std::string_view { return k.cloud ? "Add cloud" : "Add polygon"; },
            [](const K::PolyLine&) -> std::string_view { return "Add connected lines"; },
            [](const K::Callout&) -> std::string_view { return "Add callout"; },
            [](const K::Caret&) -> std::string_view { return "Add inserted text"; },
            [](const K::FileAttachment&) -> std::string_view { return "Add file attachment"; },
        },
        kind.value);
}

UndoLabel Edit::label() const {
    using namespace edits;
    return std::visit(
        Overloaded{
            [](const RotatePages& e) { return counted(e.pages.size(), "Rotate page", "Rotate pages"); },
            [](const DeletePages& e) { return counted(e.pages.size(), "Delete page", "Delete pages"); },
            [](const MovePages& e) { return counted(e.pages.size(), "Move page", "Move pages"); },
            [](const InsertBlankPage&) { return UndoLabel::plain("Insert blank page"); },
            [](const DuplicatePages& e) { return counted(e.pages.size(), "Duplicate page", "Duplicate pages"); },
            [](const ReplacePages& e) { return counted(e.pages.size(), "Replace page", "Replace pages"); },
            [](const SetPageBoxes& e) {
                return e.mode == 1 ? counted(e.pages.size(), "Crop page", "Crop pages")
                                   : UndoLabel::plain("Set page boxes");
            },
            [](const SetDocumentInfo& e) {
                if (e.key == "Title") return UndoLabel::plain("Change Title");
                if (e.key == "Author") return UndoLabel::plain("Change Author");
                if (e.key == "Subject") return UndoLabel::plain("Change Subject");
                if (e.key == "Keywords") return UndoLabel::plain("Change Keywords");
                return UndoLabel::with_argument("Change {key}", e.key);
            },
            [](const InsertPagesFrom& e) { return UndoLabel::with_argument("Insert pages from {name}", e.source_name); },
            [](const AddBookmark&) { return UndoLabel::plain("Add bookmark"); },
            [](const RenameBookmark&) { return UndoLabel::plain("Rename bookmark"); },
            [](const DeleteBookmark&) { return UndoLabel::plain("Delete bookmark"); },
            [](const MoveBookmark&) { return UndoLabel::plain("Move bookmark"); },
            [](const SetBookmarkDestination&) { return UndoLabel::plain("Set bookmark destination"); },
            [](const BookmarksFromStructure&) { return UndoLabel::plain("New bookmarks from structure"); },
            [](const SetPageLabels&) { return UndoLabel::plain("Number pages"); },
            [](const AddMeasurement& e) {
                switch (e.measurement.kind) {
                    case MeasureKind::Perimeter: return UndoLabel::plain("Measure perimeter");
                    case MeasureKind::Area: return UndoLabel::plain("Measure area");
                    case MeasureKind::Distance: break;
                }
                return UndoLabel::plain("Measure distance");
            },
            [](const SetMeasureScale&) { return UndoLabel::plain("Set measurement scale"); },
            [](const AddComment& e) { return UndoLabel::plain(add_comment_label(e.comment.kind)); },
            [](const AddStamp&) { return UndoLabel::plain("Add stamp"); },
            [](const DeleteComment&) { return UndoLabel::plain("Delete comment"); },
            [](const EditComment&) { return UndoLabel::plain("Edit comment"); },
            [](const ReplyToComment&) { return UndoLabel::plain("Reply"); },
            [](const SetCommentStatus& e) {
                switch (e.status) {
                    case ReviewStatus::Accepted: return UndoLabel::plain("Set status Accepted");
                    case ReviewStatus::Rejected: return UndoLabel::plain("Set status Rejected");
                    case ReviewStatus::Cancelled: return UndoLabel::plain("Set status Cancelled");
                    case ReviewStatus::Completed: return UndoLabel::plain("Set status Completed");
                    case ReviewStatus::None: break;
                }
                return UndoLabel::plain("Set status None");
            },
            [](const EraseInk&) { return UndoLabel::plain("Erase"); },
            [](const ReplaceText&) { return UndoLabel::plain("Replace text"); },
            [](const SetCommentCheckmark& e) {
                return UndoLabel::plain(e.marked ? "Mark with checkmark" : "Remove checkmark");
            },
            [](const LockComment& e) { return UndoLabel::plain(e.locked ? "Lock comment" : "Unlock comment"); },
            [](const MoveComment&) { return UndoLabel::plain("Move comment"); },
            [](const ResizeComment&) { return UndoLabel::plain("Resize comment"); },
            [](const SetCommentStyle&) { return UndoLabel::plain("Change comment properties"); },
            [](const SetCommentFill&) { return UndoLabel::plain("Change comment properties"); },
            [](const SetCommentDetails&) { return UndoLabel::plain("Change comment properties"); },
            [](const FillField& e) { return UndoLabel::with_argument("Fill in {name}", e.name); },
            [](const ClearForm&) { return UndoLabel::plain("Clear form"); },
            [](const AddField&) { return UndoLabel::plain("Add field"); },
            [](const SetFieldProperties&) { return UndoLabel::plain("Change field properties"); },
            [](const SetFieldImage& e) { return UndoLabel::with_argument("Set the image of {name}", e.name); },
            [](const DuplicateField&) { return UndoLabel::plain("Duplicate field"); },
            [](const DeleteField&) { return UndoLabel::plain("Delete field"); },
            [](const SetPageTabOrder&) { return UndoLabel::plain("Set tab order"); },
            [](const SetInitialView&) { return UndoLabel::plain("Change initial view"); },
            [](const AutoTag&) { return UndoLabel::plain("Automatically tag text"); },
            [](const SetAltText&) { return UndoLabel::plain("Set alternate text"); },
            [](const SetTagProperties&) { return UndoLabel::plain("Change tag properties"); },
            [](const MoveTag&) { return UndoLabel::plain("Move object"); },
            [](const MarkDecorative&) { return UndoLabel::plain("Mark figure as decorative"); },
            [](const SetDocumentScript& e) {
                return UndoLabel::plain(e.script ? "Edit document JavaScript" : "Delete document JavaScript");
            },
            [](const SetFieldScript& e) { return UndoLabel::with_argument("Edit script of {name}", e.field); },
            [](const ConvertToPdfa& e) { return UndoLabel::with_argument("Save as {level}", pdfa_level_name(e.level)); },
            [](const RunJavaScript&) { return UndoLabel::plain("Run JavaScript"); },
            [](const RunFormScript&) { return UndoLabel::plain("Run form script"); },
            [](const RecognizeText&) { return UndoLabel::plain("Recognize text"); },
            [](const EditParagraph&) { return UndoLabel::plain("Edit text"); },
            [](const EditImage& e) {
                switch (e.operation.kind) {
                    case ImageOperation::Kind::Rotate: return UndoLabel::plain("Rotate image");
                    case ImageOperation::Kind::Flip: return UndoLabel::plain("Flip image");
                    case ImageOperation::Kind::Replace: return UndoLabel::plain("Replace image");
                    case ImageOperation::Kind::Delete: return UndoLabel::plain("Delete image");
                    case ImageOperation::Kind::Move: break;
                }
                return UndoLabel::plain("Move image");
            },
            [](const MoveObjects& e) { return counted(e.objects.size(), "Move object", "Move objects"); },
            [](const EditStyledText&) { return UndoLabel::plain("Edit text"); },
            [](const LoadDocumentFont&) { return UndoLabel::plain("Load document font"); },
            [](const MoveFieldInTabOrder&) { return UndoLabel::plain("Set tab order"); },
            [](const SetHeaderFooter& e) {
                return UndoLabel::plain(e.update ? "Update header & footer" : "Add header & footer");
            },
            [](const SetWatermark& e) { return UndoLabel::plain(e.update ? "Update watermark" : "Add watermark"); },
            [](const SetBackground& e) { return UndoLabel::plain(e.update ? "Update background" : "Add background"); },
            [](const RemovePageDecoration& e) {
                switch (e.which) {
                    case DecorationKind::Watermark: return UndoLabel::plain("Remove watermark");
                    case DecorationKind::Background: return UndoLabel::plain("Remove background");
                    case DecorationKind::HeaderFooter: break;
                }
                return UndoLabel::plain("Remove header & footer");
            },
            [](const AddTextItem&) { return UndoLabel::plain("Add text"); },
            [](const AddImageItem&) { return UndoLabel::plain("Add image"); },
            [](const EditAddedItem&) { return UndoLabel::plain("Edit content"); },
            [](const ArrangeAddedItem& e) { return UndoLabel::plain(e.to_back ? "Send to Back" : "Bring to Front"); },
            [](const DeleteAddedItem&) { return UndoLabel::plain("Delete content"); },
            [](const ReplaceAddedImage&) { return UndoLabel::plain("Replace image"); },
            [](const ApplyRedactions&) { return UndoLabel::plain("Apply redactions"); },
            [](const RemoveRedactionMarks&) { return UndoLabel::plain("Remove redaction marks"); },
            [](const AddLink&) { return UndoLabel::plain("Add link"); },
            [](const SetLinkProperties&) { return UndoLabel::plain("Change link properties"); },
            [](const DeleteLink&) { return UndoLabel::plain("Delete link"); },
            [](const RemoveAllLinks&) { return UndoLabel::plain("Remove all links"); },
            [](const CreateLinksFromText& e) { return counted(e.addresses.size(), "Create link", "Create links"); },
            [](const ImportData& e) { return UndoLabel::with_argument("Import {name}", e.name); },
            [](const RemoveHiddenInformation&) { return UndoLabel::plain("Remove hidden information"); },
            [](const SanitizeDocument&) { return UndoLabel::plain("Sanitize document"); },
            [](const Flatten& e) {
                if (e.comments && !e.fields) return UndoLabel::plain("Flatten comments");
                if (e.fields && !e.comments) return UndoLabel::plain("Flatten form fields");
                return UndoLabel::plain("Flatten");
            },
            [](const FlattenFillSign&) { return UndoLabel::plain("Flatten Fill & Sign"); },
            [](const ProtectWithPassword&) { return UndoLabel::plain("Protect with password"); },
            [](const RemoveSecurity&) { return UndoLabel::plain("Remove security"); },
            [](const Batch& e) { return UndoLabel::with_argument("{batch}", e.name); },
            [](const ReplaceRunText&) { return UndoLabel::plain("Edit text"); },
            [](const SetFieldsHidden& e) { return UndoLabel::plain(e.hidden ? "Hide a field" : "Show a field"); },
        },
        value_);
}

// ---------------------------------------------------------------------------

const EditTraits& Edit::traits() const noexcept {
    return std::visit([](const auto& request) -> const EditTraits& { return std::remove_cvref_t<decltype(request)>::traits; },
                      value_);
}

namespace {
// Batches of more steps than this count as changing anything: the document is read again
// whole, on a job, rather than each step's pages and lists in the frame (marking every match
// of a search adds thousands of comments at once).
constexpr std::size_t kStepsOfASmallBatch = 100;
}  // namespace

ChangeKind change_kind_of(const Edit& edit) {
    using namespace edits;
    if (const auto* batch = edit.get_if<Batch>()) {
        if (batch->edits.empty() || batch->edits.size() > kStepsOfASmallBatch) return ChangeKind::Anything;
        const ChangeKind first = change_kind_of(batch->edits.front());
        for (const Edit& e : batch->edits)
            if (change_kind_of(e) != first) return ChangeKind::Anything;
        return first;
    }
    if (const auto* c = edit.get_if<AddComment>(); c && c->comment.kind.get_if<annot::CommentKind::FileAttachment>())
        return ChangeKind::Anything;
    return edit.traits().change;
}

namespace {

void collect_changed_pages(const Edit& edit, PageList& pages) {
    using namespace edits;
    if (const auto* batch = edit.get_if<Batch>()) {
        for (const Edit& e : batch->edits) collect_changed_pages(e, pages);
    } else if (const auto* rotate = edit.get_if<RotatePages>()) {
        pages.insert(pages.end(), rotate->pages.begin(), rotate->pages.end());
    } else if (const auto* boxes = edit.get_if<SetPageBoxes>()) {
        pages.insert(pages.end(), boxes->pages.begin(), boxes->pages.end());
    }
}

}  // namespace

PageList changed_pages_of(const Edit& edit) {
    if (change_kind_of(edit) != ChangeKind::PageGeometry) return {};
    PageList pages;
    collect_changed_pages(edit, pages);
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    return pages;
}

bool runs_field_scripts(const Edit& edit) {
    using namespace edits;
    if (const auto* batch = edit.get_if<Batch>()) {
        for (const Edit& e : batch->edits)
            if (runs_field_scripts(e)) return true;
        return false;
    }
    return edit.get_if<FillField>() || edit.get_if<SetFieldScript>() || edit.get_if<RunJavaScript>();
}

ChangedFields changed_field_names(const Edit& edit) {
    using namespace edits;
    ChangedFields out;
    if (const auto* f = edit.get_if<FillField>()) {
        out.names.push_back(f->name);
    } else if (edit.get_if<ClearForm>()) {
        out.reset = true;
    } else if (const auto* batch = edit.get_if<Batch>()) {
        for (const Edit& e : batch->edits) {
            ChangedFields inner = changed_field_names(e);
            for (auto& n : inner.names) out.names.push_back(std::move(n));
            out.reset = out.reset || inner.reset;
        }
    }
    return out;
}

std::optional<EngineError> check_permissions(const Edit& edit, const crypt::Permissions& permissions) {
    using namespace edits;
    if (const auto* batch = edit.get_if<Batch>()) {
        for (const Edit& e : batch->edits)
            if (auto refusal = check_permissions(e, permissions)) return refusal;
        return std::nullopt;
    }
    bool allowed = true;
    std::string_view operation;
    switch (edit.traits().permission) {
        case PermissionClass::Pages:
            allowed = permissions.can_assemble();
            operation = "page changes";
            break;
        case PermissionClass::Comments:
            allowed = permissions.can_annotate();
            operation = "comments";
            break;
        case PermissionClass::FormFilling:
            allowed = permissions.can_fill_forms();
            operation = "filling in form fields";
            break;
        case PermissionClass::Security:
            allowed = permissions.owner || (static_cast<std::uint32_t>(permissions.p) & 0xF3CU) == 0xF3CU;
            operation = "changing security";
            break;
        case PermissionClass::Changes:
            allowed = permissions.can_modify();
            operation = "changes to the document";
            break;
    }
    if (allowed) return std::nullopt;
    return EngineError::not_permitted(std::string(operation));
}

std::optional<PasswordPair> passwords_after(const Edit& edit) {
    using namespace edits;
    if (const auto* p = edit.get_if<ProtectWithPassword>()) {
        PasswordPair pair;
        pair.reader_password = p->options.open_password;
        pair.reopen_password =
            p->options.permissions_password ? p->options.permissions_password : p->options.open_password;
        return pair;
    }
    if (edit.get_if<RemoveSecurity>()) return PasswordPair{};
    if (const auto* batch = edit.get_if<Batch>()) {
        for (auto it = batch->edits.rbegin(); it != batch->edits.rend(); ++it)
            if (auto pair = passwords_after(*it)) return pair;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------

std::uint32_t ProtectOptions::permission_bits() const noexcept {
    if (!permissions_password) return 0xFFFFFFFFU;
    std::uint32_t bits = 0;
    switch (printing) {
        case 1: bits |= 0x4; break;
        case 2: bits |= 0x804; break;
        default: break;
    }
    switch (changes) {
        case 1: bits |= 0x400; break;
        case 2: bits |= 0x100; break;
        case 3: bits |= 0x120; break;
        case 4: bits |= 0x128; break;
        default: break;
    }
    if (allow_copying) bits |= 0x210;
    if (allow_accessibility) bits |= 0x200;
    return bits;
}

a11y::TagProperty library_tag_property(TagProperty property) noexcept {
    switch (property) {
        case TagProperty::TagType: return a11y::TagProperty::Type;
        case TagProperty::Title: return a11y::TagProperty::Title;
        case TagProperty::ActualText: return a11y::TagProperty::ActualText;
        case TagProperty::AlternateText: return a11y::TagProperty::Alt;
        case TagProperty::Language: return a11y::TagProperty::Lang;
    }
    return a11y::TagProperty::Type;
}

std::optional<EngineError> check_protect_options(const ProtectOptions& options) {
    if (auto passwords = check_protect_passwords(options); !passwords) return passwords.error();
    if (static_cast<std::uint8_t>(options.method) > static_cast<std::uint8_t>(crypt::EncryptionMethod::Aes256))
        return EngineError::message_text("unknown encryption method");
    if (options.printing > 2 || options.changes > 4) return EngineError::message_text("unknown permission choice");
    return std::nullopt;
}

}  // namespace zantorel::engine

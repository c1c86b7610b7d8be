#include "zantorel/annot/model.hpp"

#include <algorithm>

#include "zantorel/base/utf8.hpp"
#include "zantorel/fonts/standard_text.hpp"

namespace zantorel::annot {

namespace {

template <class E, std::size_t N>
std::string_view table_entry(const std::array<std::string_view, N>& names, E value) {
    return names[static_cast<std::size_t>(value)];
}

template <class E, std::size_t N>
std::optional<E> table_find(const std::array<std::string_view, N>& names, std::string_view bytes) {
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == bytes) return static_cast<E>(i);
    return std::nullopt;
}

constexpr std::array<std::string_view, 17> kSubtypeNames{
    "Text",      "FreeText",  "Line",  "Square", "Circle", "Polygon",        "PolyLine", "Highlight", "Underline",
    "Squiggly", "StrikeOut", "Caret", "Ink",    "Popup",  "FileAttachment", "Stamp",    "Redact",
};
constexpr std::array<std::string_view, 4> kMarkupNames{"Highlight", "Underline", "Strikethrough", "Squiggly"};
constexpr std::array<std::string_view, 4> kSignMarkNames{"ZTCheck", "ZTCross", "ZTDot", "ZTLine"};
constexpr std::array<std::string_view, 4> kSignMarkDisplayNames{"Checkmark", "Cross", "Dot", "Line"};
constexpr std::array<std::string_view, 7> kNoteIconNames{"Comment", "Note",         "Help",     "Insert",
                                                         "Key",     "NewParagraph", "Paragraph"};
constexpr std::array<std::string_view, 4> kFileIconNames{"PushPin", "Paperclip", "Graph", "Tag"};
constexpr std::array<std::string_view, kLineEndings> kLineEndingNames{
    "None", "Square", "Circle", "Diamond", "OpenArrow", "ClosedArrow", "Butt", "ROpenArrow", "RClosedArrow", "Slash",
};
constexpr std::array<std::string_view, 3> kFontLabels{"Helvetica", "Times Roman", "Courier"};
constexpr std::array<std::string_view, 3> kFontResources{"Helv", "TiRo", "Cour"};
constexpr std::array<std::string_view, 5> kReviewStateNames{"None", "Accepted", "Rejected", "Cancelled", "Completed"};

constexpr std::array<std::string_view, kStampKinds> kStampLabels{
    "APPROVED",       "COMPLETED",     "CONFIDENTIAL",        "DRAFT",       "FINAL",
    "FOR COMMENT",    "FOR PUBLIC RELEASE", "INFORMATION ONLY", "NOT APPROVED", "NOT FOR PUBLIC RELEASE",
    "PRELIMINARY RESULTS", "VOID",   "ACCEPTED",            "INITIAL HERE", "REJECTED",
    "SIGN HERE",      "WITNESS",       "APPROVED",            "CONFIDENTIAL", "RECEIVED",
    "REVIEWED",       "REVISED",
};
constexpr std::array<std::string_view, kStampKinds> kStampIcons{
    "Approved",         "ZTCompleted",          "Confidential",      "Draft",         "Final",
    "ForComment",       "ForPublicRelease",     "ZTInformationOnly", "NotApproved",   "NotForPublicRelease",
    "ZTPreliminaryResults", "ZTVoid",           "ZTAccepted",        "ZTInitialHere", "ZTRejected",
    "ZTSignHere",       "ZTWitness",            "ZTDynApproved",     "ZTDynConfidential", "ZTDynReceived",
    "ZTDynReviewed",    "ZTDynRevised",
};

constexpr Rgb kGreen{0.13, 0.55, 0.13};
constexpr Rgb kRed{0.8, 0.1, 0.1};
constexpr Rgb kBlue{0.1, 0.3, 0.7};
constexpr Rgb kOrange{0.85, 0.35, 0.05};

constexpr std::array<Rgb, kStampKinds> kStampColours{
    kGreen, kGreen, kRed,  kBlue,   kGreen, kBlue,   kBlue,  kBlue,  kRed,   kRed,  kBlue,
    kRed,   kGreen, kOrange, kRed,  kOrange, kOrange, kGreen, kRed, kGreen, kGreen, kBlue,
};

constexpr Rgb kMarkupColours[] = {{1, 0.94, 0}, {0, 0.47, 0.84}, {0.89, 0.13, 0.13}, {0.18, 0.62, 0.36}};
constexpr Rgb kShapeRed{0.89, 0.13, 0.13};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kAccentBlue{0, 0.47, 0.84};

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};

}  // namespace

std::string_view name(AnnotSubtype subtype) { return table_entry(kSubtypeNames, subtype); }
std::optional<AnnotSubtype> annot_subtype_from_name(std::string_view bytes) {
    return table_find<AnnotSubtype>(kSubtypeNames, bytes);
}

AnnotSubtype subtype(MarkupKind kind) {
    switch (kind) {
        case MarkupKind::Highlight: return AnnotSubtype::Highlight;
        case MarkupKind::Underline: return AnnotSubtype::Underline;
        case MarkupKind::StrikeOut: return AnnotSubtype::StrikeOut;
        case MarkupKind::Squiggly: return AnnotSubtype::Squiggly;
    }
    return AnnotSubtype::Highlight;
}
std::string_view display_name(MarkupKind kind) { return table_entry(kMarkupNames, kind); }

std::string_view name(SignMark mark) { return table_entry(kSignMarkNames, mark); }
std::string_view display_name(SignMark mark) { return table_entry(kSignMarkDisplayNames, mark); }
std::string_view name(NoteIcon icon) { return table_entry(kNoteIconNames, icon); }
std::string_view name(FileIcon icon) { return table_entry(kFileIconNames, icon); }
std::string_view name(LineEnding ending) { return table_entry(kLineEndingNames, ending); }

std::optional<LineEnding> line_ending_from_name(std::string_view bytes) {
    if (!base::is_valid_utf8(bytes)) return std::nullopt;
    return table_find<LineEnding>(kLineEndingNames, bytes);
}

cos::Object line_endings_array(LineEnding start, LineEnding end) {
    return cos::Object::array({cos::Object::name(name(start)), cos::Object::name(name(end))});
}

std::string_view label(CommentFont font) { return table_entry(kFontLabels, font); }
std::string_view resource_name(CommentFont font) { return table_entry(kFontResources, font); }

CommentFont comment_font_from_resource_name(std::string_view bytes) {
    if (bytes == "TiRo" || bytes == "TimesRoman" || bytes == "Times-Roman") return CommentFont::TimesRoman;
    if (bytes == "Cour" || bytes == "Courier") return CommentFont::Courier;
    return CommentFont::Helvetica;
}

std::string_view name(ReviewState state) { return table_entry(kReviewStateNames, state); }

std::string_view label(StampKind stamp) { return table_entry(kStampLabels, stamp); }
std::string_view icon_name(StampKind stamp) { return table_entry(kStampIcons, stamp); }

StampGroup group(StampKind stamp) {
    const auto code = static_cast<std::uint8_t>(stamp);
    if (code >= static_cast<std::uint8_t>(StampKind::DynApproved)) return StampGroup::Dynamic;
    if (code >= static_cast<std::uint8_t>(StampKind::Accepted)) return StampGroup::SignHere;
    return StampGroup::Standard;
}

std::string_view display_name(StampGroup group) {
    switch (group) {
        case StampGroup::Dynamic: return "Dynamic stamp";
        case StampGroup::SignHere: return "Sign Here";
        case StampGroup::Standard: return "Stamp";
    }
    return "Stamp";
}

Rgb colour(StampKind stamp) { return kStampColours[static_cast<std::size_t>(stamp)]; }

Size stamp_size(StampKind stamp) {
    double width = fonts::helvetica_text_width(label(stamp), 16) * 1.12 + 24;
    if (group(stamp) == StampGroup::SignHere) width += 14;
    return {std::max(width, 80.0), group(stamp) == StampGroup::Dynamic ? 42.0 : 30.0};
}

std::optional<StampKind> stamp_kind_from_icon_name(std::string_view bytes) {
    return table_find<StampKind>(kStampIcons, bytes);
}

AnnotSubtype subtype(const CommentKind& kind) {
    using K = CommentKind;
    return std::visit(
        Overloaded{
            [](const K::Note&) { return AnnotSubtype::Text; },
            [](const K::TextMarkup& k) { return subtype(k.markup); },
            [](const K::Rectangle&) { return AnnotSubtype::Square; },
            [](const K::Oval&) { return AnnotSubtype::Circle; },
            [](const K::Line&) { return AnnotSubtype::Line; },
            [](const K::Pencil&) { return AnnotSubtype::Ink; },
            [](const K::TextBox&) { return AnnotSubtype::FreeText; },
            [](const K::Typewriter&) { return AnnotSubtype::FreeText; },
            [](const K::FillSignMark&) { return AnnotSubtype::Stamp; },
            [](const K::InkSignature&) { return AnnotSubtype::Ink; },
            [](const K::Stamp&) { return AnnotSubtype::Stamp; },
            [](const K::TypedSignature&) { return AnnotSubtype::Stamp; },
            [](const K::Picture&) { return AnnotSubtype::Stamp; },
            [](const K::Redact&) { return AnnotSubtype::Redact; },
            [](const K::Polygon&) { return AnnotSubtype::Polygon; },
            [](const K::PolyLine&) { return AnnotSubtype::PolyLine; },
            [](const K::Callout&) { return AnnotSubtype::FreeText; },
            [](const K::Caret&) { return AnnotSubtype::Caret; },
            [](const K::FileAttachment&) { return AnnotSubtype::FileAttachment; },
        },
        kind.value);
}

std::string display_name(const CommentKind& kind) {
    using K = CommentKind;
    const std::string_view text = std::visit(
        Overloaded{
            [](const K::Note&) -> std::string_view { return "Sticky Note"; },
            [](const K::TextMarkup& k) { return display_name(k.markup); },
            [](const K::Rectangle&) -> std::string_view { return "Rectangle"; },
            [](const K::Oval&) -> std::string_view { return "Oval"; },
            [](const K::Line& k) -> std::string_view {
                return k.start == LineEnding::None && k.end == LineEnding::OpenArrow ? "Arrow" : "Line";
            },
            [](const K::Pencil&) -> std::string_view { return "Pencil"; },
            [](const K::TextBox&) -> std::string_view { return "Text Box"; },
            [](const K::Typewriter&) -> std::string_view { return "Typewriter"; },
            [](const K::FillSignMark& k) { return display_name(k.mark); },
            [](const K::InkSignature&) -> std::string_view { return "Signature"; },
            [](const K::Stamp& k) { return display_name(group(k.stamp)); },
            [](const K::TypedSignature&) -> std::string_view { return "Signature"; },
            [](const K::Picture&) -> std::string_view { return "Stamp"; },
            [](const K::Redact&) -> std::string_view { return "Redact"; },
            [](const K::Polygon& k) -> std::string_view { return k.cloud ? "Cloud" : "Polygon"; },
            [](const K::PolyLine&) -> std::string_view { return "Polygonal Line"; },
            [](const K::Callout&) -> std::string_view { return "Callout"; },
            [](const K::Caret&) -> std::string_view { return "Inserted Text"; },
            [](const K::FileAttachment&) -> std::string_view { return "File Attachment"; },
        },
        kind.value);
    return std::string(text);
}

CommentStyle CommentStyle::for_kind(const CommentKind& kind) {
    using K = CommentKind;
    auto style = [](Rgb colour, double width) {
        CommentStyle s;
        s.colour = colour;
        s.width = width;
        return s;
    };
    return std::visit(
        Overloaded{
            [&](const K::Note&) { return style({1, 0.82, 0}, 1); },
            [&](const K::TextMarkup& k) { return style(kMarkupColours[static_cast<std::size_t>(k.markup)], 1); },
            [&](const K::Rectangle&) { return style(kShapeRed, 2); },
            [&](const K::Oval&) { return style(kShapeRed, 2); },
            [&](const K::Line&) { return style(kShapeRed, 2); },
            [&](const K::Polygon&) { return style(kShapeRed, 2); },
            [&](const K::PolyLine&) { return style(kShapeRed, 2); },
            [&](const K::Pencil&) { return style({0, 0.4, 0.87}, 2); },
            [&](const K::TextBox&) { return style(kBlack, 0); },
            [&](const K::Typewriter&) { return style(kBlack, 0); },
            [&](const K::TypedSignature&) { return style(kBlack, 0); },
            [&](const K::Picture&) { return style(kBlack, 0); },
            [&](const K::FillSignMark&) { return style(kBlack, 1.5); },
            [&](const K::InkSignature&) { return style(kBlack, 1.5); },
            [&](const K::Stamp& k) { return style(annot::colour(k.stamp), 2); },
            [&](const K::Redact&) {
                CommentStyle s = style(kShapeRed, 1);
                s.fill = kBlack;
                return s;
            },
            [&](const K::Callout&) { return style(kBlack, 1); },
            [&](const K::Caret&) { return style(kAccentBlue, 1); },
            [&](const K::FileAttachment&) { return style(kAccentBlue, 1); },
        },
        kind.value);
}

}  // namespace zantorel::annot

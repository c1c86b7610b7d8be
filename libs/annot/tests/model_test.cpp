#include <gtest/gtest.h>

#include "annot_fixture.hpp"
#include "zantorel/annot/error.hpp"
#include "zantorel/annot/model.hpp"

namespace zantorel::annot {
namespace {

using K = CommentKind;

TEST(CommentModel, KindsCarryTheirCodesSubtypesAndDisplayNames) {
    struct Case {
        CommentKind kind;
        std::uint8_t code;
        AnnotSubtype subtype;
        std::string subj;
    };
    const Case cases[] = {
        {K::Note{}, 0, AnnotSubtype::Text, "Sticky Note"},
        {K::TextMarkup{MarkupKind::StrikeOut, {}}, 1, AnnotSubtype::StrikeOut, "Strikethrough"},
        {K::TextMarkup{MarkupKind::Squiggly, {}}, 1, AnnotSubtype::Squiggly, "Squiggly"},
        {K::Rectangle{}, 2, AnnotSubtype::Square, "Rectangle"},
        {K::Oval{}, 3, AnnotSubtype::Circle, "Oval"},
        {K::Line{LineEnding::None, LineEnding::OpenArrow, {}, {}}, 4, AnnotSubtype::Line, "Arrow"},
        {K::Line{LineEnding::None, LineEnding::ClosedArrow, {}, {}}, 4, AnnotSubtype::Line, "Line"},
        {K::Line{LineEnding::OpenArrow, LineEnding::OpenArrow, {}, {}}, 4, AnnotSubtype::Line, "Line"},
        {K::Pencil{}, 5, AnnotSubtype::Ink, "Pencil"},
        {K::TextBox{}, 6, AnnotSubtype::FreeText, "Text Box"},
        {K::Typewriter{}, 7, AnnotSubtype::FreeText, "Typewriter"},
        {K::FillSignMark{SignMark::Check, {}}, 8, AnnotSubtype::Stamp, "Checkmark"},
        {K::InkSignature{}, 9, AnnotSubtype::Ink, "Signature"},
        {K::Stamp{StampKind::Draft, {}, {}}, 10, AnnotSubtype::Stamp, "Stamp"},
        {K::Stamp{StampKind::Witness, {}, {}}, 10, AnnotSubtype::Stamp, "Sign Here"},
        {K::Stamp{StampKind::DynRevised, {}, {}}, 10, AnnotSubtype::Stamp, "Dynamic stamp"},
        {K::TypedSignature{}, 11, AnnotSubtype::Stamp, "Signature"},
        {K::Picture{}, 12, AnnotSubtype::Stamp, "Stamp"},
        {K::Redact{}, 13, AnnotSubtype::Redact, "Redact"},
        {K::Polygon{true, {}}, 14, AnnotSubtype::Polygon, "Cloud"},
        {K::Polygon{false, {}}, 14, AnnotSubtype::Polygon, "Polygon"},
        {K::PolyLine{}, 15, AnnotSubtype::PolyLine, "Polygonal Line"},
        {K::Callout{}, 16, AnnotSubtype::FreeText, "Callout"},
        {K::Caret{}, 17, AnnotSubtype::Caret, "Inserted Text"},
        {K::FileAttachment{}, 18, AnnotSubtype::FileAttachment, "File Attachment"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subj);
        EXPECT_EQ(c.kind.code(), c.code);
        EXPECT_EQ(subtype(c.kind), c.subtype);
        EXPECT_EQ(display_name(c.kind), c.subj);
    }
}

TEST(CommentModel, EachKindHasItsDefaultStyle) {
    struct Case {
        CommentKind kind;
        Rgb colour;
        double width;
        std::optional<Rgb> fill;
    };
    const Case cases[] = {
        {K::Note{}, {1, 0.82, 0}, 1, {}},
        {K::TextMarkup{MarkupKind::Highlight, {}}, {1, 0.94, 0}, 1, {}},
        {K::TextMarkup{MarkupKind::Underline, {}}, {0, 0.47, 0.84}, 1, {}},
        {K::TextMarkup{MarkupKind::StrikeOut, {}}, {0.89, 0.13, 0.13}, 1, {}},
        {K::TextMarkup{MarkupKind::Squiggly, {}}, {0.18, 0.62, 0.36}, 1, {}},
        {K::Rectangle{}, {0.89, 0.13, 0.13}, 2, {}},
        {K::PolyLine{}, {0.89, 0.13, 0.13}, 2, {}},
        {K::Pencil{}, {0, 0.4, 0.87}, 2, {}},
        {K::Typewriter{}, {0, 0, 0}, 0, {}},
        {K::Picture{}, {0, 0, 0}, 0, {}},
        {K::InkSignature{}, {0, 0, 0}, 1.5, {}},
        {K::Stamp{StampKind::SignHere, {}, {}}, {0.85, 0.35, 0.05}, 2, {}},
        {K::Redact{}, {0.89, 0.13, 0.13}, 1, Rgb{0, 0, 0}},
        {K::Callout{}, {0, 0, 0}, 1, {}},
        {K::FileAttachment{}, {0, 0.47, 0.84}, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind.code()));
        const CommentStyle style = CommentStyle::for_kind(c.kind);
        EXPECT_EQ(style.colour, c.colour);
        EXPECT_EQ(style.width, c.width);
        EXPECT_EQ(style.fill, c.fill);
        EXPECT_EQ(style.opacity, 1);
    }
    const CommentStyle general;
    EXPECT_EQ(general.colour, (Rgb{1, 0.82, 0}));
    EXPECT_EQ(general.width, 1);
    EXPECT_FALSE(general.fill);
}

TEST(CommentModel, StampsHaveLabelsIconsGroupsColoursAndSizes) {
    EXPECT_EQ(label(StampKind::NotForPublicRelease), "NOT FOR PUBLIC RELEASE");
    EXPECT_EQ(icon_name(StampKind::PreliminaryResults), "ZTPreliminaryResults");
    EXPECT_EQ(label(StampKind::DynApproved), "APPROVED");
    EXPECT_EQ(icon_name(StampKind::DynApproved), "ZTDynApproved");
    EXPECT_EQ(group(StampKind::Void), StampGroup::Standard);
    EXPECT_EQ(group(StampKind::Accepted), StampGroup::SignHere);
    EXPECT_EQ(group(StampKind::Witness), StampGroup::SignHere);
    EXPECT_EQ(group(StampKind::DynApproved), StampGroup::Dynamic);
    EXPECT_EQ(static_cast<int>(StampGroup::Dynamic), 0);
    EXPECT_EQ(colour(StampKind::DynRevised), (Rgb{0.1, 0.3, 0.7}));  // blue among green and red
    EXPECT_EQ(colour(StampKind::DynReviewed), (Rgb{0.13, 0.55, 0.13}));
    EXPECT_EQ(colour(StampKind::InitialHere), (Rgb{0.85, 0.35, 0.05}));
    EXPECT_EQ(colour(StampKind::NotApproved), (Rgb{0.8, 0.1, 0.1}));

    EXPECT_EQ(stamp_size(StampKind::Void), (Size{80, 30}));  // the label is too short to reach 80
    const Size long_label = stamp_size(StampKind::NotForPublicRelease);
    EXPECT_GT(long_label.width, 80);
    EXPECT_EQ(long_label.height, 30);
    // 16-point Helvetica widths of "SIGN HERE": 667+278+778+722+278+722+667+722+667 = 5501
    EXPECT_NEAR(stamp_size(StampKind::SignHere).width, 5.501 * 16 * 1.12 + 24 + 14, 1e-9);
    EXPECT_EQ(stamp_size(StampKind::DynReceived).height, 42);

    for (std::size_t i = 0; i < kStampKinds; ++i) {
        const auto stamp = static_cast<StampKind>(i);
        EXPECT_EQ(stamp_kind_from_icon_name(icon_name(stamp)), stamp);
    }
    EXPECT_EQ(stamp_kind_from_icon_name("approved"), std::nullopt);
    EXPECT_EQ(stamp_kind_from_icon_name("ZTCheck"), std::nullopt);
}

TEST(CommentModel, NameReadersAreExact) {
    EXPECT_EQ(line_ending_from_name("OpenArrow"), LineEnding::OpenArrow);
    EXPECT_EQ(line_ending_from_name("RClosedArrow"), LineEnding::RClosedArrow);
    EXPECT_EQ(line_ending_from_name("openarrow"), std::nullopt);
    EXPECT_EQ(line_ending_from_name("Arrow"), std::nullopt);
    EXPECT_EQ(line_ending_from_name("Slash\xff"), std::nullopt);
    EXPECT_EQ(static_cast<int>(LineEnding::Slash), 9);
    EXPECT_EQ(testing::parse("[/Circle /ROpenArrow]"), line_endings_array(LineEnding::Circle, LineEnding::ROpenArrow));

    EXPECT_EQ(comment_font_from_resource_name("TiRo"), CommentFont::TimesRoman);
    EXPECT_EQ(comment_font_from_resource_name("Times-Roman"), CommentFont::TimesRoman);
    EXPECT_EQ(comment_font_from_resource_name("TimesRoman"), CommentFont::TimesRoman);
    EXPECT_EQ(comment_font_from_resource_name("times-roman"), CommentFont::Helvetica);
    EXPECT_EQ(comment_font_from_resource_name("Courier"), CommentFont::Courier);
    EXPECT_EQ(comment_font_from_resource_name("Helvetica"), CommentFont::Helvetica);
    EXPECT_EQ(label(CommentFont::TimesRoman), "Times Roman");
    EXPECT_EQ(resource_name(CommentFont::Courier), "Cour");

    EXPECT_EQ(name(NoteIcon::NewParagraph), "NewParagraph");
    EXPECT_EQ(name(FileIcon::Paperclip), "Paperclip");
    EXPECT_EQ(name(ReviewState::Cancelled), "Cancelled");
    EXPECT_EQ(name(SignMark::Dot), "ZTDot");
    EXPECT_EQ(display_name(SignMark::Check), "Checkmark");
    EXPECT_EQ(annot_subtype_from_name("FileAttachment"), AnnotSubtype::FileAttachment);
    EXPECT_EQ(annot_subtype_from_name("Link"), std::nullopt);

    const OverlayTextStyle overlay;
    EXPECT_EQ(overlay.size, 0);
    EXPECT_EQ(overlay.colour, (Rgb{1, 0, 0}));
    EXPECT_EQ(overlay.align, 1);
    EXPECT_EQ(overlay.font, CommentFont::Helvetica);
    EXPECT_FALSE(overlay.repeat);
}

TEST(CommentModel, ErrorsSayWhatIsWrong) {
    EXPECT_EQ(AnnotError::no_page_tree().message(), "the document has no page tree");
    EXPECT_EQ(AnnotError::page_missing(0).message(), "page 1 does not exist");
    EXPECT_EQ(AnnotError::page_missing(UINT64_MAX).message(), "page 18446744073709551615 does not exist");
    EXPECT_EQ(AnnotError::no_comment(2, 7).message(), "there is no comment 7 on page 3");
    EXPECT_EQ(AnnotError::message_text("invalid caret").message(), "invalid caret");
    EXPECT_EQ(AnnotError::cant_restyle("Link").message(),
              "Link comments can't be restyled yet (their appearance can't be regenerated)");
    EXPECT_EQ(AnnotError::undrawable("the standard fonts can't draw").message(), "the standard fonts can't draw");
    const AnnotError cos_error = cos::CosError::not_dictionary({12, 0});
    EXPECT_EQ(cos_error.kind(), AnnotError::Kind::Cos);
    EXPECT_EQ(cos_error.message(), cos::CosError::not_dictionary({12, 0}).message());
}

}  // namespace
}  // namespace zantorel::annot

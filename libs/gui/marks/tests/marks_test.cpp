#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "zantorel/gui/marks/marks.hpp"
#include "zantorel/gui/settings/words.hpp"

namespace zantorel::gui::marks {
namespace {

namespace edits = engine::edits;
using Pages = std::vector<std::uint64_t>;

MarkFile file_of(std::string name, std::string_view bytes) { return {std::move(name), base::SharedBytes::copy_of(bytes)}; }

TEST(MarksOpening, CommandsSetKindAndVerbAndBatesKeepsOnePlaceholder) {
    MarksDialog d;
    EXPECT_EQ(open_marks_command(d, "edit.watermark.update"), MarkKind::Watermark);
    EXPECT_TRUE(d.update);
    EXPECT_EQ(open_marks_command(d, "edit.background"), MarkKind::Background);
    EXPECT_FALSE(d.update);
    EXPECT_EQ(open_marks_command(d, "edit.header_footer.update"), MarkKind::HeaderFooter);
    EXPECT_TRUE(d.update);
    EXPECT_EQ(open_marks_command(d, "edit.undo"), std::nullopt);

    d.header_footer.texts[5] = "draft";
    EXPECT_EQ(open_marks_command(d, "edit.bates"), MarkKind::HeaderFooter);
    EXPECT_FALSE(d.update);
    EXPECT_EQ(d.header_footer.texts[5], kBatesPlaceholder);  // replaces what the right footer held
    EXPECT_EQ(d.active_box, 5u);
    d.header_footer.texts[5] = "No. <<Bates Number#6#1##>>";
    d.active_box = 0;
    open_marks_command(d, "edit.bates");
    EXPECT_EQ(d.header_footer.texts[5], "No. <<Bates Number#6#1##>>");
    EXPECT_EQ(d.active_box, 5u);
}

TEST(MarksOpening, RangeWidensOncePerPageCount) {
    MarksDialog d;
    note_page_count(d, 10);
    EXPECT_EQ(d.range.to, 10u);
    d.range = {1, 1, PageSubset::All, false};  // page 1 alone stays chosen
    note_page_count(d, 10);
    EXPECT_EQ(page_range_list(d.range, 10), Pages{0});
    note_page_count(d, 11);  // the document changed
    EXPECT_EQ(d.range.to, 11u);
}

TEST(MarksInsert, PlaceholdersAppendToTheActiveBox) {
    MarksDialog d;
    d.header_footer.texts[1] = "Report";
    d.page_format = 4;
    insert_page_number(d);
    EXPECT_EQ(d.header_footer.texts[1], "Report<<Page 1 of n>>");
    d.active_box = 3;
    d.date_format = 3;
    insert_date(d);
    EXPECT_EQ(d.header_footer.texts[3], "<<yyyy-mm-dd>>");
}

TEST(MarksOk, RuleByKind) {
    MarksDialog d;
    EXPECT_FALSE(marks_ok_allowed(d, MarkKind::HeaderFooter, 3));  // blank texts
    d.header_footer.texts[4] = "   ";
    EXPECT_FALSE(marks_ok_allowed(d, MarkKind::HeaderFooter, 3));
    d.header_footer.texts[4] = " x ";
    EXPECT_TRUE(marks_ok_allowed(d, MarkKind::HeaderFooter, 3));
    d.range.subset = PageSubset::Even;
    EXPECT_FALSE(marks_ok_allowed(d, MarkKind::HeaderFooter, 1));  // one page, Even: nothing to mark
    d.range = {4, 2, PageSubset::All, false};
    EXPECT_FALSE(marks_ok_allowed(d, MarkKind::HeaderFooter, 5));  // from > to
    d.range = {};

    EXPECT_FALSE(marks_ok_allowed(d, MarkKind::Watermark, 3));
    d.watermark.text = "DRAFT";
    EXPECT_TRUE(marks_ok_allowed(d, MarkKind::Watermark, 3));
    d.source_is_file = true;
    EXPECT_FALSE(marks_ok_allowed(d, MarkKind::Watermark, 3));  // a file source without a file
    EXPECT_FALSE(marks_ok_allowed(d, MarkKind::Background, 3));
    d.file = file_of("logo.png", "\x89PNG");
    EXPECT_TRUE(marks_ok_allowed(d, MarkKind::Watermark, 3));
    d.source_is_file = false;
    d.file.reset();
    EXPECT_TRUE(marks_ok_allowed(d, MarkKind::Background, 3));
    EXPECT_FALSE(marks_ok_allowed(d, MarkKind::Background, 0));
}

TEST(MarksUnits, MarginsShowInTheUnit) {
    const MarginUnit mm = margin_unit(settings::Unit::Millimetres);
    EXPECT_EQ(mm.abbreviation, "mm");
    EXPECT_NEAR(36 * mm.per_point, 12.7, 1e-9);
    EXPECT_NEAR(kMaxMargin * mm.per_point, 254, 1e-9);
    EXPECT_EQ(margin_unit(settings::Unit::Inches).abbreviation, "in");
    EXPECT_EQ(margin_unit(settings::Unit::Centimetres).decimals, 2);
    EXPECT_EQ(margin_unit(settings::Unit::Points).per_point, 1);
}

TEST(MarksEdit, WatermarkSizeAndArtwork) {
    MarksDialog d;
    d.watermark.text = "DRAFT";
    d.range = {2, 3, PageSubset::All, false};
    ready_watermark_size(d);
    EXPECT_EQ(d.watermark.font_size, 72);  // a stored 0 shows as 72
    engine::Edit edit = marks_edit(d, MarkKind::Watermark, 5);
    const auto* wm = edit.get_if<edits::SetWatermark>();
    ASSERT_NE(wm, nullptr);
    EXPECT_EQ(marks_preview_snapshot(d, MarkKind::Watermark, 0, 5).watermark.font_size, 0);  // fit to page sends 0
    EXPECT_EQ(wm->pages, (Pages{1, 2}));
    EXPECT_FALSE(wm->artwork);
    EXPECT_EQ(wm->settings.font_size, 0);
    EXPECT_EQ(edit.label().text, "Add watermark");

    d.fit_to_page = false;
    d.source_is_file = true;
    d.file = file_of("art.pdf", "%PDF-1.7\n");
    d.file_page = 3;
    d.update = true;
    edit = marks_edit(d, MarkKind::Watermark, 5);
    wm = edit.get_if<edits::SetWatermark>();
    ASSERT_NE(wm, nullptr);
    EXPECT_EQ(marks_preview_snapshot(d, MarkKind::Watermark, 0, 5).watermark.font_size, 72);
    EXPECT_EQ(wm->settings.rotation, 45);
    EXPECT_EQ(wm->settings.font_size, 72);
    ASSERT_TRUE(wm->artwork);
    EXPECT_EQ(wm->artwork->page, 2u);
    EXPECT_EQ(wm->artwork->name, "art.pdf");
    EXPECT_EQ(edit.label().text, "Update watermark");
    EXPECT_TRUE(file_is_pdf(*d.file));
    EXPECT_FALSE(file_is_pdf(file_of("a.png", "\x89PNG")));

    d.file_page = 0;
    edit = marks_edit(d, MarkKind::Background, 5);
    const auto* bg = edit.get_if<edits::SetBackground>();
    ASSERT_NE(bg, nullptr);
    ASSERT_TRUE(bg->artwork);
    EXPECT_EQ(bg->artwork->page, 0u);
    EXPECT_EQ(edit.label().text, "Update background");
    d.update = false;
    d.header_footer.texts[4] = "<<1 of n>>";
    d.header_footer.start_number = 5;
    edit = marks_edit(d, MarkKind::HeaderFooter, 10);
    const auto* hf = edit.get_if<edits::SetHeaderFooter>();
    ASSERT_NE(hf, nullptr);
    EXPECT_EQ(hf->settings.texts[4], "<<1 of n>>");  // kept as typed
    EXPECT_EQ(hf->pages, (Pages{1, 2}));
    EXPECT_EQ(edit.label().text, "Add header & footer");
}

TEST(MarksFile, PickedFilesAreReadBoundedAndOlderOnesDropped) {
    const auto dir = std::filesystem::temp_directory_path() / ("marks-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto png = dir / "logo.png";
    std::ofstream(png, std::ios::binary) << "\x89PNG\r\n";
    std::optional<MarkFile> read = read_mark_file(png.string());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name, "logo.png");
    EXPECT_EQ(read->bytes.size(), 6u);
    EXPECT_FALSE(read_mark_file((dir / "missing.png").string()));
    EXPECT_FALSE(read_mark_file(dir.string()));  // a folder is no artwork

    MarksDialog d;
    d.browse_token = 2;
    EXPECT_FALSE(take_picked_file(d, 1, read));
    EXPECT_FALSE(d.file);
    EXPECT_TRUE(take_picked_file(d, 2, read));
    EXPECT_TRUE(d.file);
    EXPECT_TRUE(take_picked_file(d, 2, std::nullopt));  // an unreadable file leaves "No file chosen"
    EXPECT_FALSE(d.file);
    std::filesystem::remove_all(dir);
}

TEST(MarksPreview, PageAndTextGeometry) {
    const PreviewPage letter = preview_page(612, 792);
    EXPECT_NEAR(letter.width, 146.8, 0.05);
    EXPECT_FLOAT_EQ(letter.height, 190);
    EXPECT_NEAR(letter.x, (210 - 146.8) / 2, 0.05);
    EXPECT_FLOAT_EQ(letter.y, 10);
    const PreviewPage landscape = preview_page(792, 612);
    EXPECT_FLOAT_EQ(landscape.width, 190);
    const PreviewPage degenerate = preview_page(0, -3);
    EXPECT_FLOAT_EQ(degenerate.width, 190);

    const std::vector<std::array<double, 2>> sizes{{595, 842}};
    EXPECT_EQ(preview_page_size(0, sizes), (std::array<double, 2>{595, 842}));
    EXPECT_EQ(preview_page_size(4, sizes), (std::array<double, 2>{612, 792}));

    EXPECT_EQ(preview_mark_text("<<Page 1 of n>>"), "Page 1 of n");
    EXPECT_EQ(preview_mark_text("  "), std::nullopt);
    EXPECT_EQ(preview_watermark_text("  "), "CONFIDENTIAL");
    EXPECT_EQ(preview_watermark_text(" Draft \n"), "Draft");
    EXPECT_FLOAT_EQ(fitted_watermark_size(240, 1), 80);
    EXPECT_FLOAT_EQ(fitted_watermark_size(240, 500), 6);
    EXPECT_FLOAT_EQ(fitted_watermark_size(240, 10), 120 / 5.5f);
    EXPECT_FLOAT_EQ(preview_text_size(8, 0.24f), 5);
    EXPECT_FLOAT_EQ(preview_text_size(30, 0.5f), 15);

    const auto grey = preview_colour({0.6, 0.6, 0.6}, 0.5);
    EXPECT_EQ(grey, (std::array<std::uint8_t, 4>{77, 77, 77, 128}));
    EXPECT_EQ(preview_colour({2, -1, 0.5}, 1), (std::array<std::uint8_t, 4>{255, 0, 128, 255}));

    // Turned by 90 degrees the text reads bottom to top: its start is below the centre.
    const auto start = rotated_text_origin({100, 100}, 40, 5, 90);
    EXPECT_NEAR(start[0], 95, 1e-4);
    EXPECT_NEAR(start[1], 140, 1e-4);
    const auto level = rotated_text_origin({100, 100}, 40, 5, 0);
    EXPECT_NEAR(level[0], 60, 1e-4);
    EXPECT_NEAR(level[1], 95, 1e-4);
}

TEST(MarksPreview, SnapshotAndCaption) {
    MarksDialog d;
    d.source_is_file = true;
    EXPECT_EQ(marks_preview_snapshot(d, MarkKind::Watermark, 0, 3).file_name, std::nullopt);
    d.file = file_of("logo.png", "\x89PNG");
    d.watermark.font_size = 40;
    const MarksPreviewSnapshot s = marks_preview_snapshot(d, MarkKind::Watermark, 0, 3);
    EXPECT_EQ(s.file_name, "logo.png");
    EXPECT_EQ(s.watermark.font_size, 0);

    using Lines = std::vector<std::string>;
    EXPECT_EQ(marks_caption_lines(2, 5, 1, false), (Lines{"Preview: page 3 of 5", "Applies to 1 page"}));
    EXPECT_EQ(marks_caption_lines(0, 1, 0, true),
              (Lines{"Preview: page 1 of 1", "Applies to 0 pages", "Replaces the existing one on those pages."}));
    EXPECT_EQ(marks_caption_lines(9, 5, 3, false)[0], "Preview: page 10 of 5");
}

}  // namespace
}  // namespace zantorel::gui::marks

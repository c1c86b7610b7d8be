// The small dialog controls' logic: comment kind labels, word lists, page scopes,
// protection and certificate rows, link pages, optimizer resolutions and audit cells,
// find-and-redact fields, and the little rows of form, comment and job dialogs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "zantorel/gui/widgets/dialog_controls.hpp"

namespace zantorel::gui {
namespace {

TEST(DialogControls, AnnotationKindLabels) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"Text", "Note"},          {"FreeText", "Text box"},    {"Square", "Rectangle"},
        {"Circle", "Oval"},        {"StrikeOut", "Strikethrough"}, {"Ink", "Drawing"},
        {"PolyLine", "Polyline"},  {"Caret", "Insert text"},    {"FileAttachment", "Attachment"},
        {"Highlight", "Highlight"}, {"Underline", "Underline"}, {"Line", "Line"},
        {"Polygon", "Polygon"},    {"Stamp", "Stamp"},          {"text", "text"},
    };
    for (const auto& [subtype, label] : cases) EXPECT_EQ(annotation_kind_label(subtype), label) << subtype;
}

TEST(DialogControls, WordListsAreTrimmedUniqueAndBounded) {
    EXPECT_EQ(parse_word_list("  secret \n\nsecret\r\n\n secret\nTop  Secret \n"),
              (std::vector<std::string>{"secret", "Top  Secret"}));
    EXPECT_EQ(word_count_text("alpha\nalpha\n\n\nalpha"), "1 word(s) or phrase(s)");
    std::string many;
    for (int i = 0; i < 1500; ++i) many += "w" + std::to_string(i) + "\n";
    const std::vector<std::string> words = parse_word_list(many);
    ASSERT_EQ(words.size(), kWordListEntries);
    EXPECT_EQ(words.back(), "w999");

    FindRedactFields fields;
    const std::vector<std::string> read{"one", "two words"};
    fill_word_list(fields, read);
    EXPECT_EQ(fields.word_list, "one\ntwo words");
    EXPECT_EQ(fields.mode, FindMode::Multiple);
    EXPECT_EQ(search_pattern_name(SearchPattern::SocialSecurityNumbers), "Social Security Numbers");
}

TEST(DialogControls, WordListFilesAreDecodedByTheirMarkAndBounded) {
    const std::vector<std::uint8_t> utf8{0xEF, 0xBB, 0xBF, 'a', '\n', 0xC3, 0xA9, '\n', 'a'};
    EXPECT_EQ(word_list_from_bytes(utf8), (std::vector<std::string>{"a", "\u00e9"}));
    // "hi\n\u00e9" and a character outside the first plane, little- and big-endian.
    const std::vector<std::uint8_t> le{0xFF, 0xFE, 'h', 0, 'i', 0, '\n', 0, 0xE9, 0, '\n', 0, 0x3D, 0xD8, 0x00, 0xDE};
    const std::vector<std::uint8_t> be{0xFE, 0xFF, 0, 'h', 0, 'i', 0, '\n', 0, 0xE9, 0, '\n', 0xD8, 0x3D, 0xDE, 0x00};
    const std::vector<std::string> words{"hi", "\u00e9", "\U0001F600"};
    EXPECT_EQ(word_list_from_bytes(le), words);
    EXPECT_EQ(word_list_from_bytes(be), words);

    const std::vector<std::uint8_t> large(kWordListFileLimit + 1, 'x');
    EXPECT_FALSE(word_list_from_bytes(large));
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("zt-words-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        std::ofstream(dir / "big.txt", std::ios::binary) << std::string(kWordListFileLimit + 1, 'x');
        std::ofstream(dir / "list.txt", std::ios::binary) << "one\ntwo\none\n";
    }
    EXPECT_FALSE(read_word_list_file(dir / "big.txt"));
    EXPECT_FALSE(read_word_list_file(dir / "missing.txt"));
    EXPECT_EQ(read_word_list_file(dir / "list.txt"), (std::vector<std::string>{"one", "two"}));
    std::filesystem::remove_all(dir);
}

TEST(DialogControls, PageFontsTheProgramWroteAreNotOffered) {
    const std::vector<PageFontEntry> only_ours{{"ZTApproved1", "Helvetica (added)"}, {"ZTApprovedF2", "Sans"}};
    EXPECT_TRUE(offered_page_fonts(only_ours).empty());
    const std::vector<PageFontEntry> mixed{{"F1", "Times-Roman"}, {"ZTApproved1", "Helvetica"}, {"ztapproved", "x"}};
    EXPECT_EQ(offered_page_fonts(mixed),
              (std::vector<PageFontEntry>{{"F1", "Times-Roman"}, {"ztapproved", "x"}}));
}

TEST(DialogControls, PageScopeRanges) {
    // Outside a range the row shows the whole document; a drag orders the two numbers.
    EXPECT_EQ(shown_scope_range(PageScope{}, 12), (std::pair<std::uint64_t, std::uint64_t>{1, 12}));
    EXPECT_EQ(shown_scope_range(PageScope{PageScope::Kind::Range, 7, 3}, 12),
              (std::pair<std::uint64_t, std::uint64_t>{7, 3}));
    EXPECT_EQ(shown_scope_range(PageScope{}, 0), (std::pair<std::uint64_t, std::uint64_t>{1, 1}));
    EXPECT_EQ(dragged_scope_range(9, 4), (PageScope{PageScope::Kind::Range, 4, 9}));
    EXPECT_EQ(print_pages_hint(12), "1-12");
}

TEST(DialogControls, ProtectionCertificatesLinksAndFormats) {
    EXPECT_FALSE(metadata_scope_choosable(0));
    EXPECT_FALSE(metadata_scope_choosable(1));
    EXPECT_TRUE(metadata_scope_choosable(2));
    const std::vector<ChainRow> rows = certificate_chain_rows(3);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].certificate, 2u);
    EXPECT_EQ(rows[0].indent, 0);
    EXPECT_EQ(rows[1].certificate, 1u);
    EXPECT_EQ(rows[1].indent, 12);
    EXPECT_EQ(rows[2].certificate, 0u);
    EXPECT_EQ(rows[2].indent, 24);
    EXPECT_TRUE(certificate_chain_rows(0).empty());

    EXPECT_EQ(clamp_link_page(0, 12), 1u);
    EXPECT_EQ(clamp_link_page(40, 12), 12u);
    EXPECT_EQ(clamp_link_page(5, 0), 1u);
    EXPECT_EQ(clamp_link_page(2, 1), 1u);

    ASSERT_EQ(special_format_choices().size(), 5u);
    EXPECT_EQ(special_format_choices()[4].label, "Arbitrary Mask");
    ASSERT_EQ(duplex_choices().size(), 3u);
    EXPECT_EQ(duplex_choices()[2].label, "Flip on short edge");
}

TEST(DialogControls, AuditCells) {
    EXPECT_EQ(audit_bytes_text(0), "0");
    EXPECT_EQ(audit_bytes_text(1234567), "1234567");
    EXPECT_EQ(audit_percent_text(0), "0.00%");
    EXPECT_EQ(audit_percent_text(12.5), "12.50%");
}

TEST(DialogControls, ChoiceListTexts) {
    EXPECT_EQ(found_count_text(0), "None found");
    EXPECT_EQ(found_count_text(17), "17");
    ASSERT_EQ(bulk_align_choices().size(), 3u);
    EXPECT_EQ(bulk_align_choices()[1].label, "Center");
}

TEST(DialogControls, SmallRows) {
    std::optional<std::array<float, 3>> colour = std::array<float, 3>{0.2f, 0.4f, 0.6f};
    set_no_colour(colour, true);
    EXPECT_FALSE(colour);
    set_no_colour(colour, false);
    EXPECT_EQ(colour, (std::array<float, 3>{0, 0, 0}));  // black, not the colour set before

    EXPECT_FALSE(posting_allowed(0, "  \n\t "));
    EXPECT_TRUE(posting_allowed(0, " reply "));
    EXPECT_TRUE(posting_allowed(5, ""));

    EXPECT_EQ(percent_text(0.426), "43%");
    EXPECT_EQ(percent_text(0.996), "100%");
    EXPECT_EQ(percent_text(0), "0%");
    EXPECT_EQ(seventy_percent(Color32{200, 100, 5, 255}), (Color32{140, 70, 4, 179}));
}

}  // namespace
}  // namespace zantorel::gui

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "tavrin/print/ticket/file_name.hpp"
#include "tavrin/print/ticket/paper.hpp"

namespace tavrin::print {
namespace {

MediaSizeOption option(std::optional<std::string> name, std::uint32_t w, std::uint32_t h, bool keyword) {
    return {std::move(name), w, h, keyword};
}

TEST(PaperChoiceTest, KnownNameThenKeywordThenClosest) {
    // Letter either way round is 215900 × 279400 micrometres.
    EXPECT_EQ(points_to_micrometres(612), 215900u);
    EXPECT_EQ(points_to_micrometres(792), 279400u);
    const std::vector<MediaSizeOption> letters = {option("8.5 x 11", 215900, 279400, true),
                                                  option("Letter", 215900, 279400, false)};
    EXPECT_EQ(choose_media_size(letters, 612, 792), 1u);
    EXPECT_EQ(choose_media_size(letters, 792, 612), 1u);

    // Without a name match the keyword wins over a closer private option, then the
    // smaller difference, then the earlier record.
    const std::vector<MediaSizeOption> unnamed = {option("Custom", 215950, 279450, false),
                                                  option("Other", 216000, 279500, true),
                                                  option("Third", 215910, 279400, true)};
    EXPECT_EQ(choose_media_size(unnamed, 612, 792), 2u);
    const std::vector<MediaSizeOption> tied = {option(std::nullopt, 215910, 279400, true),
                                               option(std::nullopt, 215900, 279410, true)};
    EXPECT_EQ(choose_media_size(tied, 612, 792), 0u);

    // A4 in whole points still has the name "A4"; an option's own orientation does not
    // matter; no display name still matches by size.
    const std::vector<MediaSizeOption> a4 = {option("210 x 297 mm", 297000, 210000, true),
                                             option("A4 (210 x 297 mm)", 210000, 297000, false),
                                             option(std::nullopt, 210000, 297000, true)};
    EXPECT_EQ(choose_media_size(a4, 595, 842), 1u);
    EXPECT_EQ(choose_media_size(std::vector{a4[0], a4[2]}, 842, 595), 0u);
    // 100 × 100 points has no known name: size and keyword alone.
    EXPECT_EQ(choose_media_size(std::vector{option("Letter", 35278, 35278, false), option("Sq", 35278, 35278, true)},
                                100, 100),
              1u);
    EXPECT_EQ(choose_media_size(std::vector<MediaSizeOption>{}, 612, 792), std::nullopt);
}

TEST(PaperChoiceTest, CandidatesWithin250Micrometres) {
    const std::vector<MediaSizeOption> options = {option(std::nullopt, 216150, 279650, false),
                                                  option(std::nullopt, 216151, 279400, false),
                                                  option(std::nullopt, 279650, 216150, false)};
    EXPECT_EQ(media_size_candidates(options, 215900, 279400),
              (std::vector<MediaCandidate>{{0, 500}, {2, 500}}));
}

TEST(PaperChoiceTest, SheetSidesThatCannotBeChosenFor) {
    const std::vector<MediaSizeOption> huge = {option(std::nullopt, 5080000, 5080000, true)};
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(choose_media_size(huge, 14400, 14400), 0u);
    for (auto [w, h] : std::vector<std::pair<double, double>>{{0, 792}, {-612, 792}, {inf, 792}, {14400.01, 14400}})
        EXPECT_EQ(choose_media_size(huge, w, h), std::nullopt) << w << " x " << h;
    // A side that is not a number takes the other's value.
    EXPECT_EQ(choose_media_size(huge, nan, 14400), 0u);
    EXPECT_EQ(choose_media_size(huge, nan, nan), std::nullopt);
}

TEST(PaperChoiceTest, DisplayNameMatches) {
    for (const char* name : {"LETTER", "Letter 8.5x11 in", "letter", "Letter-size", "Letter\xC2\xA0(US)"})
        EXPECT_TRUE(display_name_matches(name, "Letter")) << name;
    EXPECT_TRUE(display_name_matches("US Letter (8.5 x 11)", "US Letter"));
    for (const char* name : {"Letterhead", "A4", "Lette", "Letter\xC3\xA9", "Letter\xD9\xA3"})
        EXPECT_FALSE(display_name_matches(name, "Letter")) << name;
    EXPECT_TRUE(display_name_matches("A4 (210 x 297 mm)", "A4"));
    EXPECT_FALSE(display_name_matches("A40", "A4"));
    EXPECT_FALSE(display_name_matches("A4x", "A4"));
    EXPECT_FALSE(display_name_matches(std::nullopt, "A4"));
}

TEST(PrintFileNameTest, Names) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Report.pdf", "Report.pdf"},
        {"Report.PDF", "Report.pdf"},
        {"Report.Pdf", "Report.Pdf.pdf"},
        {"con", "_con.pdf"},
        {"con.pdf", "_con.pdf"},
        {"CON.txt", "_CON.txt.pdf"},
        {"Com1", "_Com1.pdf"},
        {"lpt9.x", "_lpt9.x.pdf"},
        {"COM10", "COM10.pdf"},
        {"CONSOLE", "CONSOLE.pdf"},
        {"nul .txt", "_nul .txt.pdf"},
        {"a/b:c*?", "a_b_c__.pdf"},
        {"tab\there\nline", "tab_here_line.pdf"},
        {"", "Print.pdf"},
        {"...", "Print.pdf"},
        {" . .  .", "Print.pdf"},
        {"  Notes. . .", "Notes.pdf"},
        {"\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1 2024: \xC2\xABplan\xC2\xBB",
         "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1 2024_ _plan_.pdf"},
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x80\x81\xE6\x96\x87\xE6\x9B\xB8",
         "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E_\xE6\x96\x87\xE6\x9B\xB8.pdf"},
        {"bad \xFF byte", "bad _ byte.pdf"},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(print_file_name(name), expected) << name;

    const std::string letters(150, 'x');
    EXPECT_EQ(print_file_name(letters), std::string(100, 'x') + ".pdf");
    EXPECT_EQ(print_file_name(std::string(99, 'x') + "." + "yz"), std::string(99, 'x') + ".pdf");
    // Characters, not bytes, are counted.
    std::string greek;
    for (int i = 0; i < 120; ++i) greek += "\xCE\xB1";
    EXPECT_EQ(print_file_name(greek), greek.substr(0, 200) + ".pdf");
}

}  // namespace
}  // namespace tavrin::print

#include <gtest/gtest.h>

#include "zantorel/gui/open/file_names.hpp"

namespace zantorel::gui::open {
namespace {

std::string repeat(std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST(FileNames, CharacterFilters) {
    struct Case {
        std::string text, label, identity, windows;
    };
    const std::vector<Case> cases = {
        {"a:b/c", "a_b_c", "a_b_c", "a_b_c"},
        {"Résumé, v2 (final).pdf", "Résumé, v2 (final).pdf", "Résumé_ v2 _final__pdf", "Résumé, v2 (final).pdf"},
        {"Anne-Marie O'Neil Jr.", "Anne-Marie O_Neil Jr.", "Anne-Marie O_Neil Jr_", "Anne-Marie O'Neil Jr."},
        {"tab\there", "tab_here", "tab_here", "tab_here"},
        {"\x7F\xC2\x85\xC2\xA0x", "___x", "___x", "__\xC2\xA0x"},  // DEL, NEL, no-break space
        {"\\*?\"<>|", "_______", "_______", "_______"},
        {"Ⅻ ² ٣ 東京 Ωμέγα", "Ⅻ ² ٣ 東京 Ωμέγα", "Ⅻ ² ٣ 東京 Ωμέγα", "Ⅻ ² ٣ 東京 Ωμέγα"},  // numerals and letters of any script
        {"a€b 🙂", "a_b _", "a_b _", "a€b 🙂"},
        {"x\xFFy\xE2\x82", "x_y_", "x_y_", "x_y_"},  // faulty bytes: one "_" each
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(label_file_name(c.text), c.label) << c.text;
        EXPECT_EQ(identity_file_name(c.text), c.identity) << c.text;
        EXPECT_EQ(windows_file_name(c.text), c.windows) << c.text;
    }
}

TEST(FileNames, WindowsFileNameReadsAtMostTheLimit) {
    const std::string title = repeat("\xC3\xA9", 60) + repeat("z", 40);  // 100 characters
    EXPECT_EQ(windows_file_name(title, 80), repeat("\xC3\xA9", 60) + repeat("z", 20));
    EXPECT_EQ(windows_file_name(title, 100), title);
    EXPECT_EQ(windows_file_name("a:b", 0), "");
    EXPECT_EQ(windows_file_name("a:b:c", 2), "a_");
}

TEST(FileNames, SafeFileName) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"  Report.PDF ", "Report"},
        {"a/b:c?d", "a_b_c_d"},
        {"Notes . . .", "Notes"},
        {"Notes. . .", "Notes"},
        {"../../etc/passwd", ".._.._etc_passwd"},
        {std::string(150, 'a'), std::string(150, 'a')},
        {".pdf", ""},
        {"x.pdf.pdf", "x.pdf"},
        {"con.txt", "_con.txt"},
        {"com1", "_com1"},
        {"LPT9.pdf", "_LPT9"},
        {"COM0", "COM0"},
        {"COM10", "COM10"},
        {"CONSOLE", "CONSOLE"},
        {"CON .txt", "CON .txt"},
        {"a\tb\nc", "a_b_c"},
        {"\xE2\x80\xAEkeep", "\xE2\x80\xAEkeep"},  // bidirectional formatting stays here
        {repeat("\xC3\xA9", 150), repeat("\xC3\xA9", 100)},
        // A three-byte letter that would cross byte 200 is left out whole.
        {repeat("a", 199) + "\xE2\x82\xAC", repeat("a", 199)},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(safe_file_name(in), out) << in;
}

TEST(FileNames, AttachmentFileName) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "attachment"},
        {"...", "attachment"},
        {"\x01\x02\x1f", "attachment"},
        {"\xE2\x80\xAEreport.txt", "report.txt"},
        {"COM\xC2\xB9.txt", "_COM\xC2\xB9.txt"},
        {"CON .txt", "_CON .txt"},
        {"a\tb", "ab"},
        {"data:set?.csv", "data_set_.csv"},
        {"  spaced name . ", "spaced name"},
        {"x.PDF", "x.PDF"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(attachment_file_name(in), out) << in;
}

TEST(FileNames, StripPdfExtension) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a.pdf", "a"}, {"a.PDF", "a"}, {"a.Pdf", "a.Pdf"}, {"a.pdf.PDF", "a.pdf"}, {"pdf", "pdf"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(strip_pdf_extension(in), out) << in;
}

TEST(FileNames, DefaultFileNameNamesTheFileAndReportsReadErrors) {
    auto [root_name, root_read] = default_file_name("/");
    EXPECT_EQ(root_name, "file.pdf");
    ASSERT_TRUE(std::holds_alternative<std::string>(root_read));
    EXPECT_FALSE(std::get<std::string>(root_read).empty());

    auto [name, read] = default_file_name("/proc/self/cmdline");
    EXPECT_EQ(name, "cmdline");
    EXPECT_TRUE(std::holds_alternative<base::SharedBytes>(read));
}

}  // namespace
}  // namespace zantorel::gui::open

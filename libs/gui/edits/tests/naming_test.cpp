#include <gtest/gtest.h>

#include "engine_fixture.hpp"
#include "zantorel/gui/edits/naming.hpp"

namespace zantorel::gui::edits {
namespace {

using engine::testing::TempDir;

std::vector<std::string> names_of(const std::vector<NamedFile>& files) {
    std::vector<std::string> out;
    for (const NamedFile& f : files) out.push_back(f.name);
    return out;
}

TEST(Naming, StripPdfExtension) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Book.pdf", "Book"}, {"Book.PDF", "Book"},         {"scan.Pdf", "scan.Pdf"},
        {"a.pdf.PDF", "a.pdf"}, {".pdf", ""},              {"notes", "notes"},
    };
    for (const auto& [name, stem] : cases) EXPECT_EQ(strip_pdf_extension(name), stem) << name;
}

TEST(Naming, SplitPartsAtBookmarksAreMadeUniqueWithoutCase) {
    const std::vector<SplitPart> parts = {{1, 3, {}}, {4, 10, {}}};
    const std::vector<BookmarkStart> marks = {{0, "Intro"}, {3, "intro"}};
    std::set<std::string> used;
    EXPECT_EQ(names_of(split_file_names(parts, strip_pdf_extension("Book.pdf"), marks, used)),
              (std::vector<std::string>{"Book - Intro.pdf", "Book - intro (2).pdf"}));
}

TEST(Naming, SplitPartNames) {
    struct Case {
        std::string stem;
        std::vector<SplitPart> parts;
        std::vector<BookmarkStart> marks;
        std::vector<std::string> names;
    };
    const std::vector<Case> cases = {
        {"Report", {{7, 7, {}}, {3, 5, {}}}, {}, {"Report (page 7).pdf", "Report (pages 3-5).pdf"}},
        {"scan.Pdf", {{1, 1, {}}}, {}, {"scan.Pdf (page 1).pdf"}},
        {"Book", {{1, 2, {}}}, {{0, "A/B: C?"}}, {"Book - A_B_ C_.pdf"}},
        {"Book", {{1, 2, {}}}, {{0, ""}}, {"Book - .pdf"}},
        {"Book", {{1, 2, {}}}, {{0, "Chapitre été (1), fin."}}, {"Book - Chapitre été (1), fin..pdf"}},
        {"Book", {{1, 1, {}}, {2, 2, {}}}, {{0, "Same"}, {1, "SAME"}}, {"Book - Same.pdf", "Book - SAME (2).pdf"}},
        {"Book", {{1, 1, {}}}, {{0, "../../etc"}}, {"Book - .._.._etc.pdf"}},
    };
    for (const Case& c : cases) {
        std::set<std::string> used;
        EXPECT_EQ(names_of(split_file_names(c.parts, c.stem, c.marks, used)), c.names) << c.stem;
    }
}

// A name made from a display name with a path in it must not reach outside the chosen
// folder; a plain name replaces a file of the same name.
TEST(Naming, TheWriterKeepsFilesInsideTheFolder) {
    TempDir dir;
    const std::filesystem::path folder = dir.file("out");
    std::filesystem::create_directory(folder);
    const auto bytes = base::SharedBytes::copy_of(std::string_view("%PDF-1.7\n"));
    for (const std::string bad : {"../escaped.pdf", "sub/file.pdf", "..", ".", ""}) {
        const std::vector<NamedFile> files = {{bad, bytes}};
        auto written = write_named_files(folder, files);
        ASSERT_FALSE(written) << bad;
        EXPECT_EQ(written.error().name, bad);
        EXPECT_EQ(written.error().reason, "the name is not a plain file name");
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("escaped.pdf")));

    engine::testing::write_file(folder / "a.pdf", base::SharedBytes::copy_of(std::string_view("old")));
    const std::vector<NamedFile> files = {{"a.pdf", bytes}, {"x/../b.pdf", bytes}, {"c.pdf", bytes}};
    auto written = write_named_files(folder, files);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().name, "x/../b.pdf");
    EXPECT_EQ(engine::testing::read_bytes(folder / "a.pdf").size(), bytes.size());
    EXPECT_FALSE(std::filesystem::exists(folder / "c.pdf"));  // nothing after the first failure
}

}  // namespace
}  // namespace zantorel::gui::edits

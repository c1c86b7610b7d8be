// The inspector's value readers, PDF date display and attachment file names.
#include "inspect_fixture.hpp"
#include "zantorel/render/attachments.hpp"
#include "zantorel/render/dates.hpp"

using namespace zt_inspect_test;

namespace {

// Reads entries of the info dictionary (object 3) through both sources.
class ValueReaders : public ::testing::TestWithParam<SourceKind> {};

TEST_P(ValueReaders, EntryTextEntryNameAndRectangles) {
    std::vector<std::string> bodies = document_bodies(0);
    bodies.push_back(
        "<< /Nuls (\\000\\000\\000) /NulSpaces (\\000\\000  ) /SpaceNulSpace ( \\000 ) /Utf16 <FEFF00480069> "
        "/Name /Author#20Name /Spaces (  padded\\t) /Empty () /Int 5 /Ref 4 0 R /Missing 99 0 R "
        "/SpacedName /#20#20x /Nbsp <FEFF00A0004100A0> "
        "/R1 [10 20 5 1] /R2 [0 0 /x 5] /R3 [1 2 3] /R4 [1.5 2 3.5 -4] >>");
    bodies.push_back("(indirect text)");
    auto source = open_source(GetParam(), make_pdf(bodies));
    ASSERT_TRUE(source);
    InspectContext ctx(*source);
    auto obj = source->get_dictionary({3, 0});
    ASSERT_TRUE(obj);
    const SDict& d = *(*obj)->as_dict();

    struct Case {
        const char* key;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {"Nuls", std::nullopt},
        {"NulSpaces", std::nullopt},
        {"SpaceNulSpace", std::string("\0", 1)},
        {"Utf16", "Hi"},
        {"Name", "Author Name"},
        {"Spaces", "padded"},
        {"Empty", std::nullopt},
        {"Int", std::nullopt},
        {"Ref", "indirect text"},
        {"Missing", std::nullopt},
        {"Absent", std::nullopt},
        {"Nbsp", "A"},
    };
    for (const auto& c : cases) EXPECT_EQ(entry_text(ctx, d, c.key), c.text) << c.key;

    EXPECT_EQ(entry_name(ctx, d, "SpacedName"), "  x");
    EXPECT_EQ(entry_name(ctx, d, "Spaces"), std::nullopt);  // a string is not a name
    EXPECT_EQ(entry_name(ctx, d, "Absent"), std::nullopt);

    EXPECT_EQ(rect_of(d.get("R1").get()), (Rect4{5, 1, 10, 20}));
    EXPECT_EQ(rect_of(d.get("R2").get()), (Rect4{0, 0, 0, 5}));
    EXPECT_EQ(rect_of(d.get("R3").get()), (Rect4{0, 0, 0, 0}));
    EXPECT_EQ(rect_of(d.get("R4").get()), (Rect4{1.5f, -4, 3.5f, 2}));
    EXPECT_EQ(rect_of(nullptr), (Rect4{0, 0, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(BothSources, ValueReaders, ::testing::Values(SourceKind::Converted, SourceKind::Reader),
                         [](const auto& info) { return std::string(kind_name(info.param)); });

TEST(LossyUtf8, ReplacesInvalidSequences) {
    EXPECT_EQ(lossy_utf8("abc"), "abc");
    EXPECT_EQ(lossy_utf8("a\xff" "b"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(lossy_utf8("\xE2\x82"), "\xEF\xBF\xBD");  // truncated sequence: one replacement
    EXPECT_EQ(lossy_utf8("\xC3\xA9"), "\xC3\xA9");
    EXPECT_EQ(lossy_utf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogates are invalid
}

TEST(PdfDateDisplay, FormatsOrKeepsTheText) {
    const std::pair<const char*, const char*> cases[] = {
        {"D:20240305143007+01'00'", "2024-03-05 14:30"},
        {"D:20240305", "D:20240305"},
        {"202403051430", "2024-03-05 14:30"},
        {"D:D:202403051430", "2024-03-05 14:30"},
        {"D:202413991299", "2024-13-99 12:99"},
        {"", ""},
        {"D:2024\xEF\xBC\x90" "30514300", "D:2024\xEF\xBC\x90" "30514300"},
        {"D:20240305143Z", "D:20240305143Z"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(parse_pdf_date(in), out) << in;
}

TEST(AttachmentFileName, StripsDirectoriesAndControlCharacters) {
    const std::pair<const char*, const char*> cases[] = {
        {"report.pdf", "report.pdf"},
        {"../../etc/passwd", "passwd"},
        {"C:\\Users\\x\\evil.exe", "evil.exe"},
        {"dir/", "attachment"},
        {"a\nb\tc\x7f.txt", "abc.txt"},
        {"\xC2\x85name", "name"},
        {"..", "attachment"},
        {"", "attachment"},
        {"caf\xC3\xA9.txt", "caf\xC3\xA9.txt"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(attachment_file_name(in), out) << in;
}

}  // namespace

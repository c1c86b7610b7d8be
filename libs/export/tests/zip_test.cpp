// The ZIP writer: exact record layout, the same bytes each run, and outside readers
// (unzip -t, python's zipfile) accepting plain and ZIP64 archives.
#include <gtest/gtest.h>

#include <string>

#include "export_fixture.hpp"
#include "zantorel/export/zip.hpp"

namespace zantorel::exports {
namespace {

using namespace testing;

std::uint32_t u32(const base::ByteVec& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t u16(const base::ByteVec& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8); }

base::ByteView view(std::string_view s) { return base::as_bytes(s); }

TEST(ZipWriter, EmptyArchiveIsTheEndRecordAlone) {
    const auto zip = ZipWriter().finish();
    ASSERT_EQ(zip.size(), 22u);
    EXPECT_EQ(u32(zip, 0), 0x06054B50u);
    EXPECT_EQ(u16(zip, 8), 0);
    EXPECT_EQ(u32(zip, 12), 0u);
    EXPECT_EQ(u32(zip, 16), 0u);
}

TEST(ZipWriter, HeadersOffsetsStampAndCrc) {
    EXPECT_EQ(crc32(view("123456789")), 0xCBF43926u);
    EXPECT_EQ(crc32({}), 0u);
    ZipWriter zip;
    zip.add("a.txt", view("hello"), false);
    zip.add("word/d\xC3\xA9.xml", {}, true);
    const auto bytes = std::move(zip).finish();
    // Local header of the stored entry.
    EXPECT_EQ(u32(bytes, 0), 0x04034B50u);
    EXPECT_EQ(u16(bytes, 4), 20);
    EXPECT_EQ(u16(bytes, 6), 0x0800);
    EXPECT_EQ(u16(bytes, 8), 0);
    EXPECT_EQ(u32(bytes, 10), 0x00210000u);
    EXPECT_EQ(u32(bytes, 14), crc32(view("hello")));
    EXPECT_EQ(u32(bytes, 18), 5u);
    EXPECT_EQ(u32(bytes, 22), 5u);
    EXPECT_EQ(u16(bytes, 26), 5);
    // The deflated empty part follows: method 8, size 0, CRC 0, a non-empty stream.
    const std::size_t second = 30 + 5 + 5;
    EXPECT_EQ(u32(bytes, second), 0x04034B50u);
    EXPECT_EQ(u16(bytes, second + 8), 8);
    EXPECT_EQ(u32(bytes, second + 14), 0u);
    EXPECT_GT(u32(bytes, second + 18), 0u);
    EXPECT_EQ(u32(bytes, second + 22), 0u);
    EXPECT_EQ(u16(bytes, second + 26), 12);  // bytes, not characters
    // End record: two entries, the directory right after the second entry's data.
    const std::size_t end = bytes.size() - 22;
    EXPECT_EQ(u16(bytes, end + 10), 2);
    const std::uint32_t directory = u32(bytes, end + 16);
    EXPECT_EQ(directory, second + 30 + 12 + u32(bytes, second + 18));
    EXPECT_EQ(u32(bytes, directory), 0x02014B50u);
    EXPECT_EQ(u32(bytes, directory + 42), 0u);
    EXPECT_EQ(u32(bytes, directory + 46 + 5 + 42), second);
}

TEST(ZipWriter, SameEntriesSameBytesAndOutsideReadersAgree) {
    ASSERT_TRUE(have_tool("unzip"));
    ASSERT_TRUE(have_tool("python3"));
    const auto build = [] {
        ZipWriter zip;
        std::string xml = "<?xml version=\"1.0\"?><a>";
        for (int i = 0; i < 2000; ++i) xml += "<b>" + std::to_string(i) + "</b>";
        xml += "</a>";
        zip.add("[Content_Types].xml", view(xml), true);
        zip.add("media/image1.png", view(std::string(3000, '\x7f')), false);
        return std::move(zip).finish();
    };
    const auto first = build();
    EXPECT_EQ(first, build());
    TempDir dir;
    ASSERT_TRUE(write_bytes(dir.file("p.zip"), first));
    const auto tested = run_command("unzip -t " + quoted(dir.file("p.zip")));
    EXPECT_EQ(tested.status, 0) << tested.output;
    EXPECT_NE(tested.output.find("No errors detected"), std::string::npos) << tested.output;
}

TEST(ZipWriter, PastTheSixteenBitEntryCountCarriesZip64Records) {
    ASSERT_TRUE(have_tool("python3"));
    ZipWriter zip;
    for (int i = 0; i < 65'540; ++i) zip.add("e" + std::to_string(i), view(i % 2 ? "x" : ""), false);
    TempDir dir;
    ASSERT_TRUE(write_bytes(dir.file("big.zip"), std::move(zip).finish()));
    const auto read = run_command("python3 -c \"import zipfile,sys; z=zipfile.ZipFile(sys.argv[1]); "
                                  "assert z.testzip() is None; n=z.namelist(); print(len(n), n[-1], z.read('e65539'))\" " +
                                  quoted(dir.file("big.zip")));
    EXPECT_EQ(read.status, 0) << read.output;
    EXPECT_EQ(read.output, "65540 e65539 b'x'\n");
}

}  // namespace
}  // namespace zantorel::exports

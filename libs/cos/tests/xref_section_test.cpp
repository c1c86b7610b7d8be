// Cross-reference sections: table layouts and entry rules, subsection limits,
// cross-reference streams with their widths, /Index and row types, and every
// error message with its offset.
#include <gtest/gtest.h>

#include <algorithm>
#include <ranges>

#include "document_fixture.hpp"
#include "zantorel/cos/xref.hpp"

using namespace zantorel;
using namespace zantorel::cos;

namespace {

struct Parsed {
    CosResult<XrefSectionResult> result;
    XrefIndex section;
    std::vector<std::uint32_t> anomalies;
};

// Parses a section and checks that its entries come ascending, one for each number,
// before they are looked up by number.
Parsed parse_at(const std::string& text, std::uint64_t offset = 0, std::uint64_t limit = kMaxDecodeLimit) {
    Parsed p{std::unexpected(CosError::not_pdf()), {}, {}};
    XrefEntries entries;
    p.result = parse_xref_section(base::as_bytes(text), limit, offset, entries, p.anomalies);
    EXPECT_TRUE(std::ranges::adjacent_find(entries, std::ranges::greater_equal{}, &XrefTable::value_type::first) ==
                entries.end())
        << text;
    p.section = XrefIndex(entries.begin(), entries.end());
    return p;
}

// The index a document keeps answers every lookup as the map it was made from: each
// kind with all its fields (offsets past 4 GiB, stream numbers and positions at their
// largest), numbers without gaps from 0, after a gap, and past the end.
TEST(XrefTable, KeptIndexAnswersAsItsMap) {
    XrefIndex dense;
    dense[0] = XrefEntry::free(65535);
    dense[1] = XrefEntry::in_file(7, 0x1'2345'6789ULL);
    dense[2] = XrefEntry::in_stream(kMaxObjectNumber, 4294967295U);
    dense[3] = XrefEntry::in_stream(1, 0);
    XrefIndex gaps = dense;
    gaps.erase(0);
    gaps[10] = XrefEntry::in_file(0, 15);
    gaps[kMaxObjectNumber] = XrefEntry::free(3);
    for (const XrefIndex* index : {&dense, &gaps}) {
        const XrefTable table(*index);
        ASSERT_EQ(table.size(), index->size());
        EXPECT_EQ(table.highest_number(), index->rbegin()->first);
        EXPECT_EQ(table.to_index(), *index);
        for (const auto& [number, entry] : *index) {
            const auto found = table.find(number);
            ASSERT_TRUE(found) << number;
            EXPECT_EQ(*found, entry) << number;
            EXPECT_EQ(found->generation, entry.generation) << number;
        }
        for (const std::uint32_t absent : {4U, 9U, 11U, kMaxObjectNumber - 1})
            EXPECT_FALSE(table.find(absent)) << absent;
        std::vector<std::uint32_t> walked;
        for (const auto& [number, entry] : table) walked.push_back(number);
        EXPECT_TRUE(std::ranges::equal(walked, *index | std::views::keys));
    }
    EXPECT_TRUE(XrefTable().empty());
    EXPECT_EQ(XrefTable().highest_number(), 0u);
    EXPECT_FALSE(XrefTable().find(0));
}

TEST(XrefTable, LayoutsReadAlike) {
    const std::string twenty = "xref\n0 3\n0000000000 65535 f \n0000000015 00000 n \n0000000079 00002 n \ntrailer\n<< /Size 3 >>";
    const std::string loose = "  % comment first\nxref\n0 3\n0 65535 f\n15 0 n\n% between entries\n79   2  n\ntrailer<</Size 3>>";
    const std::string crlf = "xref\r\n0 3\r\n0000000000 65535 f\r\n+15 00000 n\r\n0000000079 00002 n\r\ntrailer\r\n<< /Size 3 >>";
    for (const auto* text : {&twenty, &loose, &crlf}) {
        auto p = parse_at(*text);
        ASSERT_TRUE(p.result) << p.result.error().message() << " in " << *text;
        EXPECT_FALSE(p.result->is_stream);
        EXPECT_EQ(p.result->trailer.get_integer("Size"), 3);
        EXPECT_EQ(p.section.size(), 3u);
        EXPECT_EQ(p.section.at(0), XrefEntry::free(65535));
        EXPECT_EQ(p.section.at(1), XrefEntry::in_file(0, 15));
        EXPECT_EQ(p.section.at(2), XrefEntry::in_file(2, 79));
        EXPECT_TRUE(p.anomalies.empty());
    }
}

TEST(XrefTable, EntryRules) {
    // Offset 0 in use: no entry, an anomaly except for object 0; generations clamp;
    // an unreadable generation is 0; a repeated number keeps its first entry.
    auto p = parse_at(
        "xref\n0 1\n0000000000 00000 n \n5 3\n0000000000 00000 n \n0000000100 99999 n \n0000000200 abc n \n"
        "9 1\n0000000300 00000 n \n9 1\n0000000400 00000 n \n6 1\n0000000100 65535 n \ntrailer\n<<>>");
    ASSERT_TRUE(p.result) << p.result.error().message();
    EXPECT_FALSE(p.section.contains(0));
    EXPECT_FALSE(p.section.contains(5));
    EXPECT_EQ(p.section.at(6), XrefEntry::in_file(65535, 100));
    EXPECT_EQ(p.section.at(7), XrefEntry::in_file(0, 200));
    EXPECT_EQ(p.section.at(9), XrefEntry::in_file(0, 300));
    EXPECT_EQ(p.anomalies, (std::vector<std::uint32_t>{5, 9}));

    // Subsections out of order: the first entry of a number still stays, and the
    // anomalies come in the order they were read (a repeat of 3, offset 0 for 2, a
    // repeat of 1), whether found while reading or once the section is sorted.
    auto q = parse_at(
        "xref\n3 1\n0000000300 00000 n \n1 1\n0000000100 00000 n \n3 1\n0000000400 00000 n \n"
        "2 1\n0000000000 00000 n \n1 1\n0000000150 00000 n \n0 1\n0000000000 65535 f \ntrailer\n<<>>");
    ASSERT_TRUE(q.result) << q.result.error().message();
    EXPECT_EQ(q.section, (XrefIndex{{0, XrefEntry::free(65535)},
                                    {1, XrefEntry::in_file(0, 100)},
                                    {3, XrefEntry::in_file(0, 300)}}));
    EXPECT_EQ(q.anomalies, (std::vector<std::uint32_t>{3, 2, 1}));
}

TEST(XrefTable, RangesAndErrors) {
    struct Case {
        std::string text;
        std::string message;  // empty: succeeds
        std::uint64_t offset;
    };
    const std::vector<Case> cases = {
        {"xref\n0 10000001\ntrailer<<>>", "invalid xref object range", 15},
        {"xref\n4294967295 1\n0000000010 00000 n \ntrailer<<>>", "", 0},
        {"xref\n4294967295 2\n", "invalid xref object range", 17},
        {"xref\n-1 1\n", "invalid xref object range", 9},
        {"xref\n0 5\n0 65535 f\n1 0 n\n2 0 n\n3 0 n\ntrailer<<>>", "bad xref entry", 44},
        {"xref\n0 1\n0000000010 00000 N \ntrailer<<>>", "bad xref entry", 27},
        {"xref\n0 1\nabc 00000 n \ntrailer<<>>", "bad xref entry", 20},
        {"xref\n0 1\n0000000010 00000 nf \ntrailer<<>>", "bad xref entry", 28},
        {"xref\n0 x\n", "bad xref subsection header", 8},
        {"xref\n0 1\n0000000010 00000 n \n", "bad xref subsection header", 29},
        {"xref\n0 0\ntrailer 5", "trailer is not a dictionary", 18},
        {"xref\n0 0\ntrailer <<", "unterminated dictionary", 19},
        {"1 0 obj << /Type /XRef >> endobj", "expected xref table or stream", 0},
        {"garbage", "expected object header", 0},
    };
    for (const auto& c : cases) {
        auto p = parse_at(c.text);
        if (c.message.empty()) {
            EXPECT_TRUE(p.result) << c.text << ": " << p.result.error().message();
            continue;
        }
        ASSERT_FALSE(p.result) << c.text;
        EXPECT_EQ(p.result.error().detail, c.message) << c.text;
        EXPECT_EQ(p.result.error().offset, c.offset) << c.text;
    }
    // An f entry with a token that is no number is still fine; an offset past the
    // end reads from the end.
    EXPECT_TRUE(parse_at("xref\n0 1\nxyz 65535 f \ntrailer<<>>").result);
    EXPECT_FALSE(parse_at("xref\n0 0\ntrailer<<>>", 1000).result);
}

std::string xref_stream(const std::string& dict_entries, const std::string& rows) {
    return "7 0 obj\n<< /Type /XRef " + dict_entries + " /Length " + std::to_string(rows.size()) +
           " >>\nstream\n" + rows + "\nendstream\nendobj\n";
}

TEST(XrefStream, RowsAndTypes) {
    fixture::XrefRows r;
    r.row(0, 0, 65535);   // 0: free
    r.row(1, 15, 0);      // 1: in file
    r.row(2, 7, 7);       // 2: in stream 7, index 7
    r.row(3, 1, 1);       // 3: unknown type
    r.row(1, 0, 0);       // 4: offset 0
    auto p = parse_at(xref_stream("/W [1 4 2] /Size 5 /Root 1 0 R", r.data));
    ASSERT_TRUE(p.result) << p.result.error().message();
    EXPECT_TRUE(p.result->is_stream);
    EXPECT_EQ(p.result->trailer.get_reference("Root"), (ObjectId{1, 0}));
    EXPECT_EQ(p.section.at(0), XrefEntry::free(65535));
    EXPECT_EQ(p.section.at(1), XrefEntry::in_file(0, 15));
    EXPECT_EQ(p.section.at(2), XrefEntry::in_stream(7, 7));
    EXPECT_EQ(p.section.size(), 3u);
    EXPECT_EQ(p.anomalies, (std::vector<std::uint32_t>{3, 4}));
}

TEST(XrefStream, WidthsIndexAndShortData) {
    // /W with four elements uses three; widths above 8 read as 8; [0 2 1] makes type 1.
    std::string rows = {0, 20, 3, 0, 30, 0};
    auto p = parse_at(xref_stream("/W [0 2 1 5] /Index [10 2 99]", rows));
    ASSERT_TRUE(p.result) << p.result.error().message();
    EXPECT_EQ(p.section.at(10), XrefEntry::in_file(3, 20));
    EXPECT_EQ(p.section.at(11), XrefEntry::in_file(0, 30));
    // Rows running out: later objects get nothing; a partial row is ignored.
    fixture::XrefRows r;
    r.row(1, 100, 0);
    auto q = parse_at(xref_stream("/W [1 4 2] /Index [3 4]", r.data + "\x01\x00"));
    ASSERT_TRUE(q.result);
    EXPECT_EQ(q.section.size(), 1u);
    EXPECT_EQ(q.section.at(3), XrefEntry::in_file(0, 100));
    // No /Index and /Size 0: empty and fine.
    auto e = parse_at(xref_stream("/W [1 4 2] /Size 0", r.data));
    ASSERT_TRUE(e.result);
    EXPECT_TRUE(e.section.empty());
    // A width of 9 counts as 8.
    std::string wide(10, '\0');
    wide[0] = 1;
    wide[8] = 1;
    auto w = parse_at(xref_stream("/W [1 9 1] /Size 1", wide));
    ASSERT_TRUE(w.result);
    EXPECT_EQ(w.section.at(0), XrefEntry::in_file(0, 1));
    // A repeated number with another entry is an anomaly; the first stays.
    fixture::XrefRows d;
    d.row(1, 100, 0);
    d.row(1, 200, 0);
    auto dup = parse_at(xref_stream("/W [1 4 2] /Index [5 1 5 1]", d.data));
    ASSERT_TRUE(dup.result);
    EXPECT_EQ(dup.section.at(5), XrefEntry::in_file(0, 100));
    EXPECT_EQ(dup.anomalies, (std::vector<std::uint32_t>{5}));
}

TEST(XrefStream, Errors) {
    fixture::XrefRows r;
    r.row(1, 100, 0);
    const std::string shifted = "\n\n" + xref_stream("/W [1 4 2] /Index [4294967295 2]", r.data);
    struct Case {
        std::string text;
        std::uint64_t offset;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"7 0 obj << /Type /ObjStm /Length 1 >> stream\nx\nendstream endobj", 0, "stream at startxref is not /Type /XRef"},
        {xref_stream("/W [1 4]", r.data), 0, "xref stream /W invalid"},
        {xref_stream("/W 7 0 R", r.data), 0, "xref stream /W invalid"},
        {xref_stream("/W [0 0 0]", r.data), 0, "xref stream row width 0"},
        {shifted, 1, "invalid xref object range"},
        {xref_stream("/W [1 4 2] /Index [-1 1]", r.data), 0, "invalid xref object range"},
    };
    for (const auto& c : cases) {
        auto p = parse_at(c.text, c.offset);
        ASSERT_FALSE(p.result) << c.text;
        EXPECT_EQ(p.result.error().detail, c.message) << c.text;
        EXPECT_EQ(p.result.error().offset, c.offset) << c.text;
    }
    // Decoding failures pass through; the limit is the document's.
    auto bad = parse_at("7 0 obj << /Type /XRef /W [1 4 2] /Filter /DCTDecode /Length 1 >> stream\nx\nendstream");
    ASSERT_FALSE(bad.result);
    EXPECT_EQ(bad.result.error().kind, CosError::Kind::Decode);
    fixture::XrefRows many;
    for (int i = 0; i < 10; ++i) many.row(1, 100 + i, 0);
    auto limited = parse_at(xref_stream("/W [1 4 2] /Size 10", many.data), 0, 20);
    ASSERT_FALSE(limited.result);
    EXPECT_EQ(limited.result.error().message(),
              "stream data could not be decoded: decoded output exceeds the limit of 20 bytes");
}

TEST(XrefStream, IndirectLengthIsFoundBySearch) {
    fixture::XrefRows r;
    r.row(1, 100, 0);
    auto p = parse_at("7 0 obj\n<< /Type /XRef /W [1 4 2] /Size 1 /Length 8 0 R >>\nstream\n" + r.data +
                      "\nendstream\nendobj\n");
    ASSERT_TRUE(p.result) << p.result.error().message();
    EXPECT_EQ(p.section.at(0), XrefEntry::in_file(0, 100));
}

}  // namespace

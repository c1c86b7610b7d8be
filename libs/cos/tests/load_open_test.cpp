// Opening files: the header, startxref, the cross-reference chain with its loops
// and broken sections, hybrid files, the catalog check, the repair with its
// warnings, the missing encryption dictionary and the next free number.
#include <gtest/gtest.h>

#include <map>

#include "document_fixture.hpp"
#include "zantorel/cos/document.hpp"

using namespace zantorel;
using namespace zantorel::cos;
using fixture::PdfBuilder;

namespace {

std::string table_line(std::uint64_t offset, std::uint16_t gen, char kind) {
    char line[32];
    std::snprintf(line, sizeof line, "%010llu %05u %c \n", (unsigned long long)offset, unsigned(gen), kind);
    return line;
}

// A classic file with the catalog (1), pages (2) and object 3.
std::string simple_file(std::string header = "%PDF-1.7\n") {
    PdfBuilder b(std::move(header));
    fixture::add_catalog(b);
    b.obj(3, "(three)");
    return b.finish("/Root 1 0 R");
}

std::string repaired_warning(const std::string& error) {
    return "cross-reference data unreadable (" + error + "); rebuilding from object headers";
}

std::string rebuilt(std::size_t n) { return "rebuilt cross-reference index from " + std::to_string(n) + " object headers"; }

TEST(LoadHeader, VersionAndJunkBeforeTheHeader) {
    // 500 bytes before %PDF-1.6; offsets written relative to the header.
    PdfBuilder b("%PDF-1.6\n");
    fixture::add_catalog(b);
    b.obj(3, "(three)");
    std::string body = b.finish();
    std::string junk(500, 'j');
    auto doc = fixture::open(junk + body);
    ASSERT_TRUE(doc) << doc.error().message();
    EXPECT_EQ(doc->header_offset(), 500u);
    EXPECT_EQ(doc->version(), "1.6");
    const auto startxref = std::stoull(body.substr(body.rfind("startxref") + 10));
    ASSERT_EQ(doc->warnings().size(), 1u);
    EXPECT_TRUE(doc->warnings()[0].starts_with("xref at " + std::to_string(startxref) + " unreadable (syntax error at byte"))
        << doc->warnings()[0];
    EXPECT_TRUE(doc->warnings()[0].ends_with("); retrying relative to the header"));
    EXPECT_EQ(doc->xref_sections().size(), 1u);
    EXPECT_EQ(doc->xref_sections()[0].offset, startxref);
    // Every object is found on the second try.
    EXPECT_EQ(doc->get_object(3)->as_string()->bytes, "three");
    EXPECT_TRUE(doc->verify_xref_entry(3));

    struct VersionCase {
        std::string header;
        std::string version;
    };
    for (const auto& c : std::vector<VersionCase>{{"%PDF-2.0\n", "2.0"}, {"%PDF-1.10\n", "1.1"}, {"%PDF- 1\n", "1"},
                                                   {"%PDF-\xff" "1\n", "\xef\xbf\xbd" "1"}}) {
        auto d = fixture::open(simple_file(c.header));
        ASSERT_TRUE(d) << c.header;
        EXPECT_EQ(d->version(), c.version) << c.header;
    }
}

TEST(LoadHeader, SearchWindows) {
    const std::string body = simple_file();
    const std::string no_header = body.substr(9);  // "1 0 obj ..." first
    // The marker wholly inside the first 1024 bytes is found.
    auto at1019 = fixture::open(std::string(1019, ' ') + body);
    ASSERT_TRUE(at1019);
    EXPECT_EQ(at1019->header_offset(), 1019u);
    // At 1020 it is not: read as 1.4 with a warning (and a repair, as offsets are off).
    auto at1020 = fixture::open(std::string(1020, ' ') + body);
    ASSERT_TRUE(at1020) << at1020.error().message();
    EXPECT_EQ(at1020->header_offset(), 0u);
    EXPECT_EQ(at1020->version(), "1.4");
    EXPECT_EQ(at1020->warnings().front(), "the %PDF- header is missing; reading the file as PDF 1.4");
    // Neither marker nor " obj" early enough: not a PDF, even with objects later.
    auto late = fixture::open(std::string(5000, ' ') + no_header);
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error().message(), "not a PDF file (no %PDF- header)");
    for (const std::string& tiny : {std::string(), std::string("%PDF"), std::string("abc")}) {
        auto r = fixture::open(tiny);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().kind, CosError::Kind::NotPdf);
    }
}

TEST(LoadStartxref, MissingOrBrokenStartxrefRepairs) {
    const std::string body = simple_file();
    const auto cut = body.rfind("startxref");
    struct Case {
        std::string text;
        std::string error;
    };
    std::string far = body.substr(0, cut) + "startxref\n" + body.substr(cut + 10);
    far.insert(cut + 9, 4097, ' ');
    const std::vector<Case> cases = {
        {body.substr(0, cut), "syntax error at byte " + std::to_string(cut) + ": no startxref"},
        {far, "syntax error at byte " + std::to_string(far.size()) + ": no startxref"},
        {body.substr(0, cut) + "startxref\n12.0\n%%EOF", "syntax error at byte " + std::to_string(cut) + ": bad startxref value"},
        {body.substr(0, cut) + "startxref\n-5\n%%EOF", "syntax error at byte " + std::to_string(cut) + ": bad startxref value"},
        {body.substr(0, cut) + "startxref\n%%EOF", "syntax error at byte " + std::to_string(cut) + ": bad startxref value"},
    };
    for (const auto& c : cases) {
        auto doc = fixture::open(c.text);
        ASSERT_TRUE(doc) << doc.error().message();
        ASSERT_EQ(doc->warnings().size(), 2u);
        EXPECT_EQ(doc->warnings()[0], repaired_warning(c.error));
        EXPECT_EQ(doc->warnings()[1], rebuilt(3));
        EXPECT_TRUE(doc->xref_sections().empty());
        EXPECT_EQ(doc->get_object(3)->as_string()->bytes, "three");
        EXPECT_EQ(doc->catalog_id(), (ObjectId{1, 0}));
    }
}

// Appends an update section for object `n` with the given table line and trailer extras.
std::uint64_t append_update(std::string& text, std::uint32_t n, const std::string& line, const std::string& extra) {
    const std::uint64_t at = text.size();
    text += "xref\n" + std::to_string(n) + " 1\n" + line + "trailer\n<< /Size 4 /Root 1 0 R " + extra + " >>\n";
    return at;
}

TEST(LoadChain, PrevLoopsAndBrokenOlderSections) {
    PdfBuilder b;
    fixture::add_catalog(b);
    b.obj(3, "(old)");
    const auto first = b.table("/Root 1 0 R");
    b.startxref(first);
    // A /Prev written as a real is followed; the newer entry of object 3 wins.
    std::string text = b.out;
    const auto new3 = text.size();
    text += "3 0 obj\n(new)\nendobj\n";
    const auto second = append_update(text, 3, table_line(new3, 0, 'n'), "/Prev " + std::to_string(first) + ".0");
    text += "startxref\n" + std::to_string(second) + "\n%%EOF\n";
    auto doc = fixture::open(text);
    ASSERT_TRUE(doc) << doc.error().message();
    EXPECT_TRUE(doc->warnings().empty());
    EXPECT_EQ(doc->xref_sections(), (std::vector<XrefSection>{{first, false}, {second, false}}));
    EXPECT_EQ(doc->get_object(3)->as_string()->bytes, "new");
    EXPECT_EQ(doc->xref().to_index(), (XrefIndex{{0, XrefEntry::free(65535)},
                                                 {1, XrefEntry::in_file(0, b.offsets[1].first)},
                                                 {2, XrefEntry::in_file(0, b.offsets[2].first)},
                                                 {3, XrefEntry::in_file(0, new3)}}));

    // The newest entry wins also when it is free; /Prev -1 ends the chain quietly.
    std::string freed = b.out;
    const auto s2 = append_update(freed, 3, table_line(0, 1, 'f'), "/Prev " + std::to_string(first));
    const auto s3 = append_update(freed, 2, table_line(b.offsets[2].first, 0, 'n'), "/Prev " + std::to_string(s2));
    freed.replace(freed.rfind("/Root 1 0 R "), 0, "");
    freed += "startxref\n" + std::to_string(s3) + "\n%%EOF\n";
    auto d2 = fixture::open(freed);
    ASSERT_TRUE(d2) << d2.error().message();
    EXPECT_TRUE(d2->get_object(3)->is_null());
    EXPECT_EQ(d2->xref_entry(3), XrefEntry::free(1));
    EXPECT_EQ(d2->generation(3), 1);

    // A /Prev that points back to the newest section: one loop warning.
    std::string loop = b.out;
    const auto l2 = loop.size();
    loop += "xref\n0 4\n" + table_line(0, 65535, 'f') + table_line(b.offsets[1].first, 0, 'n') +
            table_line(b.offsets[2].first, 0, 'n') + table_line(b.offsets[3].first, 0, 'n') + "trailer\n<< /Size 4 /Root 1 0 R /Prev " +
            std::to_string(l2) + " >>\nstartxref\n" + std::to_string(l2) + "\n%%EOF\n";
    auto d3 = fixture::open(loop);
    ASSERT_TRUE(d3) << d3.error().message();
    EXPECT_EQ(d3->warnings(), (std::vector<std::string>{"cross-reference chain loops at offset " + std::to_string(l2) + "; stopped"}));

    // An older section that is garbage: a warning, the newer section stands, no repair.
    std::string broken = b.out;
    const auto g2 = broken.size();
    broken += "xref\n0 3\n" + table_line(0, 65535, 'f') + table_line(b.offsets[1].first, 0, 'n') +
              table_line(b.offsets[2].first, 0, 'n') + "trailer\n<< /Size 4 /Root 1 0 R /Prev 5 >>\n";
    broken += "startxref\n" + std::to_string(g2) + "\n%%EOF\n";
    auto d4 = fixture::open(broken);
    ASSERT_TRUE(d4) << d4.error().message();
    ASSERT_EQ(d4->warnings().size(), 1u);
    EXPECT_TRUE(d4->warnings()[0].starts_with("older cross-reference section at 5 is unreadable: syntax error at byte"))
        << d4->warnings()[0];
    EXPECT_EQ(d4->xref_sections().size(), 1u);
    // Only the newest section was read: object 3 is unknown.
    EXPECT_TRUE(d4->get_object(3)->is_null());
}

// Whatever order a chain's sections list their numbers in, each number takes the entry
// of the newest section that lists it. Each section here frees the numbers it lists at a
// generation of its own; the chains run newest section first.
TEST(LoadChain, TheNewestSectionListingANumberGivesItsEntry) {
    using Chain = std::vector<std::vector<std::uint32_t>>;
    const std::vector<Chain> chains = {
        {{12}, {10, 11}},                          // each older section below the newer
        {{10, 11}, {12}},                          // above
        {{11, 12}, {10, 11, 12, 13}},              // overlapping
        {{13}, {11}, {12, 10}, {10, 11, 12, 13, 14}},
        {{12, 11}, {11, 12}, {11}, {12, 11, 12}},  // repeated, inside a section too
    };
    for (const Chain& chain : chains) {
        PdfBuilder b;
        fixture::add_catalog(b);
        const std::uint64_t base = b.table("/Root 1 0 R");
        auto base_doc = fixture::open(b.out + "startxref\n" + std::to_string(base) + "\n%%EOF\n");
        ASSERT_TRUE(base_doc) << base_doc.error().message();
        XrefIndex expected = base_doc->xref().to_index();

        std::string text = b.out;
        std::uint64_t prev = base;
        for (std::size_t k = chain.size(); k-- > 0;) {
            const auto generation = static_cast<std::uint16_t>(100 + k);
            const std::uint64_t at = text.size();
            text += "xref\n";
            for (const std::uint32_t n : chain[k]) {
                text += std::to_string(n) + " 1\n" + table_line(0, generation, 'f');
                expected.try_emplace(n, XrefEntry::free(0)).first->second = XrefEntry::free(generation);
            }
            text += "trailer\n<< /Size 20 /Root 1 0 R /Prev " + std::to_string(prev) + " >>\n";
            prev = at;
        }
        text += "startxref\n" + std::to_string(prev) + "\n%%EOF\n";
        // A number listed twice in one section keeps the first entry, which is the same.
        auto doc = fixture::open(text);
        ASSERT_TRUE(doc) << doc.error().message();
        EXPECT_TRUE(doc->warnings().empty()) << doc->warnings().front();
        EXPECT_EQ(doc->xref_sections().size(), chain.size() + 1);
        EXPECT_EQ(doc->xref().to_index(), expected) << text;
    }
}

TEST(LoadChain, XrefStreamTrailerAndHybridFiles) {
    // A file with a cross-reference stream and an object stream.
    PdfBuilder b;
    fixture::add_catalog(b);
    b.objstm(5, {{12, "(twelve)"}, {13, "(thirteen)"}});
    b.obj(12, "(twelve, loose)");
    b.obj(13, "(thirteen, loose)");
    fixture::XrefRows rows;
    rows.row(0, 0, 65535);
    rows.row(1, b.offsets[1].first, 0);
    rows.row(1, b.offsets[2].first, 0);
    rows.row(1, b.offsets[5].first, 0);
    rows.row(2, 5, 0);
    rows.row(2, 5, 1);
    const auto xs = b.out.size();
    b.out += "6 0 obj\n<< /Type /XRef /W [1 4 2] /Index [0 3 5 1 12 2] /Size 14 /Root 1 0 R /ID [<01> <02>] /Length " +
             std::to_string(rows.data.size()) + " /Filter [] /DecodeParms [] >>\nstream\n" + rows.data +
             "\nendstream\nendobj\n";
    std::string stream_file = b.out + "startxref\n" + std::to_string(xs) + "\n%%EOF\n";
    auto doc = fixture::open(stream_file);
    ASSERT_TRUE(doc) << doc.error().message();
    EXPECT_TRUE(doc->warnings().empty());
    std::vector<std::string> keys;
    for (const auto& [k, v] : doc->trailer()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"Size", "Root", "ID"}));
    EXPECT_EQ(doc->xref_sections(), (std::vector<XrefSection>{{xs, true}}));
    EXPECT_EQ(doc->get_object(12)->as_string()->bytes, "twelve");
    EXPECT_EQ(doc->get_object(13)->as_string()->bytes, "thirteen");
    EXPECT_EQ(doc->generation(13), 0);
    EXPECT_TRUE(doc->verify_xref_entry(13));
    EXPECT_EQ(doc->next_object_number(), 14u);

    // Hybrid: the table marks 12 free, the /XRefStm stream puts it in the object
    // stream; 13 is in use in the table and the stream disagrees (an anomaly).
    std::string hybrid = b.out;
    const auto t = hybrid.size();
    hybrid += "xref\n0 3\n" + table_line(0, 65535, 'f') + table_line(b.offsets[1].first, 0, 'n') +
              table_line(b.offsets[2].first, 0, 'n') + "5 1\n" + table_line(b.offsets[5].first, 0, 'n') + "12 2\n" +
              table_line(0, 0, 'f') + table_line(b.offsets[13].first, 0, 'n') +
              "trailer\n<< /Size 14 /Root 1 0 R /XRefStm " + std::to_string(xs) + " >>\nstartxref\n" +
              std::to_string(t) + "\n%%EOF\n";
    auto h = fixture::open(hybrid);
    ASSERT_TRUE(h) << h.error().message();
    EXPECT_TRUE(h->warnings().empty());
    EXPECT_EQ(h->xref_sections(), (std::vector<XrefSection>{{t, false}}));
    EXPECT_EQ(h->get_object(12)->as_string()->bytes, "twelve");
    EXPECT_EQ(h->get_object(13)->as_string()->bytes, "thirteen, loose");
    EXPECT_EQ(h->xref_anomalies(), (std::vector<XrefAnomaly>{{13, t}}));
    EXPECT_FALSE(h->trailer().contains_key("XRefStm"));

    // A broken /XRefStm: a warning, the table stands.
    std::string bad = hybrid;
    const auto pos = bad.rfind("/XRefStm ") + 9;
    bad.replace(pos, std::to_string(xs).size(), std::to_string(b.offsets[1].first));
    auto hb = fixture::open(bad);
    ASSERT_TRUE(hb) << hb.error().message();
    ASSERT_EQ(hb->warnings().size(), 1u);
    EXPECT_EQ(hb->warnings()[0], "hybrid /XRefStm at " + std::to_string(b.offsets[1].first) +
                                     " unreadable: syntax error at byte " + std::to_string(b.offsets[1].first) +
                                     ": expected xref table or stream");
    EXPECT_TRUE(hb->get_object(12)->is_null());
}

TEST(LoadChain, AtMostTenThousandSections) {
    PdfBuilder b;
    fixture::add_catalog(b);
    const std::uint64_t table_at = b.table("/Root 1 0 R");
    std::uint64_t prev = table_at;
    for (int i = 0; i < 10000; ++i) {
        const auto at = b.out.size();
        b.out += "xref\n0 0\ntrailer<</Root 1 0 R/Prev " + std::to_string(prev) + ">>\n";
        prev = at;
    }
    b.startxref(prev);
    auto doc = fixture::open(b.out);
    ASSERT_TRUE(doc) << doc.error().message();
    EXPECT_TRUE(doc->xref_sections().empty());
    // The 10,001st section (the full table) is not read.
    // The 10,001st section (the full table) is not read, so the catalog is not
    // found (the index is empty: no catalog warning) and the file is rebuilt.
    EXPECT_EQ(doc->warnings(), (std::vector<std::string>{"cross-reference chain loops at offset " + std::to_string(table_at) + "; stopped", rebuilt(2)}));
}

TEST(LoadChain, RetryRelativeToTheHeaderThatFailsAbandonsTheChain) {
    PdfBuilder b("%PDF-1.5\n");
    fixture::add_catalog(b);
    std::string text = std::string(50, ' ') + b.out + "startxref\n7\n%%EOF\n";
    auto doc = fixture::open(text);
    ASSERT_TRUE(doc) << doc.error().message();
    ASSERT_EQ(doc->warnings().size(), 3u);
    EXPECT_EQ(doc->warnings()[0], "xref at 7 unreadable (syntax error at byte 7: expected xref table or stream); retrying relative to the header");
    EXPECT_EQ(doc->warnings()[1], repaired_warning("syntax error at byte 61: expected 'obj'"));
    EXPECT_EQ(doc->warnings()[2], rebuilt(2));
    EXPECT_EQ(doc->header_offset(), 50u);
}

TEST(LoadCatalog, CheckAndRepair) {
    // /Root naming a dictionary without /Type but with /Pages passes.
    PdfBuilder b;
    b.obj(1, "<< /Pages 2 0 R >>");
    b.obj(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    auto ok = fixture::open(b.finish("/Root 1 0 R"));
    ASSERT_TRUE(ok);
    EXPECT_TRUE(ok->warnings().empty());

    // /Root naming a non-dictionary: repaired, sections emptied; the recovered
    // trailer is the one after "trailer" only when its /Root leads to a dictionary,
    // so a trailer with only /Root is made for the lowest /Type /Catalog.
    PdfBuilder c;
    c.obj(1, "(not a catalog)");
    c.obj(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    c.obj(4, "<< /Type /Catalog /Pages 2 0 R >>");
    c.obj(3, "<< /Type /Catalog /Pages 2 0 R >>", 7);
    auto bad = fixture::open(c.finish("/Root 1 0 R /Info 2 0 R"));
    ASSERT_TRUE(bad) << bad.error().message();
    EXPECT_EQ(bad->warnings(),
              (std::vector<std::string>{"cross-reference data does not lead to a valid catalog; rebuilding from object headers",
                                        rebuilt(4)}));
    EXPECT_TRUE(bad->xref_sections().empty());
    EXPECT_EQ(bad->catalog_id(), (ObjectId{3, 7}));
    EXPECT_EQ(bad->trailer().size(), 1u);
    EXPECT_TRUE(bad->revision_ends().empty());
}

TEST(LoadRepair, HeaderScanRules) {
    // No cross-reference data at all: a header right after ">>" counts, one after a
    // letter does not; the later of two copies wins; two trailers: the later one.
    std::string text = "%PDF-1.4\n"
                       "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                       "2 0 obj << /Type /Pages /Kids [] /Count 0 >>3 0 obj (first) endobj\n"
                       "x4 0 obj (hidden) endobj\n"
                       "3 0 obj (second) endobj\n"
                       "5 0 obj << /Type /Catalog /Pages 2 0 R /Which (five) >> endobj\n"
                       "trailer << /Root 1 0 R /Size 9 >>\n"
                       "trailer << /Root 5 0 R /Size 6 >>\n"
                       "trailer << /Root 77 0 R >>\n";
    auto doc = fixture::open(text);
    ASSERT_TRUE(doc) << doc.error().message();
    EXPECT_EQ(doc->warnings(), (std::vector<std::string>{
                                   repaired_warning("syntax error at byte " + std::to_string(text.size()) + ": no startxref"),
                                   rebuilt(4)}));
    EXPECT_EQ(doc->get_object(3)->as_string()->bytes, "second");
    EXPECT_FALSE(doc->xref_entry(4));
    EXPECT_EQ(doc->catalog_id(), (ObjectId{5, 0}));
    EXPECT_EQ(doc->next_object_number(), 6u);
    EXPECT_EQ(doc->object_numbers(), (std::vector<std::uint32_t>{1, 2, 3, 5}));

    // Refusals.
    auto none = fixture::open("%PDF-1.4\nnothing here\n");
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().message(), "syntax error at byte 0: no objects found");
    auto no_catalog = fixture::open("%PDF-1.4\n1 0 obj (x) endobj\n");
    ASSERT_FALSE(no_catalog);
    EXPECT_EQ(no_catalog.error().message(), "syntax error at byte 0: no document catalog found");
}

TEST(LoadRepair, ObjectStreamsAreIndexedAfterDirectHeaders) {
    // A damaged file (no xref) with two object streams: direct headers win over
    // stream entries, and the first stream in file order wins.
    PdfBuilder b;
    b.obj(3, "(direct three)");
    b.objstm(10, {{1, "<< /Type /Catalog /Pages 2 0 R >>"}, {3, "(in stream)"}});
    b.objstm(11, {{1, "<< /Type /Catalog /Pages 9 0 R >>"}, {2, "<< /Type /Pages /Kids [] /Count 0 >>"}});
    auto doc = fixture::open(b.out);
    ASSERT_TRUE(doc) << doc.error().message();
    EXPECT_EQ(doc->xref_entry(1), XrefEntry::in_stream(10, 0));
    EXPECT_EQ(doc->xref_entry(2), XrefEntry::in_stream(11, 1));
    EXPECT_EQ(doc->xref_entry(3)->kind, XrefKind::InFile);
    EXPECT_EQ(doc->get_object(3)->as_string()->bytes, "direct three");
    EXPECT_EQ(doc->get_object(1)->as_dictionary()->get_reference("Pages"), (ObjectId{2, 0}));
    EXPECT_EQ(doc->warnings().back(), rebuilt(5));
}

// A damaged file that names its numbers over and over, tens of thousands of times:
// each keeps its last header, whichever of several passes gave it; the members of an
// object stream whose header comes many times are indexed as for one.
TEST(LoadRepair, TheLastOfManyHeadersWinsAndARepeatedStreamCountsOnce) {
    constexpr std::uint32_t kFirst = 10, kCount = 40000;
    PdfBuilder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.obj(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    std::map<std::uint32_t, XrefEntry> expected;
    const auto header = [&](std::uint32_t n, std::uint16_t generation) {
        expected[n] = XrefEntry::in_file(generation, b.out.size());
        b.out += std::to_string(n) + " " + std::to_string(generation) + " obj null endobj\n";
    };
    // Three passes: every number, every number again, the even ones once more.
    for (std::uint32_t n = kFirst; n < kFirst + kCount; ++n) header(n, 0);
    for (std::uint32_t n = kFirst; n < kFirst + kCount; ++n) header(n, 1);
    for (std::uint32_t n = kFirst; n < kFirst + kCount; n += 2) header(n, 2);
    // Stream 7's header, bare, many times before the stream itself.
    for (int i = 0; i < 300; ++i) b.out += "7 0 obj\n";
    b.objstm(7, {{5, "(five)"}, {6, "(six)"}});
    b.objstm(8, {{6, "(six, later)"}});
    expected[7] = XrefEntry::in_file(0, b.offsets[7].first);
    expected[8] = XrefEntry::in_file(0, b.offsets[8].first);
    expected[5] = XrefEntry::in_stream(7, 0);
    expected[6] = XrefEntry::in_stream(7, 1);
    auto doc = fixture::open(b.out);
    ASSERT_TRUE(doc) << doc.error().message();
    EXPECT_EQ(doc->get_object(6)->as_string()->bytes, "six");
    for (const std::uint32_t n : {1u, 2u}) expected[n] = XrefEntry::in_file(0, b.offsets[n].first);
    const XrefIndex index = doc->xref().to_index();
    EXPECT_EQ(index.size(), expected.size());
    std::size_t differing = 0;
    for (const auto& [n, entry] : expected) {
        const auto found = index.find(n);
        if (found != index.end() && found->second == entry) continue;
        if (++differing <= 5) ADD_FAILURE() << "object " << n;
    }
    EXPECT_EQ(differing, 0u);
}

TEST(LoadEncryption, MissingEncryptionDictionaryReadsUnencrypted) {
    for (bool damaged : {false, true}) {
        PdfBuilder b;
        fixture::add_catalog(b);
        std::string text = b.finish("/Root 1 0 R /Encrypt 40 0 R");
        if (damaged) text = text.substr(0, text.rfind("startxref"));
        auto doc = fixture::open(text);
        ASSERT_TRUE(doc) << doc.error().message();
        EXPECT_FALSE(doc->trailer().contains_key("Encrypt"));
        EXPECT_FALSE(doc->security_handler());
        EXPECT_EQ(doc->warnings().back(),
                  "the trailer names an /Encrypt dictionary that does not exist; reading the file as unencrypted");
    }
}

TEST(LoadNumbers, NextObjectNumberFromSizeAndIndex) {
    struct Case {
        std::string size;
        std::uint64_t expect;
    };
    for (const auto& c : std::vector<Case>{{"/Size 50", 50}, {"/Size 10", 31}, {"", 31}, {"/Size -4", 31},
                                           {"/Size 4294967346", 50}, {"/Size 4294967296", 31}}) {
        PdfBuilder b;
        fixture::add_catalog(b);
        b.obj(30, "null");
        b.startxref(b.table(""));
        std::string text = b.out;
        const auto at = text.rfind("/Size ");
        const auto end = text.find(' ', at + 6);
        text.replace(at, end - at, c.size);
        text.replace(text.rfind(" >>\nstartxref"), 0, " /Root 1 0 R");
        auto doc = fixture::open(text);
        ASSERT_TRUE(doc) << doc.error().message();
        EXPECT_EQ(doc->next_object_number(), c.expect) << c.size;
    }
    // The highest possible number taken: the file loads with no number left.
    PdfBuilder b;
    fixture::add_catalog(b);
    std::string text = b.out;
    const auto t = text.size();
    text += "xref\n0 3\n" + table_line(0, 65535, 'f') + table_line(b.offsets[1].first, 0, 'n') +
            table_line(b.offsets[2].first, 0, 'n') + "4294967295 1\n" + table_line(0, 0, 'f') +
            "trailer\n<< /Root 1 0 R >>\nstartxref\n" + std::to_string(t) + "\n%%EOF\n";
    auto doc = fixture::open(text);
    ASSERT_TRUE(doc) << doc.error().message();
    EXPECT_EQ(doc->next_object_number(), kNoObjectNumberLeft);
    EXPECT_FALSE(doc->add_object(Object::null()));
}

TEST(LoadLimits, DecodeLimitIsClampedAndStored) {
    auto text = simple_file();
    auto big = Document::load(base::SharedBytes::copy_of(text), std::nullopt, ~0ULL);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->decode_limit(), kMaxDecodeLimit);
    auto ro = Document::load(base::SharedBytes::copy_of(text), std::nullopt, kReadOnlyDecodeLimit);
    ASSERT_TRUE(ro);
    EXPECT_EQ(ro->decode_limit(), kReadOnlyDecodeLimit);
    auto np = Document::open_without_password(base::SharedBytes::copy_of(text));
    ASSERT_TRUE(np);
    EXPECT_EQ(np->decode_limit(), kMaxDecodeLimit);
}

}  // namespace

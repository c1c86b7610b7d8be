// Save options, the modification date, document IDs and cross-reference output.
#include <gtest/gtest.h>

#include "save_test_util.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/cos/writer.hpp"
#include "zantorel/cos/xref.hpp"

namespace {

using namespace zantorel;
using namespace zantorel::cos;
using save_test::text_of;

std::string id_hex(const Dictionary& trailer, std::size_t element) {
    const Array* id = trailer.get_array("ID");
    if (!id || id->size() <= element || !(*id)[element].as_string()) return {};
    std::string out;
    for (unsigned char c : (*id)[element].as_string()->bytes) {
        char b[3];
        std::snprintf(b, sizeof b, "%02X", c);
        out += b;
    }
    return out;
}

TEST(SaveDate, FormatsSecondsAsPdfDates) {
    const struct {
        std::int64_t seconds;
        const char* text;
    } cases[] = {
        {0, "D:19700101000000Z"},
        {-1, "D:19691231235959Z"},
        {1700000000, "D:20231114221320Z"},
        {951782400, "D:20000229000000Z"},        // leap day of a century leap year
        {4107542399, "D:21000228235959Z"},       // 2100 is no leap year
        {-62135596800, "D:00010101000000Z"},     // year 1, padded to four digits
        {253402300800, "D:100000101000000Z"},    // five-digit year
        {-86401, "D:19691230235959Z"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_pdf_date(c.seconds), c.text) << c.seconds;
}

TEST(SaveDate, DayNumbersAgreeWithCivilTime) {
    // Round trips through the seconds of midnight, across era boundaries and far years.
    for (std::int64_t days : {std::int64_t(0), std::int64_t(-1), std::int64_t(11016), std::int64_t(-719468),
                              std::int64_t(-719469), std::int64_t(2932896), std::int64_t(784352296671)}) {
        const CivilTime t = civil_time(days * 86400);
        EXPECT_EQ(days_from_civil(t.year, t.month, t.day), days) << t.year << "-" << t.month << "-" << t.day;
    }
    EXPECT_EQ(days_from_civil(2000, 3, 1) - days_from_civil(2000, 2, 28), 2);  // a century leap year
    EXPECT_EQ(days_from_civil(2100, 3, 1) - days_from_civil(2100, 2, 28), 1);
    // A day past the month's end counts on; the largest 32-bit year still fits.
    EXPECT_EQ(days_from_civil(2023, 1, 32), days_from_civil(2023, 2, 1));
    EXPECT_EQ(days_from_civil(2147483647, 12, 31) - days_from_civil(2147483647, 1, 1), 364);
}

TEST(SaveDocumentId, KeepsTwoElementIdsAndReplacesOthersInPlace) {
    SaveOptions options;
    const auto bytes = base::as_bytes("%PDF-1.4 sample bytes");

    Dictionary odd;  // two elements, whatever they are, stay
    odd.set("Root", Object::reference(1, 0));
    odd.set("ID", Object::array({Object::from_i64(1), Object::name("x")}));
    Dictionary kept = odd;
    ensure_document_id(kept, options, bytes);
    EXPECT_EQ(kept, odd);

    Dictionary one;  // one element: replaced where it stands
    one.set("ID", Object::array({Object::string(PdfString::literal("a"))}));
    one.set("Root", Object::reference(1, 0));
    ensure_document_id(one, options, bytes);
    ASSERT_EQ(one.iter().front().first, "ID");
    EXPECT_EQ(id_hex(one, 0), "762ACD5DFFF9439DCE67663FAE0D2F07");
    EXPECT_EQ(id_hex(one, 1), id_hex(one, 0));
    EXPECT_TRUE(one.get_array("ID")->at(0).as_string()->hex);

    Dictionary none;  // no /ID: appended; the seed changes the digest
    none.set("Root", Object::reference(1, 0));
    SaveOptions other;
    other.id_seed = 7;
    ensure_document_id(none, other, bytes);
    EXPECT_EQ(none.iter().back().first, "ID");
    EXPECT_EQ(id_hex(none, 0).size(), 32u);
    EXPECT_NE(id_hex(none, 0), "762ACD5DFFF9439DCE67663FAE0D2F07");
}

TEST(SaveDocumentId, SamplesLargeInputsAndTheirTail) {
    // Bytes that are not sampled do not change the ID; the last 64 bytes do.
    base::ByteVec big(100000, 'x');
    SaveOptions options;
    Dictionary a, b, c;
    ensure_document_id(a, options, big);
    big[1] = 'y';  // step is 100000 / 4096 = 24: byte 1 is skipped
    ensure_document_id(b, options, big);
    big[big.size() - 10] = 'z';
    ensure_document_id(c, options, big);
    EXPECT_EQ(id_hex(a, 0), id_hex(b, 0));
    EXPECT_NE(id_hex(b, 0), id_hex(c, 0));
}

TEST(SaveDocumentId, NewDocumentsGetDifferentIds) {
    // No loaded bytes: each ID must be fresh, or files protected later with the
    // same password would share their key.
    SaveOptions options;
    Dictionary a, b;
    ensure_document_id(a, options, {});
    ensure_document_id(b, options, {});
    EXPECT_EQ(id_hex(a, 0).size(), 32u);
    EXPECT_NE(id_hex(a, 0), id_hex(b, 0));
}

TEST(SaveModDate, StampsTheInfoDictionaryWithoutLosingEntries) {
    SaveOptions options;
    options.mod_date = "D:20240101000000Z";
    const Object date = Object::string(PdfString::literal("D:20240101000000Z"));

    {  // a referenced Info object gets the key, other entries stay
        Document doc = Document::create();
        Dictionary info;
        info.set("Title", Object::string(PdfString::literal("T")));
        info.set("ModDate", Object::string(PdfString::literal("old")));
        auto id = doc.add_dictionary(info);
        doc.trailer_mut().set("Info", Object::reference(*id));
        update_mod_date(doc, options);
        const Dictionary* got = doc.get_object(id->number)->as_dictionary();
        ASSERT_TRUE(got);
        EXPECT_EQ(got->iter().size(), 2u);
        EXPECT_EQ(*got->get("ModDate"), date);
        EXPECT_EQ(got->iter()[1].first, "ModDate");  // kept its place
    }
    {  // a direct Info dictionary becomes an object holding all of its entries
        Document doc = Document::create();
        Dictionary info;
        info.set("Title", Object::string(PdfString::literal("Report")));
        info.set("Author", Object::string(PdfString::literal("Ann")));
        doc.trailer_mut().set("Info", Object::from_dictionary(info));
        update_mod_date(doc, options);
        auto ref = doc.trailer().get_reference("Info");
        ASSERT_TRUE(ref);
        const Dictionary* got = doc.get_object(ref->number)->as_dictionary();
        ASSERT_TRUE(got);
        EXPECT_EQ(*got->get("Title"), Object::string(PdfString::literal("Report")));
        EXPECT_EQ(*got->get("Author"), Object::string(PdfString::literal("Ann")));
        EXPECT_EQ(*got->get("ModDate"), date);
    }
    {  // no Info: a new one with the date alone
        Document doc = Document::create();
        update_mod_date(doc, options);
        auto ref = doc.trailer().get_reference("Info");
        ASSERT_TRUE(ref);
        EXPECT_EQ(ref->number, 3u);
        const Dictionary* got = doc.get_object(3)->as_dictionary();
        ASSERT_TRUE(got);
        EXPECT_EQ(got->size(), 1u);
    }
    {  // an Info reference to something else: no date, nothing changed
        Document doc = Document::create();
        auto id = doc.add_object(Object::from_i64(5));
        doc.trailer_mut().set("Info", Object::reference(*id));
        const Overlay before = doc.overlay();
        update_mod_date(doc, options);
        EXPECT_EQ(doc.overlay().size(), before.size());
        EXPECT_EQ(*doc.get_object(id->number), Object::from_i64(5));
    }
    {  // no date asked for: nothing happens
        Document doc = Document::create();
        update_mod_date(doc, SaveOptions{});
        EXPECT_FALSE(doc.trailer().contains_key("Info"));
    }
}

TEST(SaveXrefTable, SplitsRunsAndWritesTwentyByteLines) {
    XrefEntryMap entries;
    entries[0] = XrefEntry::free(65535);
    entries[1] = XrefEntry::in_file(0, 15);
    entries[2] = XrefEntry::in_file(3, 1234567890);
    entries[5] = XrefEntry::free(7);
    entries[6] = XrefEntry::in_file(0, 99);
    base::ByteVec out;
    write_xref_table(out, entries, false);
    EXPECT_EQ(text_of(out),
              "xref\n0 3\n0000000000 65535 f \n0000000015 00000 n \n1234567890 00003 n \n"
              "5 2\n0000000000 00007 f \n0000000099 00000 n \n");

    base::ByteVec empty;
    write_xref_table(empty, {}, false);
    EXPECT_EQ(text_of(empty), "xref\n0 0\n");

    XrefEntryMap from_one;
    from_one[1] = XrefEntry::in_file(0, 15);
    from_one[0] = XrefEntry::in_file(0, 1);  // replaced by the free head
    base::ByteVec head;
    write_xref_table(head, from_one, true);
    EXPECT_EQ(text_of(head), "xref\n0 2\n0000000000 65535 f \n0000000015 00000 n \n");
}

TEST(SaveXrefStream, ReadsBackAsTheSameEntries) {
    const std::string prefix = "%PDF-1.5\n";
    XrefEntryMap entries;
    entries[1] = XrefEntry::in_file(0, 9);
    entries[2] = XrefEntry::in_stream(7, 0);
    entries[3] = XrefEntry::in_stream(7, 300);  // field 3 needs two bytes
    entries[5] = XrefEntry::free(2);
    entries[7] = XrefEntry::in_file(0, 70000);  // field 2 needs three bytes
    Dictionary trailer;
    trailer.set("Root", Object::reference(1, 0));
    base::ByteVec out(prefix.begin(), prefix.end());
    const std::size_t own_offset = out.size();
    write_xref_stream(out, 0, trailer, entries, 8);

    EXPECT_EQ(*trailer.get("Size"), Object::from_i64(9));
    const std::string text = text_of(out);
    EXPECT_TRUE(text.ends_with("endobj\n\nstartxref\n" + std::to_string(own_offset) + "\n%%EOF\n")) << text;

    XrefEntries read;
    std::vector<std::uint32_t> anomalies;
    auto section = parse_xref_section(out, kMaxDecodeLimit, own_offset, read, anomalies);
    ASSERT_TRUE(section) << section.error();
    EXPECT_TRUE(section->is_stream);
    entries[0] = XrefEntry::free(65535);  // no /Prev: the free head is added
    entries[8] = XrefEntry::in_file(0, own_offset);
    EXPECT_EQ(read, XrefEntries(entries.begin(), entries.end()));
    const Dictionary& d = section->trailer;
    EXPECT_EQ(d.iter()[0].first, "Root");
    EXPECT_EQ(d.iter()[1].first, "Type");
    EXPECT_EQ(d.iter()[2].first, "Size");
    EXPECT_EQ(*d.get("W"), Object::array({Object::from_i64(1), Object::from_i64(3), Object::from_i64(2)}));
    EXPECT_EQ(*d.get("Index"), Object::array({Object::from_i64(0), Object::from_i64(4), Object::from_i64(5),
                                              Object::from_i64(1), Object::from_i64(7), Object::from_i64(2)}));
    const Dictionary* parms = d.get_dictionary("DecodeParms");
    ASSERT_TRUE(parms);
    EXPECT_EQ(parms->iter()[0].first, "Predictor");
    EXPECT_EQ(*parms->get("Columns"), Object::from_i64(6));
}

TEST(SaveXrefStream, UpdateWithPrevHoldsOnlyItsOwnEntryWhenNothingChanged) {
    Dictionary trailer;
    trailer.set("Prev", Object::from_i64(1000));
    base::ByteVec out;
    write_xref_stream(out, 5000, trailer, {}, 12);
    XrefEntries read;
    std::vector<std::uint32_t> anomalies;
    // Reading needs the stream at its file offset: put the output after 5000 filler bytes.
    base::ByteVec file(5000, ' ');
    file.insert(file.end(), out.begin(), out.end());
    auto section = parse_xref_section(file, kMaxDecodeLimit, 5000, read, anomalies);
    ASSERT_TRUE(section) << section.error();
    EXPECT_EQ(read, (XrefEntries{{12, XrefEntry::in_file(0, 5000)}}));
    EXPECT_EQ(*section->trailer.get("Prev"), Object::from_i64(1000));
}

}  // namespace

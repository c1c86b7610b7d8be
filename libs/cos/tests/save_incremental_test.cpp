// Incremental updates: appended to the loaded bytes, one new section of the same kind.
#include <gtest/gtest.h>

#include "document_fixture.hpp"
#include "save_test_util.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/cos/writer.hpp"
#include "zantorel/cos/xref.hpp"

namespace {

using namespace zantorel;
using namespace zantorel::cos;
using save_test::text_of;

SaveOptions no_objstm() {
    SaveOptions o;
    o.object_streams = false;
    return o;
}

Object content_stream(std::string_view text) {
    return Object::stream(Stream::make(Dictionary{}, text));
}

// The last startxref value of a file.
std::uint64_t last_startxref(const std::string& text) {
    const auto at = text.rfind("startxref\n");
    return std::stoull(text.substr(at + 10));
}

void expect_qpdf_clean(const base::ByteVec& bytes) {
    ASSERT_TRUE(save_test::have_tool("qpdf"));
    save_test::TempDir dir;
    auto r = save_test::qpdf_check(dir.write("out.pdf", bytes));
    EXPECT_TRUE(r.ok()) << r.output;
    EXPECT_EQ(r.output.find("WARNING"), std::string::npos) << r.output;
}

TEST(SaveIncremental, UnchangedDocumentAppendsAnEmptyTable) {
    const std::string file = save_test::classic_pdf(save_test::one_page_objects(), "/Root 1 0 R");
    auto doc = save_test::open_text(file);
    ASSERT_TRUE(doc) << doc.error();
    auto out = doc->save(no_objstm());
    ASSERT_TRUE(out) << out.error();
    const std::string text = text_of(*out);
    ASSERT_TRUE(text.starts_with(file));
    const std::string update = text.substr(file.size());
    const std::string prev = std::to_string(file.find("xref\n"));
    const std::string start = "xref\n0 0\ntrailer\n<</Size 5/Root 1 0 R/ID [<";
    EXPECT_TRUE(update.starts_with(start)) << update;
    EXPECT_TRUE(update.ends_with(">]/Prev " + prev + ">>\nstartxref\n" + std::to_string(file.size()) + "\n%%EOF\n"))
        << update;
    expect_qpdf_clean(*out);
}

TEST(SaveIncremental, SeparatorOnlyWhenTheFileLacksALineEnd) {
    const std::string file = save_test::classic_pdf(save_test::one_page_objects(), "/Root 1 0 R");
    const std::string body = file.substr(0, file.size() - 1);  // without the final LF
    const struct {
        std::string ending;
        bool separator;
    } cases[] = {{"", true}, {"\n", false}, {"\r\n", false}, {"\r", false}};
    for (const auto& c : cases) {
        const std::string input = body + c.ending;
        auto doc = save_test::open_text(input);
        ASSERT_TRUE(doc) << doc.error();
        doc->set_object(4, 0, content_stream("1 0 0 rg 0 0 20 20 re f"));
        auto out = doc->save(SaveOptions{});
        ASSERT_TRUE(out) << out.error();
        const std::string text = text_of(*out);
        ASSERT_TRUE(text.starts_with(input));
        EXPECT_EQ(text.substr(input.size(), 1), c.separator ? "\n" : "4") << "ending " << c.ending.size();
        auto back = save_test::reopen(*out);
        ASSERT_TRUE(back) << back.error();
        EXPECT_TRUE(back->warnings().empty()) << back->warnings().front();
        EXPECT_EQ(base::as_chars(back->get_object(4)->as_stream()->raw_data()), "1 0 0 rg 0 0 20 20 re f");
        expect_qpdf_clean(*out);
    }
}

// An update gains nothing from a free entry (the object's bytes stay in the file)
// and a free entry that an object left in the file still names is a fault to every
// reader that looks at that object: deleted objects keep their old entries.
TEST(SaveIncremental, DeletionsWriteNoFreeEntries) {
    auto objects = save_test::one_page_objects();
    objects.push_back({5, "<< /Unused true >>"});
    const std::string file = save_test::classic_pdf(objects, "/Root 1 0 R");
    auto doc = save_test::open_text(file);
    ASSERT_TRUE(doc) << doc.error();
    doc->remove_object(5, 0);
    auto out = doc->save(SaveOptions{});
    ASSERT_TRUE(out) << out.error();
    const std::string update = text_of(*out).substr(file.size());
    EXPECT_TRUE(update.starts_with("xref\n0 0\ntrailer\n")) << update;
    auto back = save_test::reopen(*out);
    ASSERT_TRUE(back) << back.error();
    EXPECT_TRUE(back->warnings().empty());
    EXPECT_EQ(back->xref_entry(5), doc->xref_entry(5));
    expect_qpdf_clean(*out);
}

TEST(SaveIncremental, ADeletedObjectThatAnObjectLeftBehindNamesChecksClean) {
    // Page 4 is deleted from the page tree; destination 6, which nothing reaches any
    // more, still names it and shares an object stream with the reachable object
    // 5, so a reader that copies that object stream reads object 6 and follows it.
    fixture::PdfBuilder b("%PDF-1.5\n");
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R /Extra 5 0 R >>");
    b.obj(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
    b.obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>");
    b.objstm(7, {{4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>"},
                 {5, "<< /Kept true >>"},
                 {6, "[4 0 R /Fit]"}});
    fixture::XrefRows rows;
    const std::uint64_t xref_at = b.out.size();
    rows.row(0, 0, 65535);
    for (std::uint32_t n = 1; n <= 3; ++n) rows.row(1, b.offsets[n].first, 0);
    for (std::uint32_t i = 0; i < 3; ++i) rows.row(2, 7, i);
    rows.row(1, b.offsets[7].first, 0);
    rows.row(1, xref_at, 0);
    const std::string file = b.out + "8 0 obj\n<< /Type /XRef /W [1 4 2] /Size 9 /Root 1 0 R /Length " +
                             std::to_string(rows.data.size()) + " >>\nstream\n" + rows.data +
                             "\nendstream\nendobj\nstartxref\n" + std::to_string(xref_at) + "\n%%EOF\n";
    auto doc = save_test::open_text(file);
    ASSERT_TRUE(doc) << doc.error();
    ASSERT_TRUE(doc->warnings().empty()) << doc->warnings().front();
    Dictionary pages = *doc->get_object(2)->as_dictionary();
    pages.set("Kids", Object::array({Object::reference(ObjectId{3, 0})}));
    pages.set("Count", Object::from_i64(1));
    doc->set_object(2, 0, Object::from_dictionary(std::move(pages)));
    doc->remove_object(4, 0);
    auto out = doc->save(SaveOptions{});
    ASSERT_TRUE(out) << out.error();
    expect_qpdf_clean(*out);
    auto back = save_test::reopen(*out);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->xref_entry(4), doc->xref_entry(4));
    // A full rewrite drops both: nothing reaches them.
    auto full = write_full(*back, no_objstm());
    ASSERT_TRUE(full) << full.error();
    expect_qpdf_clean(*full);
    EXPECT_EQ(text_of(*full).find("/Fit"), std::string::npos);
}

TEST(SaveIncremental, StreamSectionGetsAStreamUpdate) {
    // A file whose only section is a cross-reference stream (made by a full rewrite).
    Document made = Document::create();
    auto first = write_full(made, SaveOptions{});
    ASSERT_TRUE(first) << first.error();
    auto doc = save_test::reopen(*first);
    ASSERT_TRUE(doc) << doc.error();
    ASSERT_TRUE(doc->xref_sections().back().is_stream);
    const std::uint32_t size = static_cast<std::uint32_t>(doc->next_object_number());

    // Unchanged: the stream holds its own entry alone, even with object streams off.
    auto out = doc->save(no_objstm());
    ASSERT_TRUE(out) << out.error();
    const std::string text = text_of(*out);
    ASSERT_TRUE(text.starts_with(text_of(*first)));
    EXPECT_EQ(text.find("trailer", first->size()), std::string::npos);
    XrefEntries read;
    std::vector<std::uint32_t> anomalies;
    auto section = parse_xref_section(*out, kMaxDecodeLimit, last_startxref(text), read, anomalies);
    ASSERT_TRUE(section) << section.error();
    EXPECT_EQ(read, (XrefEntries{{size, XrefEntry::in_file(0, last_startxref(text))}}));
    EXPECT_EQ(*section->trailer.get("Size"), Object::from_i64(size + 1));
    expect_qpdf_clean(*out);

    // Changed: the new objects are found through the stream.
    doc->set_object(1, 0, Object::from_dictionary(Dictionary::from_entries(
                              {{"Type", Object::name("Catalog")}, {"Pages", Object::reference(2, 0)},
                               {"Lang", Object::string(PdfString::literal("en"))}})));
    auto changed = doc->save(SaveOptions{});
    ASSERT_TRUE(changed) << changed.error();
    auto back = save_test::reopen(*changed);
    ASSERT_TRUE(back) << back.error();
    EXPECT_TRUE(back->get_object(1)->as_dictionary()->contains_key("Lang"));
    EXPECT_EQ(back->xref_sections().size(), 2u);
    expect_qpdf_clean(*changed);
}

TEST(SaveIncremental, SizeIsTheLargerOfOldSizeAndNextNumber) {
    const struct {
        Object size;
        const char* expected;
    } cases[] = {
        {Object::from_i64(5), "/Size 9/"},
        {Object::from_i64(12), "/Size 12/"},
        {Object::real(12.0), "/Size 12/"},
        {Object::real(12.5), "/Size 9/"},
        {Object::name("x"), "/Size 9/"},
    };
    const std::string file = save_test::classic_pdf(save_test::one_page_objects(), "/Root 1 0 R");
    for (const auto& c : cases) {
        auto doc = save_test::open_text(file);
        ASSERT_TRUE(doc) << doc.error();
        doc->set_object(8, 0, Object::from_i64(1));  // next object number 9
        doc->trailer_mut().set("Size", c.size);
        auto out = doc->save(SaveOptions{});
        ASSERT_TRUE(out) << out.error();
        EXPECT_NE(text_of(*out).find(c.expected, file.size()), std::string::npos) << c.expected;
    }
}

TEST(SaveIncremental, FullRewriteWhenAnUpdateIsNotPossible) {
    const std::string file = save_test::classic_pdf(save_test::one_page_objects(), "/Root 1 0 R");
    auto required = save_test::open_text(file);
    ASSERT_TRUE(required);
    required->require_full_rewrite();
    auto broken = save_test::open_text(file.substr(0, file.find("xref\n")));  // repaired by scanning
    ASSERT_TRUE(broken) << broken.error();
    ASSERT_TRUE(broken->xref_sections().empty());
    for (const Document* doc : {&*required, &*broken}) {
        auto out = doc->save(SaveOptions{});
        ASSERT_TRUE(out) << out.error();
        const std::string text = text_of(*out);
        EXPECT_TRUE(text.starts_with("%PDF-1.5\n%\xE2\xE3\xCF\xD3\n")) << text.substr(0, 40);
        EXPECT_FALSE(text.starts_with(file));
        EXPECT_EQ(text.find("%PDF-", 1), std::string::npos);
        expect_qpdf_clean(*out);
    }
}

TEST(SaveIncremental, BytesBeforeTheHeaderKeepOneOffsetConvention) {
    const std::string junk(100, '#');
    for (bool relative : {false, true}) {
        const std::string junk_line = junk + "\n";
        const std::string file =
            save_test::classic_pdf(save_test::one_page_objects(), "/Root 1 0 R", junk_line, relative);
        auto doc = save_test::open_text(file);
        ASSERT_TRUE(doc) << doc.error();
        ASSERT_EQ(doc->header_offset(), junk_line.size());
        doc->set_object(4, 0, content_stream("0 1 0 rg 5 5 30 30 re f"));
        auto out = doc->save(SaveOptions{});
        ASSERT_TRUE(out) << out.error();
        const std::string text = text_of(*out);
        ASSERT_TRUE(text.starts_with(file));

        // Every offset of the update counts the way the file's own offsets do.
        const std::uint64_t shift = relative ? junk_line.size() : 0;
        const std::uint64_t xref_at = last_startxref(text) + shift;
        ASSERT_EQ(text.substr(xref_at, 5), "xref\n") << relative;
        const auto entry_at = text.find("4 1\n", xref_at);
        ASSERT_NE(entry_at, std::string::npos);
        const std::uint64_t object_at = std::stoull(text.substr(entry_at + 4, 10)) + shift;
        EXPECT_EQ(text.substr(object_at, 8), "4 0 obj\n") << relative;
        const auto prev_at = text.find("/Prev ", xref_at);
        const std::uint64_t prev = std::stoull(text.substr(prev_at + 6)) + shift;
        EXPECT_EQ(text.substr(prev, 5), "xref\n") << relative;

        auto back = save_test::reopen(*out);
        ASSERT_TRUE(back) << back.error();
        EXPECT_EQ(base::as_chars(back->get_object(4)->as_stream()->raw_data()), "0 1 0 rg 5 5 30 30 re f");
    }
}

TEST(SaveIncremental, ModDateAndIdOnAPlainFile) {
    const std::string file =
        save_test::classic_pdf(save_test::one_page_objects(), "/Root 1 0 R /ID [<AA> <BB>]");
    auto doc = save_test::open_text(file);
    ASSERT_TRUE(doc);
    SaveOptions o;
    o.mod_date = format_pdf_date(1700000000);
    auto out = doc->save(o);
    ASSERT_TRUE(out) << out.error();
    auto back = save_test::reopen(*out);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back->trailer().get("ID"), *doc->trailer().get("ID"));
    auto info = back->trailer().get_reference("Info");
    ASSERT_TRUE(info);
    EXPECT_EQ(*back->get_object(info->number)->as_dictionary()->get("ModDate"),
              Object::string(PdfString::literal("D:20231114221320Z")));
    // The caller's document is untouched.
    EXPECT_FALSE(doc->is_modified());
    EXPECT_FALSE(doc->trailer().contains_key("Info"));
    ASSERT_TRUE(save_test::have_tool("pdfinfo"));
    save_test::TempDir dir;
    auto r = save_test::run("pdfinfo -isodates '" + dir.write("d.pdf", *out).string() + "'");
    EXPECT_NE(r.output.find("2023-11-14T22:13:20"), std::string::npos) << r.output;
}

// A save copies the text an earlier update wrote for the objects it shares with it:
// what it writes must be what writing every object afresh gives, also for an object
// changed since and for objects that were not in the earlier update.
TEST(SaveIncremental, ASaveAfterAnotherWritesEveryObjectAsItStandsNow) {
    const std::string file = save_test::classic_pdf(save_test::one_page_objects(), "/Root 1 0 R /ID [<AA> <BB>]");
    const auto edit = [&](Document& d, std::string_view drawing) {
        d.set_object(3, 0, *d.get_object(3));  // kept from the first update
        d.set_object(4, 0, content_stream(drawing));
    };
    SaveOptions dated = no_objstm();
    dated.mod_date = format_pdf_date(1700000000);

    auto doc = save_test::open_text(file);
    ASSERT_TRUE(doc);
    edit(*doc, "0 1 0 rg 5 5 30 30 re f");
    ASSERT_TRUE(doc->save(no_objstm()));  // as an edit's refresh writes it
    Document later = *doc;
    later.set_object(4, 0, content_stream("1 0 0 rg 0 0 10 10 re f"));
    auto copied = later.save(dated);
    ASSERT_TRUE(copied) << copied.error();

    // The same edits on objects of their own, which no update wrote before.
    auto fresh_doc = save_test::open_text(file);
    ASSERT_TRUE(fresh_doc);
    edit(*fresh_doc, "1 0 0 rg 0 0 10 10 re f");
    auto fresh = fresh_doc->save(dated);
    ASSERT_TRUE(fresh) << fresh.error();
    EXPECT_EQ(text_of(*copied), text_of(*fresh));
    auto back = save_test::reopen(*copied);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(base::as_chars(back->get_object(4)->as_stream()->raw_data()), "1 0 0 rg 0 0 10 10 re f");
    expect_qpdf_clean(*copied);
}

}  // namespace

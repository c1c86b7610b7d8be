// Opening files whose cross-reference data reads but is wrong: entries that miss
// their objects (those the document reaches, and those nothing reaches), chains
// that stop before the page tree, the trailer a repair takes from a
// cross-reference stream, and the sections an update chain names whatever the loader
// made of it.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "document_fixture.hpp"
#include "save_test_util.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/cos/xref.hpp"

using namespace zantorel;
using namespace zantorel::cos;
using fixture::PdfBuilder;

namespace {

const std::string kRebuildEnd = "); rebuilding from object headers";

std::string table_line(std::uint64_t offset, std::uint16_t gen, char kind) {
    char line[32];
    std::snprintf(line, sizeof line, "%010llu %05u %c \n", (unsigned long long)offset, unsigned(gen), kind);
    return line;
}

// Catalog, page tree with one page, the page and a string object 4.
void add_one_page(PdfBuilder& b) {
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>");
}

// A file with a cross-reference stream: catalog 1 in the file, page tree 2 and
// page 3 in object stream 5, string 4 in the file; `row` may change the rows.
struct StreamFile {
    std::string text;
    std::map<std::uint32_t, std::uint64_t> offsets;
};

StreamFile stream_file(const std::function<void(std::uint32_t, std::uint64_t&, int&, std::uint32_t&)>& row = {}) {
    PdfBuilder b("%PDF-1.5\n");
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.obj(4, "(four)");
    b.objstm(5, {{2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                 {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>"}});
    fixture::XrefRows rows;
    const std::uint64_t xref_at = b.out.size();
    for (std::uint32_t n = 0; n <= 6; ++n) {
        int type = 1;
        std::uint64_t field2 = 0;
        std::uint32_t field3 = 0;
        if (n == 0) {
            type = 0;
            field3 = 65535;
        } else if (n == 2 || n == 3) {
            type = 2;
            field2 = 5;
            field3 = n - 2;
        } else if (n == 6) {
            field2 = xref_at;
        } else {
            field2 = b.offsets[n].first;
        }
        if (row) row(n, field2, type, field3);
        rows.row(type, field2, field3);
    }
    StreamFile f;
    f.text = b.out + "6 0 obj\n<< /Type /XRef /W [1 4 2] /Size 7 /Root 1 0 R /Info 4 0 R /ID [<0102> <0102>] /Length " +
             std::to_string(rows.data.size()) + " >>\nstream\n" + rows.data + "\nendstream\nendobj\nstartxref\n" +
             std::to_string(xref_at) + "\n%%EOF\n";
    for (const auto& [n, o] : b.offsets) f.offsets[n] = o.first;
    return f;
}

TEST(LoadDamagedEntries, EntriesThatMissTheirObjectsRebuildTheIndex) {
    struct Case {
        std::string name;
        std::function<void(std::uint32_t, std::uint64_t&, int&, std::uint32_t&)> row;
        std::string error;  // the text inside the repair warning
    };
    const StreamFile sound = stream_file();
    const std::uint64_t middle_of_four = sound.offsets.at(4) + 9;  // inside "(four)"
    const std::vector<Case> cases = {
        {"an in-file entry that points into another object",
         [&](std::uint32_t n, std::uint64_t& f2, int&, std::uint32_t&) {
             if (n == 1) f2 = middle_of_four;
         },
         "syntax error at byte " + std::to_string(middle_of_four) +
             ": object 1 is not where the cross-reference data puts it"},
        {"the object stream's own entry points elsewhere",
         [&](std::uint32_t n, std::uint64_t& f2, int&, std::uint32_t&) {
             if (n == 5) f2 = sound.offsets.at(4);
         },
         // Object 2 is the first entry that needs the stream.
         "syntax error at byte " + std::to_string(sound.offsets.at(4)) + ": object stream 5 of object 2 cannot be read"},
        {"an object of an object stream listed as an in-file object",
         [&](std::uint32_t n, std::uint64_t& f2, int& type, std::uint32_t& f3) {
             if (n == 2) type = 1, f2 = middle_of_four, f3 = 0;
         },
         "syntax error at byte " + std::to_string(middle_of_four) +
             ": object 2 is not where the cross-reference data puts it"},
        {"an in-stream entry that names an object that is no stream",
         [&](std::uint32_t n, std::uint64_t& f2, int&, std::uint32_t&) {
             if (n == 2) f2 = 4;
         },
         "syntax error at byte " + std::to_string(sound.offsets.at(4)) + ": object stream 4 of object 2 cannot be read"},
        {"an object stream listed as lying inside itself",
         [&](std::uint32_t n, std::uint64_t& f2, int& type, std::uint32_t& f3) {
             if (n == 5) type = 2, f2 = 5, f3 = 2;
         },
         "syntax error at byte 0: object stream 5 of object 2 cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = fixture::open(stream_file(c.row).text);
        ASSERT_TRUE(doc) << doc.error().message();
        ASSERT_FALSE(doc->warnings().empty());
        EXPECT_EQ(doc->warnings()[0], "cross-reference data unreadable (" + c.error + kRebuildEnd);
        EXPECT_TRUE(doc->xref_sections().empty());
        // Every object is found where it really is.
        auto pages = doc->get_object(2);
        ASSERT_TRUE(pages->as_dictionary());
        EXPECT_EQ(pages->as_dictionary()->get_name("Type"), "Pages");
        EXPECT_EQ(doc->get_object(3)->as_dictionary()->get_name("Type"), "Page");
        EXPECT_EQ(doc->get_object(4)->as_string()->bytes, "four");
        EXPECT_EQ(doc->xref_entry(2), XrefEntry::in_stream(5, 0));
        // The trailer comes from the cross-reference stream, /Info and /ID included.
        EXPECT_EQ(doc->trailer().get_reference("Info"), (ObjectId{4, 0}));
        EXPECT_TRUE(doc->trailer().get("ID"));
        // An object that is truly absent still reads as null.
        EXPECT_TRUE(doc->get_object(40)->is_null());
    }
    // The sound file opens as it always did.
    auto doc = fixture::open(sound.text);
    ASSERT_TRUE(doc) << doc.error().message();
    EXPECT_TRUE(doc->warnings().empty());
    EXPECT_EQ(doc->xref_sections().size(), 1u);
}

TEST(LoadDamagedEntries, LenientHeadersAreNoDamage) {
    // Offsets that point at white space or a comment before the header, and a
    // generation that differs from the header's: no repair.
    PdfBuilder b;
    add_one_page(b);
    b.out += "   % a comment\n";
    const auto before_four = b.out.size() - 15;
    b.obj(4, "(four)", 3);
    b.offsets[4] = {before_four, 0};
    auto doc = fixture::open(b.finish());
    ASSERT_TRUE(doc) << doc.error().message();
    EXPECT_TRUE(doc->warnings().empty());
    EXPECT_EQ(doc->xref_sections().size(), 1u);
    EXPECT_EQ(doc->get_object(4)->as_string()->bytes, "four");

    // Offsets written relative to a header that does not start the file.
    PdfBuilder r("%PDF-1.6\n");
    add_one_page(r);
    auto shifted = fixture::open(std::string(300, 'j') + r.finish());
    ASSERT_TRUE(shifted) << shifted.error().message();
    EXPECT_EQ(shifted->warnings().size(), 1u);  // only the section's second try
    EXPECT_EQ(shifted->xref_sections().size(), 1u);
}

// qpdf reading the pages and pdfinfo on a file: both read it without a warning.
// (qpdf --check would not: it reads every object the index lists.)
void expect_page_readers_quiet(const std::string& text) {
    ASSERT_TRUE(save_test::have_tool("qpdf"));
    ASSERT_TRUE(save_test::have_tool("pdfinfo"));
    save_test::TempDir dir;
    const auto path = dir.write("file.pdf", zantorel::base::ByteVec(text.begin(), text.end()));
    auto pages = save_test::run("qpdf --show-pages '" + path.string() + "'");
    EXPECT_TRUE(pages.ok()) << pages.output;
    EXPECT_EQ(pages.output.find("WARNING"), std::string::npos) << pages.output;
    auto info = save_test::run("pdfinfo '" + path.string() + "'");
    EXPECT_TRUE(info.ok()) << info.output;
    EXPECT_EQ(info.output.find("Syntax"), std::string::npos) << info.output;
}

TEST(LoadDamagedEntries, EntriesThatNothingReachesKeepTheSections) {
    // Forty objects that nothing refers to, whose entries point into the page's
    // content stream: no reader looks at them, so the file opens as it is and
    // keeps its sections for an incremental save.
    PdfBuilder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R >>");
    const std::string content(400, ' ');
    const std::uint64_t content_at = b.stream(4, "", content);
    for (std::uint32_t n = 10; n < 50; ++n) b.offsets[n] = {content_at + 40 + 7 * n, 0};
    const std::string text = b.finish();
    expect_page_readers_quiet(text);
    auto doc = fixture::open(text);
    ASSERT_TRUE(doc) << doc.error().message();
    EXPECT_TRUE(doc->warnings().empty()) << doc->warnings().front();
    EXPECT_EQ(doc->xref_sections().size(), 1u);
    EXPECT_FALSE(doc->saves_in_full());
    EXPECT_EQ(doc->xref().size(), 50u);  // the table lists 0 to 49
    doc->set_object(1, 0, Object::from_dictionary(*doc->get_object(1)->as_dictionary()));
    auto saved = doc->save(SaveOptions{});
    ASSERT_TRUE(saved) << saved.error().message();
    EXPECT_TRUE(save_test::text_of(*saved).starts_with(text));

    // One such entry that the page tree reaches is damage: the index is rebuilt.
    PdfBuilder reached = b;
    reached.out.resize(reached.out.find("xref\n"));
    reached.offsets[3].first = content_at + 40;
    const std::string damaged = reached.finish();
    auto rebuilt = fixture::open(damaged);
    ASSERT_TRUE(rebuilt) << rebuilt.error().message();
    ASSERT_FALSE(rebuilt->warnings().empty());
    EXPECT_EQ(rebuilt->warnings()[0], "cross-reference data unreadable (syntax error at byte " +
                                          std::to_string(content_at + 40) +
                                          ": object 3 is not where the cross-reference data puts it" + kRebuildEnd);
    EXPECT_TRUE(rebuilt->xref_sections().empty());
    EXPECT_EQ(rebuilt->get_object(3)->as_dictionary()->get_name("Type"), "Page");
}

TEST(LoadDamagedEntries, ClassicTableEntriesOffByInsertedBytes) {
    // Bytes inserted after the header line with startxref set right again: every
    // object offset now points a little before its object.
    PdfBuilder b;
    add_one_page(b);
    b.obj(4, "(four)");
    std::string text = b.finish("/Root 1 0 R /Info 4 0 R");
    const std::string inserted = "%%%%%%%%%%%%\n";
    text.insert(text.find('\n') + 1, inserted);
    const auto sx = text.rfind("startxref\n") + 10;
    const auto old_value = std::stoull(text.substr(sx));
    text.replace(sx, text.find('\n', sx) - sx, std::to_string(old_value + inserted.size()));
    auto doc = fixture::open(text);
    ASSERT_TRUE(doc) << doc.error().message();
    ASSERT_EQ(doc->warnings().size(), 2u);
    EXPECT_TRUE(doc->warnings()[0].starts_with("cross-reference data unreadable (syntax error at byte "));
    // Object 1's offset now points at the inserted comment line, which may stand
    // before a header; object 2's points into "endobj".
    EXPECT_TRUE(doc->warnings()[0].ends_with(": object 2 is not where the cross-reference data puts it" + kRebuildEnd))
        << doc->warnings()[0];
    EXPECT_EQ(doc->warnings()[1], "rebuilt cross-reference index from 4 object headers");
    // The trailer keyword's dictionary is the repaired trailer.
    EXPECT_EQ(doc->trailer().get_reference("Info"), (ObjectId{4, 0}));
    EXPECT_EQ(doc->get_object(2)->as_dictionary()->get_name("Type"), "Pages");
}

// A sound first revision and an update that changes the catalog; `prev` gives the
// update's /Prev from the update's own offset and the first table's.
std::string updated_file(const std::function<std::string(std::uint64_t own, std::uint64_t first)>& prev) {
    PdfBuilder b;
    add_one_page(b);
    const auto first = b.table("/Root 1 0 R");
    b.startxref(first);
    std::string text = b.out;
    const auto catalog = text.size();
    text += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R /PageMode /UseOutlines >>\nendobj\n";
    const auto own = text.size();
    text += "xref\n0 2\n" + table_line(0, 65535, 'f') + table_line(catalog, 0, 'n') + "trailer\n<< /Size 4 /Root 1 0 R " +
            prev(own, first) + " >>\nstartxref\n" + std::to_string(own) + "\n%%EOF\n";
    return text;
}

TEST(LoadStoppedChain, AChainThatStopsBeforeThePageTreeIsRebuilt) {
    struct Case {
        std::string name;
        std::function<std::string(std::uint64_t, std::uint64_t)> prev;
        std::string stop_warning_start;
    };
    const std::vector<Case> cases = {
        {"a /Prev that points to its own section", [](std::uint64_t own, std::uint64_t) {
             return "/Prev " + std::to_string(own);
         }, "cross-reference chain loops at offset "},
        {"a /Prev that points to garbage", [](std::uint64_t, std::uint64_t) { return std::string("/Prev 5"); },
         "older cross-reference section at 5 is unreadable: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = fixture::open(updated_file(c.prev));
        ASSERT_TRUE(doc) << doc.error().message();
        ASSERT_EQ(doc->warnings().size(), 3u);
        EXPECT_TRUE(doc->warnings()[0].starts_with(c.stop_warning_start)) << doc->warnings()[0];
        EXPECT_EQ(doc->warnings()[1],
                  "cross-reference data does not lead to a valid catalog; rebuilding from object headers");
        EXPECT_EQ(doc->warnings()[2], "rebuilt cross-reference index from 3 object headers");
        // The page tree of the first revision and the catalog of the update.
        EXPECT_EQ(doc->get_object(3)->as_dictionary()->get_name("Type"), "Page");
        EXPECT_EQ(doc->get_object(1)->as_dictionary()->get_name("PageMode"), "UseOutlines");
    }
    // A section that lists every object and loops to itself changes nothing.
    PdfBuilder b;
    add_one_page(b);
    const auto own = b.table("/Root 1 0 R /Prev " + std::string(10, '0'));
    std::string looping = b.out;
    const std::string placeholder = "/Prev " + std::string(10, '0');
    char own_text[16];
    std::snprintf(own_text, sizeof own_text, "%010llu", (unsigned long long)own);
    looping.replace(looping.find(placeholder), placeholder.size(), "/Prev " + std::string(own_text));
    looping += "startxref\n" + std::to_string(own) + "\n%%EOF\n";
    auto doc = fixture::open(looping);
    ASSERT_TRUE(doc) << doc.error().message();
    EXPECT_EQ(doc->warnings(),
              (std::vector<std::string>{"cross-reference chain loops at offset " + std::to_string(own) + "; stopped"}));
    EXPECT_EQ(doc->xref_sections().size(), 1u);
    // An update appended to it would keep the loop: it is saved in full.
    EXPECT_TRUE(doc->saves_in_full());
    doc->add_dictionary(Dictionary());
    auto saved = doc->save(SaveOptions{});
    ASSERT_TRUE(saved) << saved.error().message();
    auto reread = Document::open(base::SharedBytes(std::move(*saved)), std::nullopt);
    ASSERT_TRUE(reread) << reread.error().message();
    EXPECT_TRUE(reread->warnings().empty());
    EXPECT_FALSE(reread->saves_in_full());
}

TEST(LoadStoppedChain, APrevThatNamesNoOffsetMustLeadToThePageTree) {
    // The update's /Prev names no section, so the first revision, which holds the
    // page tree, is never read: the index is rebuilt.
    for (const std::string prev : {"/Prev (12)", "/Prev 12.5", "/Prev /Twelve", "/Prev -12", "/Prev [12]"}) {
        SCOPED_TRACE(prev);
        auto doc = fixture::open(updated_file([&](std::uint64_t, std::uint64_t) { return prev; }));
        ASSERT_TRUE(doc) << doc.error().message();
        EXPECT_EQ(doc->warnings(),
                  (std::vector<std::string>{
                      "cross-reference data does not lead to a valid catalog; rebuilding from object headers",
                      "rebuilt cross-reference index from 3 object headers"}));
        EXPECT_EQ(doc->get_object(3)->as_dictionary()->get_name("Type"), "Page");
        EXPECT_EQ(doc->get_object(1)->as_dictionary()->get_name("PageMode"), "UseOutlines");
    }
    // A complete section whose /Prev names no offset opens as it is.
    PdfBuilder b;
    add_one_page(b);
    auto doc = fixture::open(b.finish("/Root 1 0 R /Prev -1"));
    ASSERT_TRUE(doc) << doc.error().message();
    EXPECT_TRUE(doc->warnings().empty());
    EXPECT_EQ(doc->xref_sections().size(), 1u);
    EXPECT_FALSE(doc->saves_in_full());
}

// The sections the update chain names, which a signature's revision is read from: every
// section startxref and the /Prev entries lead to, one that can't be read included,
// whatever the loader then made of the file; nothing that only looks like the end of an
// update counts.
TEST(UpdateChain, NamesEverySectionItLeadsTo) {
    const auto first_prev = [](std::uint64_t, std::uint64_t first) { return "/Prev " + std::to_string(first); };
    const std::string two = updated_file(first_prev);
    std::string broken_first = two;
    broken_first.replace(broken_first.find("xref\n"), 4, "xreq");
    std::string markers = updated_file([](std::uint64_t, std::uint64_t first) {
        return "/Prev " + std::to_string(first) + " /Note (%%EOF)";
    });
    markers += "% %%EOF\n%%EOF\n";
    std::string no_startxref = two;
    for (std::size_t at = no_startxref.find("startxref"); at != std::string::npos; at = no_startxref.find("startxref"))
        no_startxref[at + 8] = 'g';
    // The offsets of a file with bytes before its header are read relative to it.
    const std::string shifted = "junk\n" + two;
    struct Case {
        std::string name;
        std::string file;
        std::size_t named;
    };
    const std::vector<Case> cases = {
        {"an update on a first revision", two, 2},
        {"the first revision's table damaged", broken_first, 2},
        {"a /Prev that points to garbage", updated_file([](std::uint64_t, std::uint64_t) { return "/Prev 5"; }), 2},
        {"a /Prev that points to its own section",
         updated_file([](std::uint64_t own, std::uint64_t) { return "/Prev " + std::to_string(own); }), 1},
        {"a /Prev that names no offset", updated_file([](std::uint64_t, std::uint64_t) { return "/Prev (12)"; }), 1},
        {"end-of-file markers in comments and strings", markers, 2},
        {"bytes before the header", shifted, 2},
        {"an update cut before its startxref: the first revision's", two.substr(0, two.rfind("startxref")), 1},
        {"no startxref", no_startxref, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint64_t header = c.file.find("%PDF-");
        EXPECT_EQ(named_xref_sections(base::as_bytes(c.file), kMaxDecodeLimit, header), c.named);
    }
    // The loader rebuilt the damaged file's index and keeps no section of it.
    auto rebuilt = fixture::open(broken_first);
    ASSERT_TRUE(rebuilt) << rebuilt.error().message();
    EXPECT_TRUE(rebuilt->xref_sections().empty());
}

}  // namespace

// A cross-reference stream whose data ends before the rows it lists (it lists five, its
// data holds the first two) leaves the page tree listed nowhere: the file is damaged,
// and the index is rebuilt from the object headers.
TEST(LoadCutIndex, AStreamThatEndsBeforeItsRowsIsRebuilt) {
    PdfBuilder b("%PDF-1.5\n");
    add_one_page(b);
    fixture::XrefRows rows;
    rows.row(0, 0, 65535);
    rows.row(1, b.offsets[1].first, 0);
    const std::uint64_t xref_at = b.out.size();
    b.stream(4, "/Type /XRef /W [1 4 2] /Size 5 /Root 1 0 R", rows.data);
    b.startxref(xref_at);
    auto doc = fixture::open(b.out);
    ASSERT_TRUE(doc) << doc.error().message();
    ASSERT_FALSE(doc->warnings().empty());
    EXPECT_EQ(doc->warnings()[0], "cross-reference data cut short (the cross-reference stream at " +
                                      std::to_string(xref_at) + " ends 3 entries short of those it lists" +
                                      kRebuildEnd);
    EXPECT_TRUE(doc->xref_sections().empty());
    EXPECT_EQ(doc->get_object(3)->as_dictionary()->get_name("Type"), "Page");
    // A full rewrite keeps the page, as qpdf reads it.
    auto written = write_full(*doc, SaveOptions{});
    ASSERT_TRUE(written) << written.error().message();
    save_test::TempDir dir;
    const auto path = dir.write("rewritten.pdf", *written);
    EXPECT_TRUE(save_test::qpdf_check(path).ok()) << save_test::qpdf_check(path).output;
    EXPECT_EQ(save_test::run("qpdf --show-npages '" + path.string() + "'").output, "1\n");
}

// A catalog whose /Pages names an object the file lacks is given a page tree of the
// pages the file holds (none at all: an empty tree), so that no save writes the tree
// as null; a rewrite of a document edited into that state is refused instead.
TEST(LoadMissingPageTree, TheTreeIsRebuiltFromThePagesFound) {
    struct Case {
        std::string name;
        bool with_page;
    };
    for (const Case& c : {Case{"a page naming the missing node", true}, Case{"no page at all", false}}) {
        SCOPED_TRACE(c.name);
        PdfBuilder b;
        b.obj(1, "<< /Type /Catalog /Pages 9 0 R >>");
        if (c.with_page) b.obj(3, "<< /Type /Page /Parent 9 0 R /MediaBox [0 0 200 100] >>");
        auto doc = fixture::open(b.finish("/Root 1 0 R"));
        ASSERT_TRUE(doc) << doc.error().message();
        ASSERT_EQ(doc->warnings().size(), 1u);
        EXPECT_EQ(doc->warnings()[0], std::string("the catalog's /Pages names no page tree; a page tree of the ") +
                                          (c.with_page ? "1" : "0") + " pages found in the file stands in for it");
        // The node takes the number the catalog names, so the page's /Parent holds.
        const ObjectRef tree = doc->get_object(9);
        ASSERT_EQ(tree->kind(), ObjectKind::Dictionary);
        EXPECT_EQ(tree->as_dictionary()->get_integer("Count"), c.with_page ? 1 : 0);
        auto written = write_full(*doc, SaveOptions{});
        ASSERT_TRUE(written) << written.error().message();
        save_test::TempDir dir;
        const auto path = dir.write("rewritten.pdf", *written);
        EXPECT_TRUE(save_test::qpdf_check(path).ok()) << save_test::qpdf_check(path).output;
        EXPECT_EQ(save_test::run("qpdf --show-npages '" + path.string() + "'").output, c.with_page ? "1\n" : "0\n");
        EXPECT_EQ(save_test::text_of(*written).find("/Pages null"), std::string::npos);

        Document edited = *doc;
        ASSERT_TRUE(edited.edit_in_place({1, 0}, [](Dictionary& d) { d.set("Pages", Object::reference(40, 0)); }));
        auto refused = write_full(edited, SaveOptions{});
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().message(),
                  "syntax error at byte 0: the catalog's /Pages names no page tree; the file is not saved");
    }
}

// A catalog written into the trailer itself is no reference: opening says so.
TEST(LoadMissingPageTree, ATrailerWhoseRootIsNoReferenceSaysSo) {
    PdfBuilder b;
    b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>");
    const std::string text = b.finish("/Root << /Type /Catalog /Pages 2 0 R >>");
    auto doc = fixture::open(text);
    ASSERT_FALSE(doc);
    EXPECT_EQ(doc.error().message(), "syntax error at byte " + std::to_string(text.rfind("trailer")) +
                                         ": the trailer's /Root is not a reference to a catalog");
}

namespace {

// A one-page file drawing "Kept" whose classic table holds rows for the first `rows`
// objects (catalog, tree, page; then the content and the font) under a trailer /Size
// of `size`; the content and the font stand in the file unless `dangling`.
std::string short_table_file(std::uint32_t rows, std::uint32_t size, bool dangling = false) {
    const std::string content = "BT /F1 24 Tf 20 40 Td (Kept) Tj ET";
    PdfBuilder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R "
             "/Resources << /Font << /F1 5 0 R >> >> >>");
    if (!dangling) {
        b.stream(4, "", content);
        b.obj(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    }
    const std::uint64_t at = b.out.size();
    b.out += "xref\n0 " + std::to_string(rows) + "\n0000000000 65535 f \n";
    for (std::uint32_t n = 1; n < rows; ++n) {
        char line[32];
        std::snprintf(line, sizeof line, "%010llu 00000 n \n", static_cast<unsigned long long>(b.offsets[n].first));
        b.out += line;
    }
    b.out += "trailer\n<< /Size " + std::to_string(size) + " /Root 1 0 R >>\n";
    b.startxref(at);
    return b.out;
}

}  // namespace

// A classic table whose rows stop before objects the document reaches, while the file
// holds them, lists fewer objects than the file needs: the index is rebuilt from the
// object headers and the page keeps its words. A table with a merely large /Size, or
// a reference to an object the file does not hold, opens as before.
TEST(LoadCutIndex, ATableWhoseRowsStopBeforeReachedObjectsIsRebuilt) {
    struct Case {
        std::string name;
        std::string file;
        std::string warning;  // empty: opens from its own table, with no warning
    };
    const std::vector<Case> cases = {
        {"rows 0-3 of /Size 6", short_table_file(4, 6),
         "cross-reference data cut short (the table lists 4 of the 6 objects its trailer counts, and object 4 that "
         "the document reaches is not listed" + kRebuildEnd},
        {"every row, /Size 40", short_table_file(6, 40), ""},
        {"rows 0-3 of /Size 6, the content and font nowhere", short_table_file(4, 6, true), ""},
    };
    save_test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto original = dir.write("original.pdf", base::ByteVec(c.file.begin(), c.file.end()));
        auto doc = fixture::open(c.file);
        ASSERT_TRUE(doc) << doc.error().message();
        // The object layer finds the page's content where Poppler does.
        EXPECT_EQ(save_test::run("pdftotext '" + original.string() + "' -").output.find("Kept") != std::string::npos,
                  doc->get_object(4)->kind() == ObjectKind::Stream);
        if (c.warning.empty()) {
            EXPECT_TRUE(doc->warnings().empty()) << doc->warnings()[0];
            EXPECT_FALSE(doc->xref_sections().empty());
            continue;
        }
        ASSERT_EQ(doc->warnings().size(), 2u);
        EXPECT_EQ(doc->warnings()[0], c.warning);
        EXPECT_EQ(doc->warnings()[1], "rebuilt cross-reference index from 5 object headers");
        EXPECT_TRUE(doc->xref_sections().empty());
        auto written = write_full(*doc, SaveOptions{});
        ASSERT_TRUE(written) << written.error().message();
        const auto path = dir.write("rewritten.pdf", *written);
        EXPECT_TRUE(save_test::qpdf_check(path).ok()) << save_test::qpdf_check(path).output;
        EXPECT_NE(save_test::run("pdftotext '" + path.string() + "' -").output.find("Kept"), std::string::npos);
    }
}

// A page tree whose /Count says 0 (at its root, or at an inner node) over kids that hold
// a page: qpdf's walk finds the page where MuPDF and Poppler count by the number. The
// counts are set to the pages found, so every reader and every save keep the page.
TEST(LoadMiscountedPageTree, CountsAreSetToThePagesTheKidsHold) {
    struct Case {
        std::string name;
        std::string root_count;
        bool inner_node;
        std::string warning;
    };
    const std::vector<Case> cases = {
        {"/Count 0 at the root", "0", false,
         "the page tree's /Count of object 2 says 0 where its kids hold 1 pages; each node's count is set to the "
         "pages it holds"},
        {"/Count 0 at an inner node", "1", true,
         "the page tree's /Count of object 6 says 0 where its kids hold 1 pages; each node's count is set to the "
         "pages it holds"},
        {"/Count -1 at the root", "-1", false,
         "the page tree's /Count of object 2 says -1 where its kids hold 1 pages; each node's count is set to the "
         "pages it holds"},
    };
    save_test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string count = " /Count " + c.root_count;
        PdfBuilder b;
        b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
        b.obj(2, "<< /Type /Pages /Kids [" + std::string(c.inner_node ? "6" : "3") + " 0 R]" + count + " >>");
        b.obj(3, "<< /Type /Page /Parent " + std::string(c.inner_node ? "6" : "2") +
                     " 0 R /MediaBox [0 0 200 100] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>");
        b.stream(4, "", "BT /F1 24 Tf 20 40 Td (Kept) Tj ET");
        b.obj(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
        if (c.inner_node) b.obj(6, "<< /Type /Pages /Parent 2 0 R /Kids [3 0 R] /Count 0 >>");
        const std::string text = b.finish();
        const auto original = dir.write("original.pdf", base::ByteVec(text.begin(), text.end()));
        EXPECT_NE(save_test::run("qpdf --json --json-key=pages '" + original.string() + "'").output.find("\"3 0 R\""),
                  std::string::npos);

        auto doc = fixture::open(text);
        ASSERT_TRUE(doc) << doc.error().message();
        ASSERT_EQ(doc->warnings().size(), 1u);
        EXPECT_EQ(doc->warnings()[0], c.warning);
        EXPECT_EQ(doc->get_object(2)->as_dictionary()->get_integer("Count"), 1);
        if (c.inner_node) {
            EXPECT_EQ(doc->get_object(6)->as_dictionary()->get_integer("Count"), 1);
        }
        auto written = write_full(*doc, SaveOptions{});
        ASSERT_TRUE(written) << written.error().message();
        const auto path = dir.write("rewritten.pdf", *written);
        EXPECT_TRUE(save_test::qpdf_check(path).ok()) << save_test::qpdf_check(path).output;
        EXPECT_EQ(save_test::run("qpdf --show-npages '" + path.string() + "'").output, "1\n");
        EXPECT_NE(save_test::run("pdftotext '" + path.string() + "' -").output.find("Kept"), std::string::npos);
        EXPECT_NE(save_test::run("mutool draw -F txt -o - '" + path.string() + "'").output.find("Kept"), std::string::npos);
    }
    // A sound tree, and counts that are wrong but hide no page, are left as they are.
    for (const std::string tree : {"/Kids [3 0 R] /Count 1", "/Kids [3 0 R]", "/Kids [3 0 R] /Count 4"}) {
        SCOPED_TRACE(tree);
        PdfBuilder b;
        b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
        b.obj(2, "<< /Type /Pages " + tree + " >>");
        b.obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>");
        auto doc = fixture::open(b.finish());
        ASSERT_TRUE(doc) << doc.error().message();
        EXPECT_TRUE(doc->warnings().empty());
    }
}

// Damaged files: opening those the page reader cannot read from the object layer's
// repaired tree, the document information of repaired files, and the checks that
// keep a save from losing pages.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <functional>
#include <map>
#include <thread>

#include "engine_fixture.hpp"
#include "repaired_reading.hpp"
#include "save_checks.hpp"
#include "services.hpp"

namespace zantorel::engine {
namespace {

using namespace testing;

std::string text_of(const base::SharedBytes& bytes) { return std::string(base::as_chars(bytes.view())); }
base::SharedBytes bytes_of(const std::string& text) { return base::SharedBytes::copy_of(std::string_view(text)); }

const std::string kPage =
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>";
const std::string kContent = "BT /F1 24 Tf 20 100 Td (Hello repaired) Tj ET";
const std::string kContentObject =
    "<< /Length " + std::to_string(kContent.size()) + " >>\nstream\n" + kContent + "\nendstream";
const std::string kFont = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

// Catalog, page tree, one page with a line of text, its content and its font.
std::vector<std::string> one_page_bodies(const std::string& catalog = "<< /Type /Catalog /Pages 2 0 R >>") {
    return {catalog, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", kPage, kContentObject, kFont};
}

std::uint64_t startxref_of(const std::string& text) {
    return std::stoull(text.substr(text.find_first_of("0123456789", text.rfind("startxref"))));
}

std::string table_line(std::uint64_t offset, char kind) {
    char line[32];
    std::snprintf(line, sizeof line, "%010llu %05u %c \n", (unsigned long long)offset, kind == 'f' ? 65535u : 0u, kind);
    return line;
}

// The one-page file with an update that changes the catalog; the update's /Prev is
// made from its own offset. A walk that follows it never reaches the page tree.
std::string update_with_prev(const std::function<std::string(std::uint64_t own)>& prev) {
    std::string text = text_of(make_pdf(one_page_bodies()));
    const auto catalog = text.size();
    text += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R /PageMode /UseNone >>\nendobj\n";
    const auto own = text.size();
    text += "xref\n0 2\n" + table_line(0, 'f') + table_line(catalog, 'n') + "trailer\n<< /Size 6 /Root 1 0 R " +
            prev(own) + " >>\nstartxref\n" + std::to_string(own) + "\n%%EOF\n";
    return text;
}

// A file being written with a cross-reference stream: objects in order, then the
// stream (the next number, /W [1 4 2]) with the given rows, its own row added.
struct StreamFileWriter {
    std::string out = "%PDF-1.5\n";
    std::map<int, std::size_t> at;
    std::string rows;

    void obj(int n, const std::string& text) {
        at[n] = out.size();
        out += std::to_string(n) + " 0 obj\n" + text + "\nendobj\n";
    }
    void row(int type, std::uint64_t f2, std::uint32_t f3) {
        rows.push_back(char(type));
        for (int i = 3; i >= 0; --i) rows.push_back(char((f2 >> (8 * i)) & 0xFF));
        rows.push_back(char((f3 >> 8) & 0xFF));
        rows.push_back(char(f3 & 0xFF));
    }
    std::string finish(int own, const std::string& entries) {
        const std::size_t xref = out.size();
        row(1, xref, 0);
        return out + std::to_string(own) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(own + 1) +
               " /W [1 4 2] " + entries + " /Length " + std::to_string(rows.size()) + " >>\nstream\n" + rows +
               "\nendstream\nendobj\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    }
};

// The text of an object stream holding the given objects, in order.
std::string object_stream_text(const std::vector<std::pair<int, std::string>>& members) {
    std::string head, body;
    for (const auto& [n, t] : members) {
        head += std::to_string(n) + " " + std::to_string(body.size()) + " ";
        body += t + " ";
    }
    const std::string data = head + body;
    return "<< /Type /ObjStm /N " + std::to_string(members.size()) + " /First " + std::to_string(head.size()) +
           " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Page tree and page inside object stream 6, whose header lists 6 as well; with
// `entry_inside_itself` the cross-reference stream also places 6 inside 6.
std::string object_stream_inside_itself(bool entry_inside_itself) {
    StreamFileWriter w;
    w.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.obj(4, kContentObject);
    w.obj(5, kFont);
    w.obj(6, object_stream_text({{2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"}, {3, kPage}, {6, "<< >>"}}));
    w.row(0, 0, 65535);
    w.row(1, w.at[1], 0);
    w.row(2, 6, 0);
    w.row(2, 6, 1);
    w.row(1, w.at[4], 0);
    w.row(1, w.at[5], 0);
    if (entry_inside_itself)
        w.row(2, 6, 2);
    else
        w.row(1, w.at[6], 0);
    return w.finish(7, "/Root 1 0 R");
}

// qpdf's page count of the bytes; none when qpdf is missing or fails.
std::optional<std::uint64_t> qpdf_pages(const TempDir& dir, const base::SharedBytes& bytes) {
    const auto path = dir.file("count.pdf");
    write_file(path, bytes);
    // Warnings go elsewhere: only the count is on standard output.
    auto r = run_command("{ qpdf --show-npages '" + path.string() + "' 2>/dev/null; }");
    if (r.output.empty() || !std::isdigit(static_cast<unsigned char>(r.output[0]))) return std::nullopt;
    return std::stoull(r.output);
}

// Page 1 through the document's render pool: the error, or none when it drew.
std::optional<std::string> draw_first_page(const OpenDocument& doc) {
    if (!doc.render()) return std::string("no render workers");
    render::RasterRequest request;
    request.page = 0;
    request.scale = 0.5f;
    doc.render()->submit({request});
    for (int i = 0; i < 4000; ++i) {
        if (auto out = doc.render()->poll()) {
            if (out->error) return *out->error;
            if (out->pixels.empty()) return std::string("no pixels");
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::string("no result");
}

bool has_warning(const OpenDocument& doc, std::string_view text) {
    for (const std::string& w : doc.warnings())
        if (w == text) return true;
    return false;
}

TEST(RepairedOpeningTest, FilesThePageReaderCannotReadOpenFromTheRepairedTree) {
    struct Case {
        std::string name;
        std::string bytes;
        bool qpdf_agrees;  // qpdf counts the page too
    };
    const std::vector<Case> cases = {
        {"an update whose /Prev loops to itself", update_with_prev([](auto own) { return "/Prev " + std::to_string(own); }),
         true},
        // qpdf reads no page here: its object stream is taken to be no stream.
        {"an object stream listed as lying inside itself", object_stream_inside_itself(true), false},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const base::SharedBytes original = bytes_of(c.bytes);
        // The page reader alone finds no page.
        ASSERT_FALSE(services::load_page_layout(original, std::nullopt));
        Engine engine;
        auto id = engine.open(OpenRequest::file_bytes("damaged.pdf", std::nullopt, original, std::nullopt));
        ASSERT_TRUE(id) << id.error().message();
        const OpenDocument* doc = engine.document(*id);
        EXPECT_EQ(doc->summary().page_count(), 1u);
        ASSERT_TRUE(have_tool("qpdf"));
        if (c.qpdf_agrees) { EXPECT_EQ(qpdf_pages(dir, original), 1u); }
        EXPECT_TRUE(doc->reads_rewrite());
        EXPECT_TRUE(has_warning(*doc, kShownFromRewrite));
        EXPECT_EQ(draw_first_page(*doc), std::nullopt);
        // The document's own bytes are what was opened, and an unchanged save gives them back.
        EXPECT_EQ(text_of(doc->bytes()), c.bytes);
        auto unchanged = engine.save_bytes(*id, SaveMode::Incremental);
        ASSERT_TRUE(unchanged);
        EXPECT_EQ(text_of(*unchanged), c.bytes);

        // An edit, its save, its undo: every step keeps the page drawn.
        ASSERT_TRUE(engine.apply_edit(*id, edits::SetDocumentInfo{"Title", "Mended"}));
        EXPECT_EQ(draw_first_page(*doc), std::nullopt);
        auto saved = save_after_edit(engine, *id);
        ASSERT_TRUE(saved) << saved.error().message();
        ASSERT_TRUE(have_tool("qpdf"));
        auto check = qpdf_check(dir, *saved);
        EXPECT_EQ(check.status, 0) << check.output;
        EXPECT_EQ(qpdf_pages(dir, *saved), 1u);
        ASSERT_TRUE(engine.undo(*id));
        EXPECT_EQ(doc->summary().page_count(), 1u);
        EXPECT_EQ(draw_first_page(*doc), std::nullopt);
        EXPECT_EQ(text_of(doc->bytes()), c.bytes);
    }
}

TEST(RepairedOpeningTest, UnusualFilesThePageReaderReadsOpenAsBefore) {
    const std::string classic = text_of(make_pdf(one_page_bodies()));
    std::string generation = classic;
    generation.replace(generation.find("/Root 1 0 R"), 11, "/Root 1 7 R");
    std::string spacing = classic;
    spacing.replace(spacing.find("/Root 1 0 R"), 11, "/Root 1\n  0\r\n R");
    // The trailer moved before the objects; startxref still names the table.
    std::string moved = classic;
    const auto trailer_at = moved.find("trailer");
    const std::string trailer = moved.substr(trailer_at, moved.find("startxref") - trailer_at);
    moved.erase(trailer_at, trailer.size());
    moved.insert(moved.find('\n') + 1, trailer);
    // A section that lists every object and whose /Prev names itself.
    std::string looping = classic;
    looping.replace(looping.find("/Root 1 0 R"), 11, "/Root 1 0 R /Prev " + std::to_string(startxref_of(classic)));
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"an update whose /Prev points to garbage", update_with_prev([](auto) { return std::string("/Prev 5"); })},
        {"/Root with another generation", generation},
        {"/Root written across lines", spacing},
        {"a trailer at the wrong place", moved},
        {"an object stream that lists itself", object_stream_inside_itself(false)},
        {"a complete section whose /Prev loops", looping},
    };
    TempDir dir;
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        Engine engine;
        auto id = engine.open(OpenRequest::file_bytes("unusual.pdf", std::nullopt, bytes_of(text), std::nullopt));
        ASSERT_TRUE(id) << id.error().message();
        const OpenDocument* doc = engine.document(*id);
        EXPECT_EQ(doc->summary().page_count(), 1u);
        // qpdf does not follow a /Root of another generation (nor does it read the
        // saved file, whose update keeps that /Root).
        const bool qpdf_reads = name != "/Root with another generation";
        ASSERT_TRUE(have_tool("qpdf"));
        if (qpdf_reads) { EXPECT_EQ(qpdf_pages(dir, bytes_of(text)), 1u); }
        EXPECT_FALSE(doc->reads_rewrite());
        EXPECT_EQ(draw_first_page(*doc), std::nullopt);
        // A save after an edit passes qpdf's check.
        ASSERT_TRUE(engine.apply_edit(*id, edits::SetDocumentInfo{"Title", "Checked"}));
        auto saved = save_after_edit(engine, *id);
        ASSERT_TRUE(saved) << saved.error().message();
        ASSERT_TRUE(have_tool("qpdf"));
        if (qpdf_reads) {
            auto check = qpdf_check(dir, *saved);
            EXPECT_EQ(check.status, 0) << check.output;
        }
    }
}

TEST(RepairedOpeningTest, AFileNeitherReaderCanReadKeepsThePageReadersMessage) {
    for (const std::string& text : {std::string("%PDF-1.7\nnothing here\n%%EOF\n"),
                                   text_of(make_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                                     "<< /Type /Pages /Kids [] /Count 0 >>"}))}) {
        const base::SharedBytes bytes = bytes_of(text);
        auto reader = services::load_page_layout(bytes, std::nullopt);
        ASSERT_FALSE(reader);
        Engine engine;
        auto id = engine.open(OpenRequest::file_bytes("broken.pdf", std::nullopt, bytes, std::nullopt));
        ASSERT_FALSE(id);
        EXPECT_EQ(id.error().message(), reader.error().message());
    }
}

// A classic file being written: objects at any number, then sections that list
// the numbers given (every object written so far when none are given).
struct ClassicWriter {
    std::string out = "%PDF-1.7\n";
    std::map<int, std::size_t> at;

    void obj(int n, const std::string& text) {
        at[n] = out.size();
        out += std::to_string(n) + " 0 obj\n" + text + "\nendobj\n";
    }
    std::size_t section(const std::string& trailer, std::vector<int> numbers = {}) {
        const std::size_t xref = out.size();
        if (numbers.empty())
            for (const auto& [n, offset] : at) numbers.push_back(n);
        out += "xref\n0 1\n" + table_line(0, 'f');
        for (int n : numbers) out += std::to_string(n) + " 1\n" + table_line(at[n], 'n');
        out += "trailer\n<< " + trailer + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        return xref;
    }
};

const std::string kPlainPage = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>";

// Catalog 1, page tree 2 and `count` pages from object 3 on.
void write_page_tree(ClassicWriter& w, int count) {
    std::string kids;
    for (int i = 0; i < count; ++i) kids += std::to_string(3 + i) + " 0 R ";
    w.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.obj(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>");
    for (int i = 0; i < count; ++i) w.obj(3 + i, kPlainPage);
}

// Thirty pages, then two updates of the catalog whose /Prev name each other.
std::string updates_whose_prev_chain_loops() {
    ClassicWriter w;
    write_page_tree(w, 30);
    w.section("/Size 33 /Root 1 0 R");
    w.obj(1, "<< /Type /Catalog /Pages 2 0 R /PageMode /UseNone >>");
    const std::string placeholder = "/Prev 0000000000";
    const std::size_t a = w.section("/Size 33 /Root 1 0 R " + placeholder, {1});
    w.obj(1, "<< /Type /Catalog /Pages 2 0 R /PageMode /UseOutlines >>");
    const std::size_t b = w.section("/Size 33 /Root 1 0 R /Prev " + std::to_string(a), {1});
    char prev[32];
    std::snprintf(prev, sizeof prev, "/Prev %010zu", b);
    w.out.replace(w.out.find(placeholder), placeholder.size(), prev);
    return w.out;
}

// Three pages, then an update of objects `numbers` (written by `change`) whose
// trailer entries `trailer` makes from the first section's offset.
std::string three_pages_then_update(const std::function<void(ClassicWriter&)>& change, std::vector<int> numbers,
                                    const std::function<std::string(std::size_t first)>& trailer) {
    ClassicWriter w;
    write_page_tree(w, 3);
    const std::size_t first = w.section("/Size 6 /Root 1 0 R");
    change(w);
    w.section(trailer(first), std::move(numbers));
    return w.out;
}

// An update of the catalog whose /Prev is no integer.
std::string update_whose_prev_is_no_integer() {
    return three_pages_then_update(
        [](ClassicWriter& w) { w.obj(1, "<< /Type /Catalog /Pages 2 0 R /PageMode /UseNone >>"); }, {1},
        [](std::size_t first) { return "/Size 6 /Root 1 0 R /Prev (" + std::to_string(first) + ")"; });
}

// An update that adds page 12 while its /Size stays 3.
std::string update_whose_size_is_too_small() {
    return three_pages_then_update(
        [](ClassicWriter& w) {
            w.obj(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 12 0 R] /Count 4 >>");
            w.obj(12, kPlainPage);
        },
        {2, 12}, [](std::size_t first) { return "/Size 3 /Root 1 0 R /Prev " + std::to_string(first); });
}

// One page under a chain of `depth` page-tree nodes, each the parent of the next.
std::string deep_page_tree(int depth) {
    ClassicWriter w;
    w.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    for (int d = 0; d < depth; ++d) {
        const int n = 2 + d;
        const std::string parent = d == 0 ? "" : "/Parent " + std::to_string(n - 1) + " 0 R ";
        w.obj(n, "<< /Type /Pages " + parent + "/Kids [" + std::to_string(n + 1) + " 0 R] /Count 1 >>");
    }
    w.obj(2 + depth, "<< /Type /Page /Parent " + std::to_string(1 + depth) + " 0 R /MediaBox [0 0 200 200] >>");
    w.section("/Size " + std::to_string(3 + depth) + " /Root 1 0 R");
    return w.out;
}

const std::vector<std::pair<int, std::string>> kTwoPagesInAStream = {
    {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"}, {3, kPlainPage}, {4, kPlainPage}};

// Catalog 1, object stream 5 holding `members` and a cross-reference stream 6
// listing 0 to 6 (2 to 4 in the object stream), after `lead`.
std::string pages_in_object_stream(const std::string& lead, const std::vector<std::pair<int, std::string>>& members) {
    StreamFileWriter w;
    w.out = lead;
    w.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.obj(5, object_stream_text(members));
    w.row(0, 0, 65535);
    w.row(1, w.at[1], 0);
    for (std::uint32_t i = 0; i < 3; ++i) w.row(2, 5, i);
    w.row(1, w.at[5], 0);
    return w.finish(6, "/Root 1 0 R");
}

// No %PDF- header (a comment line first), and a cross-reference stream without
// /Length.
std::string no_header_and_stream_without_length() {
    std::string text = pages_in_object_stream("% written without a header\n", kTwoPagesInAStream);
    const std::size_t length = text.rfind("/Length ");
    text.erase(length, text.find(" >>", length) - length);
    return text;
}

// Two pages; the catalog and page 3 hold an R whose arguments are no integers.
std::string references_of_no_integers() {
    ClassicWriter w;
    write_page_tree(w, 2);
    w.obj(1, "<< /Type /Catalog /Pages 2 0 R /Odd (x) 0 R /Lang (en) >>");
    w.obj(3, "<< /Type /Page /Parent 2 0 R /Scale 1.5 /x R /MediaBox [0 0 200 200] >>");
    w.section("/Size 5 /Root 1 0 R");
    return w.out;
}

// An object stream whose own list names it too; /Size 3 though the
// cross-reference stream lists objects 0 to 6.
std::string object_stream_that_lists_itself() {
    auto members = kTwoPagesInAStream;
    members.push_back({5, "<< >>"});
    std::string text = pages_in_object_stream("%PDF-1.5\n", members);
    text.replace(text.find("/Size 7"), 7, "/Size 3 /Index [0 7]");
    return text;
}

TEST(RepairedOpeningTest, OddFilesOpenWithThePagesQpdfCounts) {
    struct Case {
        std::string name;
        std::string bytes;
        std::uint64_t pages;
    };
    const std::vector<Case> cases = {
        {"updates whose /Prev chain loops", updates_whose_prev_chain_loops(), 30},
        {"an update whose /Prev is no integer", update_whose_prev_is_no_integer(), 3},
        {"an update whose /Size is below its objects", update_whose_size_is_too_small(), 4},
        {"a page tree 150 nodes deep", deep_page_tree(150), 1},
        {"no header and a cross-reference stream without /Length", no_header_and_stream_without_length(), 2},
        {"references whose arguments are no integers", references_of_no_integers(), 2},
        {"an object stream that lists itself", object_stream_that_lists_itself(), 2},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const base::SharedBytes original = bytes_of(c.bytes);
        ASSERT_TRUE(have_tool("qpdf"));
        EXPECT_EQ(qpdf_pages(dir, original), c.pages);
        Engine engine;
        auto id = engine.open(OpenRequest::file_bytes("odd.pdf", std::nullopt, original, std::nullopt));
        ASSERT_TRUE(id) << id.error().message();
        const OpenDocument* doc = engine.document(*id);
        EXPECT_EQ(doc->summary().page_count(), c.pages);
        EXPECT_EQ(draw_first_page(*doc), std::nullopt);
        // The object tree holds the same pages, so edits and saves keep them.
        ASSERT_TRUE(engine.apply_edit(*id, edits::SetDocumentInfo{"Title", "Opened"}));
        EXPECT_EQ(doc->summary().page_count(), c.pages);
        EXPECT_EQ(draw_first_page(*doc), std::nullopt);
    }
}

// A page tree whose node 4 lists the root among its kids, with the given objects besides.
base::SharedBytes looping_tree(const std::string& root_kids, const std::vector<std::pair<int, std::string>>& more) {
    ClassicWriter w;
    w.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.obj(2, "<< /Type /Pages /Kids [" + root_kids + "] /Count 2 >>");
    for (const auto& [number, body] : more) w.obj(number, body);
    w.obj(4, "<< /Type /Pages /Parent 2 0 R /Kids [2 0 R] /Count 1 >>");
    w.section("/Size 5 /Root 1 0 R");
    return bytes_of(w.out);
}

TEST(RepairedOpeningTest, APageTreeThatLoopsOpensWithThePagesARepairFinds) {
    struct Case {
        std::string name;
        base::SharedBytes bytes;
    };
    const std::vector<Case> cases = {
        {"a page listed beside the looping node", looping_tree("3 0 R 4 0 R", {{3, kPlainPage}})},
        {"a page found only through its /Parent",
         looping_tree("4 0 R", {{3, "<< /Type /Page /Parent 4 0 R /MediaBox [0 0 200 200] >>"}})},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(services::load_page_layout(c.bytes, std::nullopt));
        Engine engine;
        auto id = engine.open(OpenRequest::file_bytes("loop.pdf", std::nullopt, c.bytes, std::nullopt));
        ASSERT_TRUE(id) << id.error().message();
        const OpenDocument* doc = engine.document(*id);
        EXPECT_EQ(doc->summary().page_count(), 1u);
        EXPECT_TRUE(has_warning(*doc, kPageTreeRepaired));
        EXPECT_EQ(draw_first_page(*doc), std::nullopt);
        // The repaired tree is what edits and saves carry: qpdf reads the page without a loop.
        ASSERT_TRUE(engine.apply_edit(*id, edits::SetDocumentInfo{"Title", "Repaired"}));
        auto saved = save_after_edit(engine, *id);
        ASSERT_TRUE(saved) << saved.error().message();
        auto check = qpdf_check(dir, *saved);
        EXPECT_EQ(check.status, 0) << check.output;
        EXPECT_EQ(qpdf_pages(dir, *saved), 1u);
    }
}

TEST(RepairedOpeningTest, APageTreeThatLoopsWithoutAPageKeepsThePageReadersMessage) {
    const base::SharedBytes bytes = looping_tree("4 0 R", {{3, "<< /Type /Page /MediaBox [0 0 200 200] >>"}});
    auto reader = services::load_page_layout(bytes, std::nullopt);
    ASSERT_FALSE(reader);
    Engine engine;
    auto id = engine.open(OpenRequest::file_bytes("loop.pdf", std::nullopt, bytes, std::nullopt));
    ASSERT_FALSE(id);
    EXPECT_EQ(id.error().message(), reader.error().message());
}

TEST(DamagedSaveTest, ATreeWithFewerPagesThanTheDocumentShowsIsNotSaved) {
    // The page reader shows the page of a direct /Pages dictionary; the object tree
    // has no page tree it can follow, so no save may claim to keep that page.
    std::vector<std::string> direct = one_page_bodies(
        "<< /Type /Catalog /Pages << /Type /Pages /Kids [3 0 R] /Count 1 >> >>");
    direct[2].replace(direct[2].find("/Parent 2 0 R "), 14, "");
    const base::SharedBytes original = make_pdf(direct);
    TempDir dir;
    const auto path = dir.file("direct.pdf");
    write_file(path, original);
    Engine engine;
    auto id = engine.open(OpenRequest::file_bytes("direct.pdf", path.string(), read_bytes(path), std::nullopt));
    ASSERT_TRUE(id) << id.error().message();
    EXPECT_EQ(engine.document(*id)->summary().page_count(), 1u);
    ASSERT_TRUE(have_tool("qpdf"));
    EXPECT_EQ(qpdf_pages(dir, original), 1u);
    EXPECT_EQ(draw_first_page(*engine.document(*id)), std::nullopt);
    ASSERT_TRUE(engine.apply_edit(*id, edits::SetDocumentInfo{"Title", "Lost?"}));
    const std::string expected =
        "the edited document could not be written: the document's page tree could not be rebuilt "
        "(the document structure holds 0 of its 1 pages)";
    // The interface writes only what a save returns: the file stays as it was.
    const std::vector<std::function<std::expected<base::SharedBytes, EngineError>()>> saves = {
        [&] { return engine.save_bytes(*id, SaveMode::Incremental); },
        [&] { return engine.save_bytes(*id, SaveMode::FullIfNeeded); },
        [&] { return engine.full_save_bytes(*id); }};
    for (const auto& save : saves) {
        auto saved = save();
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error().kind(), EngineError::Kind::WriteFailed);
        EXPECT_EQ(saved.error().message(), expected);
        if (saved) { ASSERT_TRUE(base::write_file_atomic(path, saved->view())); }
    }
    EXPECT_EQ(text_of(read_bytes(path)), text_of(original));
}

TEST(DamagedSaveTest, ASaveInPlaceAppendsOrIsRefusedButNeverRewritesUnasked) {
    TempDir dir;
    // Forty entries that nothing reaches point into page 3's dictionary: readers
    // never look at them, the file keeps its section and a save appends to it.
    ClassicWriter w;
    write_page_tree(w, 1);
    const std::size_t page_at = w.at[3];
    for (int n = 10; n < 50; ++n) w.at[n] = page_at + 20;
    w.section("/Size 50 /Root 1 0 R");
    const std::string sound = w.out;
    {
        Engine engine;
        auto id = engine.open(OpenRequest::file_bytes("sound.pdf", std::nullopt, bytes_of(sound), std::nullopt));
        ASSERT_TRUE(id) << id.error().message();
        EXPECT_TRUE(engine.document(*id)->warnings().empty()) << engine.document(*id)->warnings().front();
        EXPECT_EQ(engine.save_plan(*id), SavePlan{});
        ASSERT_TRUE(engine.apply_edit(*id, edits::SetDocumentInfo{"Title", "Kept"}));
        EXPECT_EQ(engine.save_plan(*id), SavePlan{SaveKind::Update});
        auto saved = engine.save_bytes(*id, SaveMode::Incremental);
        ASSERT_TRUE(saved) << saved.error().message();
        EXPECT_TRUE(text_of(*saved).starts_with(sound));
        ASSERT_TRUE(have_tool("qpdf"));
        EXPECT_EQ(qpdf_pages(dir, *saved), 1u);
    }
    // The same entry for the page itself is damage: the index is rebuilt, so the
    // changes can't be appended and saving in place says so instead of writing
    // the file anew; writing it whole is asked for in so many words.
    ClassicWriter damaged;
    write_page_tree(damaged, 1);
    damaged.at[3] += 20;
    damaged.section("/Size 4 /Root 1 0 R");
    Engine engine;
    auto id = engine.open(OpenRequest::file_bytes("damaged.pdf", std::nullopt, bytes_of(damaged.out), std::nullopt));
    ASSERT_TRUE(id) << id.error().message();
    ASSERT_TRUE(engine.apply_edit(*id, edits::SetDocumentInfo{"Title", "Mended"}));
    EXPECT_EQ(engine.save_plan(*id), (SavePlan{SaveKind::FullRewrite, FullRewriteReason::DamagedFile, false}));
    auto in_place = engine.save_bytes(*id, SaveMode::Incremental);
    ASSERT_FALSE(in_place);
    EXPECT_EQ(in_place.error().kind(), EngineError::Kind::UpdateNotPossible);
    EXPECT_EQ(in_place.error().message(),
              "this file's cross-reference data is damaged, so the changes can't be added to it as an update: "
              "save it as a new file");
    auto whole = engine.save_bytes(*id, SaveMode::FullIfNeeded);
    ASSERT_TRUE(whole) << whole.error().message();
    EXPECT_FALSE(text_of(*whole).starts_with(damaged.out));
    ASSERT_TRUE(have_tool("qpdf"));
    auto check = qpdf_check(dir, *whole);
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_EQ(qpdf_pages(dir, *whole), 1u);
    EXPECT_FALSE(engine.save_plan(DocId{987654}));
}

TEST(DamagedSaveTest, AFullSaveMustReadBackWithThePagesOfItsTree) {
    Engine engine;
    auto id = engine.open(OpenRequest::file_bytes("three.pdf", std::nullopt, simple_pdf(), std::nullopt));
    ASSERT_TRUE(id);
    const DocumentState& doc = document_state(*engine.document(*id));
    EXPECT_EQ(check_pages_before_save(doc, doc.editor->document), 3u);
    EXPECT_TRUE(check_full_save(doc, 3, simple_pdf()));
    auto fewer = check_full_save(doc, 3, make_pdf(one_page_bodies()));
    ASSERT_FALSE(fewer);
    EXPECT_EQ(fewer.error().message(),
              "the edited document could not be written: the document's page tree could not be rebuilt "
              "(the saved file holds 1 of its 3 pages)");
    auto unreadable = check_full_save(doc, 3, bytes_of("not a PDF at all"));
    ASSERT_FALSE(unreadable);
    EXPECT_EQ(unreadable.error().message(),
              "the edited document could not be written: the saved file could not be read back: "
              "not a PDF file (no %PDF- header)");
}

// A one-page file with a cross-reference stream, document information and no
// trailer keyword, whose objects all moved a few bytes after the header.
std::string shifted_stream_file_with_info() {
    const std::vector<std::string> bodies = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", kPage, kContentObject, kFont,
        "<< /Title (Field notes) /Author (A. Writer) /Producer (hand) /CreationDate (D:20200101000000Z) >>"};
    StreamFileWriter w;
    w.row(0, 0, 65535);
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        w.obj(int(i + 1), bodies[i]);
        w.row(1, w.at[int(i + 1)], 0);
    }
    std::string out = w.finish(7, "/Root 1 0 R /Info 6 0 R");
    out.insert(out.find('\n') + 1, "%%%%%%%%%%%%%%%%%%%%\n");
    return out;
}

TEST(RepairedInfoTest, TheInformationShownIsTheTreesAndEditsAndSavesKeepIt) {
    Engine engine;
    auto id = engine.open(
        OpenRequest::file_bytes("notes.pdf", std::nullopt, bytes_of(shifted_stream_file_with_info()), std::nullopt));
    ASSERT_TRUE(id) << id.error().message();
    const OpenDocument* doc = engine.document(*id);
    ASSERT_TRUE(doc->editor());
    EXPECT_TRUE(doc->editor()->document.xref_sections().empty());  // rebuilt
    EXPECT_EQ(doc->summary().info.title, "Field notes");
    EXPECT_EQ(doc->summary().info.author, "A. Writer");
    EXPECT_EQ(doc->summary().info.producer, "hand");
    EXPECT_EQ(doc->info_text("CreationDate"), "D:20200101000000Z");

    ASSERT_TRUE(engine.apply_edit(*id, edits::SetDocumentInfo{"Subject", "Birds"}));
    ASSERT_TRUE(engine.undo(*id));
    EXPECT_EQ(doc->summary().info.title, "Field notes");
    ASSERT_TRUE(engine.redo(*id));
    EXPECT_EQ(doc->summary().info.title, "Field notes");
    EXPECT_EQ(doc->summary().info.subject, "Birds");

    auto saved = save_after_edit(engine, *id);
    ASSERT_TRUE(saved) << saved.error().message();
    auto reread = cos::Document::open(*saved, std::nullopt);
    ASSERT_TRUE(reread);
    for (const char* key : {"Title", "Author", "Producer", "CreationDate", "Subject"})
        EXPECT_TRUE(services::info_text(*reread, key)) << key;
}

}  // namespace
}  // namespace zantorel::engine

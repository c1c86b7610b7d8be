// Comparing two versions of a document made with ReportLab: the words that changed
// (checked against GNU diff of pdftotext's words), the report document (read back by
// pdftotext), the differences as comments (read back by qpdf --json, undone in one
// step) and the drawn pages (checked against pdftoppm and ImageMagick's compare).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <sstream>

#include "engine_fixture.hpp"
#include "zantorel/engine/comparing.hpp"

namespace zantorel::engine {
namespace {

using namespace testing;
using compare::ChangeKind;

struct Versions {
    TempDir dir;
    Engine engine;
    DocId old_doc, new_doc, moved_doc;

    Versions() {
        const CommandResult made = run_command("/usr/bin/python3 '" + std::string(ZT_TEST_DIR) +
                                               "/data/compare/make_versions.py' '" + dir.file("").string() + "'");
        EXPECT_EQ(made.status, 0) << made.output;
        old_doc = open("old.pdf");
        new_doc = open("new.pdf");
        moved_doc = open("moved.pdf");
    }
    DocId open(const std::string& name) {
        auto id = engine.open(OpenRequest::file_bytes(name, std::nullopt, read_bytes(dir.file(name)), std::nullopt));
        EXPECT_TRUE(id) << name;
        return id ? *id : DocId{};
    }
    std::string path(const std::string& name) const { return dir.file(name).string(); }
};

std::size_t word_count(const std::string& text) {
    std::istringstream in(text);
    std::size_t n = 0;
    for (std::string w; in >> w;) ++n;
    return n;
}

TEST(CompareDocuments, ChangedWordsOfTwoVersions) {
    Versions v;
    auto result = compare_documents(v.engine, v.old_doc, v.new_doc);
    ASSERT_TRUE(result) << result.error().message();
    std::vector<std::string> seen;
    for (const compare::Change& c : result->changes)
        seen.push_back(std::string(compare::kind_name(c.kind)) + ": " + c.old_side.text + " | " + c.new_side.text);
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "Replaced: quick | swift",
                        "Deleted: This sentence goes away across the break. | ",
                        "Inserted:  | A new sentence is added here.",
                        "Replaced: 文書 | 書類",
                        // ReportLab lays the Hebrew letters out left to right, so they read back reversed.
                        "Replaced: הפי | לודג",
                    }));
    // The deleted sentence is placed in the new version where it was: before "The last".
    const compare::Change& deleted = result->changes[1];
    ASSERT_TRUE(deleted.new_side.anchor);
    EXPECT_NEAR(deleted.new_side.anchor->y0, 684, 4);
    EXPECT_EQ(deleted.old_side.areas.size(), 2u);  // across the line break
    for (const compare::Box& b : deleted.old_side.areas) EXPECT_LT(b.x0, b.x1);

    // As many words as GNU diff finds between pdftotext's words, one to a line.
    std::size_t ours = 0;
    for (const compare::Change& c : result->changes) ours += word_count(c.old_side.text) + word_count(c.new_side.text);
    const auto words_of = [&](const std::string& name) {
        return "<(pdftotext '" + v.path(name) + "' - | tr -s ' \\n\\f' '\\n' | grep -v '^$')";
    };
    const CommandResult diff = run_command("bash -c \"diff --minimal " + words_of("old.pdf") + " " +
                                           words_of("new.pdf") + " | grep -c '^[<>]'\"");
    EXPECT_EQ(std::to_string(ours) + "\n", diff.output);

    EXPECT_FALSE(compare_documents(v.engine, v.old_doc, DocId{999}));
}

// A long document is read by several threads at once: the changes still come in page
// order, each on its own page.
TEST(CompareDocuments, ChangesOfALongDocumentComeInPageOrder) {
    Versions v;
    const CommandResult made = run_command("/usr/bin/python3 '" + std::string(ZT_TEST_DIR) +
                                           "/data/compare/make_long_versions.py' '" + v.dir.file("").string() + "'");
    ASSERT_EQ(made.status, 0) << made.output;
    const DocId old_doc = v.open("long-old.pdf"), new_doc = v.open("long-new.pdf");
    auto result = compare_documents(v.engine, old_doc, new_doc);
    ASSERT_TRUE(result) << result.error().message();
    std::vector<std::pair<std::uint32_t, std::string>> seen;
    for (const compare::Change& c : result->changes) seen.emplace_back(c.new_side.page, c.old_side.text + " | " + c.new_side.text);
    EXPECT_EQ(seen, (std::vector<std::pair<std::uint32_t, std::string>>{
                        {1, "word | changed"}, {16, "word | changed"}, {32, "word | changed"}, {59, "word | changed"}}));
    const CommandResult words = run_command("pdftotext '" + v.path("long-old.pdf") + "' - | wc -w");
    EXPECT_EQ(std::to_string(result->old_word_count) + "\n", words.output) << "every page's words, once";

    // The pages are drawn and compared by several threads too: the areas come in page
    // order, on the changed pages only, where pdftoppm's pages differ as well.
    auto areas = compare_pages_visually(v.engine, old_doc, new_doc, 72);
    ASSERT_TRUE(areas);
    std::vector<std::uint64_t> pages;
    for (const VisualArea& a : *areas) pages.push_back(a.page);
    EXPECT_TRUE(std::ranges::is_sorted(pages));
    const auto [repeated, end] = std::ranges::unique(pages);
    pages.erase(repeated, end);
    EXPECT_EQ(pages, (std::vector<std::uint64_t>{1, 16, 32, 59}));
    const auto pixels_differ = [&](int page) {
        const std::string p = std::to_string(page);
        for (const char* side : {"old", "new"})
            run_command("pdftoppm -r 72 -png -f " + p + " -l " + p + " '" + v.path(std::string("long-") + side + ".pdf") +
                        "' '" + v.path(std::string("page-") + side) + "'");
        return run_command("compare -metric AE '" + v.path("page-old-" + p + ".png") + "' '" +
                           v.path("page-new-" + p + ".png") + "' null: 2>&1")
                   .output != "0";
    };
    EXPECT_TRUE(pixels_differ(33));
    EXPECT_FALSE(pixels_differ(34));

    // Pages past the file's end, read while both documents and their runs of pages are
    // read at the same time, are named on their own side only, once and in order.
    auto old_source = compare_source(v.engine, old_doc);
    auto new_source = compare_source(v.engine, new_doc);
    ASSERT_TRUE(old_source && new_source);
    const std::uint64_t last = old_source->pages.size();
    for (int i = 0; i < 2; ++i) old_source->pages.push_back(old_source->pages.back());
    new_source->pages.push_back(new_source->pages.back());
    UnreadPages unread;
    EXPECT_EQ(compare_sources(*old_source, *new_source, &unread).changes.size(), 4u);
    EXPECT_EQ(unread, (UnreadPages{{last, last + 1}, {last}}));
    UnreadPages undrawn;
    EXPECT_EQ(compare_sources_visually(*old_source, *new_source, 72, &undrawn), *areas);
    EXPECT_EQ(undrawn, (UnreadPages{{last}, {last}})) << "only the pages both have are drawn";
}

TEST(CompareDocuments, ReportDocumentReadsBack) {
    Versions v;
    auto same = compare_report(v.engine, v.old_doc, v.moved_doc);
    ASSERT_TRUE(same) << same.error().message();
    write_file(v.dir.file("same.pdf"), *same);
    EXPECT_EQ(run_command("pdftotext -layout '" + v.path("same.pdf") + "' -").output,
              "Compare Report\n\nOld file: old.pdf\nNew file: moved.pdf\n\n0 changes: 0 replaced, 0 inserted, 0 "
              "deleted.\n\nThe documents' text is identical.\n\f");
    EXPECT_NE(pdfinfo(v.dir, *same).output.find("612 x 792 pts (letter)"), std::string::npos);

    auto changed = compare_report(v.engine, v.old_doc, v.new_doc);
    ASSERT_TRUE(changed);
    write_file(v.dir.file("changed.pdf"), *changed);
    // The report's lines as pdftotext reads them (without indents and empty lines); what
    // Helvetica can't draw is written as code points.
    EXPECT_EQ(run_command("pdftotext '" + v.path("changed.pdf") + "' -").output,
              "Characters Helvetica can't draw are written as [U+XXXX] code points.\nCompare Report\n"
              "Old file: old.pdf\nNew file: new.pdf\n5 changes: 3 replaced, 1 inserted, 1 deleted.\n"
              "1. Replaced (old page 1, new page 1)\nOld: quick\nNew: swift\n"
              "2. Deleted (old page 1, new page 1)\nOld: This sentence goes away across the break.\n"
              "3. Inserted (old page 1, new page 1)\nNew: A new sentence is added here.\n"
              "4. Replaced (old page 1, new page 1)\nOld: [U+6587][U+66F8]\nNew: [U+66F8][U+985E]\n"
              "5. Replaced (old page 1, new page 1)\nOld: [U+05D4][U+05E4][U+05D9]\n"
              "New: [U+05DC][U+05D5][U+05D3][U+05D2]\n\n\f");
}

TEST(CompareDocuments, DifferencesBecomeCommentsUndoneAtOnce) {
    Versions v;
    auto none = mark_differences(v.engine, v.old_doc, v.moved_doc);
    ASSERT_TRUE(none);
    EXPECT_EQ(*none, 0u);
    EXPECT_FALSE(v.engine.undo(v.moved_doc));

    auto added = mark_differences(v.engine, v.old_doc, v.new_doc);
    ASSERT_TRUE(added) << added.error().message();
    EXPECT_EQ(*added, 5u);
    auto saved = v.engine.save_bytes(v.new_doc, SaveMode::FullIfNeeded);
    ASSERT_TRUE(saved) << saved.error().message();
    write_file(v.dir.file("marked.pdf"), *saved);
    EXPECT_EQ(qpdf_check(v.dir, *saved).status, 0);

    const CommandResult json =
        run_command("{ qpdf --json --json-key=qpdf '" + v.path("marked.pdf") + "' 2>/dev/null; }");
    const nlohmann::json objects = nlohmann::json::parse(json.output)["qpdf"][1];
    std::vector<std::pair<std::string, std::string>> found;  // subtype, contents
    std::vector<double> deleted_colour;
    std::vector<double> swift_quad;
    for (const auto& [key, object] : objects.items()) {
        if (!object.is_object() || !object.contains("value")) continue;
        const nlohmann::json& d = object["value"];
        if (!d.is_object() || d.value("/Type", "") != "/Annot" || !d.contains("/T")) continue;
        EXPECT_EQ(d["/T"], "u:Compare");
        const std::string contents = d.value("/Contents", "");
        found.emplace_back(d["/Subtype"], contents);
        if (contents.starts_with("u:Deleted")) deleted_colour = d["/C"].get<std::vector<double>>();
        if (contents.starts_with("u:Replaced: \"quick\"")) swift_quad = d["/QuadPoints"].get<std::vector<double>>();
    }
    std::ranges::sort(found);
    EXPECT_EQ(found, (std::vector<std::pair<std::string, std::string>>{
                         {"/Highlight", "u:Inserted: \"A new sentence is added here.\""},
                         {"/Highlight", "u:Replaced: \"quick\" with \"swift\""},
                         {"/Highlight", "u:Replaced: \"הפי\" with \"לודג\""},
                         {"/Highlight", "u:Replaced: \"文書\" with \"書類\""},
                         {"/Text", "u:Deleted: \"This sentence goes away across the break.\""},
                     }));
    ASSERT_EQ(deleted_colour.size(), 3u);
    EXPECT_NEAR(deleted_colour[0], 0.9, 1e-3);
    EXPECT_NEAR(deleted_colour[1], 0.25, 1e-3);

    // The highlight lies over the word as pdftotext -bbox places it (y from the top).
    const std::string bbox = run_command("pdftotext -bbox -f 1 -l 1 '" + v.path("new.pdf") + "' - | grep '>swift<'").output;
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    ASSERT_EQ(std::sscanf(bbox.c_str(), " <word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &xmin, &ymin, &xmax,
                          &ymax),
              4)
        << bbox;
    ASSERT_EQ(swift_quad.size(), 8u);
    EXPECT_NEAR(swift_quad[0], xmin, 1.5);
    EXPECT_NEAR(swift_quad[2], xmax, 1.5);
    EXPECT_NEAR(swift_quad[1], 792 - ymin, 3);
    EXPECT_NEAR(swift_quad[5], 792 - ymax, 3);

    auto undone = v.engine.undo(v.new_doc);
    ASSERT_TRUE(undone);
    EXPECT_TRUE(v.engine.document(v.new_doc)->summary().comments.empty());
}

TEST(CompareDocuments, DrawnPagesDifferWhereThePictureMoved) {
    Versions v;
    auto areas = compare_pages_visually(v.engine, v.old_doc, v.moved_doc, 72);
    ASSERT_TRUE(areas);
    // The picture's old place (100..190) and new place (300..390), 300..360 up the page.
    ASSERT_EQ(areas->size(), 2u);
    for (const VisualArea& a : *areas) {
        EXPECT_EQ(a.page, 0u);
        EXPECT_LE(a.y0, 300);
        EXPECT_GE(a.y1, 360);
        EXPECT_LT(a.y1 - a.y0, 80);
    }
    EXPECT_LE((*areas)[0].x0, 100);
    EXPECT_GE((*areas)[0].x1, 190);
    EXPECT_LE((*areas)[1].x0, 300);
    EXPECT_GE((*areas)[1].x1, 390);

    // pdftoppm's pages differ on page 1 only; at the boxes' pixels they do, elsewhere not.
    run_command("pdftoppm -r 72 -png '" + v.path("old.pdf") + "' '" + v.path("o") + "'");
    run_command("pdftoppm -r 72 -png '" + v.path("moved.pdf") + "' '" + v.path("m") + "'");
    const auto differing = [&](int page, const std::string& crop) {
        const std::string p = std::to_string(page);
        return run_command("compare -metric AE -fuzz 10% '" + v.path("o-" + p + ".png") + "'" + crop + " '" +
                           v.path("m-" + p + ".png") + "'" + crop + " null: 2>&1")
            .output;
    };
    EXPECT_EQ(differing(2, ""), "0");
    EXPECT_NE(differing(1, ""), "0");
    // Outside both boxes (the page above them) nothing differs.
    EXPECT_EQ(differing(1, "[612x400+0+0]"), "0");

    auto far = compare_pages_visually(v.engine, v.old_doc, v.moved_doc, 600);
    auto clamped = compare_pages_visually(v.engine, v.old_doc, v.moved_doc, 150);
    ASSERT_TRUE(far && clamped);
    EXPECT_EQ(*far, *clamped);
    EXPECT_FALSE(compare_pages_visually(v.engine, DocId{999}, v.new_doc, 72));
}

// A picture moved with the image editor is a visual change at its old place and at its
// new one, and no change of the text.
TEST(CompareDocuments, AnImageMovedOnThePageIsAVisualChange) {
    std::string red;
    for (int i = 0; i < 4; ++i) red += std::string("\xff\x00\x00", 3);
    const std::string content = "BT /F1 12 Tf 72 700 Td (Words stay) Tj ET q 100 0 0 80 100 300 cm /Im1 Do Q";
    const base::SharedBytes bytes = make_pdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
         "/Resources << /Font << /F1 5 0 R >> /XObject << /Im1 6 0 R >> >> >>",
         "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
         "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Length " +
             std::to_string(red.size()) + " >>\nstream\n" + red + "\nendstream"});
    Engine engine;
    auto old_doc = engine.open(OpenRequest::file_bytes("old.pdf", std::nullopt, bytes, std::nullopt));
    auto new_doc = engine.open(OpenRequest::file_bytes("new.pdf", std::nullopt, bytes, std::nullopt));
    ASSERT_TRUE(old_doc && new_doc);
    ImageOperation move;
    move.kind = ImageOperation::Kind::Move;
    move.rect = Rect{350, 300, 450, 380};
    ASSERT_TRUE(engine.apply_edit(*new_doc, edits::EditImage{0, 0, move}));
    auto text = compare_documents(engine, *old_doc, *new_doc);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->changes.empty());
    auto areas = compare_pages_visually(engine, *old_doc, *new_doc, 72);
    ASSERT_TRUE(areas);
    ASSERT_EQ(areas->size(), 2u);
    // Each area holds the picture's place, with at most a small margin around it.
    const std::array<std::array<double, 4>, 2> places{{{100, 300, 200, 380}, {350, 300, 450, 380}}};
    for (std::size_t i = 0; i < places.size(); ++i) {
        const VisualArea& a = (*areas)[i];
        const auto [x0, y0, x1, y1] = places[i];
        SCOPED_TRACE(i);
        EXPECT_TRUE(a.x0 <= x0 && a.y0 <= y0 && a.x1 >= x1 && a.y1 >= y1);
        EXPECT_TRUE(a.x0 > x0 - 10 && a.y0 > y0 - 10 && a.x1 < x1 + 10 && a.y1 < y1 + 10);
    }
}

// Three pages of words; in the second version the page tree's counts hide page 3 from
// the page reader, which then reads the document through a rewrite of its objects, as the
// window shows it. The comparison reads the same bytes: every page is read and compared.
TEST(CompareDocuments, ADocumentReadThroughARewriteIsComparedAsShown) {
    const auto three_pages = [](bool hidden_third) {
        std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>",
                                         hidden_third ? "<< /Type /Pages /Kids [4 0 R 5 0 R 3 0 R] /Count 3 >>"
                                                      : "<< /Type /Pages /Kids [4 0 R 5 0 R 6 0 R] /Count 3 >>",
                                         "<< /Type /Pages /Parent 2 0 R /Kids [6 0 R] /Count 0 >>"};
        for (int page = 0; page < 3; ++page)
            objects.push_back("<< /Type /Page /Parent " + std::string(hidden_third && page == 2 ? "3" : "2") +
                              " 0 R /MediaBox [0 0 612 792] /Contents " + std::to_string(8 + page) +
                              " 0 R /Resources << /Font << /F1 7 0 R >> >> >>");
        objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
        for (const char* words : {"First page words", "Second page words", "Third page words"}) {
            const std::string content = std::string("BT /F1 12 Tf 72 700 Td (") + words + ") Tj ET";
            objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                              "\nendstream");
        }
        return make_pdf(objects);
    };
    Engine engine;
    auto old_doc = engine.open(OpenRequest::file_bytes("old.pdf", std::nullopt, three_pages(false), std::nullopt));
    auto new_doc = engine.open(OpenRequest::file_bytes("new.pdf", std::nullopt, three_pages(true), std::nullopt));
    ASSERT_TRUE(old_doc && new_doc);
    ASSERT_TRUE(engine.document(*new_doc)->reads_rewrite());
    ASSERT_EQ(engine.document(*new_doc)->summary().pages.size(), 3u);
    auto old_source = compare_source(engine, *old_doc);
    auto new_source = compare_source(engine, *new_doc);
    ASSERT_TRUE(old_source && new_source);
    UnreadPages unread;
    EXPECT_TRUE(compare_sources(*old_source, *new_source, &unread).changes.empty()) << "page 3's words were not read";
    EXPECT_TRUE(compare_sources_visually(*old_source, *new_source, 72, &unread).empty());
    EXPECT_TRUE(unread.empty());
}

// A page the reader can't give (here one the page list names past the file's end) is
// named among the pages not compared, for the words and for the drawn pages, each page
// once and in order; a document read whole names none.
TEST(CompareDocuments, PagesThatCanNotBeReadAreNamed) {
    Versions v;
    auto old_source = compare_source(v.engine, v.old_doc);
    auto new_source = compare_source(v.engine, v.moved_doc);
    ASSERT_TRUE(old_source && new_source);
    EXPECT_EQ(old_source->revision, v.engine.document(v.old_doc)->revision());
    UnreadPages none;
    EXPECT_TRUE(compare_sources(*old_source, *new_source, &none).changes.empty()) << "only the picture moved";
    EXPECT_EQ(compare_sources_visually(*old_source, *new_source, 72, &none).size(), 2u);
    EXPECT_TRUE(none.empty());

    new_source->pages.push_back(new_source->pages.back());
    UnreadPages unread;
    EXPECT_TRUE(compare_sources(*old_source, *new_source, &unread).changes.empty());
    EXPECT_EQ(unread, (UnreadPages{{}, {2}}));
    old_source->pages.push_back(old_source->pages.back());
    old_source->pages.push_back(old_source->pages.back());
    compare_sources_visually(*old_source, *new_source, 72, &unread);
    EXPECT_EQ(unread, (UnreadPages{{2}, {2}})) << "page 3 of both is drawn by neither";
    compare_sources(*old_source, *new_source, &unread);
    EXPECT_EQ(unread, (UnreadPages{{2, 3}, {2}}));
}

}  // namespace
}  // namespace zantorel::engine

// A file LibreOffice Writer made from tests/data/libreoffice/comments.fodt with its
// export script (two comments exported as notes with pop-ups, their texts in UTF-16,
// and written web and e-mail addresses): read, answered, reviewed and linked through
// the engine, and checked with mutool, pdftotext and qpdf. ctest makes the file once a
// run (the fixture engine_libreoffice_files); a run of the test program alone makes it
// when it is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "comment_checks.hpp"
#include "zantorel/annot/list.hpp"
#include "zantorel/annot/pages.hpp"
#include "zantorel/annot/readers.hpp"
#include "zantorel/engine/comments.hpp"

namespace zantorel::engine {
namespace {

using namespace testing;

const std::filesystem::path kSources = std::filesystem::path(ZT_TEST_DIR) / "data/libreoffice";
const std::filesystem::path kMade = ZT_LIBREOFFICE_FILES;

// The exported file, or none when LibreOffice is not installed (then the test is
// skipped; a file LibreOffice failed to make fails it).
std::optional<std::filesystem::path> exported(const std::string& name) {
    const auto pdf = kMade / (name + ".pdf");
    if (!have_tool("soffice")) return std::nullopt;
    if (!std::filesystem::exists(pdf)) {
        const CommandResult made = run_command("bash '" + (kSources / "export-notes.sh").string() + "' '" +
                                               kMade.string() + "' '" + (kSources / (name + ".fodt")).string() + "'");
        EXPECT_EQ(made.status, 0) << made.output;
    }
    EXPECT_TRUE(std::filesystem::exists(pdf)) << pdf;
    if (!std::filesystem::exists(pdf)) return std::nullopt;
    return pdf;
}

const std::string kFirstText = "Größe prüfen – “ok” ✓";
const std::string kSecondText = "Ελληνικά and 日本語";

TEST(LibreOfficeFiles, NotesWithPopupsAndUtf16Texts) {
    const auto pdf = exported("comments");
    if (!pdf) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    Engine engine;
    const DocId id = open_with_clock(engine, read_bytes(*pdf), "comments.pdf");
    const OpenDocument& doc = *engine.document(id);
    // Each note is followed by its pop-up in Annots; pop-ups are not comments.
    const std::vector<CommentEntry>& comments = doc.summary().comments;
    ASSERT_EQ(comments.size(), 2u);
    EXPECT_EQ(comments[0].index, 0u);
    EXPECT_EQ(comments[1].index, 2u);
    EXPECT_EQ(comments[0].contents, kFirstText);
    EXPECT_EQ(comments[1].contents, kSecondText);
    ASSERT_TRUE(comments[0].author);
    EXPECT_TRUE(comments[0].author->starts_with("Anna Müller")) << *comments[0].author;
    for (const CommentEntry& e : comments) EXPECT_EQ(e.subtype, "Text");
    const auto note = doc.comment(0, 0);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->icon, annot::NoteIcon::Note);
    EXPECT_TRUE(note->author.starts_with("Anna Müller"));

    // The display copy draws the hair-thin notes at icon size from their top-left
    // corner; the file itself keeps its Rects.
    auto shown = cos::Document::open(doc.render_bytes(), std::nullopt);
    ASSERT_TRUE(shown);
    const std::vector<annot::CommentListEntry> drawn = annot::list_comments(*shown);
    ASSERT_EQ(drawn.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const auto& original = comments[k].rect;
        EXPECT_LT(original[2] - original[0], 1);
        EXPECT_NEAR(drawn[k].rect[0], original[0], 0.01);
        EXPECT_NEAR(drawn[k].rect[3], original[3], 0.01);
        EXPECT_NEAR(drawn[k].rect[2] - drawn[k].rect[0], 20, 0.01);
        EXPECT_NEAR(drawn[k].rect[3] - drawn[k].rect[1], 20, 0.01);
        const cos::Dictionary dict = annot::dictionary_of(*shown, drawn[k].id->number);
        EXPECT_TRUE(dict.contains_key("AP"));
    }
}

TEST(LibreOfficeFiles, AReplyAndAReviewStateShowInMutool) {
    const auto pdf = exported("comments");
    if (!pdf) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    if (!have_tool("mutool") || !have_tool("qpdf")) GTEST_SKIP() << "mutool or qpdf missing";
    Engine engine;
    const DocId id = open_with_clock(engine, read_bytes(*pdf), "comments.pdf");
    const OpenDocument& doc = *engine.document(id);
    const std::vector<CommentEntry> notes = doc.summary().comments;
    ASSERT_EQ(notes.size(), 2u);
    ASSERT_TRUE(engine.apply_edit(id, edits::ReplyToComment{0, ref_of(notes[0]), "Danke – erledigt ✓", "Bo"}));
    ASSERT_TRUE(engine.apply_edit(id, edits::SetCommentStatus{0, ref_of(notes[1]), ReviewStatus::Accepted, "Bo"}));
    TempDir dir;
    const auto saved = engine.save_bytes(id, SaveMode::Incremental);
    ASSERT_TRUE(saved);
    EXPECT_EQ(qpdf_check(dir, *saved).status, 0) << qpdf_check(dir, *saved).output;
    const auto out = dir.file("answered.pdf");
    write_file(out, *saved);

    const std::string first = std::to_string(notes[0].id->number), second = std::to_string(notes[1].id->number);
    const std::vector<std::string> seen = mutool_script(dir, kMutoolComments, out);
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "0|Text|" + kFirstText + "|" + *notes[0].author + "||",
                        "0|Text|" + kSecondText + "|" + *notes[1].author + "||",
                        "0|Text|Danke – erledigt ✓|Bo|" + first + "|",
                        "0|Text|Accepted set by Bo|Bo|" + second + "|Accepted",
                    }));
    // Our own list of the saved file says the same.
    Engine again;
    const DocId reopened = open_with_clock(again, *saved, "answered.pdf");
    const std::vector<CommentEntry>& listed = again.document(reopened)->summary().comments;
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(listed[2].in_reply_to, notes[0].name);
    EXPECT_EQ(listed[3].state, "Accepted");
}

TEST(LibreOfficeFiles, WrittenAddressesBecomeLinksOverTheirWords) {
    const auto pdf = exported("comments");
    if (!pdf) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    if (!have_tool("pdftotext") || !have_tool("mutool")) GTEST_SKIP() << "pdftotext or mutool missing";
    Engine engine;
    const DocId id = open_with_clock(engine, read_bytes(*pdf), "comments.pdf");
    const std::vector<LinkCandidate> found = engine.find_web_address_links(id);
    std::vector<std::string> addresses;
    for (const LinkCandidate& c : found) addresses.push_back(c.address);
    EXPECT_EQ(addresses, (std::vector<std::string>{"mailto:info@example.org", "http://www.example.com",
                                                   "https://docs.example.net/guide/index.html"}));
    edits::CreateLinksFromText make;
    for (const LinkCandidate& c : found) make.addresses.push_back(annot::FoundAddress{c.rects, c.page, c.address});
    ASSERT_TRUE(engine.apply_edit(id, make));
    EXPECT_TRUE(engine.find_web_address_links(id).empty());

    TempDir dir;
    const auto out = dir.file("linked.pdf");
    write_file(out, *engine.save_bytes(id, SaveMode::Incremental));
    const double height = engine.document(id)->summary().pages[0].box.y1;
    const std::vector<Word> words = words_of(out, 0, height);
    // Each word's link covers the word, but not the comma after an address.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"info@example.org", "mailto:info@example.org"},
        {"www.example.com", "http://www.example.com"},
        {"https://docs.example.net/guide/index.html,", "https://docs.example.net/guide/index.html"},
    };
    const std::vector<std::string> links = mutool_script(dir, kMutoolLinks, out);
    ASSERT_EQ(links.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        SCOPED_TRACE(expected[k].first);
        const auto word = std::ranges::find(words, expected[k].first, &Word::text);
        ASSERT_NE(word, words.end());
        const std::vector<std::string> link = fields_of(links[k]);
        ASSERT_EQ(link.size(), 4u);
        EXPECT_EQ(link[2], expected[k].second);
        double x0, y0, x1, y1;
        ASSERT_EQ(std::sscanf(link[1].c_str(), "%lf %lf %lf %lf", &x0, &y0, &x1, &y1), 4);
        EXPECT_NEAR(x0, word->box.x0, 1);
        const bool comma = expected[k].first.ends_with(',');
        EXPECT_NEAR(x1, word->box.x1, comma ? 6 : 1);
        if (comma) { EXPECT_LT(x1, word->box.x1 - 1); }
        // The link spans the word's line.
        EXPECT_LT(y0, (word->box.y0 + word->box.y1) / 2);
        EXPECT_GT(y1, (word->box.y0 + word->box.y1) / 2);
        EXPECT_GT(y1 - y0, (word->box.y1 - word->box.y0) / 2);
    }
}

}  // namespace
}  // namespace zantorel::engine

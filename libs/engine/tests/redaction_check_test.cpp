// The check after applied redactions: text still under a mark in the written and
// re-read document refuses the edit; overlays drawn over the marks don't count.
#include <functional>

#include <gtest/gtest.h>

#include "engine_fixture.hpp"
#include "redaction_check.hpp"
#include "services.hpp"
#include "zantorel/engine/hidden_information.hpp"
#include "zantorel/render/text_reader.hpp"

namespace zantorel::engine {
namespace {

using testing::make_pdf;

std::string stream(const std::string& dict_extra, const std::string& data) {
    return "<< /Length " + std::to_string(data.size()) + dict_extra + " >>\nstream\n" + data + "\nendstream";
}

const std::string kFont = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
const std::string kText = "BT /F1 24 Tf 100 700 Td (SECRET) Tj ET BT /F1 24 Tf 100 500 Td (PUBLIC) Tj ET";
// A black box with a label drawn over the area of SECRET.
const std::string kOverlay = "0 g 90 690 120 30 re f 1 g BT /F1 10 Tf 100 700 Td (REDACTED) Tj ET";

// One page (turned by `rotate`) whose Contents is the array of the given streams
// (dictionary additions, data).
base::SharedBytes page_pdf(const std::vector<std::pair<std::string, std::string>>& streams, int rotate = 0) {
    std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                       "", kFont};
    std::string refs;
    for (const auto& [extra, data] : streams) {
        bodies.push_back(stream(extra, data));
        refs += std::to_string(bodies.size()) + " 0 R ";
    }
    bodies[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Rotate " + std::to_string(rotate) +
                " /Resources << /Font << /F1 4 0 R >> >> /Contents [" + refs + "] >>";
    return make_pdf(bodies);
}

struct Opened {
    cos::Document document;
    std::vector<PageRecord> pages;
};

Opened open(const base::SharedBytes& bytes) {
    auto document = cos::Document::open(bytes, std::nullopt);
    EXPECT_TRUE(document);
    auto layout = services::load_page_layout(bytes, std::nullopt);
    EXPECT_TRUE(layout);
    return {std::move(*document), layout->pages};
}

// The page-space box of the first glyph of the page's text.
Rect first_glyph_box(const base::SharedBytes& bytes, const PageRecord& page) {
    auto reader = render::TextReader::open(bytes);
    EXPECT_TRUE(reader);
    auto text = reader->page_text(0);
    EXPECT_TRUE(text && *text && !(*text)->glyphs.empty());
    return text_item_box(page, (*text)->glyphs.front());
}

// The marked rectangles of one page.
struct PageMarks {
    std::uint64_t page = 0;
    std::vector<Rect> rects;
};

std::string verdict(const Opened& opened, const std::vector<PageMarks>& records) {
    std::vector<RedactionMark> marks;
    for (const PageMarks& r : records) {
        RedactionMark mark;
        mark.page_index = r.page;
        mark.areas = r.rects;
        marks.push_back(std::move(mark));
    }
    auto checked = verify_redactions(opened.document, marks, opened.pages, std::nullopt);
    return checked ? "verified" : checked.error().message();
}

TEST(RedactionCheck, CountsTextLeftUnderTheMarks) {
    const Opened plain = open(page_pdf({{"", kText}}));
    const Opened turned = open(page_pdf({{"", kText}}, 90));
    const Rect secret{90, 690, 250, 730};
    const Rect word_third{90, 690, 131, 730};  // SECRET runs from 100 to about 194
    const Rect empty_area{300, 100, 500, 200};
    struct Case {
        const char* name;
        const Opened& doc;
        std::vector<PageMarks> marks;
        std::string want;
    };
    const std::string six = "redaction could not be verified: 6 item(s) were still found under the marks, so nothing "
                            "was changed";
    const std::vector<Case> cases = {
        {"no marks", plain, {}, "verified"},
        {"nothing under the mark", plain, {{0, {empty_area}}}, "verified"},
        {"the whole word still there", plain, {{0, {secret}}}, six},
        {"the same mark given twice counts each item once", plain, {{0, {secret, secret}}}, six},
        {"the left third of the word", plain, {{0, {word_third}}},
         "redaction could not be verified: 2 item(s) were still found under the marks, so nothing was changed"},
        {"on a turned page the marks are in page space", turned, {{0, {secret}}}, six},
        {"a page past the page list", plain, {{4, {secret}}},
         "page 5 has content that can't be read, so it can't be redacted safely"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(verdict(c.doc, c.marks), c.want);
    }
}

TEST(RedactionCheck, HalfAnItemIsEnoughAndMarksAreTestedAlone) {
    const base::SharedBytes bytes = page_pdf({{"", kText}});
    const Opened doc = open(bytes);
    const Rect s = first_glyph_box(bytes, doc.pages[0]);
    const double mid = (s.x0 + s.x1) / 2, third = (s.x1 - s.x0) / 3;
    const auto mark = [&](double x0, double x1) { return Rect{x0, s.y0 - 5, x1, s.y1 + 5}; };
    const std::string one =
        "redaction could not be verified: 1 item(s) were still found under the marks, so nothing was changed";
    EXPECT_EQ(verdict(doc, {{0, {mark(s.x0 - 5, mid)}}}), one);
    EXPECT_EQ(verdict(doc, {{0, {mark(s.x0 - 5, mid - 0.01)}}}), "verified");
    EXPECT_EQ(verdict(doc, {{0, {mark(s.x0, s.x0 + third), mark(s.x0 + third, s.x0 + 2 * third)}}}), "verified");
    // Split over two records of the same page, the marks still are tested one by one.
    EXPECT_EQ(verdict(doc, {{0, {mark(s.x0, s.x0 + third)}}, {0, {mark(s.x0 + third, s.x0 + 2 * third)}}}),
              "verified");
}

TEST(RedactionCheck, OverlaysOverTheMarksDoNotCount) {
    const std::string rest = "BT /F1 24 Tf 100 500 Td (PUBLIC) Tj ET";
    const Rect area{90, 690, 250, 730};
    const Opened redacted = open(page_pdf({{"", rest}, {" /ZTMark /Redaction", kOverlay}}));
    EXPECT_EQ(verdict(redacted, {{0, {area}}}), "verified");
    // Another mark name, or none, is page content like any other.
    for (const char* extra : {"", " /ZTMark /Redactions", " /ZTMark (Redaction)"}) {
        SCOPED_TRACE(extra);
        const Opened other = open(page_pdf({{"", rest}, {extra, kOverlay}}));
        EXPECT_EQ(verdict(other, {{0, {area}}}),
                  "redaction could not be verified: 8 item(s) were still found under the marks, so nothing was "
                  "changed");
    }
    // The check works on its own copy: the document keeps its overlay.
    const cos::ObjectRef page = redacted.document.get_object(3);
    ASSERT_TRUE(page->as_dictionary());
    EXPECT_EQ(page->as_dictionary()->get_array("Contents")->size(), 2u);
}

TEST(RedactionCheck, AgreesWithPdftotextOnWhatLiesUnderTheMark) {
    if (!testing::have_tool("pdftotext")) GTEST_SKIP() << "pdftotext is not installed";
    testing::TempDir dir;
    // The mark over SECRET in the raw page; pdftotext reads top-left coordinates at 72 dpi.
    const base::SharedBytes bytes = page_pdf({{"", kText}});
    testing::write_file(dir.file("page.pdf"), bytes);
    const auto area_text = [&](const Rect& r) {
        const std::string crop = " -r 72 -x " + std::to_string(int(r.x0)) + " -y " + std::to_string(int(792 - r.y1)) +
                                 " -W " + std::to_string(int(r.x1 - r.x0)) + " -H " + std::to_string(int(r.y1 - r.y0));
        return testing::run_command("pdftotext" + crop + " '" + dir.file("page.pdf").string() + "' -").output;
    };
    const Opened doc = open(bytes);
    const Rect secret{90, 690, 250, 730}, elsewhere{300, 100, 500, 200};
    EXPECT_NE(area_text(secret).find("SECRET"), std::string::npos);
    EXPECT_NE(verdict(doc, {{0, {secret}}}), "verified");
    EXPECT_EQ(area_text(elsewhere).find_first_not_of(" \n\f"), std::string::npos);
    EXPECT_EQ(verdict(doc, {{0, {elsewhere}}}), "verified");
}

TEST(RedactionCheck, SetPageContentsNeedsAPageDictionary) {
    Opened doc = open(page_pdf({{"", kText}}));
    ASSERT_TRUE(set_page_contents(doc.document, {3, 0}, cos::Object::array({})));
    EXPECT_EQ(doc.document.get_object(3)->as_dictionary()->get_array("Contents")->size(), 0u);
    EXPECT_FALSE(set_page_contents(doc.document, {5, 0}, cos::Object::array({})));  // a stream
}

}  // namespace
}  // namespace zantorel::engine

namespace zantorel::engine {
namespace {

// The page of kText with one Redact annotation; the mark's extra entries given.
base::SharedBytes marked_pdf(const std::string& mark_entries) {
    return make_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> "
                     "/Contents 5 0 R /Annots [6 0 R] >>",
                     kFont, stream("", kText),
                     "<< /Type /Annot /Subtype /Redact /Rect [90 690 250 730] " + mark_entries + " >>"});
}

TEST(RedactionArms, ApplyingRemovesTheTextOnTheWorkingCopyAndKeepsItOnlyOnSuccess) {
    Engine engine;
    auto id = engine.open(OpenRequest::file_bytes("doc.pdf", std::nullopt, marked_pdf("/IC [0 0 0]"), std::nullopt));
    ASSERT_TRUE(id);
    EXPECT_EQ(engine.document(*id)->redaction_mark_count(), 1u);
    EXPECT_FALSE(engine.document(*id)->last_redaction());
    auto applied = engine.apply_edit(*id, edits::ApplyRedactions{});
    ASSERT_TRUE(applied) << applied.error().message();
    EXPECT_EQ(engine.document(*id)->last_undo_label(), "Apply redactions");
    EXPECT_EQ(engine.document(*id)->redaction_mark_count(), 0u);
    // What the run removed stays with the document: one mark on one page, the six
    // letters of SECRET and nothing of PUBLIC.
    const auto& summary = engine.document(*id)->last_redaction();
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->marks_applied, 1u);
    EXPECT_EQ(summary->pages, 1u);
    EXPECT_EQ(summary->glyphs_removed, 6u);
    EXPECT_FALSE(summary->xfa_removed);
    const auto saved = engine.save_bytes(*id, SaveMode::Incremental);
    ASSERT_TRUE(saved);
    const std::string text(base::as_chars(saved->view()));
    EXPECT_EQ(text.find("SECRET"), std::string::npos);
    // A full rewrite, not an update appended to the old file.
    EXPECT_EQ(text.find("%%EOF"), text.rfind("%%EOF"));
    auto again = engine.apply_edit(*id, edits::ApplyRedactions{});
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().message(), "there are no redaction marks to apply");
    // A refused run leaves the last one's record.
    EXPECT_EQ(engine.document(*id)->last_redaction(), summary);
}

TEST(RedactionArms, ARunOnAJobLeavesItsSummaryOnceTaken) {
    Engine engine;
    auto id = engine.open(OpenRequest::file_bytes("doc.pdf", std::nullopt, marked_pdf("/IC [0 0 0]"), std::nullopt));
    ASSERT_TRUE(id);
    auto job = engine.apply_edit_job(*id, edits::ApplyRedactions{});
    ASSERT_TRUE(job) << job.error().message();
    ASSERT_TRUE(*job);
    JobResult result = testing::run_job(std::move(**job));
    EXPECT_FALSE(engine.document(*id)->last_redaction());
    ASSERT_TRUE(engine.finish_edit(std::move(result)));
    const auto& summary = engine.document(*id)->last_redaction();
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->marks_applied, 1u);
    EXPECT_EQ(summary->glyphs_removed, 6u);
}

// The marked file with an update after it that stores the page's content again, so
// that the older revision holds the words too.
base::SharedBytes marked_pdf_with_an_older_revision() {
    const base::SharedBytes first = marked_pdf("/IC [0 0 0]");
    std::string out(base::as_chars(first.view()));
    const std::string prev = out.substr(out.rfind("startxref") + 10, out.rfind("%%EOF") - out.rfind("startxref") - 11);
    const std::size_t at = out.size();
    out += "5 0 obj\n" + stream("", kText) + "\nendobj\n";
    const std::size_t xref = out.size();
    char line[24];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", at);
    out += std::string("xref\n5 1\n") + line + "trailer\n<< /Size 7 /Root 1 0 R /Prev " + prev + " >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return base::SharedBytes::copy_of(std::string_view(out));
}

// What outside readers find in a saved file: every stream inflated by qpdf (its QDF
// form, no object streams), with the bytes of every revision it keeps, and the text
// pdftotext reads.
struct OutsideReading {
    std::string streams;
    std::string text;
};

OutsideReading read_outside(const testing::TempDir& dir, const base::SharedBytes& bytes) {
    const auto saved = dir.file("saved.pdf");
    const auto qdf = dir.file("saved-qdf.pdf");
    testing::write_file(saved, bytes);
    const auto expanded = testing::run_command("qpdf --qdf --object-streams=disable '" + saved.string() + "' '" +
                                               qdf.string() + "'");
    EXPECT_EQ(expanded.status, 0) << expanded.output;
    const auto text = testing::run_command("pdftotext '" + saved.string() + "' - 2>/dev/null");
    EXPECT_EQ(text.status, 0);
    const base::SharedBytes inflated = testing::read_bytes(qdf);
    return {std::string(base::as_chars(bytes.view())) + std::string(base::as_chars(inflated.view())), text.output};
}

// An apply in the window's session leaves its words in no file a save writes: the save
// after it rewrites the whole file (the older revision that held them too is gone),
// also after further edits, and a later save over the written file appends to the
// redacted bytes. Only undoing the apply before the save brings the words back.
TEST(RedactionArms, NoSaveAfterAnApplyWritesTheRemovedWordsUnlessTheApplyIsUndone) {
    ASSERT_TRUE(testing::have_tool("qpdf"));
    ASSERT_TRUE(testing::have_tool("pdftotext"));
    struct Case {
        std::string name;
        std::function<void(Engine&, DocId, const std::string&)> after_apply;
        bool words_back;
    };
    const auto save_over = [](Engine& engine, DocId id, const std::string& path) {
        JobResult result = testing::run_job(*engine.save_job(id, SaveMode::Incremental, path));
        ASSERT_TRUE(result.outcome) << result.outcome.error().message();
        ASSERT_TRUE(engine.finish_save(std::move(result)));
    };
    const std::vector<Case> cases = {
        {"saved at once", [](Engine&, DocId, const std::string&) {}, false},
        {"another edit first",
         [](Engine& engine, DocId id, const std::string&) { ASSERT_TRUE(engine.apply_edit(id, edits::RotatePages{{0}, 90})); },
         false},
        {"saved, edited and saved again over the written file",
         [&](Engine& engine, DocId id, const std::string& path) {
             save_over(engine, id, path);
             ASSERT_TRUE(engine.apply_edit(id, edits::SetDocumentInfo{"Title", "Redacted copy"}));
         },
         false},
        {"the apply undone", [](Engine& engine, DocId id, const std::string&) { ASSERT_TRUE(engine.undo(id)); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        const std::string path = dir.file("doc.pdf").string();
        Engine engine;
        auto id = engine.open(OpenRequest::file_bytes("doc.pdf", std::nullopt, marked_pdf_with_an_older_revision(),
                                                      std::nullopt));
        ASSERT_TRUE(id);
        ASSERT_TRUE(engine.apply_edit(*id, edits::ApplyRedactions{}));
        c.after_apply(engine, *id, path);
        save_over(engine, *id, path);
        const base::SharedBytes written = testing::read_bytes(path);
        EXPECT_EQ(testing::qpdf_check(dir, written).status, 0);
        const OutsideReading read = read_outside(dir, written);
        EXPECT_NE(read.text.find("PUBLIC"), std::string::npos) << read.text;
        EXPECT_EQ(read.text.find("SECRET") != std::string::npos, c.words_back) << read.text;
        EXPECT_EQ(read.streams.find("SECRET") != std::string::npos, c.words_back);
    }
}

TEST(RedactionArms, RefusalsAndClearing) {
    Engine engine;
    auto id = engine.open(
        OpenRequest::file_bytes("doc.pdf", std::nullopt, marked_pdf("/OverlayText <FEFF03B1>"), std::nullopt));
    ASSERT_TRUE(id);
    const std::uint64_t revision = engine.document(*id)->revision();
    auto refused = engine.apply_edit(*id, edits::ApplyRedactions{});
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().message().find("(U+03B1) in the overlay text of a redaction mark on page 1"),
              std::string::npos)
        << refused.error().message();
    EXPECT_EQ(engine.document(*id)->revision(), revision);
    // A page list without the marked page applies nothing.
    auto elsewhere = engine.apply_edit(*id, edits::ApplyRedactions{PageList{3}});
    ASSERT_FALSE(elsewhere);
    EXPECT_EQ(elsewhere.error().message(), "there are no redaction marks to apply");
    ASSERT_TRUE(engine.apply_edit(*id, edits::RemoveRedactionMarks{}));
    EXPECT_EQ(engine.document(*id)->redaction_mark_count(), 0u);
    EXPECT_EQ(engine.document(*id)->last_undo_label(), "Remove redaction marks");
    EXPECT_FALSE(engine.apply_edit(*id, edits::RemoveRedactionMarks{}));
}

// A redaction mark, or a note, at (x, 100) on the first page.
Edit new_mark(float x) {
    annot::CommentKind::Redact redact;
    redact.quads = {annot::Quad{x, 110, x + 20, 110, x, 100, x + 20, 100}};
    annot::NewComment comment;
    comment.kind = std::move(redact);
    comment.style = annot::CommentStyle::for_kind(comment.kind);
    return edits::AddComment{std::move(comment)};
}

Edit new_note(float x) {
    annot::NewComment comment;
    comment.kind = annot::CommentKind::Note{annot::NoteIcon::Key, {x, 300}};
    comment.style = annot::CommentStyle::for_kind(comment.kind);
    comment.contents = "note";
    return edits::AddComment{std::move(comment)};
}

// The count of marks is kept with the comment list: after every kind of change of
// the list (in place, on a job, by undo and redo) it is the count of the list as it
// now is.
TEST(RedactionArms, TheMarkCountFollowsEveryChangeOfTheComments) {
    Engine engine;
    auto opened = engine.open(OpenRequest::file_bytes("doc.pdf", std::nullopt, marked_pdf("/IC [0 0 0]"), std::nullopt));
    ASSERT_TRUE(opened);
    const DocId id = *opened;
    const OpenDocument& doc = *engine.document(id);
    const auto first_mark = [&]() -> AnnotRef {
        for (const CommentEntry& c : doc.summary().comments)
            if (c.subtype == "Redact") return AnnotRef{c.id, c.index, c.subtype};
        return {};
    };
    const auto on_a_job = [&](Edit edit) -> std::expected<void, EngineError> {
        auto job = engine.apply_edit_job(id, std::move(edit));
        if (!job) return std::unexpected(job.error());
        if (!*job) return {};
        return engine.finish_edit(testing::run_job(std::move(**job)));
    };
    const auto undo = [&]() -> std::expected<void, EngineError> {
        if (auto undone = engine.undo(id); !undone) return std::unexpected(undone.error());
        return {};
    };
    const auto redo = [&]() -> std::expected<void, EngineError> {
        if (auto redone = engine.redo(id); !redone) return std::unexpected(redone.error());
        return {};
    };
    edits::Batch batch{"Mark for redaction", {}};
    for (int i = 0; i < 150; ++i) batch.edits.push_back(new_mark(static_cast<float>(i)));
    const struct {
        std::string_view step;
        std::function<std::expected<void, EngineError>()> run;
        std::uint64_t marks;
    } steps[] = {
        {"a mark added", [&] { return engine.apply_edit(id, new_mark(300)); }, 2},
        {"a note added", [&] { return engine.apply_edit(id, new_note(300)); }, 2},
        {"a mark added on a job", [&] { return on_a_job(new_mark(400)); }, 3},
        {"a batch of marks on a job", [&] { return on_a_job(batch); }, 153},
        {"the batch undone", undo, 3},
        {"the batch redone", redo, 153},
        {"a mark deleted", [&] { return engine.apply_edit(id, edits::DeleteComment{0, first_mark()}); }, 152},
        {"the deletion undone", undo, 153},
        {"the deletion redone", redo, 152},
        {"the marks removed", [&] { return engine.apply_edit(id, edits::RemoveRedactionMarks{}); }, 0},
        {"their removal undone", undo, 152},
    };
    EXPECT_EQ(doc.redaction_mark_count(), 1u);
    for (const auto& s : steps) {
        auto done = s.run();
        ASSERT_TRUE(done) << s.step << ": " << done.error().message();
        EXPECT_EQ(doc.redaction_mark_count(), s.marks) << s.step;
        EXPECT_EQ(doc.redaction_mark_count(), count_redaction_marks(doc.summary().comments)) << s.step;
    }
}

TEST(RedactionArms, HiddenInformationIsListedRemovedAndSanitised) {
    Engine engine;
    auto id = engine.open(OpenRequest::file_bytes("doc.pdf", std::nullopt, marked_pdf("/IC [0 0 0]"), std::nullopt));
    ASSERT_TRUE(id);
    const std::vector<HiddenInfoCount> counts = hidden_information(*engine.document(*id));
    ASSERT_EQ(counts.size(), redact::kHiddenInfoCategories);
    EXPECT_EQ(counts[static_cast<std::size_t>(redact::HiddenInfoCategory::CommentsAndMarkups)].count, 0u);
    // Nothing of the chosen kind: the removal is refused and no step is added.
    auto none = engine.apply_edit(*id, edits::RemoveHiddenInformation{{HiddenInfoCategory::Bookmarks}});
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().message(), "there are no redaction marks to apply");
    ASSERT_TRUE(engine.apply_edit(*id, edits::SanitizeDocument{}));
    EXPECT_EQ(engine.document(*id)->last_undo_label(), "Sanitize document");
}

}  // namespace
}  // namespace zantorel::engine

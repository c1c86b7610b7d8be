// The comment, stamp and link arms through Engine::apply_edit, the summary's comment
// and link records, the display copy and the written web addresses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine_fixture.hpp"
#include "services.hpp"
#include "zantorel/annot/list.hpp"
#include "zantorel/engine/comments.hpp"

namespace zantorel::engine {
namespace {

using namespace testing;
using K = annot::CommentKind;

const std::string kDocs = "/usr/share/doc/texlive-doc";

// One page with a link, a note stored inside Annots and a square.
base::SharedBytes commented_pdf() {
    return make_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R "
                     "<< /Type /Annot /Subtype /Text /Rect [10 700 10.05 714] /Contents (inline) >> 5 0 R] >>",
                     "<< /Type /Annot /Subtype /Link /Rect [100 100 200 120] /A << /S /URI /URI (http://a.org) >> >>",
                     "<< /Type /Annot /Subtype /Square /Rect [300 300 400 400] /C [1 0 0] /NM (sq) /T (Ann) "
                     "/M (D:20240105102233+01'00') >>"});
}

DocId open_bytes(Engine& engine, const base::SharedBytes& bytes, const std::string& name = "test.pdf") {
    engine.clock_override = [] { return std::int64_t{1704450000}; };
    auto id = engine.open(OpenRequest::file_bytes(name, std::nullopt, bytes, std::nullopt));
    EXPECT_TRUE(id) << (id ? "" : id.error().message());
    return id ? *id : DocId{};
}

AnnotRef ref_of(const CommentEntry& e) { return AnnotRef{e.id, e.index, e.subtype}; }

const CommentEntry* find_subtype(const OpenDocument& doc, std::string_view subtype) {
    for (const CommentEntry& e : doc.summary().comments)
        if (e.subtype == subtype) return &e;
    return nullptr;
}

TEST(CommentArms, ListsAtOpeningAndAfterChangesAgree) {
    Engine engine;
    const DocId id = open_bytes(engine, commented_pdf());
    const OpenDocument& doc = *engine.document(id);
    const std::vector<CommentEntry> at_opening = doc.summary().comments;
    ASSERT_EQ(at_opening.size(), 2u);
    EXPECT_EQ(at_opening[0].subtype, "Text");
    EXPECT_FALSE(at_opening[0].id);
    EXPECT_EQ(at_opening[1].id, (cos::ObjectId{5, 0}));
    EXPECT_EQ(at_opening[1].modified, "D:20240105102233+01'00'");
    EXPECT_EQ(at_opening[1].date, "2024-01-05 10:22");
    EXPECT_EQ(services::list_comments(doc.editor()->document), at_opening);

    // The link record joins what the comment layer lists with what a click follows.
    ASSERT_EQ(doc.links().size(), 1u);
    const LinkRecord& link = doc.links()[0];
    EXPECT_EQ(link.id, (cos::ObjectId{4, 0}));
    EXPECT_EQ(link.target.uri, "http://a.org");
    EXPECT_EQ(link.destination, annot::LinkTarget{annot::LinkTarget::Web{"http://a.org"}});

    // An inline comment is named by its position and subtype; a wrong subtype is gone.
    ASSERT_TRUE(engine.apply_edit(id, edits::ReplyToComment{0, ref_of(at_opening[0]), "answer", "Bo"}));
    EXPECT_EQ(doc.summary().comments.size(), 3u);
    auto wrong = engine.apply_edit(id, edits::LockComment{0, AnnotRef{std::nullopt, 1, "Square"}, true});
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().message(), "that comment no longer exists");
    EXPECT_EQ(doc.comment(0, 2)->subtype, "Square");
}

TEST(CommentArms, EveryKindOfEditWithUndoToTheSameBytes) {
    Engine engine;
    const DocId id = open_bytes(engine, commented_pdf());
    const OpenDocument& doc = *engine.document(id);
    const base::SharedBytes original = *engine.save_bytes(id, SaveMode::Incremental);
    const AnnotRef square = ref_of(*find_subtype(doc, "Square"));
    const std::vector<Edit> edits = {
        edits::AddComment{annot::NewComment{annot::CommentStyle::for_kind(K::Note{}), "note", "Ann",
                                            K::Note{annot::NoteIcon::Key, {50, 600}}, 0}},
        edits::EditComment{0, square, "text"},
        edits::SetCommentStatus{0, square, ReviewStatus::Accepted, "Ann"},
        edits::SetCommentCheckmark{0, square, true, "Ann"},
        edits::MoveComment{0, square, 10, 10},
        edits::ResizeComment{0, square, Rect{300, 300, 450, 420}},
        edits::SetCommentStyle{0, square, CommentStyleChange{annot::Rgb{0, 0, 1}, 0.5, 3, std::nullopt}},
        edits::SetCommentFill{0, square, CommentFillChange{annot::Rgb{1, 1, 0}}},
        edits::SetCommentDetails{0, square, CommentDetailsChange{std::string("Bo"), std::string("Topic"), std::nullopt}},
        edits::ReplaceText{0, {{100, 712, 200, 712, 100, 700, 200, 700}}, "new", "Ann"},
        edits::AddLink{0, Rect{10, 10, 60, 30}, annot::LinkTarget::Page{0}, annot::LinkStyle{}},
        edits::LockComment{0, square, true},
        edits::LockComment{0, square, false},
        edits::DeleteComment{0, square},
    };
    for (const Edit& edit : edits) {
        auto applied = engine.apply_edit(id, edit);
        ASSERT_TRUE(applied) << edit.label().text << ": " << applied.error().message();
        TempDir dir;
        EXPECT_EQ(qpdf_check(dir, *engine.save_bytes(id, SaveMode::Incremental)).status, 0) << edit.label().text;
    }
    EXPECT_FALSE(find_subtype(doc, "Square"));
    for (std::size_t i = 0; i < edits.size(); ++i) {
        auto undone = engine.undo(id);
        ASSERT_TRUE(undone) << i << ": " << undone.error().message();
    }
    const base::SharedBytes after = *engine.save_bytes(id, SaveMode::Incremental);
    EXPECT_TRUE(std::ranges::equal(after.view(), original.view()));
}

TEST(CommentArms, RefusalsOfTheArms) {
    Engine engine;
    const DocId id = open_bytes(engine, commented_pdf());
    const OpenDocument& doc = *engine.document(id);
    const AnnotRef square = ref_of(*find_subtype(doc, "Square"));
    ASSERT_TRUE(engine.apply_edit(id, edits::LockComment{0, square, true}));
    auto locked = engine.apply_edit(id, edits::EditComment{0, square, "x"});
    EXPECT_EQ(locked.error().message(), "the comment is locked");
    auto links_none = engine.apply_edit(id, edits::RemoveAllLinks{PageList{5}});
    EXPECT_EQ(links_none.error().message(), "there are no links to remove");
    auto none_found = engine.apply_edit(id, edits::CreateLinksFromText{{}, {}});
    EXPECT_EQ(none_found.error().message(), "no web addresses were found");
    auto image = engine.apply_edit(id, edits::AddStamp{0, ArtworkFile{"a.png", base::SharedBytes::copy_of(std::string_view("\x89PNG")), 0},
                                                       Rect{10, 10, 10, 10}, "a", ""});
    EXPECT_EQ(image.error().message(), "a.png: use a PNG, JPEG, JPEG 2000, TIFF, GIF or BMP image");
    // A failing second step of a replacement leaves no strike-out behind.
    const std::size_t before = doc.summary().comments.size();
    edits::ReplaceText replace{0, {{100, 712, 200, 712, 100, 700, 200, 700}}, "new", "Ann"};
    replace.caret_style.colour.r = NAN;
    EXPECT_EQ(engine.apply_edit(id, replace).error().message(), "invalid style");
    EXPECT_EQ(doc.summary().comments.size(), before);
    auto not_link = engine.apply_edit(id, edits::DeleteLink{0, AnnotRef{cos::ObjectId{5, 0}, 0, "Link"}});
    EXPECT_EQ(not_link.error().message(), "that annotation isn't a link");
    auto gone = engine.apply_edit(id, edits::DeleteLink{0, AnnotRef{cos::ObjectId{77, 0}, 0, "Link"}});
    EXPECT_EQ(gone.error().message(), "that link no longer exists");
}

TEST(CommentArms, StampFromAPdfPage) {
    Engine engine;
    const DocId id = open_bytes(engine, simple_pdf());
    const ArtworkFile art{"logo.pdf", commented_pdf(), 0};
    ASSERT_TRUE(engine.apply_edit(id, edits::AddStamp{0, art, Rect{300, 400, 300, 400}, "logo", "Ann"}));
    const CommentEntry* stamp = find_subtype(*engine.document(id), "Stamp");
    ASSERT_TRUE(stamp);
    // A 612 x 792 page clicked at a point: scaled to 200 points on its longer side.
    EXPECT_NEAR(stamp->rect[3] - stamp->rect[1], 200, 0.01);
    EXPECT_NEAR(stamp->rect[0], 300 - 200 * 612.0 / 792 / 2, 0.01);
}

TEST(CommentArms, MovedCommentWithoutAppearanceIsDrawnAtItsNewPlace) {
    Engine engine;
    const DocId id = open_bytes(engine, commented_pdf());
    DocumentState& state = state_of(engine, id);
    EXPECT_EQ(state.editor->comment_cache.entries.size(), 1u);  // the square (the note sits inside Annots)
    const base::SharedBytes first = state.render_bytes;
    const AnnotRef square = ref_of(*find_subtype(*engine.document(id), "Square"));
    ASSERT_TRUE(engine.apply_edit(id, edits::MoveComment{0, square, 50, 0}));
    // The display copy was made again: the square's new appearance sits at its new Rect.
    auto copy = cos::Document::open(state.render_bytes, std::nullopt);
    ASSERT_TRUE(copy);
    const std::vector<annot::CommentListEntry> shown = annot::list_comments(*copy);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].rect[0], 350);
    EXPECT_EQ(state.editor->comment_cache.misses, 1u);  // emptied and filled again
}

TEST(CommentArms, PaperPdfPassesTheOutsideTools) {
    const std::string paper = kDocs + "/latex/hyperref/paper.pdf";
    if (!std::filesystem::exists(paper) || !have_tool("qpdf") || !have_tool("mutool") || !have_tool("pdfdetach"))
        GTEST_SKIP() << "paper.pdf, qpdf, mutool or pdfdetach missing";
    Engine engine;
    const DocId id = open_bytes(engine, read_bytes(paper), "paper.pdf");
    const std::size_t links_before = engine.document(id)->links().size();
    const std::vector<Edit> edits = {
        edits::AddComment{annot::NewComment{annot::CommentStyle::for_kind(K::Note{}), "Note text", "Ann",
                                            K::Note{annot::NoteIcon::Comment, {100, 700}}, 0}},
        edits::AddComment{annot::NewComment{annot::CommentStyle::for_kind(K::TextMarkup{}), "", "Ann",
                                            K::TextMarkup{annot::MarkupKind::Highlight, {{72, 710, 300, 710, 72, 698, 300, 698}}},
                                            0}},
        edits::AddComment{annot::NewComment{annot::CommentStyle::for_kind(K::FileAttachment{}), "", "Ann",
                                            K::FileAttachment{annot::FileIcon::Paperclip, {400, 700}, "data.txt",
                                                              base::ByteVec{'4', '2', '\n'}},
                                            0}},
        edits::AddLink{0, Rect{72, 72, 200, 90}, annot::LinkTarget::Web{"https://example.org"}, annot::LinkStyle{}},
    };
    for (const Edit& edit : edits) ASSERT_TRUE(engine.apply_edit(id, edit)) << edit.label().text;
    EXPECT_EQ(engine.document(id)->links().size(), links_before + 1);
    TempDir dir;
    const auto saved = *engine.save_bytes(id, SaveMode::Incremental);
    EXPECT_EQ(qpdf_check(dir, saved).status, 0);
    const auto out = dir.file("out.pdf");
    write_file(out, saved);
    const CommandResult annots = run_command("mutool show '" + out.string() + "' pages/1/Annots");
    ASSERT_EQ(annots.status, 0) << annots.output;
    // The note, then its pop-up.
    std::vector<std::string> numbers;
    for (std::size_t at = 0; (at = annots.output.find(" 0 R", at)) != std::string::npos; at += 4) {
        std::size_t start = annots.output.rfind(' ', at - 1);
        start = start == std::string::npos ? 0 : start + 1;
        numbers.push_back(annots.output.substr(start, at - start));
    }
    ASSERT_GE(numbers.size(), 4u);
    const std::string popup = run_command("mutool show '" + out.string() + "' " + numbers[numbers.size() - 4]).output;
    EXPECT_NE(popup.find("/Popup"), std::string::npos) << popup;
    const CommandResult detach = run_command("cd '" + dir.file("").string() + "' && pdfdetach -saveall out.pdf");
    EXPECT_EQ(detach.status, 0) << detach.output;
    EXPECT_EQ(read_bytes(dir.file("data.txt")).size(), 3u);
    const CommandResult qjson = run_command("qpdf --json '" + out.string() + "'");
    EXPECT_NE(qjson.output.find("/QuadPoints"), std::string::npos);
    EXPECT_NE(qjson.output.find("/FileAttachment"), std::string::npos);
}

TEST(CommentSummary, TextAndTypeNames) {
    auto entry = [](std::uint64_t page, std::string subtype, std::optional<std::string> author) {
        CommentEntry e;
        e.page = page;
        e.subtype = std::move(subtype);
        e.author = std::move(author);
        return e;
    };
    EXPECT_EQ(comment_summary_text("a.pdf", {}, CommentSort::Page),
              "Summary of Comments on a.pdf\n\nThis document has no comments.\n");
    std::vector<CommentEntry> list = {entry(1, "Text", "bob"), entry(1, "FreeText", "Alice"), entry(4, "Square", std::nullopt)};
    list[1].intent = "FreeTextCallout";
    list[0].name = "n1";
    list.push_back(entry(1, "Text", "Cy"));
    list.back().in_reply_to = "n1";
    list.back().contents = "a\r\nb";
    EXPECT_EQ(comment_type_name(list[1]), "Callout");
    EXPECT_EQ(comment_summary_text("a.pdf", list, CommentSort::Page),
              "Summary of Comments on a.pdf\n\nPage: 2\nNumber: 1  Author: bob  Subject: Sticky Note  Date: \n"
              "    Author: Cy  Subject: Reply  Date: \n    a\n    b\n\n"
              "Number: 2  Author: Alice  Subject: Callout  Date: \n\n"
              "Page: 5\nNumber: 1  Author:   Subject: Rectangle  Date: \n\n");
    const std::string by_author = comment_summary_text("a.pdf", list, CommentSort::Author);
    EXPECT_LT(by_author.find("Subject: Rectangle  Page: 5"), by_author.find("Author: Alice"));
    EXPECT_LT(by_author.find("Author: Alice"), by_author.find("Author: bob"));
}

// The summary as a new document: its title and the text a reader takes out of it.
TEST(CommentSummary, TheSummaryDocumentHoldsTheText) {
    Engine engine;
    const DocId id = open_bytes(
        engine,
        testing::make_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>",
                           "<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /T (Ann) /Contents (Check the totals) >>"}),
        "budget.pdf");
    auto bytes = engine.comment_summary_document(id, CommentSort::Page);
    ASSERT_TRUE(bytes) << bytes.error().message();
    TempDir dir;
    const auto path = dir.file("summary.pdf");
    write_file(path, *bytes);
    EXPECT_EQ(run_command("qpdf --check '" + path.string() + "'").status, 0);
    const CommandResult info = run_command("pdfinfo '" + path.string() + "'");
    EXPECT_NE(info.output.find("Summary of Comments on budget.pdf"), std::string::npos) << info.output;
    const CommandResult text = run_command("pdftotext '" + path.string() + "' -");
    EXPECT_NE(text.output.find("Author: Ann"), std::string::npos) << text.output;
    EXPECT_NE(text.output.find("Subject: Sticky Note"), std::string::npos) << text.output;
    EXPECT_NE(text.output.find("Check the totals"), std::string::npos) << text.output;
    EXPECT_EQ(engine.comment_summary_document(DocId{id.value + 1}, CommentSort::Page).error().kind(),
              EngineError::Kind::NoSuchDocument);
}

TEST(WebAddressLinks, FlattenedTextAndCandidates) {
    render::PageText text;
    for (std::string g : {"w", "w", "w", ".", "a", ".", "o", "r", "g", "x"}) text.glyphs.push_back({g, {}, 1, 0});
    text.lines = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1};
    text.space_before = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    std::vector<annot::AddressMatch> matches;
    const auto spans = flatten_page_text(text, matches);
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0].address, "http://www.a.or");  // the next line starts a new word
    EXPECT_EQ(spans[0], (render::GlyphSpan{0, 7}));

    const PageRecord turned{Rect{0, 0, 612, 792}, 792, 612, 90};
    const Point p = view_to_pdf(turned, 0, 0);
    EXPECT_DOUBLE_EQ(p.x, 0);
    EXPECT_DOUBLE_EQ(p.y, 0);

    const std::string paper = kDocs + "/latex/hyperref/paper.pdf";
    if (!std::filesystem::exists(paper)) GTEST_SKIP() << "the LaTeX documentation is not installed";
    Engine engine;
    const DocId id = open_bytes(engine, read_bytes(paper), "paper.pdf");
    for (const LinkCandidate& c : engine.find_web_address_links(id)) {
        EXPECT_FALSE(c.rects.empty());
        for (const LinkRecord& link : engine.document(id)->links())
            for (const Rect& r : c.rects) {
                if (link.page != c.page) continue;
                EXPECT_FALSE(r.x1 > link.rect.x0 && r.x0 < link.rect.x1 && r.y1 > link.rect.y0 && r.y0 < link.rect.y1);
            }
    }
}

}  // namespace
}  // namespace zantorel::engine

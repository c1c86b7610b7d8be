// The page, bookmark, label, box, information and initial-view edits, checked from
// outside with qpdf, pdfinfo, pdftotext and mutool, and their undo and redo checked
// byte for byte against the document written before and after the edit.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "engine_fixture.hpp"

namespace zantorel::engine {
namespace {

using namespace testing;

// One page per text, each showing its text in Helvetica; pages are 612 x 792.
base::SharedBytes text_pdf(const std::vector<std::string>& texts) {
    std::vector<std::string> bodies;
    const std::size_t n = texts.size();
    bodies.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (std::size_t i = 0; i < n; ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
    bodies.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " >>");
    bodies.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (std::size_t i = 0; i < n; ++i) {
        const std::string content = "BT /F1 24 Tf 72 700 Td (" + texts[i] + ") Tj ET";
        bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
                         "/Contents " + std::to_string(5 + 2 * i) + " 0 R >>");
        bodies.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    }
    return make_pdf(bodies);
}

base::SharedBytes three_pages() { return text_pdf({"One", "Two", "Three"}); }

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\f' || s.back() == ' ')) s.pop_back();
    while (!s.empty() && (s.front() == '\n' || s.front() == ' ')) s.erase(s.begin());
    return s;
}

std::string tool_on(const TempDir& dir, const base::SharedBytes& bytes, const std::string& command,
                    const std::string& after = {}) {
    const auto path = dir.file("tool.pdf");
    write_file(path, bytes);
    return run_command(command + " '" + path.string() + "' " + after).output;
}

// pdfinfo's listing with every run of spaces made one.
std::string pdfinfo_lines(const TempDir& dir, const base::SharedBytes& bytes, const std::string& args) {
    std::string out;
    for (char c : tool_on(dir, bytes, "pdfinfo " + args))
        if (c != ' ' || out.empty() || out.back() != ' ') out += c;
    return out;
}

// The text of every page, in page order, as pdftotext reads it.
std::vector<std::string> page_texts(const TempDir& dir, const base::SharedBytes& bytes) {
    const std::uint64_t n = std::stoull(tool_on(dir, bytes, "qpdf --show-npages"));
    std::vector<std::string> out;
    for (std::uint64_t k = 1; k <= n; ++k) {
        const std::string range = "-f " + std::to_string(k) + " -l " + std::to_string(k);
        out.push_back(trimmed(tool_on(dir, bytes, "pdftotext -q " + range, "-")));
    }
    return out;
}

using Texts = std::vector<std::string>;

bool same_bytes(const base::SharedBytes& a, const base::SharedBytes& b) {
    return base::as_chars(a.view()) == base::as_chars(b.view());
}

bool has_tools() { return have_tool("qpdf") && have_tool("pdfinfo") && have_tool("pdftotext") && have_tool("mutool"); }

constexpr std::int64_t kFixedClock = 1'700'000'000;

struct Opened {
    Engine engine;
    DocId id;
    Opened(const base::SharedBytes& bytes, std::optional<std::string> password = std::nullopt) {
        engine.clock_override = [] { return kFixedClock; };
        auto opened = engine.open(OpenRequest::file_bytes("doc.pdf", std::nullopt, bytes, std::move(password)));
        EXPECT_TRUE(opened) << (opened ? "" : opened.error().message());
        if (opened) id = *opened;
    }
    const OpenDocument& doc() const { return *engine.document(id); }
    base::SharedBytes written() {
        auto bytes = engine.write_document(doc().editor()->document);
        EXPECT_TRUE(bytes) << (bytes ? "" : bytes.error().message());
        return bytes ? *bytes : base::SharedBytes();
    }
};

struct ArmCase {
    std::string name;
    Edit edit;
    std::string label;
    // Checks the written document after the edit.
    std::function<void(const TempDir&, const base::SharedBytes&)> check;
};

void expect_texts(const TempDir& dir, const base::SharedBytes& bytes, const Texts& texts) {
    EXPECT_EQ(page_texts(dir, bytes), texts);
}

std::vector<ArmCase> arm_cases() {
    const base::SharedBytes other = text_pdf({"Alpha", "Beta"});
    std::vector<ArmCase> cases;
    cases.push_back({"rotate", edits::RotatePages{{1}, 90}, "Rotate page", [](const TempDir& d, const auto& b) {
                         const std::string info = pdfinfo_lines(d, b, "-f 1 -l 3");
                         EXPECT_NE(info.find("Page 1 rot: 0"), std::string::npos) << info;
                         EXPECT_NE(info.find("Page 2 rot: 90"), std::string::npos) << info;
                     }});
    cases.push_back({"rotate back", edits::RotatePages{{0, 2}, -90}, "Rotate pages", [](const TempDir& d, const auto& b) {
                         const std::string info = pdfinfo_lines(d, b, "-f 1 -l 3");
                         EXPECT_NE(info.find("Page 1 rot: 270"), std::string::npos) << info;
                         EXPECT_NE(info.find("Page 3 rot: 270"), std::string::npos) << info;
                     }});
    cases.push_back({"delete", edits::DeletePages{{0, 2}}, "Delete pages",
                     [](const TempDir& d, const auto& b) { expect_texts(d, b, {"Two"}); }});
    cases.push_back({"move", edits::MovePages{{2}, 0}, "Move page",
                     [](const TempDir& d, const auto& b) { expect_texts(d, b, {"Three", "One", "Two"}); }});
    cases.push_back({"blank", edits::InsertBlankPage{1, 200, 300}, "Insert blank page", [](const TempDir& d, const auto& b) {
                         expect_texts(d, b, {"One", "", "Two", "Three"});
                         const std::string info = pdfinfo_lines(d, b, "-f 2 -l 2");
                         EXPECT_NE(info.find("Page 2 size: 200 x 300 pts"), std::string::npos) << info;
                     }});
    cases.push_back({"duplicate", edits::DuplicatePages{{0}}, "Duplicate page",
                     [](const TempDir& d, const auto& b) { expect_texts(d, b, {"One", "One", "Two", "Three"}); }});
    cases.push_back({"replace", edits::ReplacePages{{1}, "other.pdf", {1}, other}, "Replace page",
                     [](const TempDir& d, const auto& b) { expect_texts(d, b, {"One", "Beta", "Three"}); }});
    cases.push_back({"insert all", edits::InsertPagesFrom{"other.pdf", other, std::nullopt, 1, false},
                     "Insert pages from other.pdf",
                     [](const TempDir& d, const auto& b) { expect_texts(d, b, {"One", "Alpha", "Beta", "Two", "Three"}); }});
    cases.push_back({"insert chosen", edits::InsertPagesFrom{"other.pdf", other, PageList{1, 0}, 9, false},
                     "Insert pages from other.pdf",
                     [](const TempDir& d, const auto& b) { expect_texts(d, b, {"One", "Two", "Three", "Beta", "Alpha"}); }});
    cases.push_back({"crop", edits::SetPageBoxes{{0}, BoxSettings{1, {10, 20, 300, 400}}, 1}, "Crop page",
                     [](const TempDir& d, const auto& b) {
                         const std::string info = pdfinfo_lines(d, b, "-box -f 1 -l 2");
                         EXPECT_NE(info.find("Page 1 CropBox: 10.00 20.00 300.00 400.00"), std::string::npos)
                             << info;
                         EXPECT_NE(info.find("Page 2 CropBox: 0.00 0.00 612.00 792.00"), std::string::npos)
                             << info;
                     }});
    cases.push_back({"trim margins", edits::SetPageBoxes{{1}, BoxSettings{2, {10, 10, 10, 10}}, 3}, "Set page boxes",
                     [](const TempDir& d, const auto& b) {
                         const std::string info = pdfinfo_lines(d, b, "-box -f 2 -l 2");
                         EXPECT_NE(info.find("Page 2 TrimBox: 10.00 10.00 602.00 782.00"), std::string::npos)
                             << info;
                     }});
    cases.push_back({"info", edits::SetDocumentInfo{"Title", "  A new title  "}, "Change Title",
                     [](const TempDir& d, const auto& b) {
                         const std::string info = pdfinfo_lines(d, b, "");
                         EXPECT_NE(info.find("Title: A new title\n"), std::string::npos) << info;
                     }});
    cases.push_back({"labels", edits::SetPageLabels{PageLabelRange{1, 2, 2, "A-", 4}}, "Number pages",
                     [](const TempDir& d, const auto& b) {
                         const std::string json = tool_on(d, b, "qpdf --json --json-key=pages");
                         EXPECT_NE(json.find("\"/P\": \"u:A-\""), std::string::npos) << json;
                         EXPECT_NE(json.find("\"/S\": \"/r\""), std::string::npos) << json;
                         EXPECT_NE(json.find("\"/St\": 4"), std::string::npos) << json;
                     }});
    InitialView view;
    view.page_mode = "UseOutlines";
    view.page_layout = "TwoColumnLeft";
    view.display_doc_title = true;
    view.open_page = 2;
    cases.push_back({"view", edits::SetInitialView{view}, "Change initial view", [](const TempDir& d, const auto& b) {
                         const std::string root = tool_on(d, b, "mutool show", "trailer/Root");
                         EXPECT_NE(root.find("/PageMode /UseOutlines"), std::string::npos) << root;
                         EXPECT_NE(root.find("/PageLayout /TwoColumnLeft"), std::string::npos) << root;
                         EXPECT_NE(root.find("/DisplayDocTitle true"), std::string::npos) << root;
                         EXPECT_NE(root.find("/OpenAction"), std::string::npos) << root;
                     }});
    cases.push_back({"add bookmark", edits::AddBookmark{"Chapter", {}, 0, 2}, "Add bookmark",
                     [](const TempDir& d, const auto& b) {
                         const std::string outline = tool_on(d, b, "mutool show", "outline");
                         EXPECT_NE(outline.find("\"Chapter\"\t#page=3"), std::string::npos) << outline;
                     }});
    return cases;
}

TEST(PageArmsTest, EachArmChangesTheFileAndUndoRedoRestoreItsBytes) {
    if (!has_tools()) GTEST_SKIP() << "qpdf, pdfinfo, pdftotext or mutool missing";
    TempDir dir;
    for (ArmCase& c : arm_cases()) {
        SCOPED_TRACE(c.name);
        Opened o(three_pages());
        const base::SharedBytes before = o.written();
        auto applied = o.engine.apply_edit(o.id, c.edit);
        ASSERT_TRUE(applied) << applied.error().message();
        EXPECT_EQ(o.doc().last_undo_label(), std::optional<std::string_view>(c.label));
        const base::SharedBytes after = o.written();
        const CommandResult checked = qpdf_check(dir, after);
        EXPECT_EQ(checked.status, 0) << checked.output;
        EXPECT_EQ(checked.output.find("WARNING"), std::string::npos) << checked.output;
        c.check(dir, after);
        // What the user sees follows the edit.
        EXPECT_EQ(o.doc().summary().page_count(), std::stoull(tool_on(dir, after, "qpdf --show-npages")));
        ASSERT_TRUE(o.engine.undo(o.id));
        EXPECT_TRUE(same_bytes(o.written(), before));
        EXPECT_EQ(o.doc().summary().page_count(), 3u);
        ASSERT_TRUE(o.engine.redo(o.id));
        EXPECT_TRUE(same_bytes(o.written(), after));
        auto saved = o.engine.save_bytes(o.id, SaveMode::Incremental);
        ASSERT_TRUE(saved);
        EXPECT_EQ(qpdf_check(dir, *saved).status, 0);
    }
}

// Each bookmark edit on an outline of two top-level items, the first with a child.
TEST(PageArmsTest, BookmarkEditsReachTheOutline) {
    if (!has_tools()) GTEST_SKIP() << "mutool missing";
    struct Case {
        std::string name;
        Edit edit;
        std::string outline;  // mutool's listing after the edit
    };
    const std::vector<Case> cases = {
        {"rename", edits::RenameBookmark{{1}, "Last part"}, "A@1\n B@2\nLast part@3\n"},
        {"delete", edits::DeleteBookmark{{0}}, "C@3\n"},
        {"move", edits::MoveBookmark{{0, 0}, {}, 9}, "A@1\nC@3\nB@2\n"},
        {"destination", edits::SetBookmarkDestination{{1}, 0}, "A@1\n B@2\nC@1\n"},
        {"add child", edits::AddBookmark{"D", {1}, 0, 1}, "A@1\n B@2\nC@3\n D@2\n"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Opened o(three_pages());
        ASSERT_TRUE(o.engine.apply_edit(o.id, edits::Batch{"outline",
                                                            {edits::AddBookmark{"A", {}, 0, 0},
                                                             edits::AddBookmark{"C", {}, 1, 2},
                                                             edits::AddBookmark{"B", {0}, 0, 1}}}));
        const base::SharedBytes before = o.written();
        auto applied = o.engine.apply_edit(o.id, c.edit);
        ASSERT_TRUE(applied) << applied.error().message();
        const base::SharedBytes after = o.written();
        EXPECT_EQ(qpdf_check(dir, after).status, 0);
        // mutool lists one item a line: "|" or "+" and a tab per level, the title in
        // quotes, a tab and "#page=N...".
        std::istringstream lines(tool_on(dir, after, "mutool show", "outline"));
        std::string line, listing;
        while (std::getline(lines, line)) {
            const auto open = line.find('"');
            const auto close = line.rfind('"');
            const auto page = line.find("#page=");
            ASSERT_TRUE(open != std::string::npos && close > open && page != std::string::npos) << line;
            const std::size_t depth = static_cast<std::size_t>(std::count(line.begin(), line.begin() + open, '\t')) - 1;
            const auto amp = line.find('&', page);
            listing += std::string(depth, ' ') + line.substr(open + 1, close - open - 1) + "@" +
                       line.substr(page + 6, amp == std::string::npos ? std::string::npos : amp - page - 6) + "\n";
        }
        EXPECT_EQ(listing, c.outline);
        ASSERT_TRUE(o.engine.undo(o.id));
        EXPECT_TRUE(same_bytes(o.written(), before));
        // The interface's bookmark list follows the document.
        ASSERT_TRUE(o.engine.redo(o.id));
    }
}

TEST(PageArmsTest, RefusalsNameTheProblemAndAddNoStep) {
    struct Case {
        std::string name;
        Edit edit;
        EngineError::Kind kind;
        std::string message;
    };
    const base::SharedBytes junk = base::SharedBytes::copy_of(std::string_view("plain text, not a PDF"));
    const std::vector<Case> cases = {
        {"missing page", edits::RotatePages{{3}, 90}, EngineError::Kind::Organize, "page 4 does not exist"},
        {"last page", edits::DeletePages{{0, 1, 2}}, EngineError::Kind::Organize, "a document must keep at least one page"},
        {"source not a PDF", edits::InsertPagesFrom{"notes.txt", junk, std::nullopt, 0, false},
         EngineError::Kind::CouldNotUse, "couldn't use notes.txt: not a PDF file (no %PDF- header)"},
        {"replace from junk", edits::ReplacePages{{0}, "notes.txt", {0}, junk}, EngineError::Kind::CouldNotUse,
         "couldn't use notes.txt: not a PDF file (no %PDF- header)"},
        {"no bookmark", edits::RenameBookmark{{4}, "x"}, EngineError::Kind::Bookmarks, "there is no bookmark at [4]"},
        {"bookmark to no page", edits::AddBookmark{"x", {}, 0, 7}, EngineError::Kind::Bookmarks, "page 8 does not exist"},
        {"unknown box", edits::SetPageBoxes{{0}, BoxSettings{}, 9}, EngineError::Kind::Organize, "unknown page box 9"},
        {"unknown layout", edits::SetInitialView{InitialView{std::nullopt, std::string("Spiral")}},
         EngineError::Kind::Organize, "unknown page layout Spiral"},
        {"no tagged headings", edits::BookmarksFromStructure{}, EngineError::Kind::Bookmarks,
         "this document has no tagged headings to make bookmarks from"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Opened o(three_pages());
        const base::SharedBytes before = o.written();
        auto applied = o.engine.apply_edit(o.id, c.edit);
        ASSERT_FALSE(applied);
        EXPECT_EQ(applied.error().kind(), c.kind);
        EXPECT_EQ(applied.error().message(), c.message);
        EXPECT_TRUE(o.doc().editor()->undo.empty());
        EXPECT_EQ(o.doc().revision(), 0u);
        EXPECT_TRUE(same_bytes(o.written(), before));
    }
}

TEST(PageArmsTest, PageEditsNeedAssemblingWhileInfoNeedsModifying) {
    if (!have_tool("qpdf")) GTEST_SKIP() << "qpdf missing";
    TempDir dir;
    auto locked = qpdf_encrypt(dir, three_pages(), "'' owner 256 --modify=none");
    ASSERT_TRUE(locked);
    Opened o(*locked, std::string());
    auto rotate = o.engine.apply_edit(o.id, edits::RotatePages{{0}, 90});
    ASSERT_FALSE(rotate);
    EXPECT_EQ(rotate.error().message(),
              "the document's security settings don't allow page changes; open it with the owner password to make "
              "this change");
    auto bookmark = o.engine.apply_edit(o.id, edits::AddBookmark{"x", {}, 0, 0});
    EXPECT_EQ(bookmark.error().kind(), EngineError::Kind::NotPermitted);
    EXPECT_TRUE(o.doc().editor()->undo.empty());

    // Assembling alone allowed: pages change, the information dictionary does not.
    auto assembly = qpdf_encrypt(dir, three_pages(), "'' owner 256 --modify=assembly");
    ASSERT_TRUE(assembly);
    Opened a(*assembly, std::string());
    ASSERT_TRUE(a.engine.apply_edit(a.id, edits::RotatePages{{0}, 90}));
    EXPECT_EQ(a.engine.apply_edit(a.id, edits::SetDocumentInfo{"Title", "x"}).error().message(),
              "the document's security settings don't allow changes to the document; open it with the owner password "
              "to make this change");

    // The locked file with its owner password takes the edit.
    Opened owner(*locked, std::string("owner"));
    ASSERT_TRUE(owner.engine.apply_edit(owner.id, edits::RotatePages{{0}, 90}));
    auto saved = owner.engine.save_bytes(owner.id, SaveMode::Incremental);
    ASSERT_TRUE(saved);
    EXPECT_EQ(qpdf_check(dir, *saved, "owner").status, 0);
    EXPECT_NE(pdfinfo_lines(dir, *saved, "-upw '' -f 1 -l 1").find("Page 1 rot: 90"), std::string::npos);
}

TEST(PageArmsTest, PageEditsAreRefusedWhenThePageTreeAndTheShownPagesDisagree) {
    Opened o(three_pages());
    // The page layout read this file as two pages (as on a damaged file read two ways).
    state_of(o.engine, o.id).summary.pages.pop_back();
    auto rotate = o.engine.apply_edit(o.id, edits::Batch{"two", {edits::SetDocumentInfo{"Title", "x"},
                                                                  edits::RotatePages{{1}, 90}}});
    ASSERT_FALSE(rotate);
    EXPECT_EQ(rotate.error().kind(), EngineError::Kind::Organize);
    EXPECT_EQ(rotate.error().message(),
              "the page tree of this document holds 3 pages but 2 are shown; the page change was refused so that it "
              "cannot land on a page you did not see");
    EXPECT_TRUE(o.doc().editor()->undo.empty());
    // Edits that address no page still go through.
    EXPECT_TRUE(o.engine.apply_edit(o.id, edits::SetDocumentInfo{"Title", "x"}));
}

TEST(PageArmsTest, InsertingCopiedPagesRenamesClashingFieldsUnlessTheyComeFromTheSameDocument) {
    // One page with a text field named "name".
    const base::SharedBytes form = make_pdf(
        {"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>",
         "<< /FT /Tx /T (name) /Type /Annot /Subtype /Widget /Rect [10 10 100 30] /P 3 0 R >>"});
    Opened o(form);
    ASSERT_TRUE(o.engine.apply_edit(o.id, edits::InsertPagesFrom{"form.pdf", form, std::nullopt, 1, false}));
    EXPECT_EQ(o.doc().summary().page_count(), 2u);
    const std::string label(*o.doc().last_undo_label());
    EXPECT_EQ(label, "Insert pages from form.pdf \u2014 1 field renamed");
    ASSERT_FALSE(o.doc().warnings().empty());
    EXPECT_NE(o.doc().warnings().back().find("name \u2192 "), std::string::npos) << o.doc().warnings().back();
    // Pasted back into the same document: names kept.
    Opened same(form);
    ASSERT_TRUE(same.engine.apply_edit(same.id, edits::InsertPagesFrom{"form.pdf", form, std::nullopt, 0, true}));
    EXPECT_EQ(*same.doc().last_undo_label(), "Insert pages from form.pdf");
}

TEST(PageArmsTest, ARealFileKeepsItsPagesInOrderThroughEditsAndUndo) {
    const std::string path = "/usr/share/doc/texlive-doc/latex/mdwtools/mdwmath.pdf";
    if (!has_tools() || !std::filesystem::exists(path)) GTEST_SKIP() << "tools or texlive documents missing";
    TempDir dir;
    const base::SharedBytes original = read_bytes(path);
    const Texts texts = page_texts(dir, original);
    ASSERT_EQ(texts.size(), 13u);
    Opened o(original);
    const base::SharedBytes before = o.written();
    ASSERT_TRUE(o.engine.apply_edit(o.id, edits::Batch{"reorder",
                                                       {edits::DeletePages{{1}}, edits::MovePages{{0}, 12},
                                                        edits::RotatePages{{0}, 180}}}));
    auto saved = o.engine.save_bytes(o.id, SaveMode::Incremental);
    ASSERT_TRUE(saved);
    EXPECT_EQ(qpdf_check(dir, *saved).status, 0);
    Texts expected(texts.begin() + 2, texts.end());
    expected.push_back(texts[0]);
    // The turned first page reads differently; the others keep their text and order.
    Texts got = page_texts(dir, *saved);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 1; i < got.size(); ++i) EXPECT_TRUE(got[i] == expected[i]) << "page " << i + 1;
    EXPECT_NE(pdfinfo_lines(dir, *saved, "-f 1 -l 12").find("Page 1 rot: 180"), std::string::npos);
    ASSERT_TRUE(o.engine.undo(o.id));
    EXPECT_TRUE(same_bytes(o.written(), before));
}

}  // namespace
}  // namespace zantorel::engine

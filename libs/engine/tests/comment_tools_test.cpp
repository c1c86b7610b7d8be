// Comments and links made and read through the engine on files of other makers,
// checked with qpdf, mutool and pdftoppm: every kind of comment on paper.pdf, files
// qpdf rewrote or encrypted, notes without appearances, and the links of three
// LaTeX documents against what qpdf stores and MuPDF follows.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "comment_checks.hpp"
#include "zantorel/annot/addressing.hpp"
#include "zantorel/annot/list.hpp"
#include "zantorel/annot/readers.hpp"

namespace zantorel::engine {
namespace {

using namespace testing;
using K = annot::CommentKind;
using Json = nlohmann::json;

const std::string kPaper = kTexDocs + "/latex/hyperref/paper.pdf";

annot::NewComment comment_of(K::Value kind, std::string contents = "", std::uint64_t page = 0) {
    K k{std::move(kind)};
    return annot::NewComment{annot::CommentStyle::for_kind(k), std::move(contents), "Ann", std::move(k), page};
}

// One comment of every kind that needs no artwork, each in its own cell of a grid on
// a page of 422 x 595 points.
std::vector<Edit> every_kind_of_comment() {
    auto cell = [](int n) {
        const double x = 30 + (n % 3) * 125, y = 540 - (n / 3) * 85;
        return Rect{x, y - 60, x + 100, y};
    };
    auto quad = [](const Rect& r) { return annot::Quad{r.x0, r.y1, r.x1, r.y1, r.x0, r.y0, r.x1, r.y0}; };
    auto points = [](const Rect& r) {
        return annot::PointList{{r.x0, r.y0}, {r.x1, r.y0 + 20}, {r.x0 + 50, r.y1}, {r.x0 + 10, r.y1 - 30}};
    };
    std::vector<Edit> edits;
    int n = 0;
    auto add = [&](K::Value kind, std::string contents = "") {
        edits.push_back(edits::AddComment{comment_of(std::move(kind), std::move(contents))});
        ++n;
    };
    add(K::Note{annot::NoteIcon::Comment, {cell(n).x0, cell(n).y1}}, "A note");
    for (annot::MarkupKind m : {annot::MarkupKind::Highlight, annot::MarkupKind::Underline,
                                annot::MarkupKind::StrikeOut, annot::MarkupKind::Squiggly})
        add(K::TextMarkup{m, {quad(Rect{cell(n).x0, cell(n).y1 - 14, cell(n).x1, cell(n).y1})}});
    add(K::Rectangle{cell(n)});
    add(K::Oval{cell(n)});
    add(K::Line{annot::LineEnding::None, annot::LineEnding::ClosedArrow, {cell(n).x0, cell(n).y0}, {cell(n).x1, cell(n).y1}});
    add(K::Pencil{{points(cell(n))}});
    add(K::TextBox{12, cell(n)}, "Text box");
    add(K::Typewriter{12, cell(n)}, "Typed");
    add(K::FillSignMark{annot::SignMark::Cross, Rect{cell(n).x0, cell(n).y1 - 20, cell(n).x0 + 20, cell(n).y1}});
    add(K::Stamp{annot::StampKind::Approved, cell(n), std::nullopt});
    add(K::Polygon{true, points(cell(n))});
    add(K::PolyLine{annot::LineEnding::Circle, annot::LineEnding::OpenArrow, points(cell(n))});
    add(K::Callout{annot::LineEnding::OpenArrow, Rect{cell(n).x0 + 40, cell(n).y0 + 30, cell(n).x1, cell(n).y1},
                   {cell(n).x0 + 20, cell(n).y0 + 40}, {cell(n).x0, cell(n).y0}, 10},
        "Callout");
    add(K::Caret{Rect{cell(n).x0, cell(n).y0, cell(n).x0 + 20, cell(n).y0 + 20}});
    add(K::FileAttachment{annot::FileIcon::Paperclip, {cell(n).x0, cell(n).y1}, "data.txt", base::ByteVec{'4', '2', '\n'}});
    add(K::Redact{annot::OverlayTextStyle{}, {quad(cell(n))}, "gone"});
    edits.push_back(edits::ReplaceText{0, {quad(Rect{cell(n).x0, cell(n).y1 - 14, cell(n).x1, cell(n).y1})}, "new", "Ann"});
    return edits;
}

// How many pixels of the region differ between two renders (ImageMagick's count).
long differing_pixels(const std::filesystem::path& a, const std::filesystem::path& b, const std::array<float, 4>& rect,
                      double page_height) {
    const int x = static_cast<int>(std::floor(rect[0])), y = static_cast<int>(std::floor(page_height - rect[3]));
    const int w = static_cast<int>(std::ceil(rect[2] - rect[0])) + 1, h = static_cast<int>(std::ceil(rect[3] - rect[1])) + 1;
    const std::string crop = "[" + std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x) + "+" +
                             std::to_string(y) + "]";
    const CommandResult r = run_command("compare -metric AE -fuzz 5% '" + a.string() + crop + "' '" + b.string() + crop +
                                        "' null:");
    return std::strtol(r.output.c_str(), nullptr, 10);
}

// Page 1 of a file drawn at 72 dpi by MuPDF and by Poppler.
std::pair<std::filesystem::path, std::filesystem::path> render_first_page(const TempDir& dir,
                                                                          const std::filesystem::path& pdf,
                                                                          const std::string& name) {
    const auto mu = dir.file(name + "-mupdf.ppm"), pop = dir.file(name + "-poppler");
    EXPECT_EQ(run_command("mutool draw -q -r 72 -o '" + mu.string() + "' '" + pdf.string() + "' 1").status, 0);
    EXPECT_EQ(run_command("pdftoppm -r 72 -f 1 -l 1 -singlefile '" + pdf.string() + "' '" + pop.string() + "'").status, 0);
    return {mu, pop.string() + ".ppm"};
}

// Our list of a file's comments in the form kMutoolComments prints.
std::vector<std::string> as_mutool_lines(const std::vector<CommentEntry>& comments) {
    std::vector<std::string> lines;
    for (const CommentEntry& e : comments) {
        std::string contents = e.contents.value_or("");
        for (std::size_t at = 0; (at = contents.find('\n', at)) != std::string::npos; at += 2) contents.replace(at, 1, "\\n");
        lines.push_back(std::to_string(e.page) + "|" + e.subtype + "|" + contents + "|" + e.author.value_or("") + "|");
    }
    return lines;
}

std::vector<std::string> without_last_two_fields(std::vector<std::string> lines) {
    for (std::string& line : lines) line = line.substr(0, line.rfind('|', line.rfind('|') - 1) + 1);
    return lines;
}

bool have_outside_tools() {
    return have_tool("qpdf") && have_tool("mutool") && have_tool("pdftoppm") && have_tool("compare");
}

TEST(CommentTools, EveryKindOnPaperPdfIsListedByMuPdfDrawnByBothRenderersAndUndoneToTheSameBytes) {
    if (!std::filesystem::exists(kPaper) || !have_outside_tools()) GTEST_SKIP() << "paper.pdf or an outside tool missing";
    Engine engine;
    const DocId id = open_with_clock(engine, read_bytes(kPaper), "paper.pdf");
    const OpenDocument& doc = *engine.document(id);
    const base::SharedBytes original = *engine.save_bytes(id, SaveMode::Incremental);
    const std::size_t before = doc.summary().comments.size();
    const std::vector<Edit> edits = every_kind_of_comment();
    for (const Edit& edit : edits) {
        auto applied = engine.apply_edit(id, edit);
        ASSERT_TRUE(applied) << edit.label().text << ": " << applied.error().message();
    }
    const std::vector<CommentEntry> comments = doc.summary().comments;
    ASSERT_EQ(comments.size(), before + edits.size() + 1);  // the replacement is a strike-out and a caret

    TempDir dir;
    const base::SharedBytes saved = *engine.save_bytes(id, SaveMode::Incremental);
    const CommandResult check = qpdf_check(dir, saved);
    EXPECT_EQ(check.status, 0) << check.output;
    const auto in = dir.file("paper.pdf"), out = dir.file("commented.pdf");
    write_file(in, original);
    write_file(out, saved);
    const std::string json = run_command("qpdf --json '" + out.string() + "'").output;
    for (const char* key : {"/QuadPoints", "/InkList", "/Vertices", "/CL", "/IT", "/FS", "/RD", "/Name", "/LE", "/DA",
                            "/OverlayText", "/Popup", "/IRT"})
        EXPECT_NE(json.find(std::string("\"") + key + "\""), std::string::npos) << key;

    // MuPDF reads the comments our list has (ours in reading order, MuPDF's in Annots order).
    std::vector<std::string> seen = without_last_two_fields(mutool_script(dir, kMutoolComments, out));
    std::vector<std::string> listed = as_mutool_lines(comments);
    std::ranges::sort(seen);
    std::ranges::sort(listed);
    EXPECT_EQ(seen, listed);

    // Each new comment changes what both renderers draw inside its Rect.
    const double height = doc.summary().pages.at(0).box.y1 - doc.summary().pages.at(0).box.y0;
    const auto [mu_before, pop_before] = render_first_page(dir, in, "before");
    const auto [mu_after, pop_after] = render_first_page(dir, out, "after");
    for (std::size_t k = before; k < comments.size(); ++k) {
        SCOPED_TRACE(comments[k].subtype);
        EXPECT_GT(differing_pixels(mu_before, mu_after, comments[k].rect, height), 0) << "mutool";
        EXPECT_GT(differing_pixels(pop_before, pop_after, comments[k].rect, height), 0) << "pdftoppm";
    }

    for (std::size_t k = 0; k < edits.size(); ++k) ASSERT_TRUE(engine.undo(id)) << k;
    EXPECT_TRUE(std::ranges::equal(engine.save_bytes(id, SaveMode::Incremental)->view(), original.view()));
}

// qpdf's own rewrites of a file: objects inside object streams, and a file planted by
// --update-from-json with a note inside Annots and a square whose Rect and F are
// references and whose IC lies outside 0..1.
TEST(CommentTools, FilesQpdfRewroteTakeCommentsThatMuPdfReads) {
    if (!have_tool("qpdf") || !have_tool("mutool")) GTEST_SKIP() << "qpdf or mutool missing";
    TempDir dir;
    const auto plain = dir.file("plain.pdf");
    write_file(plain, make_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"}));
    const std::string update = R"({"qpdf": [{"jsonversion": 2, "pushedinheritedpageresources": false,
      "calledgetallpages": false, "maxobjectid": 6}, {
      "obj:3 0 R": {"value": {"/Type": "/Page", "/Parent": "2 0 R", "/MediaBox": [0, 0, 612, 792],
        "/Annots": [{"/Type": "/Annot", "/Subtype": "/Text", "/Rect": [10, 700, 30, 720], "/Contents": "u:inside"},
                    "4 0 R"]}},
      "obj:4 0 R": {"value": {"/Type": "/Annot", "/Subtype": "/Square", "/Rect": "5 0 R", "/F": "6 0 R",
        "/C": [1, 0, 0], "/IC": [2, -1, 0.5], "/Contents": "u:square", "/T": "u:Qpdf"}},
      "obj:5 0 R": {"value": [300, 300, 400, 400]},
      "obj:6 0 R": {"value": 4}}]})";
    std::ofstream(dir.file("update.json")) << update;
    const auto planted = dir.file("planted.pdf"), streams = dir.file("streams.pdf");
    const CommandResult made = run_command("qpdf '" + plain.string() + "' --update-from-json='" +
                                           dir.file("update.json").string() + "' '" + planted.string() + "'");
    ASSERT_EQ(made.status, 0) << made.output;
    ASSERT_EQ(run_command("qpdf --object-streams=generate '" + planted.string() + "' '" + streams.string() + "'").status, 0);

    for (const auto& file : {planted, streams}) {
        SCOPED_TRACE(file.filename().string());
        Engine engine;
        const DocId id = open_with_clock(engine, read_bytes(file), file.filename().string());
        const OpenDocument& doc = *engine.document(id);
        const std::vector<CommentEntry> listed = doc.summary().comments;
        ASSERT_EQ(listed.size(), 2u);
        EXPECT_FALSE(listed[0].id);
        EXPECT_EQ(listed[1].rect, (std::array<float, 4>{300, 300, 400, 400}));
        const auto square = doc.comment(0, 1);
        ASSERT_TRUE(square);
        EXPECT_EQ(square->fill, (annot::Rgb{1, 0, 0.5}));
        EXPECT_TRUE(square->can_restyle);
        ASSERT_TRUE(listed[1].id);  // qpdf numbers the objects anew when it makes object streams
        const std::string square_number = std::to_string(listed[1].id->number);
        EXPECT_EQ(annot::object_flags(doc.editor()->document, listed[1].id->number), 4);  // Print, behind a reference
        ASSERT_TRUE(engine.apply_edit(id, edits::ReplyToComment{0, ref_of(listed[0]), "answer", "Bo"}));
        ASSERT_TRUE(engine.apply_edit(id, edits::MoveComment{0, ref_of(listed[1]), 10, 0}));
        auto filled = engine.apply_edit(id, edits::SetCommentFill{0, ref_of(listed[1]), CommentFillChange{annot::Rgb{0, 1, 0}}});
        ASSERT_TRUE(filled) << filled.error().message();
        const base::SharedBytes saved = *engine.save_bytes(id, SaveMode::Incremental);
        const CommandResult check = qpdf_check(dir, saved);
        EXPECT_EQ(check.status, 0) << check.output;
        const auto out = dir.file("edited.pdf");
        write_file(out, saved);
        const std::vector<std::string> seen = mutool_script(dir, kMutoolComments, out);
        ASSERT_EQ(seen.size(), 3u);
        EXPECT_EQ(seen[0], "0|Text|inside|||");
        EXPECT_EQ(seen[1], "0|Square|square|Qpdf||");
        EXPECT_TRUE(seen[2].starts_with("0|Text|answer|Bo|")) << seen[2];
        const std::string shown = run_command("mutool show '" + out.string() + "' " + square_number).output;
        EXPECT_NE(shown.find("/IC [ 0 1 0 ]"), std::string::npos) << shown;
        EXPECT_NE(shown.find("/Rect [ 310 300 410 400 ]"), std::string::npos) << shown;
    }
}

TEST(CommentTools, CommentPermissionsOfAnEncryptedFile) {
    if (!have_tool("qpdf")) GTEST_SKIP() << "qpdf missing";
    TempDir dir;
    for (const auto& [modify, allowed] : {std::pair{"annotate", true}, std::pair{"none", false}}) {
        SCOPED_TRACE(modify);
        const auto encrypted = qpdf_encrypt(dir, simple_pdf(), std::string("'' owner 256 --modify=") + modify);
        ASSERT_TRUE(encrypted);
        Engine engine;
        const DocId id = open_with_clock(engine, *encrypted, "locked.pdf", std::string());
        auto added = engine.apply_edit(id, edits::AddComment{comment_of(K::Rectangle{Rect{100, 100, 200, 200}}, "box")});
        ASSERT_EQ(added.has_value(), allowed) << (added ? "" : added.error().message());
        if (!allowed) {
            EXPECT_EQ(added.error().kind(), EngineError::Kind::NotPermitted);
            continue;
        }
        const base::SharedBytes saved = *engine.save_bytes(id, SaveMode::Incremental);
        const CommandResult check = qpdf_check(dir, saved);
        EXPECT_EQ(check.status, 0) << check.output;
        const std::string json = run_command("qpdf --json '" + dir.file("check.pdf").string() + "'").output;
        EXPECT_NE(json.find("\"/Square\""), std::string::npos);
    }
}

// slides.pdf's notes have no appearance: the display copy draws them, the file stays as it is.
TEST(CommentTools, NotesWithoutAppearancesAreDrawnInTheDisplayCopy) {
    const std::string slides = kTexDocs + "/latex/hyperref/slides.pdf";
    if (!std::filesystem::exists(slides)) GTEST_SKIP() << "slides.pdf missing";
    Engine engine;
    const DocId id = open_with_clock(engine, read_bytes(slides), "slides.pdf");
    const OpenDocument& doc = *engine.document(id);
    auto shown = cos::Document::open(doc.render_bytes(), std::nullopt);
    ASSERT_TRUE(shown);
    std::size_t notes = 0;
    for (const annot::CommentListEntry& e : annot::list_comments(doc.editor()->document)) {
        if (e.subtype != "Text" || !e.id) continue;
        ++notes;
        EXPECT_FALSE(annot::dictionary_of(doc.editor()->document, e.id->number).contains_key("AP"));
        EXPECT_TRUE(annot::dictionary_of(*shown, e.id->number).contains_key("AP")) << e.id->number;
    }
    EXPECT_EQ(notes, 2u);
}

// ---------------------------------------------------------------------------
// Links

// A file's objects and pages as qpdf --json writes them.
struct QpdfJson {
    Json objects;
    std::vector<std::string> pages;  // "N 0 R"

    const Json& value(const Json& v) const {
        if (v.is_string() && v.get<std::string>().ends_with(" R")) return objects.at("obj:" + v.get<std::string>()).at("value");
        return v;
    }
};

QpdfJson qpdf_json(const std::string& file) {
    const CommandResult r = run_command("qpdf --json=2 '" + file + "' 2>/dev/null");
    const Json json = Json::parse(r.output);
    QpdfJson out;
    out.objects = json.at("qpdf").at(1);
    for (const Json& page : json.at("pages")) out.pages.push_back(page.at("object").get<std::string>());
    return out;
}

// What each link of a page does as qpdf stores it: "URI <address>", "page" for a
// destination or GoTo, or the action's name.
std::vector<std::string> stored_link_actions(const QpdfJson& q, std::size_t page) {
    std::vector<std::string> actions;
    const Json& dict = q.value(q.pages.at(page));
    if (!dict.contains("/Annots")) return actions;
    for (const Json& entry : q.value(dict.at("/Annots"))) {
        const Json& annot = q.value(entry);
        if (!annot.is_object() || annot.value("/Subtype", "") != "/Link") continue;
        if (annot.contains("/Dest")) {
            actions.push_back("page");
            continue;
        }
        if (!annot.contains("/A")) {
            actions.push_back("no action");
            continue;
        }
        const Json& action = q.value(annot.at("/A"));
        const std::string s = action.value("/S", "/?").substr(1);
        if (s == "URI") {
            const std::string uri = q.value(action.at("/URI")).get<std::string>();
            actions.push_back("URI " + uri.substr(uri.find(':') + 1));
        } else {
            actions.push_back(s == "GoTo" ? "page" : s);
        }
    }
    return actions;
}

std::string described(const LinkRecord& link) {
    const annot::LinkTarget target = link.destination.value_or(annot::LinkTarget{});
    if (const auto* web = std::get_if<annot::LinkTarget::Web>(&target.value)) return "URI " + web->address;
    if (std::holds_alternative<annot::LinkTarget::Page>(target.value)) return "page";
    const std::string other = std::get<annot::LinkTarget::Other>(target.value).description;
    return other == "named destination" ? "page" : other;
}

TEST(LinkTools, LinksAsQpdfStoresThemAndMuPdfFollowsThem) {
    if (!have_tool("qpdf") || !have_tool("mutool")) GTEST_SKIP() << "qpdf or mutool missing";
    const std::vector<std::string> files = {kTexDocs + "/latex/hyperref/hyperref-doc.pdf", kPaper,
                                            kTexDocs + "/pdftex/samplepdftex/samplepdf.pdf"};
    std::set<std::string> others;
    for (const std::string& file : files) {
        if (!std::filesystem::exists(file)) continue;
        SCOPED_TRACE(file);
        Engine engine;
        const DocId id = open_with_clock(engine, read_bytes(file), std::filesystem::path(file).filename().string());
        const OpenDocument& doc = *engine.document(id);
        const QpdfJson q = qpdf_json(file);
        ASSERT_EQ(q.pages.size(), doc.summary().page_count());
        std::map<std::uint64_t, std::vector<std::string>> ours;
        for (const LinkRecord& link : doc.links()) ours[link.page].push_back(described(link));
        EXPECT_TRUE(std::ranges::is_sorted(doc.links(), {}, &LinkRecord::page)) << "the page view looks links up by page";
        for (std::size_t page = 0; page < q.pages.size(); ++page) {
            const std::vector<std::string> stored = stored_link_actions(q, page);
            EXPECT_EQ(ours[page], stored) << "page " << page;
            for (const std::string& s : stored)
                if (s != "page" && !s.starts_with("URI ")) others.insert(s);
        }

        // Every link MuPDF follows is one of ours over the same place, going to the same page or address.
        TempDir dir;
        for (const std::string& line : mutool_script(dir, kMutoolLinks, file)) {
            const std::vector<std::string> f = fields_of(line);
            ASSERT_EQ(f.size(), 4u) << line;
            std::istringstream box(f[1]);
            std::array<double, 4> r{};
            box >> r[0] >> r[1] >> r[2] >> r[3];
            const auto same_place = [&](const LinkRecord& l) {
                return l.page == std::stoul(f[0]) && std::abs(l.rect.x0 - r[0]) < 0.5 && std::abs(l.rect.y0 - r[1]) < 0.5 &&
                       std::abs(l.rect.x1 - r[2]) < 0.5 && std::abs(l.rect.y1 - r[3]) < 0.5;
            };
            const auto link = std::ranges::find_if(doc.links(), same_place);
            ASSERT_NE(link, doc.links().end()) << line;
            if (f[2].starts_with("#")) {
                EXPECT_EQ(link->target.page, std::stoul(f[3])) << line;
            } else if (!f[2].starts_with("file:")) {
                EXPECT_EQ(link->target.uri, f[2]) << line;
            }
        }
    }
    EXPECT_EQ(others, (std::set<std::string>{"Launch", "Named", "Thread"}));
}

TEST(LinkTools, EditedAndRemovedLinksOnPaperPdf) {
    if (!std::filesystem::exists(kPaper) || !have_tool("qpdf") || !have_tool("mutool")) GTEST_SKIP() << "paper.pdf, qpdf or mutool missing";
    Engine engine;
    const DocId id = open_with_clock(engine, read_bytes(kPaper), "paper.pdf");
    const OpenDocument& doc = *engine.document(id);
    const std::vector<LinkRecord> links = doc.links();
    ASSERT_GE(links.size(), 3u);
    ASSERT_TRUE(engine.apply_edit(id, edits::SetLinkProperties{links[0].page, ref_of(links[0]), std::nullopt,
                                                               annot::LinkTarget{annot::LinkTarget::Web{"https://example.org/x"}},
                                                               std::nullopt}));
    ASSERT_TRUE(engine.apply_edit(id, edits::DeleteLink{links[1].page, ref_of(links[1])}));
    const std::size_t last_page = links.back().page;
    std::size_t on_last_page = 0;
    for (const LinkRecord& l : links) on_last_page += l.page == last_page;
    ASSERT_TRUE(engine.apply_edit(id, edits::RemoveAllLinks{PageList{last_page}}));
    EXPECT_EQ(doc.links().size(), links.size() - 1 - on_last_page);
    EXPECT_EQ(doc.links()[0].target.uri, "https://example.org/x");

    TempDir dir;
    const base::SharedBytes saved = *engine.save_bytes(id, SaveMode::Incremental);
    EXPECT_EQ(qpdf_check(dir, saved).status, 0);
    const auto out = dir.file("links.pdf");
    write_file(out, saved);
    const std::vector<std::string> seen = mutool_script(dir, kMutoolLinks, out);
    ASSERT_EQ(seen.size(), doc.links().size());
    EXPECT_EQ(fields_of(seen[0])[2], "https://example.org/x");
    for (const std::string& line : seen) EXPECT_NE(fields_of(line)[0], std::to_string(last_page)) << line;
}

}  // namespace
}  // namespace zantorel::engine

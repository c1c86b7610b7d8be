// Page layout loading and the page-count check: failure mapping and page
// geometry with a scripted interpreter, and real files against pdfinfo.
#include <cmath>
#include <limits>
#include <stdexcept>

#include "inspect_fixture.hpp"
#include "zantorel/base/regex.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/render/layout_load.hpp"

using namespace zt_inspect_test;

namespace {

// An interpreter whose answers the test scripts; a thrown exception is a crash.
struct ScriptedInterpreter : LayoutInterpreter {
    int fail_code = -1;          // >= 0: open fails with this code
    bool crash_on_open = false;
    bool crash_on_page = false;
    std::optional<std::size_t> crash_at;  // reading this page crashes
    std::vector<LayoutPage> pages;
    std::pair<int, int> version{1, 7};

    struct Doc : LayoutDocument {
        ScriptedInterpreter* owner;
        explicit Doc(ScriptedInterpreter* o) : owner(o) {}
        std::pair<int, int> version() override { return owner->version; }
        std::uint64_t page_count() override {
            if (owner->crash_on_page) throw std::runtime_error("bad tree");
            return owner->pages.size();
        }
        LayoutPage page(std::uint64_t i) override {
            if (owner->crash_at == i) throw std::runtime_error("bad page");
            return owner->pages.at(i);
        }
    };

    std::expected<std::unique_ptr<LayoutDocument>, OpenFailure> open(const base::SharedBytes&, std::string_view) override {
        if (crash_on_open) throw 42;  // carries no text
        if (fail_code >= 0) return std::unexpected(open_failure(fail_code));
        return std::make_unique<Doc>(this);
    }
};

LayoutPage page(float w, float h, int turns = 0) {
    LayoutPage p;
    p.size = {w, h};
    p.box = {0, 0, turns % 2 ? h : w, turns % 2 ? w : h};
    p.quarter_turns = turns;
    return p;
}

const base::SharedBytes kNotPdf = base::SharedBytes::copy_of(std::string_view("not a pdf at all"));

TEST(PageLayout, OpeningFailuresMapToRenderErrors) {
    struct Case {
        int code;
        bool crash;
        std::optional<std::string> password;
        std::string shown;
    };
    const Case cases[] = {
        {1, false, std::nullopt, "the document is protected by a password"},
        {1, false, "x", "the password is incorrect"},
        {255, false, std::nullopt, "the file is not a readable PDF: no readable page tree or cross-reference data was found"},
        {0, false, std::nullopt, "encryption not supported: MissingIDEntry"},
        {2, false, std::nullopt, "encryption not supported: InvalidEncryption"},
        {3, false, std::nullopt, "encryption not supported: UnsupportedAlgorithm"},
        {-1, true, std::nullopt, "the file is not a readable PDF: the parser crashed: unknown panic"},
    };
    for (const auto& c : cases) {
        ScriptedInterpreter interp;
        interp.fail_code = c.code;
        interp.crash_on_open = c.crash;
        auto r = load_page_layout(interp, kNotPdf, c.password);
        ASSERT_FALSE(r) << c.shown;
        EXPECT_EQ(r.error().message(), c.shown);
        auto check = check_page_count(interp, kNotPdf, c.password, 1);
        ASSERT_FALSE(check);
        EXPECT_EQ(check.error().message(), c.shown);
    }
}

TEST(PageLayout, PagesGetLabelsSizesAndRotation) {
    ScriptedInterpreter interp;
    interp.version = {2, 0};
    interp.pages = {page(600, 800), page(800, 600, 1), page(std::numeric_limits<float>::infinity(), 500),
                    page(0.5f, 500), page(300, 400, 2)};
    // The bytes are no PDF: the structure step only adds its warning.
    auto r = load_page_layout(interp, kNotPdf, std::nullopt);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(r->version, "2.0");
    EXPECT_EQ(r->file_size, kNotPdf.size());
    ASSERT_EQ(r->pages.size(), 5u);
    const std::array<float, 2> sizes[] = {{600, 800}, {800, 600}, {612, 792}, {612, 792}, {300, 400}};
    const std::uint16_t rotations[] = {0, 90, 0, 0, 180};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(r->pages[i].label, std::to_string(i + 1));
        EXPECT_EQ(r->pages[i].size, sizes[i]) << i;
        EXPECT_EQ(r->pages[i].rotation, rotations[i]) << i;
    }
    EXPECT_EQ(r->pages[1].page_box, (Rect4{0, 0, 600, 800}));  // unrotated box
    ASSERT_EQ(r->warnings.size(), 1u);
    EXPECT_TRUE(r->warnings[0].starts_with("Some document structure (bookmarks, comments, fields) could not be read: "))
        << r->warnings[0];
}

TEST(PageLayout, PageTreeCrashAndEmptyDocument) {
    ScriptedInterpreter crash;
    crash.crash_on_page = true;
    auto r = load_page_layout(crash, kNotPdf, std::nullopt);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "the file is not a readable PDF: the page tree could not be read: bad tree");
    auto c = check_page_count(crash, kNotPdf, std::nullopt, 0);
    ASSERT_FALSE(c);
    EXPECT_EQ(c.error().text, "the page tree could not be read: bad tree");

    // A page that crashes after the count was read: the same error, while the
    // structure step, already under way, is waited for.
    ScriptedInterpreter late;
    late.pages = {page(600, 800), page(600, 800), page(600, 800)};
    late.crash_at = 1;
    auto l = load_page_layout(late, kNotPdf, std::nullopt);
    ASSERT_FALSE(l);
    EXPECT_EQ(l.error().message(), "the file is not a readable PDF: the page tree could not be read: bad page");

    ScriptedInterpreter empty;
    auto e = load_page_layout(empty, kNotPdf, std::nullopt);
    ASSERT_FALSE(e);
    EXPECT_EQ(e.error().message(), "the file is not a readable PDF: the document has no pages");
}

TEST(PageLayout, CheckPageCountNamesBothCounts) {
    ScriptedInterpreter interp;
    interp.pages = {page(600, 800), page(600, 800)};
    EXPECT_TRUE(check_page_count(interp, kNotPdf, std::nullopt, 2));
    auto r = check_page_count(interp, kNotPdf, std::nullopt, 3);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, RenderError::Kind::Unreadable);
    EXPECT_EQ(r.error().text, "the edit changed the page count from 3 to 2");
}

TEST(PageLayout, RealInterpreterOnHandWrittenFiles) {
    auto bodies = document_bodies(3, "/PageLabels << /Nums [0 << /S /r >>] >>",
                                  {"/Rotate 90", "/CropBox [10 20 300 -50]", "/Rotate -270 /UserUnit 2"});
    std::string pdf = make_pdf(bodies);
    auto bytes = base::SharedBytes::copy_of(std::string_view(pdf));
    auto r = load_page_layout(bytes, std::nullopt);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(r->version, "1.7");
    ASSERT_EQ(r->pages.size(), 3u);
    EXPECT_EQ(r->pages[0].rotation, 90);
    EXPECT_EQ(r->pages[0].size, (std::array<float, 2>{792, 612}));
    EXPECT_EQ(r->pages[1].page_box, (Rect4{10, 0, 300, 20}));  // crop box clipped to the media box
    EXPECT_EQ(r->pages[2].rotation, 90);
    EXPECT_EQ(r->pages[2].size, (std::array<float, 2>{1584, 1224}));  // user unit 2 applied
    EXPECT_EQ(r->pages[2].page_box, (Rect4{0, 0, 612, 792}));
    EXPECT_EQ(r->pages[0].label, "i");  // the structure step ran
    EXPECT_EQ(r->pages[2].label, "iii");
    EXPECT_TRUE(r->warnings.empty());
    EXPECT_TRUE(check_page_count(bytes, std::nullopt, 3));

    auto bad = load_page_layout(base::SharedBytes::copy_of(std::string_view("hello")), std::nullopt);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().kind, RenderError::Kind::Unreadable);
}

// Given the caller's parse of the file, the structure step reads that tree and parses
// the bytes only when there is none; a tree that needed repair is not read (the step's
// other route reads the bytes then). The tree here labels its pages otherwise than the
// bytes do, so the labels tell which was read.
TEST(PageLayout, TheStructureStepReadsTheCallersParse) {
    const std::string pdf = make_pdf(document_bodies(3, "/PageLabels << /Nums [0 << /S /r >>] >>"));
    const std::string relabelled = make_pdf(document_bodies(3, "/PageLabels << /Nums [0 << /S /A >>] >>"));
    std::string repaired = relabelled;
    repaired.replace(repaired.rfind("startxref\n") + 10, std::string::npos, "999999\n%%EOF\n");
    struct Case {
        const char* name;
        std::optional<std::string> tree;  // the caller's parse of these bytes; none: the parse failed
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {"a tree given", relabelled, {"A", "B", "C"}},
        {"no tree", std::nullopt, {"i", "ii", "iii"}},
        {"a repaired tree", repaired, {"i", "ii", "iii"}},
    };
    const auto bytes = base::SharedBytes::copy_of(std::string_view(pdf));
    for (const Case& c : cases) {
        int asked = 0;
        auto r = load_page_layout(bytes, std::nullopt, [&]() -> std::unique_ptr<cos::Document> {
            ++asked;
            if (!c.tree) return nullptr;
            auto tree = cos::Document::open(base::SharedBytes::copy_of(std::string_view(*c.tree)), std::nullopt);
            if (!tree) return nullptr;
            return std::make_unique<cos::Document>(std::move(*tree));
        });
        ASSERT_TRUE(r) << c.name << ": " << r.error().message();
        EXPECT_EQ(asked, 1) << c.name;
        ASSERT_EQ(r->pages.size(), 3u) << c.name;
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(r->pages[i].label, c.labels[i]) << c.name << " page " << i;
        EXPECT_TRUE(r->warnings.empty()) << c.name << ": " << r->warnings[0];
    }
}

// On a long manual the structure step reads the same from the caller's parse as from
// its own: labels, outline, links, comments, fonts and warnings alike.
TEST(PageLayout, TheCallersParseReadsALongManualAlike) {
    const char* path = "/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf";
    auto data = base::read_file(path);
    ASSERT_TRUE(data) << path;
    const base::SharedBytes bytes(std::move(*data));
    auto own = load_page_layout(bytes, std::nullopt);
    ASSERT_TRUE(own) << own.error().message();
    bool needed_repair = true;
    auto given = load_page_layout(bytes, std::nullopt, [&]() -> std::unique_ptr<cos::Document> {
        auto tree = cos::Document::open(bytes, std::nullopt);
        if (!tree) return nullptr;
        needed_repair = !tree->warnings().empty();
        return std::make_unique<cos::Document>(std::move(*tree));
    });
    EXPECT_FALSE(needed_repair) << "the step reads the given tree only when it needed no repair";
    ASSERT_TRUE(given) << given.error().message();
    ASSERT_EQ(given->pages.size(), own->pages.size());
    for (std::size_t i = 0; i < own->pages.size(); ++i) ASSERT_EQ(given->pages[i].label, own->pages[i].label) << i;
    const auto titles = [](const std::vector<OutlineItem>& items) {
        std::vector<std::string> out;
        const auto add = [&](const auto& self, const std::vector<OutlineItem>& level) -> void {
            for (const OutlineItem& item : level) {
                out.push_back(item.title + " " + (item.page ? std::to_string(*item.page) : "-"));
                self(self, item.children);
            }
        };
        add(add, items);
        return out;
    };
    EXPECT_EQ(titles(given->outline), titles(own->outline));
    EXPECT_GT(own->links.size(), 1000u);
    ASSERT_EQ(given->links.size(), own->links.size());
    for (std::size_t i = 0; i < own->links.size(); ++i) {
        EXPECT_EQ(given->links[i].page, own->links[i].page) << i;
        EXPECT_EQ(given->links[i].rect, own->links[i].rect) << i;
        EXPECT_EQ(given->links[i].target.value.index(), own->links[i].target.value.index()) << i;
        const auto* uri = std::get_if<LinkTarget::Uri>(&own->links[i].target.value);
        const auto* given_uri = std::get_if<LinkTarget::Uri>(&given->links[i].target.value);
        if (uri && given_uri) {
            EXPECT_EQ(given_uri->uri, uri->uri) << i;
        }
    }
    EXPECT_EQ(given->annotations.size(), own->annotations.size());
    ASSERT_EQ(given->fonts.size(), own->fonts.size());
    for (std::size_t i = 0; i < own->fonts.size(); ++i) EXPECT_EQ(given->fonts[i].name, own->fonts[i].name) << i;
    EXPECT_EQ(given->warnings, own->warnings);
}

// The page count is the file's claim: a tree that claims two billion pages but
// holds one fails on the first missing page, without sizing anything by the claim.
TEST(PageLayout, AnAbsurdPageCountFailsOnTheFirstMissingPage) {
    auto bodies = document_bodies(1);
    bodies[1] = "<< /Type /Pages /Kids [3 0 R] /Count 2000000000 >>";
    auto bytes = base::SharedBytes::copy_of(std::string_view(make_pdf(bodies)));
    auto r = load_page_layout(bytes, std::nullopt);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, RenderError::Kind::Unreadable);
    EXPECT_TRUE(r.error().text.starts_with("the page tree could not be read: ")) << r.error().text;
}

TEST(PageLayout, EncryptedFileNeedsItsPassword) {
    if (!have_tool("qpdf")) GTEST_SKIP() << "qpdf missing";
    auto dir = temp_dir("layout_enc");
    write_file(dir / "plain.pdf", make_pdf(document_bodies(2)));
    ASSERT_TRUE(tool_output("qpdf --encrypt user owner 256 -- " + (dir / "plain.pdf").string() + " " +
                         (dir / "enc.pdf").string()));
    auto bytes = base::SharedBytes::copy_of(std::string_view(read_file(dir / "enc.pdf")));
    auto none = load_page_layout(bytes, std::nullopt);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().kind, RenderError::Kind::PasswordRequired);
    auto wrong = load_page_layout(bytes, std::string("nope"));
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().kind, RenderError::Kind::WrongPassword);
    auto right = load_page_layout(bytes, std::string("user"));
    ASSERT_TRUE(right) << right.error().message();
    EXPECT_EQ(right->pages.size(), 2u);
    EXPECT_TRUE(right->encrypted);
    EXPECT_TRUE(right->warnings.empty()) << right->warnings[0];
    std::filesystem::remove_all(dir);
}

// Pages, boxes and rotation agree with pdfinfo on real documents.
TEST(PageLayout, AgreesWithPdfinfo) {
    if (!have_tool("pdfinfo")) GTEST_SKIP() << "pdfinfo missing";
    const char* files[] = {
        "/usr/share/doc/texlive-doc/latex/tikz-optics/tikz-optics.pdf",
        "/usr/share/doc/texlive-doc/latex/pgfplots/pgfplotstodo.pdf",
        "/usr/share/doc/texlive-doc/latex/attachfile2/attachfile2.pdf",
        "/usr/share/doc/texlive-doc/latex/gincltex/gincltex.pdf",
    };
    int checked = 0;
    for (const char* file : files) {
        if (!std::filesystem::exists(file)) continue;
        auto info = tool_output(std::string("pdfinfo -box -f 1 -l 100000 '") + file + "' 2>/dev/null");
        ASSERT_TRUE(info) << file;
        auto bytes = base::SharedBytes::copy_of(std::string_view(read_file(file)));
        auto r = load_page_layout(bytes, std::nullopt);
        ASSERT_TRUE(r) << file << ": " << r.error().message();
        std::smatch m;
        std::regex pages_re(R"(Pages:\s+(\d+))");
        ASSERT_TRUE(std::regex_search(*info, m, pages_re));
        ASSERT_EQ(r->pages.size(), std::stoul(m[1])) << file;
        std::regex version_re(R"(PDF version:\s+(\d\.\d))");
        ASSERT_TRUE(std::regex_search(*info, m, version_re));
        EXPECT_EQ(r->version, m[1].str()) << file;
        std::regex crop_re(R"(Page\s+(\d+) CropBox:\s+([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s+([-\d.]+))");
        std::regex rot_re(R"(Page\s+(\d+) rot:\s+(\d+))");
        for (auto it = std::sregex_iterator(info->begin(), info->end(), crop_re); it != std::sregex_iterator(); ++it) {
            const auto& p = r->pages.at(std::stoul((*it)[1]) - 1);
            for (int k = 0; k < 4; ++k) EXPECT_NEAR(p.page_box[k], std::stod((*it)[k + 2]), 0.01) << file;
        }
        for (auto it = std::sregex_iterator(info->begin(), info->end(), rot_re); it != std::sregex_iterator(); ++it)
            EXPECT_EQ(r->pages.at(std::stoul((*it)[1]) - 1).rotation, std::stoul((*it)[2])) << file;
        EXPECT_TRUE(r->warnings.empty()) << file << ": " << r->warnings[0];
        ++checked;
    }
    if (checked == 0) GTEST_SKIP() << "no corpus files";
}

}  // namespace

// Plain page geometry read from the own object layer: which pages and trees
// count as plain, and that every page's geometry, however it is read, is the
// page interpreter's own answer for that page.
#include <cmath>

#include "inspect/plain_pages.hpp"
#include "inspect_fixture.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/render/layout_load.hpp"

using namespace zt_inspect_test;

namespace {

base::SharedBytes bytes_of(const std::string& pdf) { return base::SharedBytes::copy_of(std::string_view(pdf)); }

// The interpreter's answer for every page, read page by page.
std::vector<LayoutPage> interpreter_pages(const base::SharedBytes& bytes) {
    auto opened = mupdf_layout_interpreter()->open(bytes, "");
    if (!opened) {
        ADD_FAILURE() << "the interpreter cannot open the file";
        return {};
    }
    std::vector<LayoutPage> pages;
    const std::uint64_t count = (*opened)->page_count();
    for (std::uint64_t i = 0; i < count; ++i) pages.push_back((*opened)->page(i));
    return pages;
}

void expect_same_page(const LayoutPage& ours, const LayoutPage& interpreter, const std::string& what) {
    EXPECT_EQ(ours.size, interpreter.size) << what;
    EXPECT_EQ(ours.box, interpreter.box) << what;
    EXPECT_EQ(ours.quarter_turns, interpreter.quarter_turns) << what;
}

// The loaded layout shows every page as the interpreter reads it.
void expect_layout_is_interpreters(const base::SharedBytes& bytes, const std::vector<std::string>& what) {
    const std::vector<LayoutPage> expected = interpreter_pages(bytes);
    auto layout = load_page_layout(bytes, std::nullopt);
    ASSERT_TRUE(layout) << layout.error().message();
    ASSERT_EQ(layout->pages.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const LayoutPage& p = expected[i];
        const bool usable = std::isfinite(p.size[0]) && std::isfinite(p.size[1]) && p.size[0] >= 1 && p.size[1] >= 1;
        const std::string name = i < what.size() ? what[i] : "page " + std::to_string(i + 1);
        EXPECT_EQ(layout->pages[i].size, usable ? p.size : (std::array<float, 2>{612, 792})) << name;
        EXPECT_EQ(layout->pages[i].page_box, (Rect4{static_cast<float>(p.box[0]), static_cast<float>(p.box[1]),
                                                    static_cast<float>(p.box[2]), static_cast<float>(p.box[3])}))
            << name;
        EXPECT_EQ(layout->pages[i].rotation, p.quarter_turns * 90) << name;
    }
}

// Catalog (1), a Pages node (2) with `node_extra`, the pages (3, ...) with their
// own entries, then `extra` objects.
std::string flat_tree(const std::string& node_extra, const std::vector<std::string>& page_entries,
                      const std::vector<std::string>& extra = {}) {
    std::vector<std::string> bodies{"<< /Type /Catalog /Pages 2 0 R >>"};
    std::string kids;
    for (std::size_t i = 0; i < page_entries.size(); ++i) kids += std::to_string(i + 3) + " 0 R ";
    bodies.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(page_entries.size()) + " " +
                     node_extra + " >>");
    for (const std::string& entries : page_entries) bodies.push_back("<< /Type /Page /Parent 2 0 R " + entries + " >>");
    bodies.insert(bodies.end(), extra.begin(), extra.end());
    return make_pdf(bodies);
}

// Each page read alone from the own object tree (read_plain_page_geometry) either
// is left to the interpreter or is the interpreter's geometry for that page;
// `read_alone` says which, page by page.
void expect_pages_read_alone_are_interpreters(const std::string& pdf, std::uint64_t count,
                                              const std::string& read_alone, const std::string& what) {
    auto tree = cos::Document::open(bytes_of(pdf), std::nullopt);
    ASSERT_TRUE(tree) << what;
    const base::SharedBytes bytes = bytes_of(pdf);
    auto interpreter = mupdf_layout_interpreter()->open(bytes, "");
    ASSERT_TRUE(interpreter) << what;
    ASSERT_EQ(read_alone.size(), count) << what;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::string name = what + ", page " + std::to_string(i + 1) + " read alone";
        auto read = read_plain_page_geometry(*tree, count, {i});
        EXPECT_EQ(read.has_value(), read_alone[i] == '1') << name;
        if (!read) continue;
        ASSERT_EQ(read->size(), 1u);
        const LayoutPage p = (*interpreter)->page(i);
        EXPECT_EQ((*read)[0].size, p.size) << name;
        EXPECT_EQ((*read)[0].page_box, (Rect4{static_cast<float>(p.box[0]), static_cast<float>(p.box[1]),
                                              static_cast<float>(p.box[2]), static_cast<float>(p.box[3])}))
            << name;
        EXPECT_EQ((*read)[0].rotation, p.quarter_turns * 90) << name;
    }
    // A page past the count is never read alone; several pages are read together.
    EXPECT_FALSE(read_plain_page_geometry(*tree, count, {count}));
    if (read_alone == std::string(count, '1')) {
        auto both = read_plain_page_geometry(*tree, count, {count - 1, 0});
        ASSERT_TRUE(both) << what;
        ASSERT_EQ(both->size(), 2u);
        EXPECT_EQ((*both)[0].page_box, (*read_plain_page_geometry(*tree, count, {count - 1}))[0].page_box) << what;
    }
}

PlainPages plain_pages_of(const std::string& pdf, std::uint64_t count) {
    auto source = open_source(SourceKind::Converted, pdf);
    if (!source) return {};
    return plain_pages(*source, source->page_ids(), count);
}

}  // namespace

TEST(PlainPages, PlainEntriesGiveTheInterpretersGeometry) {
    struct Case {
        std::string entries;
        bool plain;
    };
    // The node gives an inherited MediaBox, CropBox and Rotate; BOX and TURN
    // stand for a box and a rotation held by reference.
    const std::string node = "/MediaBox [0 0 500 700] /CropBox [10 20 490 690] /Rotate 270";
    const std::vector<Case> cases = {
        {"", true},
        {"/MediaBox [0 0 595.276 841.89] /CropBox [0 0 595.276 841.89] /Rotate 0", true},
        {"/MediaBox [0 0 612 792] /CropBox [10 10 600 780]", true},
        {"/MediaBox [0 0 612 792] /CropBox [-50 -50 300 900] /Rotate 90", true},
        {"/MediaBox [612 792 0 0] /CropBox [612 792 0 0] /Rotate -90", true},
        {"/MediaBox [0.1 0.2 300.33 400.77] /CropBox [0.15 0.25 300.3 400.7] /Rotate 450", true},
        {"/MediaBox [-1000.5 -20 14400 14400] /Rotate -720", true},
        {"/MediaBox BOX /CropBox BOX /Rotate TURN", true},
        {"/Rotate 180", true},
        {"/Rotate 45", false},
        {"/Rotate 90.0", false},
        {"/Rotate /R", false},
        {"/Rotate 3000000000", false},
        {"/UserUnit 2", false},
        {"/MediaBox [0 0 612]", false},
        {"/MediaBox [0 0 612 792 5]", false},
        {"/MediaBox [0 0 612 BOX]", false},
        {"/MediaBox [0 0 0.5 0.5]", false},
        {"/MediaBox [0 0 612 792] /CropBox [700 700 800 800]", false},
        {"/MediaBox [0 0 612 792] /CropBox [0 0 0 0]", false},
        {"/MediaBox [0 0 612 792] /CropBox [1 1 2.5 2.5]", false},
        {"/MediaBox null", false},
        {"/MediaBox /Letter", false},
        {"/MediaBox [0 0 20000000 792]", false},
    };
    const std::string box_ref = std::to_string(cases.size() + 3) + " 0 R";
    const std::string turn_ref = std::to_string(cases.size() + 4) + " 0 R";
    std::vector<std::string> entries, names;
    for (const Case& c : cases) {
        std::string e = c.entries;
        for (std::size_t at; (at = e.find("BOX")) != std::string::npos;) e.replace(at, 3, box_ref);
        for (std::size_t at; (at = e.find("TURN")) != std::string::npos;) e.replace(at, 4, turn_ref);
        entries.push_back(e);
        names.push_back("page with " + (c.entries.empty() ? std::string("inherited entries") : c.entries));
    }
    const std::string pdf = flat_tree(node, entries, {"[0 0 400 500]", "90"});
    const base::SharedBytes bytes = bytes_of(pdf);
    const PlainPages plain = plain_pages_of(pdf, cases.size());
    ASSERT_EQ(plain.size(), cases.size());
    const std::vector<LayoutPage> expected = interpreter_pages(bytes);
    ASSERT_EQ(expected.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(plain[i].has_value(), cases[i].plain) << names[i];
        if (plain[i]) expect_same_page(*plain[i], expected[i], names[i]);
    }
    expect_layout_is_interpreters(bytes, names);

    // A UserUnit anywhere up the chain leaves every page to the interpreter.
    const PlainPages scaled = plain_pages_of(flat_tree(node + " /UserUnit 3", {"", "/MediaBox [0 0 300 400]"}), 2);
    ASSERT_EQ(scaled.size(), 2u);
    EXPECT_FALSE(scaled[0] || scaled[1]);
}

TEST(PlainPages, OnlyRegularTreesAreRead) {
    // Catalog (1), root (2), three middle nodes (3-5) with 2, 3 and 1 pages (6-11).
    struct Tree {
        std::string name;
        std::array<std::string, 3> middle_counts{"2", "3", "1"};
        std::string root_count = "6";
        std::string middle_type = "/Type /Pages";
        std::string leaf_extra{};
        std::string root_extra_kid{};
        std::uint64_t count = 6;
        bool regular = true;
        // Which pages a reading of that page alone finds by the counts (1) or leaves
        // to the interpreter (0).
        std::string read_alone = "111111";
    };
    const std::vector<Tree> trees = {
        {.name = "regular"},
        {.name = "a middle count too small", .middle_counts = {"2", "2", "1"}, .regular = false,
         .read_alone = "000000"},
        {.name = "middle counts that only sum up", .middle_counts = {"3", "2", "1"}, .regular = false,
         .read_alone = "000001"},
        {.name = "a middle count that is a real", .middle_counts = {"2", "3.0", "1"}, .regular = false,
         .read_alone = "000000"},
        {.name = "a root count too large", .root_count = "7", .count = 7, .regular = false, .read_alone = "0000000"},
        {.name = "a root count unlike the interpreter's", .count = 5, .regular = false, .read_alone = "00000"},
        {.name = "middle nodes without a type", .middle_type = "", .regular = false, .read_alone = "000000"},
        {.name = "leaves with kids", .leaf_extra = "/Kids []", .regular = false, .read_alone = "000000"},
        {.name = "a direct kid", .root_extra_kid = "<< /Type /Page /MediaBox [0 0 10 10] >>", .regular = false,
         .read_alone = "000000"},
        {.name = "a kid listed twice", .root_count = "7", .root_extra_kid = "6 0 R", .count = 7, .regular = false,
         .read_alone = "1111111"},
        {.name = "a cycle", .root_extra_kid = "2 0 R", .regular = false, .read_alone = "000000"},
    };
    for (const Tree& t : trees) {
        std::vector<std::string> bodies{"<< /Type /Catalog /Pages 2 0 R >>",
                                        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R " + t.root_extra_kid + "] /Count " +
                                            t.root_count + " /MediaBox [0 0 400 600] >>",
                                        "<< " + t.middle_type + " /Parent 2 0 R /Kids [6 0 R 7 0 R] /Count " +
                                            t.middle_counts[0] + " /Rotate 90 >>",
                                        "<< " + t.middle_type + " /Parent 2 0 R /Kids [8 0 R 9 0 R 10 0 R] /Count " +
                                            t.middle_counts[1] + " >>",
                                        "<< " + t.middle_type + " /Parent 2 0 R /Kids [11 0 R] /Count " +
                                            t.middle_counts[2] + " /CropBox [0 0 200 300] >>"};
        for (int page = 6; page <= 11; ++page) {
            const int parent = page < 8 ? 3 : page < 11 ? 4 : 5;
            bodies.push_back("<< /Type /Page /Parent " + std::to_string(parent) + " 0 R /MediaBox [0 0 " +
                             std::to_string(300 + page) + " 500] " + t.leaf_extra + " >>");
        }
        const std::string pdf = make_pdf(bodies);
        const PlainPages plain = plain_pages_of(pdf, t.count);
        EXPECT_EQ(!plain.empty(), t.regular) << t.name;
        if (t.regular) {
            ASSERT_EQ(plain.size(), 6u);
            const std::vector<LayoutPage> expected = interpreter_pages(bytes_of(pdf));
            ASSERT_EQ(expected.size(), 6u);
            for (std::size_t i = 0; i < 6; ++i) {
                ASSERT_TRUE(plain[i]) << i;
                expect_same_page(*plain[i], expected[i], t.name + ", page " + std::to_string(i + 1));
            }
        }
        if (auto layout = load_page_layout(bytes_of(pdf), std::nullopt); layout)
            expect_layout_is_interpreters(bytes_of(pdf), {});
        expect_pages_read_alone_are_interpreters(pdf, t.count, t.read_alone, t.name);
    }
}

TEST(PlainPages, ObjectsThatFailLeaveTheWalkUntouched) {
    // Page 2's MediaBox refers to an object the own layer cannot read; the
    // structure walk itself never reads it, so it must not count as failed.
    const std::string pdf = flat_tree("", {"/MediaBox [0 0 612 792]", "/MediaBox 5 0 R"}, {"[0 0 612 (792 >>"});
    auto source = open_source(SourceKind::Converted, pdf);
    ASSERT_TRUE(source);
    const PlainPages plain = plain_pages(*source, source->page_ids(), 2);
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_TRUE(plain[0]);
    EXPECT_FALSE(plain[1]);
    EXPECT_FALSE(source->failed());
    // A read by the walk still counts.
    EXPECT_FALSE(source->get_object(ObjectId{5, 0}));
    EXPECT_TRUE(source->failed());
}

TEST(PlainPages, PagesOfLongFilesReadAloneAreTheLayouts) {
    // Produced files with regular trees: every page asked for is read from the own
    // tree alone, and each is what the whole layout shows for it.
    for (const char* path : {"/usr/share/doc/texlive-doc/generic/xypic/xyguide.pdf",
                             "/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf"}) {
        auto data = base::read_file(path);
        if (!data) GTEST_SKIP() << path << " is not installed";
        const base::SharedBytes bytes(std::move(*data));
        auto layout = load_page_layout(bytes, std::nullopt);
        ASSERT_TRUE(layout) << path;
        auto tree = cos::Document::open(bytes, std::nullopt);
        ASSERT_TRUE(tree) << path;
        const std::uint64_t count = layout->pages.size();
        const std::vector<std::uint64_t> asked{0, count / 2, count - 1, std::min<std::uint64_t>(699, count - 1)};
        auto read = read_plain_page_geometry(*tree, count, asked);
        ASSERT_TRUE(read) << path;
        ASSERT_EQ(read->size(), asked.size());
        for (std::size_t k = 0; k < asked.size(); ++k) {
            const PageGeometry& whole = layout->pages[asked[k]];
            EXPECT_EQ((*read)[k].page_box, whole.page_box) << path << " page " << asked[k] + 1;
            EXPECT_EQ((*read)[k].size, whole.size) << path << " page " << asked[k] + 1;
            EXPECT_EQ((*read)[k].rotation, whole.rotation) << path << " page " << asked[k] + 1;
        }
        EXPECT_FALSE(read_plain_page_geometry(*tree, count + 1, {0})) << path;
    }
}

// Labels, bookmarks, boxes and the initial view on real documents, checked with
// qpdf, pdfinfo and mutool.
#include <cmath>
#include <sstream>

#include <nlohmann/json.hpp>

#include "organize_fixture.hpp"
#include "zantorel/organize/boxes.hpp"
#include "zantorel/organize/labels.hpp"
#include "zantorel/organize/outline.hpp"
#include "zantorel/organize/split.hpp"
#include "zantorel/organize/view.hpp"

using namespace organize_test;
using namespace zantorel::organize;

namespace {

nlohmann::json qpdf_json(const std::string& pdf, const std::string& key) {
    const RunResult r = run("qpdf --json --json-key=" + key + " '" + pdf + "'");
    EXPECT_TRUE(r.ok()) << r.output;
    return nlohmann::json::parse(r.output, nullptr, false)[key];
}

// qpdf's outline items depth first.
void flatten(const nlohmann::json& items, std::vector<const nlohmann::json*>& out) {
    for (const auto& item : items) {
        out.push_back(&item);
        flatten(item["kids"], out);
    }
}

// read_bookmarks agrees with qpdf on the titles and their order, on open or closed
// for items with children, and on the page wherever qpdf gives one (qpdf leaves
// named destinations without a page).
void expect_same_outline(const Document& doc, const nlohmann::json& outlines, const std::string& what) {
    std::vector<const nlohmann::json*> theirs;
    flatten(outlines, theirs);
    const std::vector<Bookmark> mine = read_bookmarks(doc, kNoLimit, 0, kNoLimit).items;
    ASSERT_EQ(mine.size(), theirs.size()) << what;
    for (std::size_t i = 0; i < mine.size(); ++i) {
        const nlohmann::json& item = *theirs[i];
        std::string title = item["title"];
        while (!title.empty() && (title.back() == ' ' || title.back() == '\0')) title.pop_back();
        EXPECT_EQ(mine[i].title, title) << what << " item " << i;
        if (!item["kids"].empty()) {
            EXPECT_EQ(mine[i].open, item["open"].get<bool>()) << what << " " << title;
        }
        const int page = item["destpageposfrom1"].is_number() ? item["destpageposfrom1"].get<int>() : 0;
        if (page != 0) {
            EXPECT_EQ(mine[i].page.value_or(99999) + 1, static_cast<std::uint64_t>(page)) << what << " " << title;
        }
    }
}

// The sum over items of 1 + visible descendants of open ones: the root's Count.
int visible(const nlohmann::json& items) {
    int total = 0;
    for (const auto& item : items) total += 1 + (item["open"].get<bool>() ? visible(item["kids"]) : 0);
    return total;
}

TEST(NavigationCorpus, LabelsAsQpdfReadsThem) {
    if (auto missing = missing_inputs({}, {"qpdf"})) GTEST_SKIP() << *missing;
    TempDir tmp;
    Document doc = pages_doc(10);
    ASSERT_TRUE(set_page_labels(doc, 2, 4, LabelStyle::UpperLetters, "App-", 1));
    const std::string out = save(doc, file_in(tmp, "labels.pdf"));
    expect_qpdf_clean(out);
    EXPECT_EQ(qpdf_json(out, "pagelabels").dump(),
              R"([{"index":0,"label":{"/S":"/D","/St":1}},{"index":2,"label":{"/P":"u:App-","/S":"/A","/St":1}},)"
              R"({"index":5,"label":{"/S":"/D","/St":6}}])");
    Document reread = open_file(out);
    EXPECT_EQ(read_label_ranges(reread).value(),
              (std::vector<PageLabelRange>{{"", 0, 1, LabelStyle::Decimal}, {"App-", 2, 1, LabelStyle::UpperLetters},
                                           {"", 5, 6, LabelStyle::Decimal}}));
    ASSERT_TRUE(set_page_labels(reread, 0, 9, LabelStyle::Decimal, "", 1));
    const std::string plain = save(reread, file_in(tmp, "plain.pdf"));
    EXPECT_TRUE(qpdf_json(plain, "pagelabels").empty());
}

TEST(NavigationCorpus, BookmarkEditsAsQpdfReadsThem) {
    if (auto missing = missing_inputs({kHyperref, kTextField}, {"qpdf"})) GTEST_SKIP() << *missing;
    TempDir tmp;
    for (const std::string& source : {kHyperref, kTextField}) {
        expect_same_outline(open_file(source), qpdf_json(source, "outlines"), source);
        Document doc = open_file(source);
        ASSERT_TRUE(rename_bookmark(doc, {0}, "Renamed"));
        EXPECT_EQ(doc.overlay().size(), 1u);  // a rename changes exactly one object
        ASSERT_TRUE(add_bookmark(doc, {}, 0, "Added first", 1));
        ASSERT_TRUE(add_bookmark(doc, {1}, 99, "Added last child", 2));
        ASSERT_TRUE(move_bookmark(doc, {2}, {1}, 0));
        ASSERT_TRUE(delete_bookmark(doc, {1, 1}));
        ASSERT_TRUE(set_bookmark_destination(doc, {0}, 0));
        const std::string out = save(doc, file_in(tmp, "bookmarks.pdf"));
        expect_qpdf_clean(out);
        const nlohmann::json outlines = qpdf_json(out, "outlines");
        expect_same_outline(open_file(out), outlines, out);
        EXPECT_EQ(outlines[0]["title"], "Added first");
        EXPECT_EQ(outlines[0]["destpageposfrom1"], 1);
        EXPECT_EQ(outlines[1]["title"], "Renamed");
        EXPECT_EQ(outlines[1]["open"], true);
        const Document reread = open_file(out);
        const ObjectId root = *outline_root(reread);
        EXPECT_EQ(entry_text(reread, root, "Count"), std::to_string(visible(outlines)));
    }
}

TEST(NavigationCorpus, BoxesAsPdfinfoReportsThem) {
    if (auto missing = missing_inputs({kHyperref, kAnnot, kMicrotype}, {"pdfinfo"})) GTEST_SKIP() << *missing;
    TempDir tmp;
    auto parse_pdfinfo = [](const std::string& output, int page, const std::string& box) {
        std::istringstream in(output);
        std::string line;
        const std::string label = "Page " + std::string(4 - std::to_string(page).size(), ' ') + std::to_string(page) +
                                  " " + box + ":";
        while (std::getline(in, line))
            if (line.rfind(label, 0) == 0) {
                std::istringstream values(line.substr(label.size()));
                std::vector<double> v(4);
                values >> v[0] >> v[1] >> v[2] >> v[3];
                return v;
            }
        return std::vector<double>();
    };
    auto expect_agree = [&](const std::string& pdf, const Document& doc) {
        const auto boxes = page_boxes(doc).value();
        const std::size_t pages = std::min<std::size_t>(boxes.size(), 4);
        const std::string output = run("pdfinfo -box -f 1 -l " + std::to_string(pages) + " '" + pdf + "'").output;
        for (std::size_t i = 0; i < pages; ++i) {
            const PageBoxes& b = boxes[i];
            const std::pair<const char*, geom::Rect> named[] = {
                {"MediaBox", b.media}, {"CropBox", b.crop}, {"BleedBox", b.bleed}, {"TrimBox", b.trim}, {"ArtBox", b.art}};
            for (const auto& [name, r] : named) {
                const auto v = parse_pdfinfo(output, static_cast<int>(i + 1), name);
                ASSERT_EQ(v.size(), 4u) << pdf << " " << name;
                EXPECT_NEAR(v[0], r.x0, 0.01) << pdf << " " << name;
                EXPECT_NEAR(v[1], r.y0, 0.01) << pdf << " " << name;
                EXPECT_NEAR(v[2], r.x1, 0.01) << pdf << " " << name;
                EXPECT_NEAR(v[3], r.y1, 0.01) << pdf << " " << name;
            }
        }
    };
    for (const std::string& pdf : {kHyperref, kAnnot, kMicrotype}) expect_agree(pdf, open_file(pdf));

    Document doc = open_file(kHyperref);
    const std::vector<std::uint64_t> first{0};
    const std::vector<std::uint64_t> second{1};
    const std::vector<std::uint64_t> both{0, 1};
    ASSERT_TRUE(set_page_boxes(doc, first, PageBoxKind::TrimBox, BoxRect{10, 20, 300, 400.5}));
    ASSERT_TRUE(set_page_boxes(doc, both, PageBoxKind::CropBox, BoxMargins{36, 36, 36, 36}));
    ASSERT_TRUE(set_page_boxes(doc, second, PageBoxKind::CropBox, BoxRemove{}));
    const std::string out = save(doc, file_in(tmp, "boxes.pdf"));
    const Document reread = open_file(out);
    expect_agree(out, reread);
    const auto boxes = page_boxes(reread).value();
    EXPECT_EQ(boxes[0].trim.y1, 400.5);
    EXPECT_EQ(boxes[0].crop.x0, 36);
    EXPECT_EQ(boxes[1].crop.x0, 0);
}

TEST(NavigationCorpus, InitialViewInTheSavedCatalog) {
    if (auto missing = missing_inputs({kHyperref}, {"mutool"})) GTEST_SKIP() << *missing;
    TempDir tmp;
    Document doc = open_file(kHyperref);
    InitialView view = read_initial_view(doc);
    view.page_mode = PageMode::UseThumbs;
    view.page_layout = PageLayout::TwoColumnRight;
    view.open_page = 2;
    view.open_zoom = OpenZoom{OpenZoom::Kind::Percent, 150};
    view.display_doc_title = true;
    ASSERT_TRUE(write_initial_view(doc, view));
    const std::string out = save(doc, file_in(tmp, "view.pdf"));
    const Document reread = open_file(out);
    EXPECT_EQ(read_initial_view(reread), view);
    EXPECT_TRUE(wants_document_title(reread));
    const std::string root = run("mutool show '" + out + "' trailer/Root").output;
    EXPECT_NE(root.find("/PageMode /UseThumbs"), std::string::npos) << root;
    EXPECT_NE(root.find("/PageLayout /TwoColumnRight"), std::string::npos) << root;
    EXPECT_NE(root.find("/OpenAction [ " + page_ids(reread)[2].to_string() + " /XYZ null null 1.5 ]"), std::string::npos)
        << root;
}

}  // namespace

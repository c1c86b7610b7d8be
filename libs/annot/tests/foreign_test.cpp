// Comments that other programs wrote, in Debian's TeX Live documentation: the ones
// without an appearance get one from the generator, links and foreign stamps do not,
// and the generated appearances show in both outside renderers.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "annot_fixture.hpp"
#include "render_check.hpp"
#include "zantorel/annot/appearance.hpp"
#include "zantorel/annot/drawing.hpp"
#include "zantorel/annot/pages.hpp"
#include "zantorel/annot/readers.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/content/page.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/save.hpp"

namespace zantorel::annot {
namespace {

const std::filesystem::path kDocs = ZT_TEXLIVE_DOC;

struct ForeignFile {
    std::filesystem::path path;
    // Comments without an appearance of their own that get one, by Subtype.
    std::map<std::string, int> drawn;
    // Subtypes of which no comment gets one.
    std::set<std::string> never_drawn;
};

const ForeignFile kFiles[] = {
    {kDocs / "latex/hyperref/slides.pdf", {{"Text", 2}}, {"Link"}},
    {kDocs / "pdftex/samplepdftex/samplepdf.pdf", {{"Text", 1}}, {"Link"}},
    {kDocs / "dvipdfmx/dvipdfmx.pdf", {{"Text", 1}, {"FileAttachment", 2}}, {"Link", "Stamp"}},
    {kDocs / "latex/microtype/microtype-code.pdf", {{"Caret", 265}}, {"Link"}},
};

// One comment that got a generated appearance.
struct Generated {
    int page = 0;  // from 1
    cos::ObjectId id;
    cos::Dictionary dict;
    cos::Stream stream;
};

struct Survey {
    std::map<std::string, int> drawn;  // AP-less comments that got an appearance
    std::map<std::string, int> drawn_any;
    std::vector<Generated> generated;
    std::vector<std::string> reasons;  // why AP-less comments of the file got none
};

Survey survey(const cos::Document& doc) {
    Survey s;
    const auto pages = annot_page_ids(doc);
    EXPECT_TRUE(pages.has_value());
    if (!pages) return s;
    for (std::size_t p = 0; p < pages->size(); ++p) {
        const cos::Dictionary page = dictionary_of(doc, (*pages)[p].number);
        const cos::Object* annots = page.get("Annots");
        if (!annots) continue;
        const cos::ObjectRef items = doc.resolve(*annots);
        if (!items->as_array()) continue;
        for (const cos::Object& item : *items->as_array()) {
            const auto ref = item.as_reference();
            const cos::Dictionary dict = ref ? dictionary_of(doc, ref->number) : cos::Dictionary();
            const std::string subtype(dict.get_name("Subtype").value_or(""));
            auto stream = try_build_appearance(dict);
            if (stream) ++s.drawn_any[subtype];
            if (dict.contains_key("AP")) continue;
            if (!stream) {
                s.reasons.push_back(subtype + ": " + stream.error().reason);
                continue;
            }
            ++s.drawn[subtype];
            s.generated.push_back({static_cast<int>(p) + 1, *ref, dict, std::move(*stream)});
        }
    }
    return s;
}

std::optional<cos::Document> open(const std::filesystem::path& path) {
    auto bytes = base::read_file(path);
    if (!bytes) return std::nullopt;
    auto doc = cos::Document::open(base::SharedBytes(std::move(*bytes)), std::nullopt);
    if (!doc) return std::nullopt;
    return std::move(*doc);
}

TEST(ForeignComments, AppearancesForTheCommentsThatLackOne) {
    int checked = 0;
    for (const ForeignFile& file : kFiles) {
        SCOPED_TRACE(file.path.string());
        if (!std::filesystem::exists(file.path)) continue;
        const auto doc = open(file.path);
        ASSERT_TRUE(doc.has_value());
        const Survey s = survey(*doc);
        EXPECT_EQ(s.drawn, file.drawn);
        for (const std::string& subtype : file.never_drawn) EXPECT_EQ(s.drawn_any.count(subtype), 0u) << subtype;
        for (const Generated& g : s.generated) {
            const std::string content = testing::content_of(g.stream);
            EXPECT_FALSE(content.empty());
            EXPECT_EQ(content.find("nan"), std::string::npos);
        }
        ++checked;
    }
    if (checked == 0) GTEST_SKIP() << "the TeX Live documentation is not installed";
}

TEST(ForeignComments, TheForeignStampIsNotOneOfOurs) {
    const auto doc = open(kDocs / "dvipdfmx/dvipdfmx.pdf");
    if (!doc) GTEST_SKIP() << "dvipdfmx.pdf is not installed";
    const Survey s = survey(*doc);
    EXPECT_NE(std::find(s.reasons.begin(), s.reasons.end(), "Stamp: the stamp is not one of the standard stamps"),
              s.reasons.end());
}

// The generated appearances written into a copy as AP N show in both renderers, in
// the comment's colour (the note's default yellow where it has none).
TEST(ForeignComments, GeneratedAppearancesShowInBothRenderers) {
    if (!testing::have_renderers()) GTEST_SKIP() << "mutool, pdftoppm or compare not installed";
    int checked = 0;
    for (const ForeignFile& file : kFiles) {
        SCOPED_TRACE(file.path.string());
        auto doc = open(file.path);
        if (!doc) continue;
        const Survey s = survey(*doc);
        std::map<int, std::vector<const Generated*>> by_page;
        for (const Generated& g : s.generated) {
            cos::Dictionary dict = g.dict;
            const cos::ObjectId ap = *doc->add_object(cos::Object::stream(g.stream));
            cos::Dictionary appearances;
            appearances.set("N", cos::Object::reference(ap));
            dict.set("AP", cos::Object::from_dictionary(appearances));
            doc->set_object(g.id.number, g.id.generation, cos::Object::from_dictionary(dict));
            // Carets are many; two pages of them are enough.
            if (by_page.count(g.page) || by_page.size() < 2 || g.dict.get_name("Subtype") != "Caret")
                by_page[g.page].push_back(&g);
        }
        auto bytes = doc->save(cos::SaveOptions::defaults());
        ASSERT_TRUE(bytes.has_value()) << bytes.error().message();
        const testing::TempDir dir;
        const auto copy = dir.write("copy.pdf", base::as_chars(*bytes));
        const auto check = testing::run_command("qpdf --check '" + copy.string() + "'");
        EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;

        const std::vector<content::PageRef> pages = content::list_pages(*doc);
        for (const auto& [page, comments] : by_page) {
            SCOPED_TRACE("page " + std::to_string(page));
            const cos::Dictionary& page_dict = pages.at(page - 1).dict;
            ASSERT_EQ(content::page_rotation(page_dict, *doc), 0);
            const geom::Rect box = content::page_crop_box(page_dict, *doc);
            const auto rendered = testing::render_both(dir, copy, page);
            ASSERT_TRUE(rendered.has_value());
            for (const Generated* g : comments) {
                const auto r = number_array(g->dict, "Rect");
                ASSERT_TRUE(r && r->size() == 4);
                const ColourValue c = read_colour(g->dict, "C");
                const Rgb colour = c.colour().value_or(Rgb{1, 0.82, 0});
                const testing::Pixel want = testing::pixel_of(colour);
                for (const testing::Image* image : {&rendered->mupdf, &rendered->poppler}) {
                    // Columns count from the crop box's left edge, rows from its top.
                    const int col0 = static_cast<int>(std::min((*r)[0], (*r)[2]) - box.x0);
                    const int col1 = static_cast<int>(std::max((*r)[0], (*r)[2]) - box.x0);
                    const int row0 = static_cast<int>(box.y1 - std::max((*r)[1], (*r)[3]));
                    const int row1 = static_cast<int>(box.y1 - std::min((*r)[1], (*r)[3]));
                    EXPECT_TRUE(testing::region_has_colour(*image, col0, row0, col1, row1, want, 40))
                        << g->dict.get_name("Subtype").value_or("") << " " << g->id
                        << (image == &rendered->mupdf ? " (mutool)" : " (pdftoppm)");
                }
            }
        }
        ++checked;
    }
    if (checked == 0) GTEST_SKIP() << "the TeX Live documentation is not installed";
}

}  // namespace
}  // namespace zantorel::annot

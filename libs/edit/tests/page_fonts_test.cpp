// The fonts a page offers for editing, within their limits, and a user's font file
// loaded into a page.
#include <gtest/gtest.h>

#include "outside_fixture.hpp"
#include "text_fixture.hpp"
#include "zantorel/edit/text_fonts.hpp"
#include "zantorel/fonts/admission.hpp"

namespace zantorel::edit {
namespace {

const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A page whose fonts are the given (name, base font, program) triples, each font's
// three objects after the page's own.
cos::Document page_with_fonts(const std::vector<std::tuple<std::string, std::string, std::string>>& fonts) {
    std::vector<testing::Body> extra{{"<< >>", "BT ET"}};
    std::string entries;
    int next = 5;
    for (const auto& [name, base, program] : fonts) {
        entries += "/" + name + " " + std::to_string(next) + " 0 R ";
        extra.push_back({testing::truetype_font(base, next + 1)});
        extra.push_back({testing::truetype_descriptor(base, next + 2)});
        extra.push_back({"<< >>", program});
        next += 3;
    }
    return testing::open_pdf(
        testing::pages_pdf({"/MediaBox [0 0 612 792] /Resources << /Font << " + entries + ">> >> /Contents 4 0 R"},
                           std::move(extra)));
}

std::vector<std::string> resources_of(const std::vector<PageFontEntry>& fonts) {
    std::vector<std::string> out;
    for (const PageFontEntry& f : fonts) out.push_back(f.resource);
    return out;
}

TEST(PageFontsForEditing, EmbeddedProgramsAndTheirNames) {
    const std::string dejavu = testing::read_file(kDejaVu);
    ASSERT_FALSE(dejavu.empty()) << kDejaVu;
    // Standard fonts without programs give nothing.
    const cos::Document standard = testing::open_pdf(testing::text_page({"BT ET"}));
    EXPECT_TRUE(page_fonts_for_editing(standard, 0)->empty());
    EXPECT_EQ(page_fonts_for_editing(standard, 1).error().message(), "page 2 does not exist");

    const cos::Document doc = page_with_fonts({{"F3", "ABCDEF+Garamond-Bold", dejavu}});
    auto fonts = page_fonts_for_editing(doc, 0);
    ASSERT_TRUE(fonts);
    ASSERT_EQ(fonts->size(), 1u);
    EXPECT_EQ((*fonts)[0].resource, "F3");
    EXPECT_EQ((*fonts)[0].display_name, "Garamond-Bold");
    EXPECT_EQ((*fonts)[0].program.size(), dejavu.size());
}

TEST(PageFontsForEditing, ProgramsWithinTheBudget) {
    const std::string dejavu = testing::read_file(kDejaVu);
    ASSERT_FALSE(dejavu.empty()) << kDejaVu;
    const auto of_mib = [&](std::size_t mib) {
        std::string program = dejavu;
        program.resize(mib << 20, '\0');
        return program;
    };
    // 12, 12 and 10 MiB would be 34 MiB: the third is left out, and a fourth of
    // 8 MiB fills the 32 MiB exactly.
    const cos::Document doc = page_with_fonts(
        {{"A", "One", of_mib(12)}, {"B", "Two", of_mib(12)}, {"C", "Three", of_mib(10)}, {"D", "Four", of_mib(8)}});
    EXPECT_EQ(resources_of(*page_fonts_for_editing(doc, 0)), (std::vector<std::string>{"A", "B", "D"}));
}

TEST(PageFontsForEditing, OnlyTheFirst128EntriesAreExamined) {
    const std::string dejavu = testing::read_file(kDejaVu);
    ASSERT_FALSE(dejavu.empty()) << kDejaVu;
    std::string entries;
    for (int i = 0; i < 128; ++i) entries += "/S" + std::to_string(i) + " 5 0 R ";
    entries += "/Late 6 0 R";
    const cos::Document doc = testing::open_pdf(testing::pages_pdf(
        {"/MediaBox [0 0 612 792] /Resources << /Font << " + entries + " >> >> /Contents 4 0 R"},
        {{"<< >>", "BT ET"},
         {testing::kHelvetica},
         {testing::truetype_font("Late", 7)},
         {testing::truetype_descriptor("Late", 8)},
         {"<< >>", dejavu}}));
    EXPECT_TRUE(page_fonts_for_editing(doc, 0)->empty());
}

TEST(PageFontsForEditing, BuiltInFacesOfThePageFontsOnce) {
    const fonts::FontFace* face = nullptr;
    for (const fonts::BuiltinFont& f : fonts::builtin_font_table())
        if (f.family == "BIZ UDPGothic") face = &f.face;
    ASSERT_TRUE(face) << "the built-in BIZ UDPGothic face is missing";
    const std::string program(base::as_chars(face->bytes.view()));
    const cos::Document doc = page_with_fonts(
        {{"F1", "AAAAAA+BIZUDPGothic-Regular", program}, {"F2", "BBBBBB+BIZUDPGothic-Regular", program}});
    auto fonts = page_fonts_for_editing(doc, 0);
    ASSERT_TRUE(fonts);
    EXPECT_EQ(resources_of(*fonts), (std::vector<std::string>{"F1", "F2", "ZTApprovedBIZ UDPGothic Regular"}));
    EXPECT_EQ(fonts->back().display_name, "BIZUDPGothic-Regular");
    EXPECT_TRUE(fonts->back().program.same_buffer(face->bytes));
}

TEST(LoadDocumentFont, IntoAPageThatInheritsItsResources) {
    const std::string dejavu = testing::read_file(kDejaVu);
    ASSERT_FALSE(dejavu.empty()) << kDejaVu;
    // The page tree holds the Resources; the page none of its own.
    cos::Document doc = testing::open_pdf(
        {{"<< /Type /Catalog /Pages 2 0 R >>"},
         {"<< /Type /Pages /Kids [3 0 R] /Count 1 /Resources << /Font << /F1 5 0 R >> /ProcSet [/PDF /Text] >> >>"},
         {"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>"},
         {"<< >>", "BT /F1 12 Tf 72 700 Td (Text) Tj ET"},
         {testing::kHelvetica}});
    auto name = load_document_font(doc, 0, base::as_bytes(dejavu));
    ASSERT_TRUE(name) << name.error().message();
    EXPECT_EQ(*name, "ZTFull0");
    const cos::Dictionary page = *doc.resolved_dictionary(cos::Object::reference({3, 0}));
    const cos::Dictionary* resources = page.get_dictionary("Resources");
    ASSERT_TRUE(resources);
    EXPECT_TRUE(resources->contains_key("ProcSet"));
    const cos::Dictionary* fonts = resources->get_dictionary("Font");
    ASSERT_TRUE(fonts);
    EXPECT_TRUE(fonts->contains_key("F1"));
    const auto loaded = doc.resolved_dictionary(*fonts->get("ZTFull0"));
    ASSERT_TRUE(loaded);
    // Named after its PostScript name, beside subsets of the same face.
    EXPECT_EQ(loaded->get_name("BaseFont"), "DejaVuSans");

    // A file that is no font leaves the document as it was.
    cos::Document untouched = testing::open_pdf(testing::text_page({"BT ET"}));
    auto refused = load_document_font(untouched, 0, base::as_bytes(std::string_view("not a font at all")));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), fonts::admit_user_font(base::as_bytes(std::string_view("not a font at all"))).error());
    EXPECT_TRUE(untouched.iter_changes().empty());
    EXPECT_EQ(load_document_font(untouched, 3, base::as_bytes(dejavu)).error().message(), "page 4 does not exist");
}

}  // namespace
}  // namespace zantorel::edit

#include <gtest/gtest.h>

#include <string>

#include "print_fixture.hpp"
#include "zantorel/filters/filters.hpp"

namespace print_test {
namespace {

using print::CommentsAndForms;

std::string deflated(std::string_view data) {
    const auto out = filters::flate_encode(base::as_bytes(data));
    return std::string(out.begin(), out.end());
}

print::SheetLayout two_up() { return print::pages_per_sheet_layout(2); }
print::SheetLayout actual() { return print::SheetLayout{print::SizeLayout{print::Scaling::ActualSize}}; }

// The content stream of the form placed as P0 on the first sheet.
std::string first_form_content(const Document& ready) {
    return stream_text(ready, sheet_xobjects(ready, 0).get("P0"));
}
Dictionary first_form(const Document& ready) { return resolved_dict(ready, sheet_xobjects(ready, 0).get("P0")); }

TEST(PrintDocumentTest, SheetsPageTreeAndCatalog) {
    Document doc = pages_doc(2,
                             {"/Contents 20 0 R /Resources << /Font << /F1 30 0 R >> >>", "/Contents 21 0 R /Rotate 90"},
                             {{30, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
                              {31, "<< /Title (t) >>"}});
    set_stream(doc, 20, "<< >>", "0 0 1 rg 10 10 50 50 re f");
    set_stream(doc, 21, "<< /Filter /FlateDecode >>", deflated("1 0 0 rg 0 0 5 5 re f"));
    doc.trailer_mut().set("Info", Object::reference(31, 0));
    const Document ready = print_ready(doc, print_options({0, 1}, two_up()));

    EXPECT_FALSE(ready.trailer().contains_key("Info"));
    EXPECT_FALSE(ready.trailer().contains_key("Encrypt"));
    const Dictionary catalog = dict(ready, *ready.catalog_id());
    EXPECT_EQ(keys(catalog), "Type Pages");
    const Dictionary tree = resolved_dict(ready, catalog.get("Pages"));
    EXPECT_EQ(keys(tree), "Type Count Kids");
    EXPECT_EQ(text(*tree.get("Count")), "1");

    const auto pages = sheets(ready);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(keys(pages[0]), "Type Parent MediaBox Resources Contents");
    EXPECT_EQ(text(*pages[0].get("MediaBox")), "[0 0 792 612]");
    // The portrait page fills its cell; the turned page goes a quarter turn counter-clockwise.
    EXPECT_EQ(sheet_content(ready, 0),
              "q 0.6127 0 0 0.6127 18 63.3529 cm 0 0 612 792 re W n 1 0 0 1 0 0 cm /P0 Do Q\n"
              "q 0 0.6127 -0.6127 0 774 63.3529 cm 0 0 792 612 re W n 0 -1 1 0 0 612 cm /P1 Do Q\n");

    const Dictionary form = first_form(ready);
    EXPECT_TRUE(keys(form).starts_with("Type Subtype BBox Resources Filter")) << keys(form);
    EXPECT_EQ(text(*form.get("BBox")), "[0 0 612 792]");
    EXPECT_EQ(text(*form.get("Subtype")), "/Form");
    EXPECT_EQ(keys(resolved_dict(ready, resolved_dict(ready, form.get("Resources")).get("Font"))), "F1");
    EXPECT_EQ(first_form_content(ready), "q\n0 0 1 rg 10 10 50 50 re f\n\nQ\n");
    EXPECT_EQ(stream_text(ready, sheet_xobjects(ready, 0).get("P1")), "q\n1 0 0 rg 0 0 5 5 re f\n\nQ\n");
}

TEST(PrintDocumentTest, TheSourceStaysAsItWas) {
    const Document doc = loaded_doc({{1, "<< /Type /Pages /Kids [10 0 R] /Count 1 >>"},
                                     {10, "<< /Type /Page /Parent 1 0 R /MediaBox [0 0 200 200] >>"}});
    const Dictionary trailer = doc.trailer();
    ASSERT_FALSE(doc.is_modified());
    const Document ready = print_ready(doc, print_options({0, 0}, actual()));
    EXPECT_EQ(sheets(ready).size(), 2u);
    EXPECT_FALSE(doc.is_modified());
    EXPECT_EQ(doc.trailer(), trailer);
    EXPECT_EQ(doc.object_numbers().size(), 3u);
}

TEST(PrintDocumentTest, APageShownOnSeveralSheetsHasOneForm) {
    Document doc = pages_doc(1, {"/Contents 20 0 R"});
    set_stream(doc, 20, "<< >>", "0 g 0 0 612 792 re f");
    print::PosterLayout poster;
    poster.tile_percent = 200;
    const Document tiles = print_ready(doc, print_options({0}, print::SheetLayout{poster}));
    const auto pages = sheets(tiles);
    ASSERT_EQ(pages.size(), 9u);
    const Dictionary first_xobjects = sheet_xobjects(tiles, 0);
    const Object* first = first_xobjects.get("P0");
    ASSERT_TRUE(first);
    for (std::size_t i = 1; i < pages.size(); ++i) EXPECT_EQ(*sheet_xobjects(tiles, i).get("P0"), *first) << i;
    std::size_t forms = 0;
    for (std::uint32_t n : tiles.object_numbers())
        if (const Dictionary* d = tiles.get_object(n)->as_dictionary(); d && d->get_name("Subtype") == "Form") ++forms;
    EXPECT_EQ(forms, 1u);

    // Each sheet names the form after its own placement position.
    const Document repeated = print_ready(doc, print_options({0, 0, 0}, print::pages_per_sheet_layout(2)));
    EXPECT_EQ(*sheet_xobjects(repeated, 0).get("P1"), *sheet_xobjects(repeated, 1).get("P0"));
}

// The annotation lines of the form of a page that holds one annotation (or the given
// Annots array), and the XObject entries they name ("ZTPrA0=40").
std::string drawn(const std::string& annots, CommentsAndForms mode = CommentsAndForms::DocumentOnly) {
    Document doc = pages_doc(1, {"/Annots " + annots});
    set_stream(doc, 40, "<< /BBox [0 0 50 25] >>", "0 g 0 0 50 25 re f");
    set_stream(doc, 41, "<< /BBox [0 0 50 25] /Matrix [0 1 -1 0 0 0] >>", "");
    set_stream(doc, 42, "<< /BBox [0 0 50] >>", "");
    set_stream(doc, 43, "<< /BBox [0 0 50 25] /Matrix [1 0 0 1 0] >>", "");
    set_stream(doc, 44, "<< /BBox [0 0 0 25] >>", "");
    set_stream(doc, 45, "<< /BBox [0 0 10 10] >>", "");
    set_stream(doc, 46, "<< /BBox [0 0 10 10] >>", "");
    set_stream(doc, 49, "<< /BBox 50 0 R >>", "");
    doc.set_object(47, 0, parse("150"));
    doc.set_object(48, 0, parse("<< /N 40 0 R >>"));
    doc.set_object(50, 0, parse("[0 0 47 0 R 25]"));
    doc.set_object(51, 0, parse("4"));
    const Document ready = print_ready(doc, print_options({0}, actual(), {612, 792}, mode));
    std::string out = first_form_content(ready);
    const Dictionary resources = resolved_dict(ready, first_form(ready).get("Resources"));
    for (const auto& [name, value] : resolved_dict(ready, resources.get("XObject")))
        out += name + "=" + std::to_string(value.as_reference()->number) + " ";
    return out;
}

TEST(PrintDocumentTest, WhichAnnotationsPrint) {
    const std::string rect = "/Rect [100 100 200 150] ";
    const std::string box = "/AP << /N 40 0 R >> ";
    const std::string line = "q 2 0 0 2 100 100 cm /ZTPrA0 Do Q\n";
    using M = CommentsAndForms;
    const std::vector<std::tuple<std::string, M, bool>> cases = {
        {"<< /Subtype /Widget /F 4 " + rect + box + ">>", M::DocumentOnly, true},
        {"<< /Subtype /Widget /F 4 " + rect + box + ">>", M::FormFieldsOnly, true},
        {"<< /Subtype /Widget " + rect + box + ">>", M::DocumentAndMarkups, false},
        {"<< /Subtype /Widget /F 6 " + rect + box + ">>", M::DocumentOnly, false},
        {"<< /Subtype /Widget /F 2 " + rect + box + ">>", M::DocumentOnly, false},
        {"<< /Subtype /Widget /F (4) " + rect + box + ">>", M::DocumentOnly, false},
        {"<< /Subtype /Widget /F 51 0 R " + rect + box + ">>", M::DocumentOnly, true},
        {"<< /Subtype /Stamp /F 4 " + rect + box + ">>", M::DocumentOnly, false},
        {"<< /Subtype /Stamp /F 4 " + rect + box + ">>", M::DocumentAndMarkups, true},
        {"<< /Subtype /Stamp /F 4 " + rect + box + ">>", M::DocumentAndStamps, true},
        {"<< /Subtype /Stamp /F 4 " + rect + box + ">>", M::FormFieldsOnly, false},
        {"<< /Subtype /Text /F 4 " + rect + box + ">>", M::DocumentAndStamps, false},
        {"<< /Subtype /Text /F 4 " + rect + box + ">>", M::DocumentAndMarkups, true},
        {"<< /F 4 " + rect + box + ">>", M::DocumentAndMarkups, true},
        {"<< /F 4 " + rect + box + ">>", M::DocumentOnly, false},
        {"<< /Subtype /Link /F 4 " + rect + box + ">>", M::DocumentAndMarkups, false},
        {"<< /Subtype /Popup /F 4 " + rect + box + ">>", M::DocumentAndMarkups, false},
    };
    for (const auto& [annotation, mode, prints] : cases) {
        const std::string out = drawn("[" + annotation + "]", mode);
        EXPECT_EQ(out.starts_with(line), prints) << annotation << " mode " << static_cast<int>(mode) << ": " << out;
    }
}

TEST(PrintDocumentTest, AppearancesAndRectangles) {
    const std::string widget = "/Subtype /Widget /F 4 ";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/Rect [100 100 200 150] /AP << /N 40 0 R >>", "q 2 0 0 2 100 100 cm /ZTPrA0 Do Q\n"},
        {"/Rect [200 150 100 100] /AP << /N 40 0 R >>", "q 2 0 0 2 100 100 cm /ZTPrA0 Do Q\n"},
        {"/Rect [100 100 200 150 1] /AP << /N 40 0 R >>", ""},
        {"/Rect [100 100 200 47 0 R] /AP << /N 40 0 R >>", ""},
        {"/Rect [100 (x) 100 200 150] /AP << /N 40 0 R >>", "q 2 0 0 2 100 100 cm /ZTPrA0 Do Q\n"},
        {"/Rect [100 100 200 150] /AP 48 0 R", "q 2 0 0 2 100 100 cm /ZTPrA0 Do Q\n"},
        // The appearance's own matrix turns its box; the box is mapped after it.
        {"/Rect [100 100 200 150] /AP << /N 41 0 R >>", "q 4 0 0 1 200 100 cm /ZTPrA0 Do Q\n"},
        {"/Rect [100 100 200 150] /AP << /N 42 0 R >>", ""},
        {"/Rect [100 100 200 150] /AP << /N 43 0 R >>", "q 2 0 0 2 100 100 cm /ZTPrA0 Do Q\n"},
        {"/Rect [100 100 200 150] /AP << /N 44 0 R >>", ""},
        {"/Rect [100 100 200 150] /AP << /N 49 0 R >>", "q 0.6667 0 0 2 100 100 cm /ZTPrA0 Do Q\n"},
        {"/Rect [100 100 200 150] /AP << /D 40 0 R >>", ""},
        {"/Rect [100 100 200 150] /AP << /N << /Yes 46 0 R /Off 45 0 R >> >> /AS /Off",
         "q 10 0 0 5 100 100 cm /ZTPrA0 Do Q\n"},
        {"/Rect [100 100 200 150] /AP << /N << /Yes 46 0 R /Off 45 0 R >> >>", ""},
        {"/Rect [100 100 200 150] /AP << /N << /Yes 46 0 R /Off 45 0 R >> >> /AS /Maybe", ""},
        {"/Rect [100 100 200 150] /AP << /N << /Off [1] >> >> /AS /Off", ""},
    };
    for (const auto& [entries, expected] : cases) {
        const std::string out = drawn("[<< " + widget + entries + " >>]");
        EXPECT_EQ(out.substr(0, out.find('\n') == std::string::npos ? 0 : out.find('\n') + 1), expected) << entries;
        EXPECT_EQ(out.find("ZTPrA0=") != std::string::npos, !expected.empty()) << entries;
    }
}

TEST(PrintDocumentTest, AnnotationNamesCountPerPageForm) {
    const std::string a = "<< /Subtype /Widget /F 4 /Rect [0 0 50 25] /AP << /N 40 0 R >> >>";
    const std::string hidden = "<< /Subtype /Widget /F 2 /Rect [0 0 50 25] /AP << /N 40 0 R >> >>";
    const std::string out = drawn("[" + a + " " + hidden + " " + a + "]");
    EXPECT_TRUE(out.starts_with("q 1 0 0 1 0 0 cm /ZTPrA0 Do Q\nq 1 0 0 1 0 0 cm /ZTPrA1 Do Q\nZTPrA0=")) << out;
    EXPECT_NE(out.find(" ZTPrA1="), std::string::npos) << out;

    Document doc = pages_doc(2, {"/Annots [" + a + "]", "/Annots [" + a + "]"});
    set_stream(doc, 40, "<< /BBox [0 0 50 25] >>", "");
    const Document ready = print_ready(doc, print_options({0, 1}, two_up()));
    EXPECT_EQ(stream_text(ready, sheet_xobjects(ready, 0).get("P1")), "q 1 0 0 1 0 0 cm /ZTPrA0 Do Q\n");
}

TEST(PrintDocumentTest, FormFieldsOnlyLeavesThePageContentOut) {
    const std::string widget = "<< /Subtype /Widget /F 4 /Rect [0 0 50 25] /AP << /N 40 0 R >> >>";
    Document doc = pages_doc(2, {"/Contents 20 0 R /Annots [" + widget + "]", ""});
    set_stream(doc, 20, "<< >>", "0 g 0 0 10 10 re f");
    set_stream(doc, 40, "<< /BBox [0 0 50 25] >>", "");
    const Document fields =
        print_ready(doc, print_options({0, 1}, two_up(), {612, 792}, CommentsAndForms::FormFieldsOnly));
    EXPECT_EQ(first_form_content(fields), "q 1 0 0 1 0 0 cm /ZTPrA0 Do Q\n");
    EXPECT_EQ(stream_text(fields, sheet_xobjects(fields, 0).get("P1")), "");
    const Document all = print_ready(doc, print_options({0, 1}, two_up()));
    EXPECT_EQ(first_form_content(all), "q\n0 g 0 0 10 10 re f\n\nQ\nq 1 0 0 1 0 0 cm /ZTPrA0 Do Q\n");
    EXPECT_EQ(stream_text(all, sheet_xobjects(all, 0).get("P1")), "");
}

TEST(PrintDocumentTest, UprightMatricesTurnTheVisibleBox) {
    // Each page's form box lands on (0, 0)-(width, height) of its displayed size.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/MediaBox [0 0 200 100] /Rotate 90", "0 -1 1 0 0 200 cm"},
        {"/MediaBox [0 0 200 100] /Rotate 180", "-1 0 0 -1 200 100 cm"},
        {"/MediaBox [0 0 200 100] /CropBox [10 10 190 90] /Rotate 270 /UserUnit 2", "0 2 -2 0 180 -20 cm"},
        {"/MediaBox [50 50 250 150]", "1 0 0 1 -50 -50 cm"},
    };
    for (const auto& [entries, expected] : cases) {
        Document doc = pages_doc(1);
        doc.set_object(10, 0, parse("<< /Type /Page /Parent 1 0 R " + entries + " >>"));
        const Document ready = print_ready(doc, print_options({0}, actual()));
        const std::string content = sheet_content(ready, 0);
        EXPECT_NE(content.find(" re W n " + expected + " /P0 Do Q"), std::string::npos) << entries << ": " << content;
    }
}

TEST(PrintDocumentTest, BlankSidesMarksAndBorders) {
    Document doc = pages_doc(1);
    const Document booklet = print_ready(doc, print_options({0}, print::SheetLayout{print::BookletLayout{}}));
    ASSERT_EQ(sheets(booklet).size(), 2u);
    EXPECT_EQ(sheet_content(booklet, 1), "");
    EXPECT_TRUE(resolved_dict(booklet, sheets(booklet)[1].get("Resources")).get("XObject"));
    EXPECT_TRUE(sheet_xobjects(booklet, 1).empty());

    print::SheetLayout stacked = print::pages_per_sheet_layout(2);
    auto& m = std::get<print::MultipleLayout>(stacked.value);
    m.order = print::PageOrder::CutAndStack;
    m.borders = true;
    const Document marked = print_ready(doc, print_options({0}, stacked));
    const std::string content = sheet_content(marked, 0);
    const std::size_t block = content.find("q 0 G 0.5 w\n");
    ASSERT_NE(block, std::string::npos) << content;
    EXPECT_EQ(content.substr(block),
              "q 0 G 0.5 w\n18 63.3529 375 485.2941 re S\n396 18 m 396 26 l S\n396 586 m 396 594 l S\nQ\n");
}

TEST(PrintDocumentTest, FailuresOfThePlan) {
    const Document doc = pages_doc(2);
    const std::vector<std::pair<print::PrintOptions, std::string>> cases = {
        {print_options({}, actual()), "there are no pages to print"},
        {print_options({7}, actual()), "there are no pages to print"},
        {print_options({0}, actual(), {0, 792}), "invalid paper size"},
        {print_options({0}, print::pages_per_sheet_layout(300)), "invalid number of pages per sheet"},
    };
    for (const auto& [options, expected] : cases) {
        auto bytes = print::build_print_document(doc, options);
        ASSERT_FALSE(bytes);
        EXPECT_EQ(bytes.error().message(), expected);
    }
}

TEST(PrintDocumentTest, NumbersThatAreNotFiniteAreWrittenAsZero) {
    Document doc = pages_doc(1);
    doc.set_object(10, 0, parse("<< /Type /Page /Parent 1 0 R /MediaBox [0 0 1e308 1e308] /UserUnit 75000 >>"));
    for (const print::SheetLayout& layout :
         {print::SheetLayout{print::SizeLayout{}}, print::SheetLayout{print::BookletLayout{}}}) {
        auto bytes = print::build_print_document(doc, print_options({0}, layout));
        ASSERT_TRUE(bytes) << bytes.error().message();
        const Document ready = print_ready(doc, print_options({0}, layout));
        const std::string content = sheet_content(ready, 0);
        EXPECT_EQ(content.find("inf"), std::string::npos) << content;
        EXPECT_EQ(content.find("nan"), std::string::npos) << content;
        EXPECT_TRUE(content.starts_with("q 0 0 0 0 0 0 cm 0 0 0 0 re W n ")) << content;
    }
    EXPECT_EQ(print::build_print_document(doc, print_options({0}, two_up())).error().message(), "invalid page size");
}

TEST(PrintDocumentTest, LayersResourcesGroupsAndContent) {
    Document doc = pages_doc(1, {"/Contents [20 0 R 21 0 R 22 0 R 5] /Group << /S /Transparency >> "
                                 "/Annots [<< /Subtype /Widget /F 4 /Rect [0 0 1 1] /AP << /N 40 0 R >> >>]"},
                             {{1, "<< /Type /Pages /Kids [10 0 R] /Count 1 "
                                  "/Resources << /XObject 23 0 R /Font << >> >> >>"},
                              {22, "7"},
                              {23, "<< /Im0 24 0 R >>"},
                              {50, "<< /Type /OCG /Name (Hidden) >>"}},
                             "/OCProperties << /OCGs [50 0 R] /D << /OFF [50 0 R] >> >>");
    set_stream(doc, 20, "<< >>", "0 g");
    set_stream(doc, 21, "<< /Filter /DCTDecode >>", "not a picture");
    set_stream(doc, 24, "<< /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray >>", "x");
    set_stream(doc, 40, "<< /BBox [0 0 1 1] >>", "");
    const Document ready = print_ready(doc, print_options({0}, actual()));

    const Dictionary catalog = dict(ready, *ready.catalog_id());
    EXPECT_EQ(keys(catalog), "Type Pages OCProperties");
    const Dictionary layers = resolved_dict(ready, catalog.get("OCProperties"));
    const cos::ObjectRef hidden = ready.resolve(resolved_dict(ready, layers.get("D")).get_array("OFF")->front());
    EXPECT_EQ(text(*hidden->as_dictionary()->get("Name")), "(Hidden)");

    const Dictionary form = first_form(ready);
    EXPECT_TRUE(keys(form).starts_with("Type Subtype BBox Resources Group Filter")) << keys(form);
    EXPECT_EQ(text(*form.get("Group")), "<</S/Transparency>>");
    const Dictionary resources = resolved_dict(ready, form.get("Resources"));
    EXPECT_EQ(keys(resources), "XObject Font");
    EXPECT_EQ(resources.get("XObject")->kind(), cos::ObjectKind::Dictionary);  // made direct
    EXPECT_EQ(keys(*resources.get("XObject")->as_dictionary()), "Im0 ZTPrA0");
    // Streams that do not decode and values that are not streams are left out.
    EXPECT_EQ(first_form_content(ready), "q\n0 g\n\nQ\nq 1 0 0 1 0 0 cm /ZTPrA0 Do Q\n");
}

}  // namespace
}  // namespace print_test

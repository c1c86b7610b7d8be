// Flattening and page-image edits through the engine: on the working copy, with their
// undo labels; widgets without appearances are drawn from appearances built first; a
// refusal leaves the document as it was; the picking of images follows their clips.
#include <gtest/gtest.h>

#include "engine_fixture.hpp"
#include "zantorel/engine/image_hits.hpp"

namespace zantorel::engine {
namespace {

using namespace testing;

// A text field "name" holding a value, its widget without an appearance, on a form
// that asks readers to build appearances or not.
base::SharedBytes form_pdf(bool need_appearances) {
    return make_pdf({"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] /DA (/Helv 12 Tf 0 g) "
                     "/DR << /Font << /Helv 5 0 R >> >>" +
                         std::string(need_appearances ? " /NeedAppearances true" : "") + " >> >>",
                     "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>",
                     "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Ostrel Varnell) /F 4 "
                     "/Rect [72 600 372 630] /DA (/Helv 12 Tf 0 g) /P 3 0 R >>",
                     "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"});
}

std::string text_of(const TempDir& dir, const base::SharedBytes& bytes) {
    const auto path = dir.file("text.pdf");
    write_file(path, bytes);
    return run_command("pdftotext -q '" + path.string() + "' -").output;
}

// An object of the saved file's last revision, as qpdf shows it.
std::string object_of(const TempDir& dir, const base::SharedBytes& bytes, int number) {
    const auto path = dir.file("object.pdf");
    write_file(path, bytes);
    return run_command("qpdf --show-object=" + std::to_string(number) + " '" + path.string() + "'").output;
}

std::string check_of(const TempDir& dir, const base::SharedBytes& bytes) {
    const auto path = dir.file("check.pdf");
    write_file(path, bytes);
    return run_command("qpdf --check '" + path.string() + "'").output;
}

TEST(FlattenArms, FieldsWithoutAppearancesKeepTheirValuesAndUndoBringsThemBack) {
    ASSERT_TRUE(have_tool("pdftotext") && have_tool("qpdf"));
    TempDir dir;
    for (bool need : {true, false}) {
        SCOPED_TRACE(need ? "NeedAppearances" : "no appearance");
        OpenedEngine o(form_pdf(need));
        ASSERT_EQ(o.doc().form_fields()->size(), 1u);
        ASSERT_TRUE(o.engine.apply_edit(o.id, edits::Flatten{false, true}));
        EXPECT_EQ(*o.doc().last_undo_label(), "Flatten form fields");
        EXPECT_TRUE(o.doc().form_fields()->empty());
        auto saved = save_after_edit(o.engine, o.id);
        ASSERT_TRUE(saved) << saved.error().message();
        EXPECT_NE(text_of(dir, *saved).find("Ostrel Varnell"), std::string::npos);
        EXPECT_NE(check_of(dir, *saved).find("No syntax or stream encoding errors"), std::string::npos);
        const std::string page = object_of(dir, *saved, 3), catalog = object_of(dir, *saved, 1);
        EXPECT_EQ(page.find("/Annots"), std::string::npos) << page;
        EXPECT_NE(page.find("/ZTFl0"), std::string::npos) << page;
        EXPECT_NE(catalog.find("/Fields [ ]"), std::string::npos) << catalog;

        ASSERT_TRUE(o.engine.undo(o.id));
        EXPECT_EQ(o.doc().form_fields()->size(), 1u);
    }
}

TEST(FlattenArms, FillAndSignMarksFlattenAndRefusalsChangeNothing) {
    // A visible mark with an appearance and an ordinary comment beside it.
    OpenedEngine marks(make_pdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R 6 0 R] >>",
         "<< /Type /Annot /Subtype /Stamp /ZTFillSign true /Rect [0 0 10 10] /AP << /N 5 0 R >> >>",
         "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length 14 >>\nstream\n0 0 10 10 re f\nendstream",
         "<< /Type /Annot /Subtype /Square /Rect [20 20 30 30] /AP << /N 5 0 R >> >>"}));
    ASSERT_TRUE(marks.engine.apply_edit(marks.id, edits::FlattenFillSign{}));
    EXPECT_EQ(*marks.doc().last_undo_label(), "Flatten Fill & Sign");
    auto saved = save_after_edit(marks.engine, marks.id);
    ASSERT_TRUE(saved);
    const std::string bytes(base::as_chars(saved->view()));
    EXPECT_EQ(bytes.find("/ZTFillSign true /Rect [0 0 10 10] /AP << /N 5 0 R >> >>\nendobj\n3 0 obj"), std::string::npos);
    EXPECT_NE(bytes.find("/ZTMark /Flattened"), std::string::npos);

    // A comment whose appearance left a character out refuses the whole flattening.
    OpenedEngine refused(make_pdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>",
         "<< /Type /Annot /Subtype /Square /Rect [0 0 10 10] /ZTUndrawn <FEFF20AC> >>"}));
    auto flattened = refused.engine.apply_edit(refused.id, edits::Flatten{true, false});
    ASSERT_FALSE(flattened);
    EXPECT_EQ(flattened.error().kind(), EngineError::Kind::PageEdit);
    EXPECT_TRUE(flattened.error().message().starts_with("can't flatten a comment on page 1: it shows ? in place of"))
        << flattened.error().message();
    EXPECT_EQ(refused.doc().revision(), 0u);
    EXPECT_FALSE(refused.doc().modified());
}

// Page 1 draws Im0 (4 × 2 pixels) at 100 100 .. 300 200 and, clipped to a triangle,
// again at 0 400 .. 100 500; Fm0 at 400 400.
base::SharedBytes picture_pdf() {
    const std::string content = "q 200 0 0 100 100 100 cm /Im0 Do Q "
                                "q 0 400 m 100 400 l 0 500 l h W n 100 0 0 100 0 400 cm /Im0 Do Q "
                                "q 1 0 0 1 400 400 cm /Fm0 Do Q";
    return make_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /Im0 5 0 R "
                     "/Fm0 6 0 R >> >> /Contents 4 0 R >>",
                     "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                     "<< /Type /XObject /Subtype /Image /Width 4 /Height 2 /ColorSpace /DeviceGray "
                     "/BitsPerComponent 8 /Length 8 >>\nstream\n\x40\x40\x40\x40\x40\x40\x40\x40\nendstream",
                     "<< /Type /XObject /Subtype /Form /BBox [0 0 50 50] /Resources << /XObject << /Im0 5 0 R >> >> "
                     "/Length 26 >>\nstream\nq 50 0 0 50 0 0 cm /Im0 Do Q\nendstream"});
}

void expect_bounds(const geom::Rect& r, std::array<double, 4> want) {
    EXPECT_NEAR(r.x0, want[0], 1e-6);
    EXPECT_NEAR(r.y0, want[1], 1e-6);
    EXPECT_NEAR(r.x1, want[2], 1e-6);
    EXPECT_NEAR(r.y1, want[3], 1e-6);
}

TEST(ImageArms, MoveTurnFlipReplaceAndDelete) {
    ASSERT_TRUE(have_tool("convert"));
    OpenedEngine o(picture_pdf());
    ImageOperation move;
    move.kind = ImageOperation::Kind::Move;
    move.rect = {150, 300, 250, 350};
    ASSERT_TRUE(o.engine.apply_edit(o.id, edits::EditImage{0, 0, move}));
    expect_bounds(o.doc().page_images(0)[0].bounds, {150, 300, 250, 350});

    ImageOperation turn;
    turn.kind = ImageOperation::Kind::Rotate;
    turn.quarter_turns = 1;
    ASSERT_TRUE(o.engine.apply_edit(o.id, edits::EditImage{0, 0, turn}));
    const edit::ImagePlacement turned = o.doc().page_images(0)[0];
    expect_bounds(turned.bounds, {175, 275, 225, 375});
    // Clockwise: the picture's own x axis now points down the page.
    EXPECT_NEAR(turned.placement.b, -100, 1e-6);

    ImageOperation flip;
    flip.kind = ImageOperation::Kind::Flip;
    flip.horizontal = false;
    ASSERT_TRUE(o.engine.apply_edit(o.id, edits::EditImage{0, 0, flip}));
    EXPECT_EQ(*o.doc().last_undo_label(), "Flip image");
    expect_bounds(o.doc().page_images(0)[0].bounds, {175, 275, 225, 375});

    TempDir dir;
    run_command("convert -size 3x5 xc:red " + dir.file("new.png").string());
    ImageOperation replace;
    replace.kind = ImageOperation::Kind::Replace;
    replace.file_name = "new.png";
    replace.bytes = read_bytes(dir.file("new.png"));
    ASSERT_TRUE(o.engine.apply_edit(o.id, edits::EditImage{0, 0, replace}));
    EXPECT_EQ(o.doc().page_images(0)[0].width, 3u);
    EXPECT_TRUE(o.doc().page_images(0)[0].name.starts_with("ZTImg"));
    // Form artwork is not replaced by a bitmap.
    auto refused = o.engine.apply_edit(o.id, edits::EditImage{0, 2, replace});
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().message().starts_with("grouped Form artwork can be moved")) << refused.error().message();

    ImageOperation remove;
    remove.kind = ImageOperation::Kind::Delete;
    ASSERT_TRUE(o.engine.apply_edit(o.id, edits::EditImage{0, 0, remove}));
    EXPECT_EQ(o.doc().page_images(0).size(), 2u);
    auto missing = o.engine.apply_edit(o.id, edits::EditImage{0, 7, move});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), "page 1 has no image 8");
}

TEST(ImageArms, PickingFollowsTheClip) {
    OpenedEngine o(picture_pdf());
    EXPECT_EQ(image_at(o.doc(), 0, 20, 420), std::optional<std::size_t>(1));  // inside the triangle
    EXPECT_EQ(image_at(o.doc(), 0, 90, 490), std::nullopt);                    // in its box, outside the triangle
    EXPECT_EQ(image_at(o.doc(), 0, 420, 420), std::optional<std::size_t>(2));  // artwork with a picture
    EXPECT_EQ(image_at(o.doc(), 0, 200, 150), std::optional<std::size_t>(0));
}

}  // namespace
}  // namespace zantorel::engine

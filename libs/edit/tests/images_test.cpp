// Page images and Form artwork: the listings with their clips, the hit test, and the
// edits of one object (transform, replace, delete) with their refusals; the written
// files checked by qpdf, pdfimages and pdftoppm.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "edit_fixture.hpp"
#include "outside_fixture.hpp"
#include "zantorel/edit/images.hpp"
#include "zantorel/edit/lib.hpp"
#include "zantorel/edit/text_runs.hpp"

namespace zantorel::edit {
namespace {

using testing::Body;
using testing::open_pdf;

// One page (object 3) drawing the content streams given (objects 7 on) with the image
// Im0 (object 5, 4 × 2 pixels), the form Fm0 (object 6, BBox 0 0 10 10) and `more`
// XObjects; `extra` bodies follow the streams.
std::vector<Body> page_with(const std::vector<std::string>& streams, const std::string& more = "",
                            std::vector<Body> extra = {}) {
    std::string contents;
    for (std::size_t i = 0; i < streams.size(); ++i) contents += std::to_string(7 + i) + " 0 R ";
    std::vector<Body> bodies{
        {"<< /Type /Catalog /Pages 2 0 R >>"},
        {"<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /Im0 5 0 R /Fm0 6 0 R " +
         more + " >> >> /Contents [" + contents + "] >>"},
        {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
        {"<< /Type /XObject /Subtype /Image /Width 4 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8 >>",
         std::string(8, '\x40')},
        {"<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] >>", std::string("0 0 10 10 re f")},
    };
    for (const std::string& s : streams) bodies.push_back({"<< >>", s});
    for (Body& b : extra) bodies.push_back(std::move(b));
    return bodies;
}

std::vector<ImagePlacement> images_of(const cos::Document& doc, std::uint64_t page = 0) {
    auto images = list_page_images(doc, page);
    EXPECT_TRUE(images.has_value()) << (images ? "" : images.error().message());
    return images ? std::move(*images) : std::vector<ImagePlacement>{};
}

std::string listing_error(const std::vector<std::string>& streams) {
    auto images = list_page_images(open_pdf(page_with(streams)), 0);
    return images ? "listed" : images.error().message();
}

void expect_rect(const std::optional<geom::Rect>& r, std::array<double, 4> want) {
    ASSERT_TRUE(r.has_value());
    EXPECT_NEAR(r->x0, want[0], 1e-6);
    EXPECT_NEAR(r->y0, want[1], 1e-6);
    EXPECT_NEAR(r->x1, want[2], 1e-6);
    EXPECT_NEAR(r->y1, want[3], 1e-6);
}

std::string page_content(const cos::Document& doc) {
    auto entry = page_entry_at(doc, 0);
    std::string out;
    for (const ContentPiece& piece : page_content_pieces(doc, entry->dict))
        out += std::string(base::as_chars(base::ByteView(piece.data))) + "\n";
    return out;
}

TEST(PageImages, PlacementsClipsAndOperationIndices) {
    const cos::Document doc = open_pdf(page_with({"q 200 0 0 100 50 60 cm /Im0 Do Q Q\n"
                                                  "q 0 0 100 100 re W n 300 0 0 300 0 0 cm /Im0 Do Q\n"
                                                  "q 1 0 0 1 300 300 cm /Fm0 Do Q"}));
    const std::vector<ImagePlacement> images = images_of(doc);
    ASSERT_EQ(images.size(), 3u);
    const ImagePlacement& plain = images[0];
    EXPECT_EQ(plain.operation_index, 2u);
    EXPECT_EQ(plain.name, "Im0");
    EXPECT_EQ(plain.object, (cos::ObjectId{5, 0}));
    EXPECT_EQ(plain.width, 4u);
    EXPECT_EQ(plain.height, 2u);
    expect_rect(plain.bounds, {50, 60, 250, 160});
    expect_rect(plain.visible, {50, 60, 250, 160});
    EXPECT_TRUE(plain.clip_paths.empty());

    // The stray Q after the first group changes nothing for the next.
    const ImagePlacement& clipped = images[1];
    expect_rect(clipped.bounds, {0, 0, 300, 300});
    expect_rect(clipped.visible, {0, 0, 100, 100});
    ASSERT_EQ(clipped.clip_paths.size(), 1u);
    EXPECT_TRUE(clipped.hit_test({50, 50}));
    EXPECT_FALSE(clipped.hit_test({150, 150}));

    const ImagePlacement& form = images[2];
    EXPECT_TRUE(form.form_artwork);
    EXPECT_EQ(form.width, 0u);
    expect_rect(form.bounds, {300, 300, 310, 310});
    EXPECT_TRUE(form.clip_paths.empty());
}

TEST(PageImages, HitTestsFollowTheClipShapeAndRule) {
    struct Case {
        const char* what;
        std::string content;
        geom::Point point;
        bool hit;
    };
    const std::string triangle = "q 0 0 m 100 0 l 0 100 l h W n 100 0 0 100 0 0 cm /Im0 Do Q";
    const std::string holed = "q 0 0 100 100 re 25 25 50 50 re W* n 100 0 0 100 0 0 cm /Im0 Do Q";
    const std::string nonzero = "q 0 0 100 100 re 25 25 50 50 re W n 100 0 0 100 0 0 cm /Im0 Do Q";
    // A circle of radius 50 about (50, 50) drawn with curves, one by the v and y forms.
    const std::string circle =
        "q 100 50 m 100 77.6 77.6 100 50 100 c 22.4 100 0 77.6 0 50 c 0 22.4 22.4 0 50 0 c 77.6 0 100 22.4 100 50 c "
        "W n 100 0 0 100 0 0 cm /Im0 Do Q";
    const std::string skewed = "q 100 0 50 100 0 0 cm /Im0 Do Q";  // a parallelogram
    const Case cases[] = {
        {"inside the triangle", triangle, {20, 20}, true},
        {"in the box, outside the triangle", triangle, {80, 80}, false},
        {"in the even-odd hole", holed, {50, 50}, false},
        {"between the even-odd squares", holed, {10, 50}, true},
        {"nonzero fills the hole", nonzero, {50, 50}, true},
        {"inside the circle", circle, {80, 80}, true},
        {"in the circle's box corner", circle, {95, 95}, false},
        {"on the box's edge", "q 100 0 0 100 0 0 cm /Im0 Do Q", {100, 100}, true},
        {"beside the parallelogram", skewed, {10, 90}, false},
        {"on the parallelogram", skewed, {60, 90}, true},
        {"not a number", "q 100 0 0 100 0 0 cm /Im0 Do Q", {std::nan(""), 10}, false},
    };
    for (const Case& c : cases) {
        const std::vector<ImagePlacement> images = images_of(open_pdf(page_with({c.content})));
        ASSERT_EQ(images.size(), 1u) << c.what;
        EXPECT_EQ(images[0].hit_test(c.point), c.hit) << c.what;
    }
    // The circle's clip rectangle is the tight box of its curves.
    const std::vector<ImagePlacement> round = images_of(open_pdf(page_with({"q 0 0 m 0 100 100 100 100 0 c h W n "
                                                                            "100 0 0 100 0 0 cm /Im0 Do Q"})));
    ASSERT_EQ(round.size(), 1u);
    expect_rect(round[0].visible, {0, 0, 100, 75});
}

TEST(PageImages, WhatIsLeftOutAndWhatFails) {
    // Zero width, a reversed form box, a five-number form matrix, an unknown name,
    // inline images and a clip off the page.
    const cos::Document doc = open_pdf(page_with(
        {"q 0 0 0 100 10 10 cm /Im0 Do Q q /Rev Do /Five Do /Nope Do Q "
         "BI /W 1 /H 1 /CS /G /BPC 8 ID \x80 EI q /Bare Do Q "
         "q 1000 1000 10 10 re W n 100 0 0 100 0 0 cm /Im0 Do Q"},
        "/Rev 8 0 R /Five 9 0 R /Bare 10 0 R",
        {{"<< /Subtype /Form /BBox [100 100 0 0] >>", std::string("")},
         {"<< /Subtype /Form /BBox [0 0 10 10] /Matrix [1 0 0 1 0] >>", std::string("")},
         {"<< /Subtype /Form /BBox [0 0 10 10] >>", std::string("")}}));
    const std::vector<ImagePlacement> images = images_of(doc);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].name, "Bare");  // a form without Matrix is placed by the matrix alone
    expect_rect(images[0].bounds, {0, 0, 10, 10});
    EXPECT_FALSE(images[1].visible);
    EXPECT_FALSE(images[1].hit_test({50, 50}));

    auto nested = [](std::size_t n) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i) s += "q ";
        return s + "n";
    };
    EXPECT_EQ(listing_error({"2e12 0 0 1 0 0 cm"}), "the image path contains invalid coordinates");
    EXPECT_EQ(listing_error({"0 0 2e12 10 re"}), "the image path contains invalid coordinates");
    EXPECT_EQ(listing_error({"BT 2e12 0 0 1 0 0 Tm ET"}), "listed");
    EXPECT_EQ(listing_error({nested(4097)}), "the image clip or graphics state exceeds its complexity budget");
    EXPECT_EQ(listing_error({nested(4096)}), "listed");
    EXPECT_EQ(list_page_images(open_pdf(page_with({""})), 1).error().message(), "page 2 does not exist");
}

TEST(PageImages, StreamsShareTheStateAndUndecodableOnesAddNothing) {
    std::vector<Body> bodies = page_with({"q 100 0 0 100 0 0 cm", "", "/Im0 Do Q"});
    bodies[7] = {"<< /Filter /FlateDecode >>", std::string("not flate")};
    const std::vector<ImagePlacement> images = images_of(open_pdf(bodies));
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].stream_index, 2u);
    EXPECT_EQ(images[0].operation_index, 0u);
    expect_rect(images[0].bounds, {0, 0, 100, 100});
}

TEST(PageImages, DeepListingEntersFormsOnce) {
    // Fm1 draws Im0 and itself; Fm2 nests twelve deep through Fm3; a singular image is
    // recorded only by the deep listing.
    std::string chain;
    std::vector<Body> extra{
        {"<< /Subtype /Form /BBox [0 0 100 100] /Matrix [2 0 0 2 0 0] /Resources << /XObject << /Im0 5 0 R /Fm1 8 0 R "
         ">> >> >>",
         std::string("q 10 0 0 10 0 0 cm /Im0 Do Q /Fm1 Do")},
    };
    // Objects 9 to 21: forms D0 .. D12, each drawing the next, the last drawing Im0.
    for (int i = 0; i <= 12; ++i) {
        const std::string next = i < 12 ? "/D Do" : "/Im0 Do";
        const std::string res = i < 12 ? "/D " + std::to_string(10 + i) + " 0 R" : "/Im0 5 0 R";
        extra.push_back({"<< /Subtype /Form /BBox [0 0 1000 1000] /Resources << /XObject << " + res + " >> >> >>", next});
    }
    const cos::Document doc = open_pdf(page_with({"/Fm1 Do q 0 0 0 0 0 0 cm /Im0 Do Q /D0 Do"},
                                                 "/Fm1 8 0 R /D0 9 0 R", std::move(extra)));
    auto deep = list_page_images_deep(doc, 0);
    ASSERT_TRUE(deep.has_value()) << deep.error().message();
    ASSERT_EQ(deep->size(), 2u);
    expect_rect((*deep)[0].bounds, {0, 0, 20, 20});
    EXPECT_EQ((*deep)[0].operation_index, 2u);  // within the form's own content
    EXPECT_FALSE((*deep)[0].form_artwork);
    EXPECT_FALSE((*deep)[1].visible);  // the singular one
    // The direct listing has the form and D0, not the singular image.
    EXPECT_EQ(images_of(doc).size(), 2u);
}

// ---------------------------------------------------------------------------
// Edits

std::string edit_error(cos::Document& doc, std::size_t position, const ImageEdit& edit) {
    auto done = edit_image(doc, 0, position, edit);
    return done ? "done" : done.error().message();
}

TEST(ImageEdits, MovingWrapsTheDoOrItsClipGroup) {
    cos::Document plain = open_pdf(page_with({"0 0 1 rg 5 5 m q 100 0 0 100 0 0 cm /Im0 Do Q"}));
    ASSERT_EQ(edit_error(plain, 0, ImageEdit::transform_by(geom::Matrix::translate(10, 0))), "done");
    EXPECT_EQ(page_content(plain), "0 0 1 rg 5 5 m q 100 0 0 100 0 0 cm q\n1 0 0 1 0.1 0 cm\n/Im0 Do\nQ\n Q\n");
    expect_rect(images_of(plain)[0].bounds, {10, 0, 110, 100});

    // The clip moves with the image when its group holds nothing else.
    cos::Document grouped = open_pdf(page_with({"q 0 0 100 100 re W n 100 0 0 100 0 0 cm /Im0 Do Q"}));
    ASSERT_EQ(edit_error(grouped, 0, ImageEdit::transform_by(geom::Matrix::translate(10, 0))), "done");
    EXPECT_EQ(page_content(grouped), "q\n1 0 0 1 10 0 cm\nq 0 0 100 100 re W n 100 0 0 100 0 0 cm /Im0 Do Q\nQ\n\n");
    expect_rect(images_of(grouped)[0].visible, {10, 0, 110, 100});

    // With text in the group only the Do moves and the clip stays behind.
    cos::Document texted = open_pdf(page_with({"q 0 0 100 100 re W n BT /F1 9 Tf (x) Tj ET 100 0 0 100 0 0 cm /Im0 Do Q"}));
    ASSERT_EQ(edit_error(texted, 0, ImageEdit::transform_by(geom::Matrix::translate(150, 0))), "done");
    EXPECT_FALSE(images_of(texted)[0].visible);
}

TEST(ImageEdits, RefusalsChangeNothing) {
    std::string deep;
    for (int i = 0; i < 257; ++i) deep += "q ";
    struct Case {
        const char* what;
        std::string content;
        ImageEdit edit;
        std::size_t position;
        std::string message;
    };
    const ImageEdit move = ImageEdit::transform_by(geom::Matrix::translate(1, 0));
    const Case cases[] = {
        {"in a text object", "BT 100 0 0 100 0 0 cm /Im0 Do ET", move, 0, "an image inside a text object cannot be transformed"},
        {"257 levels after it", "100 0 0 100 0 0 cm /Im0 Do " + deep, move, 0,
         "the image graphics state is too deeply nested to transform"},
        {"NaN", "100 0 0 100 0 0 cm /Im0 Do",
         ImageEdit::transform_by({std::numeric_limits<double>::quiet_NaN(), 0, 0, 1, 0, 0}), 0,
         "the image transform must be finite and no larger than 1e12"},
        {"2e12", "100 0 0 100 0 0 cm /Im0 Do", ImageEdit::transform_by({2e12, 0, 0, 1, 0, 0}), 0,
         "the image transform must be finite and no larger than 1e12"},
        {"no area", "1e-7 0 0 1e-7 0 0 cm /Im0 Do", move, 0, "the image has no area"},
        {"replacing artwork", "/Fm0 Do", ImageEdit::replace_with({5, 0}), 0,
         "grouped Form artwork can be moved, resized, rotated, flipped or deleted; replacing it with a bitmap is not "
         "supported"},
        {"past the list", "100 0 0 100 0 0 cm /Im0 Do", move, 3, "page 1 has no image 4"},
    };
    for (const Case& c : cases) {
        cos::Document doc = open_pdf(page_with({c.content}));
        const std::string before = testing::saved(doc);
        EXPECT_EQ(edit_error(doc, c.position, c.edit), c.message) << c.what;
        EXPECT_EQ(testing::saved(doc), before) << c.what;
    }
    // 256 levels are fine.
    cos::Document fine = open_pdf(page_with({"100 0 0 100 0 0 cm /Im0 Do " + deep.substr(2)}));
    EXPECT_EQ(edit_error(fine, 0, move), "done");
    // The tiny image is listed all the same.
    EXPECT_EQ(images_of(open_pdf(page_with({"1e-7 0 0 1e-7 0 0 cm /Im0 Do"}))).size(), 1u);
}

TEST(ImageEdits, ReplaceAndDeleteSpliceTheOneDo) {
    // The second image stream keeps every other byte, odd spacing included.
    cos::Document doc = open_pdf(page_with({"0 g", "q  100 0 0 100 0 0 cm   /Im0 Do  Q % note\n"},
                                           "", {{"<< /Type /XObject /Subtype /Image /Width 1 /Height 1 "
                                                 "/ColorSpace /DeviceGray /BitsPerComponent 8 >>",
                                                 std::string("\xFF")}}));
    ASSERT_EQ(edit_error(doc, 0, ImageEdit::replace_with({9, 0})), "done");
    EXPECT_EQ(page_content(doc), "0 g\nq  100 0 0 100 0 0 cm   /ZTImg9 Do\n  Q % note\n\n");
    auto entry = page_entry_at(doc, 0);
    const cos::Object* resources = entry->dict.get("Resources");
    ASSERT_TRUE(resources && resources->as_dictionary());
    const cos::Dictionary* xobjects = resources->as_dictionary()->get("XObject")->as_dictionary();
    EXPECT_EQ(xobjects->get("ZTImg9")->as_reference(), (cos::ObjectId{9, 0}));
    EXPECT_TRUE(xobjects->contains_key("Im0"));
    EXPECT_EQ(images_of(doc)[0].width, 1u);

    ASSERT_EQ(edit_error(doc, 0, ImageEdit::remove()), "done");
    EXPECT_EQ(page_content(doc), "0 g\nq  100 0 0 100 0 0 cm   \n  Q % note\n\n");
    EXPECT_TRUE(images_of(doc).empty());

    // A single stream stays one reference, not an array.
    cos::Document single = open_pdf(page_with({"/Fm0 Do"}));
    ASSERT_EQ(edit_error(single, 0, ImageEdit::remove()), "done");
    EXPECT_TRUE(page_entry_at(single, 0)->dict.get("Contents")->as_reference());
}

TEST(ImageEdits, MatrixHelpers) {
    EXPECT_EQ(quarter_turn_flip_matrix({0, 0, 200, 100}, 1, false, false), (geom::Matrix{0, -1, 1, 0, 50, 150}));
    EXPECT_EQ(quarter_turn_flip_matrix({0, 0, 200, 100}, 5, false, false), (geom::Matrix{0, -1, 1, 0, 50, 150}));
    EXPECT_EQ(quarter_turn_flip_matrix({0, 0, 200, 100}, 0, true, false), (geom::Matrix{-1, 0, 0, 1, 200, 0}));
    EXPECT_EQ(quarter_turn_flip_matrix({0, 0, 200, 100}, -1, false, false),
              quarter_turn_flip_matrix({0, 0, 200, 100}, 3, false, false));
    const geom::Matrix m = rect_to_rect_matrix({0, 0, 0, 10}, {5, 5, 15, 25});
    EXPECT_DOUBLE_EQ(m.a, 10 / 1e-6);
    EXPECT_DOUBLE_EQ(m.d, 2);
    EXPECT_DOUBLE_EQ(m.f, 5);
}

// The written files read by the outside tools: qpdf finds nothing wrong, pdfimages
// sees the replacement and the deletion, and pdftoppm draws the moved, turned and
// flipped picture where it was asked to go, the rest of the page unchanged.
TEST(ImageEdits, OutsideToolsSeeTheEdits) {
    for (const char* tool : {"qpdf", "pdfimages", "pdftoppm"}) ASSERT_TRUE(testing::has_tool(tool)) << tool;
    testing::TempDir dir;
    // A black image 2 × 1 whose left half is white: black on the right.
    const std::string content = "0 0 1 rg 400 600 100 100 re f q 200 0 0 100 100 100 cm /Pic Do Q";
    auto fresh = [&] {
        return open_pdf(page_with({content}, "/Pic 8 0 R",
                                  {{"<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceGray "
                                    "/BitsPerComponent 8 >>",
                                    std::string("\xFF\x00", 2)}}));
    };
    const std::string original = testing::save_to(dir, fresh(), "original.pdf");
    const testing::Grey before = testing::render(dir, original, 1);
    auto check = [&](const char* name, const ImageEdit& edit, std::array<double, 4> dark, std::array<double, 4> light) {
        cos::Document doc = fresh();
        ASSERT_EQ(edit_error(doc, 0, edit), "done") << name;
        const std::string path = testing::save_to(dir, doc, std::string(name) + ".pdf");
        const testing::Run checked = testing::run("qpdf --check '" + path + "'");
        EXPECT_EQ(checked.status, 0) << name << checked.output;
        const testing::Grey after = testing::render(dir, path, 1);
        const testing::PixelBox old_box = testing::pixel_box({100, 100, 300, 200}, 792);
        const testing::PixelBox dark_box = testing::pixel_box({dark[0], dark[1], dark[2], dark[3]}, 792);
        const testing::PixelBox light_box = testing::pixel_box({light[0], light[1], light[2], light[3]}, 792);
        EXPECT_EQ(testing::differing_outside_boxes(before, after, {old_box, dark_box, light_box}), 0) << name;
        const int area = static_cast<int>((dark_box.x1 - dark_box.x0 - 2) * (dark_box.y1 - dark_box.y0 - 2));
        const testing::PixelBox dark_inner{dark_box.x0 + 1, dark_box.y0 + 1, dark_box.x1 - 1, dark_box.y1 - 1};
        const testing::PixelBox light_inner{light_box.x0 + 1, light_box.y0 + 1, light_box.x1 - 1, light_box.y1 - 1};
        EXPECT_GE(testing::inked_pixels_in(after, dark_inner), area) << name;
        EXPECT_EQ(testing::inked_pixels_in(after, light_inner), 0) << name;
    };
    // Moved to 300 300 .. 500 400: black on the right.
    check("moved", ImageEdit::transform_by(rect_to_rect_matrix({100, 100, 300, 200}, {300, 300, 500, 400})),
          {400, 300, 500, 400}, {300, 300, 400, 400});
    // Flipped sideways in place: black on the left.
    check("flipped", ImageEdit::transform_by(quarter_turn_flip_matrix({100, 100, 300, 200}, 0, true, false)),
          {100, 100, 200, 200}, {200, 100, 300, 200});
    // A quarter turn clockwise about (200, 150): 150 50 .. 250 250, the right end below.
    check("turned", ImageEdit::transform_by(quarter_turn_flip_matrix({100, 100, 300, 200}, 1, false, false)),
          {150, 50, 250, 150}, {150, 150, 250, 250});

    cos::Document replaced = fresh();
    ASSERT_EQ(edit_error(replaced, 0, ImageEdit::replace_with({5, 0})), "done");
    const std::string replaced_path = testing::save_to(dir, replaced, "replaced.pdf");
    EXPECT_EQ(testing::run("qpdf --check '" + replaced_path + "'").status, 0);
    const std::string listed = testing::run("pdfimages -list '" + replaced_path + "'").output;
    EXPECT_NE(listed.find("     4     2  gray"), std::string::npos) << listed;
    EXPECT_EQ(listed.find("     2     1  gray"), std::string::npos) << listed;

    cos::Document removed = fresh();
    ASSERT_EQ(edit_error(removed, 0, ImageEdit::remove()), "done");
    const std::string removed_path = testing::save_to(dir, removed, "removed.pdf");
    EXPECT_EQ(testing::run("qpdf --check '" + removed_path + "'").status, 0);
    const std::string none = testing::run("pdfimages -list '" + removed_path + "'").output;
    EXPECT_EQ(none.find("image"), none.rfind("image")) << none;  // the header line alone
}

}  // namespace
}  // namespace zantorel::edit

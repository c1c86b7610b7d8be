// The camera tool on a photographed page: the corners proposed beside the frame, the
// enhancement put in as one step, its quarter turns, its remaking with another treatment,
// and undo giving the photo back; the saved files read with pdfimages and qpdf.
#include <gtest/gtest.h>

#include "edits_fixture.hpp"
#include "zantorel/create/image_codec.hpp"
#include "zantorel/gui/app/edits/camera_photos.hpp"
#include "zantorel/gui/app/edits/history.hpp"
#include "zantorel/gui/app/edits/page_actions.hpp"

namespace zantorel::gui::app {
namespace {

using edits::PageActionCode;

// A light sheet inside `sheet` (photo pixels) on a dark table: a 600 x 800 JPEG placed
// whole on a 300 x 400 point page.
base::SharedBytes photo_pdf(const std::array<std::pair<double, double>, 4>& sheet) {
    const std::uint32_t w = 600, h = 800;
    create::image_codec::Samples samples{w, h, 3, std::vector<std::uint8_t>(std::size_t{w} * h * 3), std::nullopt};
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            bool in = false;
            for (int i = 0, j = 3; i < 4; j = i++) {
                const auto [xi, yi] = sheet[i];
                const auto [xj, yj] = sheet[j];
                if ((yi > y + 0.5) != (yj > y + 0.5) && x + 0.5 < (xj - xi) * (y + 0.5 - yi) / (yj - yi) + xi) in = !in;
            }
            std::fill_n(&samples.pixels[(std::size_t{y} * w + x) * 3], 3, std::uint8_t(in ? 236 : 58));
        }
    auto jpeg = create::image_codec::encode_jpeg(samples, 92, std::nullopt);
    engine::Engine maker;
    auto pdf = maker.image_to_pdf({create::ImageInput{"photo.jpg", base::SharedBytes(std::move(*jpeg))}}, 144);
    EXPECT_TRUE(pdf);
    return pdf.value_or(base::SharedBytes{});
}

const std::array<std::pair<double, double>, 4> kSheet{std::pair{80.0, 90.0}, {530.0, 60.0}, {560.0, 730.0}, {50.0, 700.0}};

struct CameraPhotos : testing::EditsTest {
    // Takes the camera work and the edits it started once all of it is done.
    void settle() {
        app.camera_work.corners.wait();
        app.camera_work.enhance.wait();
        take_camera_work(app);
        finish_jobs();
    }
    canvas::DocumentTab& tab() { return app.tabs[0]; }
    void frame_sheet() {
        canvas::CameraCapture capture;
        for (int i = 0; i < 4; ++i) capture.corners[i] = {float(kSheet[i].first / 2), float(kSheet[i].second / 2)};
        tab().camera_capture = capture;
    }
    std::string images_of_saved(engine::DocId id, const std::string& name) {
        const std::string path = dir.file(name).string();
        EXPECT_TRUE(save_document_as(app, id, path));
        finish_jobs();
        EXPECT_EQ(testing::run_command("qpdf --check '" + path + "'").status, 0);
        return testing::run_command("pdfimages -list '" + path + "'").output;
    }
};

TEST_F(CameraPhotos, TheProposedCornersReplaceTheDefaultsUnlessOneWasMoved) {
    open("Photo.pdf", photo_pdf(kSheet));
    app.run_command("ocr.enhance_camera");
    // The page view places the default corners before the proposal comes back.
    tab().camera_capture = canvas::CameraCapture{canvas::CameraDrag::Placed, 0, 0, canvas::default_camera_corners(300, 400)};
    settle();
    ASSERT_TRUE(tab().camera_capture);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(tab().camera_capture->corners[i].x, kSheet[i].first / 2, 2.0) << i;
        EXPECT_NEAR(tab().camera_capture->corners[i].y, kSheet[i].second / 2, 2.0) << i;
    }

    app.run_command("ocr.enhance_camera");
    canvas::CameraCorners moved = canvas::default_camera_corners(300, 400);
    moved[2] = {250, 390};
    tab().camera_capture = canvas::CameraCapture{canvas::CameraDrag::Placed, 0, 0, moved};
    settle();
    EXPECT_EQ(tab().camera_capture->corners, moved);

    // A proposal that finds no sheet (a page of text) leaves the defaults.
    app.canvas_tool = CanvasTool{};
    open("Text.pdf", testing::text_pdf(1));
    app.run_command("ocr.enhance_camera");
    settle();
    EXPECT_FALSE(app.tabs[1].camera_capture);
}

TEST_F(CameraPhotos, EnhanceTurnAndRemakeAreTheBarsOwnStepsAndUndoGivesThePhotoBack) {
    const engine::DocId id = open("Photo.pdf", photo_pdf(kSheet));
    app.run_command("ocr.enhance_camera");
    settle();
    frame_sheet();
    app.toast.reset();
    run_page_action(app, {PageActionCode::EnhancePhoto, false, 0, {}});
    EXPECT_TRUE(app.camera_work.enhance.running());
    // While it runs the bar's "Enhance page" waits; one enhancement at a time: a second
    // ask is not taken.
    EXPECT_TRUE(tab().camera_capture->enhancing);
    run_page_action(app, {PageActionCode::EnhancePhoto, false, 0, {}});
    settle();
    EXPECT_EQ(toast(), "");
    ASSERT_TRUE(tab().camera_result);
    EXPECT_FALSE(tab().camera_capture);
    EXPECT_FALSE(tab().camera_result->remaking);
    EXPECT_EQ(tab().camera_result->steps, 1u);
    EXPECT_EQ(app.engine.document(id)->last_undo_label(), std::optional<std::string_view>("Enhance camera image"));
    // The sheet's longer sides at the photo's own 2 pixels a point.
    const std::string enhanced = images_of_saved(id, "enhanced.pdf");
    EXPECT_NE(enhanced.find(" 510   670  rgb     3   8  jpeg"), std::string::npos) << enhanced;

    run_page_action(app, {PageActionCode::RotatePhoto, true, 0, {}});
    finish_jobs();
    run_page_action(app, {PageActionCode::RotatePhoto, true, 0, {}});
    finish_jobs();
    EXPECT_EQ(tab().camera_result->steps, 3u);
    EXPECT_EQ(tab().camera_result->rotation, 180);
    // A save reads the document again; the bar's steps stay its own.
    images_of_saved(id, "turned.pdf");

    tab().camera_result->chosen_mode = 3;
    tab().camera_result->chosen_strength = 70;
    app.toast.reset();
    run_page_action(app, {PageActionCode::RedoPhoto, false, 0, {}});
    EXPECT_TRUE(tab().camera_result->remaking);
    settle();
    EXPECT_EQ(toast(), "");
    const canvas::CameraResult& remade = *tab().camera_result;
    EXPECT_FALSE(remade.remaking);
    EXPECT_EQ(remade.steps, 2u);
    EXPECT_EQ(remade.rotation, 180);
    EXPECT_EQ(remade.applied_mode, 3);
    EXPECT_EQ(remade.applied_strength, 70);
    EXPECT_EQ(app.engine.document(id)->summary().pages[0].rotation % 360, 180);
    const std::string grey = images_of_saved(id, "grey.pdf");
    EXPECT_NE(grey.find(" 510   670  gray    1   8  image"), std::string::npos) << grey;

    // Undone twice: the turn, then the enhancement; the photo is back.
    undo_or_redo(app, true);
    finish_jobs();
    undo_or_redo(app, true);
    finish_jobs();
    const std::string back = images_of_saved(id, "back.pdf");
    EXPECT_NE(back.find(" 600   800  rgb     3   8  jpeg"), std::string::npos) << back;
}

TEST_F(CameraPhotos, AfterAnotherEditTheRemakeIsLeftAndTheAppliedTreatmentShown) {
    const engine::DocId id = open("Photo.pdf", photo_pdf(kSheet));
    app.run_command("ocr.enhance_camera");
    settle();
    frame_sheet();
    run_page_action(app, {PageActionCode::EnhancePhoto, false, 0, {}});
    settle();
    ASSERT_TRUE(tab().camera_result);
    ASSERT_TRUE(apply_edit_on(app, id, engine::edits::SetDocumentInfo{"Title", "Receipt"}));
    finish_jobs();
    const std::uint64_t revision = app.engine.document(id)->revision();
    tab().camera_result->chosen_mode = 2;
    run_page_action(app, {PageActionCode::RedoPhoto, false, 0, {}});
    settle();
    EXPECT_FALSE(app.camera_work.enhance.running());
    EXPECT_EQ(tab().camera_result->chosen_mode, 1);
    EXPECT_EQ(app.engine.document(id)->revision(), revision);

    // A bar closed while its enhancement runs takes nothing in.
    run_page_action(app, {PageActionCode::ClosePhotoBar, false, 0, {}});
    app.run_command("ocr.enhance_camera");
    settle();
    frame_sheet();
    run_page_action(app, {PageActionCode::EnhancePhoto, false, 0, {}});
    run_page_action(app, {PageActionCode::ClosePhotoBar, false, 0, {}});
    settle();
    EXPECT_FALSE(tab().camera_result);
    EXPECT_EQ(app.engine.document(id)->revision(), revision);
}

}  // namespace
}  // namespace zantorel::gui::app

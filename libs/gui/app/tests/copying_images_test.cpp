// A picked picture copied to the clipboard as a file: the name of the file in the
// clipboard folder, the URI list handed to the clipboard, the toasts, and a pick the page
// no longer matches.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "edits_fixture.hpp"
#include "zantorel/gui/app/jobs/copying_images.hpp"
#include "zantorel/gui/home/reveal.hpp"

namespace zantorel::gui::app {
namespace {

namespace fs = std::filesystem;

// One 200 x 100 page drawing a 2 x 1 RGB image (red, blue) at (10, 10)-(60, 60) and
// Form artwork without an image at (100, 10)-(150, 60).
base::SharedBytes picture_pdf() {
    const std::string content = "q 50 0 0 50 10 10 cm /Im1 Do Q q 1 0 0 1 100 10 cm /Fm1 Do Q";
    return engine::testing::make_pdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R "
         "/Resources << /XObject << /Im1 5 0 R /Fm1 6 0 R >> >> >>",
         "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
         "<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Length 6 >>"
         "\nstream\n" + std::string("\xff\x00\x00\x00\x00\xff", 6) + "\nendstream",
         "<< /Type /XObject /Subtype /Form /BBox [0 0 50 50] /Length 14 >>\nstream\n0 0 50 50 re f\nendstream"});
}

struct CopyingImagesTest : testing::EditsTest {
    std::vector<std::string> copied;
    FileListCopier recorder() {
        return [this](std::string_view uris) -> std::expected<void, std::string> {
            copied.emplace_back(uris);
            return {};
        };
    }
    std::string local_app_data;
    // The variables the clipboard folder is found from, put back after the test.
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
    CopyingImagesTest() {
        for (const char* name : {"LOCALAPPDATA", "XDG_CACHE_HOME", "HOME"}) {
            const char* value = std::getenv(name);
            saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        local_app_data = dir.file("local").string();
        ::setenv("LOCALAPPDATA", local_app_data.c_str(), 1);
    }
    ~CopyingImagesTest() override {
        for (const auto& [name, value] : saved) {
            if (value)
                ::setenv(name, value->c_str(), 1);
            else
                ::unsetenv(name);
        }
    }
    void finish() {
        ASSERT_TRUE(gui::testing::wait_until([&] {
            take_copied_images(app);
            return !app.image_copies.running();
        }));
    }
};

TEST_F(CopyingImagesTest, ThePictureBecomesAClipboardFileNamedAfterTheDocument) {
    open("Q3: report?.pdf", picture_pdf());
    const fs::path folder = fs::path(local_app_data) / "Zantorel" / "Clipboard";
    fs::create_directories(folder);
    std::ofstream(folder / "Old p1 img1.jpg") << "earlier";
    std::ofstream(folder / "notes.txt") << "kept";

    copy_image_to_clipboard(app, 0, 0, recorder());
    finish();
    EXPECT_EQ(toast(), "The image has been copied as a png file");
    const fs::path file = folder / "Q3_ report_ p1 img1.png";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_FALSE(fs::exists(folder / "Old p1 img1.jpg")) << "the earlier clipboard file goes";
    EXPECT_TRUE(fs::exists(folder / "notes.txt"));
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_EQ(copied[0], "file://" + home::percent_encode_path(file.string()) + "\r\n");
    EXPECT_NE(copied[0].find("Q3_%20report_%20p1%20img1.png"), std::string::npos);
    // The file is the picture: ImageMagick reads two pixels, red then blue.
    const auto pixels = testing::run_command("convert '" + file.string() + "' -depth 8 txt:-").output;
    EXPECT_NE(pixels.find("0,0: (255,0,0"), std::string::npos) << pixels;
    EXPECT_NE(pixels.find("1,0: (0,0,255"), std::string::npos) << pixels;
}

TEST_F(CopyingImagesTest, FailuresAreToastsAndNothingIsCopied) {
    open("doc.pdf", picture_pdf());
    copy_image_to_clipboard(app, 0, 1, recorder());
    EXPECT_EQ(toast(), "Couldn't copy the image: this artwork holds no picture");
    EXPECT_FALSE(app.image_copies.running());

    for (const char* name : {"LOCALAPPDATA", "XDG_CACHE_HOME", "HOME"}) ::unsetenv(name);
    copy_image_to_clipboard(app, 0, 0, recorder());
    EXPECT_EQ(toast(), "Couldn't copy the image: there is no folder for the copied file");
    ::setenv("LOCALAPPDATA", local_app_data.c_str(), 1);

    // The clipboard tool's refusal comes back in a later frame.
    copy_image_to_clipboard(app, 0, 0, [](std::string_view) -> std::expected<void, std::string> {
        return std::unexpected(std::string("xclip did not take the file list"));
    });
    finish();
    EXPECT_EQ(toast(), "Couldn't copy the image: xclip did not take the file list");
    EXPECT_TRUE(copied.empty());
}

TEST_F(CopyingImagesTest, APickThePageNoLongerMatchesIsDropped) {
    open("doc.pdf", picture_pdf());
    canvas::PickedImage& picked = app.tabs[0].picked_image;
    EXPECT_FALSE(copy_picked_image(app, 0)) << "nothing picked";
    picked = canvas::PickedImage{true, {10, 10, 61, 60}, 0, 0};
    EXPECT_TRUE(copy_picked_image(app, 0));
    EXPECT_EQ(toast(), "The page has changed; select the image again");
    EXPECT_FALSE(picked.picked);
    EXPECT_FALSE(app.image_copies.running());
    picked = canvas::PickedImage{true, {10, 10, 60, 60}, 0, 4};
    EXPECT_TRUE(copy_picked_image(app, 0));
    EXPECT_FALSE(picked.picked) << "no image at that index any more";
}

}  // namespace
}  // namespace zantorel::gui::app

// The signature creator in a real App: opened from the author's name or the saved
// graphic, Apply saving and arming the tool, chosen pictures and photos read on a job
// (only the first 4 MiB and a byte), their failures as toasts, and answers for a creator
// that moved on dropped.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "app_fixture.hpp"
#include "zantorel/gui/app/hosts/signature_creator.hpp"
#include "zantorel/gui/app/hosts/tool_dialog_host.hpp"
#include "zantorel/gui/app/documents/file_dialogs.hpp"
#include "zantorel/gui/control/screenshots.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/testing/fake_dialogs.hpp"
#include "zantorel/gui/testing/widget_places.hpp"

namespace zantorel::gui::app {
namespace {

using settings::Dialog;

std::string png_of(std::uint32_t w, std::uint32_t h, std::uint8_t level) {
    const std::vector<std::uint8_t> png =
        control::encode_png_rgba(w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4, level)).value();
    return std::string(png.begin(), png.end());
}

struct CreatorFrames : testing::AppFrames {
    CreatorFrames() {
        set_access_output(h.ui(), true);
        app.author = "ada  lovelace";
        frame();
    }
    void click(std::string_view label) {
        for (int i = 0; i < 30; ++i) frame();  // past the card's opening animation
        const std::optional<Vec2> at = gui::testing::centre_of_label(h.ui(), label);
        ASSERT_TRUE(at) << label;
        h.move_to(*at);
        frame();
        h.click(*at);
        for (int i = 0; i < 3; ++i) frame();
    }
};

TEST_F(CreatorFrames, OpensFromTheNameOrTheSavedGraphicAndApplyArmsTheTool) {
    open_signature_creator(app, "sign.fill.initials", true);
    ASSERT_EQ(app.dialog, Dialog::Signature);
    EXPECT_EQ(app.signature_creator->draft.text, "al");
    frame();
    EXPECT_TRUE(gui::testing::node_labelled(h.ui(), "Create initials"));

    app.show_toast("Drag to draw the area where the signature should appear.");
    click("Apply");
    EXPECT_FALSE(app.dialog);
    EXPECT_EQ(app.initials, settings::SavedSig(settings::Typed{"al"}));
    EXPECT_EQ(app.canvas_tool.kind, CanvasTool::Kind::FillSign);
    EXPECT_EQ(app.canvas_tool.fill_sign, FillSignTool::Initials);
    EXPECT_FALSE(app.toast);
    EXPECT_TRUE(app.signature_creator->draft.text.empty()) << "the slot holds an empty draft again";

    app.saved_signature = settings::Drawn{{{{0.1f, 0.1f}, {0.6f, 0.3f}}}};
    open_signature_creator(app, "sign.fill.signature.change", false);
    EXPECT_EQ(app.signature_creator->draft.tab(), fill_sign::CreatorTab::Draw);
    frame();
    EXPECT_TRUE(gui::testing::node_labelled(h.ui(), "Change signature"));
    click("Cancel");
    EXPECT_FALSE(app.dialog);
    EXPECT_EQ(app.signature_creator->draft.strokes.size(), 1u) << "Cancel keeps the draft";
}

class CreatorFiles : public testing::DialogAppTest {};

TEST_F(CreatorFiles, FilesAreReadOnlyToTheLoadersLimit) {
    // Five bytes past the limit: the picture's own check refuses it, not the reader.
    std::string big = png_of(4, 4, 0);
    big.resize(engine::kSignatureFileLimit + 5, '\0');
    const auto oversized = write("big.png", big);
    const auto damaged = write("damaged.jpg", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11) + "garbage");
    ASSERT_EQ(::mkfifo((dir / "pipe.png").c_str(), 0600), 0);
    const struct {
        std::filesystem::path path;
        bool photo;
        std::string message;
    } rows[] = {
        {oversized, true, "Choose a photo smaller than 4 MiB and 32 megapixels (at most 8192 pixels per side)."},
        {oversized, false, "Choose an image smaller than 4 MiB and 32 megapixels (at most 8192 pixels per side)."},
        {dir / "pipe.png", true, "Couldn't read the photo: not a regular file"},
        {dir / "pipe.png", false, "Couldn't read the signature image: not a regular file"},
        // The decoder's own failure keeps the picture loader's words.
        {damaged, true, "Couldn't decode the signature image: "},
    };
    for (const auto& row : rows) {
        auto prepared = prepare_creator_file(row.path, row.photo);
        const auto* message = std::get_if<std::string>(&prepared);
        ASSERT_TRUE(message) << row.path;
        EXPECT_TRUE(message->starts_with(row.message)) << *message;
    }

    // White paper goes transparent; a photo is framed.
    const auto paper = write("paper.png", png_of(40, 20, 250));
    auto picture = prepare_creator_file(paper, false);
    ASSERT_TRUE(std::holds_alternative<engine::SignatureImage>(picture));
    EXPECT_EQ(std::get<engine::SignatureImage>(picture).rgba().view()[3], 0);
    auto photo = prepare_creator_file(paper, true);
    ASSERT_TRUE(std::holds_alternative<fill_sign::PhotoScan>(photo));
    EXPECT_EQ(std::get<fill_sign::PhotoScan>(photo).frame, (engine::ScanFrame{5, 7, 28, 6}));
}

TEST_F(CreatorFiles, AnswersGoToTheCreatorThatAskedOnly) {
    const auto paper = write("paper.png", png_of(40, 20, 250));
    app.drawn_dialogs.set(static_cast<std::size_t>(Dialog::Signature));
    open_signature_creator(app, "sign.fill.signature", false);
    app.signature_creator->draft.show_tab(fill_sign::CreatorTab::Scan);
    update_dialog_generation(app);

    // A dropped photo is read on a job and framed; its first final scan starts.
    app.show_toast("old news");
    ASSERT_TRUE(drop_on_signature_creator(app, {paper.string()}));
    ASSERT_TRUE(gui::testing::wait_until([&] {
        take_signature_creator_reads(app);
        return app.signature_creator->draft.scan.loaded();
    }));
    EXPECT_TRUE(app.signature_creator->draft.scan.running);
    EXPECT_FALSE(app.toast);

    // A failure keeps the photo and says why.
    use_signature_photo(app, std::unexpected(std::string("the file is broken")));
    EXPECT_EQ(app.toast, "Couldn't use the photo: the file is broken");
    EXPECT_TRUE(app.signature_creator->draft.scan.loaded());
    import_signature_image(app, std::unexpected(std::string("bad bytes")));
    EXPECT_EQ(app.toast, "Couldn't import the signature image: bad bytes");

    // An answer for the Image tab while the Scan tab shows is dropped, and so is one for
    // a creator that has closed since.
    app.signature_creator->reads->push({app.dialog_generation, false, false, std::string("late")});
    app.toast.reset();
    take_signature_creator_reads(app);
    EXPECT_FALSE(app.toast);
    app.signature_creator->reads->push({app.dialog_generation, false, true, std::string("late")});
    app.dialog.reset();
    take_signature_creator_reads(app);
    EXPECT_FALSE(app.toast);
    EXPECT_FALSE(drop_on_signature_creator(app, {paper.string()})) << "a closed creator takes no drops";
}

TEST_F(CreatorFiles, BrowseAsksForAnImageOrAPhotoByTheTabShown) {
    const auto paper = write("paper.png", png_of(40, 20, 250));
    app.drawn_dialogs.set(static_cast<std::size_t>(Dialog::Signature));
    open_signature_creator(app, "sign.fill.signature", false);
    const struct {
        fill_sign::CreatorTab tab;
        const char* filter;
    } rows[] = {{fill_sign::CreatorTab::Image, "Image"}, {fill_sign::CreatorTab::Scan, "Photo"}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        app.signature_creator->draft.show_tab(rows[i].tab);
        update_dialog_generation(app);
        pick_signature_image(app);
        ASSERT_TRUE(backend->wait_for_calls(i + 1));
        const pickers::DialogDescription asked = backend->calls()[i].description;
        ASSERT_EQ(asked.filters.size(), 1u);
        EXPECT_EQ(asked.filters[0].name, rows[i].filter);
        EXPECT_EQ(asked.filters[0].extensions, (std::vector<std::string>{"png", "jpg", "jpeg"}));
        backend->answer_paths({paper});
        ASSERT_TRUE(gui::testing::wait_until([&] { return app.picker_results.queue->size() == 1; }));
        take_picker_results(app);
        ASSERT_TRUE(gui::testing::wait_until([&] {
            take_signature_creator_reads(app);
            const fill_sign::FillSignDraft& draft = app.signature_creator->draft;
            return rows[i].tab == fill_sign::CreatorTab::Scan ? draft.scan.loaded() : draft.picture.has_value();
        })) << rows[i].filter;
    }
}

}  // namespace
}  // namespace zantorel::gui::app

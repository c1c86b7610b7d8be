// Fill & Sign items placed by clicks on the page view of a real App: a placed signature
// or initials becomes the tab's selected comment, with the tool put down.
#include <gtest/gtest.h>
#include <imgui.h>

#include "app_fixture.hpp"
#include "zantorel/gui/app/hosts/page_view_host.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"
#include "zantorel/gui/control/screenshots.hpp"
#include "zantorel/gui/testing/widget_places.hpp"

namespace zantorel::gui::app {
namespace {

struct FillSignPlacing : testing::AppFrames {
    engine::DocId doc;

    FillSignPlacing() {
        start_page_view(app, 4096);
        doc = testing::tab_of_bytes(app, "form.pdf", testing::pages_pdf(2)).doc_id;
        app.tabs[0].fit = canvas::FitMode::Page;
        for (int i = 0; i < 5; ++i) frame();
    }
    canvas::DocumentTab& tab() { return app.tabs[0]; }
    const std::vector<engine::CommentEntry>& comments() { return app.engine.document(doc)->summary().comments; }

    // Picks the tool and clicks at `at` (fractions of the first page drawn); the frames
    // that follow take the edit's job.
    void place(FillSignTool tool, std::array<float, 2> at) {
        app.canvas_tool = CanvasTool{.kind = CanvasTool::Kind::FillSign, .fill_sign = tool};
        ASSERT_FALSE(tab().pages_on_screen.empty()) << "the page view drew no page";
        const Rect page = tab().pages_on_screen.front().second.rect;
        const Vec2 point{page.min.x + page.width() * at[0], page.min.y + page.height() * at[1]};
        h.move_to(point);
        frame();
        h.click(point);
        for (int i = 0; i < 3; ++i) frame();
        finish_all_jobs(app);
        frame();
    }
    // The newest comment that answers no other.
    const engine::CommentEntry& newest() {
        const engine::CommentEntry* found = nullptr;
        for (const engine::CommentEntry& c : comments())
            if (!c.in_reply_to && c.id && (!found || c.id->number > found->id->number)) found = &c;
        EXPECT_NE(found, nullptr);
        return *found;
    }
};

TEST_F(FillSignPlacing, APlacedSignatureOrInitialsBecomesTheSelectedCommentAndPutsTheToolDown) {
    // A mark placed first is the page's newest comment until the signature comes.
    place(FillSignTool::Check, {0.2f, 0.2f});
    ASSERT_EQ(comments().size(), 1u);
    EXPECT_EQ(app.canvas_tool.kind, CanvasTool::Kind::FillSign) << "a mark leaves the tool in hand";

    const std::vector<std::uint8_t> png = control::encode_png_rgba(8, 4, std::vector<std::uint8_t>(8 * 4 * 4, 40)).value();
    app.saved_signature = settings::SignatureImage{base::SharedBytes::copy_of(base::ByteView(png.data(), png.size()))};
    app.initials = settings::Typed{"AL"};
    // Both are stamps: the picture stamped, the typed initials drawn as outlines.
    const struct {
        const char* what;
        FillSignTool tool;
    } cases[] = {{"a picture signature", FillSignTool::Signature}, {"typed initials", FillSignTool::Initials}};
    std::size_t placed = comments().size();
    for (const auto& c : cases) {
        place(c.tool, {0.5f, 0.6f});
        ASSERT_EQ(comments().size(), ++placed) << c.what;
        const engine::CommentEntry& made = newest();
        EXPECT_EQ(made.subtype, "Stamp") << c.what;
        ASSERT_TRUE(tab().comments.selection) << c.what;
        EXPECT_EQ(*tab().comments.selection, (comments::CommentRef{made.page, made.id->number})) << c.what;
        EXPECT_TRUE(tab().comments.scroll_to_selection) << c.what;
        EXPECT_EQ(app.canvas_tool.kind, CanvasTool::Kind::Select) << c.what;
    }
    EXPECT_EQ(app.engine.document(doc)->last_undo_label(), "Add signature") << "typed initials undo as a signature";
}

// A click on the page that closes an open menu is taken by the menu: the mark waits for
// the next click.
TEST_F(FillSignPlacing, AClickThatClosesAMenuPlacesNothing) {
    set_access_output(h.ui(), true);
    frame();
    const std::optional<Vec2> menu = gui::testing::centre_of_label(h.ui(), "Menu");
    ASSERT_TRUE(menu) << "the main menu's button is not on the screen";
    h.click(*menu);
    for (int i = 0; i < 3; ++i) frame();
    ASSERT_TRUE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel)) << "no menu opened";
    place(FillSignTool::Check, {0.5f, 0.6f});
    EXPECT_FALSE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel)) << "the menu stayed";
    EXPECT_TRUE(comments().empty()) << "the click that closed the menu placed a mark";
    place(FillSignTool::Check, {0.5f, 0.6f});
    EXPECT_EQ(comments().size(), 1u) << "the next click placed nothing";
}

}  // namespace
}  // namespace zantorel::gui::app

// The header row of a reply: author or "Reply", then the date cut to the row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <imgui.h>

#include "draw_probe.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/testing/harness.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/widgets/reply_header.hpp"
#include "zantorel/gui/widgets/text.hpp"

namespace zantorel::gui {
namespace {

using testing::Harness;

engine::CommentEntry reply_by(std::optional<std::string> author, std::optional<std::string> date) {
    engine::CommentEntry reply;
    reply.author = std::move(author);
    reply.date = std::move(date);
    return reply;
}

// Draws the header in a window `width` points wide and returns the labels it left.
std::vector<std::string> header_labels(Harness& h, const engine::CommentEntry& reply, float width) {
    set_access_output(h.ui(), true);
    auto draw = [&](Context& ctx) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(width, 200));
        ImGui::Begin("reply", nullptr, ImGuiWindowFlags_NoDecoration);
        reply_header(ctx, reply, light_palette());
        ImGui::End();
    };
    h.frame(draw);
    h.frame(draw);
    std::vector<std::string> labels;
    for (WidgetId id : access_tree(h.ui())->order)
        if (const auto& label = access_tree(h.ui())->nodes.at(id).label) labels.push_back(*label);
    return labels;
}

using Labels = std::vector<std::string>;

TEST(ReplyHeader, TheAuthorInDisplayOrderOrReply) {
    EXPECT_EQ(reply_author_text(std::nullopt), "Reply");
    EXPECT_EQ(reply_author_text(std::string("Ada Lovelace")), "Ada Lovelace");
    // A Hebrew name is drawn from its last letter to its first.
    EXPECT_EQ(reply_author_text(std::string("דוד לוי")), "יול דוד");
}

TEST(ReplyHeader, TheDateFollowsTheAuthorOnOneLineInTheMutedColour) {
    Harness h;
    EXPECT_EQ(header_labels(h, reply_by("Ada", "2026-12-29 14:05"), 400), (Labels{"Ada", "2026-12-29 14:05"}));
    const std::optional<Rect> author = probe::colour_bounds(colour(light_palette(), Swatch::Text));
    const std::optional<Rect> date = probe::colour_bounds(colour(light_palette(), Swatch::TextMuted));
    ASSERT_TRUE(author && date);
    EXPECT_GT(date->min.x, author->max.x);
    EXPECT_LT(date->min.y, author->max.y);  // the same row
    EXPECT_LT(date->max.y - date->min.y, author->max.y - author->min.y + 1);
}

TEST(ReplyHeader, WithoutAnAuthorOrADate) {
    Harness h;
    EXPECT_EQ(header_labels(h, reply_by(std::nullopt, "2026-01-02 03:04"), 400), (Labels{"Reply", "2026-01-02 03:04"}));
    Harness h2;
    EXPECT_EQ(header_labels(h2, reply_by("Ada", std::nullopt), 400), Labels{"Ada"});
    EXPECT_FALSE(probe::drawn(colour(light_palette(), Swatch::TextMuted)));
}

TEST(ReplyHeader, ANarrowRowCutsTheDateWithAnEllipsis) {
    Harness h;
    const std::string date = "Tuesday, 29 December 2026 at 14:05:33";
    const Labels labels = header_labels(h, reply_by("Ada", date), 140);
    ASSERT_EQ(labels.size(), 2u);
    const std::string& cut = labels[1];
    ASSERT_TRUE(cut.ends_with(ellipsis)) << cut;
    EXPECT_GT(cut.size(), ellipsis.size());
    EXPECT_TRUE(date.starts_with(cut.substr(0, cut.size() - ellipsis.size()))) << cut;
    const std::optional<Rect> drawn = probe::colour_bounds(colour(light_palette(), Swatch::TextMuted));
    ASSERT_TRUE(drawn);
    EXPECT_LE(drawn->max.x, 140);
}

}  // namespace
}  // namespace zantorel::gui

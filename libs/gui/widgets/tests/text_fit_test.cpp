// The text-fit probe over the widget layer: texts past their widget's edge and texts cut
// with "…", given to the widget they start in.
#include <gtest/gtest.h>

#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "window.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/input/text_fit.hpp"
#include "zantorel/gui/testing/harness.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/theme/response.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/reply_header.hpp"
#include "zantorel/gui/widgets/text.hpp"

namespace zantorel::gui {
namespace {

using testing::Harness;
using testwin::in_window;

const FontId font{13, "proportional"};
const std::string wide = "A text far wider than the forty points of its box";

// A label of a fixed width with `text` painted at its left edge.
WidgetId boxed_label(Context& ctx, std::string_view name, float width, std::string_view text) {
    const Response r = allocate(ctx, {width, 20}, Sense::Hover, id_of(name));
    report_widget(ctx, r, WidgetRole::Label, name);
    paint_text(ctx, ImGui::GetWindowDrawList(), r.rect.min, font, Color32::rgb(0, 0, 0), text);
    return r.id;
}

TEST(TextFit, TextsPastTheEdgeAndTextsCutWithAnEllipsis) {
    Harness h;
    set_access_output(h.ui(), true);
    WidgetId fits = 0, past = 0, two_lines = 0, cut = 0, outer = 0, inner = 0;
    h.frame(in_window([&](Context& ctx) {
        fits = boxed_label(ctx, "fits", 400, "Short");
        past = boxed_label(ctx, "past", 40, wide);
        two_lines = boxed_label(ctx, "two lines", 40, "Two\nlines of which the second is wide");
        cut = boxed_label(ctx, "cut", 40, elide_to_width(ctx, font, wide, 40).value_or(""));
        // A row holding a smaller button: the text starting in the button is the button's.
        const Vec2 at{ImGui::GetCursorScreenPos().x, ImGui::GetCursorScreenPos().y};
        const Response row = allocate(ctx, {300, 24}, Sense::Hover, id_of("row"));
        report_widget(ctx, row, WidgetRole::Button, "row");
        ImGui::SetCursorScreenPos(ImVec2(at.x + 10, at.y + 2));
        const Response button = allocate(ctx, {30, 20}, Sense::Click, id_of("button"));
        report_widget(ctx, button, WidgetRole::Button, "button");
        paint_text(ctx, ImGui::GetWindowDrawList(), button.rect.min, font, Color32::rgb(0, 0, 0), "Wider than thirty");
        outer = row.id;
        inner = button.id;
    }));
    const TextFits& found = last_text_fits(h.ui());
    auto fit = [&](WidgetId id) { return found.contains(id) ? found.at(id) : TextFit{}; };
    EXPECT_FALSE(fit(fits).overflow || fit(fits).elided);
    EXPECT_TRUE(fit(past).overflow);
    EXPECT_FALSE(fit(past).elided);
    EXPECT_FALSE(fit(two_lines).overflow) << "only one-line texts overflow";
    EXPECT_TRUE(fit(cut).elided);
    EXPECT_FALSE(fit(cut).overflow);
    EXPECT_TRUE(fit(inner).overflow);
    EXPECT_FALSE(found.contains(outer));

    // Output off: nothing is noted.
    set_access_output(h.ui(), false);
    h.frame(in_window([&](Context& ctx) { boxed_label(ctx, "past", 40, wide); }));
    EXPECT_TRUE(last_text_fits(h.ui()).empty());
}

// A choice laid out past the edge of the window it is seen in (a row of radio buttons
// wider than its dialog) is cut; one inside it, or reaching only into the margin a
// selectable's box takes, is not.
TEST(TextFit, ControlsReachingPastTheirWindowsEdgeAreCut) {
    Harness h;
    set_access_output(h.ui(), true);
    WidgetId inside = 0, margin = 0, past = 0, beyond = 0;
    h.frame([&](Context& ctx) {
        ImGui::SetNextWindowPos(ImVec2(100, 100));
        ImGui::SetNextWindowSize(ImVec2(300, 200));
        ImGui::Begin("narrow", nullptr, ImGuiWindowFlags_NoDecoration);
        const auto choice = [&](const char* name, float x, float width) {
            ImGui::SetCursorScreenPos(ImVec2(x, ImGui::GetCursorScreenPos().y));
            const Response r = allocate(ctx, {width, 20}, Sense::Click, id_of(name));
            report_widget(ctx, r, WidgetRole::RadioButton, name, false);
            return r.id;
        };
        const float left = ImGui::GetCurrentWindow()->ClipRect.Min.x, right = ImGui::GetCurrentWindow()->ClipRect.Max.x;
        inside = choice("inside", left + 10, 100);
        margin = choice("margin", left - 3, 60);
        past = choice("past", right - 40, 90);
        beyond = choice("beyond", right + 20, 90);
        ImGui::End();
    });
    const TextFits& found = last_text_fits(h.ui());
    auto clipped = [&](WidgetId id) { return found.contains(id) && found.at(id).clipped; };
    EXPECT_FALSE(clipped(inside));
    EXPECT_FALSE(clipped(margin));
    EXPECT_TRUE(clipped(past));
    EXPECT_TRUE(clipped(beyond));
}

TEST(TextFit, AReplyDateCutToANarrowRowIsElided) {
    Harness h;
    set_access_output(h.ui(), true);
    engine::CommentEntry reply;
    reply.author = "Ada";
    reply.date = "Tuesday, 29 December 2026 at 14:05:33";
    for (float width : {140.0f, 600.0f}) {
        auto draw = [&](Context& ctx) {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(width, 200));
            ImGui::Begin("reply", nullptr, ImGuiWindowFlags_NoDecoration);
            reply_header(ctx, reply, light_palette());
            ImGui::End();
        };
        h.frame(draw);
        h.frame(draw);
        bool author_cut = false, date_cut = false, any_overflow = false;
        for (const auto& [id, node] : access_tree(h.ui())->nodes) {
            const auto fit = last_text_fits(h.ui()).find(id);
            if (fit == last_text_fits(h.ui()).end()) continue;
            any_overflow = any_overflow || fit->second.overflow;
            if (node.label == "Ada") author_cut = author_cut || fit->second.elided;
            if (node.label && node.label->ends_with(ellipsis)) date_cut = date_cut || fit->second.elided;
        }
        EXPECT_EQ(date_cut, width < 200) << width;
        EXPECT_FALSE(author_cut) << width;
        EXPECT_FALSE(any_overflow) << width;
    }
}

}  // namespace
}  // namespace zantorel::gui

// What the comment layer draws: the overlays and gesture preview over a page, the
// composer window beside its point, the comment items of the page's context menu and
// the style panel of the active comment tool in the pointer toolbar.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "zantorel/engine/edit.hpp"
#include "zantorel/gui/comments/tools.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/widgets/colour_picker.hpp"

struct ImDrawList;

namespace zantorel::gui::comments {

// Hover and selection outlines, handles, then the gesture preview.
void draw_comment_overlays(ImDrawList* painter, const PageContext& page, std::optional<Vec2> pointer,
                           const TabComments& comments, const std::optional<engine::Edit>& pending);

// What the composer sees of the tab's pages this frame.
struct ComposerPages {
    std::span<const std::pair<std::size_t, PagePlacement>> drawn;  // the pages on screen
    std::span<const PageGeometry> geometry;
    std::span<const CommentEntry> comments;
    std::uint64_t tab_id = 0;
};
// The composer of the tab while its page is drawn; the edit made when the user posts.
std::optional<engine::Edit> comment_composer(Context& ui, TabComments& comments, const ComposerPages& pages,
                                             const settings::CommentStyles& styles, std::string_view author);

// The comment items inside the page's open context menu.
MenuOutcome comment_context_menu(Context& ui, TabComments& comments, std::span<const CommentEntry> list,
                                 std::string_view author, bool can_annotate);

// The active comment tool's style controls: Keep tool selected, Colour, Fill colour,
// Opacity and Line thickness, 32 × 32 points each. Changes go into `styles`; the colour
// picked in this frame is returned, for the selected comment to take.
std::optional<RgbColour> comment_style_panel(Context& ui, CommentTool tool, settings::CommentStyles& styles,
                                             bool& keep_tool_selected);
// The tools whose panel has a fill, and a line thickness.
bool tool_has_fill(CommentTool tool);
bool tool_has_width(CommentTool tool);
// A style read back from the panel's sliders: opacity in percent and width in points.
double opacity_from_percent(double percent);
double clamped_width(double width);

}  // namespace zantorel::gui::comments

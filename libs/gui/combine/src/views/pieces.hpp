// What the view files of the Combine Files view share: the fixed status colours, the
// frame's per-row inputs, and small drawing helpers over the toolkit.
#pragma once

#include <string>
#include <string_view>

#include <imgui.h>

#include "zantorel/gui/combine/views.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/theme/palette.hpp"

namespace zantorel::gui::combine {

// Status colours, whatever the theme.
inline constexpr Color32 kErrorRed = Color32::rgb(0xD7, 0x37, 0x3F);
inline constexpr Color32 kWarningOrange = Color32::rgb(0xE6, 0x86, 0x19);
inline constexpr Color32 kNeutralGrey = Color32::rgb(0x5E, 0x5E, 0x66);
inline constexpr Color32 kPageWhite = Color32::rgb(0xFF, 0xFF, 0xFF);

// The frame's values shared by the list and the grid.
struct FrameValues {
    const CombineViewInput* input = nullptr;
    ThemePalette palette;
    CombineViewOutput* out = nullptr;
    bool grid = true;

    PageRangeResult page_result(std::size_t row, const CombineFile& file) const {
        if (row < input->pages.size()) return input->pages[row];
        return PageRangeSummary{file.range.page_count, 0};
    }
    bool duplicate(std::size_t row) const {
        return input->duplicates && row < input->duplicates->size() && (*input->duplicates)[row];
    }
    // The frame's one action: a later one replaces an earlier one.
    void act(CombineAction action) const { out->action = std::move(action); }
};

std::string tr_text(std::string_view english);
std::string tr_fill(std::string_view english, std::initializer_list<std::pair<std::string_view, std::string>> args);

// A one-line label in a colour, noted for the fonts and described as a label.
void coloured_text(Context& ctx, std::string_view text, Color32 colour);
void paint_text_at(Context& ctx, ImDrawList* list, ImVec2 pos, const FontId& font, Color32 colour, std::string_view text);
// Text centred on a point.
void paint_text_centred(Context& ctx, ImDrawList* list, ImVec2 centre, const FontId& font, Color32 colour,
                        std::string_view text);
FontId medium_font(float size);
ImU32 toolkit_colour(Color32 c);
// The keyboard modifiers of this frame as the click actions take them.
bool shift_held();
bool command_held();

// A hover text while the last item is hovered (none for an empty text).
void hover_text(std::string_view text);

// The grid of cards, and the page preview over the view.
std::optional<CombineAction> grid_ui(Context& ctx, CombineState& state, const FrameValues& frame, float height);
void preview_ui(Context& ctx, CombineState& state, const FrameValues& frame);
// The list of rows as a table.
void list_ui(Context& ctx, CombineState& state, settings::CombineColumns& columns, const FrameValues& frame,
             float height);
void paint_drag_grip(ImDrawList* list, ImVec2 centre, Color32 colour);
// The painter of a window of its own named `id` on the toolkit's tooltip layer, over every
// other window, covering min to max and taking no input; what it paints is not clipped.
ImDrawList* top_layer_painter(const char* id, ImVec2 min, ImVec2 max);

}  // namespace zantorel::gui::combine

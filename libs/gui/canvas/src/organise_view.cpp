// The organise view: rows above the grid, the grid of page cards with their dragging,
// gaps and buttons, the marks of files dragged over it, and the grid's zoom.
#include "organise_view.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "palette_buttons.hpp"
#include "zantorel/gui/canvas/bars.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/gui/canvas/organise.hpp"
#include "zantorel/gui/canvas/page_selection.hpp"
#include "zantorel/gui/canvas/view.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/input/arrows_wheel.hpp"
#include "zantorel/gui/input/queries.hpp"
#include "zantorel/gui/input/toolkit.hpp"

namespace zantorel::gui::canvas {

namespace {

using i18n::fill_placeholders;
using i18n::tr;
namespace edits = engine::edits;

constexpr float kRangeMarginX = 16, kRangeMarginY = 4;
constexpr float kHeaderMarginX = 16, kHeaderMarginY = 8;
constexpr float kRangeFieldWidth = 300;
constexpr float kToolButton = 30;
constexpr float kToolGroupSpace = 8;
constexpr float kStatusWidth = 150;
constexpr float kPercentWidth = 44;
const FontId kStatusFont{13, "medium"};
const FontId kLabelFont{12, "medium"};
constexpr float kCardInset = 6, kCardRounding = 8, kSelectedOutline = 1.5f;
constexpr float kShadowDrop = 1.5f;
constexpr float kLabelAboveBottom = 48, kLabelHalfHeight = 9, kLabelSideSpace = 12;
constexpr float kCheckOffset = 8, kCheckSide = 20;
constexpr float kActionButton = 26, kActionGap = 3, kActionRowWidth = 84, kActionRowAboveBottom = 24;
constexpr float kDropLineWidth = 3, kDropLineInset = 3, kDropLineEnds = 10;
constexpr float kBadgeOffset = 14;
constexpr float kOutlineInset = 2, kOutlineWidth = 2, kOutlineRounding = 6;
constexpr float kPlusBadgeOffset = 16, kPlusBadgeRadius = 9, kPlusArm = 4, kPlusStroke = 1.5f;
constexpr float kZoomFactorEpsilon = 0.001f;

// ---------------------------------------------------------------------------
// Small pieces

bool text_field_has_focus() { return ImGui::GetIO().WantTextInput; }

void describe(Context& ui, WidgetRole role, std::string label, bool enabled, std::optional<bool> selected = {}) {
    describe_widget(ui, static_cast<WidgetId>(ImGui::GetItemID()), [&] {
        WidgetDescription d;
        d.role = role;
        d.enabled = enabled;
        d.selected = selected;
        d.label = std::move(label);
        return d;
    });
}

// A square icon button with its hover text, drawn muted while disabled.
bool tool_button(Context& ui, std::string_view icon, float size, std::string_view tooltip, bool enabled,
                 const ThemePalette& palette) {
    ImGui::BeginDisabled(!enabled);
    ImGui::PushID(icon.data(), icon.data() + icon.size());
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const bool clicked = ImGui::InvisibleButton("tool", ImVec2(size, size));
    const bool hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled);
    describe(ui, WidgetRole::Button, std::string(tooltip), enabled);
    ImGui::PopID();
    ImGui::EndDisabled();
    ImDrawList* painter = ImGui::GetWindowDrawList();
    const Rect r{from_toolkit(at), from_toolkit(at) + Vec2{size, size}};
    if (hovered && enabled) painter->AddRectFilled(to_toolkit(r.min), to_toolkit(r.max), to_toolkit(role(palette, Role::HoverFill)), 4);
    paint_icon(ui, painter, r, icon, size * 0.6f, role(palette, enabled ? Role::Text : Role::MutedText));
    if (hovered && !tooltip.empty() && tooltip_due(ui)) ImGui::SetTooltip("%s", std::string(tooltip).c_str());
    return clicked && enabled;
}

// ---------------------------------------------------------------------------
// The page-range row

std::optional<std::vector<std::size_t>> organize_range_field(Context& ui, PageRangeField& field,
                                                             const std::set<std::size_t>& selection,
                                                             std::size_t page_count, bool enabled) {
    resync_range_field(field, selection);
    const char* field_label = "##organize-page-range";
    const ImGuiID id = ImGui::GetID(field_label);
    bool escape = false;
    if (GImGui->ActiveId == id && consume_key(ui.input(), Modifiers::none(), Key::Escape)) {
        escape = true;
        restore_range_field(field, selection);
        ImGui::ClearActiveID();
    }
    const std::string_view label = tr("Selected pages");
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label.data(), label.data() + label.size());
    ImGui::SameLine();
    ImGui::SetNextItemWidth(kRangeFieldWidth);
    const std::string hint(tr("1, 12, 16-18"));
    ImGui::InputTextWithHint(field_label, hint.c_str(), &field.text);
    if (field.text.size() > kMaxPageSelectionBytes) field.text.resize(kMaxPageSelectionBytes);
    const bool lost_focus = ImGui::IsItemDeactivated();
    describe_widget(ui, static_cast<WidgetId>(ImGui::GetItemID()), [&] {
        WidgetDescription d;
        d.role = WidgetRole::TextField;
        d.enabled = enabled;
        d.label = std::string(label);
        d.text = field.text;
        d.hint = hint;
        return d;
    });
    ImGui::SameLine();
    const std::string apply(tr("Apply"));
    const bool applied = ImGui::Button(apply.c_str());
    describe(ui, WidgetRole::Button, apply, enabled);
    if (escape) {
        restore_range_field(field, selection);
        return std::nullopt;
    }
    if (!enabled || !(lost_focus || applied)) return std::nullopt;
    return confirm_range_field(field, page_count);
}

void apply_page_range(Context& ui, bool allowed, PageViewRecord& record) {
    ImGui::PushID("page-range");
    ImGui::BeginDisabled(!allowed);
    const auto pages = organize_range_field(ui, record.range_field, record.selected_pages, record.page_count, allowed);
    ImGui::EndDisabled();
    ImGui::PopID();
    if (pages) apply_typed_range(record, *pages);
    if (record.range_field.error) {
        ImGui::TextUnformatted(record.range_field.error->c_str());
    }
}

// ---------------------------------------------------------------------------
// The header: status, toolbar and top bar

void select_pages_menu(Context& ui, PageViewRecord& record, const engine::OpenDocument& document) {
    const std::pair<std::string_view, PageSubsetChoice> entries[] = {
        {tr("All pages"), PageSubsetChoice::All},         {tr("Odd pages"), PageSubsetChoice::Odd},
        {tr("Even pages"), PageSubsetChoice::Even},       {tr("Landscape pages"), PageSubsetChoice::Landscape},
        {tr("Portrait pages"), PageSubsetChoice::Portrait}, {tr("None"), PageSubsetChoice::None},
    };
    for (const auto& [label, choice] : entries) {
        const std::string text(label);
        if (ImGui::Selectable(text.c_str(), false)) {
            select_page_subset(record, document.summary().pages, choice);
            ImGui::CloseCurrentPopup();
        }
        describe(ui, WidgetRole::Button, text, true);
    }
}

std::optional<engine::Edit> blank_page_after(const engine::OpenDocument& document, std::size_t last) {
    const auto& pages = document.summary().pages;
    if (last >= pages.size()) return std::nullopt;
    const auto& box = pages[last].box;
    return edits::InsertBlankPage{last + 1, std::max(1.0, std::abs(box.x1 - box.x0)), std::max(1.0, std::abs(box.y1 - box.y0))};
}

void organize_toolbar(Context& ui, PageViewRecord& record, const engine::OpenDocument& document, bool editable,
                      const ThemePalette& palette, std::optional<engine::Edit>& edit, PageCommand& command) {
    const std::vector<std::size_t> chosen = record.selected_or_current_pages();
    const engine::PageList list(chosen.begin(), chosen.end());
    const std::size_t first = chosen.front(), last = chosen.back();
    const std::size_t count = record.page_count;
    auto button = [&](std::string_view icon, std::string_view tooltip, bool enabled) {
        ImGui::SameLine();
        return tool_button(ui, icon, kToolButton, tooltip, editable && enabled, palette);
    };
    if (button("rotate-ccw", tr("Rotate counterclockwise"), true)) edit = edits::RotatePages{list, -90};
    if (button("rotate-cw", tr("Rotate clockwise"), true)) edit = edits::RotatePages{list, 90};
    if (button("trash-2", tr("Delete pages (Delete)"), chosen.size() < count)) edit = edits::DeletePages{list};
    if (button("file-plus", tr("Insert a blank page after the selection"), true))
        if (auto blank = blank_page_after(document, last)) edit = std::move(*blank);
    if (button("file-input", tr("Insert pages from a file\u2026"), true))
        command = PageCommand{PageCommandCode::InsertFiles, false, 0};
    if (button("replace", tr("Replace pages\u2026"), true)) command = PageCommand{PageCommandCode::ReplacePages, false, 0};
    if (button("file-output", tr("Extract pages to a new document"), true))
        command = PageCommand{PageCommandCode::Extract, false, 0};
    if (button("scissors", tr("Split into files\u2026"), true)) command = PageCommand{PageCommandCode::Split, false, 0};
    if (button("list", tr("Select pages"), true)) ImGui::OpenPopup("select-pages");
    if (ImGui::BeginPopup("select-pages")) {
        select_pages_menu(ui, record, document);
        ImGui::EndPopup();
    }
    ImGui::SameLine(0, kToolGroupSpace);
    if (button("chevron-left", tr("Move earlier"), first > 0)) edit = move_earlier(chosen);
    if (button("chevron-right", tr("Move later"), last + 1 < count)) edit = move_later(chosen);
}

float close_button_width(Context& ui) { return action_button_width(ui, tr("Close")) + kToolButton * 0.5f; }

// The top bar's width: Close, Save pages, a space and the three size buttons.
float top_bar_width(Context& ui) {
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    return close_button_width(ui) + action_button_width(ui, tr("Save pages")) + kToolGroupSpace + 2 * kToolButton +
           kPercentWidth + 5 * spacing;
}

// The top bar, laid out from the right end of the row at `right`.
void organize_top_bar(Context& ui, PageViewRecord& record, bool modified, float right, float top,
                      const ThemePalette& palette, PageCommand& command, bool& leave) {
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    float x = right;
    auto place = [&](float width, float height) {
        x -= width;
        ImGui::SetCursorScreenPos(ImVec2(x, top + (kToolButton - height) / 2));
        x -= spacing;
    };
    const std::string close = std::string(tr("Close"));
    const float close_width = close_button_width(ui);
    place(close_width, kToolButton);
    const ImVec2 close_at = ImGui::GetCursorScreenPos();
    const bool close_clicked = ImGui::InvisibleButton("close-organise", ImVec2(close_width, kToolButton));
    const bool close_hovered = ImGui::IsItemHovered();
    describe(ui, WidgetRole::Button, close, true);
    {
        ImDrawList* painter = ImGui::GetWindowDrawList();
        const Rect r{from_toolkit(close_at), from_toolkit(close_at) + Vec2{close_width, kToolButton}};
        if (close_hovered) painter->AddRectFilled(to_toolkit(r.min), to_toolkit(r.max), to_toolkit(role(palette, Role::HoverFill)), 4);
        paint_icon(ui, painter, {r.min, r.min + Vec2{kToolButton, kToolButton}}, "x", kToolButton * 0.45f, role(palette, Role::Text));
        ImFont* font = font_of(ui, kLabelFont);
        painter->AddText(font, kLabelFont.size, ImVec2(r.min.x + kToolButton * 0.85f, r.min.y + (kToolButton - kLabelFont.size) / 2),
                         to_toolkit(role(palette, Role::Text)), close.c_str());
        if (close_hovered && tooltip_due(ui)) ImGui::SetTooltip("%s", std::string(tr("Back to the document")).c_str());
    }
    if (close_clicked) leave = true;

    const std::string save(tr("Save pages"));
    place(action_button_width(ui, save), 28);
    ImGui::BeginDisabled(!modified);
    const bool saved = action_button(ui, save, true, palette);
    describe(ui, WidgetRole::Button, save, modified);
    ImGui::EndDisabled();
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled) && tooltip_due(ui))
        ImGui::SetTooltip("%s", std::string(modified ? tr("Save these pages as one PDF") : tr("No changes to save")).c_str());
    if (saved && modified) command = PageCommand{PageCommandCode::Save, false, 0};
    x -= kToolGroupSpace;

    place(kToolButton, kToolButton);
    if (tool_button(ui, "zoom-in", kToolButton, tr("Larger pages"), record.grid_zoom < kMaxGridZoom, palette))
        record.grid_zoom_request = record.grid_zoom * kGridZoomStep;
    place(kPercentWidth, kToolButton);
    const std::string percent = std::to_string(static_cast<long>(std::lround(100.0 * record.grid_zoom))) + "%";
    ImGui::PushFont(font_of(ui, kLabelFont));
    const bool reset = ImGui::Button((percent + "##grid-zoom").c_str(), ImVec2(kPercentWidth, kToolButton));
    ImGui::PopFont();
    describe(ui, WidgetRole::Button, std::string(tr("Reset page size")), true);
    if (ImGui::IsItemHovered() && tooltip_due(ui)) ImGui::SetTooltip("%s", std::string(tr("Reset page size")).c_str());
    if (reset) record.grid_zoom_request = 1.0f;
    place(kToolButton, kToolButton);
    if (tool_button(ui, "zoom-out", kToolButton, tr("Smaller pages"), record.grid_zoom > kMinGridZoom, palette))
        record.grid_zoom_request = record.grid_zoom / kGridZoomStep;
}

void organise_header(Context& ui, PageViewRecord& record, const engine::OpenDocument& document, bool editable,
                     const ThemePalette& palette, float width, std::optional<engine::Edit>& edit, PageCommand& command,
                     bool& leave) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(4, ImGui::GetStyle().ItemSpacing.y));
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const std::string status = organise_status_text(record);
    ImGui::InvisibleButton("status", ImVec2(kStatusWidth, kToolButton), ImGuiButtonFlags_None);
    ImGui::GetWindowDrawList()->AddText(font_of(ui, kStatusFont), kStatusFont.size,
                                        ImVec2(start.x, start.y + (kToolButton - kStatusFont.size) / 2),
                                        to_toolkit(role(palette, Role::MutedText)), status.c_str());
    describe(ui, WidgetRole::Label, status, true);
    ImGui::PushID("toolbar");
    organize_toolbar(ui, record, document, editable, palette, edit, command);
    ImGui::PopID();
    const float toolbar_end = ImGui::GetItemRectMax().x;
    ImGui::PushID("top-bar");
    // On a narrow view the top bar follows the toolbar instead of covering it.
    const float right = std::max(start.x + width, toolbar_end + ImGui::GetStyle().ItemSpacing.x + top_bar_width(ui));
    organize_top_bar(ui, record, document.modified(), right, start.y, palette, command, leave);
    ImGui::PopID();
    ImGui::SetCursorScreenPos(ImVec2(start.x, start.y + kToolButton));
    ImGui::Dummy(ImVec2(0, 0));
    ImGui::PopStyleVar();
}

// ---------------------------------------------------------------------------
// The grid

struct GridPass {
    explicit GridPass(const OrganiseInput& input) : in(input) {}
    const OrganiseInput& in;
    bool editable = false;
    bool middle_in_use = false;
    Vec2 card;
    float pixels_per_point = 1;
    std::optional<GridScrollAnchor> anchor;
    bool pointer_released = false;
    std::vector<CardRect> cards;
    std::vector<CardDemand> demand;
    std::vector<RasterRequest> requests;
    std::optional<std::size_t> open_page;
};

// A page label on one line within `width`: a label of more than 160 characters is cut
// there and always ends in "…".
std::optional<std::string> card_label(Context& ui, std::string_view label, float width) {
    constexpr std::size_t kLongestLabel = 160;
    constexpr std::string_view ellipsis = "\u2026";
    std::u32string chars = base::decode_utf8(label);
    for (char32_t& c : chars)
        if (c < U' ' || c == U'\u2028' || c == U'\u2029') c = U' ';
    auto text_of = [](std::u32string_view part) {
        std::string out;
        for (char32_t c : part) base::append_utf8(out, c);
        return out;
    };
    if (chars.size() <= kLongestLabel) return elide_to_width(ui, kLabelFont, text_of(chars), width);
    // The longest of the first 160 characters that fits with "…" after it.
    const std::u32string_view head = std::u32string_view(chars).substr(0, kLongestLabel);
    auto with_ellipsis = [&](std::size_t n) { return text_of(head.substr(0, n)) + std::string(ellipsis); };
    auto fits = [&](std::size_t n) { return text_size(ui, kLabelFont, with_ellipsis(n)).x <= width; };
    std::size_t lo = 0, hi = head.size();
    while (lo < hi) {
        const std::size_t mid = (lo + hi + 1) / 2;
        if (fits(mid))
            lo = mid;
        else
            hi = mid - 1;
    }
    if (!fits(lo)) return std::nullopt;
    return with_ellipsis(lo);
}

bool rects_meet(const Rect& a, const ImVec2& min, const ImVec2& max) {
    return a.min.x < max.x && a.max.x > min.x && a.min.y < max.y && a.max.y > min.y;
}

void start_drag(PageViewRecord& record, std::size_t page) {
    if (!record.selected_pages.contains(page)) {
        record.selected_pages = {page};
        record.selection_anchor = page;
    }
    record.dragged_pages = std::vector<std::size_t>(record.selected_pages.begin(), record.selected_pages.end());
    record.dragged_from = PageDragOrigin::Grid;
}

const Texture* card_texture(const PageViewRecord& record, GridPass& pass, std::size_t page, const Rect& image, bool visible,
                            float page_width) {
    const float needed = image.width() * pass.pixels_per_point;
    const CachedRaster* thumb = pass.in.tab.thumbnails.find(page);
    const Texture* thumbnail = thumb && thumb->texture ? thumb->texture.get() : nullptr;
    if (thumbnail && thumbnail_sharp(thumbnail->width(), needed)) return thumbnail;
    const GridCard* held = record.grid_cards.find(page);
    const Texture* card = held && held->texture ? held->texture.get() : nullptr;
    if (visible) {
        pass.demand.push_back({page, needed});
        const bool served = needed > 0 && held && card_image_serves(held->width, needed);
        if (!served && !pass.in.tab.page_errors.contains(page))
            pass.requests.push_back(card_request(page, needed, page_width));
    }
    return card ? card : thumbnail;
}

void paint_card(Context& ui, const PageViewRecord& record, GridPass& pass, std::size_t page, const Rect& rect, bool selected,
                bool hovered, bool visible) {
    const ThemePalette& palette = pass.in.palette;
    ImDrawList* painter = ImGui::GetWindowDrawList();
    const Rect back = rect.expanded(-kCardInset);
    if (selected || hovered)
        painter->AddRectFilled(to_toolkit(back.min), to_toolkit(back.max),
                               to_toolkit(role(palette, selected ? Role::SelectionFill : Role::HoverFill)), kCardRounding);
    if (selected)
        painter->AddRect(to_toolkit(back.min), to_toolkit(back.max), to_toolkit(role(palette, Role::Accent)), kCardRounding,
                         0, kSelectedOutline);
    const PageGeometry& g = pass.in.pages[page];
    const Rect image = card_image_rect(rect, g.size[0], g.size[1]);
    painter->AddRectFilled(to_toolkit(image.min + Vec2{0, kShadowDrop}), to_toolkit(image.max + Vec2{0, kShadowDrop}),
                           to_toolkit(role(palette, Role::Shadow)), 1);
    painter->AddRectFilled(to_toolkit(image.min), to_toolkit(image.max), IM_COL32_WHITE);
    if (const Texture* texture = card_texture(record, pass, page, image, visible, g.size[0]))
        painter->AddImage(toolkit_texture(texture->toolkit_id()), to_toolkit(image.min), to_toolkit(image.max));
    painter->AddRect(to_toolkit(image.min), to_toolkit(image.max), to_toolkit(role(palette, Role::Stroke)), 0, 0, 1);
    const float label_width = std::max(0.0f, rect.width() - kLabelSideSpace);
    if (const auto label = card_label(ui, g.label, label_width)) {
        const Vec2 centre{(rect.min.x + rect.max.x) / 2, rect.max.y - kLabelAboveBottom};
        const Vec2 size = text_size(ui, kLabelFont, *label);
        const ImVec2 clip_min(centre.x - label_width / 2, centre.y - kLabelHalfHeight);
        const ImVec2 clip_max(centre.x + label_width / 2, centre.y + kLabelHalfHeight);
        painter->PushClipRect(clip_min, clip_max, true);
        painter->AddText(font_of(ui, kLabelFont), kLabelFont.size, ImVec2(centre.x - size.x / 2, centre.y - size.y / 2),
                         to_toolkit(role(palette, Role::MutedText)), label->c_str());
        painter->PopClipRect();
    }
}

void card_check_box(Context& ui, PageViewRecord& record, const GridPass& pass, std::size_t page, const Rect& rect,
                    const std::string& label) {
    const ThemePalette& palette = pass.in.palette;
    const bool checked = record.selected_pages.contains(page);
    const Vec2 at = rect.min + Vec2{kCheckOffset, kCheckOffset};
    ImGui::SetCursorScreenPos(to_toolkit(at));
    ImGui::PushID(static_cast<int>(salted(id_of("org-check"), page)));
    const bool toggled = ImGui::InvisibleButton("check", ImVec2(kCheckSide, kCheckSide));
    const bool hovered = ImGui::IsItemHovered();
    const std::string tip = fill_placeholders(tr("Select page {label}"), {{"label", label}});
    describe(ui, WidgetRole::Checkbox, tip, true, checked);
    ImGui::PopID();
    if (hovered && tooltip_due(ui)) ImGui::SetTooltip("%s", tip.c_str());
    ImDrawList* painter = ImGui::GetWindowDrawList();
    const Rect box{at + Vec2{2, 2}, at + Vec2{kCheckSide - 2, kCheckSide - 2}};
    painter->AddRectFilled(to_toolkit(box.min), to_toolkit(box.max),
                           checked ? to_toolkit(role(palette, Role::Accent)) : IM_COL32_WHITE, 3);
    painter->AddRect(to_toolkit(box.min), to_toolkit(box.max),
                     to_toolkit(role(palette, hovered || checked ? Role::Accent : Role::Stroke)), 3, 0, 1);
    if (checked) {
        const ImVec2 a(box.min.x + 3.5f, box.min.y + 8), b(box.min.x + 6.5f, box.max.y - 4), c(box.max.x - 3.5f, box.min.y + 4);
        painter->AddLine(a, b, IM_COL32_WHITE, 1.75f);
        painter->AddLine(b, c, IM_COL32_WHITE, 1.75f);
    }
    if (!toggled || page >= record.page_count) return;
    if (!record.selected_pages.erase(page)) record.selected_pages.insert(page);
    record.selection_anchor = page;
    record.current_page = page;
}

void card_actions(Context& ui, PageViewRecord&, const GridPass& pass, std::size_t page, const Rect& rect,
                  const std::string& label) {
    const float cx = (rect.min.x + rect.max.x) / 2, cy = rect.max.y - kActionRowAboveBottom;
    ImGui::PushID(static_cast<int>(salted(id_of("org-actions"), page)));
    const Vec2 left{cx - kActionRowWidth / 2, cy - kActionButton / 2};
    const engine::PageList one{page};
    auto at = [&](int i) { ImGui::SetCursorScreenPos(to_toolkit(left + Vec2{static_cast<float>(i) * (kActionButton + kActionGap), 0})); };
    at(0);
    if (tool_button(ui, "rotate-ccw", kActionButton,
                    fill_placeholders(tr("Rotate page {label} counterclockwise"), {{"label", label}}), pass.editable,
                    pass.in.palette))
        pass.in.edit = edits::RotatePages{one, -90};
    at(1);
    if (tool_button(ui, "rotate-cw", kActionButton, fill_placeholders(tr("Rotate page {label} clockwise"), {{"label", label}}),
                    pass.editable, pass.in.palette))
        pass.in.edit = edits::RotatePages{one, 90};
    at(2);
    if (tool_button(ui, "trash-2", kActionButton, fill_placeholders(tr("Delete page {label}"), {{"label", label}}),
                    pass.editable && pass.in.pages.size() > 1, pass.in.palette))
        pass.in.edit = edits::DeletePages{one};
    ImGui::PopID();
}

void page_card_context_menu(Context& ui, PageViewRecord& record, std::size_t page, bool editable, PageCommand& slot) {
    if (!record.selected_pages.contains(page)) {
        record.selected_pages = {page};
        record.current_page = page;
    }
    auto item = [&](std::string_view label, bool enabled, PageCommand command) {
        const std::string text(label);
        if (ImGui::MenuItem(text.c_str(), nullptr, false, enabled)) {
            slot = command;
            ImGui::CloseCurrentPopup();
        }
        describe(ui, WidgetRole::Button, text, enabled);
    };
    item(tr("Extract pages"), true, {PageCommandCode::Extract, false, 0});
    item(tr("Replace pages\u2026"), editable, {PageCommandCode::ReplacePages, false, 0});
    ImGui::Separator();
    item(tr("Cut"), editable, {PageCommandCode::CopyOrCut, true, 0});
    item(tr("Copy"), true, {PageCommandCode::CopyOrCut, false, 0});
    item(tr("Paste after"), editable, {PageCommandCode::Paste, false, 0});
}

void grid_card(Context& ui, PageViewRecord& record, GridPass& pass, std::size_t page, const Rect& rect) {
    ImDrawList* painter = ImGui::GetWindowDrawList();
    const bool visible = rects_meet(rect, painter->GetClipRectMin(), painter->GetClipRectMax());
    record.flag_page(page, visible);
    ImGui::PushID(static_cast<int>(salted(id_of("org"), page)));
    ImGui::SetCursorScreenPos(to_toolkit(rect.min));
    const bool clicked = ImGui::InvisibleButton("card", to_toolkit(rect.max - rect.min),
                                                ImGuiButtonFlags_MouseButtonLeft | static_cast<int>(ImGuiButtonFlags_AllowItemOverlap));
    ImGui::SetItemAllowOverlap();
    const bool hovered = ImGui::IsItemHovered();
    // A press on one of the card's own buttons makes that button the active item; the
    // buttons stay while the pointer is over the card so that the release reaches them.
    const bool pointer_on_card = !record.dragged_pages && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
    const bool focused = ImGui::IsItemFocused();
    pass.cards.push_back({page, rect});

    bool drag_ended = false;
    if (pass.editable && ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left) && !record.dragged_pages)
        start_drag(record, page);
    if (record.dragged_pages && record.dragged_from == PageDragOrigin::Grid && ImGui::IsItemDeactivated()) {
        pass.pointer_released = true;
        drag_ended = true;
    }
    const std::string& label = pass.in.pages[page].label;
    const bool checked = record.selected_pages.contains(page);
    describe(ui, WidgetRole::Checkbox, fill_placeholders(tr("Page {label}"), {{"label", label}}), true, checked);

    const bool selected = checked || (record.selected_pages.empty() && page == record.current_page);
    paint_card(ui, record, pass, page, rect, selected, hovered, visible);
    card_check_box(ui, record, pass, page, rect, label);
    if (selected || hovered || pointer_on_card || focused) card_actions(ui, record, pass, page, rect, label);

    if (clicked && !drag_ended) {
        record.click_page(page, ui.input().modifiers, false);
        record.current_page = page;
    }
    if (hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) pass.open_page = page;
    if (hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Right)) ImGui::OpenPopup("card-menu");
    if (ImGui::BeginPopup("card-menu")) {
        page_card_context_menu(ui, record, page, pass.editable, pass.in.command);
        ImGui::EndPopup();
    }
    ImGui::PopID();
}

void insertion_gaps(Context& ui, PageViewRecord& record, const GridPass& pass) {
    if (!pass.editable || pass.middle_in_use || record.dragged_pages || pass.cards.empty()) return;
    const float gap = pass.card.y - 88;
    for (const CardRect& c : pass.cards) {
        const Vec2 at{c.rect.min.x, c.rect.min.y + 16 + gap / 2};
        const std::string tip =
            fill_placeholders(tr("Insert a file before page {label}"), {{"label", pass.in.pages[c.page].label}});
        if (organise_gap_marker(ui, c.page, at, gap, tip, pass.in.palette))
            pass.in.command = PageCommand{PageCommandCode::InsertFilesBefore, false, c.page};
    }
    const CardRect& last = pass.cards.back();
    if (last.page + 1 != pass.in.pages.size()) return;
    const Vec2 at{last.rect.max.x, last.rect.min.y + 16 + gap / 2};
    if (organise_gap_marker(ui, pass.in.pages.size(), at, gap, std::string(tr("Insert a file at the end")), pass.in.palette))
        pass.in.command = PageCommand{PageCommandCode::InsertFilesBefore, false, pass.in.pages.size()};
}

// The vertical line where pages or files would go in.
void paint_insertion_line(ImDrawList* painter, std::span<const CardRect> cards, std::size_t index, Color32 accent) {
    if (cards.empty()) return;
    const auto at = std::ranges::find_if(cards, [&](const CardRect& c) { return c.page == index; });
    const Rect& r = at != cards.end() ? at->rect : cards.back().rect;
    const float x = at != cards.end() ? r.min.x + kDropLineInset : r.max.x - kDropLineInset;
    painter->AddLine(ImVec2(x, r.min.y + kDropLineEnds), ImVec2(x, r.max.y - kDropLineEnds), to_toolkit(accent), kDropLineWidth);
}

void drop_marker_and_badge(Context& ui, const PageViewRecord& record, const GridPass& pass) {
    const std::optional<Vec2> pointer = ui.input().pointer.latest;
    if (!record.dragged_pages || record.dragged_from != PageDragOrigin::Grid || !pointer) return;
    const std::optional<std::size_t> index = drop_insert_index(pass.cards, *pointer);
    if (!index) return;
    ImDrawList* painter = ImGui::GetForegroundDrawList();
    paint_insertion_line(painter, pass.cards, *index, role(pass.in.palette, Role::Accent));
    const std::size_t n = record.dragged_pages->size();
    const std::string badge =
        n == 1 ? std::string(tr("1 page")) : fill_placeholders(tr("{n} pages"), {{"n", std::to_string(n)}});
    painter->AddText(font_of(ui, kLabelFont), kLabelFont.size, to_toolkit(*pointer + Vec2{kBadgeOffset, kBadgeOffset}),
                     to_toolkit(role(pass.in.palette, Role::StrongAccent)), badge.c_str());
}

void organize_grid(Context& ui, PageViewRecord& record, GridPass& pass, Vec2 pan) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (pass.middle_in_use) {
        ImGui::PushStyleVar(ImGuiStyleVar_DisabledAlpha, ImGui::GetStyle().Alpha);
        ImGui::BeginDisabled();
    }
    if (pan.x != 0 || pan.y != 0) ImGui::SetScrollY(ImGui::GetScrollY() - pan.y);
    // The space above the first row: the space item's own spacing is part of it.
    ImGui::Dummy(ImVec2(0, std::max(0.0f, kGridTopSpace - ImGui::GetStyle().ItemSpacing.y)));
    const ImVec2 origin_at = ImGui::GetCursorScreenPos();
    const Vec2 origin = from_toolkit(origin_at);
    const float origin_y = ImGui::GetCursorPosY();  // the grid's origin in content coordinates
    const float width = ImGui::GetContentRegionAvail().x;
    const float view_top = ImGui::GetScrollY();
    const float view_bottom = view_top + window->InnerRect.GetHeight();
    const std::size_t count = pass.in.pages.size();
    const GridRows rows = grid_rows(width, pass.card, count, view_top, view_bottom);
    if (pass.anchor && pass.anchor->page < count) {
        const float top = origin_y + static_cast<float>(pass.anchor->page / rows.columns) * pass.card.y;
        ImGui::SetScrollY(top - pass.anchor->offset);
    }
    for (std::size_t r = rows.first_row; r < rows.end_row; ++r)
        for (std::size_t c = 0; c < rows.columns; ++c) {
            const std::size_t page = r * rows.columns + c;
            if (page >= count) break;
            grid_card(ui, record, pass, page, card_rect(rows, origin, pass.card, page));
        }
    insertion_gaps(ui, record, pass);
    drop_marker_and_badge(ui, record, pass);
    if (pass.pointer_released) drop_dragged_pages(record, ui.input().pointer.latest
                                                           ? drop_insert_index(pass.cards, *ui.input().pointer.latest)
                                                           : std::nullopt,
                                                  pass.in.edit);
    ImGui::SetCursorScreenPos(origin_at);
    ImGui::Dummy(ImVec2(width, static_cast<float>(rows.rows) * pass.card.y));
    if (pass.middle_in_use) {
        ImGui::EndDisabled();
        ImGui::PopStyleVar();
    }
}

// ---------------------------------------------------------------------------
// Around the grid

OrganiseKeys read_organise_keys(const FrameInput& in) {
    OrganiseKeys keys;
    keys.copy = has_copy_event(in);
    keys.cut = has_cut_event(in);
    keys.paste = paste_text(in).has_value();
    keys.delete_pressed = (key_pressed(in, Key::Delete) || key_pressed(in, Key::Backspace)) && no_modifier_held(in);
    keys.escape = key_pressed(in, Key::Escape);
    return keys;
}

void file_drop_target(Context& ui, PageViewRecord& record, const GridPass& pass, const Rect& view) {
    const std::optional<Vec2> pointer = ui.input().pointer.latest;
    const bool inside = pointer && view.contains(*pointer);
    record.file_drop_index = inside && pass.editable && !record.dragged_pages ? drop_insert_index(pass.cards, *pointer)
                                                                         : std::nullopt;
    if (!pass.editable || !ui.input().files_hovering) return;
    ImDrawList* painter = ImGui::GetForegroundDrawList();
    const ImU32 accent = to_toolkit(role(pass.in.palette, Role::Accent));
    const Rect outline = view.expanded(-kOutlineInset);
    painter->AddRect(to_toolkit(outline.min), to_toolkit(outline.max), accent, kOutlineRounding, 0, kOutlineWidth);
    if (record.file_drop_index) paint_insertion_line(painter, pass.cards, *record.file_drop_index, role(pass.in.palette, Role::Accent));
    if (!inside) return;
    const ImVec2 c = to_toolkit(*pointer + Vec2{kPlusBadgeOffset, kPlusBadgeOffset});
    painter->AddCircleFilled(c, kPlusBadgeRadius, accent);
    painter->AddLine(ImVec2(c.x - kPlusArm, c.y), ImVec2(c.x + kPlusArm, c.y), IM_COL32_WHITE, kPlusStroke);
    painter->AddLine(ImVec2(c.x, c.y - kPlusArm), ImVec2(c.x, c.y + kPlusArm), IM_COL32_WHITE, kPlusStroke);
}

void zoom_grid_by_wheel(Context& ui, PageViewRecord& record, const Rect& view) {
    const float factor = frame_zoom_factor(ui);
    const std::optional<Vec2> pointer = ui.input().pointer.latest;
    if (!std::isfinite(factor) || std::abs(factor - 1) <= kZoomFactorEpsilon) return;
    if (!pointer || !view.contains(*pointer) || record.gesture.middle_in_use) return;
    record.grid_zoom_request = factor * record.grid_zoom;
}

void apply_grid_zoom(Context& ui, PageViewRecord& record, std::span<const CardRect> cards, const Rect& view) {
    const std::optional<float> request = std::exchange(record.grid_zoom_request, std::nullopt);
    if (!request) return;
    const std::optional<float> zoom = clamped_grid_zoom(*request);
    if (!zoom || *zoom == record.grid_zoom) return;
    record.grid_zoom = *zoom;
    record.grid_scroll_anchor = grid_zoom_anchor(cards, ui.input().pointer.latest, view);
    ui.request_repaint();
}

Rect remaining_rect() {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImVec2 size = ImGui::GetContentRegionAvail();
    return {from_toolkit(at), {at.x + std::max(size.x, 0.0f), at.y + std::max(size.y, 0.0f)}};
}

}  // namespace

void organise_view(Context& ui, PageViewRecord& record, const OrganiseInput& in) {
    GridPass pass(in);
    pass.editable = in.document.can_assemble();
    pass.pixels_per_point = pixels_per_point(ui);
    pass.card = card_size(record.grid_zoom);
    pass.anchor = std::exchange(record.grid_scroll_anchor, std::nullopt);

    const Color32 surface = role(in.palette, Role::Surface);
    filled_frame(surface, {kRangeMarginX, kRangeMarginY}, 0, [&](float) { apply_page_range(ui, in.allowed, record); });
    filled_frame(surface, {kHeaderMarginX, kHeaderMarginY}, kToolButton, [&](float width) {
        ImGui::BeginDisabled(!in.allowed);
        organise_header(ui, record, in.document, pass.editable, in.palette, width, in.edit, in.command, in.leave);
        ImGui::EndDisabled();
    });
    if (in.allowed && !text_field_has_focus())
        apply_organise_keys(record, read_organise_keys(ui.input()), pass.editable, in.edit, in.command);

    const Rect view = remaining_rect();
    record.viewport = view;
    Vec2 pan;
    if (in.allowed)
        pan = middle_button_pan(record.gesture, ui, view);
    else
        record.gesture.reset();
    pass.middle_in_use = record.gesture.middle_in_use;
    pass.pointer_released = record.dragged_pages && ui.input().pointer.was_released(PointerButton::Primary);

    ImGui::BeginChild(static_cast<ImGuiID>(salted(id_of("organise-grid"), in.tab.doc_id.value)),
                      to_toolkit(view.max - view.min));
    ImGui::BeginDisabled(!in.allowed);
    organize_grid(ui, record, pass, pan);
    ImGui::EndDisabled();
    ImGui::EndChild();

    file_drop_target(ui, record, pass, view);
    show_pan_pointer(record.gesture, ui, view);
    zoom_grid_by_wheel(ui, record, view);
    apply_grid_zoom(ui, record, pass.cards, view);
    keep_needed_card_images(record, in.pages, pass.pixels_per_point, pass.demand, pass.requests);
    if (pass.open_page) {
        in.leave = true;
        record.go_to_page(*pass.open_page);
    }
}

}  // namespace zantorel::gui::canvas

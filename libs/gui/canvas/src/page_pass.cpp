#include "zantorel/gui/canvas/camera_overlay.hpp"
#include "page_pass.hpp"

#include <algorithm>
#include <cmath>

#include <imgui_internal.h>

#include "zantorel/annot/model.hpp"
#include "zantorel/gui/canvas/arrange_menu.hpp"
#include "zantorel/gui/canvas/camera_corners.hpp"
#include "zantorel/gui/canvas/overlays.hpp"
#include "zantorel/gui/canvas/page_marks.hpp"
#include "zantorel/gui/canvas/page_tools.hpp"
#include "zantorel/gui/canvas/text_select.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "comment_layer.hpp"
#include "palette_buttons.hpp"
#include "zantorel/gui/comments/views.hpp"

namespace zantorel::gui::canvas {

namespace {

ImVec2 im(Vec2 v) { return to_toolkit(v); }

void fill(ImDrawList* painter, const Rect& r, Color32 colour, float rounding) {
    painter->AddRectFilled(im(r.min), im(r.max), to_toolkit(colour), rounding);
}

// A stroke whose whole width lies inside the rectangle's edge.
void stroke_inside(ImDrawList* painter, const Rect& r, Color32 colour, float width, float rounding = 0) {
    const Rect in = r.expanded(-width / 2);
    painter->AddRect(im(in.min), im(in.max), to_toolkit(colour), rounding, 0, width);
}

void stroke_outside(ImDrawList* painter, const Rect& r, Color32 colour, float width, float rounding = 0) {
    const Rect out = r.expanded(width / 2);
    painter->AddRect(im(out.min), im(out.max), to_toolkit(colour), rounding, 0, width);
}

void stroke_centred(ImDrawList* painter, const Rect& r, Color32 colour, float width) {
    painter->AddRect(im(r.min), im(r.max), to_toolkit(colour), 0, 0, width);
}

// The area being dragged out with the redaction tool: a translucent red with an opaque
// red edge 1.5 points wide inside it.
void paint_redaction_drag_preview(ImDrawList* painter, const Rect& area) {
    constexpr Color32 kDragFill{27, 4, 4, 31};  // premultiplied
    fill(painter, area, kDragFill, 0);
    stroke_inside(painter, area, Color32::rgb(227, 34, 34), 1.5f);
}

TextSelectMode selection_mode(const PageViewState& state) {
    TextSelectMode mode;
    switch (state.tool) {
        case PageTool::Select: mode.enabled = !state.form_preparation; break;
        case PageTool::Comment: mode.enabled = state.text_markup_comment; break;
        case PageTool::RedactMarking: mode.enabled = true; break;
        case PageTool::ColumnSelect: mode.enabled = mode.column_tool = true; break;
        default: break;
    }
    mode.select_tool = state.tool == PageTool::Select;
    return mode;
}

std::optional<Vec2> pointer_on(const PageFrame& f, const DrawnPage& drawn) {
    if (!f.pointer.position || !drawn.rect.contains(*f.pointer.position)) return std::nullopt;
    return f.pointer.position;
}

// The standard stamp of the Stamp tool, centred under a click.
void place_stamp(const PageFrame& f, std::size_t page, const DrawnPage& drawn, PagePassOut& out) {
    const std::optional<Vec2> at = pointer_on(f, drawn);
    if (!at) return;
    out.shape = PointerShape::Crosshair;
    if (!f.area.clicked || f.state.tool_kind >= annot::kStampKinds) return;
    const auto stamp = static_cast<annot::StampKind>(f.state.tool_kind);
    const std::optional<engine::Edit> edit = stamp_edit(stamp, page, screen_to_page_point(drawn, *at), f.pages,
                                                        f.state.stamp_byline, f.state.author);
    if (!edit) return;
    f.edit = *edit;
    out.edit_queued = true;
}

// The Custom stamp tool's stamp, centred on the clicked point of the page.
void place_custom_stamp(const PageFrame& f, std::size_t page, const DrawnPage& drawn, PagePassOut& out) {
    const std::optional<Vec2> at = pointer_on(f, drawn);
    if (!at || page >= f.pages.size()) return;
    out.shape = PointerShape::Crosshair;
    if (!f.area.clicked || !f.state.custom_stamp) return;
    const auto [x, y] = pointer_on_pdf_page(drawn, f.pages[page], *at);
    engine::edits::AddStamp stamp = *f.state.custom_stamp;
    stamp.page = page;
    stamp.rect = engine::Rect{x, y, x, y};  // a point: the stamp keeps its own size
    f.edit = engine::Edit(std::move(stamp));
    out.edit_queued = true;
}

void tool_step(const PageFrame& f, std::size_t page, const DrawnPage& drawn, PagePassOut& out, ImDrawList* painter) {
    switch (f.state.tool) {
        case PageTool::Stamp:
            if (f.document.can_annotate()) place_stamp(f, page, drawn, out);
            break;
        case PageTool::CustomStamp:
            if (f.document.can_annotate()) place_custom_stamp(f, page, drawn, out);
            break;
        case PageTool::Link:
            if (f.document.can_modify() && f.allowed) {
                LinkToolStep step = link_tool_on_page(f.tools, page, drawn, f.area, f.pointer,
                                                      f.document.summary().links, f.pages);
                if (step.on_page) out.shape = step.over_link ? PointerShape::PointingHand : PointerShape::Crosshair;
                if (step.open) out.asked.link_to_edit = step.open;
                if (step.new_area) out.asked.new_link_area = step.new_area;
            }
            break;
        case PageTool::MarqueeZoom:
        case PageTool::Snapshot: {
            const AreaDragStep step = area_drag_on_page(f.tools, page, drawn, f.area, f.pointer);
            if (step.hovered) out.shape = PointerShape::Crosshair;
            if (step.outline) stroke_centred(painter, *step.outline, kLinkBlue, 1);
            if (step.done) out.asked.area_done = step.done;
            break;
        }
        default: break;
    }
}

// With the Select tool, a secondary click picks the link under the pointer.
void pick_link_on_secondary_click(const PageFrame& f, std::size_t page, const DrawnPage& drawn) {
    if (f.state.tool != PageTool::Select || !f.area.secondary_clicked || !f.document.can_modify()) return;
    const std::optional<Vec2> at = pointer_on(f, drawn);
    if (!at) return;
    if (const std::optional<PageLink> hit = link_under(f.document.summary().links, page, f.pages, drawn, *at, 2))
        f.tools.link_target = hit;
}

// A secondary click on a page anchors the context menu at that point of the page.
void anchor_menu_on_secondary_click(const PageFrame& f, std::size_t page, const DrawnPage& drawn) {
    if (!f.area.secondary_clicked || page >= f.pages.size()) return;
    const std::optional<Vec2> at = pointer_on(f, drawn);
    if (!at) return;
    const auto [x, y] = pointer_on_pdf_page(drawn, f.pages[page], *at);
    f.tools.menu_anchor = MenuAnchor{page, x, y};
}

// The camera tool's frame around the paper: the page dimmed outside the four corners,
// the corners joined, a handle on each.
void paint_camera_corners(ImDrawList* painter, const CameraCapture& capture, const DrawnPage& drawn) {
    constexpr float kHandleRadius = 6;
    const ImU32 dim = IM_COL32(0, 0, 0, 70);
    const auto bands = camera_dimming_bands(drawn, capture.corners);
    painter->PrimReserve(24, 16);
    for (const auto& band : bands) {
        const auto base = static_cast<ImDrawIdx>(painter->_VtxCurrentIdx);
        const ImVec2 uv = painter->_Data->TexUvWhitePixel;
        for (const Vec2& v : band) painter->PrimWriteVtx(im(v), uv, dim);
        for (const int i : {0, 1, 2, 0, 2, 3}) painter->PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
    }
    std::array<ImVec2, 4> points{};
    for (std::size_t i = 0; i < points.size(); ++i) points[i] = im(camera_corner_on_screen(drawn, capture.corners[i]));
    painter->AddPolyline(points.data(), static_cast<int>(points.size()), to_toolkit(kLinkBlue), ImDrawFlags_Closed, 1.5f);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const bool grabbed = capture.dragging == CameraDrag::Dragging && capture.dragged_corner == i;
        painter->AddCircleFilled(points[i], kHandleRadius, grabbed ? to_toolkit(kLinkBlue) : IM_COL32_WHITE);
        painter->AddCircle(points[i], kHandleRadius, to_toolkit(kLinkBlue), 0, 2);
    }
}

// Each corner's handle as a widget node with its place on screen, selected while it is
// dragged: the control channel and assistive tools find the corners there.
void report_camera_corners(Context& ui, const CameraCapture& capture, const DrawnPage& drawn) {
    constexpr float kHandleRadius = 6;
    for (std::size_t i = 0; i < capture.corners.size(); ++i) {
        const Vec2 at = camera_corner_on_screen(drawn, capture.corners[i]);
        const std::string id = "camera-corner-" + std::to_string(i);
        const WidgetId widget = ImGui::GetID(id.c_str());
        ImGui::ItemAdd(ImRect(at.x - kHandleRadius, at.y - kHandleRadius, at.x + kHandleRadius, at.y + kHandleRadius),
                       static_cast<ImGuiID>(widget), nullptr, ImGuiItemFlags_NoNav);
        describe_widget(ui, widget, [&] {
            WidgetDescription d;
            d.role = WidgetRole::Label;
            d.label = i18n::fill_placeholders(i18n::tr("Paper corner {n}"), {{"n", std::to_string(i + 1)}});
            d.selected = capture.dragging == CameraDrag::Dragging && capture.dragged_corner == i;
            return d;
        });
    }
}

void camera_step(ImDrawList* painter, const DocumentTab& tab, const PageFrame& f, std::size_t page,
                 const DrawnPage& drawn, PagePassOut& out) {
    const bool editable = f.document.can_modify();
    std::optional<CameraCapture>& capture = f.tools.camera_capture;
    const std::optional<PointerShape> shape =
        f.allowed ? camera_corner_handles(f.area, f.pointer, drawn, page, tab.current_page, capture,
                                          tab.camera_result.has_value(), editable)
                  : std::nullopt;
    if (shape) out.shape = shape;
    if (capture && capture->page == page && !tab.camera_result) {
        paint_camera_corners(painter, *capture, drawn);
        if (f.ui) report_camera_corners(*f.ui, *capture, drawn);
    }
}

void paint_find_hits(ImDrawList* painter, const DocumentTab& tab, const PageFrame& f, std::size_t page,
                     const PageText& text, const DrawnPage& drawn) {
    if (!find_bar_open(tab, f.state.search_panel_shown)) return;
    for (const HitPaint& hit : find_hit_paint(*tab.find, page, text, drawn))
        fill(painter, hit.rect, hit.current ? kCurrentHitFill : kFindHitFill, 2);
}

void paint_selection(ImDrawList* painter, const DocumentTab& tab, std::size_t page, const PageText& text,
                     const DrawnPage& drawn) {
    const SelectionPaint paint = selection_paint(tab, page, drawn, text);
    for (const Rect& r : paint.fills) fill(painter, r, kSelectionFill, 1);
    if (paint.outline) stroke_centred(painter, *paint.outline, kSelectionOutline, 1);
}

void paint_link_tool(ImDrawList* painter, const DocumentTab& tab, const PageFrame& f, std::size_t page,
                     const DrawnPage& drawn) {
    for (const LinkOutline& o : link_outlines(f.document.summary().links, page, f.pages, drawn, tab.selected_link))
        stroke_centred(painter, o.rect, o.colour, o.width);
    if (const std::optional<Rect> r = link_drag_rect(tab, page, f.pointer.position)) {
        fill(painter, *r, kLinkDragFill, 0);
        stroke_centred(painter, *r, kLinkBlue, 1);
    }
}

void paint_field_highlights(ImDrawList* painter, const DocumentTab& tab, const PageFrame& f, std::size_t page,
                            const DrawnPage& drawn) {
    if (!tab.highlight_fields) return;
    for (const FieldMark& mark : field_marks(*f.document.form_fields(), page, f.pages, drawn)) {
        if (mark.circle) {
            const Vec2 centre = (mark.rect.min + mark.rect.max) * 0.5f;
            const float radius = std::min(mark.rect.width(), mark.rect.height()) / 2;
            painter->AddCircleFilled(im(centre), radius, to_toolkit(kFieldFill));
            painter->AddCircle(im(centre), radius - mark.stroke_width() / 2, to_toolkit(mark.stroke()), 0,
                               mark.stroke_width());
        } else {
            fill(painter, mark.rect, kFieldFill, 1);
            stroke_inside(painter, mark.rect, mark.stroke(), mark.stroke_width());
        }
    }
}

// The boxes of form preparation: a translucent fill, a grey edge (blue and wider when
// selected), the name on a small black plate (blue for the focused field) cut at the
// box, and a blue outline round the focused field.
void paint_field_boxes(ImDrawList* painter, Context& ui, const std::vector<FieldBox>& boxes, const DrawnPage& drawn) {
    constexpr Color32 kBoxFill{27, 52, 84, 89};
    constexpr Color32 kBoxEdge = Color32::rgb(90, 90, 90);
    constexpr Color32 kPlate = Color32::rgb(0, 0, 0);
    const float scale = std::clamp(drawn.rect.width() / std::max(static_cast<float>(drawn.width), 1.0f), 0.5f, 3.0f);
    const float size = std::clamp(9 * scale, 7.0f, 13.0f);
    ImFont* font = font_of(ui, {size, "proportional"});
    for (const FieldBox& box : boxes) {
        const bool marked = box.focused || box.selected;
        fill(painter, box.rect, kBoxFill, 0);
        stroke_inside(painter, box.rect, marked ? kLinkBlue : kBoxEdge, box.selected ? 2.0f : 1.0f);
        if (!box.label.empty()) {
            const ImVec2 text = font->CalcTextSizeA(size, FLT_MAX, 0, box.label.c_str());
            const Vec2 centre = (box.rect.min + box.rect.max) * 0.5f;
            const Rect plate{{centre.x - (text.x + 6) / 2, centre.y - (text.y + 2) / 2},
                             {centre.x + (text.x + 6) / 2, centre.y + (text.y + 2) / 2}};
            // Cut at the box on the processor rather than by a clip rectangle of its own, so
            // that the boxes of a page stay one draw command however many there are.
            const Rect cut{{std::max(plate.min.x, box.rect.min.x), std::max(plate.min.y, box.rect.min.y)},
                           {std::min(plate.max.x, box.rect.max.x), std::min(plate.max.y, box.rect.max.y)}};
            if (cut.min.x < cut.max.x && cut.min.y < cut.max.y) {
                fill(painter, cut, box.focused ? kLinkBlue : kPlate, 0);
                const ImVec4 clip{box.rect.min.x, box.rect.min.y, box.rect.max.x, box.rect.max.y};
                painter->AddText(font, size, im(Vec2{plate.min.x + 3, plate.min.y + 1}), IM_COL32_WHITE,
                                 box.label.c_str(), nullptr, 0, &clip);
            }
        }
        if (box.focused) stroke_outside(painter, box.rect.expanded(1), kLinkBlue, 2);
    }
}

// The primary widget's corner handles: small white squares with a blue edge.
void paint_corner_handles(ImDrawList* painter, const Rect& box) {
    constexpr float kHalf = 3;
    for (const Vec2 corner : {box.min, Vec2{box.max.x, box.min.y}, Vec2{box.min.x, box.max.y}, box.max}) {
        const Rect handle{{corner.x - kHalf, corner.y - kHalf}, {corner.x + kHalf, corner.y + kHalf}};
        fill(painter, handle, Color32::rgb(255, 255, 255), 0);
        stroke_inside(painter, handle, kLinkBlue, 1);
    }
}

// Form preparation: every widget of the page as a labelled box, the selected ones
// marked and the primary one with its four corner handles. The pointer's part (selecting,
// placing, moving, resizing) runs over the drawn pages after the view.
void paint_form_fields_on_page(ImDrawList* painter, const DocumentTab& tab, const PageFrame& f, std::size_t page,
                               const DrawnPage& drawn) {
    if (!f.ui) return;
    const std::vector<FieldBox> boxes = field_boxes(*f.document.form_fields(), tab, page, f.pages, drawn);
    paint_field_boxes(painter, *f.ui, boxes, drawn);
    for (const FieldBox& box : boxes)
        if (box.focused) paint_corner_handles(painter, box.rect);
}

void hover_links(const PageFrame& f, std::size_t page, const DrawnPage& drawn, PagePassOut& out) {
    if (f.state.tool == PageTool::FillSign || !f.allowed || !f.pointer.position) return;
    const bool click = f.area.clicked && f.state.tool == PageTool::Select;
    LinkHover hover = link_hover(f.document.summary().links, page, f.pages, drawn, *f.pointer.position, click);
    if (!hover.over_link) return;
    out.shape = PointerShape::PointingHand;
    if (hover.note) out.note = HoverNote{*f.pointer.position, std::move(*hover.note)};
    if (hover.follow) out.follow = std::move(hover.follow);
}

void pick_and_frame_image(ImDrawList* painter, const PageFrame& f, std::size_t page, const DrawnPage& drawn,
                          bool taken) {
    if (f.allowed && !taken && f.state.tool == PageTool::Select)
        pick_image_at_pointer(f.area, drawn, page, f.pages, f.document, f.pointer.position, f.tools.picked_image);
    const std::optional<Rect> frame = picked_image_frame(drawn, page, f.pages, f.tools.picked_image);
    if (!frame) return;
    fill(painter, *frame, kPickedImageFill, 0);
    stroke_centred(painter, *frame, kPickedImageStroke, kPickedImageStrokeWidth);
}

// A marked difference as a widget node with its place: the control channel and assistive
// tools find the marks there.
void report_page_mark(Context& ui, const MarkPaint& mark, std::size_t page, std::size_t n) {
    const std::string id = "page-mark-" + std::to_string(page) + "-" + std::to_string(n);
    const WidgetId widget = ImGui::GetID(id.c_str());
    ImGui::ItemAdd(ImRect(mark.rect.min.x, mark.rect.min.y, mark.rect.max.x, mark.rect.max.y),
                   static_cast<ImGuiID>(widget), nullptr, ImGuiItemFlags_NoNav);
    describe_widget(ui, widget, [&] {
        WidgetDescription d;
        d.role = WidgetRole::Label;
        d.label = i18n::fill_placeholders(i18n::tr("Marked difference {n} on page {p}"),
                                          {{"n", std::to_string(n)}, {"p", std::to_string(page + 1)}});
        return d;
    });
}

void paint_regions_and_flash(ImDrawList* painter, const DocumentTab& tab, const PageFrame& f, std::size_t page,
                             const DrawnPage& drawn, PagePassOut& out) {
    for (const RegionPaint& r : region_paint(tab.region_marks, page, f.pages, drawn)) fill(painter, r.rect, r.colour, 2);
    std::size_t n = 0;
    for (const MarkPaint& m : page_mark_paints(tab.page_marks, page, f.pages, drawn)) {
        fill(painter, m.rect, m.fill, 0);
        stroke_outside(painter, m.rect, m.outline, 2);
        if (f.ui) report_page_mark(*f.ui, m, page, ++n);
    }
    if (const std::optional<FlashPaint> flash = flash_paint(f.view, page, f.pages, drawn, f.now)) {
        stroke_outside(painter, flash->rect, flash->colour, 2.5f, 3);
        out.repaint = true;
    }
}

}  // namespace

PageAreaResponse read_page_area(PageViewRecord& view, PageToolRecord& tools, const FrameInput& in) {
    PageAreaResponse r;
    const ImGuiIO& io = ImGui::GetIO();
    // A finger that made its long touch opened the context menu: its press drags and
    // clicks nothing.
    const bool long_touch_made = in.pointer.long_touch_made;
    r.hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
    const bool active = ImGui::IsItemActive();
    r.pressed = ImGui::IsItemActivated() && ImGui::IsMouseClicked(ImGuiMouseButton_Left);
    const int count = r.pressed ? ImGui::GetMouseClickedCount(ImGuiMouseButton_Left) : 0;
    r.double_clicked = count == 2;
    r.triple_clicked = count >= 3;
    r.dragged = active && ImGui::IsMouseDragging(ImGuiMouseButton_Left) && !long_touch_made;
    r.drag_started = r.dragged && !view.page_area_dragged;
    r.drag_stopped = view.page_area_dragged && !r.dragged;
    const float slop = io.MouseDragThreshold;
    r.clicked = ImGui::IsItemDeactivated() && ImGui::IsMouseReleased(ImGuiMouseButton_Left) && r.hovered &&
                io.MouseDragMaxDistanceSqr[ImGuiMouseButton_Left] < slop * slop && !long_touch_made;
    r.long_touched = r.hovered && in.pointer.long_touched;
    r.secondary_clicked = (r.hovered && ImGui::IsMouseReleased(ImGuiMouseButton_Right) &&
                           io.MouseDragMaxDistanceSqr[ImGuiMouseButton_Right] < slop * slop) ||
                          r.long_touched;
    // The release that ends a field's double click, or a press an Escape cancelled, is
    // no click; the next press counts again. A press that closes an open menu belongs to
    // the menu: nothing on the pages answers it, up to and with its release.
    if (tools.ignore_pointer_until_release && (ImGui::IsMouseClicked(ImGuiMouseButton_Left) ||
                                             !(ImGui::IsMouseDown(ImGuiMouseButton_Left) ||
                                               ImGui::IsMouseReleased(ImGuiMouseButton_Left))))
        tools.ignore_pointer_until_release = false;
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Left) && !active &&
        ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel))
        tools.ignore_pointer_until_release = true;
    if (tools.ignore_pointer_until_release) r.clicked = false;
    view.page_area_dragged = r.dragged;
    // The page handlers after the view read the pointer themselves while it is free here.
    view.page_area_hovered = r.hovered && !tools.ignore_pointer_until_release;
    if (!r.dragged) tools.text_selection_drag = false;
    return r;
}

PagePointer read_pointer(Context& ui) {
    const ImGuiIO& io = ImGui::GetIO();
    PagePointer p;
    const FrameInput& in = ui.input();
    p.position = in.pointer.latest;
    if (io.MouseDown[ImGuiMouseButton_Left] || io.MouseReleased[ImGuiMouseButton_Left])
        p.press_origin = from_toolkit(io.MouseClickedPos[ImGuiMouseButton_Left]);
    p.modifiers = in.modifiers;
    p.time = in.time;
    p.double_click_seconds = io.MouseDoubleClickTime;
    p.click_distance = io.MouseDoubleClickMaxDist;
    return p;
}

void begin_page_pass(const PageFrame& frame) {
    if (!frame.area.secondary_clicked) return;
    frame.tools.link_target.reset();
    frame.tools.menu_anchor.reset();
}

namespace {

void describe_menu_entry(Context& ui, const std::string& label, bool enabled) {
    describe_widget(ui, static_cast<WidgetId>(ImGui::GetItemID()), [&] {
        WidgetDescription d;
        d.role = WidgetRole::Button;
        d.enabled = enabled;
        d.label = label;
        return d;
    });
}

// "Align", "Distribute" and "Set Fields to Same Size" with their entries, then a
// separator; whether an entry was chosen (its request waits for the form preparation).
bool arrange_submenus(Context& ui, const DocumentTab& tab, bool can_modify) {
    bool chose = false;
    for (std::size_t i = 0; i < kArrangeMenu.size();) {
        const std::string_view submenu = kArrangeMenu[i].submenu;
        std::size_t end = i;
        while (end < kArrangeMenu.size() && kArrangeMenu[end].submenu == submenu) ++end;
        const std::string title(i18n::tr(submenu));
        const bool open = ImGui::BeginMenu(title.c_str());
        describe_menu_entry(ui, title, true);
        if (open) {
            for (std::size_t j = i; j < end && !chose; ++j) {
                const std::string label(i18n::tr(kArrangeMenu[j].label));
                const bool chosen = ImGui::MenuItem(label.c_str(), nullptr, false, can_modify);
                describe_menu_entry(ui, label, can_modify);
                if (!chosen) continue;
                request_arrangement(ui, tab.doc_id, kArrangeMenu[j].operation);
                ImGui::CloseCurrentPopup();
                chose = true;
            }
            ImGui::EndMenu();
        }
        i = end;
    }
    if (!chose) ImGui::Separator();
    return chose;
}

}  // namespace

void object_context_menu(Context& ui, const DocumentTab& tab, const PageFrame& f, PagePassOut& out) {
    constexpr const char* kMenu = "object-menu";
    if (f.allowed && f.area.secondary_clicked && tab.menu_anchor) ImGui::OpenPopup(kMenu);
    if (!ImGui::BeginPopup(kMenu)) return;
    const ObjectMenuFacts facts{f.state.form_preparation, f.document.can_modify(), tab.comments.selection.has_value(),
                                f.state.content_editing, f.state.arrange_target};
    const ObjectMenuSection section = object_menu_section(facts, tab);
    const std::optional<std::size_t> image =
        section == ObjectMenuSection::ImageAndComments ? image_under_menu(f.tools, f.document, facts.comment_selected)
                                                       : std::nullopt;
    const std::vector<ObjectMenuRow> rows = object_menu_rows(section, facts, tab, image);
    const bool comment_items = section == ObjectMenuSection::ImageAndComments;
    if (rows.empty() && !comment_items) ImGui::CloseCurrentPopup();
    bool chose = false;
    if (section == ObjectMenuSection::FormField && !tab.field_selection.others.empty())
        chose = arrange_submenus(ui, tab, f.document.can_modify());
    for (const ObjectMenuRow& row : rows) {
        if (chose) break;
        if (!row.item) {
            ImGui::Separator();
            continue;
        }
        const std::string label(i18n::tr(row.label));
        const bool chosen = ImGui::MenuItem(label.c_str(), nullptr, false, row.enabled);
        describe_menu_entry(ui, label, row.enabled);
        if (!chosen) continue;
        choose_object_menu_item(*row.item, f.tools, f.edit, image, out.menu, facts.arrange);
        ImGui::CloseCurrentPopup();
        chose = true;
    }
    if (comment_items && !chose) comment_menu_items(ui, f, !rows.empty(), out);
    ImGui::EndPopup();
}

void run_page_pass(ImDrawList* painter, const DocumentTab& tab, const PageFrame& f, std::size_t page,
                   const DrawnPage& drawn, PagePassOut& out) {
    const auto text = tab.page_texts.find(page);
    const PageText* page_text = text != tab.page_texts.end() && text->second ? text->second.get() : nullptr;
    const std::vector<Rect> links = link_rects_on_page(f.document.summary().links, page, f.pages, drawn);
    const comments::PageContext comment_context = comment_page(f, page, drawn, page_text, links);
    // The comment layer goes first: what it takes, the canvas's own tools leave alone.
    const bool taken = comment_input_on_page(comment_context, f, out);
    if (f.allowed && !taken) {
        tool_step(f, page, drawn, out, painter);
        if (f.state.tool == PageTool::Select) pick_link_on_secondary_click(f, page, drawn);
    }
    if (f.allowed) anchor_menu_on_secondary_click(f, page, drawn);
    bool marking_area = false;
    if (f.allowed && !taken && f.state.tool == PageTool::RedactMarking && f.document.can_modify()) {
        RedactionDragStep step = redaction_area_drag(f.tools, page, drawn, f.area, f.pointer, f.pages, page_text);
        if (step.crosshair) out.shape = PointerShape::Crosshair;
        marking_area = step.consumed;
        if (step.preview) paint_redaction_drag_preview(painter, *step.preview);
        if (step.marks) out.asked.marks = std::move(step.marks);
    }
    if (page_text) {
        paint_find_hits(painter, tab, f, page, *page_text, drawn);
        paint_selection(painter, tab, page, *page_text, drawn);
        if (f.allowed && !taken && !marking_area) {
            const TextSelectOutcome selected = select_text_on_page(f.tools, page, drawn, *page_text, f.area, f.pointer,
                                                                   links, selection_mode(f.state), false);
            if (selected.shape) out.shape = selected.shape;
        }
    }
    comment_markup_on_page(tab, comment_context, f);
    if (f.allowed && f.state.tool == PageTool::RedactMarking && f.document.can_modify() && !marking_area) {
        if (std::optional<PendingMarks> marks = redact_text_selection(tab, f.tools, page, f.pages, f.area))
            out.asked.marks = std::move(marks);
    }
    if (f.state.tool == PageTool::Link) paint_link_tool(painter, tab, f, page, drawn);
    if (f.state.camera_corners_tool) camera_step(painter, tab, f, page, drawn, out);
    paint_field_highlights(painter, tab, f, page, drawn);
    if (f.state.form_preparation && (f.state.tool == PageTool::Select || f.state.tool == PageTool::FormField))
        paint_form_fields_on_page(painter, tab, f, page, drawn);
    pick_and_frame_image(painter, f, page, drawn, taken);
    if (!taken) hover_links(f, page, drawn, out);
    paint_drag_picture(painter, tab, comment_context, f, drawn);
    comments::draw_comment_overlays(painter, comment_context, f.pointer.position, f.tools.comments, f.edit);
    paint_regions_and_flash(painter, tab, f, page, drawn, out);
}

void show_pointer_shape(std::optional<PointerShape> shape) {
    if (!shape) return;
    request_pointer_shape(*shape);
}

}  // namespace zantorel::gui::canvas

#include "zantorel/gui/edit_text/views.hpp"

#include <algorithm>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "zantorel/gui/edit_text/layout.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/queries.hpp"
#include "zantorel/gui/input/page_layer.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/rich_text_field.hpp"

namespace zantorel::gui::edit_text {

namespace {

constexpr Color32 kAccent = Color32::rgb(20, 115, 230);
constexpr Color32 kOutline{7, 40, 81, 89};
constexpr float kHandleHalf = 3.5f;

// The page picture under the text, once it is in, as a widget node with the frame's
// place: the control channel and assistive tools see that the text field shows over
// the page without the paragraph.
void report_background_picture(Context& ui, const Rect& frame) {
    const WidgetId widget = ImGui::GetID("text-editor-background");
    ImGui::ItemAdd(ImRect(to_toolkit(frame.min), to_toolkit(frame.max)), static_cast<ImGuiID>(widget), nullptr,
                   ImGuiItemFlags_NoNav);
    describe_widget(ui, widget, [] {
        WidgetDescription d;
        d.role = WidgetRole::Label;
        d.label = std::string(i18n::tr("Page without the edited paragraph"));
        return d;
    });
}

void draw_handles(ImDrawList* painter, const Rect& r) {
    for (const Vec2 p : handle_points(r)) {
        const ImVec2 a(p.x - kHandleHalf, p.y - kHandleHalf), b(p.x + kHandleHalf, p.y + kHandleHalf);
        painter->AddRectFilled(a, b, IM_COL32_WHITE, 2);
        painter->AddRect(a, b, to_toolkit(kAccent), 2, 0, 1);
    }
}

// The pointer as the text tool reads it in one frame.
struct Pointer {
    std::optional<Vec2> at;
    Vec2 press;
    bool pressed = false;  // the primary button went down this frame
    bool clicked = false;  // released this frame without moving
    bool down = false;
    bool modifier = false;  // Ctrl, Shift or Command held
};

Pointer read_pointer(Context& ui) {
    const FrameInput& in = ui.input();
    const ImGuiIO& io = ImGui::GetIO();
    Pointer p;
    p.at = in.pointer.latest;
    p.press = in.pointer.press_origin.value_or(from_toolkit(io.MouseClickedPos[ImGuiMouseButton_Left]));
    p.down = in.pointer.is_down(PointerButton::Primary);
    p.pressed = ImGui::IsMouseClicked(ImGuiMouseButton_Left);
    const float slop = io.MouseDragThreshold;
    p.clicked = in.pointer.was_released(PointerButton::Primary) &&
                io.MouseDragMaxDistanceSqr[ImGuiMouseButton_Left] < slop * slop;
    p.modifier = in.modifiers.ctrl || in.modifiers.shift || in.modifiers.command || in.modifiers.mac_cmd;
    return p;
}

// A drag of the session's own frame: started on a handle or the border band, followed
// while the button is held.
bool drag_session_frame(edits::ParagraphEdit& s, const PageOnScreen& at, const Pointer& pointer) {
    const Rect frame = session_frame(s, at).expanded(2);
    if (!s.handle && pointer.pressed && pointer.at) {
        const std::optional<FrameHandle> hit = frame_handle_at(frame, *pointer.at);
        if (!hit) return false;
        edits::ParagraphEdit::HandleDrag drag;
        drag.handle = *hit;
        drag.press = {pointer.at->x, pointer.at->y};
        const Rect start = at.to_screen(s.moved ? s.frame : s.pdf_rect);
        drag.start = {start.min.x, start.min.y, start.max.x, start.max.y};
        const Rect smallest = s.text_extent ? at.to_screen(*s.text_extent) : at.to_screen(s.pdf_rect);
        drag.min_width = std::max(smallest.width(), 1.0f);
        drag.min_height = std::max(smallest.height(), 1.0f);
        s.handle = drag;
        s.selection.reset();
    }
    if (!s.handle) {
        if (pointer.at)
            if (const std::optional<FrameHandle> over = frame_handle_at(frame, *pointer.at))
                request_pointer_shape(*over == FrameHandle::Move ? PointerShape::OpenHand : handle_cursor(*over));
        return false;
    }
    const edits::ParagraphEdit::HandleDrag& drag = *s.handle;
    const Vec2 now = pointer.at.value_or(Vec2{drag.press[0], drag.press[1]});
    const Rect start{{drag.start[0], drag.start[1]}, {drag.start[2], drag.start[3]}};
    const Rect moved = dragged_rect(start, drag.handle, now.x - drag.press[0], now.y - drag.press[1], drag.min_width,
                                    drag.min_height);
    if (!(moved == start) || s.moved) {
        s.frame = at.to_pdf(moved);
        s.moved = true;
    }
    request_pointer_shape(handle_cursor(drag.handle));
    if (!pointer.down) {
        s.handle.reset();
        s.focus_request = true;
    }
    return true;
}

// The toolkit's fonts as the layout measures them.
class ToolkitMeasure final : public TextMeasure {
public:
    explicit ToolkitMeasure(Context& ui) : ui_(ui) {}
    float advance(const RichTextStyle& style, char32_t c) const override { return rich_text_advance(ui_, style, c); }
    float ascent(const RichTextStyle& style) const override { return rich_text_ascent(ui_, style); }
    float line_height(const RichTextStyle& style) const override { return rich_text_line_height(ui_, style); }

private:
    Context& ui_;
};

// The last layout of the session's text: typing lays the text out several times a frame
// (the field after every change, the frame for its size), each time the same until the
// text, the style, the zoom, the width or the fonts change.
struct PlacedRows {
    std::string key;
    RichTextLayout layout;
};

std::string layout_key(const edits::ParagraphEdit& s, std::string_view text, float zoom, float width) {
    std::string key(text);
    key += '\0';
    const auto add = [&](double v) { key.append(reinterpret_cast<const char*>(&v), sizeof v); };
    for (const engine::AddedText* style : {&s.style, &s.initial_style}) {
        add(style->size);
        for (double c : style->color) add(c);
        add(style->bold + 2 * style->italic + 4 * static_cast<int>(style->family));
    }
    for (double v : {s.line_spacing, s.character_spacing, s.horizontal_scale, s.initial_line_spacing,
                     s.initial_character_spacing, s.initial_horizontal_scale})
        add(v);
    add(s.underline + 2 * s.initial_underline);
    add(static_cast<double>(std::hash<std::string>{}(s.initial_text)));
    for (float v : {s.font_px, zoom, width}) add(v);
    for (const auto& [resource, family] : s.document_fonts) key += resource + '=' + family + ';';
    // A new atlas measures differently.
    add(static_cast<double>(reinterpret_cast<std::uintptr_t>(ImGui::GetIO().Fonts)));
    add(static_cast<double>(reinterpret_cast<std::uintptr_t>(ImGui::GetIO().Fonts->TexID)));
    return key;
}

RichTextLayout cached_place_rows(Context& ui, const edits::ParagraphEdit& s, std::string_view text, float zoom,
                                 float width, const TextMeasure& measure, std::string_view cache_id = "edit-text-layout") {
    PlacedRows& cache = ui.memory().get_or_insert_default<PlacedRows>(id_of(cache_id));
    std::string key = layout_key(s, text, zoom, width);
    if (cache.key != key) cache = {std::move(key), place_rows(s, text, zoom, width, measure)};
    return cache.layout;
}

// The field's width: the frame's, except that a one-line paragraph of one run that was
// changed grows with its unwrapped text, up to 36 points before the page's right edge.
float field_width(const edits::ParagraphEdit& s, const PageOnScreen& at, const Rect& screen, float zoom,
                  const TextMeasure& measure) {
    const bool framed = s.snapshot && s.snapshot->paragraph.frame;
    const bool single = s.snapshot && (s.snapshot->paragraph.runs.size() == 1 || s.snapshot->paragraph.invisible);
    if (framed || s.moved || !single || s.multi_line || s.text.find('\n') != std::string::npos || !edits::has_changes(s))
        return std::max(s.frame_width, 1.0f);
    LayoutJob job = layout_job(s, s.text, zoom, 0, measure);
    job.wrap_width.reset();
    const RichTextLayout unwrapped = lay_out(job, s.text, measure);
    const float natural = unwrapped.bounds.width();
    const float room = at.drawn.rect.max.x - screen.min.x - 36 * zoom;
    return std::min(std::max(natural, 0.4f * s.font_px), std::max(s.frame_width, room));
}

}  // namespace

bool paragraph_frames(Context& ui, TextTool& tool, edits::TypedInput& input, const FramesCall& call,
                      std::optional<engine::Edit>& pending) {
    if (tool.drag && tool.drag->revision != call.revision) {
        tool.drag.reset();
        return true;
    }
    if (!call.text.paragraphs) return false;
    const std::vector<edit::Paragraph>& paragraphs = *call.text.paragraphs;
    const std::span<const edit::TextRun> runs = call.text.runs ? std::span<const edit::TextRun>(*call.text.runs)
                                                               : std::span<const edit::TextRun>{};
    const PageOnScreen& at = call.at;
    const edits::ParagraphEdit* session =
        input.paragraph_edit && input.paragraph_edit->page == at.page ? &*input.paragraph_edit : nullptr;
    ImDrawList* painter = page_layer_painter();
    painter->PushClipRect(to_toolkit(call.visible.min), to_toolkit(call.visible.max), true);
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        if (session && session->paragraph == i) continue;
        const Rect r = at.to_screen(edits::paragraph_rect(paragraphs[i]));
        painter->AddRect(to_toolkit(r.min), to_toolkit(r.max), to_toolkit(kOutline), 2, 0, 0.75f);
    }
    const auto finish = [&](bool claimed) {
        painter->PopClipRect();
        return claimed;
    };
    if (!call.pointer_free) return finish(false);
    const Pointer pointer = read_pointer(ui);

    if (tool.drag && tool.drag->page == at.page) {
        const ParagraphDrag drag = *tool.drag;
        if (drag.paragraph >= paragraphs.size()) {
            tool.drag.reset();
            return finish(true);
        }
        const Vec2 now = pointer.at.value_or(drag.press);
        const Rect old_rect = at.to_screen(edits::paragraph_rect(paragraphs[drag.paragraph]));
        const geom::Rect& b = paragraphs[drag.paragraph].bbox;
        const Rect box = at.to_screen({b.x0, b.y0, b.x1, b.y1});
        const Rect moved = dragged_rect(old_rect, drag.handle, now.x - drag.press.x, now.y - drag.press.y,
                                        box.width() + 4, box.height() + 4);
        painter->AddRect(to_toolkit(moved.min), to_toolkit(moved.max), to_toolkit(kAccent), 2, 0, 1.5f);
        if (drag.handle != FrameHandle::Move) draw_handles(painter, moved);
        request_pointer_shape(handle_cursor(drag.handle));
        if (pointer.down) return finish(true);
        tool.drag.reset();
        // A handle let go where it was pressed changes nothing, even where the smallest
        // width would widen the frame.
        const bool still = now.x == drag.press.x && now.y == drag.press.y;
        if (!pending && !still) pending = drag_edit(drag, paragraphs[drag.paragraph], at, old_rect, moved);
        return finish(true);
    }
    if (!pointer.at || !at.drawn.rect.contains(*pointer.at)) return finish(false);
    const Vec2 p = *pointer.at;
    std::optional<std::size_t> under = paragraph_at(paragraphs, runs, at, p);
    if (!under) under = paragraph_by_frame(paragraphs, at, p);
    if (!under) return finish(false);
    const Rect r = at.to_screen(edits::paragraph_rect(paragraphs[*under]));
    const std::optional<FrameHandle> handle = frame_handle_at(r, p);
    // A press on the border or a handle starts a drag; inside the text it waits for the click.
    if (!session && pointer.pressed && !pointer.modifier && handle) {
        tool.drag = ParagraphDrag{at.page, *under, call.revision, p, *handle};
        return finish(true);
    }
    const bool own = session && session->paragraph == *under;
    if (!own) {
        painter->AddRect(to_toolkit(r.min), to_toolkit(r.max), to_toolkit(kAccent), 2, 0, 1.5f);
        if (!session) draw_handles(painter, r);
    }
    const bool resize = handle && *handle != FrameHandle::Move;
    request_pointer_shape(resize && !session ? handle_cursor(*handle) : PointerShape::Text);
    const bool one_line = paragraphs[*under].rows.size() < 2;
    const float width = initial_frame_width(r, one_line, at.drawn.rect, call.visible);
    if (!own && !pointer.modifier) {
        const bool by_press = session && pointer.pressed && !session->handle && call.visible.contains(p);
        if (by_press || (pointer.clicked && !(session && input.paragraph_press)))
            start_session(input, pending.has_value(), call.text, at, *under, width, by_press);
    }
    return finish(true);
}

namespace {

// What the laid-out rows cover on screen, from the frame's corner.
Rect laid_rows(const Rect& screen, const RichTextLayout& placed) {
    return {{screen.min.x + std::min(placed.bounds.min.x, 0.0f), screen.min.y + std::min(placed.bounds.min.y, 0.0f)},
            screen.min + Vec2{std::max(placed.bounds.max.x, 1.0f), std::max(placed.bounds.max.y, 1.0f)}};
}

}  // namespace

std::vector<Rect> parts_outside(const Rect& outer, const Rect& inner) {
    std::vector<Rect> parts;
    const auto add = [&](Rect r) {
        if (r.max.x > r.min.x && r.max.y > r.min.y) parts.push_back(r);
    };
    const float top = std::clamp(inner.min.y, outer.min.y, outer.max.y);
    const float bottom = std::clamp(inner.max.y, outer.min.y, outer.max.y);
    add({outer.min, {outer.max.x, top}});
    add({{outer.min.x, bottom}, outer.max});
    add({{outer.min.x, top}, {std::min(inner.min.x, outer.max.x), bottom}});
    add({{std::max(inner.max.x, outer.min.x), top}, {outer.max.x, bottom}});
    return parts;
}

void landing_paragraph(Context& ui, const edits::ParagraphEdit& s, const PageOnScreen& at, const Rect& visible) {
    const Rect screen = at.to_screen(s.moved ? s.frame : s.pdf_rect);
    const float zoom = at.zoom();
    const Color32 text_colour = colour_bytes(s.style.color);
    const ToolkitMeasure measure(ui);
    const float width = std::max({s.frame_width, screen.width(), 1.0f});
    const std::string key = "edit-text-landing-layout##" + std::to_string(s.page) + "." + std::to_string(s.paragraph);
    const RichTextLayout layout = cached_place_rows(ui, s, s.text, zoom, width, measure, key);
    const std::string area = "edit-text-landing##" + std::to_string(s.page) + "." + std::to_string(s.paragraph);
    ImGui::SetNextWindowPos(to_toolkit(screen.min));
    ImGui::SetNextWindowSize(ImVec2(1, 1));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    ImGui::Begin(area.c_str(), nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoNav |
                     ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoFocusOnAppearing |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    ImDrawList* under = ImGui::GetWindowDrawList();
    under->PushClipRect(to_toolkit(visible.min), to_toolkit(visible.max), false);
    // The page's old words stay hidden under the backdrop while the rewrite is applied.
    Rect cover = screen;
    cover.max.x = std::max(cover.max.x, screen.min.x + layout.bounds.max.x);
    cover.max.y = std::max(cover.max.y, screen.min.y + layout.bounds.max.y);
    cover = cover.expanded(1);
    under->AddRectFilled(to_toolkit(cover.min), to_toolkit(cover.max), to_toolkit(contrast_text_colour(text_colour)));
    under->PopClipRect();
    draw_rich_text(ui, layout, screen.min, visible);
    ImGui::End();
    ImGui::PopStyleVar(3);
}

namespace {

// The painter of the pages under the field: that of the window, inside the one being
// drawn, whose inside is the visible part of the pages; none when there is no such window.
ImDrawList* pages_painter(const Rect& visible) {
    const ImRect wanted(to_toolkit(visible.min), to_toolkit(visible.max));
    for (ImGuiWindow* child : ImGui::GetCurrentWindow()->DC.ChildWindows) {
        ImRect inside = child->InnerRect;
        inside.Expand(1);
        if (child->Active && inside.Contains(wanted)) return child->DrawList;
    }
    return nullptr;
}

}  // namespace

FieldOutcome editing_overlay(Context& ui, edits::TypedInput& input, const PageOnScreen& at, const Rect& visible,
                             std::uint64_t doc, const EditorBackground* background) {
    if (!input.paragraph_edit || input.paragraph_edit->page != at.page) return FieldOutcome::Keep;
    edits::ParagraphEdit& s = *input.paragraph_edit;
    const Pointer pointer = read_pointer(ui);
    const bool pointer_outside = pointer.at && !visible.contains(*pointer.at);
    // A session begun by a press keeps the focus until the button is let go.
    if (input.paragraph_press) {
        s.focus_request = true;
        if (!pointer.down) input.paragraph_press = false;
    }
    const bool frame_drag = drag_session_frame(s, at, pointer);
    const Rect screen = at.to_screen(s.moved ? s.frame : s.pdf_rect);
    s.screen_rect = {screen.min.x, screen.min.y, screen.max.x, screen.max.y};
    s.frame_width = std::max(s.frame_width, screen.width());
    if (s.moved) s.frame_width = screen.width();
    const float zoom = at.zoom();
    s.font_px = std::clamp(static_cast<float>(s.style.size) * zoom, 1.0f, 300.0f);

    const Color32 text_colour = colour_bytes(s.style.color);
    const bool picture = background && picture_in_use(*background, s);
    const Color32 backdrop = picture ? Color32{} : contrast_text_colour(text_colour);
    const ToolkitMeasure measure(ui);
    const float width = field_width(s, at, screen, zoom, measure);
    const edits::ParagraphEdit& layout_session = s;
    const RichTextLayouter layouter = [&](std::string_view text, float wrap) {
        return cached_place_rows(ui, layout_session, text, zoom, wrap, measure);
    };
    // The page under the field (its picture without the paragraph, or the backdrop that
    // hides the paragraph's words) is painted with the pages, under the bars that float
    // over them: the field's own window, which takes the focus, comes before those bars.
    // Rows that reach past the paragraph's frame cover what lies there, so that the text
    // grown over the next lines reads on its own.
    const Rect grown = laid_rows(screen, cached_place_rows(ui, s, s.text, zoom, width, measure));
    const auto paint_under = [&](ImDrawList* under) {
        under->PushClipRect(to_toolkit(visible.min), to_toolkit(visible.max), false);
        if (picture) {
            paint_editor_background(*background, at.drawn, under);
            report_background_picture(ui, screen);
        } else {
            // The page's own text stays hidden under the backdrop.
            const Rect cover = screen.expanded(1);
            under->AddRectFilled(to_toolkit(cover.min), to_toolkit(cover.max), to_toolkit(backdrop));
        }
        for (const Rect& part : parts_outside(grown.expanded(1), screen.expanded(1)))
            under->AddRectFilled(to_toolkit(part.min), to_toolkit(part.max),
                                 to_toolkit(contrast_text_colour(text_colour)));
        under->PopClipRect();
    };
    ImDrawList* pages = pages_painter(visible);
    if (pages) paint_under(pages);
    const std::string area = "edit-text-line##" + std::to_string(doc);
    ImGui::SetNextWindowPos(to_toolkit(screen.min));
    if (s.focus_request) ImGui::SetNextWindowFocus();
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    ImGui::Begin(area.c_str(), nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoNav |
                     ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_AlwaysAutoResize);
    if (!pages) paint_under(ImGui::GetWindowDrawList());

    // Each paragraph's field is a widget of its own, so that the editor state of one
    // paragraph never shows in the next.
    ImGui::PushID(static_cast<int>(s.paragraph));
    const bool focus_pending = s.focus_request;
    RichFieldOptions options;
    options.width = width;
    options.min_height = 1;
    options.caret = caret_colour(picture, text_colour, backdrop);
    options.take_focus = std::exchange(s.focus_request, false);
    options.caret_to_end = true;
    options.clip = visible;
    const RichFieldResponse field = rich_text_field(ui, "edit-text-line-input", s.text, layouter, options);
    const bool changed = field.changed;
    if (field.cursor_range) s.selection = *field.cursor_range;
    const bool escape = field.escape;
    const bool ctrl_enter = field.command_enter;
    // The keyboard taken by a widget an assistive tool pressed went where that widget is,
    // as when the pointer leaves the page for it, wherever the pointer rests.
    const bool lost_focus = field.lost_focus && !field.lost_to_action;
    // The frame holds what the rows cover, from the frame's corner.
    const Rect laid = laid_rows(screen, cached_place_rows(ui, s, s.text, zoom, width, measure));
    ImGui::PopID();
    // The frame and its handles go over the field's window, and under what opens over it.
    ImDrawList* painter = page_layer_painter("text-editor-layer");
    ImGui::End();
    ImGui::PopStyleVar(3);
    if (changed) ui.request_repaint();

    Rect outline = laid;
    // The engine's extent of the rewritten paragraph, when it is known, is inside too.
    if (background && background->predicted_extent && !frame_drag) {
        const engine::Rect& e = *background->predicted_extent;
        const Rect extent = at.to_screen({e.x0, e.y0, e.x1, e.y1});
        outline = {{std::min(outline.min.x, extent.min.x), std::min(outline.min.y, extent.min.y)},
                   {std::max(outline.max.x, extent.max.x), std::max(outline.max.y, extent.max.y)}};
    }
    s.text_extent = at.to_pdf(laid);
    s.overflow = edits::has_changes(s) && (laid.width() > screen.width() + 1.5f || laid.height() > screen.height() + 1.5f);
    if (s.moved && !frame_drag) s.frame = at.to_pdf(outline);
    s.widget_frame = at.to_pdf(outline);
    painter->PushClipRect(to_toolkit(visible.min - Vec2{6, 6}), to_toolkit(visible.max + Vec2{6, 6}), true);
    const Rect drawn = outline.expanded(2);
    painter->AddRect(to_toolkit(drawn.min), to_toolkit(drawn.max), to_toolkit(kAccent), 0, 0, 1.5f);
    draw_handles(painter, drawn);
    painter->PopClipRect();

    if (escape) return FieldOutcome::Cancel;
    if (frame_drag) return FieldOutcome::Keep;
    if (ctrl_enter) return FieldOutcome::Finish;
    if (lost_focus && !focus_pending && !pointer_outside && !input.paragraph_press) return FieldOutcome::Finish;
    return FieldOutcome::Keep;
}

}  // namespace zantorel::gui::edit_text

#include "comment_layer.hpp"

#include <algorithm>

#include "zantorel/gui/canvas/view.hpp"
#include "zantorel/gui/comments/views.hpp"
#include "zantorel/gui/input/queries.hpp"
#include "zantorel/gui/input/toolkit.hpp"

namespace zantorel::gui::canvas {

namespace {

comments::PointerMode comment_mode(const PageViewState& s) {
    switch (s.tool) {
        case PageTool::Select: return s.form_preparation ? comments::PointerMode::Other : comments::PointerMode::Selection;
        case PageTool::Comment: return comments::PointerMode::CommentTool;
        case PageTool::FillSign: return comments::PointerMode::FillSign;
        default: return comments::PointerMode::Other;
    }
}

comments::PagePlacement placement_of(const DrawnPage& drawn) {
    return {drawn.rect, drawn.width, drawn.height, drawn.rotation};
}

}  // namespace

comments::PageContext comment_page(const PageFrame& f, std::size_t page, const DrawnPage& drawn, const PageText* text,
                                   std::span<const Rect> links) {
    comments::PageContext c;
    c.mode = comment_mode(f.state);
    c.tool = static_cast<settings::CommentTool>(f.state.tool_kind);
    c.layer.page = page;
    c.layer.placement = placement_of(drawn);
    c.layer.geometry = page < f.pages.size() ? &f.pages[page] : nullptr;
    c.layer.comments = f.document.summary().comments;
    c.layer.handles = f.document.can_annotate();
    c.layer.off = f.document.comments_hidden();
    c.layer.fill_sign_only = c.mode == comments::PointerMode::FillSign;
    c.text = text;
    c.link_rects = links;
    c.styles = &f.state.comment_styles;
    c.author = f.state.author;
    c.can_annotate = f.document.can_annotate();
    return c;
}

comments::PageInput comment_input(const PageFrame& f) {
    comments::PageInput in;
    in.hover = f.pointer.position;
    in.press_origin = f.pointer.press_origin;
    in.clicked = f.area.clicked;
    in.double_clicked = f.area.double_clicked;
    in.secondary_clicked = f.area.secondary_clicked && !f.area.long_touched;
    in.long_touched = f.area.long_touched;
    in.drag_started = f.area.drag_started;
    in.drag_stopped = f.area.drag_stopped;
    if (f.ui && !any_widget_has_focus(*f.ui)) {
        in.escape = key_pressed(f.ui->input(), Key::Escape);
        in.enter = key_pressed(f.ui->input(), Key::Enter);
    }
    return in;
}

bool comment_input_on_page(const comments::PageContext& page, const PageFrame& f, PagePassOut& out) {
    if (!f.allowed) return false;
    const comments::ToolAnswer answer = comments::comment_tool_input(page, comment_input(f), {f.tools.comments, f.edit});
    if (answer.shape) out.shape = answer.shape;
    if (answer.attach) out.comments.attach = answer.attach;
    return answer.handled;
}

namespace {

// The PDF rectangle's box in fractions of the unturned page: (l, t, r, b).
std::array<float, 4> fraction_box(const PageGeometry& g, const DrawnPage& drawn, const std::array<double, 4>& pdf) {
    const auto [ax, ay] = g.pdf_to_view(static_cast<float>(pdf[0]), static_cast<float>(pdf[1]));
    const auto [bx, by] = g.pdf_to_view(static_cast<float>(pdf[2]), static_cast<float>(pdf[3]));
    const float w = std::max(drawn.width, 0.001f), h = std::max(drawn.height, 0.001f);
    return {std::min(ax, bx) / w, std::min(ay, by) / h, std::max(ax, bx) / w, std::max(ay, by) / h};
}

// A screen rectangle's box in fractions of the unturned page.
std::array<float, 4> fraction_box(const DrawnPage& drawn, const Rect& screen) {
    const Vec2 a = screen_to_page_point(drawn, screen.min), b = screen_to_page_point(drawn, screen.max);
    const float w = std::max(drawn.width, 0.001f), h = std::max(drawn.height, 0.001f);
    return {std::min(a.x, b.x) / w, std::min(a.y, b.y) / h, std::max(a.x, b.x) / w, std::max(a.y, b.y) / h};
}

}  // namespace

void paint_drag_picture(ImDrawList* painter, const DocumentTab& tab, const comments::PageContext& page,
                        const PageFrame& f, const DrawnPage& drawn) {
    const std::optional<comments::DragPicture> picture =
        comments::drag_picture(page, f.pointer.position, tab.comments, f.edit);
    const CachedRaster* held = tab.page_rasters.find(page.layer.page);
    if (!picture || !held || !held->texture || !page.layer.geometry) return;
    const std::array<float, 4> from = fraction_box(*page.layer.geometry, drawn, picture->from);
    const std::array<float, 4> to = fraction_box(drawn, picture->to);
    const std::array<Fraction, 4> corners{{{to[0], to[1]}, {to[2], to[1]}, {to[2], to[3]}, {to[0], to[3]}}};
    const std::array<ImVec2, 4> uvs{{{from[0], from[1]}, {from[2], from[1]}, {from[2], from[3]}, {from[0], from[3]}}};
    std::array<ImVec2, 4> at{};
    for (std::size_t i = 0; i < 4; ++i) at[i] = to_toolkit(page_point_to_screen(drawn, corners[i]));
    painter->AddImageQuad(toolkit_texture(held->texture->toolkit_id()), at[0], at[1], at[2], at[3], uvs[0], uvs[1],
                          uvs[2], uvs[3]);
}

void comment_markup_on_page(const DocumentTab& tab, const comments::PageContext& page, const PageFrame& f) {
    if (!f.allowed || page.mode != comments::PointerMode::CommentTool) return;
    const auto quads = tab.text_selection_quads(f.pages);
    if (!quads || quads->first != page.layer.page) return;
    std::vector<std::array<comments::PdfPoint, 4>> selection;
    for (const DocumentTab::Quad& q : quads->second)
        selection.push_back({{{q[0].first, q[0].second}, {q[1].first, q[1].second}, {q[2].first, q[2].second},
                              {q[3].first, q[3].second}}});
    if (comments::markup_from_selection(page, comment_input(f), selection, {f.tools.comments, f.edit}))
        f.tools.text_selection.reset();
}

void comment_menu_items(Context& ui, const PageFrame& f, bool after_rows, PagePassOut& out) {
    if (after_rows) ImGui::Separator();
    comments::MenuOutcome outcome = comments::comment_context_menu(ui, f.tools.comments, f.document.summary().comments,
                                                                   f.state.author, f.document.can_annotate());
    if (outcome.edit) f.edit = std::move(outcome.edit);
    if (outcome.properties) out.comments.properties = outcome.properties;
    if (outcome.make_default) out.comments.make_default = outcome.make_default;
    if (outcome.show_panel) out.comments.show_panel = true;
    if (outcome.copy_text) out.comments.copy_text = std::move(outcome.copy_text);
}

void comments_after_pages(Context& ui, const DocumentTab& tab, PageToolRecord& tools, const PageViewState& state,
                          const engine::OpenDocument& doc,
                          std::span<const PageGeometry> pages, const Rect&, bool allowed, CommentRequests&,
                          std::optional<engine::Edit>& pending) {
    const comments::PointerMode mode = comment_mode(state);
    if (allowed) {
        const ImGuiIO& io = ImGui::GetIO();
        comments::KeyInput keys;
        const FrameInput& in = ui.input();
        keys.escape = key_pressed(in, Key::Escape);
        keys.delete_key = key_pressed(in, Key::Delete) || key_pressed(in, Key::Backspace);
        keys.primary_held = io.MouseDown[ImGuiMouseButton_Left] && !io.KeyCtrl && !io.KeyShift && !io.KeyAlt && !io.KeySuper;
        keys.widget_focus = any_widget_has_focus(ui);
        comments::comment_keys(keys, mode, doc.can_annotate(), doc.summary().comments, {tools.comments, pending});
    }
    std::vector<std::pair<std::size_t, comments::PagePlacement>> drawn;
    for (const auto& [page, on_screen] : tab.pages_on_screen) drawn.emplace_back(page, placement_of(on_screen));
    const comments::ComposerPages composer{drawn, pages, doc.summary().comments, tab.doc_id.value};
    if (std::optional<engine::Edit> edit = comments::comment_composer(ui, tools.comments, composer, state.comment_styles, state.author))
        pending = std::move(edit);
}

}  // namespace zantorel::gui::canvas

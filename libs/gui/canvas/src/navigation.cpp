// Going from page to page: history, destinations, typed pages, the page step rule,
// turning pages by scrolling, and the page view's keys.
#include <algorithm>
#include <cmath>
#include <limits>

#include "words.hpp"
#include "zantorel/base/text.hpp"
#include "zantorel/gui/canvas/tab.hpp"
#include "zantorel/gui/input/queries.hpp"

namespace zantorel::gui::canvas {

namespace {

constexpr float kDestinationMarginX = 70.0f;  // points between the viewport's left edge and a destination
constexpr float kArrowScroll = 40.0f;         // points per arrow key; also what PageDown leaves in view
constexpr float kScreenPointsPerPdfPoint = 4.0f / 3.0f;
constexpr Modifiers kCommandShift{.ctrl = true, .shift = true, .command = true};

std::size_t saturating_add2(std::size_t s) {
    return s > std::numeric_limits<std::size_t>::max() - 2 ? std::numeric_limits<std::size_t>::max() : s + 2;
}

}  // namespace

void PageViewRecord::set_current(std::size_t page) {
    current_page = page;
    page_field = std::to_string(page + 1);
}

void PageViewRecord::go_to_page(std::size_t page) {
    const std::size_t target = std::min(page, last_page());
    if (target != current_page) {
        if (back.empty() || back.back() != current_page) {
            back.push_back(current_page);
            if (back.size() > kHistoryLimit) back.erase(back.begin());
        }
        forward.clear();
    }
    page_turn.accumulated = 0;
    scroll_target = ScrollTarget{target, 0.0f};
    set_current(target);
}

bool PageViewRecord::view_change_waiting() const {
    return scroll_target || destination_target || zoom_anchor || scroll_delta != 0 || grid_zoom_request;
}

bool PageViewRecord::go_back_or_forward(bool to_forward) {
    std::vector<std::size_t>& from = to_forward ? forward : back;
    std::vector<std::size_t>& to = to_forward ? back : forward;
    if (from.empty()) return false;
    const std::size_t page = std::min(from.back(), last_page());
    from.pop_back();
    to.push_back(current_page);
    set_current(page);
    scroll_target = ScrollTarget{page, 0.0f};
    return true;
}

std::size_t PageViewRecord::step_target(bool to_forward) const {
    const std::size_t c = current_page;
    if (layout == PageLayout::Single) return to_forward ? c + 1 : (c == 0 ? 0 : c - 1);
    if (!cover) {
        const std::size_t s = c & ~std::size_t{1};
        return to_forward ? saturating_add2(s) : (s < 2 ? 0 : s - 2);
    }
    const std::size_t s = (c % 2 == 0 && c != 0) ? c - 1 : c;
    if (to_forward) return c == 0 ? 1 : saturating_add2(s);
    return s < 2 ? 0 : s - 2;
}

void PageViewRecord::step_page(bool to_forward) { go_to_page(step_target(to_forward)); }

bool PageViewRecord::turn_page_on_scroll(WheelUnit unit, float delta, TouchPhase phase, double time, bool at_edge) {
    if (continuous) return false;
    const PageTurn turn = classify_page_turn(page_turn, unit, delta, phase, time, at_edge);
    if (turn == PageTurn::None) return false;
    // At the first or last page there is nothing to turn to; going to the same page
    // would scroll it back to its top.
    const std::size_t target = std::min(step_target(turn == PageTurn::Forward), last_page());
    if (target == current_page) return false;
    go_to_page(target);
    return true;
}

void DocumentTab::go_to_destination(std::size_t page, const render::DestinationView& view,
                                    std::span<const PageGeometry> pages) {
    go_to_page(page);
    destination_target.reset();
    if (current_page >= pages.size()) return;
    const PageGeometry& g = pages[current_page];
    auto fractions = [&](std::optional<float> x, std::optional<float> y) {
        return g.destination_fractions(x, y, rotation);
    };
    auto set_point = [&](std::pair<std::optional<float>, std::optional<float>> f) {
        if (!f.first && !f.second) return;
        destination_target = DestinationTarget{f.first.has_value(), f.first.value_or(0), f.second.has_value(),
                                               f.second.value_or(0), current_page, kDestinationMarginX, 0};
    };
    using V = render::DestinationView;
    if (const auto* xyz = std::get_if<V::Xyz>(&view.value)) {
        if (xyz->zoom && std::isfinite(*xyz->zoom)) {
            zoom = std::clamp(*xyz->zoom, kMinZoom, kMaxZoom);
            fit = FitMode::None;
            zoom_anchor.reset();
        }
        set_point(fractions(xyz->left, xyz->top));
    } else if (std::holds_alternative<V::Fit>(view.value)) {
        fit = FitMode::Page;
    } else if (const auto* fh = std::get_if<V::FitH>(&view.value)) {
        fit = FitMode::Width;
        set_point(fractions(std::nullopt, fh->top));
    } else if (const auto* fv = std::get_if<V::FitV>(&view.value)) {
        fit = FitMode::Height;
        set_point(fractions(fv->left, std::nullopt));
    } else if (const auto* fr = std::get_if<V::FitR>(&view.value)) {
        const auto a = fractions(fr->left, fr->top);
        const auto b = fractions(fr->right, fr->bottom);
        if (!a.first || !a.second || !b.first || !b.second) return;
        const bool turned = rotation == 90 || rotation == 270;
        const float shown_w = turned ? g.size[1] : g.size[0];
        const float shown_h = turned ? g.size[0] : g.size[1];
        const float rect_w = std::fabs(*a.first - *b.first) * shown_w;
        const float rect_h = std::fabs(*a.second - *b.second) * shown_h;
        if (rect_w >= 1 && rect_h >= 1 && viewport_size.x >= 1 && viewport_size.y >= 1) {
            const float across = viewport_size.x / (rect_w * kScreenPointsPerPdfPoint);
            const float down = viewport_size.y / (rect_h * kScreenPointsPerPdfPoint);
            const float z = std::isnan(down) ? across : std::min(across, down);
            if (!std::isnan(z)) {
                zoom = std::clamp(z, kMinZoom, kMaxZoom);
                fit = FitMode::None;
                zoom_anchor.reset();
            }
        }
        destination_target = DestinationTarget{true,         (*a.first + *b.first) / 2, true, (*a.second + *b.second) / 2,
                                               current_page, viewport_size.x / 2,       viewport_size.y / 2};
    }
}

bool DocumentTab::go_to_typed_page(std::string_view text, std::span<const std::string> labels) {
    const std::string_view typed = base::trim_ascii(text);
    std::optional<std::size_t> page;
    for (std::size_t i = 0; i < labels.size() && !page; ++i)
        if (!labels[i].empty() && equals_ignoring_ascii_case(labels[i], typed)) page = i;
    if (!page) {
        const std::optional<std::uint64_t> n = parse_decimal(typed);
        if (n && *n >= 1) page = static_cast<std::size_t>(*n - 1);
    }
    if (!page || *page >= page_count) return false;
    go_to_page(*page);
    return true;
}

void DocumentTab::handle_view_keys(FrameInput& in, bool widget_has_focus) {
    open_find_on_key(in);
    // The find bar's own field holds the keyboard while its hits are stepped through.
    step_hits_on_keys(in);
    if (widget_has_focus) return;
    rotate_on_keys(in);
    zoom_on_keys(in);
    if (consume_key(in, Modifiers::make_command(), Key::OpenBracket)) go_back_or_forward(false);
    if (consume_key(in, Modifiers::make_command(), Key::CloseBracket)) go_back_or_forward(true);
    if (key_pressed(in, Key::Escape)) escape();
    if (key_pressed(in, Key::Home)) go_to_page(0);
    if (key_pressed(in, Key::End)) go_to_page(std::numeric_limits<std::size_t>::max());
    if (turn_pages_on_keys(in)) return;
    scroll_on_keys(in);
}

void DocumentTab::open_find_on_key(FrameInput& in) {
    if (!consume_key(in, Modifiers::make_command(), Key::F)) return;
    if (!find) find = FindState{};
    find->focus = true;
}

void DocumentTab::rotate_on_keys(FrameInput& in) {
    if (consume_either(in, kCommandShift, Key::Plus, Key::Equals)) {
        rotation = static_cast<std::uint16_t>((rotation + 90) % 360);
        scroll_target = ScrollTarget{current_page, 0.0f};
    }
    if (consume_key(in, kCommandShift, Key::Minus)) {
        rotation = static_cast<std::uint16_t>((rotation + 270) % 360);
        scroll_target = ScrollTarget{current_page, 0.0f};
    }
}

void DocumentTab::zoom_on_keys(FrameInput& in) {
    const Modifiers cmd = Modifiers::make_command();
    const bool zoom_in = consume_either(in, cmd, Key::Plus, Key::Equals);
    const bool zoom_out = consume_key(in, cmd, Key::Minus);
    const bool zoom_reset = consume_key(in, cmd, Key::Num0);
    if (organize) {
        if (zoom_in) grid_zoom_request = grid_zoom * 1.25f;
        if (zoom_out) grid_zoom_request = grid_zoom / 1.25f;
        if (zoom_reset) grid_zoom_request = 1.0f;
    } else {
        if (zoom_in) zoom_step(true);
        if (zoom_out) zoom_step(false);
        if (zoom_reset) {
            fit = FitMode::Page;
            scroll_target = ScrollTarget{current_page, 0.0f};
        }
    }
    if (consume_key(in, cmd, Key::Num1)) {
        const bool has_area = viewport.width() > 0 && viewport.height() > 0;
        const Vec2 centre = has_area ? (viewport.min + viewport.max) * 0.5f : Vec2{};
        zoom_to(1.0f, centre.x, centre.y);
    }
    if (consume_key(in, cmd, Key::Num2)) {
        fit = FitMode::Width;
        scroll_target = ScrollTarget{current_page, 0.0f};
    }
}

void DocumentTab::step_hits_on_keys(FrameInput& in) {
    // Ctrl+G and Ctrl+Shift+G, and F3 and Shift+F3 as on other desktops.
    const bool previous_hit = consume_key(in, kCommandShift, Key::G) || consume_key(in, Modifiers::make_shift(), Key::F3);
    const bool next_hit =
        !previous_hit && (consume_key(in, Modifiers::make_command(), Key::G) || consume_key(in, Modifiers::none(), Key::F3));
    if ((previous_hit || next_hit) && find && !find->hits.empty()) step_find_hit(next_hit);
}

void DocumentTab::escape() {
    if (page_operation_running) page_command = PageCommand{PageCommandCode::CancelOperation, false};
    else if (text_selection) text_selection.reset();
    else find.reset();
}

bool DocumentTab::turn_pages_on_keys(const FrameInput& in) {
    const bool ctrl = in.modifiers.command;
    const bool by_page = !continuous || ctrl;
    if (key_pressed(in, Key::ArrowRight) || (key_pressed(in, Key::PageDown) && by_page)) step_page(true);
    if (key_pressed(in, Key::ArrowLeft) || (key_pressed(in, Key::PageUp) && by_page)) step_page(false);
    return ctrl;
}

void DocumentTab::scroll_on_keys(const FrameInput& in) {
    const float screen = std::max(viewport_size.y - kArrowScroll, kArrowScroll);
    const std::array<std::pair<Key, float>, 4> scroll_keys{
        {{Key::ArrowDown, kArrowScroll}, {Key::ArrowUp, -kArrowScroll}, {Key::PageDown, screen}, {Key::PageUp, -screen}}};
    for (const auto& [key, amount] : scroll_keys) {
        if (!key_pressed(in, key)) continue;
        if (continuous) {
            scroll_delta += amount;
        } else if (key == Key::ArrowDown || key == Key::ArrowUp) {
            arrow_in_page_layout(key == Key::ArrowDown, amount);
        }
    }
}

// In a page-by-page layout an arrow key turns the page when the view shows the page's
// edge in its direction, and scrolls otherwise.
void DocumentTab::arrow_in_page_layout(bool down, float amount) {
    const bool at_edge =
        !scroll_target && at_top.has_value() && edge_page == current_page && (down ? at_bottom : *at_top);
    if (!at_edge) {
        scroll_delta += amount;
        return;
    }
    // At the first or last page there is nothing to turn to; going to the same page
    // would send the view back to its top.
    const std::size_t target = std::min(step_target(down), last_page());
    if (target != current_page) {
        go_to_page(target);
        if (!down) scroll_target = ScrollTarget{current_page, 1.0f};
    }
    at_top.reset();
}

}  // namespace zantorel::gui::canvas

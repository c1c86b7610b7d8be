#include "zantorel/gui/content/added_items.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "zantorel/base/gcc_diagnostics.hpp"
#include "zantorel/base/utf8.hpp"

namespace zantorel::gui::content_ui {

namespace {

constexpr float kHoverMargin = 2;
constexpr float kHandleReach = 6;
constexpr double kLargestCoordinate = 1e9;

Rect normalised(Vec2 a, Vec2 b) {
    return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
}

Vec2 page_point_to_screen(const Placement& at, double x, double y) {
    const double u = (x - at.left) / std::max(at.width, 0.001);
    const double v = (at.top - y) / std::max(at.height, 0.001);
    const canvas::Fraction f = canvas::rotate_fraction(at.rotation, {static_cast<float>(u), static_cast<float>(v)});
    return {at.screen.min.x + f.u * at.screen.width(), at.screen.min.y + f.v * at.screen.height()};
}

float distance(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

const engine::ListedAddedItem* listed(std::span<const PageAddedItem> items, std::uint64_t index) {
    for (const PageAddedItem& p : items)
        if (p.index == index) return p.item;
    return nullptr;
}

std::optional<Rect> item_screen_rect(const AddedPage& page, const engine::ListedAddedItem& item) {
    const engine::Rect r = item.item.rect();
    if (!usable_rect(r)) return std::nullopt;
    return pdf_rect_to_screen(page.at, r);
}

// The selected item when it lies on this page.
const engine::ListedAddedItem* selected_here(const AddedPage& page, std::span<const PageAddedItem> items,
                                             const AddedSelection& selection) {
    if (!selection.selected || selection.selected->page != page.page) return nullptr;
    return listed(items, selection.selected->index);
}

bool box_blocked(const edits::TypedInput& input) {
    return input.added_text && edits::undrawable_char(*input.added_text).has_value();
}

// Right-click selection: the topmost item under the pointer, exact rectangle.
bool select_on_secondary_click(const AddedPage& page, std::span<const PageAddedItem> items,
                               const AddedPointer& pointer, edits::TypedInput& input) {
    if (!pointer.secondary_clicked || input.added_text || !pointer.position || !pointer.on_pages ||
        !page.at.screen.contains(*pointer.position))
        return false;
    const std::optional<std::uint64_t> hit = item_at(items, page.at, *pointer.position, 0);
    if (!hit) return false;
    input.added.selected = AddedItemKey{page.page, *hit};
    return true;
}

// The release of a drag of this page: the moved or resized rectangle as an
// "Edit content" edit, when the pointer went 1 px or more.
void finish_drag(const AddedPage& page, std::span<const PageAddedItem> items, const AddedPointer& pointer,
                 edits::TypedInput& input, std::optional<engine::Edit>& pending_edit) {
    const AddedDrag drag = *input.added.drag;
    input.added.drag.reset();
    const Vec2 press{drag.press_x, drag.press_y};
    const Vec2 end = pointer.position.value_or(press);
    const engine::ListedAddedItem* item = selected_here(page, items, input.added);
    if (!item || distance(end, press) < 1) return;
    const engine::Rect old = item->item.rect();
    if (!usable_rect(old)) return;
    const Rect moved = resize_rect(pdf_rect_to_screen(page.at, old), drag.grip, end - press,
                                   !item->item.is_text());
    const auto a = screen_to_pdf_point(page.at, moved.min);
    const auto b = screen_to_pdf_point(page.at, moved.max);
    engine::Rect rect = engine::Rect::from_corners(a[0], a[1], b[0], b[1]);
    // A moved text item keeps its height in points, whatever the rounding on screen.
    if (item->item.is_text() && drag.grip.kind == AddedGrip::Kind::Move) rect.y0 = rect.y1 - std::fabs(old.height());
    if (!usable_rect(rect)) return;
    pending_edit = engine::edits::EditAddedItem{page.page, input.added.selected->index, item->item.with_rect(rect)};
}

}  // namespace

Placement placement_of(const canvas::DrawnPage& drawn, const canvas::PageGeometry& page) {
    const auto [x0, y0, x1, y1] = page.page_box;
    const auto turn = [](std::uint16_t r) { return r == 90 || r == 180 || r == 270 ? r : 0; };
    // The page's own rotation is in the upright space already; only the view's turn is left.
    const bool sideways = turn(page.rotation) == 90 || turn(page.rotation) == 270;
    const double across = std::max(std::fabs(x1 - x0), 1.0f), down = std::max(std::fabs(y1 - y0), 1.0f);
    const double width = sideways ? down : across, height = sideways ? across : down;
    return {drawn.rect, 0, height, width, height, static_cast<std::uint16_t>(turn(drawn.rotation))};
}

Rect pdf_rect_to_screen(const Placement& at, const engine::Rect& rect) {
    return normalised(page_point_to_screen(at, rect.x0, rect.y0), page_point_to_screen(at, rect.x1, rect.y1));
}

std::array<double, 2> screen_to_pdf_point(const Placement& at, Vec2 point) {
    const double su = (point.x - at.screen.min.x) / std::max<double>(at.screen.width(), 0.001);
    const double sv = (point.y - at.screen.min.y) / std::max<double>(at.screen.height(), 0.001);
    const canvas::Fraction f =
        canvas::unrotate_fraction(at.rotation, {static_cast<float>(su), static_cast<float>(sv)});
    return {at.left + f.u * at.width, at.top - f.v * at.height};
}

bool usable_rect(const engine::Rect& r) {
    for (const double c : {r.x0, r.y0, r.x1, r.y1})
        if (!std::isfinite(c) || std::fabs(c) > kLargestCoordinate) return false;
    return true;
}

Rect resize_rect(Rect rect, AddedGrip grip, Vec2 offset, bool keep_aspect) {
    if (grip.kind == AddedGrip::Kind::Move) return {rect.min + offset, rect.max + offset};
    float fx = grip.left ? -offset.x : offset.x;
    float fy = grip.top ? -offset.y : offset.y;
    const float w = rect.width(), h = rect.height();
    if (keep_aspect && w > 0 && h > 0) {
        const float factor = std::max({(h + fy) / h, (w + fx) / w, 0.05f});
        fx = w * factor - w;
        fy = h * factor - h;
    }
    Vec2 a = rect.min, b = rect.max;
    if (grip.left) a.x -= fx; else b.x += fx;
    if (grip.top) a.y -= fy; else b.y += fy;
    return normalised(a, b);
}

std::vector<PageAddedItem> page_items(std::span<const engine::ListedAddedItem> items, std::uint64_t page) {
    std::vector<PageAddedItem> out;
    for (const engine::ListedAddedItem& item : items)
        if (item.page == page) out.push_back({static_cast<std::uint64_t>(out.size()), &item});
    return out;
}

std::optional<std::uint64_t> item_at(std::span<const PageAddedItem> items, const Placement& at, Vec2 point,
                                     float margin) {
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        const engine::Rect r = it->item->item.rect();
        if (!usable_rect(r)) continue;
        if (pdf_rect_to_screen(at, r).expanded(margin).contains(point)) return it->index;
    }
    return std::nullopt;
}

std::array<Vec2, 4> corners(const Rect& r) {
    return {Vec2{r.min.x, r.min.y}, Vec2{r.max.x, r.min.y}, Vec2{r.min.x, r.max.y}, Vec2{r.max.x, r.max.y}};
}

bool added_image_behind_at(std::span<const PageAddedItem> items, std::uint64_t page, const Placement& at, Vec2 point,
                           const AddedSelection& selection) {
    if (selection.drag) return false;
    const std::optional<std::uint64_t> top = item_at(items, at, point, 0);
    if (!top) return false;
    const auto found = std::ranges::find(items, *top, &PageAddedItem::index);
    if (found == items.end() || !found->item->behind || !found->item->item.image()) return false;
    if (selection.selected == AddedItemKey{page, *top}) {
        const Rect screen = pdf_rect_to_screen(at, found->item->item.rect());
        for (const Vec2 corner : corners(screen))
            if (std::hypot(point.x - corner.x, point.y - corner.y) <= 8) return false;
    }
    return true;
}

std::optional<AddedGrip> handle_at(const Rect& screen, Vec2 point) {
    const std::array<Vec2, 4> at = corners(screen);
    constexpr std::array<std::pair<bool, bool>, 4> flags{{{true, true}, {false, true}, {true, false}, {false, false}}};
    for (std::size_t i = 0; i < at.size(); ++i)
        if (distance(at[i], point) <= kHandleReach)
            return AddedGrip{AddedGrip::Kind::Corner, flags[i].first, flags[i].second};
    return std::nullopt;
}

PointerShape handle_cursor(const AddedGrip& corner) {
    return corner.left == corner.top ? PointerShape::ResizeFalling : PointerShape::ResizeRising;
}

void validate_added_selection(AddedSelection& selection, std::span<const engine::ListedAddedItem> items) {
    const auto on_page = [&](std::uint64_t page) {
        return static_cast<std::uint64_t>(std::ranges::count(items, page, &engine::ListedAddedItem::page));
    };
    if (const std::optional<AddedItemKey> pending = std::exchange(selection.pending, std::nullopt))
        if (on_page(pending->page) > pending->index) selection.selected = pending;
    if (selection.selected && selection.selected->index >= on_page(selection.selected->page)) selection.selected.reset();
}

AddedTextDraft new_text_box(std::uint64_t page, double x, double y, const engine::AddedText& defaults) {
    AddedTextDraft box;
    box.style = defaults;
    box.style.text.clear();
    box.page = page;
    box.rect = engine::Rect{x, y - 1.2 * defaults.size, x + 200, y};
    box.style.rect = box.rect;
    return box;
}

AddedTextDraft existing_text_box(const AddedItemKey& key, const engine::AddedText& item) {
    AddedTextDraft box;
    box.item = key.index;
    box.text = item.text;
    box.style = item;
    box.style.text.clear();
    box.page = key.page;
    box.rect = item.rect;
    return box;
}

std::optional<engine::Edit> finish_text_box(const AddedTextDraft& box, AddedSelection& selection,
                                            std::span<const engine::ListedAddedItem> items) {
    const engine::AddedText written = box.item_text();
    const bool blank = base::trim_white_space(written.text).empty();
    const std::vector<PageAddedItem> on_page = page_items(items, box.page);
    if (!box.item) {
        if (blank) return std::nullopt;
        selection.pending = AddedItemKey{box.page, on_page.size()};
        return engine::Edit(engine::edits::AddTextItem{box.page, engine::AddedItem(written)});
    }
    const engine::ListedAddedItem* item = listed(on_page, *box.item);
    const engine::AddedText* current = item ? item->item.text() : nullptr;
    if (!current) return std::nullopt;
    if (blank) return engine::Edit(engine::edits::DeleteAddedItem{box.page, *box.item});
    if (written.text == current->text) return std::nullopt;
    engine::AddedText changed = *current;
    changed.text = written.text;
    return engine::Edit(engine::edits::EditAddedItem{box.page, *box.item, engine::AddedItem(std::move(changed))});
}

AddedOutcome added_items_interact(const AddedPage& page, const AddedPointer& pointer, edits::TypedInput& input,
                                  std::optional<engine::Edit>& pending_edit) {
    const std::vector<PageAddedItem> items = page_items(page.items, page.page);
    AddedSelection& selection = input.added;
    const bool picked = select_on_secondary_click(page, items, pointer, input);
    if (page.menu_open) return {true, {}};
    if (selection.drag && selection.drag->page == page.page) {
        if (!pointer.down) finish_drag(page, items, pointer, input, pending_edit);
        return {true, PointerShape::Move};
    }
    if (selection.drag) return {picked, {}};
    if (!pointer.position || !pointer.on_pages || !page.at.screen.contains(*pointer.position)) return {picked, {}};
    const Vec2 at = *pointer.position;
    const std::optional<std::uint64_t> under = item_at(items, page.at, at, kHoverMargin);
    const engine::ListedAddedItem* selected = selected_here(page, items, selection);
    const std::optional<Rect> selected_rect = selected ? item_screen_rect(page, *selected) : std::nullopt;
    const std::optional<AddedGrip> handle = selected_rect ? handle_at(*selected_rect, at) : std::nullopt;

    // A drag is seen once the pointer has gone some way from the press, often past the
    // reach of the handle it began on: it goes by where it was pressed, below.
    if (page.add_text_tool && !under && !handle && !pointer.drag_started) {
        if (!pointer.clicked) return {picked, PointerShape::Text};
        if (box_blocked(input)) {
            input.added_text->focus_request = true;
            return {true, PointerShape::Text};
        }
        if (input.added_text)
            if (std::optional<engine::Edit> edit = finish_text_box(*input.added_text, selection, page.items))
                pending_edit = std::move(edit);
        selection.selected.reset();
        selection.pending.reset();
        const auto [x, y] = screen_to_pdf_point(page.at, at);
        input.added_text = new_text_box(page.page, x, y, page.defaults ? *page.defaults : engine::AddedText{});
        return {true, PointerShape::Text};
    }

    AddedOutcome out{picked, handle ? std::optional(handle_cursor(*handle))
                                    : under ? std::optional(PointerShape::Move) : std::nullopt};
    if (pointer.drag_started) {
        const std::optional<AddedGrip> pressed_handle =
            selected_rect ? handle_at(*selected_rect, pointer.press) : std::nullopt;
        AddedGrip grip;
        if (pressed_handle) {
            grip = *pressed_handle;
        } else if (const std::optional<std::uint64_t> hit =
                       item_at(items, page.at, pointer.press, kHoverMargin)) {
            selection.selected = AddedItemKey{page.page, *hit};
        } else {
            return out;
        }
        selection.drag = AddedDrag{page.page, grip, pointer.press.x, pointer.press.y};
        out.consumed = true;
        return out;
    }
    if (pointer.double_clicked && under) {
        const engine::AddedText* text = listed(items, *under)->item.text();
        if (text) {
            if (box_blocked(input)) {
                input.added_text->focus_request = true;
            } else {
                const AddedItemKey key{page.page, *under};
                input.added_text = existing_text_box(key, *text);
                selection.selected = key;
            }
            out.consumed = true;
            return out;
        }
    }
    if (pointer.clicked) {
        if (under) {
            selection.selected = AddedItemKey{page.page, *under};
            out.consumed = true;
        } else if (handle) {
            out.consumed = true;
        } else {
            selection.selected.reset();
        }
        return out;
    }
    if (under && !picked) out.consumed = pointer.down;
    return out;
}

// GCC 12 at -O3 says the boxed item may be read unset; it is read only when set.
ZT_GCC_MAYBE_UNINITIALIZED_OFF
AddedPaint added_paint(const AddedPage& page, const AddedPointer& pointer, const edits::TypedInput& input) {
    AddedPaint paint;
    const std::vector<PageAddedItem> items = page_items(page.items, page.page);
    const std::optional<std::uint64_t> boxed =
        input.added_text && input.added_text->page == page.page ? input.added_text->item : std::nullopt;
    const AddedSelection& selection = input.added;
    const std::optional<std::uint64_t> hovered =
        pointer.position && pointer.on_pages && !selection.drag
            ? item_at(items, page.at, *pointer.position, kHoverMargin)
            : std::nullopt;
    for (const PageAddedItem& p : items) {
        if (boxed && *boxed == p.index) continue;
        const std::optional<Rect> rect = item_screen_rect(page, *p.item);
        if (!rect) continue;
        const bool is_selected = selection.selected && selection.selected->page == page.page &&
                                 selection.selected->index == p.index;
        if (is_selected) {
            Rect shown = *rect;
            if (selection.drag && selection.drag->page == page.page && pointer.position) {
                const Vec2 press{selection.drag->press_x, selection.drag->press_y};
                shown = resize_rect(*rect, selection.drag->grip, *pointer.position - press, !p.item->item.is_text());
            }
            paint.selected = shown;
        } else if (hovered && *hovered == p.index) {
            paint.hovered = *rect;
        }
    }
    return paint;
}
ZT_GCC_MAYBE_UNINITIALIZED_ON

}  // namespace zantorel::gui::content_ui

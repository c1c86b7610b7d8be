#include "zantorel/gui/pagetools/objects.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "zantorel/gui/i18n/language.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/arrows_wheel.hpp"
#include "zantorel/gui/input/queries.hpp"

namespace zantorel::gui::pagetools {

namespace {

constexpr float kHitMargin = 2;
constexpr float kGroupMargin = 4;

std::string_view limit_text() { return "Select at most 1000 objects at a time."; }
std::string_view unmovable_text() {
    return "These objects could not be moved. Select them again and try a smaller move.";
}

bool contains_identity(std::span<const PageObject> list, const PageObject& object) {
    return std::ranges::any_of(list, [&](const PageObject& o) { return same_identity(o, object); });
}

const PageObject* find_identity(std::span<const PageObject> list, ObjectKind kind, std::uint64_t id) {
    for (const PageObject& o : list)
        if (o.kind == kind && o.id == id) return &o;
    return nullptr;
}

float distance(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

Rect spanned(Vec2 a, Vec2 b) { return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}}; }

Rect clipped(const Rect& r, const Rect& to) {
    return {{std::max(r.min.x, to.min.x), std::max(r.min.y, to.min.y)},
            {std::min(r.max.x, to.max.x), std::min(r.max.y, to.max.y)}};
}

// The engine numbers the kinds of a move as text 0, image 1, Form artwork 2, added item 3.
std::uint8_t engine_object_kind(ObjectKind kind) {
    switch (kind) {
        case ObjectKind::Text: return 0;
        case ObjectKind::Image: return 1;
        case ObjectKind::AddedItem: break;
    }
    return 3;
}

ObjectKind object_kind(edit::PageObjectKind kind) {
    switch (kind) {
        case edit::PageObjectKind::Text: return ObjectKind::Text;
        case edit::PageObjectKind::Image: return ObjectKind::Image;
        case edit::PageObjectKind::Added: break;
    }
    return ObjectKind::AddedItem;
}

// The topmost object under the pointer: added items before text before images, the
// last of a kind in the page's list first.
const PageObject* hit_object(std::span<const PageObject> objects, const ObjectTile& tile, Vec2 at) {
    for (ObjectKind kind : {ObjectKind::AddedItem, ObjectKind::Text, ObjectKind::Image})
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            if (it->kind == kind && object_screen_rect(*it, tile).expanded(kHitMargin).contains(at)) return &*it;
    return nullptr;
}

// A page that could not be listed: the engine's own words when it can't list objects yet.
std::string listing_failure_text(const std::string& error) {
    if (error.ends_with(" is not available yet")) return error;
    return i18n::tr_string("This page contains objects that cannot be selected together.");
}

// The tab's single selection on the page, as the first object of a new selection.
std::optional<PageObject> single_seed(const SingleSelections& singles, std::size_t page,
                                      std::span<const PageObject> listed) {
    std::optional<std::pair<ObjectKind, std::uint64_t>> seed;
    const edits::TypedInput* typed = singles.typed;
    if (typed && typed->added.selected && typed->added.selected->page == page)
        seed = {ObjectKind::AddedItem, typed->added.selected->index};
    else if (typed && typed->added_text && typed->added_text->item && typed->added_text->page == page)
        seed = {ObjectKind::AddedItem, *typed->added_text->item};
    else if (singles.image && *singles.image && (*singles.image)->page == page)
        seed = {ObjectKind::Image, (*singles.image)->index};
    else if (typed && typed->paragraph_edit && typed->paragraph_edit->page == page)
        seed = {ObjectKind::Text, typed->paragraph_edit->paragraph};
    if (!seed) return std::nullopt;
    const PageObject* found = find_identity(listed, seed->first, seed->second);
    return found ? std::optional<PageObject>(*found) : std::nullopt;
}

void start_drag(ObjectSelection& s, DragKind kind, DragMode mode, Vec2 at) { s.drag = {at, at, kind, mode}; }

// Text is being typed: multi-selection is refused until the press is let go.
std::optional<SelectionAnswer> text_editing_guard(const ObjectTile& tile, const TilePointer& pointer,
                                                  const SelectionTab& tab) {
    const edits::TypedInput* typed = tab.singles.typed;
    const bool editing =
        typed && (typed->added_text || (typed->paragraph_edit && edits::paragraph_has_changes(*typed->paragraph_edit)));
    if (!editing) return std::nullopt;
    ObjectSelection& s = tab.selection;
    const bool new_press = pointer.pressed && pointer.add_modifier && pointer.position &&
                           tile.drawn.rect.contains(*pointer.position) && tile.clip.contains(*pointer.position);
    if (!new_press && !(s.blocked && s.blocked_page == tile.page)) return SelectionAnswer{};
    s.taken_this_frame = true;
    s.blocked = pointer.down;
    s.blocked_page = tile.page;
    if (new_press) s.notice = i18n::tr_string("Finish or discard the text being edited before selecting several objects.");
    return SelectionAnswer{true, SelectionCursor::Default};
}

// A drag of the selection that ended away from its start: the move as the pending edit.
void finish_move(const ObjectTile& tile, Vec2 start, Vec2 end, const PageObjectSource& source, SelectionTab& tab) {
    if (tab.pending) return;
    const Vec2 a = canvas::screen_to_page_point(tile.drawn, start);
    const Vec2 b = canvas::screen_to_page_point(tile.drawn, end);
    auto delta = source.page_move_delta(tile.page, b.x - a.x, b.y - a.y);
    if (!delta) {
        tab.selection.notice = i18n::tr_string(unmovable_text());
        return;
    }
    tab.pending = edits::QueuedEdit{tab.selection.move_edit(tile.page, *delta), {}, {}, {}};
}

// The marquee let go: what it touches joins the selection (or replaces it).
void finish_marquee(const ObjectTile& tile, Vec2 end, const PageObjectSource& source, ObjectSelection& s) {
    const DragMode mode = s.drag.mode;
    s.drag.mode = DragMode::None;
    const Rect area = clipped(spanned(s.drag.start, end), tile.drawn.rect);
    if (mode != DragMode::Add) s.objects.clear();
    if (area.width() > kMoveThreshold && area.height() > kMoveThreshold) {
        PageObjects listed = s.cached_page_objects(tile.page, source);
        if (listed) {
            std::vector<PageObject> caught = filter_objects_in_marquee(std::move(*listed), area, tile.drawn.rect,
                                                                       tile.drawn.rotation, tile.pages, tile.page);
            std::vector<PageObject> grown = s.objects;
            for (PageObject& o : caught)
                if (!contains_identity(grown, o)) grown.push_back(std::move(o));
            if (grown.size() > kMaxSelectedObjects)
                s.notice = i18n::tr_string(limit_text());
            else
                s.objects = std::move(grown);
        }
    }
    s.present = !s.objects.empty();
}

SelectionAnswer drag_under_way(const ObjectTile& tile, const TilePointer& pointer, const PageObjectSource& source,
                               SelectionTab& tab) {
    ObjectSelection& s = tab.selection;
    const Vec2 point = pointer.position.value_or(s.drag.last);
    const SelectionCursor cursor = s.drag.kind == DragKind::Marquee ? SelectionCursor::Crosshair : SelectionCursor::Grabbing;
    if (pointer.down) {
        s.drag.last = point;
        return {true, cursor};
    }
    if (s.drag.kind == DragKind::Marquee) {
        finish_marquee(tile, point, source, s);
        return {true, cursor};
    }
    const float moved = distance(point, s.drag.start);
    if (moved <= kMoveThreshold && pointer.clicked) {
        s.clear();
        return {false, SelectionCursor::Default};
    }
    const Vec2 start = s.drag.start;
    s.drag.mode = DragMode::None;
    if (moved > kMoveThreshold) finish_move(tile, start, point, source, tab);
    return {true, cursor};
}

SelectionAnswer press_with_add_modifier(const ObjectTile& tile, Vec2 at, std::span<const PageObject> listed,
                                        const PageObject* hit, SelectionTab& tab) {
    ObjectSelection& s = tab.selection;
    if (!s.on_page(tile.page)) {
        s.present = true;
        s.page = tile.page;
        s.objects.clear();
        if (auto seed = single_seed(tab.singles, tile.page, listed)) s.objects.push_back(std::move(*seed));
    }
    if (hit) {
        const auto same = std::ranges::find_if(s.objects, [&](const PageObject& o) { return same_identity(o, *hit); });
        if (same != s.objects.end())
            s.objects.erase(same);
        else if (s.objects.size() >= kMaxSelectedObjects)
            s.notice = i18n::tr_string(limit_text());
        else
            s.objects.push_back(*hit);
    } else {
        start_drag(s, DragKind::Marquee, DragMode::Add, at);
    }
    tab.singles.clear();
    tab.current_page = tile.page;
    return {true, SelectionCursor::Default};
}

SelectionAnswer plain_press(const ObjectTile& tile, const TilePointer& pointer, Vec2 at,
                            std::span<const PageObject> listed, const PageObject* hit, SelectionTab& tab) {
    ObjectSelection& s = tab.selection;
    if (s.on_page(tile.page) && !s.objects.empty() && selection_screen_bounds(s.objects, tile).contains(at) &&
        !pointer.clicked) {
        start_drag(s, DragKind::Move, DragMode::Replace, at);
        return {true, SelectionCursor::Grabbing};
    }
    const edits::TypedInput* typed = tab.singles.typed;
    if (typed && typed->paragraph_edit && typed->paragraph_edit->page == tile.page &&
        !edits::paragraph_has_changes(*typed->paragraph_edit)) {
        const PageObject* paragraph = find_identity(listed, ObjectKind::Text, typed->paragraph_edit->paragraph);
        if (paragraph && frame_band_hit(object_screen_rect(*paragraph, tile), at)) {
            s.present = true;
            s.page = tile.page;
            s.objects = {*paragraph};
            start_drag(s, DragKind::Move, DragMode::Replace, at);
            tab.singles.clear();
            tab.current_page = tile.page;
            return {true, SelectionCursor::Grabbing};
        }
    }
    s.objects.clear();
    s.present = false;
    if (hit) return {false, SelectionCursor::Default};
    tab.singles.clear();
    s.present = true;
    s.page = tile.page;
    start_drag(s, DragKind::Marquee, DragMode::Replace, at);
    tab.current_page = tile.page;
    return {true, SelectionCursor::Crosshair};
}

}  // namespace

bool same_page_object(const PageObject& expected, const PageObject& candidate) {
    if (expected.kind != candidate.kind || expected.label != candidate.label || expected.name != candidate.name)
        return false;
    for (std::size_t i = 0; i < 4; ++i)
        if (!(std::abs(expected.bbox[i] - candidate.bbox[i]) < 0.01)) return false;
    return true;
}

bool same_identity(const PageObject& a, const PageObject& b) { return a.kind == b.kind && a.id == b.id; }

std::vector<PageObject> filter_objects_in_marquee(std::vector<PageObject> objects, const Rect& marquee,
                                                  const Rect& drawn, std::uint16_t view_rotation,
                                                  std::span<const PageGeometry> pages, std::size_t page) {
    if (page >= pages.size()) return {};
    std::erase_if(objects, [&](const PageObject& o) {
        // The screen mapping passes over a NaN corner; such an object is never caught.
        if (std::ranges::any_of(o.bbox, [](double v) { return std::isnan(v); })) return true;
        const std::array<float, 4> box{static_cast<float>(o.bbox[0]), static_cast<float>(o.bbox[1]),
                                       static_cast<float>(o.bbox[2]), static_cast<float>(o.bbox[3])};
        const Rect r = canvas::page_rect_to_screen(drawn, view_rotation, pages, page, box);
        const bool overlaps = r.max.x >= marquee.min.x && marquee.max.x >= r.min.x && r.max.y >= marquee.min.y &&
                              marquee.max.y >= r.min.y;
        return !overlaps;
    });
    return objects;
}

PageObjects EnginePageObjects::page_objects(std::size_t page) const {
    auto listed = doc_.page_objects(page);
    if (!listed) return std::unexpected(std::move(listed.error()));
    std::vector<PageObject> objects;
    objects.reserve(listed->size());
    for (edit::ListedObject& o : *listed)
        objects.push_back({object_kind(o.kind), o.id, std::move(o.label), std::move(o.text),
                           {o.bounds.x0, o.bounds.y0, o.bounds.x1, o.bounds.y1}});
    return objects;
}

std::expected<measure::Point, std::string> EnginePageObjects::page_move_delta(std::size_t page, double dx,
                                                                              double dy) const {
    return doc_.page_move_delta(page, dx, dy);
}

std::expected<std::vector<std::array<double, 4>>, std::string> EnginePageObjects::page_images(std::size_t page) const {
    std::vector<std::array<double, 4>> boxes;
    for (const edit::ImagePlacement& p : doc_.page_images(page))
        boxes.push_back({p.bounds.x0, p.bounds.y0, p.bounds.x1, p.bounds.y1});
    return boxes;
}

void ObjectSelection::clear() {
    present = false;
    objects.clear();
    drag.mode = DragMode::None;
    expected.reset();
    blocked = false;
}

PageObjects ObjectSelection::cached_page_objects(std::size_t p, const PageObjectSource& source) {
    if (cache.size() >= kCachedObjectPages && !cache.contains(p)) cache.clear();
    auto it = cache.find(p);
    if (it == cache.end()) it = cache.emplace(p, source.page_objects(p)).first;
    return it->second;
}

void ObjectSelection::sync(const PageObjectSource& source, bool active, FrameInput& input) {
    taken_this_frame = false;
    if (!active) {
        clear();
        return;
    }
    const std::uint64_t now = source.revision();
    if (revision == now) {
        expected.reset();
        if (!present) return;
    } else {
        cache.clear();
        drag.mode = DragMode::None;
        std::optional<std::vector<PageObject>> found;
        if (expected && present) {
            if (PageObjects fresh = source.page_objects(page)) {
                std::vector<PageObject> matches;
                for (const PageObject& e : *expected) {
                    const PageObject* match = nullptr;
                    bool unique = true;
                    for (const PageObject& c : *fresh) {
                        if (!same_page_object(e, c)) continue;
                        if (match) unique = false;
                        match = &c;
                    }
                    if (!match || !unique || contains_identity(matches, *match)) break;
                    matches.push_back(*match);
                }
                if (matches.size() == expected->size()) found = std::move(matches);
            }
        }
        if (found) {
            objects = std::move(*found);
            expected.reset();
        } else {
            clear();
        }
        revision = now;
        if (!present) return;
    }
    if (consume_key(input, Modifiers::none(), Key::Escape)) clear();
}

engine::Edit ObjectSelection::move_edit(std::size_t p, measure::Point offset) {
    std::vector<PageObject> moved = objects;
    std::vector<engine::PageObjectRef> refs;
    refs.reserve(objects.size());
    for (PageObject& o : moved) {
        o.bbox[0] += offset.x;
        o.bbox[2] += offset.x;
        o.bbox[1] += offset.y;
        o.bbox[3] += offset.y;
        refs.push_back({engine_object_kind(o.kind), o.id});
    }
    expected = std::move(moved);
    return engine::Edit{engine::edits::MoveObjects{p, std::move(refs), offset.x, offset.y}};
}

void SingleSelections::clear() const {
    if (typed) typed->paragraph_edit.reset();
    if (image) image->reset();
}

Rect object_screen_rect(const PageObject& object, const ObjectTile& tile) {
    if (tile.page >= tile.pages.size()) return {};
    const std::array<float, 4> box{static_cast<float>(object.bbox[0]), static_cast<float>(object.bbox[1]),
                                   static_cast<float>(object.bbox[2]), static_cast<float>(object.bbox[3])};
    return canvas::page_rect_to_screen(tile.drawn.rect, tile.drawn.rotation, tile.pages, tile.page, box);
}

Rect selection_screen_bounds(std::span<const PageObject> objects, const ObjectTile& tile) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    Rect bounds{{inf, inf}, {-inf, -inf}};
    for (const PageObject& o : objects) {
        const Rect r = object_screen_rect(o, tile);
        bounds = {{std::min(bounds.min.x, r.min.x), std::min(bounds.min.y, r.min.y)},
                  {std::max(bounds.max.x, r.max.x), std::max(bounds.max.y, r.max.y)}};
    }
    return bounds;
}

bool frame_band_hit(const Rect& rect, Vec2 point) {
    return rect.expanded(8).contains(point) && !rect.expanded(2).contains(point);
}

SelectionAnswer object_selection_input(const ObjectTile& tile, const TilePointer& pointer,
                                       const PageObjectSource& source, SelectionTab tab) {
    if (auto guarded = text_editing_guard(tile, pointer, tab)) return *guarded;
    ObjectSelection& s = tab.selection;
    if (s.on_page(tile.page) && s.drag.mode != DragMode::None) return drag_under_way(tile, pointer, source, tab);

    const bool on_page = pointer.position && tile.drawn.rect.contains(*pointer.position) &&
                         tile.clip.contains(*pointer.position) && tile.response.contains(*pointer.position);
    const bool holds = s.on_page(tile.page) && !s.objects.empty();
    if (!on_page) return {holds, SelectionCursor::Default};
    const Vec2 at = *pointer.position;
    if (!pointer.pressed) {
        if (!holds) return {};
        const bool over = selection_screen_bounds(s.objects, tile).contains(at);
        return {true, over ? SelectionCursor::Grab : SelectionCursor::Default};
    }
    PageObjects listed = s.cached_page_objects(tile.page, source);
    if (!listed) {
        if (pointer.add_modifier) s.notice = listing_failure_text(listed.error());
        return {pointer.add_modifier, SelectionCursor::Default};
    }
    const PageObject* hit = hit_object(*listed, tile, at);
    if (pointer.add_modifier) return press_with_add_modifier(tile, at, *listed, hit, tab);
    return plain_press(tile, pointer, at, *listed, hit, tab);
}

SelectionOverlay selection_overlay(const ObjectSelection& selection, const ObjectTile& tile) {
    SelectionOverlay overlay;
    if (!selection.on_page(tile.page)) return overlay;
    const SelectionDrag& drag = selection.drag;
    const bool moving = drag.mode != DragMode::None && drag.kind == DragKind::Move;
    const Vec2 shift = moving ? drag.last - drag.start : Vec2{};
    for (const PageObject& o : selection.objects) overlay.objects.push_back(object_screen_rect(o, tile).translated(shift));
    if (overlay.objects.size() >= 2) {
        Rect group = overlay.objects.front();
        for (const Rect& r : overlay.objects)
            group = {{std::min(group.min.x, r.min.x), std::min(group.min.y, r.min.y)},
                     {std::max(group.max.x, r.max.x), std::max(group.max.y, r.max.y)}};
        overlay.group = group.expanded(kGroupMargin);
    }
    if (drag.mode != DragMode::None && drag.kind == DragKind::Marquee)
        overlay.marquee = clipped(spanned(drag.start, drag.last), tile.drawn.rect);
    return overlay;
}

std::vector<std::string> selection_panel_text(const ObjectSelection& selection) {
    if (!selection.present || selection.objects.empty())
        return {i18n::tr_string("Shift-click to select several objects. Drag empty space to select an area.")};
    return {i18n::tr_plural(i18n::current_language(), selection.objects.size(), "{n} object selected",
                            "{n} objects selected"),
            i18n::tr_string("Drag the selection to move it. Esc clears the selection.")};
}

void nudge_selection(FrameInput& input, bool widget_focus, ObjectSelection& selection,
                     const std::optional<ImageSelection>& image, const PageObjectSource& source,
                     std::span<const std::pair<std::size_t, canvas::DrawnPage>> laid_out,
                     std::optional<edits::QueuedEdit>& pending) {
    if (widget_focus || pending) return;
    const bool group = selection.present && !selection.objects.empty() && selection.drag.mode == DragMode::None;
    const bool single = !group && image && image->state == ImageSelection::State::Selected;
    if (!group && !single) return;
    const std::size_t page = group ? selection.page : image->page;
    const auto drawn = std::ranges::find_if(laid_out, [&](const auto& entry) { return entry.first == page; });
    if (drawn == laid_out.end()) return;
    const Vec2 keys = nudge_with_arrow_keys(input);
    if (keys.x == 0 && keys.y == 0) return;

    const canvas::DrawnPage& d = drawn->second;
    const Vec2 centre{(d.rect.min.x + d.rect.max.x) / 2, (d.rect.min.y + d.rect.max.y) / 2};
    const Vec2 origin = canvas::screen_to_page_point(d, centre);
    auto unit = [&](Vec2 step) {
        const Vec2 v = canvas::screen_to_page_point(d, centre + step) - origin;
        const float length = std::hypot(v.x, v.y);
        return length > 0 ? v * (1 / length) : Vec2{};
    };
    const Vec2 offset = unit({1, 0}) * keys.x + unit({0, 1}) * keys.y;
    auto delta = source.page_move_delta(page, offset.x, offset.y);
    if (!delta) return;
    if (group) {
        pending = edits::QueuedEdit{selection.move_edit(page, *delta), {}, {}, {}};
        return;
    }
    auto boxes = source.page_images(page);
    if (!boxes || image->index >= boxes->size()) return;
    const std::array<double, 4>& b = (*boxes)[image->index];
    engine::ImageOperation move;
    move.kind = engine::ImageOperation::Kind::Move;
    move.rect = engine::Rect{b[0] + delta->x, b[1] + delta->y, b[2] + delta->x, b[3] + delta->y};
    pending = edits::QueuedEdit{engine::Edit{engine::edits::EditImage{page, image->index, std::move(move)}}, {}, {}, {}};
}

}  // namespace zantorel::gui::pagetools

#include <algorithm>
#include <chrono>
#include <utility>

#include <imgui.h>

#include "zantorel/base/detached_thread.hpp"
#include "zantorel/engine/added_item_preview.hpp"
#include "zantorel/gui/canvas/view.hpp"
#include "zantorel/gui/content/move_preview.hpp"
#include "zantorel/gui/fill_sign/signature_drag.hpp"
#include "zantorel/gui/input/page_layer.hpp"
#include "zantorel/gui/input/toolkit.hpp"

namespace zantorel::gui::content_ui {

namespace {

constexpr std::size_t kCopyStackBytes = 8u << 20;
constexpr std::chrono::milliseconds kWaitingRepaint{16};

void start_copy(engine::TextEditSnapshot snapshot, MoveKey key, const std::shared_ptr<PageCopyMailbox>& to,
                std::shared_ptr<Repainter> repainter) {
    auto job = std::make_shared<engine::TextEditSnapshot>(std::move(snapshot));
    std::weak_ptr<PageCopyMailbox> weak = to;
    auto body = [job, key, weak, repainter] {
        auto copy = engine::page_without_added_item(*job, key.item.page, key.item.index);
        // A record that moved on to another key dropped its mailbox: the copy goes.
        if (const auto mailbox = weak.lock()) mailbox->post(std::move(copy));
        if (repainter) repainter->request_repaint();
    };
    if (!base::start_detached_thread("move-preview", kCopyStackBytes, body)) body();
}

const engine::ListedAddedItem* find_item(const engine::OpenDocument& document, const AddedItemKey& key) {
    for (const PageAddedItem& p : page_items(document.added_items().items, key.page))
        if (p.index == key.index) return p.item;
    return nullptr;
}

void rekey(MoveBackground& record, std::optional<MoveKey> wanted) {
    record.clear();
    record.key = wanted;
}

}  // namespace

// The texture as the renderer takes it: premultiplied alpha, which a page raster's
// opaque pixels already are.
std::optional<MoveBackground::Texture> upload_raster(TextureHost* host, const render::RenderOutput& out) {
    if (!host || out.width == 0 || out.height == 0 || out.width > std::uint32_t(host->max_texture_size()) ||
        out.height > std::uint32_t(host->max_texture_size()) ||
        out.pixels.size() < std::size_t{out.width} * out.height * 4)
        return std::nullopt;
    const std::optional<ToolkitTexture> made = host->create_rgba(int(out.width), int(out.height), out.pixels);
    if (!made) return std::nullopt;
    return MoveBackground::Texture{*made, out.width, out.height};
}

MoveBackground::~MoveBackground() {
    // The texture goes with the renderer, which may be gone by now.
    pool.reset();
    building.reset();
}

void MoveBackground::clear() {
    if (background && host_) host_->destroy(background->texture);
    background.reset();
    pool.reset();
    building.reset();
    key.reset();
    requested_scale.reset();
    old_rect.reset();
    committed = false;
}

std::optional<MoveKey> wanted_move_key(const edits::TypedInput& input, std::uint64_t revision) {
    const edits::AddedSelection& s = input.added;
    if (!s.drag || s.drag->grip.kind != AddedGrip::Kind::Move || !s.selected || s.selected->page != s.drag->page)
        return std::nullopt;
    return MoveKey{revision, *s.selected};
}

void update_move_background(MoveBackground& record, Context& ui, const engine::OpenDocument& document,
                            const edits::TypedInput& input, float view_scale, std::uint32_t max_texture_side) {
    record.host_ = ui.texture_host();
    const std::optional<MoveKey> wanted = wanted_move_key(input, document.revision());
    if ((wanted || !record.committed) && record.key != wanted) {
        rekey(record, wanted);
        if (wanted) {
            if (std::optional<engine::TextEditSnapshot> snapshot = document.text_edit_snapshot()) {
                record.building = std::make_shared<PageCopyMailbox>();
                start_copy(std::move(*snapshot), *wanted, record.building, ui.repainter());
            }
            if (const engine::ListedAddedItem* item = find_item(document, wanted->item)) record.old_rect = item->item.rect();
        }
    }
    if (record.committed || !record.key) return;
    if (record.building) {
        std::optional<std::expected<engine::RenderSnapshot, std::string>> copy = record.building->take();
        if (!copy) {
            ui.request_repaint_after(kWaitingRepaint);
            return;
        }
        record.building.reset();
        if (!*copy) return;  // no background for this drag
        record.pool.emplace((*copy)->bytes, 1, (*copy)->params);
    }
    const std::vector<engine::PageRecord>& pages = document.summary().pages;
    if (!record.pool || record.key->item.page >= pages.size()) return;
    const engine::PageRecord& page = pages[record.key->item.page];
    // The renderer's own limit, when it is below 2048 pixels, caps the scale further.
    const double side = std::min<double>(2048, max_texture_side > 0 ? max_texture_side : 2048);
    const float capped = std::min(view_scale, static_cast<float>(side / std::max({page.width, page.height, 1.0})));
    const float scale = fill_sign::drag_render_scale(capped, page.width, page.height);
    const std::uint64_t scale_key = fill_sign::drag_render_key(capped, page.width, page.height);
    if (record.requested_scale != scale_key) {
        record.pool->submit({render::RasterRequest{record.key->item.page, scale_key, std::nullopt, scale}});
        record.requested_scale = scale_key;
    }
    while (std::optional<render::RenderOutput> out = record.pool->poll()) {
        if (out->error) {
            record.pool.reset();
            return;
        }
        if (out->request.key != scale_key) continue;  // a raster of an older scale
        if (record.background && record.host_) record.host_->destroy(record.background->texture);
        record.background = upload_raster(record.host_, *out);
    }
    if (record.pool && !record.background) ui.request_repaint_after(kWaitingRepaint);
}

Vec2 raster_uv(const canvas::DrawnPage& drawn, Vec2 screen) {
    const float x = (screen.x - drawn.rect.min.x) / std::max(drawn.rect.width(), 0.001f);
    const float y = (screen.y - drawn.rect.min.y) / std::max(drawn.rect.height(), 0.001f);
    const canvas::Fraction f = canvas::unrotate_fraction(drawn.rotation, {x, y});
    return {f.u, f.v};
}

bool paint_move_preview(const MoveBackground& record, ImDrawList* painter, const canvas::DrawnPage& drawn,
                        const Placement& at, std::uint64_t page, const edits::TypedInput& input,
                        std::optional<Vec2> pointer, std::uint64_t raster_texture) {
    if (!record.key || record.key->item.page != page || !record.old_rect || !record.background || raster_texture == 0 ||
        !usable_rect(*record.old_rect))
        return false;
    const Rect old = pdf_rect_to_screen(at, *record.old_rect);
    Vec2 offset;
    if (input.added.drag && !record.committed) {
        if (!pointer) return false;
        offset = *pointer - Vec2{input.added.drag->press_x, input.added.drag->press_y};
    } else if (record.committed && usable_rect(record.committed_rect)) {
        offset = pdf_rect_to_screen(at, record.committed_rect).min - old.min;
    } else {
        return false;
    }
    painter->PushClipRect(to_toolkit(drawn.rect.min), to_toolkit(drawn.rect.max), true);
    canvas::paint_rotated_texture(drawn, painter, reinterpret_cast<std::uintptr_t>(record.background->texture), 0, 0, 1, 1);
    const Rect grown = old.expanded(1);
    const std::array<Vec2, 4> corner{Vec2{grown.min.x, grown.min.y}, Vec2{grown.max.x, grown.min.y},
                                     Vec2{grown.max.x, grown.max.y}, Vec2{grown.min.x, grown.max.y}};
    painter->PushTextureID(static_cast<ImTextureID>(canvas::toolkit_texture(raster_texture)));
    painter->PrimReserve(6, 4);
    const auto base = static_cast<ImDrawIdx>(painter->_VtxCurrentIdx);
    for (const Vec2& c : corner) painter->PrimWriteVtx(to_toolkit(c + offset), to_toolkit(raster_uv(drawn, c)), IM_COL32_WHITE);
    for (const int i : {0, 1, 2, 0, 2, 3}) painter->PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
    painter->PopTextureID();
    painter->PopClipRect();
    return true;
}

bool paint_move_preview_over_pages(const MoveBackground& record, const canvas::DrawnPage& drawn, const Placement& at,
                                   std::uint64_t page, const edits::TypedInput& input, std::optional<Vec2> pointer,
                                   std::uint64_t raster_texture) {
    return paint_move_preview(record, page_layer_painter(), drawn, at, page, input, pointer, raster_texture);
}

void clear_move_background_for(MoveBackground& record, std::uint64_t page) {
    if (record.committed && record.key && record.key->item.page == page) record.clear();
}

void after_applied_edit(MoveBackground& record, const engine::Edit& edit, std::uint64_t revision,
                        std::optional<engine::Rect> new_rect, std::uint64_t raster_texture) {
    const auto* moved = edit.get_if<engine::edits::EditAddedItem>();
    const bool of_key = moved && record.key && record.key->item == AddedItemKey{moved->page, moved->item};
    if (of_key && record.background && new_rect) {
        record.key->revision = revision;
        record.committed_rect = *new_rect;
        record.committed = true;
        record.committed_raster = raster_texture;
        record.pool.reset();
        return;
    }
    record.clear();
}

}  // namespace zantorel::gui::content_ui

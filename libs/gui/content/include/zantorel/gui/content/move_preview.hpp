// While an added item is dragged by its body, the canvas shows the page without the
// item and the item's pixels (cut from the page's own raster) following the pointer.
// The page without the item is a copy of the document with the item taken out, saved on
// a thread of its own and drawn by a one-worker render pool at the view's scale (at most
// 2048 pixels, and the renderer's limit, on its longer side). Once the move's edit is
// in, the picture stays with the item at its new place until the page's next raster.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "zantorel/engine/document.hpp"
#include "zantorel/gui/canvas/mapping.hpp"
#include "zantorel/gui/content/added_items.hpp"
#include "zantorel/gui/fill_sign/mailbox.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/render/pool.hpp"

struct ImDrawList;

namespace zantorel::gui::content_ui {

struct MoveKey {
    std::uint64_t revision = 0;
    AddedItemKey item;
    friend bool operator==(const MoveKey&, const MoveKey&) = default;
};

using PageCopyMailbox = fill_sign::Mailbox<std::expected<engine::RenderSnapshot, std::string>>;

struct MoveBackground {
    struct Texture {
        ToolkitTexture texture = nullptr;
        std::uint32_t width = 0, height = 0;
    };
    std::optional<MoveKey> key;
    std::optional<std::uint64_t> requested_scale;
    std::optional<engine::Rect> old_rect;
    bool committed = false;
    engine::Rect committed_rect;
    // The page raster shown when the move was committed; a new one ends the preview.
    std::uint64_t committed_raster = 0;
    std::shared_ptr<PageCopyMailbox> building;
    std::optional<render::RenderPool> pool;
    std::optional<Texture> background;  // "added-content-move-background"

    MoveBackground() = default;
    MoveBackground(const MoveBackground&) = delete;
    MoveBackground& operator=(const MoveBackground&) = delete;
    ~MoveBackground();

    // Gives the texture back, stops the pool and the job, and forgets the key.
    void clear();

private:
    friend void update_move_background(MoveBackground&, Context&, const engine::OpenDocument&,
                                       const edits::TypedInput&, float, std::uint32_t);
    TextureHost* host_ = nullptr;
};

// A page raster as a texture of the renderer (premultiplied alpha, which a raster's
// opaque pixels already are); none past the renderer's limit or when it can't be made.
std::optional<MoveBackground::Texture> upload_raster(TextureHost* host, const render::RenderOutput& out);

// The key a frame wants: a drag of the selected item's body on its page.
std::optional<MoveKey> wanted_move_key(const edits::TypedInput& input, std::uint64_t revision);

// Once a frame after the selection is validated: keys the record, starts the page copy,
// asks for the background at `view_scale` and takes it in.
void update_move_background(MoveBackground& record, Context& ui, const engine::OpenDocument& document,
                            const edits::TypedInput& input, float view_scale, std::uint32_t max_texture_side);

// Over the page `page` as drawn, with its normal raster: the page without the item and
// the item's pixels moved by the drag (or to its committed place). Whether it painted.
bool paint_move_preview(const MoveBackground& record, ImDrawList* painter, const canvas::DrawnPage& drawn,
                        const Placement& at, std::uint64_t page, const edits::TypedInput& input,
                        std::optional<Vec2> pointer, std::uint64_t raster_texture);

// The same on the layer over the pages.
bool paint_move_preview_over_pages(const MoveBackground& record, const canvas::DrawnPage& drawn, const Placement& at,
                                   std::uint64_t page, const edits::TypedInput& input, std::optional<Vec2> pointer,
                                   std::uint64_t raster_texture);

// A new raster of `page` ends a committed preview of that page.
void clear_move_background_for(MoveBackground& record, std::uint64_t page);

// After an applied edit: the move of the keyed item commits the preview at `new_rect`
// (revision `revision`); any other edit, or no background yet, clears it.
void after_applied_edit(MoveBackground& record, const engine::Edit& edit, std::uint64_t revision,
                        std::optional<engine::Rect> new_rect, std::uint64_t raster_texture);

// The texture coordinates of a screen point of the drawn page in its unturned raster.
Vec2 raster_uv(const canvas::DrawnPage& drawn, Vec2 screen);

}  // namespace zantorel::gui::content_ui

// While a placed signature or initials picture is moved or resized, the page is shown
// as it will look without the stamp and the picture follows the pointer. The preview is
// made once per stamp and document revision: the engine's copy of the document without
// the stamp is saved on a "stamp-preview" thread, then one render worker draws that
// page from it at the view's scale (at most 2048 pixels on its longer side).
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "zantorel/engine/document.hpp"
#include "zantorel/engine/stamp_preview.hpp"
#include "zantorel/gui/canvas/mapping.hpp"
#include "zantorel/gui/fill_sign/mailbox.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/render/pool.hpp"

struct ImDrawList;

namespace zantorel::gui::fill_sign {

// The annotation being worked on: its page and its place in the page's Annots.
struct DragTarget {
    std::size_t page = 0;
    std::size_t annotation = 0;
    friend bool operator==(const DragTarget&, const DragTarget&) = default;
};

// Where a preview being built waits for the interface.
using StampPreviewMailbox = Mailbox<std::expected<engine::StampPreview, std::string>>;

struct SignatureDrag {
    struct Key {
        bool active = false;
        std::uint64_t revision = 0;
        std::size_t page = 0;
        std::size_t annotation = 0;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct Texture {
        ToolkitTexture texture = nullptr;
        std::uint32_t width = 0, height = 0;
    };

    Key key;
    std::shared_ptr<StampPreviewMailbox> building;  // the job making the preview, while it runs
    // The preview: the picture ("signature-drag-image") and the pool drawing the page without the stamp.
    std::optional<Texture> picture;
    std::optional<render::RenderPool> pool;
    bool requested = false;
    std::uint64_t requested_key = 0;
    bool arrived = false;
    std::uint64_t arrived_key = 0;
    std::optional<Texture> background;  // "signature-drag-background", of the arrived key
    std::int64_t rotation = 0;
    float opacity = 1;
    bool painted = false;  // the painter's; cleared whenever the preview is made again
    bool aspect_known = false;
    float aspect = 1;  // on-page width over height of the picture

    SignatureDrag() = default;
    SignatureDrag(const SignatureDrag&) = delete;
    SignatureDrag& operator=(const SignatureDrag&) = delete;
    ~SignatureDrag();

    bool has_preview() const { return picture.has_value() && pool.has_value(); }
    // Gives back both textures and stops the pool and the job.
    void drop(TextureHost* host);

    // Once a frame for the active document, before painting: makes or drops the preview
    // for `target` and keeps the page behind it drawn at `render_scale` pixels a point.
    void prepare(Context& ui, const engine::OpenDocument& document, std::optional<DragTarget> target,
                 float render_scale);

private:
    TextureHost* host_ = nullptr;
};

// The render key of the page behind the stamp: the scale, at most 2048 pixels on the
// page's longer side, in thousandths, truncated (0 for a negative or NaN scale, the
// largest key for one too large).
std::uint64_t drag_render_key(float render_scale, double page_width, double page_height);
float drag_render_scale(float render_scale, double page_width, double page_height);

// The picture's on-page width over height: its pixel ratio, turned over when the page
// and the stamp are turned by different quarter turns.
float drag_aspect(std::uint32_t width, std::uint32_t height, std::int64_t page_rotation, std::int64_t stamp_rotation);

// Paints the page without the stamp over the drawn page and the picture in `stamp_rect`
// (its proportions kept, centred), tinted with the stamp's opacity; nothing until the
// page behind it has arrived. Whether it painted.
bool paint_signature_drag(SignatureDrag& drag, ImDrawList* painter, const canvas::DrawnPage& page, Rect stamp_rect);

}  // namespace zantorel::gui::fill_sign

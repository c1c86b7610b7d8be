#include "zantorel/gui/fill_sign/signature_drag.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <utility>

#include <imgui.h>

#include "zantorel/base/detached_thread.hpp"
#include "zantorel/gui/canvas/view.hpp"
#include "zantorel/gui/fill_sign/section.hpp"
#include "zantorel/gui/input/toolkit.hpp"

namespace zantorel::gui::fill_sign {

namespace {

constexpr double kLongestSide = 2048;
constexpr std::size_t kPreviewStackBytes = 8u << 20;
constexpr std::chrono::milliseconds kWaitingRepaint{16};

std::optional<SignatureDrag::Texture> upload(TextureHost* host, std::uint32_t width, std::uint32_t height,
                                             std::span<const std::uint8_t> rgba) {
    if (!host || width == 0 || height == 0 || width > std::uint32_t(host->max_texture_size()) ||
        height > std::uint32_t(host->max_texture_size()) || rgba.size() < std::size_t{width} * height * 4)
        return std::nullopt;
    const std::optional<ToolkitTexture> made = host->create_rgba(int(width), int(height), rgba);
    if (!made) return std::nullopt;
    return SignatureDrag::Texture{*made, width, height};
}

void give_back(TextureHost* host, std::optional<SignatureDrag::Texture>& texture) {
    if (texture && host) host->destroy(texture->texture);
    texture.reset();
}

// The preview made off the interface thread; the result is dropped when the drag has
// moved on to another key.
void start_building(engine::StampPreviewWork work, const std::shared_ptr<StampPreviewMailbox>& to,
                    std::shared_ptr<Repainter> repainter) {
    auto job = std::make_shared<engine::StampPreviewWork>(std::move(work));
    std::weak_ptr<StampPreviewMailbox> weak = to;
    auto body = [job, weak, repainter] {
        std::expected<engine::StampPreview, std::string> result = engine::build_stamp_preview(std::move(*job));
        if (const auto mailbox = weak.lock()) mailbox->post(std::move(result));
        if (repainter) repainter->request_repaint();
    };
    if (!base::start_detached_thread("stamp-preview", kPreviewStackBytes, body)) body();
}

}  // namespace

float drag_render_scale(float render_scale, double page_width, double page_height) {
    const double longest = std::max({page_width, page_height, 1.0});
    return static_cast<float>(std::min<double>(render_scale, kLongestSide / longest));
}

std::uint64_t drag_render_key(float render_scale, double page_width, double page_height) {
    const double thousandths = double(drag_render_scale(render_scale, page_width, page_height)) * 1000;
    if (!(thousandths > 0)) return 0;
    if (thousandths >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(thousandths);
}

float drag_aspect(std::uint32_t width, std::uint32_t height, std::int64_t page_rotation, std::int64_t stamp_rotation) {
    const float ratio = float(width) / float(std::max<std::uint32_t>(height, 1));
    const std::int64_t turn = ((page_rotation - stamp_rotation) % 180 + 180) % 180;
    return turn != 0 && ratio > 0 ? 1 / ratio : ratio;
}

// The textures go with the renderer, which may be gone by now.
SignatureDrag::~SignatureDrag() {
    pool.reset();
    building.reset();
}

void SignatureDrag::drop(TextureHost* host) {
    give_back(host, picture);
    give_back(host, background);
    pool.reset();
    building.reset();
    requested = arrived = false;
}

void SignatureDrag::prepare(Context& ui, const engine::OpenDocument& document, std::optional<DragTarget> target,
                            float render_scale) {
    host_ = ui.texture_host();
    const Key wanted = target ? Key{true, document.revision(), target->page, target->annotation} : Key{};
    const std::vector<engine::PageRecord>& pages = document.summary().pages;
    if (wanted != key) {
        key = wanted;
        aspect_known = false;
        drop(host_);
        if (target) {
            auto work = engine::stamp_preview_work(document, target->page, target->annotation);
            if (work && *work) {
                building = std::make_shared<StampPreviewMailbox>();
                start_building(std::move(**work), building, ui.repainter());
            }
        }
    }
    if (building) {
        std::optional<std::expected<engine::StampPreview, std::string>> built = building->take();
        if (!built) return;
        building.reset();
        if (!*built || key.page >= pages.size()) return;
        engine::StampPreview& preview = **built;
        const auto [w, h] = preview.picture.size();
        aspect = drag_aspect(w, h, pages[key.page].rotation, preview.rotation);
        aspect_known = true;
        picture = upload(host_, w, h, preview.picture.rgba().view());
        if (!picture) return;
        pool.emplace(preview.render_pool());
        rotation = preview.rotation;
        opacity = preview.opacity;
        requested = arrived = painted = false;
    }
    if (!has_preview() || key.page >= pages.size()) return;
    const engine::PageRecord& page = pages[key.page];
    const float scale = drag_render_scale(render_scale, page.width, page.height);
    const std::uint64_t render_key = drag_render_key(render_scale, page.width, page.height);
    if (!requested || requested_key != render_key) {
        pool->submit({render::RasterRequest{key.page, render_key, std::nullopt, scale}});
        requested = true;
        requested_key = render_key;
    }
    if (std::optional<render::RenderOutput> out = pool->poll(); out && out->request.key == render_key) {
        if (out->error) {
            drop(host_);
            return;
        }
        give_back(host_, background);
        background = upload(host_, out->width, out->height, out->pixels);
        arrived = true;
        arrived_key = render_key;
    }
    if (!arrived || arrived_key != render_key) ui.request_repaint_after(kWaitingRepaint);
}

bool paint_signature_drag(SignatureDrag& drag, ImDrawList* painter, const canvas::DrawnPage& page, Rect stamp_rect) {
    if (!drag.has_preview() || !drag.background || !drag.arrived || drag.arrived_key != drag.requested_key) return false;
    canvas::paint_rotated_texture(page, painter, reinterpret_cast<std::uintptr_t>(drag.background->texture), 0, 0, 1, 1);
    const Rect at = fitted_rect(stamp_rect, {drag.aspect_known ? drag.aspect : 1.0f, 1.0f});
    const auto alpha = static_cast<std::uint8_t>(std::clamp(std::lround(double(drag.opacity) * 255), 0L, 255L));
    painter->AddImage(static_cast<ImTextureID>(drag.picture->texture), to_toolkit(at.min), to_toolkit(at.max), ImVec2(0, 0),
                      ImVec2(1, 1), IM_COL32(255, 255, 255, alpha));
    drag.painted = true;
    return true;
}

}  // namespace zantorel::gui::fill_sign

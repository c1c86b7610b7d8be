#include "zantorel/gui/edit_text/background.hpp"

#include <algorithm>
#include <chrono>

#include <imgui.h>

#include "zantorel/base/detached_thread.hpp"
#include "zantorel/gui/canvas/view.hpp"
#include "zantorel/gui/fill_sign/signature_drag.hpp"
#include "zantorel/gui/input/toolkit.hpp"

namespace zantorel::gui::edit_text {

namespace {

constexpr std::size_t kJobStackBytes = 8u << 20;
constexpr std::chrono::milliseconds kWaitingRepaint{16};

void start_copy(std::shared_ptr<const engine::TextEditSnapshot> snapshot, BackgroundKey key,
                const std::shared_ptr<content_ui::PageCopyMailbox>& to, std::shared_ptr<Repainter> repainter) {
    std::weak_ptr<content_ui::PageCopyMailbox> weak = to;
    auto body = [snapshot, key, weak, repainter] {
        auto copy = engine::page_without_paragraph(*snapshot, key.page, key.paragraph);
        // A background that moved on to another key dropped its mailbox: the copy goes.
        if (const auto mailbox = weak.lock()) mailbox->post(std::move(copy));
        if (repainter) repainter->request_repaint();
    };
    if (!base::start_detached_thread("text-background", kJobStackBytes, body)) body();
}

void start_extent(std::shared_ptr<const engine::TextEditSnapshot> snapshot, BackgroundKey key, ExtentAsked asked,
                  const std::shared_ptr<fill_sign::Mailbox<ExtentAnswer>>& to, std::shared_ptr<Repainter> repainter) {
    std::weak_ptr<fill_sign::Mailbox<ExtentAnswer>> weak = to;
    auto body = [snapshot, key, asked = std::move(asked), weak, repainter] {
        auto preview = engine::edited_paragraph_extent(*snapshot, key.page, key.paragraph, asked.text, asked.request);
        std::optional<engine::Rect> extent;
        if (preview && preview->found) extent = preview->box;
        if (const auto mailbox = weak.lock()) mailbox->post(ExtentAnswer{asked, extent});
        if (repainter) repainter->request_repaint();
    };
    if (!base::start_detached_thread("text-extent", kJobStackBytes, body)) body();
}

void predict_extent(EditorBackground& b, Context& ui, const edits::ParagraphEdit& session) {
    ExtentAsked now{session.text, edits::to_request(session)};
    if (b.predicting) {
        if (std::optional<ExtentAnswer> answer = b.predicting->take()) {
            b.predicting.reset();
            // An answer for what the session no longer holds is dropped.
            if (answer->asked == now) b.predicted_extent = answer->extent;
        } else {
            if (!(b.last_request == now)) b.waiting = now;
            ui.request_repaint_after(kWaitingRepaint);
            return;
        }
    }
    if (b.last_request == now || !b.snapshot || !b.key) return;
    b.last_request = now;
    b.waiting.reset();
    b.predicting = std::make_shared<fill_sign::Mailbox<ExtentAnswer>>();
    start_extent(b.snapshot, *b.key, std::move(now), b.predicting, ui.repainter());
}

void take_copy(EditorBackground& b, Context& ui) {
    std::optional<std::expected<engine::RenderSnapshot, std::string>> copy = b.building->take();
    if (!copy) {
        ui.request_repaint_after(kWaitingRepaint);
        return;
    }
    b.building.reset();
    if (*copy) b.preview_pool.emplace((*copy)->bytes, 1, (*copy)->params);
}

}  // namespace

EditorBackground::~EditorBackground() {
    // The texture goes with the renderer, which may be gone by now.
    preview_pool.reset();
    building.reset();
    predicting.reset();
}

void EditorBackground::clear() {
    if (picture && host) host->destroy(picture->texture);
    picture.reset();
    picture_key = 0;
    preview_pool.reset();
    building.reset();
    predicting.reset();
    waiting.reset();
    requested_key.reset();
    predicted_extent.reset();
    last_request.reset();
    snapshot.reset();
    key.reset();
}

std::optional<BackgroundKey> background_key(const edits::ParagraphEdit* session, std::uint64_t revision) {
    if (!session) return std::nullopt;
    return BackgroundKey{revision, session->page, session->paragraph};
}

void update_editor_background(EditorBackground& b, Context& ui, const engine::OpenDocument& document,
                              const edits::ParagraphEdit* session, float desired_scale,
                              std::uint32_t max_texture_side) {
    b.host = ui.texture_host();
    const std::optional<BackgroundKey> wanted = background_key(session, document.revision());
    if (b.key != wanted) {
        b.clear();
        b.key = wanted;
        if (wanted) {
            if (std::optional<engine::TextEditSnapshot> copied = document.text_edit_snapshot()) {
                b.snapshot = std::make_shared<const engine::TextEditSnapshot>(std::move(*copied));
                b.building = std::make_shared<content_ui::PageCopyMailbox>();
                start_copy(b.snapshot, *wanted, b.building, ui.repainter());
            }
        }
    }
    if (!session || !b.key) return;
    predict_extent(b, ui, *session);
    if (b.building) take_copy(b, ui);
    const std::vector<engine::PageRecord>& pages = document.summary().pages;
    if (!b.preview_pool || session->page >= pages.size()) return;
    const engine::PageRecord& page = pages[session->page];
    const double side = std::min<double>(2048, max_texture_side > 0 ? max_texture_side : 2048);
    const float capped = std::min(desired_scale, static_cast<float>(side / std::max({page.width, page.height, 1.0})));
    const float scale = fill_sign::drag_render_scale(capped, page.width, page.height);
    const std::uint64_t raster_key = fill_sign::drag_render_key(capped, page.width, page.height);
    if (b.requested_key != raster_key) {
        b.preview_pool->submit({render::RasterRequest{session->page, raster_key, std::nullopt, scale}});
        b.requested_key = raster_key;
    }
    while (std::optional<render::RenderOutput> out = b.preview_pool->poll()) {
        if (out->error) {
            b.preview_pool.reset();
            if (b.picture && b.host) b.host->destroy(b.picture->texture);
            b.picture.reset();
            return;
        }
        if (out->request.key != raster_key) continue;  // a raster of an older zoom
        std::optional<content_ui::MoveBackground::Texture> made = content_ui::upload_raster(b.host, *out);
        if (!made) continue;
        if (b.picture && b.host) b.host->destroy(b.picture->texture);
        b.picture = made;
        b.picture_key = raster_key;
    }
    if (b.picture_key != raster_key) ui.request_repaint_after(kWaitingRepaint);
}

bool picture_in_use(const EditorBackground& b, const edits::ParagraphEdit& session) {
    if (!b.picture || !b.key || b.key->page != session.page || b.key->paragraph != session.paragraph) return false;
    // Invisible text keeps its backdrop: the picture would show the page under it.
    return !session.snapshot || !session.snapshot->paragraph.invisible;
}

void paint_editor_background(const EditorBackground& b, const canvas::DrawnPage& drawn, ImDrawList* painter) {
    if (!b.picture) return;
    canvas::paint_rotated_texture(drawn, painter, reinterpret_cast<std::uintptr_t>(b.picture->texture), 0, 0, 1, 1);
}

}  // namespace zantorel::gui::edit_text

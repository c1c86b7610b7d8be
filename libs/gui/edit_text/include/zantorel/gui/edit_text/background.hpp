// The picture of the page without the paragraph being edited, painted under its editing
// frame so that the page's own text does not show through, and where the engine says
// the edited paragraph would end up. The paragraph-less copy is a save and the extent a
// rewrite on a scratch copy, so both run on threads of their own; results that arrive
// for an older key, text or request are dropped.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "zantorel/engine/document.hpp"
#include "zantorel/gui/canvas/mapping.hpp"
#include "zantorel/gui/content/move_preview.hpp"
#include "zantorel/gui/edits/paragraph_session.hpp"
#include "zantorel/gui/fill_sign/mailbox.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/render/pool.hpp"

struct ImDrawList;

namespace zantorel::gui::edit_text {

// The session the picture is for: the document's revision, the page and the paragraph.
struct BackgroundKey {
    std::uint64_t revision = 0;
    std::uint64_t page = 0;
    std::uint64_t paragraph = 0;
    friend bool operator==(const BackgroundKey&, const BackgroundKey&) = default;
};

// The edited paragraph's text and request, and where the engine would draw it.
struct ExtentAsked {
    std::string text;
    edits::TextEditRequest request;
    friend bool operator==(const ExtentAsked&, const ExtentAsked&) = default;
};
struct ExtentAnswer {
    ExtentAsked asked;
    std::optional<engine::Rect> extent;
};

struct EditorBackground {
    std::optional<BackgroundKey> key;
    std::shared_ptr<content_ui::PageCopyMailbox> building;
    std::optional<render::RenderPool> preview_pool;
    std::optional<std::uint64_t> requested_key;
    std::optional<content_ui::MoveBackground::Texture> picture;  // "text-editor-background"
    std::uint64_t picture_key = 0;
    std::optional<engine::Rect> predicted_extent;
    std::optional<ExtentAsked> last_request;
    // The extent being worked out, and what was asked meanwhile.
    std::shared_ptr<fill_sign::Mailbox<ExtentAnswer>> predicting;
    std::optional<ExtentAsked> waiting;
    std::shared_ptr<const engine::TextEditSnapshot> snapshot;

    EditorBackground() = default;
    EditorBackground(const EditorBackground&) = delete;
    EditorBackground& operator=(const EditorBackground&) = delete;
    ~EditorBackground();
    // Gives the picture back, stops the pool and forgets the key.
    void clear();
    TextureHost* host = nullptr;
};

// The key a session makes at the document's revision; none without one.
std::optional<BackgroundKey> background_key(const edits::ParagraphEdit* session, std::uint64_t revision);

// Every frame before the editing frame is drawn: rekeys, starts the copy and the
// extent work, asks for the picture at `desired_scale` (device pixels a PDF unit) and
// takes in what finished.
void update_editor_background(EditorBackground& background, Context& ui, const engine::OpenDocument& document,
                              const edits::ParagraphEdit* session, float desired_scale,
                              std::uint32_t max_texture_side);
// Whether the picture lies under the session's frame.
bool picture_in_use(const EditorBackground& background, const edits::ParagraphEdit& session);
// The picture over the page as drawn, with PAINTER (the pages' own, under the bars that
// float over them), limited to its clipping.
void paint_editor_background(const EditorBackground& background, const canvas::DrawnPage& drawn, ImDrawList* painter);

}  // namespace zantorel::gui::edit_text

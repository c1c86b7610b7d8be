// The page view: one document tab drawn in the area the central panel or the dock
// gives it, once per frame. It shows the bars above the pages, decides whether input
// reaches the pages, fits and lays the pages out, draws them in its scroll area with
// their rasters, and afterwards records the raster demand and carries out what the
// pass asked for.
//
// Steps that belong to parts of the interface built elsewhere are hooks: a hook that
// is not installed draws nothing and asks for nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "zantorel/engine/document.hpp"
#include "zantorel/gui/canvas/notices.hpp"
#include "zantorel/gui/canvas/tab.hpp"
#include "zantorel/gui/input/context.hpp"

namespace zantorel::gui::canvas {

// What the application tells the page view about itself in one frame.
struct PageViewState {
    // The input gate and the wheel zoom read these.
    bool modal_dialog_open = false;
    bool print_dialog_open = false;       // the open dialog is Print (its previews stay)
    bool save_prompt_waiting = false;
    bool prompt_open = false;             // the password, unlock, link or remote-link prompt
    bool update_installing = false;
    bool command_palette_open = false;
    bool search_panel_shown = false;      // the right side panel shows the search panel
    // The active canvas tool, as far as the frame itself looks at it.
    bool hand_tool = false;
    bool text_tool = false;               // Select or Column select: text can be selected
    bool camera_corners_tool = false;
    bool form_preparation = false;        // form-preparation mode
    bool content_editing = false;         // content-editing mode
    // The renderer's largest texture side in pixels.
    std::uint32_t max_texture_side = 0;
};

// Input may reach the pages: no dialog, save prompt, prompt, update or command palette.
bool input_allowed(const PageViewState& state);
// The wheel and pinches may zoom: prompts and updates do not stop it.
bool wheel_zoom_allowed(const PageViewState& state, bool ui_enabled, bool window_focused);

// One page as the per-page hooks get it.
struct PageLayerCall {
    std::size_t page = 0;
    DrawnPage drawn;
    bool input_allowed = true;
    // A hover note the hooks may leave for the frame (shown beside the pointer).
    std::optional<std::string>* hover_text = nullptr;
};

// The answer of the find bar's body.
struct FindBarAnswer {
    enum class Step : std::uint8_t { None, Previous, Next };
    bool close = false;
    Step step = Step::None;
};

struct PageViewHooks {
    // The organise grid, drawn instead of the pages.
    std::function<void(Context&, DocumentTab&, const engine::OpenDocument&)> organise_frame;
    // The editing states brought up to date before drawing, with the raster scale.
    std::function<void(Context&, DocumentTab&, const engine::OpenDocument&, float)> editing_states;
    // Per drawn page: the content-editing layers (under the page border), then the
    // pointer tools, overlays, find matches and the text selection (over it).
    std::function<void(Context&, DocumentTab&, const PageLayerCall&)> content_layers;
    std::function<void(Context&, DocumentTab&, const PageLayerCall&)> page_handlers;
    // After the pages: the object context menu of the page area.
    std::function<void(Context&, DocumentTab&)> object_context_menu;
    // The row of actions for selected text; the chosen action code. Copy (22) is the
    // frame's own; every other code is handed to `text_selection_action`.
    std::function<std::optional<std::uint8_t>(Context&, DocumentTab&)> text_selection_row;
    std::function<void(Context&, DocumentTab&, std::uint8_t)> text_selection_action;
    // The body of the find bar.
    std::function<FindBarAnswer(Context&, DocumentTab&, std::size_t searched_pages)> find_bar;
    // The camera corners bar, the floating editors, the keys of the tools and the
    // dispatch of the requests the pass raised, the quick bar's body, and a pending
    // linked-PDF action.
    std::function<void(Context&, DocumentTab&, const Rect&)> camera_bar;
    std::function<void(Context&, DocumentTab&)> floating_editors;
    std::function<void(Context&, DocumentTab&)> tool_keys;
    std::function<void(Context&, DocumentTab&)> dispatch_requests;
    std::function<void(Context&)> quick_bar;
    std::function<void(Context&, DocumentTab&)> linked_pdf;
    // The signatures panel's summary of the document's signatures.
    std::function<std::optional<SignatureStatus>(const engine::OpenDocument&)> signature_status;
};

// The application as the page view uses it.
class PageViewApp {
public:
    virtual ~PageViewApp() = default;
    // The tab of index `index`, or null.
    virtual DocumentTab* tab(std::size_t index) = 0;
    // The open document of `id`, or null when it is no longer open.
    virtual const engine::OpenDocument* document(engine::DocId id) = 0;
    // The page list of an open document as the canvas reads it.
    virtual std::span<const PageGeometry> page_geometry(engine::DocId id) = 0;
    virtual PageViewState state() = 0;
    virtual const PageViewHooks& hooks() = 0;
    // What a button of the bars asked for.
    virtual void apply_notice_request(engine::DocId id, const NoticeRequest& request) = 0;
};

// Draws tab `tab_index` into the current toolkit window's remaining area.
void page_view(PageViewApp& app, std::size_t tab_index, Context& ui);

// The message the page view shows for a document without pages.
void no_pages_message(Context& ui);

}  // namespace zantorel::gui::canvas

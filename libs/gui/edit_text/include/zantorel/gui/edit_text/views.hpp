// The text tool on one drawn page: the paragraphs' frames with their hover, drags and
// clicks, and the editing frame of the open session with its text field.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "zantorel/engine/edit.hpp"
#include "zantorel/gui/edit_text/session.hpp"
#include "zantorel/gui/input/context.hpp"

namespace zantorel::gui::edit_text {

struct FramesCall {
    const PageOnScreen& at;
    const PageText& text;
    Rect visible;              // the canvas's visible part
    bool pointer_free = true;  // no other tool of the canvas took the pointer
    std::uint64_t revision = 0;
};

// The page's fonts registered for the session's text, and its map of them renewed.
void refresh_session_fonts(Context& ui, edits::ParagraphEdit& session, const PageText& text,
                           std::span<const edit::PageFontEntry> fonts);
// The same once for each session and revision of the document: for a new session (one
// opened again on the paragraph after Escape too) and for every change of the document
// under one (a format change, a font loaded). A page whose reading is on its way
// registers them once it is in; with no session open the next one registers them anew.
void keep_session_fonts(Context& ui, TextTool& tool, edits::TypedInput& input, const engine::OpenDocument& document);

// Draws every paragraph's frame and runs hover, press, drag and click: a click starts
// a session, a finished drag leaves its edit in `pending`. True when the pointer was
// claimed.
bool paragraph_frames(Context& ui, TextTool& tool, edits::TypedInput& input, const FramesCall& call,
                      std::optional<engine::Edit>& pending);

// The open session's editing frame on its page: outline, handles, backdrop and the
// text field; what the field made of the session this frame.
// With a background, its picture of the page without the paragraph lies under the
// text, and the engine's extent of the edited paragraph widens the frame.
FieldOutcome editing_overlay(Context& ui, edits::TypedInput& input, const PageOnScreen& at, const Rect& visible,
                             std::uint64_t doc, const EditorBackground* background = nullptr);

// The parts of `outer` that lie outside `inner`: a band above and below, and one at
// each side between them; none where `inner` holds it.
std::vector<Rect> parts_outside(const Rect& outer, const Rect& inner);

// A paragraph whose editing ended, drawn as it was typed over its old words while its
// rewrite is being applied: the text on its backdrop, taking no input.
void landing_paragraph(Context& ui, const edits::ParagraphEdit& paragraph, const PageOnScreen& at,
                       const Rect& visible);

}  // namespace zantorel::gui::edit_text

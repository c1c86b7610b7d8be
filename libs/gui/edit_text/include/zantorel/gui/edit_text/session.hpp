// The text tool's record of one tab (the paragraphs and runs of each drawn page for
// the document's revision, the paragraph being dragged) and the steps that start and
// end an editing session in the tab's typed input.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "zantorel/edit/images.hpp"
#include "zantorel/engine/document.hpp"
#include "zantorel/gui/edit_text/background.hpp"
#include "zantorel/gui/edit_text/frames.hpp"
#include "zantorel/engine/page_text_reading.hpp"
#include "zantorel/gui/edits/paragraph_session.hpp"

namespace zantorel::gui::edit_text {

// A page's paragraphs and runs as the engine read them at one revision.
struct PageText {
    std::uint64_t revision = 0;
    std::shared_ptr<const std::vector<edit::Paragraph>> paragraphs;
    std::shared_ptr<const std::vector<edit::TextRun>> runs;
    std::shared_ptr<const std::vector<std::vector<edit::TextRise>>> rises;  // by run
    std::shared_ptr<const std::vector<edit::ImagePlacement>> images;
    // Nothing of the page yet: its reading for this revision is on its way.
    bool waiting = false;
};

// A paragraph's frame being dragged by its border or a handle.
struct ParagraphDrag {
    std::size_t page = 0;
    std::size_t paragraph = 0;
    std::uint64_t revision = 0;
    Vec2 press;
    FrameHandle handle = FrameHandle::Move;
};

struct TextTool {
    std::map<std::size_t, PageText> pages;
    std::optional<ParagraphDrag> drag;
    EditorBackground background;
    // The document's revision the open session was last checked against.
    std::optional<std::uint64_t> session_revision;
    // The revision, page and paragraph whose fonts the session registered last.
    std::optional<std::array<std::uint64_t, 3>> fonts_registered;
    // The page's fonts as the format bar offers them and the session draws in, read once
    // a revision. While a page's reading for a new revision is on its way they stay those
    // of the last revision: that reading brings the new ones.
    struct FontEntries {
        std::uint64_t revision = 0;
        std::size_t page = 0;
        std::vector<edit::PageFontEntry> fonts;
    };
    std::optional<FontEntries> font_entries;
    const std::vector<edit::PageFontEntry>& page_fonts(const engine::OpenDocument& doc, std::size_t page);

    // The page's text for the document's revision, read once. A page first asked is
    // read at once; a page read at an earlier revision is read again beside the frame
    // (after an edit of the document it would take the frame tens of milliseconds):
    // until its reading is in it answers an empty, waiting reading and is among `wanted`.
    const PageText& page_text(const engine::OpenDocument& doc, std::size_t page);
    // Pages read at an earlier revision, read again beside the frame when asked.
    std::set<std::size_t> read_before;
    // Pages asked for whose reading waits, and the revision each reading under way is for.
    std::set<std::size_t> wanted;
    std::map<std::size_t, std::uint64_t> reading;
    // Takes a page's reading made beside the frame, when the document is still at its revision.
    void take_reading(std::size_t page, std::uint64_t revision, std::uint64_t current, engine::PageTextReading read);
    // The view's layers switched: what is shown and editable changed without a new
    // revision, so every page read is read again beside the frame, as after one.
    void layers_switched();
};

// How the text field left the session this frame.
enum class FieldOutcome : std::uint8_t { Cancel, Finish, Keep };

// Starts editing paragraph `index` of the page: nothing while an edit waits; a
// changed session that was open is queued as its "Edit text" and kept with it until
// the edit went in. False when nothing started.
bool start_session(edits::TypedInput& input, bool edit_waiting, const PageText& text, const PageOnScreen& at,
                   std::size_t index, float frame_width, bool by_press);
// Cancel drops the session; Finish queues its edit when it changed anything.
void end_session(edits::TypedInput& input, FieldOutcome outcome);
// The frame of a one-line paragraph reaches to the nearer of the page's and the
// visible area's right edges, less 6 pixels.
float initial_frame_width(const Rect& paragraph, bool one_line, const Rect& page, const Rect& visible);

// After an undo, a redo or another tool's edit the session's index may name another
// paragraph: the session finds its paragraph again or ends, so that finishing it never
// rewrites another. A commit of its own that waits relocates when it goes in.
void follow_document(TextTool& tool, edits::TypedInput& input, const engine::OpenDocument& doc);

// The session's frame on screen: as last drawn, moved, its text frame, its start.
Rect session_frame(const edits::ParagraphEdit& session, const PageOnScreen& at);

// Whether the text tool takes the pointer on this page before the canvas's object
// selection and added items: a paragraph drag under way, another paragraph under the
// pointer while one is edited, the edited frame's handles and border, or a paragraph's
// handles and border at the press (or hover) point.
// `on_image_behind`: the pointer lies on an added image painted behind the page's
// content; over a paragraph the text tool takes it first.
bool text_tool_claims_pointer(const TextTool& tool, const edits::TypedInput& input, const PageOnScreen& at,
                              const PageText& text, const FrameInput& in, bool on_image_behind = false);

// The edit a finished paragraph drag makes: "Move objects" for the border, "Edit text"
// with the new frame for a handle; none when the frame did not change.
std::optional<engine::Edit> drag_edit(const ParagraphDrag& drag, const edit::Paragraph& paragraph, const PageOnScreen& at,
                                      const Rect& old_screen, const Rect& new_screen);

}  // namespace zantorel::gui::edit_text

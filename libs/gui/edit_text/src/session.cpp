#include "zantorel/gui/edit_text/session.hpp"

#include <algorithm>

namespace zantorel::gui::edit_text {

namespace {

const PageText& waiting_text() {
    static const PageText waiting{0, std::make_shared<const std::vector<edit::Paragraph>>(),
                                  std::make_shared<const std::vector<edit::TextRun>>(),
                                  std::make_shared<const std::vector<std::vector<edit::TextRise>>>(),
                                  std::make_shared<const std::vector<edit::ImagePlacement>>(), true};
    return waiting;
}

}  // namespace

const PageText& TextTool::page_text(const engine::OpenDocument& doc, std::size_t page) {
    const std::uint64_t revision = doc.revision();
    auto found = pages.find(page);
    if (found != pages.end() && found->second.revision == revision && found->second.paragraphs) return found->second;
    // A new revision makes every page's reading stale; those pages are read again beside
    // the frame.
    if (found == pages.end() || found->second.revision != revision) {
        for (const auto& [read, text] : pages)
            if (text.revision != revision) read_before.insert(read);
        std::erase_if(pages, [&](const auto& entry) { return entry.second.revision != revision; });
    }
    if (read_before.contains(page)) {
        wanted.insert(page);
        return waiting_text();
    }
    PageText& text = pages[page];
    text.revision = revision;
    text.paragraphs = std::make_shared<const std::vector<edit::Paragraph>>(doc.page_paragraphs(page));
    text.runs = std::make_shared<const std::vector<edit::TextRun>>(doc.page_text_runs(page));
    text.rises = std::make_shared<const std::vector<std::vector<edit::TextRise>>>(engine::read_text_rises(doc, page));
    text.images = std::make_shared<const std::vector<edit::ImagePlacement>>(doc.page_images(page));
    return text;
}

void TextTool::take_reading(std::size_t page, std::uint64_t revision, std::uint64_t current,
                            engine::PageTextReading read) {
    if (const auto under_way = reading.find(page); under_way != reading.end() && under_way->second == revision)
        reading.erase(under_way);
    if (revision != current) return;
    PageText& text = pages[page];
    text.revision = revision;
    text.paragraphs = std::make_shared<const std::vector<edit::Paragraph>>(std::move(read.paragraphs));
    text.runs = std::make_shared<const std::vector<edit::TextRun>>(std::move(read.runs));
    text.rises = std::make_shared<const std::vector<std::vector<edit::TextRise>>>(std::move(read.rises));
    text.images = std::make_shared<const std::vector<edit::ImagePlacement>>(std::move(read.images));
    text.waiting = false;
    if (!font_entries || font_entries->page == page) font_entries = FontEntries{revision, page, std::move(read.fonts)};
    read_before.erase(page);
    wanted.erase(page);
}

void TextTool::layers_switched() {
    for (const auto& [page, text] : pages) read_before.insert(page);
    pages.clear();
    // A reading under way began with the layers as they were; the page is read anew.
    reading.clear();
}

const std::vector<edit::PageFontEntry>& TextTool::page_fonts(const engine::OpenDocument& doc, std::size_t page) {
    const std::uint64_t revision = doc.revision();
    if (font_entries && font_entries->page == page &&
        (font_entries->revision == revision || page_text(doc, page).waiting))
        return font_entries->fonts;
    font_entries = FontEntries{revision, page, doc.page_fonts(page)};
    return font_entries->fonts;
}

bool start_session(edits::TypedInput& input, bool edit_waiting, const PageText& text, const PageOnScreen& at,
                   std::size_t index, float frame_width, bool by_press) {
    if (edit_waiting || input.queued_edit || !text.paragraphs || index >= text.paragraphs->size()) return false;
    input.paragraph_press = by_press;
    if (std::optional<edits::ParagraphEdit> old = edits::take_if_changed(std::exchange(input.paragraph_edit, std::nullopt))) {
        engine::Edit edit = edits::paragraph_text_edit(*old);
        input.queued_edit = edits::QueuedEdit{std::move(edit), std::move(old), {}, {}};
    }
    input.paragraph_edit = edits::new_paragraph_session(at.page, index, *text.paragraphs,
                                                        text.runs ? *text.runs : std::vector<edit::TextRun>{},
                                                        at.zoom(), frame_width);
    if (text.rises && input.paragraph_edit->snapshot) input.paragraph_edit->snapshot->rises = *text.rises;
    return true;
}

void end_session(edits::TypedInput& input, FieldOutcome outcome) {
    if (outcome == FieldOutcome::Keep || !input.paragraph_edit) return;
    edits::ParagraphEdit session = std::move(*input.paragraph_edit);
    input.paragraph_edit.reset();
    input.paragraph_press = false;
    if (outcome == FieldOutcome::Cancel || input.queued_edit) return;
    if (std::optional<engine::Edit> edit = edits::finished_session_edit(session))
        input.queued_edit = edits::QueuedEdit{std::move(*edit), std::move(session), {}, {}};
}

float initial_frame_width(const Rect& paragraph, bool one_line, const Rect& page, const Rect& visible) {
    const float width = paragraph.width();
    if (!one_line) return width;
    const float right = std::min(page.max.x, visible.max.x) - 6;
    return std::max(width, right - paragraph.min.x);
}

void follow_document(TextTool& tool, edits::TypedInput& input, const engine::OpenDocument& doc) {
    if (!input.paragraph_edit) {
        tool.session_revision.reset();
        return;
    }
    const std::uint64_t revision = doc.revision();
    const std::optional<std::uint64_t> seen = std::exchange(tool.session_revision, revision);
    if (!seen || *seen == revision) return;
    if (input.queued_edit && input.queued_edit->committing_paragraph) return;
    if (input.paragraph_edit->rereading) return;
    if (!edits::relocate(*input.paragraph_edit, doc)) input.paragraph_edit.reset();
}

Rect session_frame(const edits::ParagraphEdit& s, const PageOnScreen& at) {
    if (s.widget_frame) return at.to_screen(*s.widget_frame);
    if (s.moved) return at.to_screen(s.frame);
    if (s.snapshot && s.snapshot->paragraph.frame) {
        const geom::Rect& f = *s.snapshot->paragraph.frame;
        return at.to_screen({f.x0, f.y0, f.x1, f.y1});
    }
    return at.to_screen(s.pdf_rect);
}

bool text_tool_claims_pointer(const TextTool& tool, const edits::TypedInput& input, const PageOnScreen& at,
                              const PageText& text, const FrameInput& in, bool on_image_behind) {
    if (!text.paragraphs) return tool.drag && tool.drag->page == at.page;
    const std::vector<edit::Paragraph>& paragraphs = *text.paragraphs;
    const std::span<const edit::TextRun> runs =
        text.runs ? std::span<const edit::TextRun>(*text.runs) : std::span<const edit::TextRun>{};
    const bool modifier = in.modifiers.ctrl || in.modifiers.shift || in.modifiers.command || in.modifiers.mac_cmd;
    const std::optional<Vec2> pointer = in.pointer.latest;
    // An image added behind the page's text does not hide the paragraphs over it.
    if (pointer && on_image_behind && !modifier && !in.pointer.is_down(PointerButton::Secondary) &&
        std::ranges::any_of(paragraphs, [&](const edit::Paragraph& p) {
            return at.to_screen(edits::paragraph_rect(p)).contains(*pointer);
        }))
        return true;
    if (tool.drag) return tool.drag->page == at.page;
    if (input.paragraph_edit && input.paragraph_edit->page == at.page) {
        const edits::ParagraphEdit& s = *input.paragraph_edit;
        if (s.handle) return true;
        if (!pointer) return false;
        const std::optional<std::size_t> under = paragraph_at(paragraphs, runs, at, *pointer);
        if (!modifier && under && *under != s.paragraph) return true;
        return frame_handle_at(session_frame(s, at).expanded(2), *pointer).has_value();
    }
    const std::optional<Vec2> tested = in.pointer.is_down(PointerButton::Primary) ? in.pointer.press_origin : pointer;
    if (!tested || modifier) return false;
    std::optional<std::size_t> found = paragraph_at(paragraphs, runs, at, *tested);
    if (!found) found = paragraph_by_frame(paragraphs, at, *tested);
    return found && frame_handle_at(at.to_screen(edits::paragraph_rect(paragraphs[*found])), *tested).has_value();
}

std::optional<engine::Edit> drag_edit(const ParagraphDrag& drag, const edit::Paragraph& paragraph, const PageOnScreen& at,
                                      const Rect& old_screen, const Rect& new_screen) {
    if (old_screen == new_screen) return std::nullopt;
    const PdfBox before = at.to_pdf(old_screen), after = at.to_pdf(new_screen);
    if (drag.handle == FrameHandle::Move) {
        // The listing numbers a page's paragraphs as the text tools do.
        constexpr std::uint8_t kTextObject = 0;  // the engine's kind of paragraphs
        engine::PageObjectRef ref{kTextObject, drag.paragraph};
        return engine::Edit(engine::edits::MoveObjects{drag.page, {ref}, after[0] - before[0], after[1] - before[1]});
    }
    const PdfBox rect = edits::paragraph_rect(paragraph);
    const geom::Rect frame{rect[0] + (after[0] - before[0]), rect[1] + (after[1] - before[1]),
                           rect[2] + (after[2] - before[2]), rect[3] + (after[3] - before[3])};
    engine::ParagraphStyle style;
    style.frame = frame;
    style.offset = geom::Point{frame.x0 - rect[0], frame.y1 - rect[3]};
    style.width = frame.x1 - frame.x0 + 0.01;
    return engine::Edit(engine::edits::EditParagraph{drag.page, drag.paragraph, paragraph.text, std::move(style)});
}

}  // namespace zantorel::gui::edit_text

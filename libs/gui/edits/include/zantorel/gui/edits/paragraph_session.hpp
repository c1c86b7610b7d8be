// The editing session of one existing paragraph: how it starts from the engine's
// reading of the page, the request its changes make of the engine's "Edit text", the
// new baseline after a format change went in, and how it finds its paragraph again
// after the document changed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zantorel/engine/document.hpp"
#include "zantorel/engine/edit.hpp"
#include "zantorel/gui/edits/typed_input.hpp"

namespace zantorel::gui::edits {

// What a session asks of the engine's text rewrite; every member absent when unchanged.
using TextEditRequest = engine::ParagraphStyle;

// The interface style of a PDF font: the family a TeX name gives ("CMR10" a serif,
// "CMSS10" a sans, "CMTT10" a typewriter face), else from words in its name (monospace
// before sans before serif), bold and italic from the flags or the name, the size to
// one decimal.
engine::AddedText style_from_pdf_font(std::string_view font_name, double size, std::array<double, 3> colour, bool bold,
                                      bool italic);
engine::AddedText paragraph_style(const edit::Paragraph& paragraph);

// The paragraph's frame: its text-frame rectangle when it has one, else its box.
PdfBox paragraph_rect(const edit::Paragraph& paragraph);

// A new session for paragraph `index` of `paragraphs` (the page's list), with the
// page's runs; `zoom` is the width in pixels of one PDF unit and `frame_width` the
// frame's width on screen.
ParagraphEdit new_paragraph_session(std::uint64_t page, std::uint64_t index, std::span<const edit::Paragraph> paragraphs,
                                    std::vector<edit::TextRun> runs, float zoom, float frame_width);

bool has_changes(const ParagraphEdit& session);
TextEditRequest to_request(const ParagraphEdit& session);
// The "Edit text" edit of the session's request, text, page and paragraph.
engine::Edit paragraph_text_edit(const ParagraphEdit& session);
// The edit a finished session queues: none when nothing changed.
std::optional<engine::Edit> finished_session_edit(const ParagraphEdit& session);
// The session kept only when it changed something.
std::optional<ParagraphEdit> take_if_changed(std::optional<ParagraphEdit> session);

// After a format change went in: today's values become the baseline.
void rebaseline(ParagraphEdit& session);
// After the format change `committed` went in: its values become the baseline, so that
// what changed in the session since it was asked is still a change.
void rebaseline_to(ParagraphEdit& session, const ParagraphEdit& committed);
// The paragraph as the document has it now, styles and spacing kept.
void load_paragraph(ParagraphEdit& session, const edit::Paragraph& paragraph, std::vector<edit::TextRun> runs,
                    std::vector<std::vector<edit::TextRise>> rises);
// Finds the session's paragraph in the document's current reading of its page: the
// first with the same text and a box within 0.01; false when none is (or the session
// has no snapshot), and the caller ends the session.
bool relocate(ParagraphEdit& session, const engine::OpenDocument& document);

}  // namespace zantorel::gui::edits

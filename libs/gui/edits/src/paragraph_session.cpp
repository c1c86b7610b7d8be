#include "zantorel/gui/edits/paragraph_session.hpp"

#include <algorithm>
#include <cmath>

#include "zantorel/edit/text_fonts.hpp"
#include "zantorel/engine/page_text_reading.hpp"

namespace zantorel::gui::edits {

namespace {

std::string ascii_lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

bool contains_any(std::string_view name, std::initializer_list<std::string_view> words) {
    return std::ranges::any_of(words, [&](std::string_view w) { return name.find(w) != std::string_view::npos; });
}

// The bytes of `text` that hold whole characters: a range ending inside a character
// is widened to the character's end.
std::size_t to_char_boundary(std::string_view text, std::size_t at) {
    at = std::min(at, text.size());
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    return at;
}

bool face_changed(const ParagraphEdit& s) {
    return s.style.family != s.initial_style.family || s.style.bold != s.initial_style.bold ||
           s.style.italic != s.initial_style.italic;
}

// A double changed when it is not exactly the same (a NaN always is).
bool differs(double a, double b) { return !(a == b); }

bool same_box(const geom::Rect& a, const geom::Rect& b) {
    return std::abs(a.x0 - b.x0) <= 0.01 && std::abs(a.y0 - b.y0) <= 0.01 && std::abs(a.x1 - b.x1) <= 0.01 &&
           std::abs(a.y1 - b.y1) <= 0.01;
}

// What a style range carries, moved out of the paragraph-level request.
bool move_to_range(TextEditRequest& request, edit::StyleRange& range) {
    bool any = false;
    const auto take = [&](auto& from, auto& to) {
        if (!from) return;
        to = std::move(from);
        from.reset();
        any = true;
    };
    take(request.font_size, range.font_size);
    take(request.colour, range.colour);
    take(request.letter_spacing, range.letter_spacing);
    take(request.horizontal_scaling, range.horizontal_scaling);
    take(request.font_resource, range.font_resource);
    take(request.standard_face, range.standard_face);
    take(request.underline, range.underline);
    return any;
}

}  // namespace

engine::AddedText style_from_pdf_font(std::string_view font_name, double size, std::array<double, 3> colour, bool bold,
                                      bool italic) {
    const std::string lower = ascii_lower(font_name);
    const std::optional<edit::StandardFace> tex = edit::tex_font_face(font_name);
    engine::AddedText style;
    style.family = edit::font_family_class(font_name);
    style.bold = bold || (tex && tex->bold) || contains_any(lower, {"bold", "black", "heavy", "semibold", "demi"});
    style.italic = italic || (tex && tex->italic) || contains_any(lower, {"italic", "oblique", "slanted"});
    style.size = std::round(size * 10) / 10;
    style.color = colour;
    return style;
}

engine::AddedText paragraph_style(const edit::Paragraph& paragraph) {
    return style_from_pdf_font(paragraph.base_font, paragraph.size, paragraph.color, paragraph.bold, paragraph.italic);
}

PdfBox paragraph_rect(const edit::Paragraph& paragraph) {
    const geom::Rect r = paragraph.frame.value_or(paragraph.bbox);
    return {std::min(r.x0, r.x1), std::min(r.y0, r.y1), std::max(r.x0, r.x1), std::max(r.y0, r.y1)};
}

ParagraphEdit new_paragraph_session(std::uint64_t page, std::uint64_t index, std::span<const edit::Paragraph> paragraphs,
                                    std::vector<edit::TextRun> runs, float zoom, float frame_width) {
    ParagraphEdit session;
    session.page = page;
    session.paragraph = index;
    if (index >= paragraphs.size()) return session;
    const edit::Paragraph& paragraph = paragraphs[index];
    session.text = session.initial_text = paragraph.text;
    session.style = session.initial_style = paragraph_style(paragraph);
    session.pdf_rect = paragraph_rect(paragraph);
    session.multi_line = paragraph.rows.size() >= 2;
    zoom = std::max(zoom, 0.01f);
    session.font_px = std::clamp(zoom * static_cast<float>(paragraph.size), 8.0f, 72.0f);
    session.frame_width = frame_width;
    session.snapshot = ParagraphEdit::Snapshot{paragraph, std::move(runs), {}};
    return session;
}

bool has_changes(const ParagraphEdit& s) {
    return s.moved || s.text != s.initial_text || !(s.style == s.initial_style) ||
           differs(s.style.size, s.initial_style.size) || differs(s.line_spacing, s.initial_line_spacing) ||
           differs(s.character_spacing, s.initial_character_spacing) ||
           differs(s.horizontal_scale, s.initial_horizontal_scale) || s.underline != s.initial_underline;
}

TextEditRequest to_request(const ParagraphEdit& s) {
    TextEditRequest request;
    if (differs(s.style.size, s.initial_style.size)) request.font_size = s.style.size;
    if (s.style.color != s.initial_style.color) request.colour = s.style.color;
    if (differs(s.line_spacing, s.initial_line_spacing) && s.line_spacing > 0) request.line_spacing = s.line_spacing;
    if (differs(s.character_spacing, s.initial_character_spacing)) request.letter_spacing = s.character_spacing;
    if (differs(s.horizontal_scale, s.initial_horizontal_scale)) request.horizontal_scaling = s.horizontal_scale;
    if (face_changed(s)) request.standard_face = edit::StandardFace{s.style.family, s.style.bold, s.style.italic};
    if (s.underline != s.initial_underline) request.underline = s.underline;
    if (s.style.align != s.initial_style.align) request.alignment = static_cast<edit::TextAlign>(s.style.align);
    if (s.font_resource) request.font_resource = s.font_resource;
    if (s.selection && s.selection->first < s.selection->second) {
        edit::StyleRange range;
        range.start = to_char_boundary(s.text, s.selection->first);
        range.end = to_char_boundary(s.text, s.selection->second);
        if (range.start < range.end && move_to_range(request, range)) request.ranges.push_back(std::move(range));
    }
    if (s.moved) {
        const PdfBox& f = s.frame;
        request.frame = geom::Rect{f[0], f[1], f[2], f[3]};
        request.offset = geom::Point{f[0] - s.pdf_rect[0], f[3] - s.pdf_rect[3]};
        request.width = f[2] - f[0];
    }
    return request;
}

engine::Edit paragraph_text_edit(const ParagraphEdit& s) {
    TextEditRequest request = to_request(s);
    // Ranges and document fonts take the styled writer, which also covers invisible text.
    if (!request.ranges.empty() || request.font_resource)
        return engine::edits::EditStyledText{s.page, s.paragraph, s.text, std::move(request)};
    return engine::edits::EditParagraph{s.page, s.paragraph, s.text, std::move(request)};
}

std::optional<engine::Edit> finished_session_edit(const ParagraphEdit& s) {
    if (s.text == s.initial_text && to_request(s).empty()) return std::nullopt;
    return paragraph_text_edit(s);
}

std::optional<ParagraphEdit> take_if_changed(std::optional<ParagraphEdit> session) {
    if (session && has_changes(*session)) return session;
    return std::nullopt;
}

void rebaseline(ParagraphEdit& s) {
    s.selection.reset();
    s.moved = false;
    s.widget_frame.reset();
    s.text_extent.reset();
    s.font_resource.reset();
    s.handle.reset();
    s.initial_style = s.style;
    s.initial_line_spacing = s.line_spacing;
    s.initial_character_spacing = s.character_spacing;
    s.initial_horizontal_scale = s.horizontal_scale;
    s.initial_underline = s.underline;
    s.initial_text = s.text;
    s.focus_request = true;
}

void rebaseline_to(ParagraphEdit& s, const ParagraphEdit& committed) {
    rebaseline(s);
    s.initial_style = committed.style;
    s.initial_line_spacing = committed.line_spacing;
    s.initial_character_spacing = committed.character_spacing;
    s.initial_horizontal_scale = committed.horizontal_scale;
    s.initial_underline = committed.underline;
    s.initial_text = committed.text;
}

void load_paragraph(ParagraphEdit& s, const edit::Paragraph& paragraph, std::vector<edit::TextRun> runs,
                    std::vector<std::vector<edit::TextRise>> rises) {
    s.snapshot = ParagraphEdit::Snapshot{paragraph, std::move(runs), std::move(rises)};
    s.pdf_rect = paragraph_rect(paragraph);
    s.multi_line = paragraph.rows.size() >= 2;
    s.text = s.initial_text = paragraph.text;
}

bool relocate(ParagraphEdit& s, const engine::OpenDocument& document) {
    if (!s.snapshot) return false;
    const std::vector<edit::Paragraph> paragraphs = document.page_paragraphs(s.page);
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        const edit::Paragraph& found = paragraphs[i];
        if (found.text != s.snapshot->paragraph.text || !same_box(found.bbox, s.snapshot->paragraph.bbox)) continue;
        s.paragraph = i;
        s.snapshot = ParagraphEdit::Snapshot{found, document.page_text_runs(s.page), engine::read_text_rises(document, s.page)};
        s.focus_request = true;
        return true;
    }
    return false;
}

}  // namespace zantorel::gui::edits

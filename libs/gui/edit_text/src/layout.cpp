#include "zantorel/gui/edit_text/layout.hpp"

#include <algorithm>
#include <cmath>

#include "zantorel/base/utf8.hpp"
#include "zantorel/edit/paragraphs.hpp"
#include "zantorel/fonts/admission.hpp"
#include "zantorel/fonts/builtin.hpp"
#include "zantorel/gui/edit_text/frames.hpp"
#include "zantorel/gui/edit_text/views.hpp"
#include "zantorel/gui/theme/font_atlas.hpp"

namespace zantorel::gui::edit_text {

namespace {

constexpr std::string_view kDocumentFamily = "pdf-source-";

// The full height (ascender to descender) of the interface faces, in ems.
constexpr double kFullHeightPerEm = 1.2;

float font_px(double size, float zoom) { return std::clamp(static_cast<float>(size) * zoom, 1.0f, 300.0f); }

bool on_char_boundary(std::string_view text, std::size_t i) {
    return i == 0 || i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
}

// Whether the user changed the family, boldness or slant (any one of them).
bool face_changed(const edits::ParagraphEdit& s) {
    return s.style.family != s.initial_style.family || s.style.bold != s.initial_style.bold ||
           s.style.italic != s.initial_style.italic;
}

bool nothing_changed(const edits::ParagraphEdit& s, std::string_view text) {
    return text == s.initial_text && s.style == s.initial_style && s.line_spacing == s.initial_line_spacing &&
           s.character_spacing == s.initial_character_spacing && s.horizontal_scale == s.initial_horizontal_scale &&
           s.underline == s.initial_underline;
}

RichTextStyle plain_style(const edits::ParagraphEdit& s) {
    RichTextStyle style;
    style.px = s.font_px;
    style.family = interface_family(s.style);
    style.colour = colour_bytes(s.style.color);
    style.italic = s.style.italic;
    return style;
}

// A line of the paragraph: the union of its runs' boxes and its first run's baseline.
struct SourceLine {
    geom::Rect box;
    double reference = 0;
};

std::vector<SourceLine> source_lines(const edit::Paragraph& p, std::span<const edit::TextRun> runs) {
    std::vector<SourceLine> lines;
    for (const std::vector<std::size_t>& row : p.rows) {
        bool first = true;
        SourceLine line;
        for (std::size_t r : row) {
            if (r >= runs.size()) continue;
            const geom::Rect& b = runs[r].bbox;
            if (first) {
                line.box = b;
                line.reference = runs[r].baseline;
                first = false;
            } else {
                line.box = {std::min(line.box.x0, b.x0), std::min(line.box.y0, b.y0), std::max(line.box.x1, b.x1),
                            std::max(line.box.y1, b.y1)};
            }
        }
        if (!first) lines.push_back(line);
    }
    return lines;
}

// Where a run stands in its line against the line's first run: how far its baseline is
// raised (below it: negative) and how far along the line it starts from where the run
// before it ends when the two meet without white space (a logo's kerned letters, a
// superscript), in points.
struct PlaceInLine {
    double rise = 0;
    double kern = 0;
    std::optional<std::size_t> kerned_after;  // the run before it, when kerned
};

std::map<std::size_t, PlaceInLine> places_in_lines(const edit::Paragraph& p, std::span<const edit::TextRun> runs) {
    std::map<std::size_t, PlaceInLine> out;
    for (const std::vector<std::size_t>& row : p.rows) {
        if (row.empty() || row.front() >= runs.size()) continue;
        const double reference = runs[row.front()].baseline;
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (row[i] >= runs.size()) continue;
            const edit::TextRun& run = runs[row[i]];
            PlaceInLine place;
            if (std::abs(run.baseline - reference) > 0.05) place.rise = run.baseline - reference;
            if (i > 0 && row[i - 1] < runs.size()) {
                const edit::TextRun& before = runs[row[i - 1]];
                const double kern = run.bbox.x0 - before.bbox.x1;
                const bool joined = !before.text.empty() && !run.text.empty() &&
                                    !base::is_white_space(static_cast<unsigned char>(before.text.back())) &&
                                    !base::is_white_space(static_cast<unsigned char>(run.text.front()));
                if (joined && std::isfinite(kern) && std::abs(kern) < 0.5 * std::max(run.size, before.size)) {
                    place.kern = kern;
                    place.kerned_after = row[i - 1];
                }
            }
            out.emplace(row[i], place);
        }
    }
    return out;
}

// Centred text: lines that start at different places but all centre on the paragraph.
bool centred_paragraph(const edit::Paragraph& p, std::span<const edit::TextRun> runs) {
    if (p.rows.size() < 2) return false;
    const std::vector<double> lefts = edit::line_start_edges(p.rows, runs);
    if (lefts.size() < 2) return false;
    const auto [low, high] = std::ranges::minmax(lefts);
    if (high - low <= 0.5 * p.size) return false;
    const double centre = (p.bbox.x0 + p.bbox.x1) / 2;
    for (const SourceLine& line : source_lines(p, runs))
        if (std::abs((line.box.x0 + line.box.x1) / 2 - centre) > p.size) return false;
    return true;
}

float text_width(const TextMeasure& measure, const RichTextStyle& style, std::string_view text) {
    float width = 0;
    for (char32_t c : base::decode_utf8(text)) width += measure.advance(style, c);
    return width;
}

// The spaces before the text's last character that is not one.
std::size_t spaces_between_words(std::u32string_view text) {
    const std::size_t last = text.find_last_not_of(U" \n");
    if (last == std::u32string_view::npos) return 0;
    return static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(last), U' '));
}

// Where the paragraph's lines begin in its own text.
std::vector<std::size_t> line_breaks(const edit::Paragraph& p) {
    std::map<std::size_t, std::size_t> line_of_run;
    for (std::size_t line = 0; line < p.rows.size(); ++line)
        for (std::size_t r : p.rows[line]) line_of_run.emplace(r, line);
    std::vector<std::size_t> breaks;
    std::size_t current = 0;
    for (const edit::TextRunRange& range : p.ranges) {
        const auto found = line_of_run.find(range.run);
        if (found == line_of_run.end()) continue;
        if (found->second > current && range.start > 0) breaks.push_back(range.start);
        current = std::max(current, found->second);
    }
    return breaks;
}

// The line pitch in points for rows past the paragraph's last line.
double line_pitch(const edits::ParagraphEdit& s, std::string_view text, std::span<const SourceLine> lines) {
    if (s.line_spacing > 0) return s.line_spacing * s.style.size;
    const edit::Paragraph& p = s.snapshot->paragraph;
    double d = 1.5 * p.size;
    if (p.runs.size() == 1 && text.find('\n') == std::string_view::npos) {
        const std::size_t r = p.runs.front();
        d = r < s.snapshot->runs.size() ? edit::run_line_height(s.snapshot->runs[r]) : 1.2 * p.size;
    }
    for (std::size_t j = lines.size(); j >= 2; --j) {
        const double step = std::abs(lines[j - 1].reference - lines[j - 2].reference);
        if (step != 0) return step;
    }
    return d;
}

// Whether the rewrite keeps the paragraph's rows where its author broke them: it keeps
// their places (the frame neither moved nor given another alignment, not centred) and
// its own writer writes it (no face chosen for the whole of it).
bool keeps_row_places(const edits::ParagraphEdit& s, bool centred) {
    return !centred && !s.moved && s.style.align == s.initial_style.align && !face_changed(s) &&
           !s.snapshot->paragraph.frame;
}

}  // namespace

std::string interface_family(const engine::AddedText& style) {
    if (style.family == edit::StandardFamily::Courier) return "monospace";
    return style.bold ? "semibold" : "proportional";
}

LayoutJob layout_job(const edits::ParagraphEdit& s, std::string_view text, float zoom, float wrap_width,
                     const TextMeasure& measure) {
    LayoutJob job;
    job.plain = plain_style(s);
    const bool unchanged = nothing_changed(s, text);
    if (!unchanged) job.wrap_width = wrap_width;
    if (!s.snapshot) {
        job.sections.push_back({0, text.size(), job.plain, 0});
        return job;
    }
    const edit::Paragraph& p = s.snapshot->paragraph;
    const std::span<const edit::TextRun> runs = s.snapshot->runs;
    job.centred = centred_paragraph(p, runs);
    if (unchanged && text == p.text) job.source_breaks = line_breaks(p);
    else if (keeps_row_places(s, job.centred))
        for (std::size_t at : edit::kept_row_breaks(p, text, edit::rows_ended_early(p, runs)))
            job.source_breaks.push_back(at + 1);
    if (!job.centred)
        for (const SourceLine& line : source_lines(p, runs))
            job.row_indents.push_back(std::max(static_cast<float>((line.box.x0 - p.bbox.x0) * zoom), 0.0f));
    const std::size_t first_run = p.runs.empty() ? 0 : p.runs.front();
    const bool face = face_changed(s);
    // Letters drawn with a stand-in face among letters of the page's own faces (those a
    // rewrite wrote with a standard face where the page's subset lacks them) are sized by
    // their em, as their neighbours are: an interface face is sized by its full height,
    // about 1.2 em, and would show small and spread apart to the page's widths.
    const bool among_own_faces = !face && std::ranges::any_of(p.runs, [&](std::size_t r) {
        return r < runs.size() && s.document_fonts.contains(runs[r].resource);
    });
    const float spacing = static_cast<float>(s.character_spacing) * zoom;
    const std::map<std::size_t, PlaceInLine> places = places_in_lines(p, runs);
    std::optional<std::pair<std::size_t, std::size_t>> previous;  // the run and end of the section before
    for (const edit::TextRunRange& segment : edit::map_text_to_runs(p.text, p.ranges, first_run, text)) {
        if (!on_char_boundary(text, segment.start) || !on_char_boundary(text, segment.end) ||
            segment.end > text.size() || segment.run >= runs.size()) {
            job.sections.push_back({segment.start, segment.start, job.plain, 0});
            continue;
        }
        const edit::TextRun& run = runs[segment.run];
        engine::AddedText style = edits::style_from_pdf_font(run.base_font, run.size, run.color, run.bold, run.italic);
        if (s.style.family != s.initial_style.family) style.family = s.style.family;
        if (s.style.bold != s.initial_style.bold) style.bold = s.style.bold;
        if (s.style.italic != s.initial_style.italic) style.italic = s.style.italic;
        if (s.style.color != s.initial_style.color) style.color = s.style.color;
        if (s.style.size != s.initial_style.size) style.size = s.style.size;
        LayoutSection section;
        section.start = segment.start;
        section.end = segment.end;
        section.style.px = font_px(style.size, zoom);
        section.style.colour = colour_bytes(style.color);
        // A raised or lowered piece keeps its place against the line, and a piece that
        // follows the one before it on the page as it did keeps its kern.
        if (const auto place = places.find(segment.run); place != places.end()) {
            const double scale = zoom * style.size / std::max(run.size, 0.01);
            section.style.rise = static_cast<float>(place->second.rise * scale);
            const bool follows = previous && place->second.kerned_after == previous->first &&
                                 previous->second == segment.start && segment.start > 0 && segment.start < text.size() &&
                                 !base::is_white_space(static_cast<unsigned char>(text[segment.start - 1])) &&
                                 !base::is_white_space(static_cast<unsigned char>(text[segment.start]));
            if (follows) section.kern = static_cast<float>(place->second.kern * scale);
        }
        previous = std::pair{segment.run, segment.end};
        const auto document_family = s.document_fonts.find(run.resource);
        if (!face && document_family != s.document_fonts.end()) {
            section.style.family = document_family->second;
            section.style.italic = false;
        } else {
            section.style.family = interface_family(style);
            section.style.italic = style.italic;
            if (among_own_faces) section.style.px = font_px(style.size * kFullHeightPerEm, zoom);
        }
        if (!face) {
            const std::u32string source = base::decode_utf8(run.text);
            // Kerns inside the run are drawn as such (LayoutRise), not spread over it.
            const double kerns = segment.run < s.snapshot->rises.size() ? edit::kerns_of(s.snapshot->rises[segment.run]) : 0;
            const double run_width = run.bbox.x1 - run.bbox.x0 - kerns;
            const double spread = run_width * style.size / std::max(run.size, 0.01) * zoom;
            const float natural = text_width(measure, section.style, run.text);
            const float extra = static_cast<float>(spread) - natural;
            const float gaps = static_cast<float>(std::max<std::size_t>(source.size(), 2) - 1);
            // In the page's own face the letters already have the page's widths: what the
            // run is wider or narrower by lies in its word gaps (a justified line's), and
            // spread over every letter it would move them off the page's letters. Gaps
            // that would close or grow past an em are no word gaps: the letters take it.
            const std::size_t spaces = spaces_between_words(source);
            const bool own_face = document_family != s.document_fonts.end();
            const float per_gap = spaces > 0 ? extra / static_cast<float>(spaces) : 0.0f;
            const float space = measure.advance(section.style, U' ');
            if (own_face && spaces > 0 && space + per_gap > 0 && per_gap <= section.style.px)
                section.word_spacing = per_gap;
            else
                section.letter_spacing = extra / gaps;
        }
        section.letter_spacing += spacing;
        job.sections.push_back(std::move(section));
    }
    const double ratio = s.style.size == s.initial_style.size ? 1.0 : s.style.size / std::max(p.size, 0.01);
    const auto pixels = [&](double points) { return static_cast<float>(points * zoom * ratio); };
    for (const edit::TextRise& r : edit::map_text_to_rises(p, s.snapshot->rises, text))
        job.rises.push_back({r.start, r.end, pixels(r.rise), pixels(r.kern_before), pixels(r.kern_after)});
    return job;
}

namespace {

// A row's width without the space or line feed that ends it.
float row_width(const RichTextRow& row) {
    for (auto g = row.glyphs.rbegin(); g != row.glyphs.rend(); ++g)
        if (g->c != U' ' && g->c != U'\n') return g->x + g->advance - row.glyphs.front().x;
    return 0;
}

void set_left(RichTextRow& row, float left) {
    const float shift = left - row.left;
    for (RichTextGlyph& g : row.glyphs) g.x += shift;
    row.left = left;
}

Rect bounds_of(const std::vector<RichTextRow>& rows) {
    Rect b{{0, 0}, {0, 0}};
    bool first = true;
    for (const RichTextRow& row : rows) {
        const Rect r{{row.left, row.top}, {row.left + std::max(row_width(row), 1.0f), row.top + row.height}};
        if (first) {
            b = r;
            first = false;
            continue;
        }
        b = {{std::min(b.min.x, r.min.x), std::min(b.min.y, r.min.y)}, {std::max(b.max.x, r.max.x), std::max(b.max.y, r.max.y)}};
    }
    return b;
}

float indent_of(const LayoutJob& job, std::size_t row) {
    if (job.row_indents.empty()) return 0;
    return job.row_indents[std::min(row, job.row_indents.size() - 1)];
}

float rise_at(std::span<const LayoutRise> rises, std::size_t byte) {
    for (const LayoutRise& r : rises)
        if (r.start <= byte && byte < r.end) return r.rise;
    return 0;
}

// The kerns of the stretches off the baseline that begin or end at the byte.
float kern_at(std::span<const LayoutRise> rises, std::size_t byte) {
    float kern = 0;
    for (const LayoutRise& r : rises) kern += (r.start == byte ? r.kern_before : 0) + (r.end == byte ? r.kern_after : 0);
    return kern;
}

RichTextStyle risen(RichTextStyle style, float rise) {
    style.rise += rise;
    return style;
}

// The style's place in the list, added at its end when new.
std::uint32_t style_index(std::vector<RichTextStyle>& styles, const RichTextStyle& style) {
    const auto index = static_cast<std::uint32_t>(std::ranges::find(styles, style) - styles.begin());
    if (index == styles.size()) styles.push_back(style);
    return index;
}

}  // namespace

RichTextLayout lay_out(const LayoutJob& job, std::string_view text, const TextMeasure& measure) {
    RichTextLayout out;
    out.styles.push_back(job.plain);
    // Each section's style once.
    std::vector<std::uint32_t> style_of_section;
    for (const LayoutSection& section : job.sections) style_of_section.push_back(style_index(out.styles, section.style));
    // The last character of each section that is followed by spacing: before its last
    // character that is not a space.
    std::vector<std::size_t> spaced_until;
    for (const LayoutSection& section : job.sections) {
        std::size_t last = section.start;
        for (std::size_t i = section.start; i < section.end && i < text.size();) {
            const base::Utf8Char ch = base::decode_utf8(text, i);
            if (ch.c != U' ' && ch.c != U'\n') last = i;
            i += ch.length;
        }
        spaced_until.push_back(last);
    }
    std::size_t next_section = 0;
    const auto section_at = [&](std::size_t byte) -> const LayoutSection* {
        while (next_section < job.sections.size() && job.sections[next_section].end <= byte) ++next_section;
        if (next_section < job.sections.size() && job.sections[next_section].start <= byte) return &job.sections[next_section];
        return nullptr;
    };
    std::size_t next_break = 0;
    RichTextRow row;
    float x = 0;
    const auto close_row = [&] {
        out.rows.push_back(std::move(row));
        row = {};
        x = 0;
    };
    for (std::size_t i = 0; i < text.size();) {
        const base::Utf8Char ch = base::decode_utf8(text, i);
        while (next_break < job.source_breaks.size() && job.source_breaks[next_break] < i) ++next_break;
        if (next_break < job.source_breaks.size() && job.source_breaks[next_break] == i && !row.glyphs.empty()) close_row();
        const LayoutSection* section = section_at(i);
        if (section && section->start == i && !row.glyphs.empty()) x += section->kern;
        if (!row.glyphs.empty()) x += kern_at(job.rises, i);
        std::uint32_t style = section ? style_of_section[static_cast<std::size_t>(section - job.sections.data())] : 0;
        if (const float rise = rise_at(job.rises, i); rise != 0) style = style_index(out.styles, risen(out.styles[style], rise));
        RichTextGlyph glyph{i, ch.c, x, 0, style};
        if (ch.c != U'\n') glyph.advance = measure.advance(out.styles[style], ch.c);
        // The spacing goes between a section's characters: its text keeps its width.
        if (section && ch.c != U'\n' && i < spaced_until[static_cast<std::size_t>(section - job.sections.data())])
            glyph.advance += section->letter_spacing + (ch.c == U' ' ? section->word_spacing : 0.0f);
        // Wrapping: the row breaks after its last space, or before this character.
        if (job.wrap_width && ch.c != U'\n' && ch.c != U' ' &&
            x + glyph.advance > *job.wrap_width - indent_of(job, out.rows.size()) + 0.5f && !row.glyphs.empty()) {
            const auto space = std::find_if(row.glyphs.rbegin(), row.glyphs.rend(),
                                            [](const RichTextGlyph& g) { return g.c == U' '; });
            std::vector<RichTextGlyph> carried;
            // A word longer than the row breaks where it reaches the edge.
            if (space != row.glyphs.rend()) {
                carried.assign(space.base(), row.glyphs.end());
                row.glyphs.erase(space.base(), row.glyphs.end());
            }
            close_row();
            for (RichTextGlyph& g : carried) {
                g.x = x;
                x += g.advance;
                row.glyphs.push_back(g);
            }
            glyph.x = x;
        }
        row.glyphs.push_back(glyph);
        x += glyph.advance;
        i += ch.length;
        if (ch.c == U'\n') close_row();
    }
    out.rows.push_back(std::move(row));
    // Stacked by line height; the caller may move them.
    float top = 0;
    for (RichTextRow& r : out.rows) {
        float ascent = measure.ascent(job.plain), height = measure.line_height(job.plain);
        for (const RichTextGlyph& g : r.glyphs) {
            ascent = std::max(ascent, measure.ascent(out.styles[g.style]));
            height = std::max(height, measure.line_height(out.styles[g.style]));
        }
        r.top = top;
        r.baseline = ascent;
        r.height = height;
        top += height;
    }
    out.bounds = bounds_of(out.rows);
    return out;
}

RichTextLayout place_rows(const edits::ParagraphEdit& s, std::string_view text, float zoom, float frame_width,
                          const TextMeasure& measure) {
    const LayoutJob job = layout_job(s, text, zoom, frame_width, measure);
    RichTextLayout out = lay_out(job, text, measure);
    if (s.snapshot) {
        const edit::Paragraph& p = s.snapshot->paragraph;
        const std::vector<SourceLine> lines = source_lines(p, s.snapshot->runs);
        if (!lines.empty()) {
            const double ratio = s.style.size == s.initial_style.size ? 1.0 : s.style.size / std::max(p.size, 0.01);
            // A new size or a line spacing set stacks every row from the first line's
            // baseline, as the rewrite writes them: the spacing set, or the rows' own
            // spacing scaled with the size.
            const bool restacked = s.line_spacing > 0 || ratio != 1.0;
            const double d = line_pitch(s, text, lines) * (s.line_spacing > 0 ? 1.0 : ratio);
            const std::size_t n = lines.size();
            for (std::size_t i = 0; i < out.rows.size(); ++i) {
                RichTextRow& row = out.rows[i];
                const SourceLine& line = i < n ? lines[i] : lines.back();
                const double k = line.reference;
                const double h = restacked ? lines.front().reference - static_cast<double>(i) * d
                                 : i < n   ? k
                                           : k - static_cast<double>(i + 1 - n) * d;
                const float a = static_cast<float>((line.box.y1 - k) * zoom * ratio);
                row.top = static_cast<float>((p.bbox.y1 - h) * zoom) - a;
                row.baseline = a;
                row.height = std::max(a + static_cast<float>((k - line.box.y0) * zoom * ratio), 1.0f);
                const float left = job.centred ? (frame_width - row_width(row)) * 0.5f
                                               : static_cast<float>((line.box.x0 - p.bbox.x0) * zoom);
                set_left(row, left);
            }
        }
    }
    out.bounds = bounds_of(out.rows);
    return out;
}

FontFamilies page_font_families(const std::vector<PageFontChoice>& fonts) {
    FontFamilies out;
    for (std::size_t n = 0; n < fonts.size(); ++n)
        if (fonts[n].usable) out.by_resource.emplace(fonts[n].resource, std::string(kDocumentFamily) + std::to_string(n));
    for (std::size_t n = 0; n < fonts.size(); ++n) {
        if (!fonts[n].usable) continue;
        std::vector<std::string> faces{std::string(kDocumentFamily) + std::to_string(n)};
        const std::string key = fonts::font_name_key(fonts[n].font_name);
        for (std::size_t m = 0; m < fonts.size(); ++m)
            if (m != n && fonts[m].usable && fonts[m].resource != fonts[n].resource &&
                fonts::font_name_key(fonts[m].font_name) == key)
                faces.push_back(std::string(kDocumentFamily) + std::to_string(m));
        out.families.emplace_back(faces.front(), std::move(faces));
    }
    return out;
}

namespace {

// Whether the program is a TrueType or OpenType font file (or a collection of them).
bool font_file(base::ByteView program) {
    if (program.size() < 4) return false;
    const std::string_view tag(reinterpret_cast<const char*>(program.data()), 4);
    return tag == std::string_view("\0\1\0\0", 4) || tag == "OTTO" || tag == "true" || tag == "ttcf";
}

}  // namespace

std::map<std::string, std::string> font_family_choices(Context& ui, std::span<const edit::PageFontEntry> fonts,
                                                       std::u32string_view shown) {
    const std::set<char32_t> glyphs(shown.begin(), shown.end());
    std::vector<PageFontChoice> choices;
    DocumentFontOffer offer;
    offer.glyphs = glyphs;
    for (std::size_t n = 0; n < fonts.size(); ++n) {
        const edit::PageFontEntry& font = fonts[n];
        const base::ByteView program = font.program.view();
        // A bare CFF or Type 1 program (a TeX document's subsets) draws in the field though
        // it is no font file that could be embedded anew.
        const bool usable = program.size() <= fonts::kMaxFontFileSize &&
                            (!font_file(program) || fonts::validate_embeddable_font(program)) &&
                            document_face_draws(program, glyphs);
        choices.push_back({font.resource, font.display_name, usable});
        if (!usable) continue;
        FontFace face;
        face.name = std::string(kDocumentFamily) + std::to_string(n);
        auto bytes = std::make_shared<const base::ByteVec>(program.begin(), program.end());
        face.data = base::ByteView(*bytes);
        face.owner = std::move(bytes);
        offer.faces.push_back(std::move(face));
    }
    FontFamilies families = page_font_families(choices);
    for (auto& [name, faces] : families.families) offer.families.push_back(FontFamily{name, std::move(faces)});
    if (!families.by_resource.empty()) offer_document_fonts(ui, std::move(offer));
    return families.by_resource;
}

void refresh_session_fonts(Context& ui, edits::ParagraphEdit& session, const PageText& text,
                           std::span<const edit::PageFontEntry> fonts) {
    std::u32string shown;
    if (text.runs)
        for (const edit::TextRun& run : *text.runs) shown += base::decode_utf8(run.text);
    shown += base::decode_utf8(session.text);
    session.document_fonts = font_family_choices(ui, fonts, shown);
}

void keep_session_fonts(Context& ui, TextTool& tool, edits::TypedInput& input, const engine::OpenDocument& document) {
    if (!input.paragraph_edit) {
        tool.fonts_registered.reset();
        return;
    }
    edits::ParagraphEdit& s = *input.paragraph_edit;
    const std::array<std::uint64_t, 3> key{document.revision(), s.page, s.paragraph};
    if (tool.fonts_registered == key) return;
    const PageText& text = tool.page_text(document, s.page);
    if (text.waiting) return;
    refresh_session_fonts(ui, s, text, tool.page_fonts(document, s.page));
    tool.fonts_registered = key;
}

}  // namespace zantorel::gui::edit_text

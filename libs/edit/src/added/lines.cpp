// Lines of added text: breaking into lines, the drawable-character checks and the
// shaping of one line into plain and shaped segments.

#include <algorithm>
#include <cmath>

#include "scripts.hpp"
#include "zantorel/base/text.hpp"
#include "zantorel/edit/added_text.hpp"
#include "zantorel/edit/indic.hpp"
#include "zantorel/edit/lib.hpp"
#include "zantorel/edit/text_fonts.hpp"
#include "zantorel/fonts/bidi.hpp"
#include "zantorel/fonts/standard_text.hpp"

namespace zantorel::edit {

namespace {

using detail::any_char;
using detail::is_arabic_script;
using detail::is_letter_or_number;
using detail::is_thai;

double standard_width(const AddedText& item, std::string_view text) {
    return fonts::standard_font_text_width(item.standard_font(), text, item.size);
}

enum class CharClass : std::uint8_t { Other, Thai, Arabic };

ShapingFailure failure_of(const ScriptFaces& faces, ShapingFace face, std::string_view text) {
    if (!faces.has_face(face)) return ShapingFailure::FaceMissing;
    if (text.size() > fonts::kMaxShapedRowBytes) return ShapingFailure::TooComplex;
    return ShapingFailure::CannotShow;
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// The segments of one visual run, in the run's own order.
struct RunSegment {
    CharClass kind = CharClass::Other;
    std::string text;
};

std::vector<RunSegment> run_segments(std::string_view run, bool odd, const ScriptFaces& faces) {
    std::vector<RunSegment> out;
    base::for_each_utf8(run, [&](char32_t c) {
        if (detail::is_directional_formatting(c)) return;
        CharClass kind = CharClass::Other;
        if (is_thai(c))
            kind = CharClass::Thai;
        else if (is_arabic_script(c) || (odd && !is_letter_or_number(c) && faces.has_char(ShapingFace::Arabic, c)))
            kind = CharClass::Arabic;
        if (out.empty() || out.back().kind != kind) out.push_back({kind, {}});
        base::append_utf8(out.back().text, c);
    });
    return out;
}

EditResult<LineSegment> shaped_segment(const RunSegment& segment, bool odd, const ScriptFaces& faces) {
    if (segment.kind == CharClass::Other) {
        if (!odd) return LineSegment(segment.text);
        std::string reversed;
        reverse_mirrored(segment.text, reversed);
        return LineSegment(std::move(reversed));
    }
    const ShapingFace face = segment.kind == CharClass::Thai ? ShapingFace::Thai : ShapingFace::Arabic;
    auto clusters = faces.shape(face, segment.text, face == ShapingFace::Arabic && odd);
    if (!clusters) {
        const ShapingFailure kind = failure_of(faces, face, segment.text);
        return std::unexpected(face == ShapingFace::Thai ? thai_text_error(kind, segment.text)
                                                         : arabic_text_error(kind, segment.text));
    }
    return LineSegment(std::move(*clusters));
}

// A piece of a Thai line: a character of plain text or one shaped cluster.
struct Piece {
    std::string text;
    double width = 0;
};

std::vector<Piece> thai_pieces(const AddedText& item, const ShapedLine& line) {
    std::vector<Piece> pieces;
    for (const LineSegment& segment : line.segments) {
        if (const auto* plain = std::get_if<std::string>(&segment)) {
            base::for_each_utf8(*plain, [&](char32_t c) {
                std::string one;
                base::append_utf8(one, c);
                const double w = standard_width(item, one);
                pieces.push_back({std::move(one), w});
            });
        } else {
            for (const fonts::ShapedCluster& cluster : std::get<ShapedClusters>(segment))
                pieces.push_back({cluster.text, cluster.advance * item.size});
        }
    }
    return pieces;
}

void break_between_clusters(const std::vector<Piece>& pieces, double limit, std::vector<AddedLine>& lines) {
    std::string current;
    double width = 0;
    for (const Piece& piece : pieces) {
        if (!current.empty() && width + piece.width > limit) {
            lines.push_back({std::move(current), false});
            current.clear();
            width = 0;
        }
        current += piece.text;
        width += piece.width;
    }
    lines.push_back({std::move(current), false});
}

bool base_direction_is_rtl(std::string_view paragraph) {
    const fonts::BidiText bidi = fonts::BidiText::analyse(paragraph);
    return bidi.paragraph_count() > 0 && bidi.paragraph(0).level == 1;
}

void break_between_words(const AddedText& item, std::string_view paragraph, bool shaping, double limit,
                         const ScriptFaces& faces, std::vector<AddedLine>& lines) {
    const bool rtl = any_char(paragraph, is_arabic_script) && base_direction_is_rtl(paragraph);
    const auto width_of = [&](std::string_view text) {
        return added_text_line_width(item, text, shaping, rtl, faces);
    };
    const double space = shaping ? width_of(" ") : 0;
    std::string current;
    double sum = 0;
    for (std::string_view word : base::split_at_any(paragraph, " ")) {
        if (current.empty()) {
            current = std::string(word);
            sum = shaping ? width_of(word) : 0;
            continue;
        }
        std::string candidate = current + " " + std::string(word);
        const double word_width = shaping ? width_of(word) : 0;
        const double width = shaping ? sum + space + word_width : width_of(candidate);
        if (width > limit) {
            lines.push_back({std::move(current), rtl});
            current = std::string(word);
            sum = word_width;
        } else {
            current = std::move(candidate);
            sum = width;
        }
    }
    lines.push_back({std::move(current), rtl});
}

// The words of an edited paragraph: runs of characters that are not white space,
// the ideographic space excepted.
std::vector<std::string_view> paragraph_words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t start = std::string_view::npos;
    for (std::size_t i = 0; i < text.size();) {
        const base::Utf8Char ch = base::decode_utf8(text, i);
        const bool space = base::is_white_space(ch.c) && ch.c != 0x3000;
        if (space && start != std::string_view::npos) {
            words.push_back(text.substr(start, i - start));
            start = std::string_view::npos;
        } else if (!space && start == std::string_view::npos) {
            start = i;
        }
        i += ch.length;
    }
    if (start != std::string_view::npos) words.push_back(text.substr(start));
    return words;
}

}  // namespace

double measure_line_width(std::string_view line, const LineMeasure& m) {
    const double chars = static_cast<double>(base::decode_utf8(line).size());
    double width = 0;
    if (m.font && m.shaping) {
        const std::string ordered = m.indic ? indic_logical_to_visual(line) : std::string(line);
        width = text_width(*m.font, ordered, m.size, m.space_advance, m.char_spacing, m.word_spacing);
    } else if (!m.advances) {
        width = fonts::standard_font_text_width(m.standard, line, m.size) + chars * m.char_spacing;
    } else {
        base::for_each_utf8(line, [&](char32_t c) {
            const auto it = std::ranges::find(*m.advances, c, &std::pair<char32_t, double>::first);
            if (it != m.advances->end()) width += it->second * m.size;
        });
        width += chars * m.char_spacing;
    }
    return width * m.scale * m.second_scale;
}

std::vector<std::string> wrap_words_to_width(std::string_view text, double limit, const LineMeasure& measure) {
    std::vector<std::string> lines;
    std::string current;
    for (std::string_view word : paragraph_words(text)) {
        if (current.empty()) {
            current = std::string(word);
            continue;
        }
        std::string candidate = current + " " + std::string(word);
        if (measure_line_width(candidate, measure) > limit) {
            lines.push_back(std::move(current));
            current = std::string(word);
        } else {
            current = std::move(candidate);
        }
    }
    if (!current.empty() || lines.empty()) lines.push_back(std::move(current));
    return lines;
}

std::vector<AddedLine> wrap_added_text(const AddedText& item, const ScriptFaces& faces) {
    const double left = std::min(item.rect.x0, item.rect.x1), right = std::max(item.rect.x0, item.rect.x1);
    const double limit = std::isnan(item.size) ? right - left : std::max(right - left, item.size);
    std::vector<AddedLine> lines;
    for (std::string_view paragraph : base::split_at_any(item.text, "\n")) {
        const bool arabic = any_char(paragraph, is_arabic_script);
        const bool thai = any_char(paragraph, is_thai);
        if (thai && !arabic) {
            if (auto shaped = shape_added_text_line(item, paragraph, false, faces)) {
                break_between_clusters(thai_pieces(item, *shaped), limit, lines);
                continue;
            }
        }
        break_between_words(item, paragraph, arabic || thai, limit, faces, lines);
    }
    return lines;
}

double shaped_line_width(const AddedText& item, std::span<const LineSegment> segments) {
    double width = 0;
    for (const LineSegment& segment : segments) {
        if (const auto* plain = std::get_if<std::string>(&segment)) {
            width += standard_width(item, *plain);
        } else {
            for (const fonts::ShapedCluster& cluster : std::get<ShapedClusters>(segment))
                width += cluster.advance * item.size;
        }
    }
    return width;
}

EditResult<ShapedLine> shape_added_text_line(const AddedText& item, std::string_view line, bool right_to_left,
                                             const ScriptFaces& faces) {
    ShapedLine out;
    out.text = std::string(line);
    out.right_to_left = right_to_left;
    if (line.empty()) return out;
    const fonts::BidiText bidi = fonts::BidiText::analyse(line, std::uint8_t(right_to_left ? 1 : 0));
    const std::string_view analysed = bidi.text();
    for (std::size_t p = 0; p < bidi.paragraph_count(); ++p) {
        const fonts::BidiText::Paragraph paragraph = bidi.paragraph(p);
        for (const fonts::BidiText::Run& run : bidi.visual_runs(p, paragraph.start, paragraph.end)) {
            std::vector<RunSegment> segments =
                run_segments(analysed.substr(run.start, run.end - run.start), run.right_to_left, faces);
            if (run.right_to_left) std::ranges::reverse(segments);
            for (const RunSegment& segment : segments) {
                auto shaped = shaped_segment(segment, run.right_to_left, faces);
                if (!shaped) return std::unexpected(shaped.error());
                out.segments.push_back(std::move(*shaped));
            }
        }
    }
    out.width = shaped_line_width(item, out.segments);
    return out;
}

double added_text_line_width(const AddedText& item, std::string_view line, bool shaping, bool right_to_left,
                             const ScriptFaces& faces) {
    if (shaping)
        if (auto shaped = shape_added_text_line(item, line, right_to_left, faces)) return shaped->width;
    return standard_width(item, line);
}

std::optional<char32_t> first_unsupported_char(const AddedText& item, const ScriptFaces& faces) {
    AddedText rest = item;
    if (any_char(item.text, is_thai)) {
        std::optional<char32_t> missing;
        base::for_each_utf8(item.text, [&](char32_t c) {
            if (!missing && is_thai(c) && !faces.has_char(ShapingFace::Thai, c)) missing = c;
        });
        if (missing) return missing;
        std::string kept;
        base::for_each_utf8(item.text, [&](char32_t c) {
            if (!is_thai(c)) base::append_utf8(kept, c);
        });
        rest.text = std::move(kept);
    }
    std::optional<char32_t> found;
    base::for_each_utf8(rest.text, [&](char32_t c) {
        if (!found && is_arabic_script(c) && !detail::is_directional_formatting(c) &&
            !faces.has_char(ShapingFace::Arabic, c))
            found = c;
    });
    if (found) return found;
    if (faces.has_face(ShapingFace::Arabic) && any_char(rest.text, is_arabic_script)) {
        for (const AddedLine& line : wrap_added_text(rest, faces)) {
            auto shaped = shape_added_text_line(rest, line.text, line.right_to_left, faces);
            if (!shaped) continue;
            for (const LineSegment& segment : shaped->segments)
                if (const auto* plain = std::get_if<std::string>(&segment))
                    if (auto c = fonts::first_non_win_ansi_char_in_line(*plain)) return c;
        }
        return std::nullopt;
    }
    for (std::string_view line : base::split_at_any(rest.text, "\n"))
        if (auto c = fonts::first_non_win_ansi_char_in_line(line)) return c;
    return std::nullopt;
}

std::optional<char32_t> first_undrawable_char_skipping_arabic(std::string_view text, const ScriptFaces& faces) {
    std::optional<char32_t> found;
    base::for_each_utf8(text, [&](char32_t c) {
        if (found || c == '\n' || detail::is_arabic_letter(c)) return;
        const bool drawable = fonts::is_win_ansi_char(c) || (is_thai(c) && faces.has_char(ShapingFace::Thai, c));
        if (!drawable) found = c;
    });
    return found;
}

EditError thai_text_error(ShapingFailure kind, std::string_view text) {
    switch (kind) {
        case ShapingFailure::FaceMissing:
            return EditError::message_text(
                "Thai text needs a Thai font in this build; rebuild with TAVRIN_FONTS_DIR pointing to tavrin-fonts "
                "with a Thai face");
        case ShapingFailure::CannotShow: return EditError::message_text("the Thai font can't show " + quoted(text));
        case ShapingFailure::TooComplex: break;
    }
    return EditError::message_text("the Thai glyphs are too complex; use a shorter text box");
}

EditError arabic_text_error(ShapingFailure kind, std::string_view text) {
    switch (kind) {
        case ShapingFailure::FaceMissing:
            return EditError::message_text(
                "Arabic text needs Zantorel's Arabic font, which this build doesn't include (to build it in, set "
                "TAVRIN_FONTS_DIR to a tavrin-fonts checkout that has an Arab face)");
        case ShapingFailure::CannotShow: return EditError::message_text("the Arabic font can't show " + quoted(text));
        case ShapingFailure::TooComplex: break;
    }
    return EditError::message_text("the Arabic font's glyphs for " + quoted(text) + " are too complex");
}

std::string remove_char(std::string_view text, char32_t c) {
    std::string out;
    out.reserve(text.size());
    base::for_each_utf8(text, [&](char32_t ch) {
        if (ch != c) base::append_utf8(out, ch);
    });
    return out;
}

}  // namespace zantorel::edit

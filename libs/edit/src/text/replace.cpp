// Replacing the text of a text run: the run's show operations come out of the page
// content and new ones go where its first operation stood.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>

#include "reading.hpp"
#include "single_style.hpp"
#include "text_edits.hpp"
#include "zantorel/base/text.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/content/page.hpp"
#include "zantorel/edit/added_text.hpp"
#include "zantorel/edit/bidi.hpp"
#include "zantorel/edit/indic.hpp"
#include "zantorel/edit/paragraph_rewrite.hpp"
#include "zantorel/edit/paragraphs.hpp"
#include "zantorel/edit/splice.hpp"
#include "zantorel/fonts/standard_text.hpp"

namespace zantorel::edit {

namespace {

using content::Operation;
using cos::Object;

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

Object number(double x) { return content::number_object(x); }

Operation set_font(std::string_view resource, double size) {
    return Operation("Tf", {Object::name(resource), number(size)});
}

Operation show_codes(base::ByteView codes) { return Operation("Tj", {content::literal_string(base::as_chars(codes))}); }

std::string without_line_breaks(std::string_view text) {
    std::string out(text);
    std::ranges::replace(out, '\r', ' ');
    std::ranges::replace(out, '\n', ' ');
    return out;
}

// The font that shows the text and the operations that follow the line move.
struct Written {
    OperationList operations;
    std::optional<std::string> note;
};

// An accent the font lacks a letter with is placed as the page places it over its letters
// in that font, on any of its lines (as a rewrite of a paragraph places it).
EditResult<Written> written_in_source_font(const cos::Document& document, const detail::PageReading& reading,
                                           std::span<const TextRun> runs, const TextRun& run,
                                           const fonts::PdfFont& font, std::string_view visual) {
    const double advance = space_advance(document, reading.fonts, font);
    const double size = run.state.font ? run.state.font_size : run.size;
    std::vector<const TextRun*> page_runs;
    for (const TextRun& other : runs) page_runs.push_back(&other);
    const std::vector<AccentPlace> places = detail::accent_places_in(page_runs, run.state.font.value_or(run.resource));
    auto operations = encode_in_source_font(font, visual, size, advance, run.state.char_spacing,
                                            run.state.word_spacing, run.state.rise, places);
    if (!operations) return std::unexpected(operations.error());
    return Written{std::move(*operations), std::nullopt};
}

double written_width(const cos::Document& document, const cos::Dictionary& fonts, const TextRun& run,
                     const OperationList& written);
bool is_upright(const TextRun& run);

// Shows that follow one another with nothing between them, as the one TJ they make
// (the page's own row of a title, white and number drawn so, reads as one line again);
// the operations as they are where one of them is no show.
OperationList one_show(OperationList operations) {
    cos::Array items;
    for (const Operation& op : operations) {
        if (op.operands.size() != 1) return operations;
        if (op.is("Tj") && op.operands[0].as_string()) {
            items.push_back(op.operands[0]);
        } else if (const cos::Array* array = op.is("TJ") ? op.operands[0].as_array() : nullptr) {
            items.insert(items.end(), array->begin(), array->end());
        } else {
            return operations;
        }
    }
    if (operations.size() < 2) return operations;
    return {Operation("TJ", {Object::array(std::move(items))})};
}

// The page's glyphs [from, to) of an upright run drawn by the page's own codes for them
// (a font may give a letter more than one code, of other widths), with the moves the
// page set between them, and the move after the last where `move_after` (to where the
// page set the next glyph).
OperationList page_shows(const TextRun& run, const fonts::PdfFont& font, std::span<const PlacedGlyph> glyphs,
                         std::size_t from, std::size_t to, bool move_after,
                         const std::function<Operation(double)>& pen_move) {
    // What the run's letter and word spacing set after a glyph, which the shows written
    // in its state set again: the moves are what the page moved beyond it.
    const geom::Matrix m = geom::Matrix::multiply(run.text_matrix, run.ctm);
    const double unit = run.state.horizontal_scaling * std::hypot(m.a, m.b);
    const auto spacing_after = [&](const PlacedGlyph& glyph) {
        const bool word_space = glyph.code == 32 && font.code_bytes(glyph.code).size() == 1;
        return (run.state.char_spacing + (word_space ? run.state.word_spacing : 0)) * unit;
    };
    OperationList out;
    base::ByteVec pending;
    for (std::size_t g = from; g < to; ++g) {
        const base::ByteVec code = font.code_bytes(glyphs[g].code);
        pending.insert(pending.end(), code.begin(), code.end());
        const double move = g + 1 < glyphs.size()
                                ? glyphs[g + 1].origin.x - (glyphs[g].origin.x + glyphs[g].width) - spacing_after(glyphs[g])
                                : 0.0;
        if (std::fabs(move) < 1e-3 && g + 1 < to) continue;
        if (!pending.empty()) {
            out.push_back(show_codes(pending));
            pending.clear();
        }
        if (std::fabs(move) >= 1e-3 && (g + 1 < to || move_after)) out.push_back(pen_move(move));
    }
    return out;
}

// The page's shows of the run's words from glyph `first` on, as far as `wanted` keeps
// them: the glyphs they take with the page's moves between their letters (TeX's kerns)
// and the white between their words (wider after a colon), what of `wanted` they hold
// and the glyph after them.
struct KeptShows {
    OperationList operations;
    std::size_t letters = 0;
    std::size_t glyphs = 0;
};

KeptShows kept_page_shows(const TextRun& run, const fonts::PdfFont& font, std::span<const PlacedGlyph> glyphs,
                          std::size_t first, std::u32string_view wanted, double apart,
                          const std::function<Operation(double)>& pen_move) {
    std::size_t kept_glyphs = first, kept_letters = 0;
    {
        std::size_t g = first, at = 0;
        while (g < glyphs.size() && at < wanted.size()) {
            const bool space_glyph = glyphs[g].text == U" ";
            if (wanted[at] == U' ') {
                if (space_glyph) ++g;
                else if (g == 0 || !(glyphs[g].origin.x - (glyphs[g - 1].origin.x + glyphs[g - 1].width) > apart)) break;
                kept_glyphs = g;
                kept_letters = ++at;
                continue;
            }
            const std::u32string& letters = glyphs[g].text;
            if (space_glyph || letters.empty() || wanted.compare(at, letters.size(), letters) != 0) break;
            if (g > first && wanted[at - 1] != U' ' &&
                glyphs[g].origin.x - (glyphs[g - 1].origin.x + glyphs[g - 1].width) > apart)
                break;
            at += letters.size();
            ++g;
        }
        if (at == wanted.size() && g == glyphs.size()) kept_glyphs = g, kept_letters = at;
    }
    return KeptShows{page_shows(run, font, glyphs, first, kept_glyphs, kept_letters < wanted.size(), pen_move),
                     kept_letters, kept_glyphs};
}

// The page's shows of the words `wanted` ends with after those it changed (a ligature
// broken apart, a word put for another), found from the run's last glyph back as far as
// `wanted` keeps them whole and no further than the words `kept` holds: the page's white
// before the first of them (from the last letter the page set before it), then their
// glyphs with the page's moves. `letters` is where in `wanted` the space before them
// stands, which the white takes the place of. None where `wanted` ends otherwise or
// changes nothing before the words.
struct KeptTail {
    OperationList operations;
    std::size_t letters = 0;
};

std::optional<KeptTail> kept_page_tail(const TextRun& run, const fonts::PdfFont& font,
                                       std::span<const PlacedGlyph> glyphs, const KeptShows& kept,
                                       std::u32string_view wanted, double apart,
                                       const std::function<Operation(double)>& pen_move) {
    if (kept.letters >= wanted.size()) return std::nullopt;
    std::size_t tail_glyphs = glyphs.size(), tail_letters = wanted.size();
    std::size_t g = glyphs.size(), at = wanted.size();
    while (g > kept.glyphs && at > kept.letters) {
        const PlacedGlyph& glyph = glyphs[g - 1];
        const bool space_glyph = glyph.text == U" ";
        const bool word_break = g < glyphs.size() && !space_glyph &&
                                glyphs[g].origin.x - (glyph.origin.x + glyph.width) > apart;
        if (wanted[at - 1] == U' ') {
            if (!space_glyph && !word_break) break;
            tail_glyphs = g;
            tail_letters = at;
            --at;
            if (space_glyph) --g;
            continue;
        }
        const std::u32string& letters = glyph.text;
        if (space_glyph || letters.empty() || letters.size() > at - kept.letters ||
            wanted.compare(at - letters.size(), letters.size(), letters) != 0 || (word_break && wanted[at] != U' '))
            break;
        at -= letters.size();
        --g;
    }
    // Words between the kept ones at either end, else the text is the page's or the
    // head's shows end where the tail begins.
    if (tail_glyphs >= glyphs.size() || tail_letters <= kept.letters + 1) return std::nullopt;
    std::size_t before = tail_glyphs - 1;  // the last letter the page set before the words
    while (before > 0 && glyphs[before].text == U" ") --before;
    // The words written before end with the letter spacing after their last letter.
    const geom::Matrix m = geom::Matrix::multiply(run.text_matrix, run.ctm);
    const double spacing = run.state.char_spacing * run.state.horizontal_scaling * std::hypot(m.a, m.b);
    const double white =
        glyphs[tail_glyphs].origin.x - (glyphs[before].origin.x + glyphs[before].width) - spacing;
    KeptTail out{{pen_move(white)}, tail_letters - 1};
    OperationList words = page_shows(run, font, glyphs, tail_glyphs, glyphs.size(), false, pen_move);
    out.operations.insert(out.operations.end(), words.begin(), words.end());
    return out;
}

// The kept shows and, after them, the rest of `wanted` in the run's font, the page's
// shows of the words it keeps at its end; none where the font can't show it.
std::optional<Written> with_rest_written(const cos::Document& document, const detail::PageReading& reading,
                                         std::span<const TextRun> runs, const TextRun& run,
                                         const fonts::PdfFont& font, std::span<const PlacedGlyph> glyphs,
                                         KeptShows kept, std::u32string_view wanted, double apart,
                                         const std::function<Operation(double)>& pen_move) {
    const std::optional<KeptTail> tail = kept_page_tail(run, font, glyphs, kept, wanted, apart, pen_move);
    std::string left;
    for (std::size_t k = kept.letters; k < (tail ? tail->letters : wanted.size()); ++k)
        base::append_utf8(left, wanted[k]);
    auto rest = left.empty() ? EditResult<Written>(Written{})
                             : written_in_source_font(document, reading, runs, run, font, left);
    if (!rest) return std::nullopt;
    rest->operations.insert(rest->operations.begin(), kept.operations.begin(), kept.operations.end());
    if (tail) rest->operations.insert(rest->operations.end(), tail->operations.begin(), tail->operations.end());
    rest->operations = one_show(std::move(rest->operations));
    return std::move(*rest);
}

// The pen's move by `move` user-space units along an upright run, as a TJ of the run.
std::function<Operation(double)> pen_move_of(const TextRun& run) {
    const double size = run.state.font ? run.state.font_size : run.size;
    const double across = run.state.horizontal_scaling;
    const geom::Matrix m = geom::Matrix::multiply(run.text_matrix, run.ctm);
    const double scale = std::hypot(m.a, m.b);
    return [=](double move) {
        return Operation("TJ", std::vector{cos::Object::array(
                                   {content::number_object(-move / scale / (size * across) * 1000)})});
    };
}

// A run that opens with a section number set apart from its title by more white than a
// space (TeX's quad after "2" in "2 Tutorial: …"), written again with a text that opens
// with the same number, keeps that white: the number and the title, each in the run's
// font, with the pen moved between them to where the title started. None where the run
// or the text opens otherwise, where the white is no wider than a space, or where the
// font cannot show the number or the title alone.
EditResult<std::optional<Written>> written_after_number_white(const cos::Document& document,
                                                             const detail::PageReading& reading,
                                                             std::span<const TextRun> runs, const TextRun& run,
                                                             const fonts::PdfFont& font, std::string_view text) {
    const std::string_view number = text.substr(0, text.find(' '));
    if (number.size() == text.size() || !detail::section_number(number) || !is_upright(run) ||
        !run.text.starts_with(std::string(number) + " "))
        return std::nullopt;
    const std::string_view title = base::trim_white_space(text.substr(number.size()));
    const std::vector<PlacedGlyph> glyphs = detail::shown_glyphs(document, reading, std::span(&run, 1), std::nullopt);
    if (title.empty() || glyphs.size() <= number.size()) return std::nullopt;
    for (std::size_t i = 0; i < number.size(); ++i)
        if (glyphs[i].text != std::u32string(1, static_cast<char32_t>(number[i]))) return std::nullopt;
    const PlacedGlyph& last = glyphs[number.size() - 1];
    const double white = glyphs[number.size()].origin.x - (last.origin.x + last.width);
    const double size = run.state.font ? run.state.font_size : run.size;
    const double across = run.state.horizontal_scaling;
    const geom::Matrix m = geom::Matrix::multiply(run.text_matrix, run.ctm);
    const double scale = std::hypot(m.a, m.b);
    const double space = (space_advance(document, reading.fonts, font) * size + run.state.char_spacing +
                          run.state.word_spacing) * across * scale;
    constexpr double kWider = 0.1;  // of the size: a gap the eye tells from a space
    if (!(white > space + kWider * size * scale) || !(size * across * scale > 0)) return std::nullopt;
    auto head = written_in_source_font(document, reading, runs, run, font, number);
    if (!head) return std::nullopt;
    const std::u32string wanted = base::decode_utf8(title);
    const std::function<Operation(double)> pen_move = pen_move_of(run);
    // A move within a word is narrower than a tenth of the size.
    const double apart = kWider * size * scale;
    KeptShows kept = kept_page_shows(run, font, glyphs, number.size(), wanted, apart, pen_move);
    std::optional<Written> rest =
        with_rest_written(document, reading, runs, run, font, glyphs, std::move(kept), wanted, apart, pen_move);
    if (!rest) return std::nullopt;
    // The pen after the number, to the title's first letter as the page placed it from
    // the number's first (the replacement keeps the pen's moves before the first letter).
    const double start = glyphs[number.size()].origin.x - glyphs.front().origin.x;
    const double move = start - written_width(document, reading.fonts, run, head->operations);
    Written out = std::move(*head);
    out.operations.push_back(pen_move(move));
    out.operations.insert(out.operations.end(), rest->operations.begin(), rest->operations.end());
    out.operations = one_show(std::move(out.operations));
    return out;
}

// An upright run written again with a text that opens with its words keeps the page's
// shows of them, TeX's kerns between their letters (the "T" and "u" of a heading's
// "Tutorials") and the white between its words, the rest set after them in the run's
// font. None where the text keeps none of its first word, or the font cannot show a piece.
std::optional<Written> written_keeping_page_kerns(const cos::Document& document, const detail::PageReading& reading,
                                                  std::span<const TextRun> runs, const TextRun& run,
                                                  const fonts::PdfFont& font, std::string_view text) {
    if (!is_upright(run) || text.empty()) return std::nullopt;
    const std::vector<PlacedGlyph> glyphs = detail::shown_glyphs(document, reading, std::span(&run, 1), std::nullopt);
    const double size = run.state.font ? run.state.font_size : run.size;
    const geom::Matrix m = geom::Matrix::multiply(run.text_matrix, run.ctm);
    const double scale = std::hypot(m.a, m.b);
    if (glyphs.empty() || !(size * run.state.horizontal_scaling * scale > 0)) return std::nullopt;
    const std::u32string wanted = base::decode_utf8(text);
    constexpr double kWider = 0.1;  // of the size: a move within a word is narrower
    const double apart = kWider * size * scale;
    const std::function<Operation(double)> pen_move = pen_move_of(run);
    KeptShows kept = kept_page_shows(run, font, glyphs, 0, wanted, apart, pen_move);
    if (kept.letters == 0) return std::nullopt;
    return with_rest_written(document, reading, runs, run, font, glyphs, std::move(kept), wanted, apart, pen_move);
}

// The shows of an accent another font draws over a letter, the pen left where it stood:
// the accent's font at its size, the accent raised and moved along from the pen by a
// kern, and moved back after it, then the run's font again. `size` is the letter's font
// size, `scale` the horizontal scaling in force.
OperationList accent_shows(const TextRun& run, const fonts::PdfFont& accent_font, const DrawnAccent& accent,
                           base::ByteView codes, std::string_view own, double size, double scale) {
    const double accent_size = accent.size * size;
    double width = 0;
    for (const fonts::CharCode& code : accent_font.split_codes(codes)) width += accent_font.code_width(code.code);
    const double along = accent.along * size;
    const double back = along + (width * accent_size + run.state.char_spacing) * scale;
    const auto kern = [&](double move) { return number(-move * 1000 / (accent_size * scale)); };
    OperationList out{set_font(accent.resource, accent_size)};
    const bool raised = accent.up != 0;
    if (raised) out.emplace_back("Ts", std::vector{number(run.state.rise + accent.up * size)});
    cos::Array items{kern(along), content::literal_string(base::as_chars(codes)), kern(-back)};
    out.emplace_back("TJ", std::vector{Object::array(std::move(items))});
    if (raised) out.emplace_back("Ts", std::vector{number(run.state.rise)});
    out.push_back(set_font(own, size));
    return out;
}

// The text in the run's own font where it lacks only accented letters that a font of
// the page draws the accent of over the run's letter (the run's own record of such an
// accent, else accent_from_page_font): each of them drawn as the page draws it, the
// accent first, the letter after it in the run's font. None where the font lacks
// another character, or the text holds no such letter.
EditResult<std::optional<Written>> written_with_drawn_accents(const cos::Document& document,
                                                              const detail::PageReading& reading,
                                                              std::span<const TextRun> runs, const TextRun& run,
                                                              const fonts::PdfFont& font, std::string_view visual) {
    std::map<std::string, fonts::PdfFont> loaded;
    const detail::PageFontLookup font_of = [&](const std::string& resource) -> const fonts::PdfFont* {
        if (const auto found = loaded.find(resource); found != loaded.end()) return &found->second;
        const Object* entry = reading.fonts.get(resource);
        const auto dict = entry ? document.resolved_dictionary(*entry) : std::nullopt;
        if (!dict) return nullptr;
        return &loaded.emplace(resource, detail::load_writing_font(document, *dict)).first->second;
    };
    const double size = run.state.font ? run.state.font_size : run.size;
    const std::string own = run.state.font.value_or(run.resource);
    const double scale = std::max(run.state.horizontal_scaling, 1e-6);
    const double advance = space_advance(document, reading.fonts, font);
    Written out;
    std::string plain;
    const auto flush = [&]() -> EditResult<void> {
        if (plain.empty()) return {};
        auto shows = encode_in_source_font(font, plain, size, advance, run.state.char_spacing, run.state.word_spacing,
                                           run.state.rise);
        if (!shows) return std::unexpected(shows.error());
        out.operations.insert(out.operations.end(), shows->begin(), shows->end());
        plain.clear();
        return {};
    };
    bool drawn_apart = false;
    for (const char32_t c : base::decode_utf8(visual)) {
        std::string one;
        base::append_utf8(one, c);
        if (c == U' ' || source_font_can_show(font, one)) {
            plain += one;
            continue;
        }
        const auto recorded = std::ranges::find(run.drawn_accents, c, &DrawnAccent::accented);
        const std::optional<DrawnAccent> accent = recorded != run.drawn_accents.end()
                                                      ? std::optional(*recorded)
                                                      : detail::accent_from_page_font(c, run, font, runs, font_of);
        const fonts::PdfFont* accent_font = accent ? font_of(accent->resource) : nullptr;
        std::string mark, letter;
        if (accent) {
            base::append_utf8(mark, accent->accent);
            base::append_utf8(letter, accent->letter);
        }
        const auto codes = accent_font ? accent_font->encode_text(mark) : std::nullopt;
        if (!codes || !font.encode_text(letter)) return std::nullopt;
        if (auto flushed = flush(); !flushed) return std::unexpected(flushed.error());
        drawn_apart = true;
        if (!detail::accent_read_apart(*accent)) {
            const OperationList shows = accent_shows(run, *accent_font, *accent, *codes, own, size, scale);
            out.operations.insert(out.operations.end(), shows.begin(), shows.end());
            plain = letter;
            continue;
        }
        // Raised too far for readers to take it into its letter: the letter first, marked
        // as the accented letter, then the accent moved back over it, marked as nothing
        // to read.
        out.operations.push_back(detail::actual_text_span(one));
        plain = letter;
        if (auto flushed = flush(); !flushed) return std::unexpected(flushed.error());
        out.operations.emplace_back("EMC");
        DrawnAccent after = *accent;
        after.along -= text_width(font, letter, size, advance, run.state.char_spacing, 0) * scale / size;
        const OperationList shows = accent_shows(run, *accent_font, after, *codes, own, size, scale);
        out.operations.push_back(detail::actual_text_span(""));
        out.operations.insert(out.operations.end(), shows.begin(), shows.end());
        out.operations.emplace_back("EMC");
    }
    if (!drawn_apart) return std::nullopt;
    if (auto flushed = flush(); !flushed) return std::unexpected(flushed.error());
    return out;
}

// The text in the system's nearest face to the run's, when embed_system_face_for_text
// finds one.
EditResult<std::optional<Written>> written_in_system_face(cos::Document& document, cos::Dictionary& fonts,
                                                          const TextRun& run, std::string_view visual, double size) {
    auto face = detail::embed_system_face_for_text(document, fonts, run.base_font, run.bold, run.italic, visual);
    if (!face) return std::unexpected(face.error());
    if (!*face) return std::nullopt;
    const fonts::PdfFont& font = (*face)->font;
    auto operations = encode_in_source_font(font, visual, size, space_advance(document, fonts, font),
                                            run.state.char_spacing, run.state.word_spacing, run.state.rise);
    if (!operations) return std::unexpected(operations.error());
    operations->insert(operations->begin(), set_font((*face)->resource, size));
    return Written{std::move(*operations), (*face)->postscript_name};
}

EditResult<Written> written_in_substitute(cos::Document& document, cos::Dictionary& fonts, const TextRun& run,
                                          std::string_view text, const FallbackFaces& faces) {
    const std::string visual = visual_order_text(text);
    // The size in force at the run, as the walk tracked it through q and Q.
    const double size = run.state.font ? run.state.font_size : run.size;
    const std::string own = run.state.font ? *run.state.font : run.resource;
    const StandardFamily family = font_family_class(run.base_font);
    Written out;
    auto system = written_in_system_face(document, fonts, run, visual, size);
    if (!system) return std::unexpected(system.error());
    if (*system) {
        out = std::move(**system);
    } else if (needs_fallback_font(text)) {
        auto built = build_fallback_fonts(document, fonts, text, family == StandardFamily::Times, run.bold,
                                          kFallbackCodeLimit, faces);
        if (!built) return std::unexpected(built.error());
        auto pieces = split_into_fallback_runs(*built, visual);
        if (!pieces) return edit_failure(quoted(text) + " can't be shown by the " + built->family + " fallback");
        for (const FontPiece& piece : *pieces) {
            out.operations.push_back(set_font(piece.resource, size));
            out.operations.push_back(show_codes(piece.codes));
        }
        out.note = built->family + " Type3";
    } else {
        const std::string bytes = fonts::encode_win_ansi(visual);
        if (loses_characters_in_win_ansi(visual, bytes))
            return edit_failure(quoted(text) + " has characters neither " + run.base_font + " nor Helvetica can show");
        const std::string_view postscript = standard_font_name(family, run.bold, run.italic);
        const std::string resource = "ZTEd" + remove_char(postscript, U'-');
        cos::Dictionary dict;
        dict.set("Type", Object::name("Font"));
        dict.set("Subtype", Object::name("Type1"));
        dict.set("BaseFont", Object::name(postscript));
        dict.set("Encoding", Object::name("WinAnsiEncoding"));
        fonts.set(resource, Object::from_dictionary(std::move(dict)));
        out.operations.push_back(set_font(resource, size));
        out.operations.push_back(show_codes(base::as_bytes(bytes)));
        out.note = std::string(postscript);
    }
    out.operations.push_back(set_font(own, size));
    return out;
}

// How far a new text may be squeezed to fit its line (Tz times this at least), and the
// overrun (user space) a line may take without any.
constexpr double kMinFitScale = 0.85;
constexpr double kFitTolerance = 0.25;

// The pen move a TJ makes before its first glyph, as a TJ of its numbers: the text
// written in its place starts where the old one was drawn.
OperationList move_before_glyphs(const Operation& op) {
    const cos::Array* items = op.is("TJ") && !op.operands.empty() ? op.operands[0].as_array() : nullptr;
    if (!items) return {};
    cos::Array moves;
    for (const Object& item : *items) {
        if (const cos::PdfString* string = item.as_string(); string && !string->bytes.empty()) break;
        if (item.as_f64()) moves.push_back(item);
    }
    if (moves.empty()) return {};
    return {Operation("TJ", {Object::array(std::move(moves))})};
}

// Whether the run is set along the page's x axis, left to right.
bool is_upright(const TextRun& run) {
    const geom::Matrix m = geom::Matrix::multiply(run.text_matrix, run.ctm);
    return m.a > 0 && std::fabs(m.b) <= 1e-6 * m.a;
}

// Whether another run stands later on the run's row: right of its end (a kern may set
// it a little into it) and across most of the lower one's height.
bool follows_on_row(const TextRun& run, const TextRun& other) {
    const double overlap = std::min(run.bbox.y1, other.bbox.y1) - std::max(run.bbox.y0, other.bbox.y0);
    const double lower = std::min(run.bbox.y1 - run.bbox.y0, other.bbox.y1 - other.bbox.y0);
    return other.bbox.x0 >= run.bbox.x1 - 0.25 * run.size && overlap > 0.3 * lower;
}

// Where a new text in place of an upright run may end on the page: where the old one
// did when other text follows on its row; else at the right edge of its table cell or
// text frame; else at the farther of the right edge of the text it stands over or under
// and the page's right margin, taken as wide as the left margin of the page's text.
// None for turned text.
std::optional<double> line_right_edge(const cos::Document& document, const detail::PageReading& reading,
                                      std::span<const TextRun> runs, const TextRun& chosen,
                                      const std::unordered_set<std::size_t>& removed) {
    if (!is_upright(chosen)) return std::nullopt;
    const auto own = [&](const TextRun& run) { return !run.ops.empty() && removed.contains(run.ops.front()); };
    for (const TextRun& other : runs)
        if (!own(other) && follows_on_row(chosen, other)) return chosen.bbox.x1;
    if (chosen.cell) return chosen.cell->x1;
    if (chosen.frame) return chosen.frame->x1;
    const geom::Rect page = content::page_crop_box(reading.page.dict, document);
    double left = chosen.bbox.x0, column = chosen.bbox.x1;
    for (const TextRun& other : runs) {
        left = std::min(left, other.bbox.x0);
        if (other.bbox.x0 < chosen.bbox.x1 && other.bbox.x1 > chosen.bbox.x0) column = std::max(column, other.bbox.x1);
    }
    return std::max(column, page.x1 - (left - page.x0));
}

// Whether the text ends in a page number (figures, or a roman numeral in lower case)
// after a white: the last word of a contents entry.
bool ends_in_page_number(std::string_view text) {
    const std::string_view kept = base::trim_white_space(text);
    const std::size_t space = kept.find_last_of(' ');
    if (space == std::string_view::npos || space + 1 == kept.size()) return false;
    const std::string_view last = kept.substr(space + 1);
    return std::ranges::all_of(last, [](char c) { return c >= '0' && c <= '9'; }) ||
           std::ranges::all_of(last, [](char c) { return std::string_view("ivxlc").contains(c); });
}

// An entry of a table of contents the run draws part of, and the entry's text with the
// run's part given the new text.
struct ContentsEntry {
    std::uint64_t paragraph = 0;
    std::string text;
};

// The one-row paragraph of the page that holds the run, where it is an entry of a table of
// contents that ends in its page number: its dot leaders lead to the number, or (the run
// the whole entry) the number stands a gutter's white (1.2 of the size or more) after the
// title, set flush right as TeX sets it. A new text for such a run is set as a rewrite of
// the entry sets it: the number kept at the right edge where it stood, the leaders filled
// to it on the page's grid. None for any other run, or where the entry with the new text
// would end in no page number.
std::optional<ContentsEntry> contents_entry_of(const cos::Document& document, const detail::PageReading& reading,
                                               const TextRun& run, std::string_view text) {
    constexpr double kGutter = 1.2;  // of the size
    if (!is_upright(run) || run.text.empty()) return std::nullopt;
    const std::vector<TextRun> runs = detail::runs_with_rises(document, reading, true).runs;
    const std::vector<Paragraph> paragraphs = detect_paragraphs(runs, true);
    const std::set<std::size_t> own(run.ops.begin(), run.ops.end());
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        const Paragraph& paragraph = paragraphs[i];
        if (paragraph.rows.size() != 1) continue;
        std::set<std::size_t> ops;
        for (std::size_t r : paragraph.runs)
            if (r < runs.size()) ops.insert(runs[r].ops.begin(), runs[r].ops.end());
        if (!std::ranges::includes(ops, own)) continue;
        const std::size_t at = paragraph.text.find(run.text);
        if (at == std::string::npos || paragraph.text.find(run.text, at + 1) != std::string::npos) return std::nullopt;
        ContentsEntry entry{i, paragraph.text};
        entry.text.replace(at, run.text.size(), text);
        if (!ends_in_page_number(paragraph.text) || !ends_in_page_number(entry.text)) return std::nullopt;
        if (detail::contents_entry_text(paragraph.text)) return entry;
        if (ops != own) return std::nullopt;
        const std::vector<PlacedGlyph> glyphs = detail::shown_glyphs(document, reading, std::span(&run, 1), std::nullopt);
        std::size_t start = glyphs.size();
        while (start > 0 && glyphs[start - 1].text.size() == 1 &&
               ((glyphs[start - 1].text[0] >= U'0' && glyphs[start - 1].text[0] <= U'9') ||
                std::u32string_view(U"ivxlc").contains(glyphs[start - 1].text[0])))
            --start;
        if (start == 0 || start == glyphs.size()) return std::nullopt;
        const PlacedGlyph& before = glyphs[start - 1];
        const double size = run.state.font ? run.state.font_size : run.size;
        const geom::Matrix m = geom::Matrix::multiply(run.text_matrix, run.ctm);
        if (glyphs[start].origin.x - (before.origin.x + before.width) >= kGutter * size * std::hypot(m.a, m.b))
            return entry;
        return std::nullopt;
    }
    return std::nullopt;
}

// How far the written operations advance along the run's baseline, in user space,
// drawn in the text state the run starts in.
double written_width(const cos::Document& document, const cos::Dictionary& fonts, const TextRun& run,
                     const OperationList& written) {
    std::vector<Operation> operations{Operation("BT")};
    for (Operation& op : text_state_operations(run.state)) operations.push_back(std::move(op));
    operations.insert(operations.end(), written.begin(), written.end());
    operations.emplace_back("ET");
    FontCache cache;
    TextWalkRecord record;
    double end = 0;
    for (const TextOperation& op : walk_text_operations(document, operations, fonts, cache, record, nullptr, false))
        end = std::max(end, op.end_x);
    const geom::Matrix m = geom::Matrix::multiply(run.text_matrix, run.ctm);
    return end * std::hypot(m.a, m.b);
}

// The written text squeezed by the horizontal scaling to end by `right_edge`: unchanged
// when it does, refused when it would take less than kMinFitScale of its width.
EditResult<void> fit_to_line(const cos::Document& document, const cos::Dictionary& fonts, const TextRun& run,
                             double right_edge, Written& written) {
    const double room = right_edge - run.origin_x;
    const double width = written_width(document, fonts, run, written.operations);
    if (width <= room + kFitTolerance) return {};
    const double scale = room / width;
    if (!(scale >= kMinFitScale))
        return edit_failure("the new text is " + base::shortest_decimal(std::ceil((width - room) * 10) / 10) +
                            " pt wider than its line has room for; rewrite the paragraph instead");
    const double own = run.state.horizontal_scaling * 100;
    written.operations.insert(written.operations.begin(), Operation("Tz", {number(own * scale)}));
    written.operations.emplace_back("Tz", std::vector{number(own)});
    return {};
}

}  // namespace

EditResult<std::optional<std::string>> replace_run_text(cos::Document& document, std::uint64_t page, std::uint64_t run,
                                                        std::string_view text, const FallbackFaces& faces) {
    if (text.size() > kMaxReplacementBytes) return edit_failure("the replacement text is too large");
    const std::string replacement = without_line_breaks(text);
    auto reading = detail::read_page(document, page);
    if (!reading) return std::unexpected(reading.error());
    const std::vector<TextRun> runs = detail::runs_of(document, *reading);
    if (run >= runs.size())
        return edit_failure("page " + std::to_string(page + 1) + " has no line " + std::to_string(run + 1));
    const TextRun chosen = runs[static_cast<std::size_t>(run)];
    if (chosen.form_call) return edit_failure(std::string(detail::kFormTextReason));
    if (const std::size_t index = static_cast<std::size_t>(run);
        detail::shared_operations(runs, std::span(&index, 1)) != detail::SharedOperations::None)
        return edit_failure(detail::shared_operation_reason(runs, std::span(&index, 1)));
    if (chosen.ops.empty() || chosen.ops.front() >= reading->operations.size())
        return edit_failure("the page's content changed");
    const std::size_t anchor = chosen.ops.front();
    const Operation& anchor_op = reading->operations[anchor];
    if (const std::optional<ContentsEntry> entry = contents_entry_of(document, *reading, chosen, replacement))
        return rewrite_paragraph(document, page, entry->paragraph, entry->text, ParagraphStyle{}, faces);

    std::optional<fonts::PdfFont> source;
    if (const Object* entry = reading->fonts.get(chosen.state.font.value_or(chosen.resource))) {
        const cos::ObjectRef resolved = document.resolve(*entry);
        if (const cos::Dictionary* dict = resolved ? resolved->as_dictionary() : nullptr) {
            source = detail::load_writing_font(document, *dict);
        }
    }
    std::string visual = replacement;
    if ((source && source->legacy_indic) || chosen.indic) visual = indic_logical_to_visual(visual);
    visual = visual_order_text(visual);

    cos::Dictionary fonts = reading->fonts;
    EditResult<Written> written = edit_failure("the page's content changed");
    if (source && source_font_can_show(*source, visual)) {
        auto apart = visual == replacement
                         ? written_after_number_white(document, *reading, runs, chosen, *source, visual)
                         : EditResult<std::optional<Written>>(std::nullopt);
        if (!apart) return std::unexpected(apart.error());
        std::optional<Written> kerned =
            !*apart && visual == replacement
                ? written_keeping_page_kerns(document, *reading, runs, chosen, *source, visual)
                : std::nullopt;
        written = *apart   ? EditResult<Written>(std::move(**apart))
                  : kerned ? EditResult<Written>(std::move(*kerned))
                           : written_in_source_font(document, *reading, runs, chosen, *source, visual);
    } else {
        auto apart = source ? written_with_drawn_accents(document, *reading, runs, chosen, *source, visual)
                            : EditResult<std::optional<Written>>(std::nullopt);
        if (!apart) return std::unexpected(apart.error());
        written = *apart ? EditResult<Written>(std::move(**apart))
                         : written_in_substitute(document, fonts, chosen, replacement, faces);
    }
    if (!written) return std::unexpected(written.error());
    std::unordered_set<std::size_t> removed = overlapping_run_operations(runs, std::span(&chosen, 1));
    removed.insert(chosen.ops.begin(), chosen.ops.end());
    if (const auto right_edge = line_right_edge(document, *reading, runs, chosen, removed))
        if (auto fitted = fit_to_line(document, fonts, chosen, *right_edge, *written); !fitted)
            return std::unexpected(fitted.error());

    std::map<std::size_t, OperationList> edits;
    OperationList replacement_ops = detail::line_move_of(anchor_op);
    for (Operation& move : move_before_glyphs(anchor_op)) replacement_ops.push_back(std::move(move));
    replacement_ops.insert(replacement_ops.end(), written->operations.begin(), written->operations.end());
    for (std::size_t index : removed)
        if (index != anchor && index < reading->operations.size()) edits[index] = detail::line_move_of(reading->operations[index]);
    edits[anchor] = std::move(replacement_ops);
    // Extractors read an ActualText in place of what it spans: the outermost span
    // around the anchor says the new text, the other spans of removed runs nothing.
    bool anchor_span_set = false;
    for (const TextRun& other : runs) {
        if (other.ops.empty() || !removed.contains(other.ops.front())) continue;
        for (std::size_t marker : other.actual_text_markers) {
            if (marker >= reading->operations.size() || edits.contains(marker)) continue;
            const bool around_anchor =
                !anchor_span_set && marker < anchor && detail::span_end(reading->operations, marker) > anchor;
            anchor_span_set = anchor_span_set || around_anchor;
            edits[marker] = {detail::with_actual_text(reading->operations[marker],
                                              around_anchor ? std::optional(replacement) : std::nullopt)};
        }
    }
    const std::vector<base::ByteVec> data = splice_content_edits(reading->content, reading->operations, std::move(edits));
    auto contents = rebuild_page_contents(document, reading->pieces, data);
    if (!contents) return std::unexpected(contents.error());
    std::optional<cos::Dictionary> resources;
    if (written->note) {
        resources = reading->resources;
        resources->set("Font", Object::from_dictionary(std::move(fonts)));
    }
    if (auto stored = store_page_contents(document, reading->page.id, std::move(*contents), resources ? &*resources : nullptr);
        !stored)
        return std::unexpected(stored.error());
    return written->note;
}

}  // namespace zantorel::edit

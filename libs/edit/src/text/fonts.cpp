// Writing and measuring edited text in page fonts.
#include <algorithm>
#include <cmath>
#include <map>
#include <ranges>
#include <utility>

#include "reading.hpp"
#include "zantorel/base/text.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/edit/styled.hpp"
#include "zantorel/edit/text_fonts.hpp"
#include "zantorel/fonts/shaping.hpp"
#include "zantorel/fonts/standard_text.hpp"
#include "zantorel/fonts/substitution.hpp"
#include "zantorel/fonts/unicode_map.hpp"

namespace zantorel::edit {

namespace {

using content::Operation;

Operation show(base::ByteView bytes) {
    return Operation("Tj", {content::literal_string(base::as_chars(bytes))});
}

// The width of encoded codes at the size: each code's width plus Tc, plus Tw where
// word spacing applies.
double codes_width(const fonts::PdfFont& font, base::ByteView bytes, double size, double char_spacing,
                   double word_spacing) {
    double width = 0;
    for (const fonts::CharCode& code : font.split_codes(bytes)) {
        width += font.code_width(code.code) * size + char_spacing;
        if (fonts::PdfFont::applies_word_spacing(code.code, code.length)) width += word_spacing;
    }
    return width;
}

std::string_view after_subset_prefix(std::string_view name) {
    const std::size_t plus = name.rfind('+');
    return plus == std::string_view::npos ? name : name.substr(plus + 1);
}

bool contains_any(std::string_view text, std::initializer_list<std::string_view> words) {
    for (std::string_view word : words)
        if (text.find(word) != std::string_view::npos) return true;
    return false;
}

// The bytes of the whole text, spaces included only when the font draws one: a
// font may map code 32 to a space in its encoding yet draw nothing there (pdfTeX's
// subsets do), and words shown with it would run together.
std::optional<base::ByteVec> encode_whole(const fonts::PdfFont& font, std::string_view text) {
    if (text.find(' ') != std::string_view::npos && !space_width(font)) return std::nullopt;
    return font.encode_text(text);
}

// The codes of a letter the font lacks with an accent over it: the letter (its dotless
// form where the font has one, as TeX sets an accented i) and the accent, how far the
// accent is raised over the letter and how far right of its centred place it is moved,
// text space per unit of size. TeX sets an accent over a capital raised by the capital's
// height less the x-height the accent is drawn for, and in a face that leans moves it
// right by that lift times the slant, as its \accent does; the ring of Å stands two
// thirds of the "h"'s height less the x-height up (the capital's where the face has no
// "h"), drawn from the A's start as TeX's Å macro sets it (its glyph is made for that
// place, in a slanted face too). Capitals are written so only in a font whose heights are
// known (from its program's letters or its descriptor), and its slant where the face
// leans.
struct LetterCodes {
    base::ByteVec letter, accent;
    double raise = 0, along = 0;
    bool from_letter_start = false;  // the accent drawn from the letter's start, not centred
};

std::optional<LetterCodes> letter_codes(const fonts::PdfFont& font, const fonts::LetterAndAccent& parts) {
    const auto codes = [&](char32_t c) {
        std::string one;
        base::append_utf8(one, c);
        return font.encode_text(one);
    };
    const bool capital = parts.letter >= U'A' && parts.letter <= U'Z';
    if (capital && (!font.cap_height || !font.x_height || (font.italic && !font.slant))) return std::nullopt;
    auto accent = codes(parts.accent);
    std::optional<base::ByteVec> letter;
    if (parts.letter == U'i') letter = codes(U'\u0131');
    else if (parts.letter == U'j') letter = codes(U'\u0237');
    if (!letter) letter = codes(parts.letter);
    if (!accent || !letter) return std::nullopt;
    if (!capital) return LetterCodes{std::move(*letter), std::move(*accent), 0};
    constexpr double kRingOfARaise = 0.67;
    const double lift = *font.cap_height - *font.x_height;
    if (parts.accent == U'\u02DA') {
        const double ring_lift = font.ascender_height.value_or(*font.cap_height) - *font.x_height;
        return LetterCodes{std::move(*letter), std::move(*accent), ring_lift * kRingOfARaise, 0, true};
    }
    return LetterCodes{std::move(*letter), std::move(*accent), lift, lift * font.slant.value_or(0)};
}

std::optional<LetterCodes> letter_codes(const fonts::PdfFont& font, char32_t accented) {
    if (const auto parts = fonts::letter_and_accent(accented)) return letter_codes(font, *parts);
    if (const auto parts = fonts::capital_and_accent(accented)) return letter_codes(font, *parts);
    return std::nullopt;
}

// The letter an accent is placed over as the page's record names it: the dotless i and j
// stand for i and j.
char32_t placed_letter(char32_t c) { return c == U'\u0131' ? U'i' : c == U'\u0237' ? U'j' : c; }

// The top of the small letter as the font's program draws it where an accent goes over
// it (the dotless i and j for i and j, where it has them), or none.
std::optional<double> small_letter_top(const fonts::PdfFont& font, char32_t letter) {
    const auto top = [&](char32_t c) -> std::optional<double> {
        const auto found = font.small_letter_tops.find(c);
        if (found == font.small_letter_tops.end()) return std::nullopt;
        return found->second;
    };
    const char32_t c = placed_letter(letter);
    if (c == U'i')
        if (const auto dotless = top(U'\u0131')) return dotless;
    if (c == U'j')
        if (const auto dotless = top(U'\u0237')) return dotless;
    return top(c);
}

// The height TeX's metrics give a small letter under an accent, from its top in the
// font's program: a letter standing about as high as the x-height stands at it (the
// overshoot of a round top aside: Metafont's heights leave it out, and the Bookman of
// memman p. 77, whose metrics come from an AFM file, raises an accent as high over its
// "a" as over its dotless i, 0.009 em lower), another at its own top. The top alone where
// the font's x-height is not known.
std::optional<double> height_under_accent(const fonts::PdfFont& font, char32_t letter) {
    constexpr double kOvershoot = 0.025;  // text space per unit of size
    const std::optional<double> top = small_letter_top(font, letter);
    if (!top || !font.x_height) return top;
    return std::fabs(*top - *font.x_height) <= kOvershoot ? *font.x_height : *top;
}

// Where the page drew the accent over the letter (`exact`), or the raise TeX gives it
// over this letter by what the page shows: TeX raises an accent by the letter's height
// less the x-height, whatever the accent, so the page's raise over another small letter
// moved by the difference of the two letters' heights (the same accent first, over the
// letter nearest in height; then another accent), else the letter's height less the
// font's x-height. None where the letter's height is not known.
struct PagePlace {
    double along = 0, up = 0;
    bool exact = false;
};

std::optional<PagePlace> page_place(const fonts::PdfFont& font, std::span<const AccentPlace> places, char32_t letter,
                                    char32_t accent) {
    const char32_t wanted = placed_letter(letter);
    for (const AccentPlace& place : places)
        if (place.accent == accent && placed_letter(place.letter) == wanted)
            return PagePlace{place.along, place.up, true};
    const std::optional<double> height = height_under_accent(font, wanted);
    if (!height) return std::nullopt;
    std::optional<double> up;
    std::pair<bool, double> nearest{true, INFINITY};  // (another accent, height apart)
    for (const AccentPlace& place : places) {
        const std::optional<double> other = height_under_accent(font, place.letter);
        if (!other) continue;
        const std::pair<bool, double> apart{place.accent != accent, std::fabs(*other - *height)};
        if (apart >= nearest) continue;
        nearest = apart;
        up = place.up + (*height - *other);
    }
    if (!up && font.x_height) up = *height - *font.x_height;
    if (!up) return std::nullopt;
    return PagePlace{0, *up, false};
}

// A letter the text writes followed by the combining mark of an accent (one that makes
// no single character with it): the letter and the accent.
std::optional<fonts::LetterAndAccent> letter_with_mark(std::u32string_view text, std::size_t at) {
    if (at + 1 >= text.size()) return std::nullopt;
    const auto accent = fonts::spacing_accent(text[at + 1]);
    if (!accent) return std::nullopt;
    const char32_t c = text[at];
    const char32_t letter = c == U'\u0131' ? U'i' : c == U'\u0237' ? U'j' : c;
    if (!((letter >= U'a' && letter <= U'z') || (letter >= U'A' && letter <= U'Z'))) return std::nullopt;
    return fonts::LetterAndAccent{letter, *accent};
}

// A text shown in a font of its own (not a standard face) that lacks some of its
// accented letters but has their letters and accents: each such letter drawn as TeX
// draws it, the accent centred over the letter, which keeps the letter's advance, or
// where the page drew it over that letter (`places`, page_place). An accent on the
// letter's baseline is drawn inside the array of the letters around it; one raised (over
// a capital, or where the page raised it) by a show of its own at its rise, `rise` (the
// text rise the shows are drawn at) set again after it. The shows and their advance at
// the size; none when the text holds a character the font cannot show so.
struct AccentedShow {
    std::vector<Operation> shows;
    double width = 0;
};

Operation show_items(std::vector<cos::Object> items) { return Operation("TJ", {cos::Object::array(std::move(items))}); }

Operation set_rise(double rise) { return Operation("Ts", {content::number_object(rise)}); }

std::optional<AccentedShow> show_with_accents(const fonts::PdfFont& font, std::string_view text, double size,
                                              double char_spacing, double word_spacing, double rise,
                                              std::span<const AccentPlace> places = {}) {
    // The standard faces have their accented letters in a reader's own face; a font
    // of its own lacking them is set so by its writer.
    if (!(size > 0) || font.standard_font) return std::nullopt;
    AccentedShow out;
    std::vector<cos::Object> items;  // of the array being filled
    std::string plain;               // codes not yet added to the items
    const auto flush = [&] {
        if (!plain.empty()) items.push_back(content::literal_string(plain));
        plain.clear();
    };
    const auto close_array = [&] {
        flush();
        if (!items.empty()) out.shows.push_back(show_items(std::move(items)));
        items.clear();
    };
    const std::u32string chars = base::decode_utf8(text);
    for (std::size_t at = 0; at < chars.size(); ++at) {
        const auto marked = letter_with_mark(chars, at);
        std::string one;
        base::append_utf8(one, chars[at]);
        if (auto bytes = marked ? std::nullopt : font.encode_text(one)) {
            plain += base::as_chars(*bytes);
            out.width += codes_width(font, *bytes, size, char_spacing, word_spacing);
            continue;
        }
        std::optional<fonts::LetterAndAccent> parts = marked;
        if (!parts) parts = fonts::letter_and_accent(chars[at]);
        if (!parts) parts = fonts::capital_and_accent(chars[at]);
        const auto drawn = parts ? page_place(font, places, parts->letter, parts->accent) : std::nullopt;
        auto codes = marked ? letter_codes(font, *marked) : letter_codes(font, chars[at]);
        if (!codes) return std::nullopt;
        if (marked) ++at;  // the mark is drawn as the accent over its letter
        const double letter = codes_width(font, codes->letter, size, char_spacing, 0);
        const double accent = codes_width(font, codes->accent, size, char_spacing, 0);
        if (drawn) {
            codes->raise = drawn->up;
            codes->along = drawn->up * font.slant.value_or(0);
        }
        // From the letter's start to the accent's.
        const double before = drawn && drawn->exact   ? drawn->along * size
                              : codes->from_letter_start ? 0
                                                         : (letter - accent) / 2 + codes->along * size;
        flush();
        if (codes->raise == 0) {
            items.push_back(content::number_object(-before * 1000 / size));
            items.push_back(content::literal_string(base::as_chars(codes->accent)));
        } else {
            // The move to the accent goes in its own show: the letters before it end where
            // they are drawn, not with a white a reader takes for a word space.
            close_array();
            out.shows.push_back(set_rise(rise + codes->raise * size));
            if (before != 0)
                out.shows.push_back(show_items({content::number_object(-before * 1000 / size),
                                                content::literal_string(base::as_chars(codes->accent))}));
            else
                out.shows.emplace_back("Tj", std::vector{content::literal_string(base::as_chars(codes->accent))});
            out.shows.push_back(set_rise(rise));
        }
        items.push_back(content::number_object((before + accent) * 1000 / size));
        plain = base::as_chars(codes->letter);
        out.width += letter;
    }
    close_array();
    return out;
}

}  // namespace

EditResult<std::vector<Operation>> encode_in_source_font(const fonts::PdfFont& font, std::string_view text, double size,
                                                         double space_advance, double char_spacing,
                                                         double word_spacing, double rise,
                                                         std::span<const AccentPlace> places) {
    if (auto bytes = encode_whole(font, text)) return std::vector<Operation>{show(*bytes)};
    if (text.find(' ') == std::string_view::npos || space_width(font))
        if (auto accented = show_with_accents(font, text, size, char_spacing, word_spacing, rise, places))
            return std::move(accented->shows);
    const double adjustment = -((char_spacing + word_spacing) / size + space_advance) * 1000;
    if (!std::isfinite(adjustment)) return edit_failure("the source font's space advance is invalid");
    std::vector<Operation> out;
    bool first = true;
    for (std::string_view piece : base::split_at_any(text, " ")) {
        if (!first) out.emplace_back("TJ", std::vector{cos::Object::array({content::number_object(adjustment)})});
        first = false;
        if (piece.empty()) continue;
        if (auto bytes = font.encode_text(piece)) out.push_back(show(*bytes));
        else if (auto accented = show_with_accents(font, piece, size, char_spacing, 0, rise, places))
            out.insert(out.end(), accented->shows.begin(), accented->shows.end());
        else
            return edit_failure("the source font cannot show the replacement text");
    }
    return out;
}

bool letter_with_accent_mark(std::u32string_view text, std::size_t at) { return letter_with_mark(text, at).has_value(); }

std::optional<char32_t> first_char_needing_shaper(std::string_view text) {
    const std::u32string chars = base::decode_utf8(text);
    for (std::size_t at = 0; at < chars.size(); ++at) {
        if (letter_with_mark(chars, at)) {
            ++at;  // the mark is drawn as its spacing accent over the letter
            continue;
        }
        std::string one;
        base::append_utf8(one, chars[at]);
        if (fonts::first_char_needing_shaping(one)) return chars[at];
    }
    return std::nullopt;
}

bool source_font_can_show(const fonts::PdfFont& font, std::string_view text) {
    for (std::string_view piece : base::split_at_any(text, " "))
        if (!font.encode_text(piece) && !show_with_accents(font, piece, 1, 0, 0, 0)) return false;
    return true;
}

namespace {

// Whether the width of code `code` is the one a subset (drawn_codes) gives every code it
// left out, eight at least: no glyph's width but a filler its writer put for each glyph it
// did not take (500 in the TeX documents dvips made, whose space code shows a .notdef
// that draws nothing).
bool filler_width(const fonts::PdfFont& font, std::uint32_t code) {
    constexpr std::size_t kFewest = 8;
    if (!font.drawn_codes || code >= 256) return false;
    const double width = font.code_width(code);
    std::size_t left_out = 0;
    for (std::uint32_t other = 0; other < 256; ++other) {
        if (other == code || font.drawn_codes->test(other) || !(font.code_width(other) > 0)) continue;
        if (font.code_width(other) != width) return false;
        ++left_out;
    }
    return left_out >= kFewest;
}

}  // namespace

std::optional<double> space_width(const fonts::PdfFont& font) {
    auto bytes = font.encode_text(std::string_view(" "));
    if (!bytes) return std::nullopt;
    double width = 0;
    for (const fonts::CharCode& code : font.split_codes(*bytes)) {
        if (filler_width(font, code.code)) return std::nullopt;
        width += font.code_width(code.code);
    }
    if (!(width > 0)) return std::nullopt;
    return width;
}

namespace detail {

bool append_shown(cos::Array& items, const Operation& show) {
    if (show.is("Tj") && !show.operands.empty()) {
        items.push_back(show.operands.front());
        return true;
    }
    const cos::Array* shown = show.is("TJ") && !show.operands.empty() ? show.operands.front().as_array() : nullptr;
    if (!shown) return false;
    items.insert(items.end(), shown->begin(), shown->end());
    return true;
}

std::optional<double> known_space_advance(const cos::Document& document, const cos::Dictionary& font_dictionary,
                                          const fonts::PdfFont& font) {
    if (auto own = space_width(font)) return *own;
    // A subset whose space code would show a .notdef box still gives that code the width
    // of its spaces, unless that width is a filler.
    if (font.drawn_codes && !font.drawn_codes->test(32) && font.code_text(32) == std::u32string(U" ") &&
        font.code_width(32) > 0 && !filler_width(font, 32))
        return font.code_width(32);
    const std::string_view base_name = after_subset_prefix(font.name);
    for (const auto& [name, value] : font_dictionary) {
        const cos::ObjectRef resolved = document.resolve(value);
        const cos::Dictionary* dict = resolved ? resolved->as_dictionary() : nullptr;
        if (!dict) continue;
        const fonts::PdfFont other = fonts::PdfFont::load(document, *dict);
        if (after_subset_prefix(other.name) != base_name) continue;
        // Loaded again, the font does not tell which codes its program draws: the space
        // code's filler width is told by the font as the writer read it.
        const std::optional<base::ByteVec> code = other.encode_text(std::string_view(" "));
        if (code && code->size() == 1 && filler_width(font, code->front())) continue;
        if (auto width = space_width(other)) return *width;
    }
    return std::nullopt;
}

namespace {

// The white a run of the font resource gives each of its spaces, text space per unit of
// size; none where the run shows no space or its white is not a space's.
std::optional<double> run_space_advance(const TextRun& run, std::string_view resource) {
    // Wider or narrower than any face's space, the white is not a space's (a gap the
    // page's program widened to part cells, or letters set close).
    constexpr double kNarrowest = 0.15, kWidest = 0.6;
    if (run.resource != resource) return std::nullopt;
    const auto spaces = static_cast<double>(std::ranges::count(run.text, ' '));
    const TextState& s = run.state;
    const double across = run_horizontal_scale(run) * s.horizontal_scaling;
    if (!(spaces > 0) || !(run.gaps > 0) || !(s.font_size > 0) || !(across > 0)) return std::nullopt;
    const double advance = (run.gaps / spaces / across - s.char_spacing - s.word_spacing) / s.font_size;
    if (advance < kNarrowest * run.em || advance > kWidest * run.em) return std::nullopt;
    return advance;
}

bool on_same_row(const TextRun& a, const TextRun& b) {
    return std::fabs(a.baseline - b.baseline) < 0.5 * std::max(a.size, b.size);
}

// The white the page gives a space of the font resource, text space per unit of size, as
// the runs in that font with spaces set it; none where no run shows one. A justified row's
// white is stretched to its column's edge, so the paragraph's last row, which is not,
// stands for the face's own space; where that row shows no space in the font, or shows
// more white than the narrowest row's stretched as far as a row is (spaces after a
// sentence's end, a last row that still fills the column), the narrowest white among the
// rows does.
std::optional<double> set_space_advance(std::span<const TextRun> runs, std::string_view resource) {
    constexpr double kStretchedAtMost = 1.5;  // of the narrowest row's white
    std::optional<double> narrowest, last_row;
    for (const TextRun& run : runs) {
        const std::optional<double> advance = run_space_advance(run, resource);
        if (!advance) continue;
        narrowest = std::min(narrowest.value_or(*advance), *advance);
        if (on_same_row(run, runs.back())) last_row = *advance;
    }
    if (last_row && narrowest && *last_row <= kStretchedAtMost * *narrowest) return last_row;
    return narrowest;
}
}  // namespace

std::optional<double> tex_space_among(std::span<const TextRun> runs, std::string_view resource, double em) {
    std::map<std::string_view, std::size_t> letters;
    const TextRun* own = nullptr;
    for (const TextRun& run : runs) {
        if (run.resource == resource && !own) own = &run;
        if (run.resource == resource && run.gaps > 0 && run.text.find(' ') != std::string::npos)
            return fonts::tex_word_space(run.base_font).transform([&](double space) { return space * em; });
        letters[run.resource] += run.text.size() - static_cast<std::size_t>(std::ranges::count(run.text, ' '));
    }
    const auto most = std::ranges::max_element(letters, {}, &std::pair<const std::string_view, std::size_t>::second);
    if (!own || most == letters.end()) return std::nullopt;
    const auto main = std::ranges::find(runs, most->first, &TextRun::resource);
    const std::optional<double> space = fonts::tex_word_space(main->base_font);
    if (!space) return std::nullopt;
    if (main->resource == resource) return *space * em;
    const double own_across = run_horizontal_scale(*own) * own->state.horizontal_scaling,
                 main_across = run_horizontal_scale(*main) * main->state.horizontal_scaling;
    if (!(own_across > 0) || !(own->state.font_size > 0)) return std::nullopt;
    return *space * main->em * main->state.font_size * main_across / (own->state.font_size * own_across);
}

double written_space_advance(const cos::Document& document, const cos::Dictionary& font_dictionary,
                             const fonts::PdfFont& font, std::span<const TextRun> runs, std::string_view resource,
                             const std::function<std::optional<double>()>& natural, NaturalSpace first) {
    constexpr double kTaken = 0.33, kPlainly = 0.15;  // of the space taken
    if (const std::optional<double> own = known_space_advance(document, font_dictionary, font)) return *own;
    if (first == NaturalSpace::BeforeTheRuns)
        if (const std::optional<double> page = natural ? natural() : std::nullopt) return *page;
    std::optional<double> set = set_space_advance(runs, resource);
    // A face the page draws through two resources (two encodings of one font: a logo's
    // letters in the second, "the TEX coordinate") sets its spaces as the resource that
    // shows them does.
    for (const TextRun& run : runs) {
        if (set) break;
        if (run.resource != resource && after_subset_prefix(run.base_font) == after_subset_prefix(font.name))
            set = set_space_advance(runs, run.resource);
    }
    const double taken = kTaken * font.em;
    if (set && std::fabs(*set - taken) > kPlainly * taken) return *set;
    if (first == NaturalSpace::BeforeTheTaken)
        if (const std::optional<double> page = natural ? natural() : std::nullopt) return *page;
    // Where the page shows no plain space of a TeX face (a heading whose rows TeX
    // stretched), the face's metrics give it: a bold extended face's is wider than a third.
    // Not where the runs' white plainly differs from it (rows of commands set with
    // narrower white between their pieces of a typewriter face).
    if (const std::optional<double> tex = tex_space_among(runs, resource, font.em))
        if (!set || std::fabs(*set - *tex) <= kPlainly * *tex) return *tex;
    return taken;
}

namespace {

double codes_advance(const fonts::PdfFont& font, base::ByteView codes) {
    double width = 0;
    for (const fonts::CharCode& code : font.split_codes(codes)) width += font.code_width(code.code);
    return width;
}

// The letter the font draws under an accent, its codes: a dotless i or j where the font
// has one, as TeX sets an accented i, else the letter itself.
std::optional<std::pair<char32_t, base::ByteVec>> letter_under_accent(const fonts::PdfFont& font, char32_t letter) {
    const char32_t dotless = letter == U'i' ? U'\u0131' : letter == U'j' ? U'\u0237' : 0;
    for (const char32_t c : {dotless, letter}) {
        if (c == 0) continue;
        std::string one;
        base::append_utf8(one, c);
        if (auto codes = font.encode_text(one)) return std::pair(c, std::move(*codes));
    }
    return std::nullopt;
}

bool tall_small_letter(char32_t c) { return std::u32string_view(U"bdfhkl").find(c) != std::u32string_view::npos; }

// How far TeX raises a math accent over the letter: the letter's height less the x-height
// the accent is drawn for, text space per unit of size (0 over a letter of x-height). None
// where a height it needs is not known.
std::optional<double> math_accent_raise(const fonts::PdfFont& letter_font, const fonts::PdfFont& accent_font,
                                        char32_t letter) {
    const bool capital = letter >= U'A' && letter <= U'Z';
    if (!capital && !tall_small_letter(letter)) return 0.0;
    const std::optional<double> height = capital ? letter_font.cap_height : letter_font.ascender_height;
    if (!height || !accent_font.x_height) return std::nullopt;
    return std::max(0.0, *height - *accent_font.x_height);
}

// The page's fonts that may draw the accent over a letter of `letter_resource`, best
// first: the one the page already draws this accent from over letters of that font,
// then those of its text at the letter's size, the one of the most letters first.
std::vector<std::string> accent_font_candidates(std::span<const TextRun> page_runs, std::string_view letter_resource,
                                                char32_t accent, double size) {
    std::map<std::string, std::size_t> letters;
    std::optional<std::string> recorded;
    for (const TextRun& run : page_runs) {
        if (run.resource == letter_resource)
            for (const DrawnAccent& drawn : run.drawn_accents)
                if (drawn.accent == accent && !recorded) recorded = drawn.resource;
        if (run.resource == letter_resource || std::fabs(run.size - size) > 0.01 * size) continue;
        letters[run.resource] += run.text.size();
    }
    std::vector<std::pair<std::string, std::size_t>> sized(letters.begin(), letters.end());
    std::ranges::stable_sort(sized, std::ranges::greater{}, &std::pair<std::string, std::size_t>::second);
    std::vector<std::string> out;
    if (recorded) out.push_back(*recorded);
    for (auto& entry : sized)
        if (entry.first != recorded) out.push_back(std::move(entry.first));
    return out;
}

// The accent drawn from `accent_font` over the letter, or none where that font lacks it
// or a height its raise needs is not known.
std::optional<DrawnAccent> accent_drawn_from(const fonts::PdfFont& letter_font,
                                             const std::pair<char32_t, base::ByteVec>& letter,
                                             const fonts::LetterAndAccent& parts, char32_t accented,
                                             const std::string& resource, const fonts::PdfFont& accent_font) {
    if (accent_font.standard_font) return std::nullopt;
    std::string one;
    base::append_utf8(one, parts.accent);
    const auto codes = accent_font.encode_text(one);
    const auto raise = codes ? math_accent_raise(letter_font, accent_font, parts.letter) : std::nullopt;
    if (!raise) return std::nullopt;
    // Centred over the letter, and moved right along the letter's slant by the raise.
    const double along = (codes_advance(letter_font, letter.second) - codes_advance(accent_font, *codes)) / 2 +
                         *raise * letter_font.slant.value_or(0);
    return DrawnAccent{accented, letter.first, parts.accent, resource, along, *raise, 1, std::nullopt};
}

// How high the font draws the letter, text space per unit of size, from its own metrics:
// a standard face's glyph box (an "\u00CA" reaches over its circumflex), else the top of
// an embedded program's small letter, or the capitals' height for a capital. None where
// they give no height.
std::optional<double> letter_top(const fonts::PdfFont& font, char32_t letter) {
    if (font.standard_font) {
        const std::optional<std::int16_t> top = fonts::standard_font_char_top(*font.standard_font, letter);
        if (!top) return std::nullopt;
        return *top / 1000.0;
    }
    if (letter >= U'A' && letter <= U'Z') return font.cap_height;
    return small_letter_top(font, letter);
}

// An accented letter the font lacks, whose letter under its last accent and that accent
// the font has (an "\u00EA" and the acute for "\u1EBF"), drawn as the page draws its
// accents in this font, as TeX's \accent set them there: from the page's own offset of
// that accent over that letter; else at the raise the page gives another accent over the
// letter, centred over it; else, over a letter the page draws no accent over (a capital
// "\u00CA", an "\u00E2"), at the raise the page gives an accent over another letter moved
// by the difference of the two letters' heights, so the accent stands as clear of its
// letter, the page's accent nearest in height first, and set off the letter's centre as
// the page sets that accent off its letter's (centred for another accent). None where the
// page draws no accent in this font that serves.
std::optional<DrawnAccent> accent_placed_as_page(char32_t accented, const TextRun& run, const fonts::PdfFont& font,
                                                 std::span<const TextRun> page_runs) {
    const auto parts = fonts::letter_under_last_accent(accented);
    if (!parts) return std::nullopt;
    const auto codes = [&](char32_t c) {
        std::string one;
        base::append_utf8(one, c);
        return font.encode_text(one);
    };
    const auto accent = codes(parts->accent);
    if (!accent) return std::nullopt;
    const double slant = font.slant.value_or(0), accent_width = codes_advance(font, *accent);
    // From the letter's start to the accent centred over it at the raise.
    const auto centred = [&](const base::ByteVec& letter, double up) {
        return (codes_advance(font, letter) - accent_width) / 2 + up * slant;
    };
    std::optional<DrawnAccent> raised_as_another;
    std::optional<DrawnAccent> over_another;
    std::pair<bool, double> nearest{true, INFINITY};  // (another accent, height apart)
    const auto base = letter_under_accent(font, parts->letter);
    const std::optional<double> base_top = base ? letter_top(font, base->first) : std::nullopt;
    for (const TextRun& other : page_runs) {
        if (other.resource != run.resource) continue;
        for (const AccentPlace& place : other.accent_places) {
            const auto letter = codes(place.letter);
            if (!letter) continue;
            if (placed_letter(place.letter) != placed_letter(parts->letter)) {
                const std::optional<double> top = base_top ? letter_top(font, place.letter) : std::nullopt;
                if (!top) continue;
                const std::pair<bool, double> apart{place.accent != parts->accent, std::fabs(*base_top - *top)};
                if (apart >= nearest) continue;
                nearest = apart;
                const double up = place.up + (*base_top - *top);
                const double off_centre = place.accent == parts->accent ? place.along - centred(*letter, place.up) : 0;
                over_another = DrawnAccent{accented, base->first, parts->accent, run.resource,
                                           centred(base->second, up) + off_centre, up, 1, std::nullopt};
                continue;
            }
            if (place.accent == parts->accent)
                return DrawnAccent{accented, place.letter, parts->accent, run.resource, place.along, place.up, 1,
                                   std::nullopt};
            if (raised_as_another) continue;
            raised_as_another = DrawnAccent{accented, place.letter, parts->accent, run.resource,
                                            centred(*letter, place.up), place.up, 1, std::nullopt};
        }
    }
    return raised_as_another ? raised_as_another : over_another;
}

}  // namespace

std::optional<DrawnAccent> accent_from_page_font(char32_t accented, const TextRun& run, const fonts::PdfFont& letter_font,
                                                 std::span<const TextRun> page_runs, const PageFontLookup& font_of) {
    if (auto placed = accent_placed_as_page(accented, run, letter_font, page_runs)) return placed;
    auto parts = fonts::letter_and_accent(accented);
    if (!parts) parts = fonts::capital_and_accent(accented);
    if (!parts) return std::nullopt;
    // The accent the page already draws so over this very letter is drawn as it stands.
    for (const TextRun& other : page_runs)
        if (other.resource == run.resource)
            for (const DrawnAccent& drawn : other.drawn_accents)
                if (drawn.accented == accented) {
                    DrawnAccent again = drawn;
                    again.operation.reset();  // drawn anew, by no show of the page
                    return again;
                }
    // A face of TeX's, or one the page already draws accents over from other fonts; any
    // other face is better served by a whole face of its family.
    const bool page_draws_so = std::ranges::any_of(page_runs, [&](const TextRun& other) {
        return other.resource == run.resource && !other.drawn_accents.empty();
    });
    if (!page_draws_so && !tex_font_face(letter_font.name)) return std::nullopt;
    const auto letter = letter_under_accent(letter_font, parts->letter);
    if (!letter) return std::nullopt;
    // The first font that draws it, an upright one of the letter's weight before an
    // upright one of another, and those before a slanted one.
    std::optional<DrawnAccent> other_weight, slanted;
    for (const std::string& resource : accent_font_candidates(page_runs, run.resource, parts->accent, run.size)) {
        const fonts::PdfFont* accent_font = font_of(resource);
        if (!accent_font) continue;
        auto drawn = accent_drawn_from(letter_font, *letter, *parts, accented, resource, *accent_font);
        if (!drawn) continue;
        if (!accent_font->italic && accent_font->bold == letter_font.bold) return drawn;
        std::optional<DrawnAccent>& later = accent_font->italic ? slanted : other_weight;
        if (!later) later = std::move(drawn);
    }
    return other_weight ? other_weight : slanted;
}

bool accent_read_apart(const DrawnAccent& accent) {
    constexpr double kFarthestRead = 0.3;  // of the size
    return accent.up > kFarthestRead;
}

content::Operation actual_text_span(std::string_view text) {
    cos::Dictionary props;
    props.set("ActualText", cos::Object::string(cos::encode_text_string(text)));
    return Operation("BDC", {cos::Object::name("Span"), cos::Object::from_dictionary(std::move(props))});
}

}  // namespace detail

double space_advance(const cos::Document& document, const cos::Dictionary& font_dictionary,
                     const fonts::PdfFont& font) {
    if (const std::optional<double> own = detail::known_space_advance(document, font_dictionary, font)) return *own;
    // A TeX face has no space glyph; its metrics give the white TeX sets between words.
    if (const std::optional<double> tex = fonts::tex_word_space(font.name)) return *tex * font.em;
    return 0.33 * font.em;
}

double text_width(const fonts::PdfFont& font, std::string_view text, double size, double space_advance,
                  double char_spacing, double word_spacing) {
    if (auto bytes = encode_whole(font, text)) return codes_width(font, *bytes, size, char_spacing, word_spacing);
    if (text.find(' ') == std::string_view::npos || space_width(font))
        if (auto accented = show_with_accents(font, text, size, char_spacing, word_spacing, 0)) return accented->width;
    double width = 0;
    bool first = true;
    for (std::string_view piece : base::split_at_any(text, " ")) {
        if (!first) width += space_advance * size + char_spacing + word_spacing;
        first = false;
        if (auto bytes = font.encode_text(piece)) width += codes_width(font, *bytes, size, char_spacing, 0);
        else if (auto accented = show_with_accents(font, piece, size, char_spacing, 0, 0)) width += accented->width;
    }
    return width;
}

double code_width(const fonts::PdfFont& font, std::uint32_t code, double size, double char_spacing,
                  double word_spacing) {
    return codes_width(font, font.code_bytes(code), size, char_spacing, word_spacing);
}

std::optional<double> last_font_size_before(std::span<const Operation> operations, std::size_t index) {
    for (std::size_t i = std::min(index, operations.size()); i-- > 0;)
        if (operations[i].is("Tf")) return operations[i].number_operand(1);
    return std::nullopt;
}

namespace {

// The face a Computer Modern or EC/cm-super short name gives ("cmbx10", "SFTI1000").
std::optional<StandardFace> computer_modern_face(std::string_view name) {
    const std::optional<fonts::TexFontShape> shape = fonts::tex_font_shape(name);
    if (!shape) return std::nullopt;
    const StandardFamily family = shape->kind == fonts::FaceKind::serif  ? StandardFamily::Times
                                  : shape->kind == fonts::FaceKind::mono ? StandardFamily::Courier
                                                                         : StandardFamily::Helvetica;
    return StandardFace{family, shape->bold, shape->italic};
}

// The face a Latin Modern name gives ("LMRoman10-Bold", "LMSans10-Oblique", "LMMono10-Italic").
std::optional<StandardFace> latin_modern_face(std::string_view name) {
    if (!name.starts_with("lm")) return std::nullopt;
    StandardFace face;
    if (name.starts_with("lmroman")) face.family = StandardFamily::Times;
    else if (name.starts_with("lmsans")) face.family = StandardFamily::Helvetica;
    else if (name.starts_with("lmmono") || name.starts_with("lmtypewriter")) face.family = StandardFamily::Courier;
    else return std::nullopt;
    face.bold = contains_any(name, {"bold", "demi", "dunh"});
    face.italic = contains_any(name, {"italic", "slant", "oblique"});
    return face;
}

}  // namespace

std::optional<StandardFace> tex_font_face(std::string_view font_name) {
    const std::string name = base::ascii_lower(after_subset_prefix(font_name));
    if (auto face = computer_modern_face(name)) return face;
    return latin_modern_face(name);
}

StandardFamily font_family_class(std::string_view font_name) {
    if (const auto tex = tex_font_face(font_name)) return tex->family;
    const std::string name = base::ascii_lower(font_name);
    if (contains_any(name,
                     {"courier", "mono", "nimbusmon", "inconsolata", "consolas", "menlo", "monaco", "lucida console"}))
        return StandardFamily::Courier;
    if (contains_any(name, {"sans"})) return StandardFamily::Helvetica;
    if (contains_any(name, {"times", "serif", "roman", "mincho", "cambria", "georgia", "palatino", "garamond"}))
        return StandardFamily::Times;
    return StandardFamily::Helvetica;
}

bool small_caps_font_name(std::string_view font_name) {
    const std::string_view base_name = after_subset_prefix(font_name);
    const std::string name = base::ascii_lower(base_name);
    if (name.starts_with("cm") || name.starts_with("ec") || name.starts_with("sf")) {
        std::string_view shape = std::string_view(name).substr(2);
        while (!shape.empty() && shape.back() >= '0' && shape.back() <= '9') shape.remove_suffix(1);
        if (shape == "csc" || shape == "cc" || shape == "tcsc") return true;
    }
    const std::string_view style = base_name.substr(std::min(base_name.find('-'), base_name.size()));
    return contains_any(name, {"caps"}) || style.ends_with("SC");
}

bool needs_fallback_font(std::string_view text) { return fonts::first_non_win_ansi_char_in_line(text).has_value(); }

bool loses_characters_in_win_ansi(std::string_view text, std::string_view bytes) {
    std::size_t i = 0;
    bool lost = false;
    base::for_each_utf8(text, [&](char32_t c) {
        if (lost || i >= bytes.size()) return;
        if (bytes[i] == '?' && c != '?') lost = true;
        ++i;
    });
    return lost;
}

}  // namespace zantorel::edit

// The rows a paragraph's author ended, before and after a rewrite, compared word by word.
#include "zantorel/edit/kept_breaks.hpp"

#include <algorithm>
#include <cmath>

#include "zantorel/base/utf8.hpp"
#include "zantorel/fonts/unicode_map.hpp"

namespace zantorel::edit {

namespace {

// The marks that set the direction of the text around them, which pdftotext writes
// around right-to-left words.
bool bidi_control(char32_t c) {
    return c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// The characters that draw nothing (joiners, the word joiner, a soft hyphen inside a
// row), which a reader may give as a word of their own where the page shows none.
bool draws_nothing(char32_t c) { return (c >= 0x200B && c <= 0x200D) || c == 0x2060 || c == 0xAD; }

// Whether a reader wrote the character for a glyph it found no character for: pdftotext
// then gives the glyph's code, and a code below 32 reads as a control character.
bool code_without_character(char32_t c) { return c < 0x20 && !base::is_white_space(c); }

// The characters of a text that its readings share wherever its rows break: its letters
// (ligatures as their letters), hyphens left out (pdftotext reads a word broken over two
// rows with the hyphen that ends the first, a text holds it whole).
std::u32string unbroken_letters(std::string_view text) {
    std::u32string out = letters_of(base::decode_utf8(text));
    std::erase_if(out, [](char32_t c) { return c == U'-' || c == 0x2010 || c == 0xAD; });
    return out;
}

// How many characters two texts share at their end.
std::size_t common_end(std::u32string_view a, std::u32string_view b) {
    std::size_t n = 0;
    while (n < a.size() && n < b.size() && a[a.size() - 1 - n] == b[b.size() - 1 - n]) ++n;
    return n;
}

// The word of `words` (in reading order) that begins after `ahead` of their characters
// (unbroken_letters); none when no word begins there.
const BoxedWord* word_after(std::span<const BoxedWord> words, std::size_t ahead) {
    std::size_t read = 0;
    for (const BoxedWord& w : words) {
        const std::size_t letters = unbroken_letters(w.text).size();
        if (letters == 0) continue;
        if (read == ahead) return &w;
        read += letters;
        if (read > ahead) return nullptr;
    }
    return nullptr;
}

// Whether two words stand on one line: their boxes overlap by half the lower one's height
// (a raised figure or a symbol's taller box still does; the next line's words do not).
bool on_one_line(const BoxedWord& a, const BoxedWord& b) {
    const double overlap = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
    return overlap >= 0.5 * std::min(a.y1 - a.y0, b.y1 - b.y0);
}

// A word of `words` other than `word` that ends before it begins on its line.
const BoxedWord* word_before_on_line(std::span<const BoxedWord> words, const BoxedWord& word) {
    const auto it = std::ranges::find_if(
        words, [&](const BoxedWord& v) { return &v != &word && v.x1 <= word.x0 + 0.1 && on_one_line(v, word); });
    return it == words.end() ? nullptr : &*it;
}


}  // namespace

std::u32string letters_of(std::u32string_view text) {
    std::u32string out;
    for (char32_t c : fonts::ligatures_as_letters(std::u32string(text))) {
        if (base::is_white_space(c) || bidi_control(c) || code_without_character(c) || draws_nothing(c)) continue;
        if (auto accented = out.empty() ? std::nullopt : fonts::accented_letter(out.back(), c);
            accented && c >= U'\u0300' && c <= U'\u036F')
            out.back() = *accented;
        else
            out.push_back(c);
    }
    return out;
}

std::optional<RunOnRow> run_on_row(std::span<const BoxedWord> was, std::span<const BoxedWord> is,
                                   std::string_view old_text, std::string_view text, std::span<const std::string> rows,
                                   std::span<const std::size_t> ended) {
    if (ended.empty()) return std::nullopt;
    const std::u32string old_letters = unbroken_letters(old_text), new_letters = unbroken_letters(text);
    const std::size_t kept_end = common_end(old_letters, new_letters);
    const auto shift = static_cast<std::ptrdiff_t>(new_letters.size()) - static_cast<std::ptrdiff_t>(old_letters.size());
    std::vector<std::size_t> row_starts;  // the characters ahead of each row
    std::size_t ahead = 0;
    for (const std::string& row : rows) {
        row_starts.push_back(ahead);
        ahead += unbroken_letters(row).size();
    }
    for (std::size_t row : ended) {
        if (row + 1 >= row_starts.size()) continue;
        const std::size_t start = row_starts[row + 1];
        // Only a break the text after it keeps whole, with new text ahead of it.
        if (start == 0 || start > old_letters.size() || old_letters.size() - start > kept_end) continue;
        const std::ptrdiff_t new_start = static_cast<std::ptrdiff_t>(start) + shift;
        if (new_start <= 0) continue;
        const BoxedWord* first = word_after(was, start);
        const BoxedWord* moved = word_after(is, static_cast<std::size_t>(new_start));
        if (!first || !moved || moved->text != first->text) continue;
        // The word found must have begun its line before (the reading gave the row's
        // words in its order).
        if (word_before_on_line(was, *first)) continue;
        // A row that starts where it started kept its break, whatever else the reader
        // finds on its line (a caption set beside its figure).
        if (std::fabs(moved->x0 - first->x0) < 0.05 && std::fabs(moved->y1 - first->y1) < 0.05) continue;
        if (const BoxedWord* before = word_before_on_line(is, *moved)) return RunOnRow{*moved, *before};
    }
    return std::nullopt;
}

}  // namespace zantorel::edit

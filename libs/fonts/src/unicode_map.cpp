#include "zantorel/fonts/unicode_map.hpp"

#include <algorithm>
#include <queue>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "glyph_list_data.hpp"
#include "zantorel/base/utf8.hpp"

namespace zantorel::fonts {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool is_scalar(char32_t ch) { return ch <= 0x10FFFF && !(ch >= 0xD800 && ch <= 0xDFFF); }

using base::append_utf8;

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::optional<std::uint32_t> parse_hex(std::string_view digits) {
    std::uint32_t value = 0;
    for (char c : digits) {
        int v = hex_value(c);
        if (v < 0) return std::nullopt;
        value = value * 16 + std::uint32_t(v);
    }
    return value;
}

// The large operators of TeX's math extension font, each drawn in a size for text and
// one for displays ("summationtext", "summationdisplay"), which neither glyph list names:
// the n-ary operator each stands for.
struct LargeOperator {
    std::string_view name;
    char32_t character = 0;
};
constexpr LargeOperator kLargeOperators[] = {
    {"circledot", U'\u2A00'},      {"circlemultiply", U'\u2A02'}, {"circleplus", U'\u2A01'},
    {"contintegral", U'\u222E'},   {"coproduct", U'\u2210'},      {"integral", U'\u222B'},
    {"intersection", U'\u22C2'},   {"logicaland", U'\u22C0'},     {"logicalor", U'\u22C1'},
    {"product", U'\u220F'},        {"summation", U'\u2211'},      {"union", U'\u22C3'},
    {"unionmulti", U'\u2A04'},     {"unionsq", U'\u2A06'},
};

std::optional<char32_t> large_operator(std::string_view name) {
    for (std::string_view size : {std::string_view("text"), std::string_view("display")}) {
        if (!name.ends_with(size)) continue;
        const std::string_view base = name.substr(0, name.size() - size.size());
        for (const LargeOperator& op : kLargeOperators)
            if (op.name == base) return op.character;
    }
    return std::nullopt;
}

std::optional<std::u32string> component_text(std::string_view part) {
    if (part.empty()) return std::nullopt;
    const auto& list = detail::kGlyphList;
    auto it = std::lower_bound(list.begin(), list.end(), part,
                               [](const detail::GlyphListEntry& e, std::string_view n) { return e.name < n; });
    if (it != list.end() && it->name == part) return std::u32string(it->text);
    if (const std::optional<char32_t> op = large_operator(part)) return std::u32string(1, *op);

    if (part.starts_with("uni")) {
        std::string_view digits = part.substr(3);
        if (!digits.empty() && digits.size() % 4 == 0 && parse_hex(digits)) {
            std::u32string text;
            for (std::size_t i = 0; i < digits.size(); i += 4) {
                char32_t ch = *parse_hex(digits.substr(i, 4));
                if (ch >= 0xD800 && ch <= 0xDFFF) return std::nullopt;
                text.push_back(ch);
            }
            return text;
        }
    }
    if (part.starts_with("u")) {
        std::string_view digits = part.substr(1);
        if (digits.size() >= 4 && digits.size() <= 6) {
            if (auto value = parse_hex(digits); value && is_scalar(*value)) return std::u32string(1, *value);
        }
    }
    return std::nullopt;
}

// The Latin ligature characters U+FB00 to U+FB06 and the letters each stands for.
constexpr std::u32string_view kLigatureLetters[] = {U"ff", U"fi", U"fl", U"ffi", U"ffl", U"st", U"st"};

}  // namespace

std::optional<std::u32string_view> ligature_letters(char32_t ch) {
    if (ch < 0xFB00 || ch > 0xFB06) return std::nullopt;
    return kLigatureLetters[ch - 0xFB00];
}

std::optional<char32_t> ligature_character(std::u32string_view letters) {
    const auto found = std::ranges::find(kLigatureLetters, letters);
    if (found == std::ranges::end(kLigatureLetters)) return std::nullopt;
    return char32_t(0xFB00 + (found - std::ranges::begin(kLigatureLetters)));
}

std::span<const std::u32string_view> ligature_letter_sequences() {
    static constexpr std::u32string_view kLongestFirst[] = {U"ffi", U"ffl", U"ff", U"fi", U"fl", U"st"};
    return kLongestFirst;
}

bool is_ligature_letters(std::u32string_view text) {
    return std::ranges::find(ligature_letter_sequences(), text) != ligature_letter_sequences().end();
}

std::u32string ligatures_as_letters(std::u32string text) {
    if (std::none_of(text.begin(), text.end(), [](char32_t ch) { return ligature_letters(ch).has_value(); }))
        return text;
    std::u32string out;
    out.reserve(text.size() + 2);
    for (char32_t ch : text) {
        if (auto letters = ligature_letters(ch)) out += *letters;
        else out.push_back(ch);
    }
    return out;
}

std::string utf32_to_utf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t ch : text) append_utf8(out, ch);
    return out;
}

std::u32string utf8_to_utf32(std::string_view bytes) {
    std::u32string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        auto b0 = std::uint8_t(bytes[i]);
        if (b0 < 0x80) {
            out.push_back(b0);
            ++i;
            continue;
        }
        std::size_t len = 0;
        char32_t ch = 0;
        char32_t min = 0;
        if (b0 >= 0xC2 && b0 <= 0xDF) len = 2, ch = b0 & 0x1F, min = 0x80;
        else if (b0 >= 0xE0 && b0 <= 0xEF) len = 3, ch = b0 & 0x0F, min = 0x800;
        else if (b0 >= 0xF0 && b0 <= 0xF4) len = 4, ch = b0 & 0x07, min = 0x10000;
        std::size_t taken = 1;
        bool ok = len != 0;
        while (ok && taken < len) {
            if (i + taken >= n || (std::uint8_t(bytes[i + taken]) & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            ch = (ch << 6) | (std::uint8_t(bytes[i + taken]) & 0x3F);
            ++taken;
        }
        if (ok && (ch < min || !is_scalar(ch))) ok = false, taken = 1;
        out.push_back(ok ? ch : kReplacement);
        i += ok ? len : taken;
    }
    return out;
}

std::vector<std::uint16_t> bytes_to_utf16_units(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint16_t> units;
    units.reserve((bytes.size() + 1) / 2);
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        std::uint16_t hi = bytes[i];
        std::uint16_t lo = i + 1 < bytes.size() ? bytes[i + 1] : 0;
        units.push_back(std::uint16_t(hi << 8 | lo));
    }
    return units;
}

std::u32string utf16_units_to_text(std::span<const std::uint16_t> units) {
    std::u32string text;
    text.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        std::uint16_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            text.push_back(0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            text.push_back(kReplacement);
        } else {
            text.push_back(u);
        }
    }
    return text;
}

std::u32string utf16be_to_text(std::span<const std::uint8_t> bytes) {
    auto units = bytes_to_utf16_units(bytes);
    return utf16_units_to_text(units);
}

// ---------------------------------------------------------------------------

std::u32string BfRangeRun::text_of(std::uint32_t code) const {
    if (units.empty()) return {};
    const std::uint32_t offset = code < first_code ? 0 : code - first_code;
    const std::uint16_t last = std::uint16_t(units.back() + offset);
    if (units.size() == 1) {
        if (last >= 0xD800 && last <= 0xDFFF) return std::u32string(1, kReplacement);
        return std::u32string(1, char32_t(last));
    }
    std::vector<std::uint16_t> shifted = units;
    shifted.back() = last;
    return utf16_units_to_text(shifted);
}

bool UnicodeMap::insert_single(std::uint32_t code, std::u32string text) {
    if (budget < 1) return false;
    budget -= 1;
    if (order != 4294967295u) ++order;
    singles[code] = SingleEntry{order, std::move(text)};
    if (code < 65536) {
        if (single_bits.size() <= code / 64) single_bits.resize(code / 64 + 1, 0);
        single_bits[code / 64] |= std::uint64_t(1) << (code % 64);
    }
    return true;
}

bool UnicodeMap::push_run(std::vector<std::uint16_t> units, std::uint32_t first_code, std::uint32_t last_code) {
    if (budget < 2) return false;
    budget -= 2;
    if (order != 4294967295u) ++order;
    if (units.empty()) units.push_back(0);
    runs.push_back(BfRangeRun{std::move(units), first_code, last_code, order});
    return true;
}

void UnicodeMap::build_index() {
    intervals.clear();
    low_index.clear();
    single_bits.clear();

    std::vector<std::pair<std::uint64_t, std::uint64_t>> starts;  // (first_code, run index)
    std::vector<std::uint64_t> run_ends;
    starts.reserve(runs.size());
    run_ends.reserve(runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        starts.emplace_back(runs[i].first_code, i);
        run_ends.push_back(std::uint64_t(runs[i].last_code) + 1);
    }
    std::sort(starts.begin(), starts.end());
    std::sort(run_ends.begin(), run_ends.end());

    std::priority_queue<std::uint64_t> heap;
    std::size_t si = 0, ei = 0;
    while (si < starts.size() || ei < run_ends.size()) {
        std::uint64_t w = si < starts.size() ? starts[si].first : UINT64_MAX;
        if (ei < run_ends.size()) w = std::min(w, run_ends[ei]);
        while (si < starts.size() && starts[si].first <= w) heap.push(starts[si++].second);
        while (ei < run_ends.size() && run_ends[ei] <= w) ++ei;
        while (!heap.empty() && runs[heap.top()].last_code < w) heap.pop();
        RunInterval next{w, !heap.empty(), heap.empty() ? 0 : heap.top()};
        if (!intervals.empty()) {
            const auto& last = intervals.back();
            if (last.has_run == next.has_run && (!next.has_run || last.run_index == next.run_index)) continue;
        }
        intervals.push_back(next);
    }

    std::uint64_t low_end = 0;
    for (std::size_t i = 0; i < intervals.size(); ++i) {
        if (!intervals[i].has_run || intervals[i].start >= 65536) continue;
        std::uint64_t end = i + 1 < intervals.size() ? intervals[i + 1].start : 65536;
        low_end = std::max(low_end, std::min<std::uint64_t>(end, 65536));
    }
    low_index.assign(low_end, kNoRun);
    for (std::size_t i = 0; i < intervals.size(); ++i) {
        if (!intervals[i].has_run || intervals[i].start >= 65536) continue;
        std::uint64_t end = std::min<std::uint64_t>(i + 1 < intervals.size() ? intervals[i + 1].start : 65536, low_end);
        for (std::uint64_t c = intervals[i].start; c < end; ++c) low_index[c] = std::uint32_t(intervals[i].run_index);
    }

    std::uint32_t max_low = 0;
    bool any = false;
    for (const auto& [code, entry] : singles)
        if (code < 65536) max_low = std::max(max_low, code), any = true;
    if (any) {
        single_bits.assign(max_low / 64 + 1, 0);
        for (const auto& [code, entry] : singles)
            if (code < 65536) single_bits[code / 64] |= std::uint64_t(1) << (code % 64);
    }
}

std::optional<std::size_t> UnicodeMap::winning_run(std::uint32_t code) const {
    if (code < 65536) {
        if (code < low_index.size() && low_index[code] != kNoRun) return low_index[code];
        return std::nullopt;
    }
    auto it = std::upper_bound(intervals.begin(), intervals.end(), std::uint64_t(code),
                               [](std::uint64_t c, const RunInterval& iv) { return c < iv.start; });
    if (it == intervals.begin()) return std::nullopt;
    --it;
    if (!it->has_run || it->run_index >= runs.size()) return std::nullopt;
    return std::size_t(it->run_index);
}

std::optional<std::u32string> UnicodeMap::lookup(std::uint32_t code) const {
    auto run = winning_run(code);
    const SingleEntry* single = nullptr;
    if (!singles.empty()) {
        bool look = code >= 65536 ||
                    (code / 64 < single_bits.size() && (single_bits[code / 64] >> (code % 64) & 1) != 0);
        if (look) {
            auto it = singles.find(code);
            if (it != singles.end()) single = &it->second;
        }
    }
    if (single && (!run || runs[*run].order < single->order)) return single->text;
    if (run) return runs[*run].text_of(code);
    auto it = by_encoding.find(code);
    if (it != by_encoding.end()) return it->second;
    return std::nullopt;
}

namespace {

// The spacing accents, the combining marks that stand for them, and the name the
// glyph list gives letters with them.
struct Accent {
    char32_t spacing = 0, combining = 0;
    std::string_view name;
};
constexpr Accent kAccents[] = {
    {U'\u00B4', U'\u0301', "acute"},    {U'`', U'\u0300', "grave"},         {U'\u02C6', U'\u0302', "circumflex"},
    {U'\u02DC', U'\u0303', "tilde"},    {U'\u00A8', U'\u0308', "dieresis"}, {U'\u02DA', U'\u030A', "ring"},
    {U'\u02C7', U'\u030C', "caron"},    {U'\u02D8', U'\u0306', "breve"},    {U'\u00AF', U'\u0304', "macron"},
    {U'\u02C9', U'\u0304', "macron"},   {U'\u02D9', U'\u0307', "dotaccent"}, {U'\u02DD', U'\u030B', "hungarumlaut"},
    {U'\u00B8', U'\u0327', "cedilla"},  {U'\u02DB', U'\u0328', "ogonek"},
};

// The combining mark of a spacing accent (not of the combining marks themselves: a
// reader that wrote one already put it after its letter).
std::optional<char32_t> combining_mark(char32_t spacing) {
    const auto mark = std::ranges::find_if(kAccents, [&](const Accent& a) { return a.spacing == spacing; });
    if (mark == std::end(kAccents)) return std::nullopt;
    return mark->combining;
}

bool is_plain_latin_letter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }

// A Latin letter without an accent. (One with an accent takes a second only where a
// character has both: amsfndoc p. 17 draws a diaeresis over a glyph that reads as nothing
// before its "\u00EF", which pdftotext reads as a diaeresis of its own.)
bool is_latin_letter(char32_t c) { return is_plain_latin_letter(c) || c == U'\u0131' || c == U'\u0237'; }

}  // namespace

std::optional<char32_t> accented_letter(char32_t letter, char32_t accent) {
    const auto mark = std::ranges::find_if(kAccents, [&](const Accent& a) { return a.spacing == accent || a.combining == accent; });
    if (mark == std::end(kAccents)) return std::nullopt;
    if (letter == U'\u0131') letter = U'i';
    else if (letter == U'\u0237') letter = U'j';
    // The glyph list names the accented letters after their letter and accent, and a
    // letter with two accents after the letter and both, in the order they are put on
    // ("ecircumflexacute": the acute over the circumflexed e).
    std::string name;
    if (is_plain_latin_letter(letter)) {
        name = std::string(1, static_cast<char>(letter));
    } else {
        auto parts = letter_and_accent(letter);
        if (!parts) parts = capital_and_accent(letter);
        if (!parts) return std::nullopt;
        const auto first = std::ranges::find(kAccents, parts->accent, &Accent::spacing);
        if (first == std::end(kAccents)) return std::nullopt;
        name = std::string(1, static_cast<char>(parts->letter)) + std::string(first->name);
    }
    name += mark->name;
    const auto text = component_text(name);
    if (!text || text->size() != 1) return std::nullopt;
    return (*text)[0];
}

std::optional<AccentOverLetter> accent_over_letter(const PlacedChar& first, const PlacedChar& second) {
    const double overlap = std::min(first.x1, second.x1) - std::max(first.x0, second.x0);
    const double narrower = std::min(first.x1 - first.x0, second.x1 - second.x0);
    if (!(overlap > 0) || !(overlap >= 0.5 * narrower)) return std::nullopt;
    if (const auto accented = accented_letter(first.ch, second.ch)) return AccentOverLetter{*accented, true};
    if (const auto accented = accented_letter(second.ch, first.ch)) return AccentOverLetter{*accented, false};
    if (const auto mark = combining_mark(second.ch); mark && is_latin_letter(first.ch))
        return AccentOverLetter{first.ch, true, *mark};
    if (const auto mark = combining_mark(first.ch); mark && is_latin_letter(second.ch))
        return AccentOverLetter{second.ch, false, *mark};
    return std::nullopt;
}

std::optional<char32_t> spacing_accent(char32_t combining) {
    const auto mark = std::ranges::find_if(kAccents, [&](const Accent& a) { return a.combining == combining; });
    if (mark == std::end(kAccents)) return std::nullopt;
    return mark->spacing;
}

namespace {

// The letter from `first` to `last` and the accent that make `accented`, among the
// accented letters of Latin-1, Latin Extended-A and -B and Latin Extended Additional.
std::optional<LetterAndAccent> taken_apart(char32_t accented, char32_t first, char32_t last) {
    const bool latin = (accented >= 0xC0 && accented <= 0x24F) || (accented >= 0x1E00 && accented <= 0x1EFF);
    if (!latin) return std::nullopt;
    for (char32_t letter = first; letter <= last; ++letter)
        for (const auto& mark : kAccents)
            if (mark.spacing != U'\u02C9' && accented_letter(letter, mark.spacing) == accented)
                return LetterAndAccent{letter, mark.spacing};
    return std::nullopt;
}

}  // namespace

std::optional<LetterAndAccent> letter_and_accent(char32_t accented) { return taken_apart(accented, U'a', U'z'); }

std::optional<LetterAndAccent> letter_under_last_accent(char32_t accented) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    icu::UnicodeString parts;
    if (U_FAILURE(status) || !nfc || !nfc->getRawDecomposition(static_cast<UChar32>(accented), parts) ||
        parts.countChar32() != 2)
        return std::nullopt;
    const auto letter = static_cast<char32_t>(parts.char32At(0));
    const auto mark = static_cast<char32_t>(parts.char32At(parts.moveIndex32(0, 1)));
    // The cedilla and the ogonek go under the letter.
    if (!u_isalpha(static_cast<UChar32>(letter)) || mark == U'\u0327' || mark == U'\u0328') return std::nullopt;
    const std::optional<char32_t> accent = spacing_accent(mark);
    if (!accent) return std::nullopt;
    return LetterAndAccent{letter, *accent};
}

std::optional<LetterAndAccent> capital_and_accent(char32_t accented) { return taken_apart(accented, U'A', U'Z'); }

std::optional<std::u32string> glyph_name_to_unicode(std::string_view name) {
    name = name.substr(0, name.find('.'));
    if (name.empty()) return std::nullopt;
    std::u32string text;
    std::size_t pos = 0;
    while (true) {
        std::size_t cut = name.find('_', pos);
        auto part = component_text(name.substr(pos, cut == std::string_view::npos ? std::string_view::npos : cut - pos));
        if (!part) return std::nullopt;
        text += *part;
        if (cut == std::string_view::npos) break;
        pos = cut + 1;
    }
    if (text.empty()) return std::nullopt;
    return text;
}

std::optional<char32_t> arrow_from_bar(char32_t arrow) {
    if (arrow == U'\u2192') return U'\u21A6';
    return std::nullopt;
}

std::optional<char32_t> arrow_under_bar(char32_t mapsto) {
    if (mapsto == U'\u21A6') return U'\u2192';
    return std::nullopt;
}

}  // namespace zantorel::fonts

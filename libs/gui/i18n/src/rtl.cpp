#include "zantorel/gui/i18n/rtl.hpp"

#include <algorithm>
#include <vector>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ushape.h>

#include "zantorel/base/utf8.hpp"

namespace zantorel::gui::i18n {

namespace {

bool is_direction_mark(char32_t c) noexcept {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Unicode White_Space.
bool is_white_space(char32_t c) noexcept {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Characters that end a paragraph (bidirectional class B).
bool is_paragraph_separator(char32_t c) noexcept {
    return c == '\n' || c == '\r' || (c >= 0x1C && c <= 0x1E) || c == 0x85 || c == 0x2029;
}

// One decoded character and where it starts in the UTF-8 text.
struct Char {
    char32_t c;
    std::size_t at;
};

// The characters of valid UTF-8 text, with a final entry at the text's end.
std::vector<Char> chars_of(std::string_view text) {
    std::vector<Char> out;
    out.reserve(text.size() + 1);
    const base::ByteView bytes = base::as_bytes(text);
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t len;
        bool ok;
        const char32_t c = base::decode_utf8_at(bytes, i, len, ok);
        out.push_back({c, i});
        i += len;
    }
    out.push_back({0, text.size()});
    return out;
}

// Letters of the Arabic blocks that take a form by their neighbours.
bool is_arabic_to_shape(char32_t c) noexcept { return (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0x08A0 && c <= 0x08FF); }

// The shaper gives the vowel marks spacing forms of their own (U+FE70-U+FE7F); they are
// drawn over their letter only as the marks themselves.
char16_t unshaped_mark(char16_t c) noexcept {
    switch (c) {
        case 0xFE70: case 0xFE71: return 0x064B;
        case 0xFE72: return 0x064C;
        case 0xFE74: return 0x064D;
        case 0xFE76: case 0xFE77: return 0x064E;
        case 0xFE78: case 0xFE79: return 0x064F;
        case 0xFE7A: case 0xFE7B: return 0x0650;
        case 0xFE7C: case 0xFE7D: return 0x0651;
        case 0xFE7E: case 0xFE7F: return 0x0652;
        default: return c;
    }
}

// A character drawn over the one before it (bidirectional class NSM): it stays behind
// its letter when a run is written backwards.
bool is_nonspacing_mark(char32_t c) noexcept {
    return c >= 0x0300 && u_charDirection(static_cast<UChar32>(c)) == U_DIR_NON_SPACING_MARK;
}

void append_without_marks(std::string_view run, std::string& out) {
    base::for_each_utf8_char(base::as_bytes(run), [&](char32_t c) {
        if (!is_direction_mark(c)) base::append_utf8(out, c);
    });
}

}  // namespace

// ---------------------------------------------------------------------------

bool contains_rtl(std::string_view text) noexcept {
    // Every right-to-left letter is at least two bytes long, so ASCII bytes are skipped cheaply.
    const base::ByteView bytes = base::as_bytes(text);
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (bytes[i] < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        bool ok;
        if (fonts::is_rtl_letter(base::decode_utf8_at(bytes, i, len, ok))) return true;
        i += len;
    }
    return false;
}

std::string shape_arabic(std::string_view text) {
    bool any = false;
    base::for_each_utf8_char(base::as_bytes(text), [&](char32_t c) { any = any || is_arabic_to_shape(c); });
    if (!any) return std::string(text);
    std::u16string units;
    units.reserve(text.size());
    base::for_each_utf8_char(base::as_bytes(text), [&](char32_t c) {
        const base::Utf16Units u = base::utf16_units(c);
        for (std::size_t i = 0; i < u.count; ++i) units.push_back(u.unit[i]);
    });
    std::u16string shaped(units.size(), u'\0');
    UErrorCode status = U_ZERO_ERROR;
    const std::int32_t length =
        u_shapeArabic(reinterpret_cast<const UChar*>(units.data()), static_cast<std::int32_t>(units.size()),
                      reinterpret_cast<UChar*>(shaped.data()), static_cast<std::int32_t>(shaped.size()),
                      U_SHAPE_LETTERS_SHAPE | U_SHAPE_TEXT_DIRECTION_LOGICAL | U_SHAPE_LAMALEF_RESIZE, &status);
    if (U_FAILURE(status) || length < 0 || static_cast<std::size_t>(length) > shaped.size()) return std::string(text);
    shaped.resize(static_cast<std::size_t>(length));
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < shaped.size(); ++i) {
        char32_t c = unshaped_mark(shaped[i]);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < shaped.size() && shaped[i + 1] >= 0xDC00 && shaped[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (shaped[i + 1] - 0xDC00);
            ++i;
        }
        base::append_utf8(out, c);
    }
    return out;
}

void append_rtl_run_reversed(std::string_view run, std::string& out) {
    const std::u32string cps = base::decode_utf8(run);
    // From the last letter to the first, each followed by the marks over it.
    std::size_t end = cps.size();
    while (end > 0) {
        std::size_t start = end - 1;
        while (start > 0 && is_nonspacing_mark(cps[start])) --start;
        for (std::size_t i = start; i < end; ++i)
            if (!is_direction_mark(cps[i])) base::append_utf8(out, i == start ? fonts::mirrored_char(cps[i]) : cps[i]);
        end = start;
    }
}

std::string reorder_line(const fonts::BidiText& bidi, std::size_t paragraph, std::size_t start, std::size_t end,
                         LtrRunMarks marks) {
    const std::string_view text = bidi.text();
    std::string visual;
    visual.reserve(end > start ? end - start : 0);
    for (const fonts::BidiText::Run& run : bidi.visual_runs(paragraph, start, end)) {
        const std::string_view piece = text.substr(run.start, run.end - run.start);
        if (run.right_to_left)
            append_rtl_run_reversed(piece, visual);
        else if (marks == LtrRunMarks::Drop)
            append_without_marks(piece, visual);
        else
            visual += piece;
    }
    return visual;
}

void reorder_paragraph(std::string& out, const fonts::BidiText& bidi, std::size_t paragraph) {
    if (paragraph >= bidi.paragraph_count()) return;
    const fonts::BidiText::Paragraph p = bidi.paragraph(paragraph);
    out += reorder_line(bidi, paragraph, p.start, p.end, LtrRunMarks::Drop);
}

// ---------------------------------------------------------------------------

std::string_view display_rtl(std::string_view text, std::string& storage) {
    if (!contains_rtl(text)) return text;
    const std::string shaped = shape_arabic(text);
    const fonts::BidiText bidi = fonts::BidiText::analyse(shaped);
    const std::string_view analysed = bidi.text();
    storage.clear();
    bool first_line = true;
    for (std::size_t i = 0; i < bidi.paragraph_count(); ++i) {
        const fonts::BidiText::Paragraph p = bidi.paragraph(i);
        // A carriage return and a line feed make one line break.
        if (p.end == p.start + 1 && analysed[p.start] == '\n' && p.start > 0 && analysed[p.start - 1] == '\r')
            continue;
        std::vector<Char> chars = chars_of(analysed.substr(p.start, p.end - p.start));
        std::size_t lo = 0, hi = chars.size() - 1;  // chars[hi] is the end marker
        if (hi > lo && is_paragraph_separator(chars[hi - 1].c)) {
            --hi;
            if (chars[hi].c == '\n' && hi > lo && chars[hi - 1].c == '\r') --hi;
        }
        while (lo < hi && is_white_space(chars[lo].c)) ++lo;
        while (hi > lo && is_white_space(chars[hi - 1].c)) --hi;
        if (!first_line) storage += '\n';
        first_line = false;
        if (lo < hi) storage += reorder_line(bidi, i, p.start + chars[lo].at, p.start + chars[hi].at);
    }
    return storage;
}

// ---------------------------------------------------------------------------
// Catalogue entries

namespace {

constexpr std::size_t kMaxUnits = 64;
constexpr char32_t kFirstUnitMark = 0xE000;

bool is_key_symbol(char32_t c) noexcept { return c == 0x2303 || c == 0x2318 || c == 0x2325 || c == 0x21E7; }

bool is_cluster_boundary(char32_t c) noexcept {
    return is_white_space(c) || fonts::is_rtl_letter(c) || c == '(' || c == ')' || c == '[' || c == ']' || c == '{' ||
           c == '}';
}

bool is_unit_mark(char32_t c) noexcept { return c >= kFirstUnitMark && c < kFirstUnitMark + kMaxUnits; }

// Placeholders and key-symbol clusters, each replaced by one private-use mark.
struct Protected {
    std::string text;
    std::vector<std::string> units;
};

Protected protect_units(std::string_view working) {
    Protected out;
    const std::vector<Char> chars = chars_of(working);
    if (std::any_of(chars.begin(), chars.end() - 1, [](const Char& ch) { return is_unit_mark(ch.c); })) {
        out.text = std::string(working);
        return out;
    }
    const std::size_t n = chars.size() - 1;
    std::size_t pos = 0;  // index into chars
    while (pos < n) {
        if (out.units.size() == kMaxUnits) break;
        // Placeholder: the first "{" and the first "}" after it.
        std::optional<std::pair<std::size_t, std::size_t>> placeholder, cluster;
        for (std::size_t i = pos; i < n && !placeholder; ++i)
            if (chars[i].c == '{')
                for (std::size_t j = i + 1; j < n; ++j)
                    if (chars[j].c == '}') {
                        placeholder = {i, j + 1};
                        break;
                    }
        // Shortcut cluster: around the first key symbol, between cluster boundaries.
        for (std::size_t i = pos; i < n; ++i)
            if (is_key_symbol(chars[i].c)) {
                std::size_t from = i, to = i + 1;
                while (from > pos && !is_cluster_boundary(chars[from - 1].c)) --from;
                while (to < n && !is_cluster_boundary(chars[to].c)) ++to;
                cluster = {from, to};
                break;
            }
        std::optional<std::pair<std::size_t, std::size_t>> unit = placeholder;
        if (!unit || (cluster && cluster->first < unit->first)) unit = cluster;
        if (!unit) break;
        out.text.append(working.substr(chars[pos].at, chars[unit->first].at - chars[pos].at));
        base::append_utf8(out.text, kFirstUnitMark + char32_t(out.units.size()));
        out.units.emplace_back(working.substr(chars[unit->first].at, chars[unit->second].at - chars[unit->first].at));
        pos = unit->second;
    }
    out.text.append(working.substr(chars[pos].at));
    return out;
}

std::string restore_units(std::string_view text, const std::vector<std::string>& units) {
    std::string out;
    out.reserve(text.size());
    base::for_each_utf8_char(base::as_bytes(text), [&](char32_t c) {
        if (is_unit_mark(c) && c - kFirstUnitMark < units.size())
            out += units[c - kFirstUnitMark];
        else
            base::append_utf8(out, c);
    });
    return out;
}

std::size_t word_count(std::string_view text) {
    std::size_t words = 0;
    bool in_word = false;
    base::for_each_utf8_char(base::as_bytes(text), [&](char32_t c) {
        const bool space = is_white_space(c);
        if (!space && !in_word) ++words;
        in_word = !space;
    });
    return words;
}

std::string entry_line_display_order(std::string_view line) {
    const std::vector<Char> chars = chars_of(line);
    std::size_t lo = 0, hi = chars.size() - 1;
    while (lo < hi && is_white_space(chars[lo].c)) ++lo;
    while (hi > lo && is_white_space(chars[hi - 1].c)) --hi;
    const std::string_view leading = line.substr(0, chars[lo].at);
    const std::string_view trailing = line.substr(chars[hi].at);
    std::string_view core = line.substr(chars[lo].at, chars[hi].at - chars[lo].at);

    const bool label = core.ends_with(':') && word_count(core.substr(0, core.size() - 1)) <= 3;
    if (label) core.remove_suffix(1);

    const Protected guarded = protect_units(core);
    std::string reordered;
    if (!guarded.text.empty()) {
        const std::string shaped = shape_arabic(guarded.text);
        const fonts::BidiText bidi = fonts::BidiText::analyse(shaped, std::uint8_t{1});
        for (std::size_t i = 0; i < bidi.paragraph_count(); ++i) reorder_paragraph(reordered, bidi, i);
    }
    std::string out(leading);
    out += restore_units(reordered, guarded.units);
    if (label) out += ':';
    out += trailing;
    return out;
}

}  // namespace

std::string display_rtl_entry(std::string_view text) {
    if (!contains_rtl(text)) return std::string(text);
    const std::string valid = base::is_valid_utf8(text) ? std::string(text) : base::utf8_lossy(base::as_bytes(text));
    std::string out;
    out.reserve(valid.size());
    std::size_t start = 0;
    while (true) {
        const std::size_t nl = valid.find('\n', start);
        out += entry_line_display_order(std::string_view(valid).substr(start, nl == std::string::npos ? nl : nl - start));
        if (nl == std::string::npos) break;
        out += '\n';
        start = nl + 1;
    }
    return out;
}

// ---------------------------------------------------------------------------
// Back to typing order

namespace {

bool is_presentation_form(char32_t c) noexcept { return (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF); }

// The letters a presentation form stands for (its compatibility decomposition).
void append_letters_of(char32_t c, std::u32string& out) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
    if (U_FAILURE(status) || !is_presentation_form(c)) {
        out.push_back(c);
        return;
    }
    const icu::UnicodeString letters = nfkc->normalize(icu::UnicodeString(static_cast<UChar32>(c)), status);
    if (U_FAILURE(status) || letters.isEmpty()) {
        out.push_back(c);
        return;
    }
    for (std::int32_t i = 0; i < letters.length(); i = letters.moveIndex32(i, 1))
        out.push_back(static_cast<char32_t>(letters.char32At(i)));
}

}  // namespace

std::string typing_order(std::string_view displayed) {
    if (!contains_rtl(displayed)) return std::string(displayed);
    const std::u32string shown = base::decode_utf8(displayed);
    // Backwards letter by letter (a mark stays behind its letter): right-to-left words read
    // in typing order again, everything else backwards.
    std::u32string back;
    back.reserve(shown.size());
    std::size_t end = shown.size();
    while (end > 0) {
        std::size_t start = end - 1;
        while (start > 0 && is_nonspacing_mark(shown[start])) --start;
        back.append(shown, start, end - start);
        end = start;
    }
    // Each stretch without right-to-left letters turned round again, the white space at its ends kept there.
    for (std::size_t i = 0; i < back.size();) {
        if (fonts::is_rtl_letter(back[i])) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < back.size() && !fonts::is_rtl_letter(back[j])) ++j;
        std::size_t lo = i, hi = j;
        while (lo < hi && is_white_space(back[lo])) ++lo;
        while (hi > lo && is_white_space(back[hi - 1])) --hi;
        std::reverse(back.begin() + std::ptrdiff_t(lo), back.begin() + std::ptrdiff_t(hi));
        i = j;
    }
    std::u32string letters;
    letters.reserve(back.size());
    for (char32_t c : back) append_letters_of(c, letters);
    std::string out;
    out.reserve(displayed.size());
    for (char32_t c : letters) base::append_utf8(out, c);
    return out;
}

}  // namespace zantorel::gui::i18n

#include "zantorel/edit/bidi.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <limits>

#include "zantorel/base/utf8.hpp"
#include "zantorel/fonts/bidi.hpp"

namespace zantorel::edit {

namespace {

constexpr bool in_range(char32_t c, char32_t lo, char32_t hi) { return c >= lo && c <= hi; }

bool is_neutral(const BidiSegment& s) { return s.kind == BidiClass::Neutral; }

bool is_number_separator(const BidiSegment& s) {
    return s.text.size() == 1 && std::string_view("+,-./:").find(s.text[0]) != std::string_view::npos;
}

bool has_rtl_char(std::string_view text) {
    bool found = false;
    base::for_each_utf8(text, [&](char32_t c) { found = found || is_rtl_char(c); });
    return found;
}

std::string joined(std::span<const BidiSegment> segments) {
    std::string out;
    for (const BidiSegment& s : segments) out += s.text;
    return out;
}

// The nearest segment that is not neutral, looking from `at` in one direction.
const BidiSegment* nearest_strong(std::span<const BidiSegment> segments, std::size_t at, bool forward) {
    if (forward) {
        for (std::size_t i = at + 1; i < segments.size(); ++i)
            if (!is_neutral(segments[i])) return &segments[i];
        return nullptr;
    }
    for (std::size_t i = at; i-- > 0;)
        if (!is_neutral(segments[i])) return &segments[i];
    return nullptr;
}

// A neutral between a letter and a digit (in either order) ends a left-to-right run
// when numbers do not attach.
bool separates_letter_and_digit(std::span<const BidiSegment> segments, std::size_t at) {
    const BidiSegment* before = nearest_strong(segments, at, false);
    const BidiSegment* after = nearest_strong(segments, at, true);
    if (!before || !after) return false;
    return (before->kind == BidiClass::LeftToRight && after->kind == BidiClass::Digit) ||
           (before->kind == BidiClass::Digit && after->kind == BidiClass::LeftToRight);
}

}  // namespace

BidiClass bidi_class_of(char32_t c) noexcept {
    if (in_range(c, '0', '9') || in_range(c, 0x0660, 0x0669) || in_range(c, 0x06F0, 0x06F9)) return BidiClass::Digit;
    if (fonts::is_rtl_letter(c)) return BidiClass::RightToLeft;
    if (in_range(c, 'A', 'Z') || in_range(c, 'a', 'z')) return BidiClass::LeftToRight;
    if (c >= 0xAA && c <= 0x10FFFF && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC))
        return BidiClass::LeftToRight;
    return BidiClass::Neutral;
}

bool is_combining_mark(char32_t c) noexcept {
    return in_range(c, 0x0300, 0x036F) || in_range(c, 0x0591, 0x05BD) || c == 0x05BF || in_range(c, 0x05C1, 0x05C2) ||
           in_range(c, 0x05C4, 0x05C5) || c == 0x05C7 || in_range(c, 0x0610, 0x061A) || in_range(c, 0x064B, 0x065F) ||
           c == 0x0670 || in_range(c, 0x06D6, 0x06DC) || in_range(c, 0x06DF, 0x06E4) || in_range(c, 0x06E7, 0x06E8) ||
           in_range(c, 0x06EA, 0x06ED) || c == 0xFB1E || in_range(c, 0xFE20, 0xFE2F);
}

std::vector<BidiSegment> bidi_segments(std::string_view text) {
    std::vector<BidiSegment> out;
    base::for_each_utf8(text, [&](char32_t c) {
        if (is_combining_mark(c) && !out.empty()) {
            base::append_utf8(out.back().text, c);
            return;
        }
        out.push_back({{}, bidi_class_of(c)});
        base::append_utf8(out.back().text, c);
    });
    return out;
}

std::vector<SegmentRange> rtl_runs(std::span<const BidiSegment> segments, bool attach_numbers) {
    std::vector<SegmentRange> out;
    std::size_t i = 0;
    while (i < segments.size()) {
        if (segments[i].kind != BidiClass::RightToLeft) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        std::size_t last = i;
        for (++i; i < segments.size(); ++i) {
            const BidiClass kind = segments[i].kind;
            if (kind == BidiClass::RightToLeft)
                last = i;
            else if (kind != BidiClass::Neutral && !(kind == BidiClass::Digit && attach_numbers))
                break;
        }
        out.emplace_back(start, last + 1);
        i = last + 1;
    }
    return out;
}

std::vector<SegmentRange> ltr_runs(std::span<const BidiSegment> segments, bool attach_numbers) {
    const auto strong = [](const BidiSegment& s) {
        return s.kind == BidiClass::LeftToRight || s.kind == BidiClass::Digit;
    };
    std::vector<SegmentRange> out;
    std::size_t i = 0;
    while (i < segments.size()) {
        if (!strong(segments[i])) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        std::size_t last = i;
        for (++i; i < segments.size(); ++i) {
            if (strong(segments[i])) {
                last = i;
                continue;
            }
            if (!is_neutral(segments[i])) break;
            if (!attach_numbers && separates_letter_and_digit(segments, i)) break;
        }
        out.emplace_back(start, last + 1);
        i = last + 1;
    }
    return out;
}

std::vector<SegmentRange> number_runs(std::span<const BidiSegment> segments) {
    const auto digit = [&](std::size_t k) { return k < segments.size() && segments[k].kind == BidiClass::Digit; };
    std::vector<SegmentRange> out;
    std::size_t i = 0;
    while (i < segments.size()) {
        if (!digit(i)) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        std::size_t last = i;
        for (++i; i < segments.size(); ++i) {
            if (digit(i)) {
                last = i;
                continue;
            }
            if (!(is_number_separator(segments[i]) && digit(i - 1) && digit(i + 1))) break;
        }
        out.emplace_back(start, last + 1);
        i = last + 1;
    }
    return out;
}

bool text_base_direction(std::string_view text) {
    std::uint64_t rtl = 0, ltr = 0;
    const auto bump = [](std::uint64_t& n) {
        if (n < std::numeric_limits<std::uint64_t>::max()) ++n;
    };
    base::for_each_utf8(text, [&](char32_t c) {
        if (is_combining_mark(c)) return;
        const BidiClass kind = bidi_class_of(c);
        if (kind == BidiClass::RightToLeft) bump(rtl);
        if (kind == BidiClass::LeftToRight) bump(ltr);
    });
    return rtl > ltr;
}

std::string visual_order_text(std::string_view text) {
    if (!has_rtl_char(text)) return std::string(text);
    const std::uint8_t level = text_base_direction(text) ? 1 : 0;
    const fonts::BidiText bidi = fonts::BidiText::analyse(text, level);
    const std::string_view analysed = bidi.text();
    std::string out;
    out.reserve(text.size());
    for (std::size_t p = 0; p < bidi.paragraph_count(); ++p) {
        const fonts::BidiText::Paragraph paragraph = bidi.paragraph(p);
        for (const fonts::BidiText::Run& run : bidi.visual_runs(p, paragraph.start, paragraph.end)) {
            const std::string_view piece = analysed.substr(run.start, run.end - run.start);
            if (!run.right_to_left) {
                out += piece;
                continue;
            }
            std::vector<BidiSegment> segments = bidi_segments(piece);
            for (auto it = segments.rbegin(); it != segments.rend(); ++it) out += mirror_first_char(std::move(*it)).text;
        }
    }
    return out;
}

std::string logical_order_from_visual(std::string_view text) {
    if (!has_rtl_char(text)) return std::string(text);
    const std::vector<BidiSegment> segments = bidi_segments(text);
    const bool rtl = text_base_direction(text);
    const std::string candidates[] = {logical_candidate(segments, rtl, true), logical_candidate(segments, rtl, false)};
    std::vector<const std::string*> kept;
    for (const std::string& candidate : candidates)
        if (visual_order_text(candidate) == text) kept.push_back(&candidate);
    const std::string* chosen = &candidates[0];
    if (!kept.empty()) {
        const auto balanced = std::ranges::find_if(kept, [](const std::string* c) { return brackets_balanced(*c); });
        chosen = balanced != kept.end() ? *balanced : kept.front();
    }
    if (brackets_balanced(*chosen)) return *chosen;
    std::string mirrored = mirror_brackets(*chosen);
    if (brackets_balanced(mirrored)) return mirrored;
    return *chosen;
}

bool brackets_balanced(std::string_view text) {
    std::vector<char32_t> open;
    bool balanced = true;
    base::for_each_utf8(text, [&](char32_t c) {
        if (!balanced) return;
        if (c == '(' || c == '[' || c == '{') {
            open.push_back(c);
        } else if (c == ')' || c == ']' || c == '}') {
            if (open.empty() || open.back() != fonts::mirrored_char(c)) {
                balanced = false;
                return;
            }
            open.pop_back();
        }
    });
    return balanced && open.empty();
}

std::string mirror_brackets(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    base::for_each_utf8(text, [&](char32_t c) { base::append_utf8(out, fonts::mirrored_char(c)); });
    return out;
}

BidiSegment mirror_first_char(BidiSegment segment) {
    if (segment.text.empty()) return segment;
    const base::Utf8Char first = base::decode_utf8(segment.text, 0);
    const char32_t mirrored = fonts::mirrored_char(first.c);
    if (mirrored == first.c) return segment;
    std::string text;
    base::append_utf8(text, mirrored);
    text += std::string_view(segment.text).substr(first.length);
    segment.text = std::move(text);
    return segment;
}

void reverse_segments(std::vector<BidiSegment>& segments, SegmentRange range) {
    const std::size_t end = std::min(range.second, segments.size());
    if (range.first >= end) return;
    std::reverse(segments.begin() + std::ptrdiff_t(range.first), segments.begin() + std::ptrdiff_t(end));
    for (std::size_t i = range.first; i < end; ++i) segments[i] = mirror_first_char(std::move(segments[i]));
}

std::string logical_candidate(std::vector<BidiSegment> segments, bool right_to_left, bool attach_numbers) {
    if (right_to_left) {
        reverse_segments(segments, {0, segments.size()});
        for (const SegmentRange& range : ltr_runs(segments, attach_numbers)) reverse_segments(segments, range);
        return joined(segments);
    }
    for (const SegmentRange& range : rtl_runs(segments, attach_numbers)) {
        reverse_segments(segments, range);
        const std::span<const BidiSegment> inside(segments.data() + range.first, range.second - range.first);
        for (const SegmentRange& number : number_runs(inside))
            reverse_segments(segments, {range.first + number.first, range.first + number.second});
    }
    return joined(segments);
}

}  // namespace zantorel::edit

// Bidirectional text order. Text drawn with simple fonts stands in page content in
// visual order (a right-to-left word reversed); editing works in logical order, the
// order text is typed and read. These convert between the two for text that mixes
// right-to-left letters with left-to-right letters, digits and punctuation. All are
// pure functions of their input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zantorel::edit {

// The direction class of a character: digits first (the Arabic-Indic digits lie
// inside the right-to-left block), then the right-to-left blocks, then letters.
enum class BidiClass : std::uint8_t { RightToLeft = 0, LeftToRight = 1, Digit = 2, Neutral = 3 };

BidiClass bidi_class_of(char32_t c) noexcept;
// A letter of a right-to-left script: class RightToLeft (its digits excluded).
inline bool is_rtl_char(char32_t c) noexcept { return bidi_class_of(c) == BidiClass::RightToLeft; }
// The marks that attach to the character before them and never count on their own.
bool is_combining_mark(char32_t c) noexcept;

// One character with the combining marks that follow it, classed by its first
// character.
struct BidiSegment {
    std::string text;
    BidiClass kind = BidiClass::Neutral;
    friend bool operator==(const BidiSegment&, const BidiSegment&) = default;
};

// The segments of a text in order; a mark at the very start opens a segment of its
// own. Joining their texts gives the text back.
std::vector<BidiSegment> bidi_segments(std::string_view text);

// A stretch of segments [first, second), first < second.
using SegmentRange = std::pair<std::size_t, std::size_t>;

// The stretches to reverse between page order and reading order, in increasing
// order. Right-to-left runs pass over neutrals (and digits when numbers attach) and
// end at their last right-to-left segment; left-to-right runs take letters and
// digits and pass over neutrals, except, unless numbers attach, a neutral standing
// between a letter and a digit; number runs take digits joined by one of + , - . / :
std::vector<SegmentRange> rtl_runs(std::span<const BidiSegment> segments, bool attach_numbers);
std::vector<SegmentRange> ltr_runs(std::span<const BidiSegment> segments, bool attach_numbers);
std::vector<SegmentRange> number_runs(std::span<const BidiSegment> segments);

// True when right-to-left letters outnumber left-to-right letters (marks, digits
// and neutrals not counted).
bool text_base_direction(std::string_view text);

// The text in visual order by the Unicode Bidirectional Algorithm, its paragraphs at
// the text's base direction; right-to-left runs written segment by segment from the
// last, each segment's first character mirrored. Text without right-to-left letters
// is returned unchanged.
std::string visual_order_text(std::string_view text);

// Visual text as found on a page back in logical order: of two candidates (numbers
// attached to right-to-left runs or not) the first that gives the visual text back
// under visual_order_text and pairs its brackets, else the first that gives it back,
// else the first; brackets mirrored as a whole when that pairs them.
std::string logical_order_from_visual(std::string_view text);

// Whether ( ), [ ] and { } pair up.
bool brackets_balanced(std::string_view text);
// Every bracket of ( ) < > [ ] { } « » turned into its mirror image.
std::string mirror_brackets(std::string_view text);
// The segment with its first character mirrored.
BidiSegment mirror_first_char(BidiSegment segment);
// Reverses the range in place and mirrors the first character of each segment in it.
void reverse_segments(std::vector<BidiSegment>& segments, SegmentRange range);
// One logical candidate of the segments under the base direction (true for right to
// left), numbers attached to the runs or not.
std::string logical_candidate(std::vector<BidiSegment> segments, bool right_to_left, bool attach_numbers);

}  // namespace zantorel::edit

// Small readers over the object layer that every comment operation uses: texts,
// arrays and points of a comment's dictionary, the fill-and-sign test, colour
// arrays, default-appearance strings and lists of numbers, names and line endings.
// None of them fails: absent keys, wrong types and unreadable references give none,
// an empty list or an empty dictionary.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/annot/model.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/object.hpp"

namespace zantorel::annot {

// A copy of the dictionary of the object (a stream's dictionary counts); an empty
// dictionary when the object is missing or neither.
cos::Dictionary dictionary_of(const cos::Document& doc, std::uint32_t number);

// The value under the key, a reference followed: a String decoded as a PDF text
// string, a Name taken as UTF-8 (invalid bytes replaced); NULs stripped from both
// ends, then white space. None when absent, of another type, or empty.
std::optional<std::string> resolved_text(const cos::Document& doc, const cos::Dictionary& dict, std::string_view key);

// The elements of the array under the key (the value and each element resolved) as
// single-precision numbers, 0 for an element that is not a number; empty when the
// key is absent or not an array.
std::vector<float> number_array_f32(const cos::Document& doc, const cos::Dictionary& dict, std::string_view key);

// The numbers of the direct array under the key paired into points; elements that
// are not numbers are skipped. There must be at least four numbers, an even count,
// all finite; none otherwise.
std::optional<PointList> point_list(const cos::Dictionary& dict, std::string_view key);

// Whether the comment is an item placed with the fill-and-sign tool: ZTFillSign true,
// a signature drawing, typewriter text, a mark, a typed signature, or a signature or
// initials picture made from an image.
bool is_fill_sign_item(const cos::Document& doc, const cos::Dictionary& dict);

// The numbers of the direct array under the key; elements that are not numbers are
// skipped and references inside are not followed.
std::vector<double> direct_numbers(const cos::Dictionary& dict, std::string_view key);
// The numbers of a value (resolved) that is an array, each element resolved; others
// skipped. Empty for no value or one that is not an array.
std::vector<double> resolved_numbers(const cos::Document& doc, const cos::Object* value);
// The text split at Unicode white space.
std::vector<std::string> white_space_tokens(std::string_view text);

// The alignment Q of a text comment, read directly (an integral Real counts): 1
// centre, 2 right, anything else left.
enum class TextAlignment : std::uint8_t { Left, Centre, Right };
TextAlignment text_alignment(const cos::Dictionary& dict);

// ---------------------------------------------------------------------------
// Colours and default appearances

// A colour array (C, IC) read as one RGB colour.
struct ColourValue {
    enum class Kind : std::uint8_t {
        NoColour,  // the key is absent or its array is empty
        Rgb,       // gray, RGB or CMYK numbers, converted, not clamped
        Invalid,   // present but not a direct array of 0, 1, 3 or 4 numbers
    };
    Kind kind = Kind::NoColour;
    Rgb rgb;

    bool is_rgb() const noexcept { return kind == Kind::Rgb; }
    std::optional<Rgb> colour() const noexcept { return is_rgb() ? std::optional<Rgb>(rgb) : std::nullopt; }

    friend bool operator==(const ColourValue&, const ColourValue&) = default;
};
ColourValue read_colour(const cos::Dictionary& dict, std::string_view key);

// Text colour and font size of a text comment's DA.
struct TextAppearance {
    Rgb colour;         // each channel within 0..1; black when DA names none
    double size = 12;   // at most 400; 12 when DA names none

    friend bool operator==(const TextAppearance&, const TextAppearance&) = default;
};
// DA (a direct string) split at Unicode white space: the last "r g b rg" or "v g"
// with numbers sets the colour, the last "size Tf" with a positive number the size.
TextAppearance parse_default_appearance(const cos::Dictionary& dict);

// The elements of an array when every one is an Integer or a Real (references
// inside are not followed); an empty array gives an empty list.
std::optional<std::vector<double>> read_number_list(const cos::Array& array);
// The names' bytes when every element is a Name.
std::optional<std::vector<std::string>> read_name_list(const cos::Array& array);
// The endings when every element is a line-ending name.
std::optional<std::vector<LineEnding>> read_line_ending_list(const cos::Array& array);

}  // namespace zantorel::annot

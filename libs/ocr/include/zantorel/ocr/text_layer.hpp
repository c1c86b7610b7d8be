// The invisible text layer of a recognised page: the words written over the place
// where they stand in the page image, in text render mode 3 (neither filled nor
// stroked), Helvetica scaled so that selecting or searching the text matches the
// picture; and the measure by which words already in the page's text are told apart.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/geom/matrix.hpp"
#include "zantorel/ocr/recognize.hpp"

namespace zantorel::ocr {

// One word placed on the page, in PDF user space of that page.
struct OcrTextWord {
    std::string text;
    geom::Point origin;  // the lower-left corner of the word's box, where the text starts
    geom::Point x_axis;  // from the origin along the text to the far end of the box
    geom::Point y_axis;  // from the origin to the top of the box
    friend bool operator==(const OcrTextWord&, const OcrTextWord&) = default;
};

// The band the glyphs of a text occupy in Helvetica at size 1: top and bottom.
struct GlyphBand {
    double top = 0;
    double bottom = 0;
    friend bool operator==(const GlyphBand&, const GlyphBand&) = default;
};
// Without a letter or digit 0.72 and −0.21; else the top is 0.718 with a tall character
// (capitals, digits, letters outside ASCII, b d f h i j k l t and ! ? / \ ( ) [ ] { } |
// ' " # $ % & @) and 0.523 without; the bottom −0.21 with a descending one (g j p q y
// ( ) [ ] { } | _) and 0 without.
GlyphBand glyph_band(std::string_view text);

// The six numbers of the word's text matrix, or none when the word can't be placed:
// its text has no width in Helvetica, its height vector no length, or a number is not
// finite.
std::optional<geom::Matrix> ocr_text_matrix(const OcrTextWord& word);

// The content block of the words: "/OCR BMC", a text object in render mode 3 with the
// font ZTHelv at size 1, one "Tm (text) Tj" per word that can be placed (its text in
// WinAnsiEncoding, characters outside it as "?"), then "ET" and "EMC".
std::string write_ocr_text(std::span<const OcrTextWord> words);

// A number of the block: four decimals at most, trailing zeros and point removed,
// magnitudes below 1e-9 (and values that are not finite) written 0, never "-0".
std::string format_ocr_number(double value);

// The share of the box (x0, y0, x1, y1) that the boxes cover, 0 to 1: their
// intersections with it summed (overlapping boxes count twice) over its area, capped
// at 1; 0 for a box whose area is not a positive finite number.
float text_coverage(const OcrBox& box, std::span<const OcrBox> boxes);

// Where one recognised word goes when the page's own text may already hold it.
struct OcrTextSplit {
    float scale = 1;                      // pixels of the recognised image per point
    std::span<const OcrBox> existing;     // the boxes of the page's text, in points
    std::vector<OcrWord>& new_text;       // words to add
    std::vector<OcrWord>& already_present;  // words the page's text covers
};
// The word's box divided by the scale is measured against the existing boxes: covered
// below half, it goes to the new text; half or more, to the text already present.
void split_new_ocr_text(OcrTextSplit& split, OcrWord word);

}  // namespace zantorel::ocr

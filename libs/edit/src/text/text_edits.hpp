// Steps the writers of edited text share when they take show operations out of a
// page: what keeps the line move of a removed ' or ", the ActualText of the
// marked-content spans around removed text, and the page fonts they write with.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/edit/error.hpp"
#include "zantorel/edit/splice.hpp"
#include "zantorel/fonts/pdf_font.hpp"
#include "zantorel/fonts/system_fonts.hpp"

namespace zantorel::edit::detail {

// What keeps the line move of a ' or " operation: T*, after Tw and Tc for "; nothing
// for the other operators.
OperationList line_move_of(const content::Operation& op);

// The line moves of a text object's operations from its BT (or its last Tm) on: replayed
// in a new text object, they take a reader to the same place by the same sums as the
// source did, where one Tm of their total, rounded, may set the text after a fraction of
// a pixel apart.
OperationList line_moves_of(std::span<const content::Operation> operations);

// The BDC operation with its ActualText set to the text, or taken out when none.
content::Operation with_actual_text(const content::Operation& bdc, const std::optional<std::string>& text);

// The index of the EMC that closes the marked-content sequence opened at `begin`.
std::size_t span_end(std::span<const content::Operation> operations, std::size_t begin);

// A page font as the writers write with it: the characters it writes narrowed to
// those its embedded program has a glyph for, so that a subset's letters without a
// glyph go to another font instead of drawing nothing.
fonts::PdfFont load_writing_font(const cos::Document& document, const cos::Dictionary& font_dictionary);

// A letter of the Latin script beyond the standard fonts' encoding (the "ř" of
// "Dvořák"): a face of the system draws it in the page's style, where the fallback
// glyphs, made for other scripts, would draw it in a sans face.
bool is_latin_letter(char32_t c);

// The system's faces nearest to a font of that name, bold or italic (its generic
// family, weight and slant, a TeX name's read from the name), that show the character,
// nearest first: for a Computer Modern, EC or cm-super font not made bolder or slanted,
// the faces of its own design and style the system has (Latin Modern, Computer Modern
// Unicode), then those of its generic family.
std::vector<fonts::SystemFace> nearest_system_faces(std::string_view base_font, bool bold, bool italic, char32_t c);

// A face of the system read for embedding.
struct SystemFaceFile {
    base::ByteVec bytes;
    std::string postscript_name;
};

// The face's file; none when it can't be read or embedded, or when it is a face of a
// collection (the whole file would go in with it).
std::optional<SystemFaceFile> read_system_face(const fonts::SystemFace& face);

// A system face embedded for a whole text: its resource, its font as the writers write
// with it, and its PostScript name.
struct EmbeddedSystemFace {
    std::string resource;
    fonts::PdfFont font;
    std::string postscript_name;
};

// The system's nearest face to a font of that name, bold or italic, embedded into the
// font dictionary as the subset of the text's characters, when the letters no standard
// font shows are Latin ones (the "ř" of "Dvořák") and one such face shows the whole
// text; none otherwise (the fallback glyphs, made for other scripts, draw it then).
EditResult<std::optional<EmbeddedSystemFace>> embed_system_face_for_text(cos::Document& document,
                                                                         cos::Dictionary& font_dictionary,
                                                                         std::string_view base_font, bool bold,
                                                                         bool italic, std::string_view text);
// The system's nearest face to a font of that name, bold or italic, that shows `probe`
// and the whole text, embedded into the font dictionary as the subset of the text's
// characters; none when the system has none.
EditResult<std::optional<EmbeddedSystemFace>> embed_nearest_system_face(cos::Document& document,
                                                                        cos::Dictionary& font_dictionary,
                                                                        std::string_view base_font, bool bold,
                                                                        bool italic, std::string_view text, char32_t probe);

}  // namespace zantorel::edit::detail

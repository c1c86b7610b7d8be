// Steps the writers of edited text share when they take show operations out of a
// page: what keeps the line move of a removed ' or ", the ActualText of the
// marked-content spans around removed text, and the page fonts they write with.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "zantorel/edit/splice.hpp"
#include "zantorel/fonts/pdf_font.hpp"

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

}  // namespace zantorel::edit::detail

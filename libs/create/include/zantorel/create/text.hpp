// Plain text as a new document: Helvetica with WinAnsiEncoding (not embedded), one
// font object for every page, 72-point margins, words wrapped by Helvetica widths, a
// new page at every form feed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "zantorel/base/bytes.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/create/error.hpp"

namespace zantorel::create {

// The text of a text file: UTF-8, UTF-16LE or UTF-16BE after a byte-order mark,
// UTF-8 when the bytes are valid UTF-8, else windows-1254 or windows-1252 by the
// bytes that tell Turkish text apart. Malformed sequences become U+FFFD. Never fails.
std::string decode_text_bytes(base::ByteView bytes);

// A document of the text, refused at the first line holding a character Helvetica
// can't draw (the message names the character and the line, counted from 1).
CreateResult<cos::Document> text_to_pdf(std::string_view title, std::string_view text, double page_width,
                                        double page_height, double font_size);

// A document of a report this program wrote: characters Helvetica can't draw are
// written as [U+XXXX], with a note before the text saying so.
struct TextReport {
    cos::Document document;
    std::uint64_t replaced = 0;
};
CreateResult<TextReport> text_report_to_pdf(std::string_view title, std::string_view text, double page_width,
                                            double page_height, double font_size);

// The shared layout: the font size clamped to 4..72 (11 when it is not a positive
// finite number), leading 1.25 x size, as many lines a page as fit between the margins.
CreateResult<cos::Document> layout_text_pages(std::string_view title, std::string_view text, double page_width,
                                              double page_height, double font_size);

}  // namespace zantorel::create

// Serialisation of objects as compact PDF text. Written PDF uses LF as its only line end.
#pragma once

#include <string>
#include <string_view>

#include "zantorel/base/bytes.hpp"
#include "zantorel/cos/object.hpp"

namespace zantorel::cos {

// Appends the PDF text of the object. Streams are written with /Length set to their
// data length, then LF "stream" LF data LF "endstream". Cannot fail.
void write_object(const Object& object, base::ByteVec& out);
// "<<", each entry as /key SP value, ">>".
void write_dictionary(const Dictionary& dict, base::ByteVec& out);
// "/" and the name bytes, escaping delimiters, white space, '#' and non-ASCII as #XX.
void write_name(std::string_view name_bytes, base::ByteVec& out);
// Literal or hexadecimal string, as the bytes and the hex flag decide.
void write_string(const PdfString& string, base::ByteVec& out);
// Integral values below 1e15 as integers; others as the shortest round-trip decimal
// without exponent; infinities and NaN as 0.
void write_real(double value, base::ByteVec& out);
void write_integer(std::int64_t value, base::ByteVec& out);

// The object's text as a new buffer / as a std::string.
base::ByteVec serialize_object(const Object& object);
std::string serialize_object_text(const Object& object);

// Whether `reread` is what reading back the written text of `original` gives: the
// same structure, strings with the same bytes (the written form may switch between
// literal and hexadecimal), numbers of the same value (an integral Real reads back
// as an Integer, a non-finite one as 0), and streams with /Length set to their data
// length.
bool equivalent_after_write(const Object& original, const Object& reread);

}  // namespace zantorel::cos

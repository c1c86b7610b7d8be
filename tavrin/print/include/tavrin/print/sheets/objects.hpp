// Indirect objects and stream data of the print-ready PDF: the object whose header
// stands at a byte offset, with the extent of its stream data, and that data decoded.
// Only FlateDecode (and its abbreviation Fl) with the PNG predictors is decoded. Every
// operation counts against the read's ParseBudget and fails without a message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "tavrin/print/sheets/syntax.hpp"

namespace tavrin::print {

// Where a stream's stored data lies in the source.
struct StreamExtent {
    std::size_t start = 0;
    std::size_t length = 0;
    friend bool operator==(const StreamExtent&, const StreamExtent&) = default;
};

struct IndirectObject {
    std::uint32_t number = 0;  // from the header; the generation is read and not kept
    RawObject value;
    // Present only when the value is a dictionary followed by the keyword `stream`.
    std::optional<StreamExtent> stream;
};

// The object whose header (number, generation, `obj`) stands at `offset`. Its data runs
// for a direct /Length when `endstream` follows there, else up to the first
// `endstream` after it (less the end of line before it).
std::optional<IndirectObject> read_indirect_object(base::ByteView source, std::uint64_t offset, ParseBudget& budget);

// The stored bytes run through the stream's filters: none, or one Flate filter (a
// zlib stream, else raw deflate data; what a damaged zlib stream gave before its
// fault is kept), then the PNG predictor. At most 16 MiB a stream and 32 MiB a read;
// passing either sets the budget's `exceeded` flag.
std::optional<base::ByteVec> decode_stream_data(const RawDictionary& dictionary, base::ByteView stored,
                                                ParseBudget& budget);

// Undoes the PNG predictor that `parameters` (the DecodeParms dictionary) name. No
// parameters, no integer /Predictor or /Predictor 1 give the bytes unchanged; the TIFF
// predictor and out-of-range /Colors, /BitsPerComponent or /Columns fail, as do input
// that is not whole rows and output past `limit`.
std::optional<base::ByteVec> apply_png_predictor(base::ByteVec bytes, const RawDictionary* parameters,
                                                 std::uint64_t limit);

}  // namespace tavrin::print

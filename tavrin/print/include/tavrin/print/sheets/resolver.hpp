// Resolving references of the print-ready PDF through the reader's cross-reference
// index, from byte offsets in the file or out of object streams, which are opened at
// most once per read. A damaged file, or one past the read's budget, only makes
// resolutions fail.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tavrin/print/sheets/syntax.hpp"

namespace tavrin::print {

// Object number to entry.
using PrintXrefIndex = std::unordered_map<std::uint32_t, PrintXrefEntry>;

// An object stream opened during a read: its decoded data and its members (object
// number, offset of the member's value in the data), in the order of its header.
struct OpenedObjectStream {
    base::ByteVec data;
    std::vector<std::pair<std::uint32_t, std::uint64_t>> members;
};

// Object number of an object stream to the stream, or to nothing when opening it
// failed (it is not tried again during the read).
using ObjectStreamIndex = std::unordered_map<std::uint32_t, std::optional<OpenedObjectStream>>;

// The context of every resolution of one read.
struct ReaderState {
    base::ByteView source;
    PrintXrefIndex xref;
    ObjectStreamIndex object_streams;
    ParseBudget budget;
};

// A normalised rectangle: x0 <= x1 and y0 <= y1.
struct Rectangle {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    friend bool operator==(const Rectangle&, const Rectangle&) = default;
};

// Most objects one resolution loads: a value reached through at most seven
// references in a row resolves.
inline constexpr int kMaxResolveLoads = 8;

// The value itself when it is not a reference, else the object it leads to (a stream
// object as its dictionary); nothing on any failure.
std::optional<RawObject> resolve_object(ReaderState& state, const RawObject& value);

// The value resolved as an array of exactly four numbers (each resolved too), normalised.
std::optional<Rectangle> read_rectangle(ReaderState& state, const RawObject& value);

}  // namespace tavrin::print

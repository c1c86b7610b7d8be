// Content streams as flat lists of operations.
//
// `parse_content` turns content-stream bytes into `Operation` records; features
// interpret or edit that list with loops of their own and write it back with
// `write_content`. There is no shared interpreter here: graphics state, text state
// and form recursion belong to each caller.
//
// `PageContent` joins a page's several content streams into one buffer (each
// stream followed by one newline) and maps byte ranges and edits back to the
// individual streams, so that editors can rewrite only the bytes of the operations
// they change.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/cos/object.hpp"
#include "zantorel/geom/matrix.hpp"

namespace zantorel::content {

// Bounds of one parse, so that a hostile stream cannot exhaust memory. Reaching
// either ends the parse early (see ParsedContent::limit_message).
inline constexpr std::size_t kMaxContentOperations = 5'000'000;
// Operands of all operations together (inline image entries included), each counted
// with the elements nested in it (an array of four numbers counts five). An array
// or dictionary operand is read within as many bytes as operands are still allowed
// (every element takes at least one byte), so that a huge one is refused before it
// is built; one that does not end within those bytes also reaches the limit.
inline constexpr std::size_t kMaxContentOperands = 10'000'000;

// A failed operand read is retried one byte further on, so a long chain of
// unclosed brackets would be read to its end once per bracket. Failed reads may
// look at kContentRereadFactor times the buffer's length plus
// kContentRereadAllowance bytes in all; past that the rest of the buffer is passed
// over ("damaged content needs more than N bytes of re-reading").
inline constexpr std::size_t kContentRereadFactor = 4;
inline constexpr std::size_t kContentRereadAllowance = 1 << 20;

struct ContentLimits {
    std::size_t max_operations = kMaxContentOperations;
    std::size_t max_operands = kMaxContentOperands;
};

// A byte range [start, end) of the buffer an operation was parsed from.
struct ByteRange {
    std::size_t start = 0;
    std::size_t end = 0;

    friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

// An image written inline between BI, ID and EI.
struct InlineImage {
    // The entries between BI and ID in the order read, keys in their abbreviated form.
    cos::Dictionary dict;
    // The bytes between ID and EI exactly as they stood (compressed or not).
    base::ByteVec data;

    friend bool operator==(const InlineImage&, const InlineImage&) = default;
};

// One content-stream operation.
struct Operation {
    // The operator keyword as it stood in the stream (cm, Tj, ', BDC ...); BI for an inline image.
    std::string op;
    // The operands in stream order; empty for an inline image.
    std::vector<cos::Object> operands;
    // Present only for the operation made from BI ... ID ... EI.
    std::optional<InlineImage> inline_image;
    // Where the operation came from in the parsed buffer: from the first byte of its
    // first operand (of the keyword when it has none) to just past the keyword (for
    // an inline image: just past EI, or the end of the buffer). 0..0 for operations
    // made by code.
    ByteRange range;

    Operation() = default;
    // Copies the operator keyword, takes the operands; range 0..0, no inline image.
    Operation(std::string_view op, std::vector<cos::Object> operands = {})
        : op(op), operands(std::move(operands)) {}
    static Operation make(std::string_view op, std::vector<cos::Object> operands = {}) {
        return Operation(op, std::move(operands));
    }

    // Whether the operator has exactly these bytes.
    bool is(std::string_view keyword) const noexcept { return op == keyword; }
    // Operand i as a number (Integer or Real), nothing when out of range or not a number.
    std::optional<double> number_operand(std::size_t i) const noexcept;
    // The bytes of operand i when it is a Name.
    std::optional<std::string_view> name_operand(std::size_t i) const noexcept;

    friend bool operator==(const Operation&, const Operation&) = default;
};

struct ParsedContent {
    std::vector<Operation> operations;
    // Input left out of the result: bytes passed over plus operands left without an operator.
    std::size_t skipped = 0;
    // Set when a bound (ContentLimits) ended the parse early; the rest of the buffer
    // from the item that would exceed it is then counted in `skipped`, together with
    // the operands left pending. A lower-case message stating the limit, e.g.
    // "content has more than 5000000 operations".
    std::optional<std::string> limit_message;
};

// A text array (the operand of TJ) read item by item, so that an operator inside it is
// an item too: other readers pass over what is neither a string nor a number there.
struct TextArrayItems {
    bool closed = false;                                    // false: it never closes, or holds a broken item
    std::size_t end = 0;                                    // just past its ']'; not closed: how far it was read
    std::vector<std::pair<std::size_t, std::size_t>> kept;  // its strings and numbers, [start, end) in order
    std::size_t stray = 0;                                  // the other items it holds
};

// The array at offset `start` of `bytes` (which must hold '['), read up to
// `max_kept` strings and numbers (past them it counts as not closed).
TextArrayItems read_text_array_items(base::ByteView bytes, std::size_t start,
                                     std::size_t max_kept = static_cast<std::size_t>(-1));

// Parses content-stream bytes. Never fails: damage is passed over and counted in
// `skipped`; a caller that must not misread a page refuses it when `skipped` is not 0.
ParsedContent parse_content(base::ByteView bytes, const ContentLimits& limits = {});
inline ParsedContent parse_content(std::string_view bytes, const ContentLimits& limits = {}) {
    return parse_content(base::as_bytes(bytes), limits);
}
// The same over an owned buffer (normally PageContent::bytes, so that ranges are
// offsets into the joined buffer).
inline ParsedContent parse_content_from_vec(const base::ByteVec& buffer) { return parse_content(base::ByteView(buffer)); }

// The bytes of a content stream holding the operations in order: each operand
// followed by one space, then the operator and a newline; inline images as
// BI /Key value ... ID data, newline, EI, newline.
base::ByteVec write_content(std::span<const Operation> operations);

// The operand for a computed number: an Integer when x is integral and its magnitude
// is below 1e15, else a Real rounded to four decimals (a value too large to round
// stays as it is; NaN stays NaN).
cos::Object number_object(double x) noexcept;

// A String object holding the bytes as a literal (non-hex) string.
inline cos::Object literal_string(std::string_view bytes) { return cos::Object::string(cos::PdfString::literal(bytes)); }

// The literal-string form of a text, ready to stand in front of Tj in hand-built
// content: ( text ) with newline as \n, carriage return as \r and ( ) \ escaped.
base::ByteVec content_literal_string(base::ByteView text);
inline base::ByteVec content_literal_string(std::string_view text) { return content_literal_string(base::as_bytes(text)); }

// The last 2, 4 or 6 operands as numbers in stream order; nothing when there are
// fewer or one of them is not a number. Earlier operands are ignored.
std::optional<std::array<double, 2>> read_point_operands(const Operation& op) noexcept;
std::optional<std::array<double, 4>> read_rect_operands(const Operation& op) noexcept;
std::optional<std::array<double, 6>> read_matrix_operands(const Operation& op) noexcept;

// A matrix from exactly six numeric operands a b c d e f; nothing for another count
// or a non-number. Non-finite values are not refused.
std::optional<geom::Matrix> matrix_from_operands(std::span<const cos::Object> operands) noexcept;

// One change of PageContent bytes: [start, end) replaced by `replacement` (empty for a deletion).
struct ContentEdit {
    std::size_t start = 0;
    std::size_t end = 0;
    base::ByteVec replacement;
};

// A page's decoded content streams joined into one buffer.
struct PageContent {
    // Every stream's bytes in order, each followed by one newline (0x0A).
    base::ByteVec bytes;
    // For each stream, the offset just past its trailing newline.
    std::vector<std::size_t> ends;

    std::size_t stream_count() const noexcept { return ends.size(); }
    // The bytes of stream i in `bytes`, without its newline.
    ByteRange stream_range(std::size_t i) const noexcept;
    // The stream that holds a byte offset (the last one past the end; 0 without streams).
    std::size_t stream_at(std::size_t offset) const noexcept;
    // The first and the last stream that an operation's range touches.
    std::pair<std::size_t, std::size_t> stream_span(const Operation& op) const noexcept;
    std::pair<std::size_t, std::size_t> stream_span(ByteRange range) const noexcept;
    // The new bytes of every stream after the edits (ascending, non-overlapping; an
    // edit that begins before the end of the previous one is cut short at its front).
    std::vector<base::ByteVec> apply_edits(std::span<const ContentEdit> edits) const;
};

// Joins decoded content streams, in page order, into one PageContent.
PageContent join_lines_with_offsets(std::span<const base::ByteVec> streams);
PageContent join_lines_with_offsets(std::span<const base::ByteView> streams);

}  // namespace zantorel::content

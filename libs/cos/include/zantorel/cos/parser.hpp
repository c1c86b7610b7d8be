// Lexer and parser of PDF syntax: white space, comments, keywords, direct objects,
// and indirect objects (N G obj ... endobj) including stream data.
//
// Malformed input is reported as CosError Syntax with a byte offset into the data
// the lexer was given; a number of common malformations are accepted silently.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/cos/object.hpp"

namespace zantorel::cos {

// Deepest accepted nesting depth: depths 0..128, so at most 129 levels of arrays and dictionaries.
inline constexpr std::uint32_t kMaxNestingDepth = 128;

// NUL, TAB, LF, FF, CR, SPACE.
bool is_pdf_whitespace(std::uint8_t b) noexcept;
// % ( ) / < > [ ] { }
bool is_delimiter(std::uint8_t b) noexcept;
// Every byte that is neither white space nor a delimiter (including 0x80..0xFF).
bool is_regular_char(std::uint8_t b) noexcept;

// A cursor over bytes it does not own.
class Lexer {
public:
    // pos = min(start, length)
    explicit Lexer(base::ByteView data, std::size_t start = 0) noexcept
        : data_(data), pos_(start < data.size() ? start : data.size()) {}
    explicit Lexer(std::string_view data, std::size_t start = 0) noexcept : Lexer(base::as_bytes(data), start) {}

    base::ByteView data() const noexcept { return data_; }
    std::size_t len() const noexcept { return data_.size(); }
    std::size_t pos() const noexcept { return pos_; }
    void set_pos(std::size_t pos) noexcept { pos_ = pos < data_.size() ? pos : data_.size(); }
    bool at_end() const noexcept { return pos_ >= data_.size(); }
    // The byte at pos, or nothing at the end.
    std::optional<std::uint8_t> peek() const noexcept {
        if (at_end()) return std::nullopt;
        return data_[pos_];
    }

    // Advances over white space and comments (a comment runs from % to before the next LF or CR).
    void skip_whitespace_and_comments() noexcept;
    // The run of regular characters at pos (possibly empty); advances past it.
    std::string_view read_token() noexcept;
    // Skips white space and comments; then when the word stands at pos followed by a
    // non-regular byte (or the end), advances past it and answers true.
    bool eat_keyword(std::string_view word) noexcept;
    // parse_object at depth 0.
    CosResult<Object> read_object();

private:
    base::ByteView data_;
    std::size_t pos_ = 0;
};

// The next direct object at depth `depth`; pos ends just after it.
CosResult<Object> parse_object(Lexer& lexer, std::uint32_t depth);
// A name at pos (which must hold '/'): the decoded bytes without the slash.
CosResult<std::string> parse_name(Lexer& lexer);
// A number at pos (with the reference look-ahead after a non-negative Integer).
CosResult<Object> parse_number(Lexer& lexer);
// A dictionary at pos (which must hold "<<"), its values at depth + 1.
CosResult<Dictionary> parse_dictionary(Lexer& lexer, std::uint32_t depth);

// Answers the integer stored in the object named by an indirect /Length, or nothing.
using LengthResolver = std::function<std::optional<std::int64_t>(ObjectId)>;

struct IndirectObject {
    ObjectId id;
    Object object;
};

// Whether `len` bytes of stream data starting at `start` are followed (after white
// space and comments) by the keyword endstream.
bool endstream_follows(base::ByteView data, std::size_t start, std::int64_t len) noexcept;

// The "N G obj" header of an indirect object that begins at or after `start` (white
// space and comments skipped): its id (N capped at 4294967295, G at 65535) and the
// position just after the keyword.
struct ObjectHeaderAt {
    ObjectId id;
    std::size_t end = 0;
};
CosResult<ObjectHeaderAt> parse_object_header(base::ByteView data, std::size_t start);

// Reads the indirect object whose header begins at or after `start`. With a shared
// buffer (the same bytes as `data`) stream data becomes a window into it; without
// one (nullptr) the stream's bytes are copied into a new buffer. The resolver may be
// empty (treated as answering nothing).
CosResult<IndirectObject> parse_indirect_object(base::ByteView data, std::size_t start,
                                                const base::SharedBytes* shared_buffer,
                                                const LengthResolver& resolve_length);
// Convenience: the buffer's bytes, with stream data windowed into it.
CosResult<IndirectObject> parse_indirect_object(const base::SharedBytes& buffer, std::size_t start,
                                                const LengthResolver& resolve_length = {});

// Where an indirect object's header "N G obj" starts, found by scanning raw bytes.
struct ObjectHeader {
    std::size_t offset = 0;  // first byte of N
    ObjectId id;             // N capped at 4294967295, G capped at 65535
};

// Every "N G obj" in the bytes (N and G decimal digits separated by white space, the
// keyword followed by a non-regular byte, N preceded by a non-regular byte or the
// start), in file order. Used by tools and repair scans; matches inside stream data
// are not told apart.
std::vector<ObjectHeader> scan_object_headers(base::ByteView data);

}  // namespace zantorel::cos

// Byte buffers shared across the program.
//
// `SharedBytes` is an immutable, reference-counted byte buffer. A document's file
// bytes are held in one, and every stream read from the file keeps a window into
// it instead of copying its data. Copies share the buffer (atomic count).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zantorel::base {

using Byte = std::uint8_t;
using ByteView = std::span<const Byte>;
using ByteVec = std::vector<Byte>;

class SharedBytes {
public:
    SharedBytes() = default;
    explicit SharedBytes(ByteVec bytes)
        : buf_(std::make_shared<const ByteVec>(std::move(bytes))) {}

    static SharedBytes copy_of(ByteView bytes) { return SharedBytes(ByteVec(bytes.begin(), bytes.end())); }
    static SharedBytes copy_of(std::string_view text) {
        return SharedBytes(ByteVec(text.begin(), text.end()));
    }

    const Byte* data() const noexcept { return buf_ ? buf_->data() : nullptr; }
    std::size_t size() const noexcept { return buf_ ? buf_->size() : 0; }
    bool empty() const noexcept { return size() == 0; }
    ByteView view() const noexcept { return buf_ ? ByteView(*buf_) : ByteView(); }

    // The bytes [start, end) of the buffer; a window that does not fit reads as empty.
    ByteView window(std::size_t start, std::size_t end) const noexcept {
        if (end < start || end > size()) return {};
        return view().subspan(start, end - start);
    }

    // Identity of the underlying buffer: two SharedBytes share storage exactly
    // when their identities are equal (and non-null).
    const void* identity() const noexcept { return buf_.get(); }
    bool same_buffer(const SharedBytes& other) const noexcept {
        return buf_ && buf_.get() == other.buf_.get();
    }

private:
    std::shared_ptr<const ByteVec> buf_;
};

inline std::string_view as_chars(ByteView bytes) noexcept {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}
inline ByteView as_bytes(std::string_view text) noexcept {
    return {reinterpret_cast<const Byte*>(text.data()), text.size()};
}
inline std::string to_string(ByteView bytes) { return std::string(as_chars(bytes)); }
inline ByteVec to_vec(std::string_view text) { return ByteVec(text.begin(), text.end()); }

}  // namespace zantorel::base

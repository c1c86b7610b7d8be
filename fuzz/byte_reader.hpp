// Structured values out of a fuzzer's bytes: numbers, small counts and texts, each
// read from the front; past the end everything reads as zero or empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace zantorel::fuzzing {

class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool empty() const { return at_ >= size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    // A count from 0 to `most`.
    std::size_t count(std::size_t most) { return most == 0 ? 0 : byte() % (most + 1); }
    // A number from one byte, spread over [-span, span], or now and then a raw double
    // (infinities and not-a-number included).
    double number(double span) {
        const std::uint8_t b = byte();
        if (b == 0xFF) {
            double raw = 0;
            for (std::size_t i = 0; i < sizeof raw; ++i) reinterpret_cast<unsigned char*>(&raw)[i] = byte();
            return raw;
        }
        return (static_cast<double>(b) / 127.0 - 1.0) * span;
    }
    // A text of up to `most` bytes.
    std::string text(std::size_t most) {
        // The length byte is read first: the bytes left are counted after it.
        const std::size_t wanted = count(most);
        const std::size_t n = std::min(wanted, size_ - std::min(at_, size_));
        std::string out(reinterpret_cast<const char*>(data_ + at_), n);
        at_ += n;
        return out;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

}  // namespace zantorel::fuzzing

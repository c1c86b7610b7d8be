#include "zantorel/gui/dialogs/secret.hpp"

#include <cstring>
#include <string.h>

namespace zantorel::gui {

namespace {

// The longest prefix of at most `max` bytes that does not split a UTF-8 sequence.
std::size_t cut_at_character(std::string_view text, std::size_t max) {
    if (text.size() <= max) return text.size();
    std::size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return n;
}

void wipe(char* p, std::size_t n) noexcept {
    if (p) explicit_bzero(p, n);
}

}  // namespace

SecretText::SecretText() : buf_(new char[buffer_size()]()) {}

SecretText::SecretText(std::string_view text) : SecretText() { assign(text); }

SecretText::SecretText(const SecretText& other) : SecretText() { assign(other.view()); }

SecretText& SecretText::operator=(const SecretText& other) {
    if (this != &other) assign(other.view());
    return *this;
}

SecretText::SecretText(SecretText&& other) noexcept : buf_(std::move(other.buf_)) {}

SecretText& SecretText::operator=(SecretText&& other) noexcept {
    if (this != &other) {
        wipe(buf_.get(), buffer_size());
        buf_ = std::move(other.buf_);
    }
    return *this;
}

SecretText::~SecretText() { wipe(buf_.get(), buffer_size()); }

std::string_view SecretText::view() const noexcept {
    if (!buf_) return {};
    return {buf_.get(), ::strnlen(buf_.get(), max_bytes)};
}

char* SecretText::buffer() {
    if (!buf_) buf_.reset(new char[buffer_size()]());
    return buf_.get();
}

void SecretText::clear() noexcept { wipe(buf_.get(), buffer_size()); }

void SecretText::assign(std::string_view text) noexcept {
    if (!buf_) buf_.reset(new char[buffer_size()]());
    wipe(buf_.get(), buffer_size());
    const std::size_t n = cut_at_character(text, max_bytes);
    std::memcpy(buf_.get(), text.data(), n);
}

}  // namespace zantorel::gui

// A typed password: a fixed buffer that the text field edits in place (so it is never
// reallocated and left behind in freed memory), wiped when it is cleared, replaced or
// destroyed. It has no text form for logs.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace zantorel::gui {

class SecretText {
public:
    // Bytes of text it holds at most (the buffer keeps one more for the final zero).
    static constexpr std::size_t max_bytes = 1023;

    SecretText();
    explicit SecretText(std::string_view text);  // cut to max_bytes at a character boundary
    SecretText(const SecretText& other);
    SecretText& operator=(const SecretText& other);
    SecretText(SecretText&& other) noexcept;
    SecretText& operator=(SecretText&& other) noexcept;
    ~SecretText();

    std::string_view view() const noexcept;
    bool empty() const noexcept { return view().empty(); }
    void clear() noexcept;

    // The buffer for the text field: max_bytes + 1 bytes, zero-terminated.
    char* buffer();
    static constexpr std::size_t buffer_size() noexcept { return max_bytes + 1; }

    friend bool operator==(const SecretText& a, const SecretText& b) noexcept { return a.view() == b.view(); }

private:
    void assign(std::string_view text) noexcept;
    std::unique_ptr<char[]> buf_;
};

}  // namespace zantorel::gui

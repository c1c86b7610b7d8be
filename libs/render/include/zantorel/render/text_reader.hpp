// Page text of a PDF held in memory, on the calling thread: for tools and
// checks that want text without a render pool.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "zantorel/base/bytes.hpp"
#include "zantorel/render/interpreter.hpp"
#include "zantorel/render/page_text.hpp"

namespace zantorel::render {

class TextReader {
public:
    // Opens the bytes (kept alive by the reader); an error text when they are
    // not a readable PDF or the password does not open them.
    static std::expected<TextReader, std::string> open(base::SharedBytes bytes, std::string_view password = "");

    TextReader(TextReader&&) noexcept;
    TextReader& operator=(TextReader&&) noexcept;
    ~TextReader();

    std::uint64_t page_count() const;
    // The text of a page (0-based); none when the page does not exist; an error
    // text when the interpreter fails on the page.
    std::expected<std::optional<PageText>, std::string> page_text(std::uint64_t page,
                                                                  const InterpreterSettings& settings = {});

private:
    struct Impl;
    explicit TextReader(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace zantorel::render

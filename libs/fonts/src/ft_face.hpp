// A FreeType face over font bytes that the caller keeps alive, used to draw glyph
// outlines. Each face has its own library instance, so faces may live on
// different threads.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/fonts/outlines.hpp"

namespace zantorel::fonts::detail {

class FtFace {
public:
    static std::optional<FtFace> open(base::ByteView bytes);
    FtFace(FtFace&&) noexcept;
    FtFace& operator=(FtFace&&) noexcept;
    ~FtFace();

    // Draws the glyph in font units, unhinted, at the default instance. False
    // when the glyph cannot be loaded or has no outline.
    bool draw(std::uint32_t glyph, FlatteningPen& pen) const;
    // The characters the face has a glyph for by its Unicode character map (for Type 1
    // and CFF programs, the one made from their glyph names); none without such a map.
    std::optional<std::vector<char32_t>> unicode_coverage() const;
    // The glyph name of every code of a Type 1 or CFF program's own encoding, by code;
    // empty when the face has no such encoding or no glyph names.
    std::vector<std::pair<std::uint32_t, std::string>> own_encoding_names() const;

private:
    struct State;
    explicit FtFace(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace zantorel::fonts::detail

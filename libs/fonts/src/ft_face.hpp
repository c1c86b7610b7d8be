// A FreeType face over font bytes that the caller keeps alive, used to draw glyph
// outlines. Each face has its own library instance, so faces may live on
// different threads.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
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

    // The glyph a code selects through the program's own encoding (a Type 1 or CFF
    // program's built-in one), 0 for none.
    std::uint32_t builtin_glyph(std::uint32_t code) const;
    // The glyph of a character by the face's Unicode character map, 0 for none.
    std::uint32_t unicode_glyph(char32_t ch) const;
    // The glyph of a glyph name, 0 for none.
    std::uint32_t named_glyph(std::string_view name) const;
    // The glyph's name, when the program names its glyphs.
    std::optional<std::string> glyph_name(std::uint32_t glyph) const;
    // A CID-keyed CFF program: each CID's glyph (its place in the program), and the number
    // of glyphs. FreeType addresses a bare CID-keyed program's glyphs by their CIDs.
    bool cid_keyed() const;
    std::unordered_map<std::uint32_t, std::uint32_t> glyphs_by_cid(std::uint32_t& glyph_count) const;
    // The face's own glyph count (for a bare CID-keyed program, the highest CID + 1).
    std::uint32_t glyph_count() const;
    // The advance of the glyph FreeType addresses by the index, in font units.
    std::optional<std::int32_t> advance(std::uint32_t index) const;
    // The top of the outline of the glyph FreeType addresses by the index, in font units;
    // none for a glyph without an outline or with an empty one.
    std::optional<std::int32_t> outline_top(std::uint32_t index) const;
    // The box of that outline, in font units (its points, not its control points); none
    // for a glyph without an outline or with an empty one.
    std::optional<geom::Rect> outline_box(std::uint32_t index) const;
    std::uint32_t units_per_em() const;
    std::int32_t ascender() const;
    std::int32_t descender() const;

private:
    struct State;
    explicit FtFace(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace zantorel::fonts::detail

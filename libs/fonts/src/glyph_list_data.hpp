// Generated glyph list (see tools/fontdata/gen_encoding_tables.py): the whole Adobe
// Glyph List and the names of TeX's fonts it lacks, names sorted by bytes.
#pragma once

#include <array>
#include <string_view>

namespace zantorel::fonts::detail {

struct GlyphListEntry {
    std::string_view name;
    std::u32string_view text;
};

extern const std::array<GlyphListEntry, 4552> kGlyphList;

}  // namespace zantorel::fonts::detail

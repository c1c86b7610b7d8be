// Generated glyph list (see tools/fontdata/gen_encoding_tables.py): names sorted by bytes.
#pragma once

#include <array>
#include <string_view>

namespace zantorel::fonts::detail {

struct GlyphListEntry {
    std::string_view name;
    char32_t value;
};

extern const std::array<GlyphListEntry, 231> kGlyphList;

}  // namespace zantorel::fonts::detail

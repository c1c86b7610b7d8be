// Pieces of the Type 3 fonts the edit library writes: glyphs drawn from outlines,
// one-byte codes from 1, a ToUnicode map.
#pragma once

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "zantorel/cos/object.hpp"

namespace zantorel::edit::detail {

// Two upper-case hex digits of the low byte.
inline std::string hex_byte(std::size_t value) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned>(value & 0xFF));
    return buf;
}

// A ToUnicode CMap of one-byte codes: the bfchar lines ("<01> <0041>\n") in blocks
// of at most `per_block`.
inline std::string to_unicode_cmap(const std::vector<std::string>& entries, std::size_t per_block) {
    std::string out =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CMapType 2 def\n1 begincodespacerange\n"
        "<01> <FF>\nendcodespacerange\n";
    for (std::size_t i = 0; i < entries.size(); i += per_block) {
        const std::size_t count = std::min(per_block, entries.size() - i);
        out += std::to_string(count) + " beginbfchar\n";
        for (std::size_t k = i; k < i + count; ++k) out += entries[k];
        out += "endbfchar\n";
    }
    out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return out;
}

// The font descriptor: Type, FontName, FontFamily, Flags, ItalicAngle 0.
inline cos::Dictionary type3_descriptor(std::string_view font_name, std::string_view family, std::int64_t flags) {
    cos::Dictionary descriptor;
    descriptor.set("Type", cos::Object::name("FontDescriptor"));
    descriptor.set("FontName", cos::Object::name(font_name));
    descriptor.set("FontFamily", cos::Object::string(cos::PdfString::literal(family)));
    descriptor.set("Flags", cos::Object::from_i64(flags));
    descriptor.set("ItalicAngle", cos::Object::from_i64(0));
    return descriptor;
}

struct Type3Font {
    std::optional<std::string> name;  // the font's /Name
    cos::ObjectId descriptor;
    cos::Object bbox;
    std::size_t glyphs = 0;
    cos::Array widths;
    cos::Array differences;
    cos::Dictionary char_procs;
    cos::ObjectId to_unicode;
};

// The font dictionary with its entries in the order the writers use.
inline cos::Dictionary type3_font_dictionary(Type3Font parts) {
    using cos::Object;
    cos::Dictionary encoding;
    encoding.set("Type", Object::name("Encoding"));
    encoding.set("Differences", Object::array(std::move(parts.differences)));
    cos::Dictionary font;
    font.set("Type", Object::name("Font"));
    font.set("Subtype", Object::name("Type3"));
    if (parts.name) font.set("Name", Object::name(*parts.name));
    font.set("FontDescriptor", Object::reference(parts.descriptor));
    font.set("FontBBox", std::move(parts.bbox));
    font.set("FontMatrix", Object::array({Object::real(0.001), Object::from_i64(0), Object::from_i64(0),
                                          Object::real(0.001), Object::from_i64(0), Object::from_i64(0)}));
    font.set("FirstChar", Object::from_i64(1));
    font.set("LastChar", Object::from_i64(static_cast<std::int64_t>(parts.glyphs)));
    font.set("Widths", Object::array(std::move(parts.widths)));
    font.set("Encoding", Object::from_dictionary(std::move(encoding)));
    font.set("CharProcs", Object::from_dictionary(std::move(parts.char_procs)));
    font.set("ToUnicode", Object::reference(parts.to_unicode));
    return font;
}

}  // namespace zantorel::edit::detail

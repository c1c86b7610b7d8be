// The built-in font set: font files compiled into the program, with the queries
// the text and rendering code run over it. The set is empty unless a fonts folder
// was given when the program was built; every query then answers empty or none.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/base/bytes.hpp"

namespace zantorel::fonts {

// The bytes of one font file, held unchanged.
struct FontFace {
    base::SharedBytes bytes;
};

// One font of the built-in font set.
struct BuiltinFont {
    std::string family;                // e.g. "BIZ UDPGothic"
    std::string style;                 // e.g. "Regular"
    std::vector<std::string> scripts;  // ISO 15924 tags the font serves, e.g. "Jpan"
    FontFace face;
};

// The built-in font table, in table order.
std::span<const BuiltinFont> builtin_font_table();

// Normalised font-name key: the part after the last '+', ASCII letters and digits
// only, lower-cased ("ABCDEF+Noto Sans-Bold" -> "notosansbold").
std::string font_name_key(std::string_view name);

// "family style".
std::string join_font_name(std::string_view family, std::string_view style);

// Built-in fonts whose family, or family and style, has the name key of `name`.
std::vector<BuiltinFont> builtin_fonts_matching(std::string_view name);

// Every built-in font once, in table order.
std::vector<BuiltinFont> distinct_builtin_fonts();

// Built-in faces that cover Japanese, in table order except that the faces of
// the family "BIZ UDPGothic" come first.
std::vector<BuiltinFont> japanese_font_faces();

// The first face of the built-in font list, or none when there is none.
std::optional<BuiltinFont> first_builtin_face();

// The same queries over a given table (the public ones run them on the built-in
// table); kept visible so that the ordering rules can be exercised.
namespace table {
std::vector<BuiltinFont> matching(std::span<const BuiltinFont> fonts, std::string_view name);
std::vector<BuiltinFont> distinct(std::span<const BuiltinFont> fonts);
std::vector<BuiltinFont> japanese(std::span<const BuiltinFont> fonts);
std::optional<BuiltinFont> first(std::span<const BuiltinFont> fonts);
}  // namespace table

}  // namespace zantorel::fonts

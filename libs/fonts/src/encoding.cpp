#include "zantorel/fonts/encoding.hpp"

#include "encoding_tables.hpp"

namespace zantorel::fonts {

const EncodingTable& standard_encoding_table() { return detail::kStandardEncoding; }
const EncodingTable& win_ansi_encoding_table() { return detail::kWinAnsiEncoding; }
const EncodingTable& mac_roman_encoding_table() { return detail::kMacRomanEncoding; }

const EncodingTable* base_encoding_table(std::string_view name) {
    if (name == "StandardEncoding") return &detail::kStandardEncoding;
    if (name == "WinAnsiEncoding") return &detail::kWinAnsiEncoding;
    if (name == "MacRomanEncoding") return &detail::kMacRomanEncoding;
    return nullptr;
}

void apply_base_encoding(UnicodeMap& map, const EncodingTable& table) {
    for (std::uint32_t code = 0; code < 256; ++code)
        if (table[code] != 0) map.by_encoding[code] = std::u32string(1, table[code]);
}

void apply_differences(UnicodeMap& map, std::span<const DifferencesElement> elements) {
    constexpr std::uint32_t kMax = 4294967295u;
    std::uint32_t code = 0;
    for (const auto& element : elements) {
        if (const auto* value = std::get_if<std::int64_t>(&element)) {
            code = *value < 0 ? 0 : *value > std::int64_t(kMax) ? kMax : std::uint32_t(*value);
        } else if (const auto* name = std::get_if<std::string_view>(&element)) {
            if (auto text = glyph_name_to_unicode(*name))
                map.by_encoding[code] = std::move(*text);
            else
                map.by_encoding.erase(code);
            if (code != kMax) ++code;
        }
    }
}

}  // namespace zantorel::fonts

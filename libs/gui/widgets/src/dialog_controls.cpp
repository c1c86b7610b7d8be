#include "zantorel/gui/widgets/dialog_controls.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <utility>

#include "zantorel/base/utf8.hpp"
#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui {

namespace {

std::string_view trimmed(std::string_view text) { return base::trim_white_space(text); }

// UTF-16 code units read in the byte order given; unpaired surrogates read as U+FFFD.
std::string utf16_to_utf8(std::span<const std::uint8_t> bytes, bool big_endian) {
    std::string out;
    out.reserve(bytes.size());
    const auto unit = [&](std::size_t i) -> char32_t {
        return big_endian ? (char32_t(bytes[i]) << 8 | bytes[i + 1]) : (char32_t(bytes[i + 1]) << 8 | bytes[i]);
    };
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char32_t c = unit(i);
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size()) {
            const char32_t low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            } else {
                c = 0xFFFD;
            }
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        base::append_utf8(out, c);
    }
    return out;
}

}  // namespace

std::string_view annotation_kind_label(std::string_view subtype) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kLabels{{
        {"Text", "Note"},
        {"FreeText", "Text box"},
        {"Square", "Rectangle"},
        {"Circle", "Oval"},
        {"StrikeOut", "Strikethrough"},
        {"Ink", "Drawing"},
        {"PolyLine", "Polyline"},
        {"Caret", "Insert text"},
        {"FileAttachment", "Attachment"},
    }};
    for (const auto& [name, label] : kLabels)
        if (name == subtype) return label;
    return subtype;
}

std::expected<std::vector<std::string>, std::string> word_list_from_bytes(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > kWordListFileLimit) return std::unexpected(std::string("the word list is larger than 1 MB"));
    std::string text;
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        text = utf16_to_utf8(bytes.subspan(2), false);
    } else if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
        text = utf16_to_utf8(bytes.subspan(2), true);
    } else {
        std::size_t skip = bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
        text = base::utf8_lossy(std::string_view(reinterpret_cast<const char*>(bytes.data()) + skip, bytes.size() - skip));
    }
    return parse_word_list(text);
}

std::expected<std::vector<std::string>, std::string> read_word_list_file(const std::filesystem::path& path) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) return std::unexpected(ec.message());
    if (size > kWordListFileLimit) return std::unexpected(std::string("the word list is larger than 1 MB"));
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::unexpected(std::string("the file can't be opened"));
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    // A file that grew while being read is refused the same way.
    if (in.peek() != std::char_traits<char>::eof()) return std::unexpected(std::string("the word list is larger than 1 MB"));
    return word_list_from_bytes(bytes);
}

// --- document fonts ----------------------------------------------------------------------------

std::vector<PageFontEntry> offered_page_fonts(std::span<const PageFontEntry> fonts) {
    std::vector<PageFontEntry> out;
    for (const PageFontEntry& f : fonts)
        if (!f.resource.starts_with("ZTApproved")) out.push_back(f);
    return out;
}

// --- page scopes -------------------------------------------------------------------------------

std::pair<std::uint64_t, std::uint64_t> shown_scope_range(const PageScope& scope, std::uint64_t page_count) {
    if (scope.kind == PageScope::Kind::Range) return {scope.from, scope.to};
    return {1, std::max<std::uint64_t>(page_count, 1)};
}

PageScope dragged_scope_range(std::uint64_t from, std::uint64_t to) {
    return PageScope{PageScope::Kind::Range, std::min(from, to), std::max(from, to)};
}

std::string print_pages_hint(std::uint64_t page_count) { return "1-" + std::to_string(page_count); }

// --- print and protection options ------------------------------------------------------------

std::span<const Choice> duplex_choices() {
    static constexpr std::array<Choice, 3> kChoices{
        {{0, i18n::tr_noop("Off")}, {1, i18n::tr_noop("Flip on long edge")}, {2, i18n::tr_noop("Flip on short edge")}}};
    return kChoices;
}

bool metadata_scope_choosable(std::uint8_t encryption) { return encryption > 1; }

std::vector<ChainRow> certificate_chain_rows(std::size_t certificates) {
    std::vector<ChainRow> rows;
    rows.reserve(certificates);
    for (std::size_t i = 0; i < certificates; ++i)
        rows.push_back({certificates - 1 - i, std::round(12.0f * static_cast<float>(i) * 32.0f) / 32.0f});
    return rows;
}

std::span<const Choice> special_format_choices() {
    static constexpr std::array<Choice, 5> kChoices{{{0, i18n::tr_noop("Zip Code")},
                                                     {1, i18n::tr_noop("Zip Code + 4")},
                                                     {2, i18n::tr_noop("Phone Number")},
                                                     {3, i18n::tr_noop("Social Security Number")},
                                                     {4, i18n::tr_noop("Arbitrary Mask")}}};
    return kChoices;
}

// --- link destinations ------------------------------------------------------------------------

std::uint64_t clamp_link_page(std::uint64_t page, std::uint64_t page_count) {
    return std::clamp<std::uint64_t>(page, 1, std::max<std::uint64_t>(page_count, 1));
}

// --- space audit ----------------------------------------------------------------------------------

std::string audit_bytes_text(std::uint64_t bytes) { return std::to_string(bytes); }

std::string audit_percent_text(double percent) {
    if (!std::isfinite(percent)) percent = 0;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f%%", percent);
    return buffer;
}

// --- find and redact -----------------------------------------------------------------------------

std::string_view search_pattern_name(SearchPattern pattern) { return redact::name(pattern); }

void fill_word_list(FindRedactFields& fields, std::span<const std::string> words) {
    std::string list;
    for (const std::string& word : words) {
        if (!list.empty()) list += '\n';
        list += word;
    }
    fields.word_list = std::move(list);
    fields.mode = FindMode::Multiple;
}

std::string word_count_text(std::string_view word_list) { return word_count_text(parse_word_list(word_list).size()); }

std::string word_count_text(std::size_t entries) {
    return i18n::fill_placeholders(i18n::tr("{n} word(s) or phrase(s)"), {{"n", std::to_string(entries)}});
}

// --- choice lists -----------------------------------------------------------------------------

std::span<const Choice> bulk_align_choices() {
    static constexpr std::array<Choice, 3> kChoices{
        {{0, i18n::tr_noop("Left")}, {1, i18n::tr_noop("Center")}, {2, i18n::tr_noop("Right")}}};
    return kChoices;
}

std::string found_count_text(std::uint64_t count) {
    return count == 0 ? std::string(i18n::tr("None found")) : std::to_string(count);
}

// --- small rows ---------------------------------------------------------------------------------

void set_no_colour(std::optional<std::array<float, 3>>& colour, bool no_colour) {
    if (no_colour) colour.reset();
    else if (!colour) colour = std::array<float, 3>{0, 0, 0};
}

bool posting_allowed(std::uint8_t state, std::string_view text) { return !trimmed(text).empty() || state == 5; }

std::string percent_text(double fraction) {
    if (!std::isfinite(fraction)) fraction = 0;
    return std::to_string(static_cast<long long>(std::llround(fraction * 100))) + "%";
}

Color32 seventy_percent(Color32 c) {
    // v × 0.7 to the nearest whole value, halves up, in exact integer steps.
    const auto scale = [](std::uint8_t v) { return static_cast<std::uint8_t>((v * 7 + 5) / 10); };
    return {scale(c.r), scale(c.g), scale(c.b), scale(c.a)};
}

}  // namespace zantorel::gui

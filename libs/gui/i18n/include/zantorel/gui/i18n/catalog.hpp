// Translation catalogues: the tab-separated catalogue text of one language, its
// reader (faulty lines are rejected one by one, the rest loads) and the parsed maps.
//
// Each entry line is context TAB source TAB translation, with the escapes \n, \t and
// \\ in every column. The context is empty (a plain text), "@id" (a command id and
// its label), "@plural" (source "one|other", translation all forms joined by "|") or
// a free disambiguating text; other contexts beginning with "@" are reserved.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zantorel::gui::i18n {

class Language;

// Hashes std::string keys and std::string_view probes alike, so that lookups by a
// view need no temporary string.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

template <class Value>
using TextMap = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;

// The parsed catalogue of one language; keys are exact texts (byte equality).
struct Catalog {
    TextMap<std::string> plain;                  // English source -> translation
    TextMap<TextMap<std::string>> contexts;      // context -> (source -> translation)
    TextMap<std::string> ids;                    // command id -> label
    TextMap<std::vector<std::string>> plurals;   // "one|other" -> the language's forms
    // The characters the translations add to their English sources, as they are drawn
    // (a right-to-left catalogue holds its letters' joined forms); filled by `load_catalog`.
    std::set<char32_t> added_characters;

    std::optional<std::string_view> lookup(std::string_view english) const;
    std::optional<std::string_view> lookup_ctx(std::string_view context, std::string_view english) const;
    std::optional<std::string_view> lookup_id(std::string_view command_id) const;
    // The form at `index` of the plural entry of (one, other); the last form when the
    // index is beyond the list.
    std::optional<std::string_view> plural_form(std::string_view one, std::string_view other,
                                                std::size_t index) const;

    // Puts every translation (never a key) into display order for a right-to-left
    // language.
    void to_display_order();
};

struct ParsedCatalog {
    Catalog catalog;
    std::vector<std::string> errors;  // "line {n}: {message}", in line order
};

// Reads a catalogue text for a language with `form_count` plural forms. Never fails
// as a whole: every faulty line is reported and left out.
ParsedCatalog parse_catalog(std::string_view text, std::size_t form_count);

// A column with its escapes resolved, or the error text.
std::expected<std::string, std::string> unescape_column(std::string_view text);

// The placeholder names of a text ("{name}" gives "name"), sorted by byte order.
std::vector<std::string_view> placeholders(std::string_view text);

// Whether the placeholder list of any of the forms differs from the reference's.
bool any_placeholders_differ(std::span<const std::string_view> forms, std::string_view reference);

// Parses the language's compiled-in catalogue, logs each rejected line under
// "zantorel_gui::i18n", for a right-to-left language puts it into display order, and
// notes the characters it adds.
Catalog load_catalog(const Language& language);

}  // namespace zantorel::gui::i18n

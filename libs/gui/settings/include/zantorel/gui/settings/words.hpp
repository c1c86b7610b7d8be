// The words under which the settings store their enumerations, and the readers and
// writers of every settings record. Readers never repair a value: they accept it
// whole or fail with a description; what happens after a failure is the caller's
// decision. Writers build JSON values whose objects keep their keys sorted.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "zantorel/gui/dock/commands.hpp"
#include "zantorel/gui/input/style.hpp"
#include "zantorel/gui/settings/json.hpp"

namespace zantorel::gui::settings {

using gui::ThemePreference;

// Why a record was not read: it is not valid, or reading it needs a part of the
// program that this build does not have yet (the stored value must then be kept).
struct RecordError {
    enum class Kind : std::uint8_t { Invalid, NotAvailable };
    Kind kind = Kind::Invalid;
    std::string text;

    const std::string& message() const { return text; }
    static RecordError invalid(std::string text) { return {Kind::Invalid, std::move(text)}; }
    static RecordError not_available(std::string text) { return {Kind::NotAvailable, std::move(text)}; }
};

template <class T>
using Read = std::expected<T, RecordError>;

enum class ScrollSpeed : std::uint8_t { Slow, Normal, Fast };
enum class Unit : std::uint8_t { Inches, Millimetres, Centimetres, Points };
enum class AnimationEffects : std::uint8_t { System, On, Off };
// A column of the combine file table.
enum class SortKey : std::uint8_t { Name, Pages, Size, Modified, Warnings };
// The workspace mode and the Inspector's side panel, as the workspace dock has them.
using gui::Mode;
using gui::RightPanel;
// Page cards or the table in the combine view.
enum class CombineView : std::uint8_t { Grid, List };

// The stored words of an enumeration, in its declared order.
template <class T>
struct WordTable;

#define ZT_WORDS(T, ...)                                                   \
    template <>                                                            \
    struct WordTable<T> {                                                  \
        static constexpr std::pair<T, std::string_view> entries[] = {__VA_ARGS__}; \
    }

ZT_WORDS(ScrollSpeed, {ScrollSpeed::Slow, "slow"}, {ScrollSpeed::Normal, "normal"}, {ScrollSpeed::Fast, "fast"});
ZT_WORDS(ThemePreference, {ThemePreference::System, "System"}, {ThemePreference::Light, "Light"},
         {ThemePreference::Dark, "Dark"});
ZT_WORDS(Unit, {Unit::Inches, "inches"}, {Unit::Millimetres, "millimetres"}, {Unit::Centimetres, "centimetres"},
         {Unit::Points, "points"});
ZT_WORDS(AnimationEffects, {AnimationEffects::System, "system"}, {AnimationEffects::On, "on"},
         {AnimationEffects::Off, "off"});
ZT_WORDS(SortKey, {SortKey::Name, "name"}, {SortKey::Pages, "pages"}, {SortKey::Size, "size"},
         {SortKey::Modified, "modified"}, {SortKey::Warnings, "warnings"});
ZT_WORDS(Mode, {Mode::All, "all"}, {Mode::Read, "read"}, {Mode::Edit, "edit"}, {Mode::Convert, "convert"},
         {Mode::Sign, "sign"});
ZT_WORDS(RightPanel, {RightPanel::Comments, "Comments"}, {RightPanel::Bookmarks, "Bookmarks"},
         {RightPanel::Pages, "Pages"}, {RightPanel::Fields, "Fields"}, {RightPanel::Layers, "Layers"},
         {RightPanel::Attachments, "Attachments"}, {RightPanel::Signatures, "Signatures"},
         {RightPanel::Accessibility, "Accessibility"}, {RightPanel::Tags, "Tags"}, {RightPanel::Search, "Search"},
         {RightPanel::Compare, "Compare"});
ZT_WORDS(CombineView, {CombineView::Grid, "grid"}, {CombineView::List, "list"});

#undef ZT_WORDS

template <class T>
concept Worded = requires { WordTable<T>::entries; };

template <Worded T>
constexpr std::string_view word(T value) {
    for (const auto& [v, w] : WordTable<T>::entries)
        if (v == value) return w;
    return {};
}

// The value whose word is exactly `text` (case included), or none.
template <Worded T>
constexpr std::optional<T> from_word(std::string_view text) {
    for (const auto& [v, w] : WordTable<T>::entries)
        if (w == text) return v;
    return std::nullopt;
}

// "a, b, c": the words of T, for error descriptions.
template <Worded T>
std::string word_list() {
    std::string out;
    for (const auto& [v, w] : WordTable<T>::entries) {
        if (!out.empty()) out += ", ";
        out += w;
    }
    return out;
}

std::string json_type_name(const Json& value);

template <Worded T>
Json serialize(T value) {
    return Json(std::string(word(value)));
}

template <Worded T>
Read<T> deserialize_word(const Json& value) {
    if (!value.is_string()) return std::unexpected(RecordError::invalid("expected a word, found " + json_type_name(value)));
    const std::string& text = value.get_ref<const std::string&>();
    if (auto v = from_word<T>(text)) return *v;
    return std::unexpected(RecordError::invalid("unknown word \"" + text + "\" (expected one of " + word_list<T>() + ")"));
}

// The readers of the value types of the records: text, count (an unsigned 64-bit
// integer written without fraction or exponent), flag, and colour (three integers
// 0 to 255).
Read<std::string> read_text(const Json& value);
Read<std::uint64_t> read_count(const Json& value);
Read<bool> read_flag(const Json& value);
Read<std::array<std::uint8_t, 3>> read_colour(const Json& value);
// An optional text: null or absent gives none.
Read<std::optional<std::string>> read_optional_text(const Json& value);

// The member `key` of an object record read by `reader`; a missing member fails with
// "missing field `key`", a failing one with the reader's text prefixed by the key.
template <class F>
auto read_member(const Json& object, std::string_view key, F reader) -> decltype(reader(object)) {
    auto it = object.find(key);
    if (it == object.end()) return std::unexpected(RecordError::invalid("missing field `" + std::string(key) + "`"));
    auto v = reader(*it);
    if (!v) return std::unexpected(RecordError{v.error().kind, std::string(key) + ": " + v.error().text});
    return v;
}

// Fails unless the value is an object.
std::expected<void, RecordError> expect_object(const Json& value);

}  // namespace zantorel::gui::settings

// The translation calls every interface text passes through. They read the calling
// thread's current language and its catalogue and never fail: whatever is missing
// falls back to the English text.
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "zantorel/engine/edit.hpp"
#include "zantorel/gui/i18n/language.hpp"

namespace zantorel::gui::i18n {

namespace detail {
// A std::string that dies at the end of the call: a view of it would dangle.
template <class S>
concept TemporaryString = std::same_as<std::remove_cvref_t<S>, std::string> && !std::is_lvalue_reference_v<S>;
}  // namespace detail

// The plain translation of `english`, or `english` itself. The result views either
// the catalogue (which lives for the process) or the caller's text; it allocates
// nothing and takes no lock once the catalogue exists. A temporary string is
// refused at compile time: translate built texts with tr_string.
std::string_view tr(std::string_view english);
template <detail::TemporaryString S>
std::string_view tr(S&&) = delete;

// The same as an owned text.
std::string tr_string(std::string_view english);

// Marks a literal as a catalogue key where it is written but translated later, through
// a variable: a constant, a table entry, a function's result. Returns its argument.
constexpr std::string_view tr_noop(std::string_view english) noexcept { return english; }
// The same for a text translated later in `context` (through tr_ctx).
constexpr std::string_view tr_noop_ctx(std::string_view, std::string_view english) noexcept { return english; }

// The translation of `english` in `context`, else its plain translation, else itself.
std::string_view tr_ctx(std::string_view context, std::string_view english);
template <detail::TemporaryString S>
std::string_view tr_ctx(std::string_view, S&&) = delete;

// A keyboard key or modifier name: only the context "key" is consulted.
std::string_view tr_key(std::string_view key);
template <detail::TemporaryString S>
std::string_view tr_key(S&&) = delete;

struct Placeholder {
    std::string_view name;
    std::string_view value;
};

// The template with each "{name}" replaced by the value of the first argument of
// that name; unknown placeholders and a "{" without a later "}" stay as written.
// Values are never scanned for placeholders.
std::string fill_placeholders(std::string_view template_text, std::span<const Placeholder> arguments);
inline std::string fill_placeholders(std::string_view template_text, std::initializer_list<Placeholder> arguments) {
    return fill_placeholders(template_text, std::span<const Placeholder>(arguments.begin(), arguments.size()));
}

// The counted text for n in `language`, with {n} filled in decimal digits; the
// English forms when the catalogue lacks the pair.
std::string tr_plural(const Language& language, std::uint64_t n, std::string_view one, std::string_view other);

// An edit description ("Insert pages from report.pdf", "Change Title", "Delete 2
// fields") translated part by part.
std::string tr_action(std::string_view description);
// A command label or an undo or redo label ("Undo Rotate pages").
std::string tr_label(std::string_view label);
// A command's label: its "@id" entry when the catalogue has one, else tr_label.
std::string tr_command(std::string_view command_id, std::string_view label);
// The label of an undoable edit: the translated template filled with the argument;
// a batch shows its own name, translated.
std::string tr_edit_label(const engine::UndoLabel& label);

// The text as used inside a sentence: lower-cased (full Unicode lower-casing) except
// in German, whose nouns keep their capitals.
std::string label_in_sentence(std::string_view text);

// A text that the translation calls themselves compose and look up, for the list of
// catalogue keys: context "" (plain) or "@plural" (source "one|other").
struct ComposedText {
    std::string_view context;
    std::string source;  // "one|other" for plurals
};
std::vector<ComposedText> composed_texts();

}  // namespace zantorel::gui::i18n

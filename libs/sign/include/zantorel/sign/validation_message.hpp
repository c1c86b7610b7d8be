// A line of a signature validation report: an English sentence with "{}" where its
// arguments go, kept as template and arguments so that it can be shown in the user's
// language, and its English text made once when the line is created.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zantorel::sign {

class MessageArgs {
public:
    enum class Kind : std::uint8_t {
        None,
        List,    // English names, each translated when shown, joined with ", "
        Detail,  // one text: the description of an error
        Text,    // one text composed by the checks (a formatted time, a list of OIDs)
        Pair,    // two texts
    };

    MessageArgs() = default;
    static MessageArgs list(std::vector<std::string> names) { return MessageArgs(Kind::List, std::move(names)); }
    static MessageArgs detail(std::string text) { return MessageArgs(Kind::Detail, {std::move(text)}); }
    static MessageArgs text(std::string text) { return MessageArgs(Kind::Text, {std::move(text)}); }
    static MessageArgs pair(std::string first, std::string second) {
        return MessageArgs(Kind::Pair, {std::move(first), std::move(second)});
    }

    Kind kind() const noexcept { return kind_; }
    // The names of a List, the one text of Detail and Text, the two of a Pair.
    const std::vector<std::string>& values() const noexcept { return values_; }

    friend bool operator==(const MessageArgs&, const MessageArgs&) = default;

private:
    MessageArgs(Kind kind, std::vector<std::string> values) : kind_(kind), values_(std::move(values)) {}

    Kind kind_ = Kind::None;
    std::vector<std::string> values_;
};

// From an English text to the text shown; the interface passes its translation call.
using Translate = std::function<std::string(std::string_view)>;

class ValidationMessage {
public:
    // A line without arguments; its text is the template.
    explicit ValidationMessage(std::string_view sentence);
    static ValidationMessage with_args(std::string_view sentence, MessageArgs args);

    // The template (also the translation key), its arguments and its English text.
    const std::string& template_text() const noexcept { return template_; }
    const MessageArgs& args() const noexcept { return args_; }
    const std::string& text() const noexcept { return text_; }

    // The template through the translation with the arguments put in place.
    std::string localized(const Translate& translate) const;

    friend bool operator==(const ValidationMessage&, const ValidationMessage&) = default;

private:
    ValidationMessage(std::string_view sentence, MessageArgs args);

    std::string template_;
    MessageArgs args_;
    std::string text_;
};

}  // namespace zantorel::sign

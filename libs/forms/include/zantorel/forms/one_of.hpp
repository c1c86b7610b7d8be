// A record that is exactly one of several kinds, each a struct of its own: the
// common shape of the form library's tagged records (formats, calculations,
// button actions, script arguments).
#pragma once

#include <concepts>
#include <cstddef>
#include <type_traits>
#include <utility>
#include <variant>

namespace zantorel::forms {

template <class... Kinds>
class OneOf {
public:
    using Value = std::variant<Kinds...>;

    // The first kind, default-made.
    OneOf() = default;
    template <class T>
        requires(std::same_as<std::remove_cvref_t<T>, Kinds> || ...)
    OneOf(T&& kind) : value_(std::forward<T>(kind)) {}  // NOLINT: a kind converts to its record

    const Value& value() const noexcept { return value_; }
    // The kind's position in the list (the record's numbering).
    std::size_t index() const noexcept { return value_.index(); }
    template <class T>
    const T* get_if() const noexcept {
        return std::get_if<T>(&value_);
    }
    template <class T>
    bool holds() const noexcept {
        return std::holds_alternative<T>(value_);
    }

    friend bool operator==(const OneOf&, const OneOf&) = default;

private:
    Value value_;
};

}  // namespace zantorel::forms

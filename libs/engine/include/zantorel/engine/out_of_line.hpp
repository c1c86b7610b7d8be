// An optional value kept on the heap, for the parts most records of a long list lack:
// inside the record it takes one pointer, where std::optional takes the whole value.
#pragma once

#include <concepts>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace zantorel::engine {

template <class T>
class OutOfLine {
public:
    OutOfLine() = default;
    OutOfLine(std::nullopt_t) noexcept {}  // NOLINT: empty, like std::nullopt
    template <class U = T>
        requires std::is_constructible_v<T, U&&> && (!std::is_same_v<std::remove_cvref_t<U>, OutOfLine>) &&
                 (!std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t>)
    OutOfLine(U&& value) : value_(std::make_unique<T>(std::forward<U>(value))) {}  // NOLINT: holds the value
    OutOfLine(const OutOfLine& other) : value_(copy(other)) {}
    OutOfLine(OutOfLine&&) noexcept = default;
    OutOfLine& operator=(const OutOfLine& other) {
        if (this != &other) value_ = copy(other);
        return *this;
    }
    OutOfLine& operator=(OutOfLine&&) noexcept = default;
    ~OutOfLine() = default;

    bool has_value() const noexcept { return value_ != nullptr; }
    explicit operator bool() const noexcept { return has_value(); }
    const T& operator*() const noexcept { return *value_; }
    T& operator*() noexcept { return *value_; }
    const T* operator->() const noexcept { return value_.get(); }
    T* operator->() noexcept { return value_.get(); }
    template <class U>
    T value_or(U&& fallback) const {
        return value_ ? *value_ : static_cast<T>(std::forward<U>(fallback));
    }
    void reset() noexcept { value_.reset(); }

    friend bool operator==(const OutOfLine& a, const OutOfLine& b) {
        return a.has_value() == b.has_value() && (!a || *a == *b);
    }
    friend bool operator==(const OutOfLine& a, std::nullopt_t) noexcept { return !a; }
    friend bool operator==(const OutOfLine& a, const std::optional<T>& b) {
        return a.has_value() == b.has_value() && (!a || *a == *b);
    }
    template <class U>
        requires(!std::is_same_v<U, OutOfLine> && !std::is_same_v<U, std::optional<T>> &&
                 !std::is_same_v<U, std::nullopt_t> && requires(const T& t, const U& u) {
                     { t == u } -> std::convertible_to<bool>;
                 })
    friend bool operator==(const OutOfLine& a, const U& b) {
        return a && *a == b;
    }

private:
    static std::unique_ptr<T> copy(const OutOfLine& other) {
        return other.value_ ? std::make_unique<T>(*other.value_) : nullptr;
    }

    std::unique_ptr<T> value_;
};

}  // namespace zantorel::engine

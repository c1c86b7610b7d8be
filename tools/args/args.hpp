// The command line of a developer tool after its command word: the positional words, the
// "--name value" options it knows and its flags, and the numbers written in them.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace zantorel::tools {

struct Args {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;  // "--name value", without the dashes
    std::set<std::string> flags;                 // "--name" alone, without the dashes

    std::optional<std::string> option(const std::string& name) const;
    bool flag(const std::string& name) const { return flags.contains(name); }
};

// The words from `argv[first]` on: a word "--name" for one of `options` takes the next
// word as its value, one for one of `flags` stands alone, any other word is positional.
// None when an option lacks its value.
std::optional<Args> parse_args(int argc, char** argv, int first, std::span<const std::string_view> options,
                               std::span<const std::string_view> flags = {});

// The whole text as a number of type T; none for anything else, and for "nan" and
// "inf", which no option means.
template <class T>
std::optional<T> parse_value(std::string_view text) {
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if constexpr (std::is_floating_point_v<T>)
        if (!std::isfinite(value)) return std::nullopt;
    return value;
}

// A number of type T from `low` to `high`; none for anything else.
template <class T>
std::optional<T> parse_bounded(std::string_view text, T low, T high) {
    const std::optional<T> value = parse_value<T>(text);
    if (!value || *value < low || *value > high) return std::nullopt;
    return value;
}

// Comma-separated numbers ("36,36,36,36"); with `count`, exactly that many.
std::optional<std::vector<double>> parse_numbers(std::string_view text, std::optional<std::size_t> count = {});

// A number from 1 on the command line as a 0-based index; none for 0 and for no number.
std::optional<std::uint64_t> parse_position(std::string_view text);

// Pages "A" or "A-B" counted from 1 (A up to B), as 0-based indices.
struct PageSpan {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
};
std::optional<PageSpan> parse_page_span(std::string_view text);

}  // namespace zantorel::tools

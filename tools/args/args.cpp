#include "args.hpp"

#include <algorithm>

namespace zantorel::tools {

std::optional<std::string> Args::option(const std::string& name) const {
    const auto found = options.find(name);
    if (found == options.end()) return std::nullopt;
    return found->second;
}

std::optional<Args> parse_args(int argc, char** argv, int first, std::span<const std::string_view> options,
                               std::span<const std::string_view> flags) {
    Args args;
    for (int i = first; i < argc; ++i) {
        const std::string word = argv[i];
        const std::string_view name = word.starts_with("--") ? std::string_view(word).substr(2) : std::string_view();
        if (!name.empty() && std::ranges::find(flags, name) != flags.end()) {
            args.flags.emplace(name);
            continue;
        }
        if (name.empty() || std::ranges::find(options, name) == options.end()) {
            args.positional.push_back(word);
            continue;
        }
        if (i + 1 >= argc) return std::nullopt;
        args.options[std::string(name)] = argv[++i];
    }
    return args;
}

std::optional<std::vector<double>> parse_numbers(std::string_view text, std::optional<std::size_t> count) {
    std::vector<double> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::optional<double> value = parse_value<double>(text.substr(start, comma - start));
        if (!value) return std::nullopt;
        out.push_back(*value);
        start = comma + 1;
    }
    if (count && out.size() != *count) return std::nullopt;
    return out;
}

std::optional<std::uint64_t> parse_position(std::string_view text) {
    const std::optional<std::uint64_t> value = parse_value<std::uint64_t>(text);
    if (!value || *value == 0) return std::nullopt;
    return *value - 1;
}

std::optional<PageSpan> parse_page_span(std::string_view text) {
    const std::size_t dash = text.find('-');
    const std::optional<std::uint64_t> first = parse_position(text.substr(0, dash));
    const std::optional<std::uint64_t> last =
        dash == std::string_view::npos ? first : parse_position(text.substr(dash + 1));
    if (!first || !last || *last < *first) return std::nullopt;
    return PageSpan{*first, *last};
}

}  // namespace zantorel::tools

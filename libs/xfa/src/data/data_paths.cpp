// Data paths written as text, and the on test of check boxes and radio buttons.
#include <charconv>

#include "unicode_text.hpp"

#include "zantorel/base/text.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/xfa/data.hpp"

namespace zantorel::xfa {

namespace {

// An optional "+" and decimal digits; anything else, or a value past 64 bits, gives 0.
std::uint64_t index_of(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return 0;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return 0;
    return std::min(value, kMaxPathIndex);
}

}  // namespace

DataPath som_path_steps(std::string_view text) {
    DataPath steps;
    for (std::string_view part : base::split_at_any(text, ".")) {
        part = base::trim_white_space(part);
        if (part.empty() || part.front() == '#' || part.front() == '$') continue;
        const std::size_t open = part.find('[');
        if (open == std::string_view::npos) {
            steps.push_back({std::string(part), 0});
            continue;
        }
        std::string_view index = part.substr(open + 1);
        if (const std::size_t close = index.find(']'); close != std::string_view::npos) index = index.substr(0, close);
        steps.push_back({std::string(part.substr(0, open)), index_of(index)});
    }
    return steps;
}

bool is_checked_value(std::string_view value, std::string_view on) {
    const std::string_view trimmed = base::trim_white_space(value);
    if (trimmed == on) return true;
    const std::string lower = unicode_lower(trimmed);
    if (lower.empty() || lower == "0" || lower == "off" || lower == "false" || lower == "no") return false;
    return base::trim_white_space(on).empty();
}

}  // namespace zantorel::xfa

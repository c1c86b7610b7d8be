#include "zantorel/gui/control/params.hpp"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace zantorel::gui::control {

namespace {

struct KeyName {
    std::string_view name;
    Key key;
};

// The names that are not letters, digits or function keys.
constexpr KeyName kNamedKeys[] = {
    {"ArrowDown", Key::ArrowDown},
    {"ArrowLeft", Key::ArrowLeft},
    {"ArrowRight", Key::ArrowRight},
    {"ArrowUp", Key::ArrowUp},
    {"Down", Key::ArrowDown},
    {"Left", Key::ArrowLeft},
    {"Right", Key::ArrowRight},
    {"Up", Key::ArrowUp},
    {"Escape", Key::Escape},
    {"Tab", Key::Tab},
    {"Backspace", Key::Backspace},
    {"Enter", Key::Enter},
    {"Return", Key::Enter},
    {"NumpadEnter", Key::Enter},
    {"Space", Key::Space},
    {"Insert", Key::Insert},
    {"Help", Key::Insert},
    {"Delete", Key::Delete},
    {"Home", Key::Home},
    {"End", Key::End},
    {"PageUp", Key::PageUp},
    {"PageDown", Key::PageDown},
    {"Copy", Key::Copy},
    {"Cut", Key::Cut},
    {"Paste", Key::Paste},
    {"Colon", Key::Colon},
    {"Comma", Key::Comma},
    {"NumpadComma", Key::Comma},
    {"Minus", Key::Minus},
    {"NumpadSubtract", Key::Minus},
    {"Period", Key::Period},
    {"NumpadDecimal", Key::Period},
    {"Plus", Key::Plus},
    {"NumpadAdd", Key::Plus},
    {"Equals", Key::Equals},
    {"Equal", Key::Equals},
    {"NumpadEqual", Key::Equals},
    {"Semicolon", Key::Semicolon},
    {"Slash", Key::Slash},
    {"NumpadDivide", Key::Slash},
    {"Backslash", Key::Backslash},
    {"IntlBackslash", Key::Backslash},
    {"Pipe", Key::Pipe},
    {"Quote", Key::Quote},
    {"Backtick", Key::Backtick},
    {"Backquote", Key::Backtick},
    {"Grave", Key::Backtick},
    {"Questionmark", Key::Questionmark},
    {"Exclamationmark", Key::Exclamationmark},
    {"OpenBracket", Key::OpenBracket},
    {"BracketLeft", Key::OpenBracket},
    {"CloseBracket", Key::CloseBracket},
    {"BracketRight", Key::CloseBracket},
    {"OpenCurlyBracket", Key::OpenCurlyBracket},
    {"CloseCurlyBracket", Key::CloseCurlyBracket},
    {"BrowserBack", Key::BrowserBack},
    {"ShiftLeft", Key::Shift},
    {"ShiftRight", Key::Shift},
    {"ControlLeft", Key::Control},
    {"ControlRight", Key::Control},
    {"AltLeft", Key::Alt},
    {"AltRight", Key::Alt},
    {"SuperLeft", Key::Super},
    {"SuperRight", Key::Super},
};

Key offset_key(Key first, int offset) { return static_cast<Key>(static_cast<int>(first) + offset); }

// "Prefix" followed by a decimal number from `low` to `high`, as that number.
std::optional<int> numbered(std::string_view name, std::string_view prefix, int low, int high) {
    if (!name.starts_with(prefix)) return std::nullopt;
    const std::string_view digits = name.substr(prefix.size());
    if (digits.empty() || digits.size() > 2 || (digits.front() == '0' && digits.size() > 1)) return std::nullopt;
    int n = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (ec != std::errc() || end != digits.data() + digits.size() || n < low || n > high) return std::nullopt;
    return n;
}

std::optional<Key> letter_or_digit(std::string_view name) {
    if (name.size() == 1) {
        const char c = name[0];
        if (c >= 'A' && c <= 'Z') return offset_key(Key::A, c - 'A');
        if (c >= 'a' && c <= 'z') return offset_key(Key::A, c - 'a');
        if (c >= '0' && c <= '9') return offset_key(Key::Num0, c - '0');
        return std::nullopt;
    }
    if (name.size() == 4 && name.starts_with("Key") && name[3] >= 'A' && name[3] <= 'Z')
        return offset_key(Key::A, name[3] - 'A');
    for (std::string_view prefix : {"Digit", "Numpad"})
        if (name.size() == prefix.size() + 1 && name.starts_with(prefix) && name.back() >= '0' && name.back() <= '9')
            return offset_key(Key::Num0, name.back() - '0');
    return std::nullopt;
}

}  // namespace

float to_f32(double value) {
    if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
    if (value > FLT_MAX) return std::numeric_limits<float>::infinity();
    if (value < -FLT_MAX) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

std::vector<double> json_array_numbers(const Json& array) {
    std::vector<double> numbers;
    if (!array.is_array()) return numbers;
    for (const Json& e : array)
        if (e.is_number()) numbers.push_back(e.get<double>());
    return numbers;
}

std::vector<float> json_array_numbers_f32(const Json& array) {
    std::vector<float> numbers;
    for (double n : json_array_numbers(array)) numbers.push_back(to_f32(n));
    return numbers;
}

const Json* member(const Json& params, std::string_view name) {
    if (!params.is_object()) return nullptr;
    auto it = params.find(name);
    return it == params.end() ? nullptr : &*it;
}

std::expected<void, std::string> check_params(const Json& params, std::string_view method,
                                              std::initializer_list<std::string_view> permitted) {
    if (params.is_null() && permitted.size() == 0) return {};
    if (!params.is_object()) return std::unexpected(std::string(method) + ": params must be an object");
    for (const auto& [name, value] : params.items())
        if (std::find(permitted.begin(), permitted.end(), name) == permitted.end())
            return std::unexpected(std::string(method) + ": unknown parameter " + debug_string(name));
    return {};
}

std::expected<Region, std::string> parse_region(const Json& value) {
    const std::string message = "region must be [x0, y0, x1, y1] in points";
    if (!value.is_array()) return std::unexpected(message);
    const std::vector<float> numbers = json_array_numbers_f32(value);
    if (numbers.size() != 4) return std::unexpected(message);
    const Region r{numbers[0], numbers[1], numbers[2], numbers[3]};
    if (!(r.x0 < r.x1) || !(r.y0 < r.y1)) return std::unexpected(message);
    return r;
}

std::expected<PointerButton, std::string> parse_button(const Json& params, std::string_view method) {
    const Json* value = member(params, "button");
    if (!value || !value->is_string()) return PointerButton::Primary;
    const std::string& name = value->get_ref<const std::string&>();
    if (name == "left" || name == "primary") return PointerButton::Primary;
    if (name == "right" || name == "secondary") return PointerButton::Secondary;
    if (name == "middle") return PointerButton::Middle;
    return std::unexpected(std::string(method) + ": unknown button " + debug_string(name) +
                           " (primary, secondary, middle)");
}

std::expected<Vec2, std::string> parse_point(const Json& params, std::string_view name) {
    const Json* value = member(params, name);
    const std::vector<double> numbers = value ? json_array_numbers(*value) : std::vector<double>();
    if (numbers.size() != 2) return std::unexpected("ui.drag: " + std::string(name) + " must be [x, y] in points");
    const Vec2 p{to_f32(numbers[0]), to_f32(numbers[1])};
    if (!std::isfinite(p.x) || !std::isfinite(p.y))
        return std::unexpected("ui.drag: " + std::string(name) + " must be [x, y], finite coordinates in points");
    return p;
}

std::expected<Modifiers, std::string> parse_modifiers(const Json* value, std::string_view method) {
    Modifiers m;
    if (!value || !value->is_array()) return m;
    for (const Json& e : *value) {
        const std::string name = e.is_string() ? e.get<std::string>() : std::string();
        // The command modifier is Ctrl here, so both names give the same modifiers.
        if (name == "command" || name == "cmd" || name == "ctrl" || name == "control") {
            m.command = true;
            m.ctrl = true;
        } else if (name == "shift") {
            m.shift = true;
        } else if (name == "alt" || name == "option") {
            m.alt = true;
        } else if (name == "mac_cmd") {
            m.mac_cmd = true;
        } else {
            return std::unexpected(std::string(method) + ": unknown modifier " + debug_string(name) +
                                   " (command, shift, alt, ctrl)");
        }
    }
    return m;
}

std::optional<Key> key_from_name(std::string_view name) {
    if (auto key = letter_or_digit(name)) return key;
    if (auto n = numbered(name, "F", 1, 35)) return offset_key(Key::F1, *n - 1);
    for (const KeyName& k : kNamedKeys)
        if (k.name == name) return k.key;
    return std::nullopt;
}

std::expected<std::string, std::string> required_string(const Json& params, std::string_view method,
                                                        std::string_view name) {
    const Json* value = member(params, name);
    if (!value || !value->is_string())
        return std::unexpected(std::string(method) + ": missing string parameter " + std::string(name));
    return value->get<std::string>();
}

}  // namespace zantorel::gui::control

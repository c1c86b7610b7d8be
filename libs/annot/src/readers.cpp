#include "zantorel/annot/readers.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "zantorel/base/utf8.hpp"

namespace zantorel::annot {

namespace {

bool resolves_to_true(const cos::Document& doc, const cos::Dictionary& dict, std::string_view key) {
    const cos::Object* value = dict.get(key);
    return value && doc.resolve(*value)->as_bool() == true;
}

bool name_is(const cos::Dictionary& dict, std::string_view key, std::string_view bytes) {
    return dict.get_name(key) == bytes;
}

// A decimal number token: optional sign, digits with an optional point (at least one
// digit), optional exponent. Values beyond the range of a double read as infinite
// or zero, as a decimal parse of them rounds.
std::optional<double> decimal_number(std::string_view token) {
    std::size_t i = 0;
    const bool negative = i < token.size() && token[i] == '-';
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
    const std::size_t mantissa_start = i;
    std::size_t integer_digits = 0, significant_integer_digits = 0, fraction_digits = 0;
    while (i < token.size() && token[i] >= '0' && token[i] <= '9') {
        if (token[i] != '0' || significant_integer_digits) ++significant_integer_digits;
        ++integer_digits;
        ++i;
    }
    if (i < token.size() && token[i] == '.') {
        ++i;
        while (i < token.size() && token[i] >= '0' && token[i] <= '9') ++fraction_digits, ++i;
    }
    if (integer_digits + fraction_digits == 0) return std::nullopt;
    long long exponent = 0;
    if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
        ++i;
        const bool exponent_negative = i < token.size() && token[i] == '-';
        if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
        const std::size_t exponent_start = i;
        while (i < token.size() && token[i] >= '0' && token[i] <= '9') {
            exponent = std::min<long long>(exponent * 10 + (token[i] - '0'), 1'000'000'000);
            ++i;
        }
        if (i == exponent_start) return std::nullopt;
        if (exponent_negative) exponent = -exponent;
    }
    if (i != token.size()) return std::nullopt;

    double value = 0;
    const std::string_view digits = token.substr(mantissa_start);
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec == std::errc::result_out_of_range) {
        const bool overflow = static_cast<long long>(significant_integer_digits) + exponent > 0;
        value = overflow ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (ec != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

double clamp_unit(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

}  // namespace

std::vector<std::string> white_space_tokens(std::string_view text) {
    std::vector<std::string> tokens;
    std::string current;
    base::for_each_utf8(text, [&](char32_t c) {
        if (base::is_white_space(c)) {
            if (!current.empty()) tokens.push_back(std::move(current));
            current.clear();
        } else {
            base::append_utf8(current, c);
        }
    });
    if (!current.empty()) tokens.push_back(std::move(current));
    return tokens;
}

std::vector<double> direct_numbers(const cos::Dictionary& dict, std::string_view key) {
    std::vector<double> numbers;
    if (const cos::Array* array = dict.get_array(key))
        for (const cos::Object& element : *array)
            if (const auto v = element.as_f64()) numbers.push_back(*v);
    return numbers;
}

std::vector<double> resolved_numbers(const cos::Document& doc, const cos::Object* value) {
    std::vector<double> numbers;
    if (!value) return numbers;
    const cos::ObjectRef resolved = doc.resolve(*value);
    if (const cos::Array* array = resolved->as_array())
        for (const cos::Object& element : *array)
            if (const auto v = doc.resolve(element)->as_f64()) numbers.push_back(*v);
    return numbers;
}

cos::Dictionary dictionary_of(const cos::Document& doc, std::uint32_t number) {
    const cos::ObjectRef object = doc.get_object(number);
    if (const cos::Dictionary* dict = object->as_dictionary()) return *dict;
    return {};
}

std::optional<std::string> resolved_text(const cos::Document& doc, const cos::Dictionary& dict, std::string_view key) {
    const cos::Object* value = dict.get(key);
    if (!value) return std::nullopt;
    const cos::ObjectRef resolved = doc.resolve(*value);
    std::string text;
    if (const cos::PdfString* s = resolved->as_string()) text = cos::decode_text_string(s->view());
    else if (const auto n = resolved->as_name()) text = base::utf8_lossy(*n);
    else return std::nullopt;
    std::string_view trimmed = text;
    while (!trimmed.empty() && trimmed.front() == '\0') trimmed.remove_prefix(1);
    while (!trimmed.empty() && trimmed.back() == '\0') trimmed.remove_suffix(1);
    trimmed = base::trim_white_space(trimmed);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

std::vector<float> number_array_f32(const cos::Document& doc, const cos::Dictionary& dict, std::string_view key) {
    const cos::Object* value = dict.get(key);
    if (!value) return {};
    const cos::ObjectRef resolved = doc.resolve(*value);
    const cos::Array* array = resolved->as_array();
    if (!array) return {};
    std::vector<float> numbers;
    numbers.reserve(array->size());
    for (const cos::Object& element : *array)
        numbers.push_back(static_cast<float>(doc.resolve(element)->as_f64().value_or(0)));
    return numbers;
}

std::optional<PointList> point_list(const cos::Dictionary& dict, std::string_view key) {
    const cos::Array* array = dict.get_array(key);
    if (!array) return std::nullopt;
    std::vector<double> numbers;
    for (const cos::Object& element : *array)
        if (const auto v = element.as_f64()) numbers.push_back(*v);
    if (numbers.size() < 4 || numbers.size() % 2 != 0) return std::nullopt;
    if (!std::ranges::all_of(numbers, [](double v) { return std::isfinite(v); })) return std::nullopt;
    PointList points;
    points.reserve(numbers.size() / 2);
    for (std::size_t i = 0; i < numbers.size(); i += 2) points.push_back({numbers[i], numbers[i + 1]});
    return points;
}

bool is_fill_sign_item(const cos::Document& doc, const cos::Dictionary& dict) {
    if (resolves_to_true(doc, dict, "ZTFillSign")) return true;
    const auto subtype = dict.get_name("Subtype");
    if (!subtype) return false;
    if (*subtype == "Ink") return resolved_text(doc, dict, "Subj") == "Signature";
    if (*subtype == "FreeText") return name_is(dict, "IT", "FreeTextTypeWriter");
    if (*subtype == "Stamp") {
        const auto stamp = dict.get_name("Name");
        if (!stamp) return false;
        if (*stamp == "ZTCheck" || *stamp == "ZTCross" || *stamp == "ZTDot" || *stamp == "ZTLine" ||
            *stamp == "ZTTypedSignature")
            return true;
        if (*stamp == "ZTCustomInitials" || *stamp == "ZTCustomSignature")
            return resolves_to_true(doc, dict, "ZTPictureImage");
    }
    return false;
}

TextAlignment text_alignment(const cos::Dictionary& dict) {
    const auto q = dict.get_integer("Q");
    if (q == 1) return TextAlignment::Centre;
    if (q == 2) return TextAlignment::Right;
    return TextAlignment::Left;
}

ColourValue read_colour(const cos::Dictionary& dict, std::string_view key) {
    const cos::Object* value = dict.get(key);
    if (!value) return {};
    const cos::Array* array = value->as_array();
    if (!array) return {ColourValue::Kind::Invalid, {}};
    const auto n = read_number_list(*array);
    if (!n) return {ColourValue::Kind::Invalid, {}};
    const std::vector<double>& v = *n;
    switch (v.size()) {
        case 0: return {};
        case 1: return {ColourValue::Kind::Rgb, {v[0], v[0], v[0]}};
        case 3: return {ColourValue::Kind::Rgb, {v[0], v[1], v[2]}};
        case 4:
            return {ColourValue::Kind::Rgb, {(1 - v[0]) * (1 - v[3]), (1 - v[1]) * (1 - v[3]), (1 - v[2]) * (1 - v[3])}};
        default: return {ColourValue::Kind::Invalid, {}};
    }
}

TextAppearance parse_default_appearance(const cos::Dictionary& dict) {
    std::string text;
    if (const cos::Object* da = dict.get("DA"))
        if (const cos::PdfString* s = da->as_string()) text = base::utf8_lossy(s->bytes);
    const std::vector<std::string> tokens = white_space_tokens(text);
    TextAppearance result;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::string& token = tokens[i];
        if (token == "rg" && i >= 3) {
            const auto r = decimal_number(tokens[i - 3]), g = decimal_number(tokens[i - 2]),
                       b = decimal_number(tokens[i - 1]);
            if (r && g && b) result.colour = {*r, *g, *b};
        } else if (token == "g" && i >= 1) {
            if (const auto v = decimal_number(tokens[i - 1])) result.colour = {*v, *v, *v};
        } else if (token == "Tf" && i >= 1) {
            if (const auto v = decimal_number(tokens[i - 1]); v && *v > 0) result.size = *v;
        }
    }
    result.colour = {clamp_unit(result.colour.r), clamp_unit(result.colour.g), clamp_unit(result.colour.b)};
    result.size = std::min(result.size, 400.0);
    return result;
}

std::optional<std::vector<double>> read_number_list(const cos::Array& array) {
    std::vector<double> numbers;
    numbers.reserve(array.size());
    for (const cos::Object& element : array) {
        const auto v = element.as_f64();
        if (!v) return std::nullopt;
        numbers.push_back(*v);
    }
    return numbers;
}

std::optional<std::vector<std::string>> read_name_list(const cos::Array& array) {
    std::vector<std::string> names;
    names.reserve(array.size());
    for (const cos::Object& element : array) {
        const auto n = element.as_name();
        if (!n) return std::nullopt;
        names.emplace_back(*n);
    }
    return names;
}

std::optional<std::vector<LineEnding>> read_line_ending_list(const cos::Array& array) {
    std::vector<LineEnding> endings;
    endings.reserve(array.size());
    for (const cos::Object& element : array) {
        const auto n = element.as_name();
        const auto ending = n ? line_ending_from_name(*n) : std::nullopt;
        if (!ending) return std::nullopt;
        endings.push_back(*ending);
    }
    return endings;
}

}  // namespace zantorel::annot

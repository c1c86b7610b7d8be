// The text built-ins: at, concat, left, right, len, lower, upper, ltrim, rtrim, space,
// str, substr, stuff, replace, uuid, encode, decode. Positions and lengths count
// characters; size limits count bytes.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>

#include "formcalc/builtins.hpp"
#include "formcalc/lexer.hpp"
#include "formcalc/numbers.hpp"
#include "formcalc/text.hpp"
#include "formcalc/try.hpp"
#include "zantorel/base/text.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/base/util.hpp"

namespace zantorel::js {

namespace {

using Result = ScriptResult<FormCalcValue>;

Result text_value(std::string text) { return FormCalcValue::of_text(std::move(text)); }

ScriptResult<void> check_size(std::size_t bytes) {
    if (bytes > kMaxFormCalcStringBytes) return script_error(std::string(kStringTooLong));
    return {};
}

// A 1-based start position: below 1 and not-a-number give 1, then cut toward zero,
// saturating.
std::uint64_t start_position(double n) {
    if (!(n >= 1)) return 1;
    return formcalc_count_of(n);
}

// Number argument i clamped to low ... high (not-a-number gives low), cut toward zero.
ScriptResult<double> clamped_arg(FormCalcContext& ctx, FormCalcArgs args, std::size_t i, double low, double high) {
    FC_TRY(n, formcalc_arg_number(ctx, args, i));
    return std::isnan(n) ? low : std::trunc(std::clamp(n, low, high));
}

// Text argument i when the call has it, else the empty text.
ScriptResult<std::string> optional_text(FormCalcContext& ctx, FormCalcArgs args, std::size_t i) {
    if (args.size() <= i) return std::string();
    return formcalc_arg_text(ctx, args, i);
}

Result change_case(FormCalcContext& ctx, std::string_view name, FormCalcArgs args, FormCalcCase to) {
    FC_TRY(s, formcalc_arg_text(ctx, args, 0));
    std::optional<std::string> changed = formcalc_change_case(s, to);
    if (!changed) return script_error(std::string(name) + ": the text could not be case-mapped");
    return text_value(std::move(*changed));
}

// How encode and decode treat the text: "xml" and "html" for markup, anything else
// for URLs.
enum class Encoding : std::uint8_t { Url, Markup };

ScriptResult<Encoding> encoding_arg(FormCalcContext& ctx, FormCalcArgs args) {
    if (args.size() < 2) return Encoding::Url;
    FC_TRY(name, formcalc_arg_text(ctx, args, 1));
    const std::string lower = base::ascii_lower(name);
    return lower == "xml" || lower == "html" ? Encoding::Markup : Encoding::Url;
}

bool url_unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

std::string url_encode(std::string_view s) {
    constexpr std::string_view kHex = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size());
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (url_unreserved(c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
    }
    return out;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The byte that two characters after a "%" stand for: two hexadecimal digits, or a
// "+" and one.
std::optional<char> escaped_byte(char first, char second) {
    const int low = hex_digit(second);
    if (low < 0) return std::nullopt;
    if (first == '+') return static_cast<char>(low);
    const int high = hex_digit(first);
    if (high < 0) return std::nullopt;
    return static_cast<char>(high * 16 + low);
}

std::string url_decode(std::string_view s) {
    std::string bytes;
    bytes.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            if (const std::optional<char> byte = escaped_byte(s[i + 1], s[i + 2])) {
                bytes.push_back(*byte);
                i += 2;
                continue;
            }
        }
        bytes.push_back(s[i]);
    }
    return base::is_valid_utf8(bytes) ? bytes : base::utf8_lossy(bytes);
}

struct Substitution {
    std::string_view from, to;
};

std::string substitute_in_order(std::string text, std::span<const Substitution> steps) {
    for (const Substitution& step : steps) text = formcalc_replace_all(text, step.from, step.to);
    return text;
}

constexpr std::array<Substitution, 4> kMarkupEncode = {{{"&", "&amp;"}, {"<", "&lt;"}, {">", "&gt;"}, {"\"", "&quot;"}}};
constexpr std::array<Substitution, 4> kMarkupDecode = {{{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}}};

}  // namespace

Result builtin_at(FormCalcContext& ctx, std::string_view, FormCalcArgs args) {
    FC_TRY(s, formcalc_arg_text(ctx, args, 0));
    FC_TRY(t, formcalc_arg_text(ctx, args, 1));
    const std::size_t at = formcalc_find(s, t);
    if (at == std::string_view::npos) return FormCalcValue::of_number(0);
    return FormCalcValue::of_number(static_cast<double>(formcalc_char_count(std::string_view(s).substr(0, at)) + 1));
}

Result builtin_concat(FormCalcContext& ctx, std::string_view, FormCalcArgs args) {
    std::string out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        FC_TRY(piece, formcalc_arg_text(ctx, args, i));
        out += piece;
        FC_CHECK(check_size(out.size()));
    }
    return text_value(std::move(out));
}

Result builtin_left(FormCalcContext& ctx, std::string_view, FormCalcArgs args) {
    FC_TRY(s, formcalc_arg_text(ctx, args, 0));
    FC_TRY(n, formcalc_arg_number(ctx, args, 1));
    s.resize(formcalc_char_offset(s, formcalc_count_of(n)));
    return text_value(std::move(s));
}

Result builtin_right(FormCalcContext& ctx, std::string_view, FormCalcArgs args) {
    FC_TRY(s, formcalc_arg_text(ctx, args, 0));
    FC_TRY(n, formcalc_arg_number(ctx, args, 1));
    const std::uint64_t count = formcalc_char_count(s);
    const std::uint64_t keep = formcalc_count_of(n);
    const std::uint64_t skip = count > keep ? count - keep : 0;
    return text_value(s.substr(formcalc_char_offset(s, skip)));
}

Result builtin_len(FormCalcContext& ctx, std::string_view, FormCalcArgs args) {
    FC_TRY(s, formcalc_arg_text(ctx, args, 0));
    return FormCalcValue::of_number(static_cast<double>(formcalc_char_count(s)));
}

Result builtin_lower(FormCalcContext& ctx, std::string_view name, FormCalcArgs args) {
    return change_case(ctx, name, args, FormCalcCase::Lower);
}

Result builtin_upper(FormCalcContext& ctx, std::string_view name, FormCalcArgs args) {
    return change_case(ctx, name, args, FormCalcCase::Upper);
}

Result builtin_ltrim(FormCalcContext& ctx, std::string_view, FormCalcArgs args) {
    FC_TRY(s, formcalc_arg_text(ctx, args, 0));
    return text_value(std::string(formcalc_trim_start(s)));
}

Result builtin_rtrim(FormCalcContext& ctx, std::string_view, FormCalcArgs args) {
    FC_TRY(s, formcalc_arg_text(ctx, args, 0));
    s.resize(formcalc_trim_end(s).size());
    return text_value(std::move(s));
}

Result builtin_space(FormCalcContext& ctx, std::string_view, FormCalcArgs args) {
    FC_TRY(n, clamped_arg(ctx, args, 0, 0, static_cast<double>(kMaxFormCalcStringBytes)));
    return text_value(std::string(static_cast<std::size_t>(formcalc_count_of(n)), ' '));
}

Result builtin_str(FormCalcContext& ctx, std::string_view, FormCalcArgs args) {
    FC_TRY(x, formcalc_arg_number(ctx, args, 0));
    double width = 10;
    if (args.size() >= 2) {
        FC_TRY(w, clamped_arg(ctx, args, 1, 0, 1000));
        width = w;
    }
    double precision = 0;
    if (args.size() >= 3) {
        FC_TRY(p, clamped_arg(ctx, args, 2, 0, 20));
        precision = p;
    }
    const auto columns = static_cast<std::size_t>(width);
    std::string text = fixed_number_text(x, static_cast<int>(precision));
    if (text.size() > columns) return text_value(std::string(columns, '*'));
    text.insert(0, columns - text.size(), ' ');
    return text_value(std::move(text));
}

Result builtin_substr(FormCalcContext& ctx, std::string_view, FormCalcArgs args) {
    FC_TRY(s, formcalc_arg_text(ctx, args, 0));
    FC_TRY(start, formcalc_arg_number(ctx, args, 1));
    FC_TRY(count, formcalc_arg_number(ctx, args, 2));
    const std::size_t begin = formcalc_char_offset(s, start_position(start) - 1);
    const std::string_view rest = std::string_view(s).substr(begin);
    return text_value(std::string(rest.substr(0, formcalc_char_offset(rest, formcalc_count_of(count)))));
}

Result builtin_stuff(FormCalcContext& ctx, std::string_view, FormCalcArgs args) {
    FC_TRY(s, formcalc_arg_text(ctx, args, 0));
    FC_TRY(start, formcalc_arg_number(ctx, args, 1));
    FC_TRY(count, formcalc_arg_number(ctx, args, 2));
    FC_TRY(insert, optional_text(ctx, args, 3));
    const std::uint64_t chars = formcalc_char_count(s);
    const std::uint64_t p = std::min(start_position(start) - 1, chars);
    const std::uint64_t e = std::min(base::saturating_add(p, formcalc_count_of(count)), chars);
    const std::size_t head = formcalc_char_offset(s, p);
    const std::size_t tail = head + formcalc_char_offset(std::string_view(s).substr(head), e - p);
    FC_CHECK(check_size(head + insert.size() + (s.size() - tail)));
    s.replace(head, tail - head, insert);
    return text_value(std::move(s));
}

Result builtin_replace(FormCalcContext& ctx, std::string_view, FormCalcArgs args) {
    FC_TRY(s, formcalc_arg_text(ctx, args, 0));
    FC_TRY(find, formcalc_arg_text(ctx, args, 1));
    FC_TRY(replacement, optional_text(ctx, args, 2));
    if (find.empty()) return text_value(std::move(s));
    // The bound counts the found occurrences as if they stayed, before anything is built.
    const std::uint64_t occurrences = formcalc_count_occurrences(s, find);
    const std::uint64_t bound = base::saturating_add(base::saturating_mul(occurrences, replacement.size()), s.size());
    FC_CHECK(check_size(bound));
    if (occurrences == 0) return text_value(std::move(s));
    return text_value(formcalc_replace_all(s, find, replacement));
}

Result builtin_uuid(FormCalcContext&, std::string_view name, FormCalcArgs) {
    std::array<std::uint8_t, 16> bits{};
    if (!base::system_random(bits)) return script_error(std::string(name) + ": the system's random source is not available");
    constexpr std::string_view kHex = "0123456789abcdef";
    std::string out;
    out.reserve(32);
    for (const std::uint8_t b : bits) {
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 0xF]);
    }
    return text_value(std::move(out));
}

Result builtin_encode(FormCalcContext& ctx, std::string_view, FormCalcArgs args) {
    FC_TRY(s, formcalc_arg_text(ctx, args, 0));
    FC_TRY(encoding, encoding_arg(ctx, args));
    if (encoding == Encoding::Markup) return text_value(substitute_in_order(std::move(s), kMarkupEncode));
    return text_value(url_encode(s));
}

Result builtin_decode(FormCalcContext& ctx, std::string_view, FormCalcArgs args) {
    FC_TRY(s, formcalc_arg_text(ctx, args, 0));
    FC_TRY(encoding, encoding_arg(ctx, args));
    if (encoding == Encoding::Markup) return text_value(substitute_in_order(std::move(s), kMarkupDecode));
    return text_value(url_decode(s));
}

}  // namespace zantorel::js

// `util`: printf (numbers and texts into a text), printd (a date by a picture) and
// printx (a text through a mask). Pure: they read their arguments and touch no host
// state; a failure throws and leaves no partial text.
#include <unicode/uchar.h>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "document/natives.hpp"
#include "formcalc/text.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/js/xfa/records.hpp"

namespace zantorel::js {

namespace {

constexpr std::uint64_t kMaxWidthOrPrecision = 4096;
constexpr std::size_t kMaxPrintfOutput = 1048576;

// printf

struct SeparatorStyle {
    std::string_view grouping;  // empty: none
    char decimal_mark;
};

SeparatorStyle separator_style(int style) {
    switch (style) {
        case 0: return {",", '.'};
        case 2: return {".", ','};
        case 3: return {"", ','};
        default: return {"", '.'};
    }
}

enum class Conversion { Decimal, Fixed, Hex, Text };

struct Directive {
    int style = 1;
    bool plus = false;
    bool space = false;
    bool zero = false;
    std::uint64_t width = 0;
    std::uint64_t precision = 6;
    bool precision_given = false;
    Conversion conversion = Conversion::Text;
};

// Reads the characters of the format one at a time.
class FormatReader {
public:
    explicit FormatReader(std::string_view format) : format_(format) {}
    bool done() const { return at_ >= format_.size(); }
    // The next character without taking it; U+FFFF past the end.
    char32_t peek() const { return done() ? 0xFFFF : base::decode_utf8(format_, at_).c; }
    std::string_view take() {
        const std::size_t start = at_;
        at_ += base::decode_utf8(format_, at_).length;
        return format_.substr(start, at_ - start);
    }
    std::uint64_t take_digits() {
        std::uint64_t value = 0;
        while (!done() && peek() >= '0' && peek() <= '9') {
            const auto digit = static_cast<std::uint64_t>(peek() - '0');
            value = value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10
                        ? std::numeric_limits<std::uint64_t>::max()
                        : value * 10 + digit;
            take();
        }
        return value;
    }

private:
    std::string_view format_;
    std::size_t at_ = 0;
};

[[noreturn]] void output_exceeded(duk_context* ctx) {
    duk::throw_type_error(ctx, "util.printf output exceeds " + std::to_string(kMaxPrintfOutput) + " bytes");
}

// Reads one directive after its "%"; throws when its width or precision is too large.
Directive read_directive(duk_context* ctx, FormatReader& format) {
    Directive directive;
    if (format.peek() == ',') {
        format.take();
        const char32_t style = format.peek();
        directive.style = style >= '0' && style <= '9' ? static_cast<int>(style - '0') : 0;
        if (!format.done()) format.take();
    }
    for (bool flags = true; flags && !format.done();) {
        switch (format.peek()) {
            case ' ': directive.space = true; break;
            case '+': directive.plus = true; break;
            case '0': directive.zero = true; break;
            case '#': break;
            default: flags = false; continue;
        }
        format.take();
    }
    directive.width = format.take_digits();
    if (format.peek() == '.' && !format.done()) {
        format.take();
        directive.precision = format.take_digits();
        directive.precision_given = true;
    }
    if (directive.width > kMaxWidthOrPrecision || (directive.precision_given && directive.precision > kMaxWidthOrPrecision))
        duk::throw_type_error(ctx, "util.printf width or precision exceeds " + std::to_string(kMaxWidthOrPrecision));
    if (!format.done()) {
        const std::string_view c = format.take();
        if (c == "d") directive.conversion = Conversion::Decimal;
        else if (c == "f") directive.conversion = Conversion::Fixed;
        else if (c == "x") directive.conversion = Conversion::Hex;
    }
    return directive;
}

// The absolute value in fixed notation, the exact binary value rounded to nearest.
std::string fixed_digits(double magnitude, std::uint64_t precision) {
    if (std::isnan(magnitude)) return "NaN";
    if (std::isinf(magnitude)) return "inf";
    // The largest double has 309 digits before the point.
    std::string digits(310 + 1 + precision, '\0');
    const auto [end, ec] = std::to_chars(digits.data(), digits.data() + digits.size(), magnitude,
                                         std::chars_format::fixed, static_cast<int>(precision));
    digits.resize(static_cast<std::size_t>(end - digits.data()));
    return digits;
}

std::string number_conversion(double value, const Directive& directive) {
    const bool decimal = directive.conversion == Conversion::Decimal;
    if (decimal) value = std::trunc(value);
    const std::string written = fixed_digits(std::fabs(value), decimal ? 0 : directive.precision);
    const std::size_t point = written.find('.');
    const std::string_view integer = std::string_view(written).substr(0, point);
    const SeparatorStyle style = separator_style(directive.style);
    std::string text;
    if (value < 0) text = "-";
    else if (directive.plus) text = "+";
    else if (directive.space) text = " ";
    for (std::size_t i = 0; i < integer.size(); ++i) {
        if (i > 0 && !style.grouping.empty() && (integer.size() - i) % 3 == 0) text += style.grouping;
        text += integer[i];
    }
    if (point != std::string::npos) {
        text += style.decimal_mark;
        text += std::string_view(written).substr(point + 1);
    }
    return text;
}

std::string hex_conversion(double value) {
    std::uint64_t pattern;
    if (std::isnan(value)) pattern = 0;
    else if (value >= 9223372036854775808.0) pattern = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    else pattern = static_cast<std::uint64_t>(int64_of(value));
    char digits[17];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, pattern, 16);
    std::string text(digits, end);
    for (char& c : text) c = static_cast<char>(c >= 'a' ? c - 'a' + 'A' : c);
    return text;
}

// The text of the argument at `index`; an argument not given reads as undefined.
std::string text_of_argument(duk_context* ctx, duk_idx_t index) {
    push_argument(ctx, index);
    std::string text = duk::script_text(ctx, -1);
    duk_pop(ctx);
    return text;
}

duk_ret_t util_printf(duk_context* ctx) {
    const std::string format_text = text_of_argument(ctx, 0);
    FormatReader format(format_text);
    std::string out;
    duk_idx_t next_argument = 1;
    while (!format.done()) {
        const std::string_view c = format.take();
        if (c != "%" || format.peek() == '%') {
            if (c == "%") format.take();  // "%%" gives one "%"
            if (out.size() + c.size() > kMaxPrintfOutput) output_exceeded(ctx);
            out += c;
            continue;
        }
        Directive directive = read_directive(ctx, format);
        const duk_idx_t argument = next_argument++;
        std::string converted;
        switch (directive.conversion) {
            case Conversion::Decimal:
            case Conversion::Fixed: converted = number_conversion(number_argument(ctx, argument), directive); break;
            case Conversion::Hex: converted = hex_conversion(number_argument(ctx, argument)); break;
            case Conversion::Text:
                converted = text_of_argument(ctx, argument);
                if (directive.precision_given) converted = std::string(first_characters(converted, directive.precision));
                break;
        }
        const std::uint64_t length = count_characters(converted);
        const std::size_t fill = directive.width > length ? static_cast<std::size_t>(directive.width - length) : 0;
        if (fill > kMaxPrintfOutput || out.size() + fill + converted.size() > kMaxPrintfOutput) output_exceeded(ctx);
        const bool number = directive.conversion == Conversion::Decimal || directive.conversion == Conversion::Fixed;
        if (number && directive.zero) {
            const bool signed_text = !converted.empty() && (converted[0] == '-' || converted[0] == '+' || converted[0] == ' ');
            if (signed_text) out += converted[0];
            out.append(fill, '0');
            out += std::string_view(converted).substr(signed_text ? 1 : 0);
        } else {
            out.append(fill, ' ');
            out += converted;
        }
    }
    duk::push_text(ctx, out);
    return 1;
}

// printd

constexpr std::array<std::string_view, 7> kWeekdays = {"Sunday", "Monday", "Tuesday", "Wednesday",
                                                      "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 12> kMonths = {"January", "February", "March",     "April",
                                                     "May",     "June",     "July",      "August",
                                                     "September", "October", "November", "December"};

struct DateParts {
    std::int64_t year, month, day, weekday, hours, minutes, seconds;
};

[[noreturn]] void needs_date(duk_context* ctx) { duk::throw_type_error(ctx, "util.printd needs a Date"); }

// Calls the object's getter `name` and reads its answer as an integer.
std::int64_t date_part(duk_context* ctx, duk_idx_t date, const char* name) {
    duk_get_prop_string(ctx, date, name);
    if (!duk_is_callable(ctx, -1)) needs_date(ctx);
    duk_dup(ctx, date);
    duk_call_method(ctx, 0);
    const double value = duk_to_number(ctx, -1);
    duk_pop(ctx);
    if (std::isnan(value)) duk::throw_type_error(ctx, "invalid date");
    return int64_of(value);
}

// At least `width` characters, with leading zeros; a "-" stays inside the width.
std::string padded(std::int64_t value, std::size_t width) {
    const std::string digits = std::to_string(value);
    const bool negative = value < 0;
    const std::size_t length = digits.size();
    if (length >= width) return digits;
    return (negative ? "-" : "") + std::string(width - length, '0') + digits.substr(negative ? 1 : 0);
}

std::string picture_field(char letter, std::size_t run, const DateParts& d) {
    const std::int64_t hours12 = d.hours % 12 == 0 ? 12 : d.hours % 12;
    const std::string_view month = kMonths[static_cast<std::uint64_t>(d.month) % 12];
    const std::string_view weekday = kWeekdays[static_cast<std::uint64_t>(d.weekday) % 7];
    const std::int64_t month_number = d.month == std::numeric_limits<std::int64_t>::max() ? d.month : d.month + 1;
    const auto number = [run](std::int64_t value) { return padded(value, run >= 2 ? 2 : 1); };
    switch (letter) {
        case 'y': return run >= 4 ? padded(d.year, 4) : padded(d.year % 100, 2);
        case 'm':
            if (run >= 4) return std::string(month);
            if (run == 3) return std::string(month.substr(0, 3));
            return number(month_number);
        case 'd':
            if (run >= 4) return std::string(weekday);
            if (run == 3) return std::string(weekday.substr(0, 3));
            return number(d.day);
        case 'H': return number(d.hours);
        case 'h': return number(hours12);
        case 'M': return number(d.minutes);
        case 's': return number(d.seconds);
        case 't': return run >= 2 ? (d.hours < 12 ? "am" : "pm") : (d.hours < 12 ? "a" : "p");
    }
    return {};
}

std::string format_date(std::string_view picture, const DateParts& parts) {
    std::string out;
    for (std::size_t i = 0; i < picture.size();) {
        const char c = picture[i];
        if (c == '\\') {
            if (i + 1 >= picture.size()) {
                out += c;
                ++i;
                continue;
            }
            const std::size_t length = base::decode_utf8(picture, i + 1).length;
            out += picture.substr(i + 1, length);
            i += 1 + length;
            continue;
        }
        if (std::string_view("ymdHhMst").find(c) != std::string_view::npos) {
            std::size_t run = 1;
            while (i + run < picture.size() && picture[i + run] == c) ++run;
            out += picture_field(c, run, parts);
            i += run;
            continue;
        }
        const std::size_t length = base::decode_utf8(picture, i).length;
        out += picture.substr(i, length);
        i += length;
    }
    return out;
}

duk_ret_t util_printd(duk_context* ctx) {
    std::string picture;
    if (duk_is_number(ctx, 0)) {
        switch (int32_of(duk_get_number(ctx, 0))) {
            case 0: picture = "D:yyyymmddHHMMss"; break;
            case 1: picture = "yyyy.mm.dd HH:MM:ss"; break;
            default: picture = "m/d/yy h:MM:ss tt"; break;
        }
    } else {
        picture = duk::script_text(ctx, 0);
    }
    if (!duk_is_object(ctx, 1)) needs_date(ctx);
    DateParts parts{};
    parts.year = date_part(ctx, 1, "getFullYear");
    parts.month = date_part(ctx, 1, "getMonth");
    parts.day = date_part(ctx, 1, "getDate");
    parts.weekday = date_part(ctx, 1, "getDay");
    parts.hours = date_part(ctx, 1, "getHours");
    parts.minutes = date_part(ctx, 1, "getMinutes");
    parts.seconds = date_part(ctx, 1, "getSeconds");
    duk::push_text(ctx, format_date(picture, parts));
    return 1;
}

// printx

enum class CaseMode { AsIs, Upper, Lower };

bool is_alphabetic(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC); }

bool is_alphanumeric(char32_t c) {
    if (is_alphabetic(c)) return true;
    const auto type = static_cast<UCharCategory>(u_charType(static_cast<UChar32>(c)));
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

void append_in_case(std::string& out, char32_t c, CaseMode mode) {
    std::string character;
    base::append_utf8(character, c);
    if (mode != CaseMode::AsIs) {
        if (auto mapped = formcalc_change_case(character, mode == CaseMode::Upper ? FormCalcCase::Upper : FormCalcCase::Lower))
            character = std::move(*mapped);
    }
    out += character;
}

std::string format_mask(std::string_view mask_text, std::string_view source_text) {
    const std::u32string mask = base::decode_utf8(mask_text);
    const std::u32string source = base::decode_utf8(source_text);
    std::size_t at = 0;
    CaseMode mode = CaseMode::AsIs;
    std::string out;
    // Passes over source characters until one that `wanted` accepts, and appends it.
    const auto take_next = [&](auto wanted) {
        while (at < source.size() && !wanted(source[at])) ++at;
        if (at < source.size()) append_in_case(out, source[at++], mode);
    };
    for (std::size_t i = 0; i < mask.size(); ++i) {
        switch (const char32_t m = mask[i]) {
            case '?': take_next([](char32_t) { return true; }); break;
            case '9': take_next([](char32_t c) { return c >= '0' && c <= '9'; }); break;
            case 'A': take_next(is_alphabetic); break;
            case 'X': take_next(is_alphanumeric); break;
            case '*':
                while (at < source.size()) append_in_case(out, source[at++], mode);
                break;
            case '>': mode = CaseMode::Upper; break;
            case '<': mode = CaseMode::Lower; break;
            case '=': mode = CaseMode::AsIs; break;
            case '\\':
                base::append_utf8(out, i + 1 < mask.size() ? mask[++i] : m);
                break;
            default: base::append_utf8(out, m); break;
        }
    }
    return out;
}

duk_ret_t util_printx(duk_context* ctx) {
    const std::string mask = duk::script_text(ctx, 0);
    const std::string source = duk::script_text(ctx, 1);
    duk::push_text(ctx, format_mask(mask, source));
    return 1;
}

}  // namespace

void push_util_object(duk_context* ctx) {
    duk_push_object(ctx);
    const duk_idx_t util = duk_get_top_index(ctx);
    duk::define_method<util_printf>(ctx, util, "printf", DUK_VARARGS, 1);
    duk::define_method<util_printd>(ctx, util, "printd", 2, 2);
    duk::define_method<util_printx>(ctx, util, "printx", 2, 2);
}

}  // namespace zantorel::js

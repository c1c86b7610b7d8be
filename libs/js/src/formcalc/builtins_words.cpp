// wordnum: a number in English words, plain ("Forty-Two") or as an amount of dollars
// and cents.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "formcalc/builtins.hpp"
#include "formcalc/try.hpp"

namespace zantorel::js {

namespace {

constexpr std::array<std::string_view, 20> kOnes = {
    "Zero",    "One",     "Two",       "Three",    "Four",     "Five",    "Six",
    "Seven",   "Eight",   "Nine",      "Ten",      "Eleven",   "Twelve",  "Thirteen",
    "Fourteen", "Fifteen", "Sixteen",  "Seventeen", "Eighteen", "Nineteen"};
constexpr std::array<std::string_view, 10> kTens = {"",      "",      "Twenty",  "Thirty", "Forty",
                                                    "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"};

struct Group {
    std::uint64_t size;
    std::string_view word;
};
constexpr std::array<Group, 3> kGroups = {{{1'000'000'000, "Billion"}, {1'000'000, "Million"}, {1'000, "Thousand"}}};

// The form wordnum writes when its second argument is 2.
constexpr double kCurrencyForm = 2;

std::string join(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& part : parts) {
        if (!out.empty()) out += ' ';
        out += part;
    }
    return out;
}

std::string currency_tail(std::uint64_t whole, std::uint64_t cents) {
    const std::uint64_t c = cents % 100;
    std::string tail = whole == 1 ? " Dollar And " : " Dollars And ";
    tail += static_cast<char>('0' + c / 10);
    tail += static_cast<char>('0' + c % 10);
    tail += c == 1 ? " Cent" : " Cents";
    return tail;
}

}  // namespace

// Below 1,000: "Nine Hundred Ninety-Nine"; 0 is "Zero".
std::string formcalc_hundreds_words(std::uint64_t h) {
    std::vector<std::string> parts;
    if (h >= 100) parts.push_back(std::string(kOnes[(h / 100) % kOnes.size()]) + " Hundred");
    const std::uint64_t t = h % 100;
    if (t >= 20) {
        std::string tens(kTens[t / 10]);
        if (t % 10 != 0) tens += "-" + std::string(kOnes[t % 10]);
        parts.push_back(std::move(tens));
    } else if (t > 0) {
        parts.emplace_back(kOnes[t]);
    } else if (h == 0) {
        parts.emplace_back("Zero");
    }
    return join(parts);
}

// Below 10^12: groups of Billion, Million and Thousand, then the rest.
std::string formcalc_word_num(std::uint64_t w) {
    std::vector<std::string> parts;
    std::uint64_t r = w;
    for (const Group& group : kGroups) {
        if (r < group.size) continue;
        parts.push_back(formcalc_hundreds_words(r / group.size) + " " + std::string(group.word));
        r %= group.size;
    }
    if (r != 0 || parts.empty()) parts.push_back(formcalc_hundreds_words(r));
    return join(parts);
}

ScriptResult<FormCalcValue> builtin_wordnum(FormCalcContext& ctx, std::string_view, FormCalcArgs args) {
    FC_TRY(n, formcalc_arg_number(ctx, args, 0));
    bool currency = false;
    if (args.size() >= 2) {
        FC_TRY(form, formcalc_arg_number(ctx, args, 1));
        currency = form == kCurrencyForm;
    }
    if (!std::isfinite(n) || n < 0 || n >= 1e12) return FormCalcValue::of_text({});
    const auto cents = static_cast<std::uint64_t>(std::round(100 * n));
    const std::uint64_t whole = currency ? cents / 100 : static_cast<std::uint64_t>(n);
    std::string words = formcalc_word_num(whole);
    if (currency) words += currency_tail(whole, cents);
    return FormCalcValue::of_text(std::move(words));
}

}  // namespace zantorel::js

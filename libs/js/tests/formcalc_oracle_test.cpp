// The library against Python over seeded generated inputs: day numbers and month names
// for years 1 to 9999, full case mappings, URL encoding, fixed-point rounding and the
// amortisation walk. Python (formcalc_oracle.py) serves only as the reference.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "formcalc/calendar.hpp"
#include "formcalc/numbers.hpp"
#include "formcalc_support.hpp"

#include "zantorel/testing/run_tool.hpp"

using namespace zantorel::js;
using json = nlohmann::json;
using zantorel::js::test::outcome_text;
using zantorel::js::test::run_formcalc;

namespace {

// Python's answer to a request, or a null value when it could not run.
json ask_python(const json& request) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("zt-formcalc-oracle-" + std::to_string(::getpid()) + ".json");
    std::ofstream(file, std::ios::binary) << request.dump();
    const std::string command = "/usr/bin/python3 " + std::string(ZT_TEST_DIR) + "/formcalc_oracle.py " + file.string();
    const std::string out = zantorel::testing::run_tool(command, zantorel::testing::StandardError::Apart).output;
    std::filesystem::remove(file);
    return json::parse(out, nullptr, false);
}

// A FormCalc string literal.
std::string literal(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

// A number as a FormCalc literal that reads back to the same double.
std::string number_literal(double x) {
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(x));
    const std::string digits(buffer, end);
    return std::signbit(x) ? "(-" + digits + ")" : digits;
}

// The results of the calls, a hundred at a time joined into one run with ";" between
// their results.
std::vector<std::string> run_joined(const std::vector<std::string>& calls) {
    constexpr std::size_t kPerRun = 100;
    std::vector<std::string> results;
    for (std::size_t first = 0; first < calls.size(); first += kPerRun) {
        std::string script = "concat(";
        for (std::size_t i = first; i < std::min(calls.size(), first + kPerRun); ++i)
            script += (i > first ? ", \";\", " : "") + calls[i];
        script += ")";
        const XfaReply reply = run_formcalc(script);
        EXPECT_FALSE(reply.error) << *reply.error;
        const std::string all = reply.result.value_or("");
        for (std::size_t start = 0;;) {
            const std::size_t end = all.find(';', start);
            results.emplace_back(all.substr(start, end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    return results;
}

class FormCalcOracle : public ::testing::Test {
protected:
    std::mt19937_64 random{71};

    template <class T>
    T pick(std::initializer_list<T> choices) {
        return *(choices.begin() + std::uniform_int_distribution<std::size_t>(0, choices.size() - 1)(random));
    }

    // A text of up to `most` pieces drawn from `pieces`.
    std::string text_of(const std::vector<std::string>& pieces, int most) {
        std::string out;
        const int n = std::uniform_int_distribution<int>(0, most)(random);
        for (int i = 0; i < n; ++i)
            out += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
        return out;
    }

    json answer(const json& request) {
        const json out = ask_python(request);
        if (out.is_discarded()) ADD_FAILURE() << "python3 did not answer";
        return out;
    }
};

}  // namespace

TEST_F(FormCalcOracle, DayNumbersAndMonthNames) {
    const std::int64_t first = formcalc_day_from_civil({1, 1, 1});
    const std::int64_t last = formcalc_day_from_civil({9999, 12, 31});
    std::vector<std::int64_t> days = {first, last, 0, 1, 59, 60, 61, 25568, 36585, 36586, 36646, 45350};
    std::uniform_int_distribution<std::int64_t> any_day(first, last);
    for (int i = 0; i < 20000; ++i) days.push_back(any_day(random));
    const json expected = answer({{"days", days}})["days"];
    ASSERT_EQ(expected.size(), days.size());

    for (std::size_t i = 0; i < days.size(); ++i) {
        const CivilDate date = formcalc_civil_from_day(days[i]);
        ASSERT_EQ(formcalc_format_date(date, "YYYY-MM-DD|MMMM|MMM"), expected[i].get<std::string>()) << days[i];
        ASSERT_EQ(formcalc_day_from_civil(date), days[i]);
    }

    // Through runs: num2date writes them, date2num reads them back with the month name
    // in a random mix of capitals.
    std::vector<std::string> written, read;
    for (std::size_t i = 0; i < 600; ++i) {
        written.push_back("num2date(" + std::to_string(days[i]) + ", \"YYYY-MM-DD|MMMM|MMM\")");
        std::string text = expected[i].get<std::string>();
        const std::string month = text.substr(11, text.find('|', 11) - 11);
        std::string mixed;
        for (const char c : month) mixed += static_cast<char>(pick({0, 1}) ? std::toupper(c) : std::tolower(c));
        read.push_back("date2num(" + literal(text.substr(8, 2) + " " + mixed + " " + text.substr(0, 4)) +
                       ", \"DD MMMM YYYY\")");
    }
    const std::vector<std::string> texts = run_joined(written);
    const std::vector<std::string> numbers = run_joined(read);
    ASSERT_EQ(texts.size(), written.size());
    ASSERT_EQ(numbers.size(), read.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
        EXPECT_EQ(texts[i], expected[i].get<std::string>()) << written[i];
        EXPECT_EQ(numbers[i], std::to_string(days[i])) << read[i];
    }
}

TEST_F(FormCalcOracle, FullCaseMappings) {
    std::vector<std::string> samples = {
        "ΟΔΟΣ", "ΣΑΣ ΟΔΟΣ.", "Σ", "ΑΣ", "ΑΣ'Β", "ΑΣ\u0301", "ὈΔΥΣΣΕΎΣ", "ΐΰ", "Straße", "STRASSE", "ẞ",
        "Maße und Gewichte", "ǅungla ǈ ǋ", "ﬁne ﬂow ﬀ ﬃ ﬆ", "İstanbul ıi", "ŉ ǰ ẖ ẘ", "Ⅻ ⓐ", "Ǆ ǆ",
        "Москва ЁЖ", "Երևան և", "ᏣᎳᎩ ꮳꮃꭹ", "ႠႡ ა", "𐐀𐐨", "日本語 テスト", "مرحبا", "a\u0307\u0301",
    };
    const std::vector<std::string> pieces = {"Σ", "σ", "ς", "Α", "α", "ά", "ΐ", " ", "'", "\u0301", ".", "ß", "ẞ", "İ",
                                             "ı", "i", "I", "Ж", "ж", "և", "ﬁ", "A", "z", "1", "日", "Ǆ", "ǅ", "ǆ"};
    for (int i = 0; i < 300; ++i) samples.push_back(text_of(pieces, 12));
    const json expected = answer({{"upper", samples}, {"lower", samples}});
    std::vector<std::string> uppers, lowers;
    for (const std::string& s : samples) {
        uppers.push_back("upper(" + literal(s) + ")");
        lowers.push_back("lower(" + literal(s) + ")");
    }
    const std::vector<std::string> up = run_joined(uppers);
    const std::vector<std::string> down = run_joined(lowers);
    ASSERT_EQ(up.size(), samples.size());
    ASSERT_EQ(down.size(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        EXPECT_EQ(up[i], expected["upper"][i].get<std::string>()) << samples[i];
        EXPECT_EQ(down[i], expected["lower"][i].get<std::string>()) << samples[i];
    }
}

TEST_F(FormCalcOracle, UrlEncoding) {
    const std::vector<std::string> plain = {"a", "Z", "0", "-", ".", "_", "~", " ", "%", "&", "+", "/", "?", "#", "\"",
                                            "'", "é", "€", "😀", "\t", ";", "="};
    // Escapes good and bad; no "%+" pairs, which Python does not read as bytes.
    const std::vector<std::string> escaped = {"%41", "%4a", "%C3", "%A9", "%E2%82%AC", "%F0%9F", "%FF", "%80", "%",
                                              "%G1", "%4", "a", "é", " ", "%2", "%25", "%zz", "+"};
    std::vector<std::string> to_encode, to_decode;
    for (int i = 0; i < 300; ++i) to_encode.push_back(text_of(plain, 10));
    for (int i = 0; i < 300; ++i) to_decode.push_back(text_of(escaped, 8));
    std::erase_if(to_decode, [](const std::string& s) { return s.find("%+") != std::string::npos; });
    const json expected = answer({{"quote", to_encode}, {"unquote", to_decode}});
    std::vector<std::string> encodes, decodes;
    for (const std::string& s : to_encode) encodes.push_back("encode(" + literal(s) + ")");
    for (const std::string& s : to_decode) decodes.push_back("decode(" + literal(s) + ", \"url\")");
    const std::vector<std::string> encoded = run_joined(encodes);
    const std::vector<std::string> decoded = run_joined(decodes);
    ASSERT_EQ(encoded.size(), to_encode.size());
    ASSERT_EQ(decoded.size(), to_decode.size());
    for (std::size_t i = 0; i < to_encode.size(); ++i)
        EXPECT_EQ(encoded[i], expected["quote"][i].get<std::string>()) << to_encode[i];
    for (std::size_t i = 0; i < to_decode.size(); ++i)
        EXPECT_EQ(decoded[i], expected["unquote"][i].get<std::string>()) << to_decode[i];
}

TEST_F(FormCalcOracle, FixedPointRoundingTiesToEven) {
    std::vector<std::pair<double, int>> cases = {{0.125, 2}, {0.375, 2}, {2.5, 0}, {3.5, 0}, {-2.5, 0}, {1.005, 2},
                                                 {-0.0, 3},  {-0.4, 0},  {1e21, 2}, {1e-7, 20}, {123456789.5, 0}};
    std::uniform_int_distribution<int> decimals(0, 20);
    std::uniform_int_distribution<int> exponent(-12, 22);
    std::uniform_real_distribution<double> mantissa(-10, 10);
    std::uniform_int_distribution<std::int64_t> halves(-2'000'000, 2'000'000);
    for (int i = 0; i < 400; ++i) {
        // Numbers of every size, and ties: odd multiples of a power of two half.
        cases.emplace_back(mantissa(random) * std::pow(10.0, exponent(random)), decimals(random));
        const int places = decimals(random) % 6;
        cases.emplace_back(static_cast<double>(halves(random) * 2 + 1) / std::pow(2.0, places + 1), places);
        cases.emplace_back(static_cast<double>(halves(random) * 2 + 1) / (2 * std::pow(10.0, places)), places);
    }
    json request = {{"fixed", json::array()}, {"grouped", json::array()}};
    std::vector<std::string> strs, formats;
    for (const auto& [x, p] : cases) {
        request["fixed"].push_back({x, p});
        request["grouped"].push_back({x, p});
        strs.push_back("ltrim(str(" + number_literal(x) + ", 1000, " + std::to_string(p) + "))");
        formats.push_back("format(\"$z,zz9" + (p ? "." + std::string(p, '9') : "") + "\", " + number_literal(x) + ")");
    }
    const json expected = answer(request);
    const std::vector<std::string> written = run_joined(strs);
    const std::vector<std::string> formatted = run_joined(formats);
    ASSERT_EQ(written.size(), cases.size());
    ASSERT_EQ(formatted.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(written[i], expected["fixed"][i].get<std::string>()) << strs[i];
        EXPECT_EQ(formatted[i], expected["grouped"][i].get<std::string>()) << formats[i];
    }
}

TEST_F(FormCalcOracle, AmortisationWalk) {
    std::vector<std::array<double, 5>> loans = {{1000, 0.1, 600, 1, 5}, {1000, 0.1, 50, 1, 100000}, {0, 0.1, 10, 1, 3}};
    std::uniform_real_distribution<double> principal(100, 1e6), rate(0, 0.05), share(0.001, 0.2), period(-2, 400);
    for (int i = 0; i < 200; ++i) {
        const double b = principal(random);
        loans.push_back({b, rate(random), b * share(random), std::trunc(period(random)), std::trunc(period(random))});
    }
    json request = {{"amortise", json::array()}};
    std::vector<std::string> calls;
    for (const auto& loan : loans) {
        request["amortise"].push_back(loan);
        std::string args;
        for (const double v : loan) args += (args.empty() ? "" : ", ") + number_literal(v);
        calls.push_back("ipmt(" + args + ")");
        calls.push_back("ppmt(" + args + ")");
    }
    const json expected = answer(request)["amortise"];
    const std::vector<std::string> results = run_joined(calls);
    ASSERT_EQ(results.size(), 2 * loans.size());
    for (std::size_t i = 0; i < loans.size(); ++i) {
        for (int k = 0; k < 2; ++k) {
            const double python = std::strtod(expected[i][k].get<std::string>().c_str(), nullptr);
            EXPECT_EQ(results[2 * i + k], formcalc_number_text(python)) << calls[2 * i + k];
        }
    }
}

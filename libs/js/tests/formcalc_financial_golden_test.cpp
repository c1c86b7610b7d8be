// The financial closed forms against the values LibreOffice Calc computes for the same
// quantities (data/formcalc_financial_golden.tsv, written by
// tools/formcalcgolden/financial_golden.py; Calc writes 15 significant digits).
//
// The margins: Calc's 15 digits; the cancellation in ln(1 + x) and 1 - (1 + r)^-n for
// small x and r, which Calc avoids with log1p and expm1 while we take plain log and pow;
// and Calc's RATE, which iterates to an absolute precision near 1e-13.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "formcalc_support.hpp"

using zantorel::js::XfaReply;
using zantorel::js::test::run_formcalc;

namespace {

struct GoldenRow {
    std::string call, formula;
    double value = 0;
};

std::vector<GoldenRow> golden_rows() {
    std::ifstream in(std::string(ZT_TEST_DIR) + "/data/formcalc_financial_golden.tsv");
    std::vector<GoldenRow> rows;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line.front() == '#') continue;
        const std::size_t a = line.find('\t'), b = line.find('\t', a + 1);
        rows.push_back({line.substr(0, a), line.substr(a + 1, b - a - 1), std::strtod(line.c_str() + b + 1, nullptr)});
    }
    return rows;
}

// How far a result may lie from Calc's.
double margin(const GoldenRow& row) {
    const double size = std::fabs(row.value);
    if (row.call.starts_with("term(")) return 1e-11 * size;
    if (row.call.starts_with("rate(")) return 1e-12 * size + 1e-12;
    return 1e-12 * size;
}

}  // namespace

TEST(FormCalcFinancialGolden, ClosedFormsMatchCalc) {
    const std::vector<GoldenRow> rows = golden_rows();
    ASSERT_GT(rows.size(), 800u);
    // Fifty calls a run, each written with 20 decimals so that small rates keep their digits.
    constexpr std::size_t kPerRun = 50;
    std::size_t compared = 0;
    for (std::size_t first = 0; first < rows.size(); first += kPerRun) {
        std::string script = "concat(";
        const std::size_t end = std::min(rows.size(), first + kPerRun);
        for (std::size_t i = first; i < end; ++i)
            script += (i > first ? ", \";\", " : "") + ("ltrim(str(" + rows[i].call + ", 1000, 20))");
        const XfaReply reply = run_formcalc(script + ")");
        ASSERT_TRUE(reply.result) << reply.error.value_or("");
        const char* p = reply.result->c_str();
        for (std::size_t i = first; i < end; ++i, ++compared) {
            char* after = nullptr;
            const double ours = std::strtod(p, &after);
            const GoldenRow& row = rows[i];
            EXPECT_NEAR(ours, row.value, margin(row))
                << row.call << " against Calc's " << row.formula;
            p = *after == ';' ? after + 1 : after;
        }
    }
    EXPECT_EQ(compared, rows.size());
}

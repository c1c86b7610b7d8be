// links: zt_js zt_js_testing
// FormCalc runs and the XFA script session.
//
// usage: bench_formcalc loop RUNS      the loop that spends the whole step budget, run
//                                      as a click script under a calculate script's
//                                      1-second limit: best milliseconds of RUNS, the
//                                      loop's iterations, and how the run ended
//        bench_formcalc session COUNT  COUNT trivial FormCalc requests through one
//                                      session: round-trip p50, p99 and the largest,
//                                      in microseconds
//        bench_formcalc hoard          a script that copies a 1 MiB field value into
//                                      variables until the step budget ends it: the
//                                      copies made and the peak resident memory in MiB
//        bench_formcalc text FUNC KIND CALLS
//                                      FUNC (upper, lower, replace, at) called CALLS times
//                                      in one run on a 1 MiB field of KIND (ascii, mixed,
//                                      hostile; see text_case): the best microseconds a
//                                      call of five runs, the run's own set-up taken off
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "zantorel/js/formcalc/run.hpp"
#include "zantorel/js/testing/fake_host.hpp"
#include "zantorel/js/xfa_session.hpp"

using namespace zantorel::js;
using Clock = std::chrono::steady_clock;

namespace {

// Six steps an iteration after three of set-up, so the 5,000,000-step budget ends it
// in its 833,333rd iteration.
constexpr const char* kLoop = "var s = 0 while 1 do s = s + 1 endwhile";
constexpr long kLoopIterations = (5'000'000 - 3) / 6;

int loop(int runs) {
    double best = 1e9;
    std::string ended;
    for (int i = 0; i < runs; ++i) {
        const Clock::time_point start = Clock::now();
        const XfaReply reply = formcalc_run(kLoop, nullptr, FormCalcEventTexts{"calculate", "", "", ""},
                                            XfaDocumentInfo{}, ScriptLimits{1'000'000, 256}, ScriptTimeLimit{1, 0});
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        ended = reply.error.value_or("no error");
    }
    std::printf("%.3f %ld %s\n", best, kLoopIterations, ended.c_str());
    return 0;
}

int session(int count) {
    XfaSession session({"Bench", 0, 1});
    std::vector<double> micros;
    micros.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        XfaRequest request;
        request.script = "1 + 2";
        request.event_name = "calculate";
        request.time_limit = {1, 0};
        request.limits = {100'000, 64};
        request.formcalc = true;
        const Clock::time_point start = Clock::now();
        const XfaReply reply = run_xfa_session(session, std::move(request));
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        if (reply.result != "3") {
            std::fprintf(stderr, "bench_formcalc: unexpected reply %s\n", reply.error.value_or("").c_str());
            return 1;
        }
    }
    std::sort(micros.begin(), micros.end());
    const auto at = [&](double q) { return micros[static_cast<std::size_t>(q * (micros.size() - 1))]; };
    std::printf("%.1f %.1f %.1f\n", at(0.5), at(0.99), micros.back());
    return 0;
}

int hoard() {
    XfaInputNode form = testing::subform("form1", {testing::field("Big", std::string(std::size_t{1} << 20, 'h'))});
    testing::number_soms(form);
    std::string script;
    constexpr int kVariables = 1200;
    for (int i = 0; i < kVariables; ++i) script += "var a" + std::to_string(i) + " = Big\n";
    script += "0";
    const XfaReply reply = formcalc_run(script, std::make_shared<const XfaInputNode>(std::move(form)),
                                        FormCalcEventTexts{"click", "form1[0]", "", ""}, XfaDocumentInfo{},
                                        ScriptLimits{1'000'000, 256}, ScriptTimeLimit{3, 0});
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Each copy is charged twice: once as the name's value and once as the operand.
    const long copies = 5'000'000 / (2 * ((1 << 20) / 256) + 2);
    std::printf("%ld %.0f %s\n", copies, static_cast<double>(usage.ru_maxrss) / 1024.0,
                reply.error.value_or("no error").c_str());
    return 0;
}

// The 1 MiB texts of the text bench, what it looks for with at (never found, so the
// whole text is searched) and what it removes with replace (a replacement would pass
// the size bound of a 1 MiB text); bench/formcalc.sh builds the same for python3.
struct TextCase {
    std::string text, absent, removed;
};

std::string one_mebibyte_of(const std::string& unit) {
    constexpr std::size_t kSize = std::size_t{1} << 20;
    std::string text;
    while (text.size() + unit.size() <= kSize) text += unit;
    text.resize(kSize, ' ');
    return text;
}

TextCase text_case(const std::string& kind) {
    if (kind == "ascii") return {one_mebibyte_of("The quick brown fox jumps over the lazy dog. "), "lazy cat", "fox"};
    if (kind == "mixed")
        return {one_mebibyte_of("Stra\u00dfe \u039f\u0394\u039f\u03a3 \u03a3\u03bf\u03c6\u03af\u03b1 \u00c4rger "
                                "na\u00efve \u65e5\u672c\u8a9e \u0133 \ufb01. "),
                "\u03a9\u03bc\u03ad\u03b3\u03b1", "\u039f\u0394\u039f\u03a3"};
    // A needle of 512 KiB that matches everywhere but in its last byte.
    const std::string hostile = std::string((std::size_t{1} << 19) - 1, 'a') + "b";
    return {std::string(std::size_t{1} << 20, 'a'), hostile, hostile};
}

double run_text_calls(const std::string& function, const TextCase& c, int calls) {
    XfaInputNode form = testing::subform(
        "form1", {testing::field("Big", c.text), testing::field("Absent", c.absent), testing::field("Removed", c.removed)});
    testing::number_soms(form);
    std::string call = function + "(Big)";
    if (function == "replace") call = "replace(Big, Removed)";
    if (function == "at") call = "at(Big, Absent)";
    const std::string script =
        "var i = 0 while i < " + std::to_string(calls) + " do " + call + " i = i + 1 endwhile i";
    const auto tree = std::make_shared<const XfaInputNode>(std::move(form));
    const Clock::time_point start = Clock::now();
    const XfaReply reply = formcalc_run(script, tree, FormCalcEventTexts{"click", "form1[0]", "", ""},
                                        XfaDocumentInfo{}, ScriptLimits{1'000'000, 256}, std::nullopt);
    const double micros = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    if (reply.result != std::to_string(calls)) {
        std::fprintf(stderr, "bench_formcalc: %s ended with %s\n", call.c_str(), reply.error.value_or("?").c_str());
        std::exit(1);
    }
    return micros;
}

int text(const std::string& function, const std::string& kind, int calls) {
    const TextCase c = text_case(kind);
    double best = 1e18;
    for (int round = 0; round < 5; ++round) {
        const double with_calls = run_text_calls(function, c, calls);
        const double without = run_text_calls(function, c, 0);
        best = std::min(best, (with_calls - without) / calls);
    }
    std::printf("%.1f\n", best);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "loop") return loop(argc > 2 ? std::atoi(argv[2]) : 5);
    if (mode == "session") return session(argc > 2 ? std::atoi(argv[2]) : 1000);
    if (mode == "hoard") return hoard();
    if (mode == "text" && argc > 4) return text(argv[2], argv[3], std::atoi(argv[4]));
    std::fprintf(stderr, "usage: bench_formcalc loop [RUNS] | session [COUNT] | hoard | text FUNC KIND CALLS\n");
    return 2;
}

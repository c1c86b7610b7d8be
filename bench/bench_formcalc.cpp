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
        const XfaReply reply = formcalc_run(kLoop, XfaInputNode{}, FormCalcEventTexts{"calculate", "", "", ""},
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
    FormCalcRunOptions options;
    options.host_factory = testing::make_fake_xfa_host;
    const XfaReply reply = formcalc_run(script, std::move(form), FormCalcEventTexts{"click", "form1[0]", "", ""},
                                        XfaDocumentInfo{}, ScriptLimits{1'000'000, 256}, ScriptTimeLimit{3, 0}, options);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Each copy is charged twice: once as the name's value and once as the operand.
    const long copies = 5'000'000 / (2 * ((1 << 20) / 256) + 2);
    std::printf("%ld %.0f %s\n", copies, static_cast<double>(usage.ru_maxrss) / 1024.0,
                reply.error.value_or("no error").c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "loop") return loop(argc > 2 ? std::atoi(argv[2]) : 5);
    if (mode == "session") return session(argc > 2 ? std::atoi(argv[2]) : 1000);
    if (mode == "hoard") return hoard();
    std::fprintf(stderr, "usage: bench_formcalc loop [RUNS] | session [COUNT] | hoard\n");
    return 2;
}

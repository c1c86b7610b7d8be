// links: zt_js
// Document script runs: what every field event pays, and a loop against its budget.
//
// usage: bench_document_script start RUNS [SCRIPT-KIB]
//                                  RUNS runs of '1+2', each with its thread, heap and
//                                  globals, after SCRIPT-KIB of document-level scripts
//                                  (0 by default): p50, p90 and the largest, in microseconds
//        bench_document_script thread RUNS
//                                  RUNS empty bodies on a joined thread with the run's
//                                  1 GiB stack, the part of a run the system pays:
//                                  p50, p90 and the largest, in microseconds
//        bench_document_script loop RUNS
//                                  the loop that spends the whole budget of 1,000,000
//                                  iterations: best milliseconds of RUNS and how it ended
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "zantorel/base/detached_thread.hpp"
#include "zantorel/js/document_script.hpp"

using namespace zantorel::js;
using Clock = std::chrono::steady_clock;

namespace {

// Document-level scripts as forms carry them: helper functions and tables, about
// `kib` KiB in all.
std::vector<std::string> document_scripts_of(int kib) {
    std::vector<std::string> scripts;
    std::string script;
    std::size_t total = 0;
    for (int i = 0; total < static_cast<std::size_t>(kib) * 1024; ++i) {
        const std::size_t before = script.size();
        script += "function helper" + std::to_string(i) + "(value, places) {\n"
                  "  var f = this.getField('total.' + value);\n"
                  "  if (f == null) return util.printf('%.' + places + 'f', Number(value) * 1.19);\n"
                  "  return f.valueAsString + ' / ' + [value, places].join(',');\n"
                  "}\n"
                  "var table" + std::to_string(i) + " = {rate: 0.19, name: 'entry " + std::to_string(i) + "'};\n";
        total += script.size() - before;
        if (script.size() > 8192) {
            scripts.push_back(std::move(script));
            script.clear();
        }
    }
    if (!script.empty()) scripts.push_back(std::move(script));
    return scripts;
}

void print_spread(std::vector<double>& micros) {
    std::sort(micros.begin(), micros.end());
    const auto at = [&](double q) { return micros[static_cast<std::size_t>(q * static_cast<double>(micros.size() - 1))]; };
    std::printf("%.1f %.1f %.1f\n", at(0.5), at(0.9), micros.back());
}

int thread(int runs) {
    std::vector<double> micros;
    for (int i = 0; i < runs; ++i) {
        const Clock::time_point t0 = Clock::now();
        if (!zantorel::base::run_on_joined_thread(std::string(kDocumentScriptThreadName), kDocumentScriptStackBytes, [] {}))
            return 1;
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    print_spread(micros);
    return 0;
}

int start(int runs, int kib) {
    const std::vector<std::string> document_scripts = kib > 0 ? document_scripts_of(kib) : std::vector<std::string>{};
    std::vector<ScriptField> fields(20);
    for (std::size_t i = 0; i < fields.size(); ++i) fields[i].name = "total." + std::to_string(i);
    const ScriptEvent event = ScriptEvent::field("Keystroke", "total.0", "");
    const ScriptDocument document{"form.pdf", {{"Title", "Form"}}, 2, 0};
    std::vector<double> micros;
    for (int i = 0; i < runs; ++i) {
        const Clock::time_point t0 = Clock::now();
        const ScriptOutcome outcome = run_document_script("1+2", event, document, fields, document_scripts,
                                                          default_script_limits());
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        if (outcome.result != "3") {
            std::fprintf(stderr, "bench_document_script: %s\n", outcome.error.value_or("no result").c_str());
            return 1;
        }
    }
    print_spread(micros);
    return 0;
}

int loop(int runs) {
    double best = 1e18;
    std::string ended;
    for (int i = 0; i < runs; ++i) {
        const Clock::time_point t0 = Clock::now();
        const ScriptOutcome outcome = run_document_script("var s = 0; while (true) { s = s + 1; }",
                                                          ScriptEvent::document("Console"), ScriptDocument{}, {}, {},
                                                          default_script_limits());
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        ended = outcome.error.value_or("no error");
    }
    std::printf("%.3f %s\n", best, ended.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "start" && argc >= 3) return start(std::atoi(argv[2]), argc > 3 ? std::atoi(argv[3]) : 0);
    if (what == "loop" && argc >= 3) return loop(std::atoi(argv[2]));
    if (what == "thread" && argc >= 3) return thread(std::atoi(argv[2]));
    std::fprintf(stderr, "usage: bench_document_script start RUNS [SCRIPT-KIB] | thread RUNS | loop RUNS\n");
    return 2;
}

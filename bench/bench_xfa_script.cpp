// links: zt_js
// XFA JavaScript requests on a generated form of 5,001 nodes (form1, 50 pages of 9
// subforms of 10 fields), each request the calculate script of another field.
//
// usage: bench_xfa_script session COUNT  COUNT requests through one session, one
//                                        tree shared by all, in five rounds: round trip
//                                        p50, p99 and the largest of the best round, in
//                                        microseconds
//        bench_xfa_script heap COUNT     the same COUNT scripts in one long-lived heap
//                                        (one request that evaluates each with its
//                                        field as `this`): microseconds a script, the
//                                        request's own set-up taken off
//        bench_xfa_script direct COUNT   the same COUNT requests handled on the caller's
//                                        own thread (no session, no hand-over), rounds
//                                        as above: what the run itself costs
//        bench_xfa_script floor COUNT    COUNT empty scripts on a one-node form, run
//                                        directly (no session): p50 in microseconds,
//                                        what a fresh heap and object model cost alone
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "zantorel/js/xfa/javascript.hpp"
#include "zantorel/js/xfa_session.hpp"

using namespace zantorel::js;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kScript = "this.rawValue = f.rawValue + 1";
constexpr int kPages = 50, kGroups = 9, kFields = 10;

XfaInputNode node(std::string name, XfaNodeKind kind, std::string som, std::uint64_t index) {
    XfaInputNode n;
    n.name = std::move(name);
    n.kind = kind;
    n.som = std::move(som);
    n.instance_index = index;
    return n;
}

std::string field_som(int page, int group, int field) {
    return "form1[0].page[" + std::to_string(page) + "].group[" + std::to_string(group) + "].f[" +
           std::to_string(field) + "]";
}

XfaFormTree generated_form() {
    XfaInputNode form = node("form1", XfaNodeKind::Subform, "form1[0]", 0);
    for (int p = 0; p < kPages; ++p) {
        XfaInputNode page = node("page", XfaNodeKind::Subform, "form1[0].page[" + std::to_string(p) + "]", p);
        page.repeatable = true;
        for (int g = 0; g < kGroups; ++g) {
            XfaInputNode group = node("group", XfaNodeKind::Subform, page.som + ".group[" + std::to_string(g) + "]", g);
            for (int f = 0; f < kFields; ++f) {
                XfaInputNode field = node("f", XfaNodeKind::Field, field_som(p, g, f), f);
                field.numeric = true;
                field.value = std::to_string(f);
                group.children.push_back(std::move(field));
            }
            page.children.push_back(std::move(group));
        }
        form.children.push_back(std::move(page));
    }
    return std::make_shared<const XfaInputNode>(std::move(form));
}

XfaRequest calculate_request(const XfaFormTree& form, std::string script, std::string path) {
    XfaRequest request;
    request.form_tree = form;
    request.script = std::move(script);
    request.event_name = "calculate";
    request.node_path = std::move(path);
    request.time_limit = {1, 0};
    request.limits = {100'000, 64};
    return request;
}

std::string path_of(int i) {
    const int fields = kPages * kGroups * kFields;
    const int n = (i * 37) % fields;
    return field_som(n / (kGroups * kFields), (n / kFields) % kGroups, n % kFields);
}

// Times `count` requests, each handed to `handle`, in five rounds, as the heap's side is
// the best of five: prints the p50, p99 and largest of the round with the lowest p50. A
// round that meets a processor still waking from idle runs at half speed throughout.
template <class Handle>
int time_requests(int count, Handle handle) {
    const XfaFormTree form = generated_form();
    std::vector<double> best;
    for (int round = 0; round < 5; ++round) {
        std::vector<double> micros;
        for (int i = 0; i < count; ++i) {
            const Clock::time_point start = Clock::now();
            const XfaReply reply = handle(calculate_request(form, kScript, path_of(i)));
            micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
            if (reply.error || reply.effects.size() != 1) {
                std::fprintf(stderr, "bench_xfa_script: unexpected reply: %s\n",
                             reply.error.value_or("no effect").c_str());
                return 1;
            }
        }
        std::sort(micros.begin(), micros.end());
        if (best.empty() || micros[micros.size() / 2] < best[best.size() / 2]) best = std::move(micros);
    }
    const auto at = [&](double q) { return best[static_cast<std::size_t>(q * static_cast<double>(best.size() - 1))]; };
    std::printf("%.1f %.1f %.1f\n", at(0.5), at(0.99), best.back());
    return 0;
}

int session(int count) {
    XfaSession session({"Bench", 0, 1});
    return time_requests(count, [&](XfaRequest request) { return run_xfa_session(session, std::move(request)); });
}

int direct(int count) {
    const XfaDocumentInfo info{"Bench", 0, 1};
    engine_warm_up();
    return time_requests(count, [&](XfaRequest request) { return handle_xfa_request(std::move(request), info, [] {}); });
}

// One request that evaluates the script `count` times, each with another field as
// `this`; the best of five, in microseconds.
double heap_run(const XfaFormTree& form, int count) {
    const std::string script = "var fields = xfa.resolveNodes('$form..f[*]'), src = " + std::string("'") + kScript +
                               "';\nfor (var i = 0; i < " + std::to_string(count) +
                               "; i++) (function () { return eval(src); }).call(fields.item((i * 37) % fields.length));";
    double best = 1e18;
    for (int round = 0; round < 5; ++round) {
        XfaRequest request = calculate_request(form, script, path_of(0));
        request.limits = {100'000'000, 64};
        request.time_limit = {600, 0};
        const Clock::time_point start = Clock::now();
        const XfaReply reply = run_xfa_javascript(request, {"Bench", 0, 1}, [] {});
        const double took = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        if (reply.error) {
            std::fprintf(stderr, "bench_xfa_script: %s\n", reply.error->c_str());
            std::exit(1);
        }
        best = std::min(best, took);
    }
    return best;
}

int heap(int count) {
    const XfaFormTree form = generated_form();
    engine_warm_up();
    const double set_up = heap_run(form, 0);
    const double all = heap_run(form, count);
    std::printf("%.2f\n", (all - set_up) / count);
    return 0;
}

int floor_run(int count) {
    XfaInputNode only;
    only.name = "form1";
    only.kind = XfaNodeKind::Subform;
    only.som = "form1[0]";
    const XfaFormTree form = std::make_shared<const XfaInputNode>(std::move(only));
    engine_warm_up();
    std::vector<double> micros;
    for (int i = 0; i < count; ++i) {
        const XfaRequest request = calculate_request(form, "", "form1[0]");
        const Clock::time_point start = Clock::now();
        const XfaReply reply = run_xfa_javascript(request, {"Bench", 0, 1}, [] {});
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        if (reply.error) {
            std::fprintf(stderr, "bench_xfa_script: %s\n", reply.error->c_str());
            return 1;
        }
    }
    std::sort(micros.begin(), micros.end());
    std::printf("%.1f\n", micros[micros.size() / 2]);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    const int count = argc > 2 ? std::atoi(argv[2]) : 1000;
    if (count > 0 && mode == "session") return session(count);
    if (count > 0 && mode == "direct") return direct(count);
    if (count > 0 && mode == "heap") return heap(count);
    if (count > 0 && mode == "floor") return floor_run(count);
    std::fprintf(stderr, "usage: bench_xfa_script session COUNT | direct COUNT | heap COUNT | floor COUNT\n");
    return 2;
}

// The layer over the engine: text in and out of its CESU-8 strings, the heap's limits
// (one loop budget for every loop form, the call depth, the deadline, the memory cap),
// C++ exceptions kept out of the engine, and a fatal error that unwinds to the caller
// with the heap's memory still released. Decimal texts read as the nearest double, a tie
// to the even one, as python3's float() reads them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "duk/heap.hpp"
#include "duk/objects.hpp"
#include "duk/program.hpp"
#include "duk/protect.hpp"
#include "duk/text.hpp"

using namespace zantorel::js;
using namespace std::chrono_literals;

namespace {

duk::Heap make_heap(duk::HeapLimits limits = {}) {
    auto heap = duk::Heap::make(limits);
    EXPECT_TRUE(heap) << heap.error();
    return std::move(*heap);
}

// The completion value of the program as text, or "error: " and its display text.
std::string evaluate(const duk::Heap& heap, std::string_view source) {
    std::string result;
    auto ran = duk::protect(heap.context(), [&](duk_context* ctx) {
        duk::run_program(ctx, source, "test");
        result = duk::script_text(ctx, -1);
        duk_pop(ctx);
    });
    return ran ? result : "error: " + ran.error();
}

duk_ret_t throws_runtime_error(duk_context*) { throw std::runtime_error("the host failed"); }
duk_ret_t throws_bad_alloc(duk_context*) { throw std::bad_alloc(); }
duk_ret_t calls_fatal(duk_context* ctx) {
    duk_fatal(ctx, "broken beyond repair");
    return 0;
}

// A native that works in a loop of its own, looking at the deadline as it goes.
duk_ret_t works_until_the_deadline(duk_context* ctx) {
    for (;;) duk::check_deadline(ctx);
}

// Holds copies of n MiB (the argument) while it works; keeps them when asked to
// (the second argument), as a host that stores them does.
duk_ret_t holds_copies(duk_context* ctx) {
    duk::NativeMemory held(ctx);
    const auto mib = static_cast<std::size_t>(duk_require_number(ctx, 0));
    for (std::size_t i = 0; i < mib; ++i) held.take(std::size_t{1} << 20);
    if (duk_to_boolean(ctx, 1)) held.keep();
    duk_push_number(ctx, static_cast<double>(duk::heap_state(ctx).memory_used >> 20));
    return 1;
}


// The doubles python3's float() reads the texts as, in their exact hexadecimal form.
std::vector<double> python_floats(const std::vector<std::string>& texts) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("zt-duk-numbers-" + std::to_string(::getpid()) + ".txt");
    {
        std::ofstream out(file);
        for (const std::string& t : texts) out << t << "\n";
    }
    const std::string command = "/usr/bin/python3 -c 'import sys\nfor line in open(sys.argv[1]): print(float(line).hex())' " +
                                file.string();
    std::string answer;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) answer.append(buffer, n);
        ::pclose(pipe);
    }
    std::filesystem::remove(file);
    std::vector<double> out;
    std::istringstream lines(answer);
    for (std::string line; std::getline(lines, line);) out.push_back(std::strtod(line.c_str(), nullptr));
    return out;
}

double evaluate_number(const duk::Heap& heap, const std::string& source) {
    double value = 0;
    auto ran = duk::protect(heap.context(), [&](duk_context* ctx) {
        duk::run_program(ctx, source, "test");
        value = duk_get_number(ctx, -1);
        duk_pop(ctx);
    });
    EXPECT_TRUE(ran) << source << ": " << ran.error();
    return value;
}

}  // namespace

TEST(DukText, CrossesBetweenUtf8AndTheEnginesStrings) {
    struct Case {
        std::string utf8;
        std::string engine;
        std::string back;
    };
    const Case cases[] = {
        {"plain", "plain", "plain"},
        {"\u00e9\u20ac", "\u00e9\u20ac", "\u00e9\u20ac"},
        // Above U+FFFF: a surrogate pair, three bytes each, joined again on the way out.
        {"\U0001F600", "\xED\xA0\xBD\xED\xB8\x80", "\U0001F600"},
        // Invalid bytes become U+FFFD going in, so nothing from outside can become an
        // internal symbol (those begin with 0x80 to 0xBF or 0xFF).
        {"\xFFhidden", "\uFFFDhidden", "\uFFFDhidden"},
        {"a\xC3", "a\uFFFD", "a\uFFFD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(duk::utf8_to_engine(c.utf8), c.engine) << c.utf8;
        EXPECT_EQ(duk::engine_to_utf8(duk::utf8_to_engine(c.utf8)), c.back) << c.utf8;
    }
    // Lone surrogates coming out, high or low, become U+FFFD.
    EXPECT_EQ(duk::engine_to_utf8("\xED\xA0\xBDx"), "\uFFFDx");
    EXPECT_EQ(duk::engine_to_utf8("\xED\xB8\x80\xED\xA0\xBD"), "\uFFFD\uFFFD");

    const duk::Heap heap = make_heap();
    EXPECT_EQ(evaluate(heap, "'\U0001F600'.length"), "2");
    EXPECT_EQ(evaluate(heap, "'\U0001F600' === '\\uD83D\\uDE00'"), "true");
    EXPECT_EQ(evaluate(heap, "'\U0001F600x'.charAt(0)"), "\uFFFD");
    EXPECT_EQ(evaluate(heap, "String.fromCharCode(0x1F600).length"), "1");  // ToUint16, as the language has it
    EXPECT_EQ(evaluate(heap, "'\\uD83D\\uDE00!'"), "\U0001F600!");
}

TEST(DukHeap, OneLoopBudgetCountsEachIterationOfEveryLoopFormOnce) {
    struct Case {
        const char* script;
        std::uint64_t iterations;  // what the script takes
    };
    const Case cases[] = {
        {"for (var i = 0; i < 10; i++) {}", 10},
        {"var i = 0; while (i < 10) i++;", 10},
        {"var i = 0; do { i++; } while (i < 10);", 10},
        {"for (var k in 'abcdefghij') {}", 10},
        {"for (var i = 0; ; i++) { if (i == 9) break; }", 10},
        {"for (var i = 0; i < 10; i++) { if (i % 2) continue; }", 10},
        {"var i = 0; while (i < 10) { i++; continue; }", 10},
        {"var i = 0; do { i++; if (i < 10) continue; } while (i < 10);", 10},
        // Loops together: 2 outer and 2 x 4 inner iterations.
        {"for (var a = 0; a < 2; a++) for (var b = 0; b < 4; b++) {}", 10},
        {"outer: for (var a = 0; a < 2; a++) for (var b = 0; b < 10; b++) { if (b == 3) continue outer; }", 10},
        {"function f() { for (var i = 0; i < 5; i++) {} } f(); f();", 10},
    };
    for (const Case& c : cases) {
        duk::HeapLimits exact;
        exact.loop_iterations = c.iterations;
        EXPECT_EQ(evaluate(make_heap(exact), std::string(c.script) + "; 'done'"), "done") << c.script;
        duk::HeapLimits short_by_one;
        short_by_one.loop_iterations = c.iterations - 1;
        EXPECT_EQ(evaluate(make_heap(short_by_one), c.script), "error: RangeError: the script looped too many times")
            << c.script;
    }
    // A script that catches the error cannot go on looping: every later iteration fails too.
    duk::HeapLimits limits;
    limits.loop_iterations = 5;
    EXPECT_EQ(evaluate(make_heap(limits), "for (;;) { try { while (true) {} } catch (e) {} }"),
              "error: RangeError: the script looped too many times");
}

TEST(DukHeap, TheCallDepthCountsCallsBelowTheScript) {
    duk::HeapLimits limits;
    limits.call_depth = 8;
    const duk::Heap heap = make_heap(limits);
    EXPECT_EQ(evaluate(heap, "function f(n) { return n ? 1 + f(n - 1) : 1; } f(7)"), "8");
    EXPECT_EQ(evaluate(heap, "f(8)"), "error: RangeError: callstack limit");
    // Natives count as calls too: map and the String it calls are two.
    EXPECT_EQ(evaluate(heap, "function g(n) { return n ? g(n - 1) : [1].map(String)[0]; } g(5)"), "1");
    EXPECT_EQ(evaluate(heap, "g(6)"), "error: RangeError: callstack limit");
    // So does a call in tail position: the engine does not reuse the caller's level for it.
    EXPECT_EQ(evaluate(heap, "function t(n) { if (!n) return 1; return t(n - 1); } t(7)"), "1");
    EXPECT_EQ(evaluate(heap, "t(8)"), "error: RangeError: callstack limit");
}

// The global object's own data properties are read and written in place; everything
// else a name can reach keeps the language's rules: read-only and accessor globals,
// inherited ones, `with` objects (their methods' `this`, an array's length), and
// globals added or deleted while a loop runs.
TEST(DukHeap, GlobalVariablesKeepTheLanguagesRules) {
    struct Case {
        const char* script;
        const char* result;
    };
    const Case cases[] = {
        {"var s = 0; for (var i = 0; i < 5; i++) s = s + i; s", "10"},
        {"Object.defineProperty(this, 'k', {value: 1, writable: false}); k = 2; k", "1"},
        {"'use strict'; Object.defineProperty(this, 'k', {value: 1, writable: false}); k = 2;",
         "error: TypeError: not writable"},
        {"var n = 0; Object.defineProperty(this, 'a', {get: function () { return ++n; },"
         " set: function (v) { n = v * 10; }, configurable: true}); a; a = 3; a",
         "31"},
        {"var o = {v: 7, f: function () { return this.v; }}; with (o) { v = 8; f(); }", "8"},
        {"var arr = [1, 2, 3]; with (arr) { length = 1; } arr.length", "1"},
        {"Object.prototype.q = 5; var r = q; q = 6; [r, q, Object.prototype.q].join()", "5,6,5"},
        {"var x = 0; for (var i = 0; i < 200; i++) { this['p' + i] = i; x = x + p0 + 1; } x", "200"},
        {"var g = 1; this.h = 2; delete h; g = g + 1; [g, typeof h].join()", "2,undefined"},
        {"Object.freeze(this); z = 1; typeof z", "undefined"},
    };
    for (const Case& c : cases) EXPECT_EQ(evaluate(make_heap(), c.script), c.result) << c.script;
}

TEST(DukHeap, TheDeadlineEndsLoopsAndNativesWithinTheirOtherLimits) {
    duk::HeapLimits limits;
    limits.loop_iterations = std::uint64_t{1} << 62;
    limits.time_limit = 50ms;
    const char* runaways[] = {
        // A loop the budget would let run for hours.
        "while (true) {}",
        // Natives walking 2^31 missing indices without running any script code.
        "Array.prototype.indexOf.call({length: 2147483647}, 1)",
        "[].join.call({length: 2147483647}, '').length",
        // Few instructions, each costly: long strings made, a long search, big buffers,
        // regexps each within their step limit.
        "var s = 'x'.repeat(8 * 1024 * 1024); for (;;) s = s + 'y';",
        "var s = 'a'.repeat(1000000), n = 'a'.repeat(500000) + 'b'; for (;;) s.indexOf(n);",
        "for (;;) new Uint8Array(16 * 1024 * 1024);",
        "var s = 'a'.repeat(21) + '!'; for (;;) /(a+)+$/.test(s);",
    };
    for (const char* runaway : runaways)
        EXPECT_EQ(evaluate(make_heap(limits), runaway), "error: RangeError: execution timeout") << runaway;
}

TEST(DukHeap, StringsThatDifferOnlyAtTheirEndsStayQuickToIntern) {
    // Each string is looked up in the string table as it is made. Hashes that sampled
    // the strings would put all of these into one chain: hours instead of a moment.
    duk::HeapLimits limits;
    limits.time_limit = 10min;  // far more than the moment it takes, even on a loaded machine
    const duk::Heap heap = make_heap(limits);
    EXPECT_EQ(evaluate(heap, "var a = [], x = 'x'.repeat(1000), y = 'y'.repeat(10000);"
                             "for (var i = 0; i < 20000; i++) a.push(x + i);"
                             "for (var i = 0; i < 5000; i++) a.push(y + i); a.length"),
              "25000");
}

TEST(DukHeap, TheMemoryCapIsARangeErrorAndTheHeapStaysUsable) {
    duk::HeapLimits limits;
    limits.memory_limit = std::size_t{8} << 20;
    const duk::Heap heap = make_heap(limits);
    EXPECT_EQ(evaluate(heap, "'x'.repeat(16 * 1024 * 1024).length"), "error: RangeError: alloc failed");
    EXPECT_EQ(evaluate(heap, "var kept = []; try { for (;;) kept.push('y'.repeat(4096) + kept.length); } "
                             "catch (e) { kept = null; String(e); }"),
              "RangeError: alloc failed");
    EXPECT_LE(heap.state().memory_used, limits.memory_limit);
    EXPECT_EQ(evaluate(heap, "'after ' + (1 + 2)"), "after 3");
}

TEST(DukHeap, NativesMeetTheDeadlineAndTheMemoryCapAsTheBuiltInsDo) {
    duk::HeapLimits limits;
    limits.time_limit = 50ms;
    limits.memory_limit = std::size_t{32} << 20;
    const duk::Heap heap = make_heap(limits);
    ASSERT_TRUE(duk::protect(heap.context(), [](duk_context* ctx) {
        duk_push_global_object(ctx);
        duk::define_method<holds_copies>(ctx, -1, "hold", 2, 2);
        duk::define_method<works_until_the_deadline>(ctx, -1, "work", 0, 0);
        duk_pop(ctx);
    }));
    // The engine's own blocks come and go by a few kilobytes; the copies are megabytes.
    const std::size_t at_rest = heap.state().memory_used;
    const auto near_rest = [&] { return heap.state().memory_used < at_rest + (std::size_t{1} << 20); };
    // Copies within the cap are counted while the native holds them, then given back.
    EXPECT_EQ(evaluate(heap, "hold(8, false) > 7"), "true");
    EXPECT_TRUE(near_rest()) << heap.state().memory_used;
    // Past the cap: the heap's own error, and what the native held is given back.
    EXPECT_EQ(evaluate(heap, "try { hold(40, false) } catch (e) { String(e) }"), "RangeError: alloc failed");
    EXPECT_TRUE(near_rest()) << heap.state().memory_used;
    // Kept copies stay counted and leave less for the script.
    EXPECT_EQ(evaluate(heap, "hold(24, true) > 23"), "true");
    EXPECT_EQ(evaluate(heap, "try { 'x'.repeat(16 << 20).length } catch (e) { String(e) }"), "RangeError: alloc failed");
    EXPECT_EQ(evaluate(heap, "work()"), "error: RangeError: execution timeout");
}

TEST(DukHeap, TheEnginesOwnObjectsAreGone) {
    const duk::Heap heap = make_heap();
    EXPECT_EQ(evaluate(heap, "typeof Duktape + ' ' + typeof CBOR + ' ' + typeof JSON"), "undefined undefined object");
}

TEST(DukNatives, CxxExceptionsBecomeScriptErrors) {
    const duk::Heap heap = make_heap();
    ASSERT_TRUE(duk::protect(heap.context(), [](duk_context* ctx) {
        duk_push_global_object(ctx);
        duk::define_method<throws_runtime_error>(ctx, -1, "failing", 0, 0);
        duk::define_method<throws_bad_alloc>(ctx, -1, "hungry", 0, 0);
        duk_pop(ctx);
    }));
    EXPECT_EQ(evaluate(heap, "failing()"), "error: TypeError: the host failed");
    EXPECT_EQ(evaluate(heap, "try { hungry() } catch (e) { e.name + ': ' + e.message }"), "RangeError: out of memory");
    EXPECT_EQ(evaluate(heap, "failing.name + ' ' + failing.length"), "failing 0");
}

TEST(DukHeap, AFatalErrorUnwindsToTheCallerAndTheHeapIsStillReleased) {
    duk::Heap heap = make_heap();
    ASSERT_TRUE(duk::protect(heap.context(), [](duk_context* ctx) {
        duk_push_global_object(ctx);
        duk::define_method<calls_fatal>(ctx, -1, "explode", 0, 0);
        duk_pop(ctx);
    }));
    EXPECT_EQ(evaluate(heap, "var big = []; for (var i = 0; i < 1000; i++) big.push({i: i}); big.length"), "1000");
    // No protected call of the engine stops it, nor a script's catch.
    try {
        (void)evaluate(heap, "try { explode() } catch (e) {}");
        ADD_FAILURE() << "the fatal error was caught inside";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "broken beyond repair");
    }
    EXPECT_TRUE(heap.state().fatal);
    EXPECT_GT(heap.state().memory_used, 0u);
    // The heap is released block by block when it goes (the leak checker watches).
}

// Texts that lie exactly halfway between two doubles round to the one whose last bit is
// 0, in literals, Number() and parseFloat() alike; texts just off a tie round to the
// nearer one. Every text has at most 20 significant digits, all of which count.
TEST(DukNumbers, HalfwayTextsRoundToEven) {
    const std::vector<std::string> texts = {
        "9007199254740993",        // 2^53 + 1: between ...992 and ...994
        "9007199254740995",        // 2^53 + 3
        "9007199254740997",        // 2^53 + 5
        "9007199254740999",        // 2^53 + 7
        "-9007199254740993",
        "9.007199254740993e15",
        "900719925474099.3e1",
        "18014398509481986",       // 2^54 + 2
        "18014398509481990",       // 2^54 + 6
        "9223372036854776832",     // 2^63 + 1024
        "9223372036854779904",     // 2^63 + 3 * 1024
        "18446744073709553664",    // 2^64 + 2048
        "4503599627370496.5",      // 2^52 + 1/2
        "4503599627370497.5",
        "4503599627370498.5",
        "2251799813685248.25",     // 2^51 + 1/4
        "2251799813685248.75",
        "1125899906842624.125",    // 2^50 + 1/8
        "1125899906842624.375",
        "9007199254740993.0001",   // just above a tie
        "9007199254740992.9999",   // just below one
        "0.1",
        "1e23",
        "5e-324",
        "2.4703282292062328e-324", // just above half the smallest double
        "1.7976931348623158e308",
    };
    const std::vector<double> python = python_floats(texts);
    ASSERT_EQ(python.size(), texts.size()) << "python3 did not answer";
    const duk::Heap heap = make_heap();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string& t = texts[i];
        const auto expected = std::bit_cast<std::uint64_t>(python[i]);
        for (const std::string& source : {t, "Number('" + t + "')", "parseFloat('" + t + "')"})
            EXPECT_EQ(std::bit_cast<std::uint64_t>(evaluate_number(heap, source)), expected)
                << source << " reads as " << evaluate_number(heap, source) << ", python3 as " << python[i];
    }
    EXPECT_EQ(evaluate(heap, "String(9007199254740993)"), "9007199254740992");
    EXPECT_EQ(evaluate(heap, "9007199254740993 === 9007199254740992"), "true");
}

// links: zt_gui_i18n
// Translation lookups: tr against glibc's dgettext over the same 2,300 entries.
//   bench_i18n make DIR   writes DIR/bench.po and DIR/bench.tsv with the same entries
//   bench_i18n run DIR    loads DIR/bench.tsv as a catalogue and DIR/de/LC_MESSAGES/bench.mo
//                         (made from bench.po with msgfmt) and times both lookups
#include <libintl.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "zantorel/gui/i18n/language.hpp"
#include "zantorel/gui/i18n/translate.hpp"

using namespace zantorel::gui::i18n;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kEntries = 2300;
constexpr int kRounds = 400;

const char* const kWords[] = {"open",   "document", "page",  "comment", "field", "signature", "export",
                              "recent", "colour",   "panel", "text",    "image", "security",  "layout"};

std::string source_text(int i) {
    std::string s = "Interface text " + std::to_string(i);
    for (int k = 0; k < 1 + i % 5; ++k) s += std::string(" ") + kWords[(i * 7 + k * 3) % 14];
    return s;
}

std::string translation_text(int i) { return "Übersetzung " + std::to_string(i) + " " + kWords[i % 14]; }

std::string po_escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

int make(const std::string& dir) {
    std::ofstream po(dir + "/bench.po"), tsv(dir + "/bench.tsv");
    po << "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
    tsv << "# benchmark catalogue\n";
    for (int i = 0; i < kEntries; ++i) {
        po << "msgid \"" << po_escape(source_text(i)) << "\"\nmsgstr \"" << po_escape(translation_text(i)) << "\"\n\n";
        tsv << "\t" << source_text(i) << "\t" << translation_text(i) << "\n";
    }
    return po && tsv ? 0 : 1;
}

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

int run(const std::string& dir) {
    std::ifstream in(dir + "/bench.tsv");
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    static const Language language("de", "Deutsch", text, plural_one_other, false);
    set_current_language(language);

    setenv("LANGUAGE", "de", 1);
    std::setlocale(LC_ALL, "C.UTF-8");
    bindtextdomain("bench", dir.c_str());
    bind_textdomain_codeset("bench", "UTF-8");

    std::vector<std::string> keys;
    for (int i = 0; i < kEntries; ++i) keys.push_back(source_text(i));
    // Both must translate every key before anything is timed.
    for (int i = 0; i < kEntries; ++i) {
        if (tr(keys[i]) != translation_text(i) || dgettext("bench", keys[i].c_str()) != translation_text(i)) {
            std::fprintf(stderr, "i18n: entry %d is not translated by both\n", i);
            return 1;
        }
    }
    std::size_t sink = 0;
    double best_ours = 1e9, best_peer = 1e9;
    for (int repeat = 0; repeat < 5; ++repeat) {
        auto t0 = Clock::now();
        for (int r = 0; r < kRounds; ++r)
            for (const std::string& k : keys) sink += tr(k).size();
        best_ours = std::min(best_ours, seconds_since(t0));
        t0 = Clock::now();
        for (int r = 0; r < kRounds; ++r)
            for (const std::string& k : keys) sink += std::char_traits<char>::length(dgettext("bench", k.c_str()));
        best_peer = std::min(best_peer, seconds_since(t0));
    }
    const double lookups = double(kRounds) * kEntries;
    std::printf("i18n: tr %.1f ns per lookup, dgettext %.1f ns per lookup, ratio ours/peer %.2f (aim <= 1) [%zu]\n",
                best_ours / lookups * 1e9, best_peer / lookups * 1e9, best_ours / best_peer, sink % 10);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_i18n make|run DIR\n");
        return 2;
    }
    const std::string mode = argv[1];
    if (mode == "make") return make(argv[2]);
    if (mode == "run") return run(argv[2]);
    return 2;
}
